// AaxAdapter: parameters, state chunk, host services and the process
// routine of one AAX instance.
#include "host_adapters/aax/AaxAdapter.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/OutBuffer.h"
#include "plugin_framework/PluginParameter.h"

using namespace Aax;

namespace {

// Every call from the host ends here at the latest: no exception crosses
// into the host.
template <typename F>
AAX_Result guarded(F&& f) {
  try {
    return f();
  } catch (...) {
    return AAX_ERROR_UNKNOWN_EXCEPTION;
  }
}

// The host's tempo when it has a usable one, else the fallback.
double tempoOf(AAX_ITransport* transport) {
  double bpm = 0.0;
  if (transport && transport->GetCurrentTempo(&bpm) == AAX_SUCCESS && Framework::IsUsableTempo(bpm)) return bpm;
  return kFallbackTempo;
}

std::string identifierFor(const char* key) {
  std::string id = key ? key : "";
  if (id.size() > kAAX_MaxIdentifierLength) id.resize(kAAX_MaxIdentifierLength);
  return id;
}

}  // namespace

AaxAdapter::AaxAdapter(const PluginDescription& description) : pluginDescription_(description) {
  AAX_CEffectParameters::GetNumberOfChunks(&sdkChunkCount_);
}

AaxAdapter::~AaxAdapter() { releasePlugin(); }

void AaxAdapter::releasePlugin() {
  // The GUI object may outlive us; its editor belongs to the plug-in.
  if (editorWrapper_) editorWrapper_->pluginGone();
  editorWrapper_ = nullptr;
  delete pluginObject_;
  pluginObject_ = nullptr;
  ownBypass_ = nullptr;
  parameterMap_.build(nullptr);
  identifiers_.clear();
  std::lock_guard<std::mutex> guard(stateCopyLock_);
  stateCopy_.clear();
}

void AaxAdapter::detachEditorWrapper(AaxEditor* gui) {
  if (editorWrapper_ == gui) editorWrapper_ = nullptr;
}

AAX_Result AaxAdapter::EffectInit() {
  AAX_Result result;
  try {
    result = initialise();
  } catch (...) {
    result = AAX_ERROR_UNKNOWN_EXCEPTION;
  }
  // A half-built instance keeps no plug-in, so nothing processes it.
  if (result != AAX_SUCCESS) releasePlugin();
  return result;
}

AAX_Result AaxAdapter::initialise() {
  pluginObject_ = CreatePluginInstance(this, pluginDescription_.code);
  if (!pluginObject_) return AAX_ERROR_PLUGIN_CREATION_FAILED;

  parameterMap_.build(pluginObject_);
  const int32_t count = parameterMap_.getCount();
  identifiers_.assign(size_t(count > 0 ? count : 0), std::string());
  bypassIdentifier_ = cDefaultMasterBypassID;

  for (size_t i = 0; i < identifiers_.size(); ++i) {
    Framework::IPluginParameter* p = parameterMap_.getParameter(int32_t(i));
    if (!p) continue;
    const char* key = p->getKey();
    identifiers_[i] = identifierFor(key);
    if (Framework::IsBypassKey(key)) {
      ownBypass_ = p;
      bypassIdentifier_ = identifiers_[i];
    }
    // The plug-in's values travel only in the wrapper's own chunk.
    FilterParameterIDOnSave(identifiers_[i].c_str());
    parameterManager_.AddParameter(new AAX_CParameter<float>(
        identifiers_[i].c_str(), identifiers_[i].c_str(), float(p->getNormalized()),
        AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f), AAX_CNumberDisplayDelegate<float, 2, 0>(), true));
  }

  if (!ownBypass_) {
    auto* bypass =
        new AAX_CParameter<bool>(cDefaultMasterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                 AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
    bypass->SetNumberOfSteps(2);
    bypass->SetType(AAX_eParameterType_Discrete);
    parameterManager_.AddParameter(bypass);
  }

  packetDispatcher_.RegisterPacket(bypassIdentifier_.c_str(), kFieldBypassPort, AAX_CPacketDispatcher::kSingleValue);

  float rate = 0.0f;
  const bool haveRate = Controller()->GetSampleRate(&rate) == AAX_SUCCESS && std::isfinite(rate) && rate > 0.0f;
  pluginObject_->setSampleRate(haveRate ? double(rate) : kFallbackSampleRate);
  pluginObject_->setBlockSize(kInitialBlockSize);

  midiType_ = pluginDescription_.type == kPluginTypeMidiEffect || pluginDescription_.type == kPluginTypeInstrument;
  if (midiType_) midiEvents_.reserve(kMidiEventCapacity);
  return AAX_SUCCESS;
}

// ------------------------------------------------------------- parameters

AAX_Result AaxAdapter::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) {
  return guarded([&] {
    if (source == AAX_eUpdateSource_Chunk) return AAX_SUCCESS;
    if (!id) return AAX_ERROR_INVALID_PARAMETER_ID;
    if (std::isnan(value)) return AAX_ERROR_INVALID_ARGUMENT;
    // While we post a value ourselves, the host's answer carries what the
    // plug-in holds already: the plug-in is not told twice, but the host's
    // copy of the parameter takes the value (else the host would go on
    // reading the old one).
    if (!automating_.load()) {
      bool found = false;
      for (size_t i = 0; i < identifiers_.size(); ++i) {
        if (identifiers_[i] != id) continue;
        found = true;
        if (Framework::IPluginParameter* p = parameterMap_.getParameter(int32_t(i)))
          p->setNormalized(value,
                           source == AAX_eUpdateSource_Parameter ? Framework::kSourceControl : Framework::kSourceHost);
        break;
      }
      if (!found && !ownBypass_ && pluginObject_ && std::strcmp(id, cDefaultMasterBypassID) == 0)
        pluginObject_->setBypass(value != 0.0);
    }
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, value, source);
  });
}

AAX_Result AaxAdapter::GetMasterBypassParameter(AAX_IString* id) const {
  return guarded([&] {
    if (!ownBypass_) return AAX_CEffectParameters::GetMasterBypassParameter(id);
    if (!id) return AAX_ERROR_NULL_OBJECT;
    id->Set(bypassIdentifier_.c_str());
    return AAX_SUCCESS;
  });
}

AAX_Result AaxAdapter::ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const {
  return guarded([&] {
    if (field != kFieldWrapper) return AAX_CEffectParameters::ResetFieldData(field, data, size);
    // The private-data field carries the wrapper's address: a whole pointer.
    if (!data) return AAX_ERROR_NULL_OBJECT;
    std::memset(data, 0, size);
    if (size < sizeof(void*)) return AAX_ERROR_INVALID_ARGUMENT;
    const void* self = this;
    std::memcpy(data, &self, sizeof self);
    return AAX_SUCCESS;
  });
}

// ------------------------------------------------------------------ chunks

AAX_Result AaxAdapter::GetNumberOfChunks(int32_t* count) const {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = sdkChunkCount_ + 1;
  return AAX_SUCCESS;
}

AAX_Result AaxAdapter::GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const {
  return guarded([&] {
    if (index != sdkChunkCount_) return AAX_CEffectParameters::GetChunkIDFromIndex(index, id);
    if (!id) return AAX_ERROR_NULL_OBJECT;
    *id = kStateChunkID;
    return AAX_SUCCESS;
  });
}

AAX_Result AaxAdapter::GetChunkSize(AAX_CTypeID id, uint32_t* size) {
  return guarded([&] {
    if (id != kStateChunkID) return AAX_CEffectParameters::GetChunkSize(id, size);
    if (!pluginObject_ || !size) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> guard(stateCopyLock_);
    if (pluginObject_->copyState(stateCopy_) <= 0) stateCopy_.clear();
    *size = uint32_t(stateCopy_.size());
    return AAX_SUCCESS;
  });
}

AAX_Result AaxAdapter::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) {
  return guarded([&] {
    if (id != kStateChunkID) return AAX_CEffectParameters::GetChunk(id, chunk);
    if (!chunk) return AAX_ERROR_NULL_OBJECT;
    std::lock_guard<std::mutex> guard(stateCopyLock_);
    const auto stateSize = int32_t(stateCopy_.size());
    if (stateSize == 0) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    // fSize holds the record's data capacity on entry.
    if (chunk->fSize < stateSize) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    chunk->fVersion = kStateChunkVersion;
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    std::memcpy(chunk->fName, kStateChunkName, std::strlen(kStateChunkName));
    chunk->fSize = stateSize;
    std::memcpy(chunk->fData, stateCopy_.data(), stateCopy_.size());
    return AAX_SUCCESS;
  });
}

AAX_Result AaxAdapter::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) {
  return guarded([&] {
    if (id != kStateChunkID) return AAX_CEffectParameters::SetChunk(id, chunk);
    if (!chunk) return AAX_ERROR_NULL_OBJECT;
    if (chunk->fSize < 0) return AAX_ERROR_INCORRECT_CHUNK_SIZE;
    if (!pluginObject_) return AAX_SUCCESS;
    // A GetChunk after this call needs a GetChunkSize first.
    {
      std::lock_guard<std::mutex> guard(stateCopyLock_);
      stateCopy_.clear();
    }
    pluginObject_->setState(chunk->fData, chunk->fSize);
    syncHostParameters();
    return AAX_SUCCESS;
  });
}

void AaxAdapter::syncHostParameters() {
  for (size_t i = 0; i < identifiers_.size(); ++i) {
    Framework::IPluginParameter* p = parameterMap_.getParameter(int32_t(i));
    AAX_IParameter* hostParameter = parameterManager_.GetParameterByID(identifiers_[i].c_str());
    if (p && hostParameter) hostParameter->UpdateNormalizedValue(p->getNormalized());
  }
}

AAX_Result AaxAdapter::GetNumberOfChanges(int32_t* count) {
  if (!count) return AAX_ERROR_NULL_OBJECT;
  *count = ++changeCounter_;
  return AAX_SUCCESS;
}

// ------------------------------------------------------------ host services

bool AaxAdapter::getHostProduct(char* text) {
  if (!text) return false;
  text[0] = 0;
  AAX_IController* controller = Controller();
  if (!controller) return false;
  try {
    AAX_CString name;
    if (controller->GetHostName(&name) != AAX_SUCCESS) return false;
    // The caller's buffer holds kHostTextSize bytes.
    Core::CopyTextOut(Core::OutText{text, size_t(Framework::kHostTextSize)}, name.str());
    return true;
  } catch (...) {
    return false;
  }
}

bool AaxAdapter::setLatency(int32_t samples) {
  if (AAX_IController* controller = Controller()) controller->SetSignalLatency(samples);
  return true;
}

bool AaxAdapter::beginEdit(int32_t hostIndex) {
  if (hostIndex >= 0 && hostIndex < parameterCount()) TouchParameter(identifiers_[size_t(hostIndex)].c_str());
  return false;
}

bool AaxAdapter::endEdit(int32_t hostIndex) {
  if (hostIndex >= 0 && hostIndex < parameterCount()) ReleaseParameter(identifiers_[size_t(hostIndex)].c_str());
  return false;
}

void AaxAdapter::automate(int32_t hostIndex, float normalized) {
  if (hostIndex < 0 || hostIndex >= parameterCount()) return;
  // The host may answer the request at once with an update of the value the
  // plug-in already holds; that answer is dropped.
  automating_.store(true);
  SetParameterNormalizedValue(identifiers_[size_t(hostIndex)].c_str(), double(normalized));
  automating_.store(false);
}

void AaxAdapter::parametersChanged(int32_t) {
  // The plug-in replaced its values as a whole (a preset, the defaults; GUI
  // thread): every parameter the host holds at another value is posted to
  // it as the plug-in's own change, so that the host's copy, what it shows
  // and its automation follow.
  for (size_t i = 0; i < identifiers_.size(); ++i) {
    Framework::IPluginParameter* p = parameterMap_.getParameter(int32_t(i));
    AAX_IParameter* hostParameter = parameterManager_.GetParameterByID(identifiers_[i].c_str());
    if (!p || !hostParameter) continue;
    const double value = p->getNormalized();
    if (float(hostParameter->GetNormalizedValue()) == float(value)) continue;
    automating_.store(true);
    SetParameterNormalizedValue(identifiers_[i].c_str(), value);
    automating_.store(false);
  }
}

float AaxAdapter::getTempo() { return float(tempoOf(Transport())); }

int32_t AaxAdapter::getHostKind() { return Framework::kHostKindAax; }

// ---------------------------------------------------------------- process

void AaxAdapter::processAlgorithm(const AlgorithmContext& context, int32_t inputFormat, int32_t outputFormat) {
  AAX_ITransport* transport = context.transport ? context.transport->GetTransport() : nullptr;

  midiEvents_.clear();
  if (midiType_ && context.midiInput) {
    if (const AAX_CMidiStream* stream = context.midiInput->GetNodeBuffer(); stream && stream->mBuffer) {
      const size_t n = std::min(size_t(stream->mBufferSize), midiEvents_.capacity());
      for (size_t i = 0; i < n; ++i) {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        MidiEventRecord record;
        record.frameOffset = int32_t(packet.mTimestamp);
        std::memcpy(record.bytes, packet.mData, sizeof record.bytes);
        midiEvents_.push_back(record);
      }
    }
  }
  if (!pluginObject_) return;
  if (!midiEvents_.empty()) pluginObject_->processMidiEvents(&midiEvents_);

  // Channel counts come from the stem formats, never from the description:
  // the host's arrays hold exactly the stem's channels (and, after them,
  // the side-chain channel when one is connected).
  const int32_t hostIn = AAX_STEM_FORMAT_CHANNEL_COUNT(inputFormat);
  const int32_t hostOut = AAX_STEM_FORMAT_CHANNEL_COUNT(outputFormat);
  if (!context.inputs || !context.outputs || !context.bufferLength || hostIn < 1 || hostIn > 2 || hostOut < 1 ||
      hostOut > 2)
    return;
  const int32_t frames = *context.bufferLength;
  if (frames < 0) return;

  // The plug-in sees one pair per stem; a mono stem feeds (or receives) both
  // channels of the pair, so the second channel written wins on output.
  float* inputs[2] = {context.inputs[0], context.inputs[hostIn - 1]};
  float* outputs[2] = {context.outputs[0], context.outputs[hostOut - 1]};
  if (!inputs[0] || !inputs[1] || !outputs[0] || !outputs[1]) return;
  const int32_t inChannels = pluginDescription_.inputPairs > 0 ? 2 : 0;
  const int32_t outChannels = pluginDescription_.outputPairs > 0 ? 2 : 0;

  float* sideChain[2] = {nullptr, nullptr};
  float** sideChainPair = nullptr;
  if (pluginDescription_.sideChain && context.sideChainIndex) {
    // The side-chain channel follows the stem's channels in the input array.
    const int32_t index = *context.sideChainIndex;
    if (index >= 1 && index <= hostIn && context.inputs[index]) {
      sideChain[0] = sideChain[1] = context.inputs[index];
      sideChainPair = sideChain;
    }
  }

  const double tempo = tempoOf(transport);
  bool playing = false;
  int64_t location = 0;
  if (transport) {
    bool isPlaying = false;
    if (transport->IsTransportPlaying(&isPlaying) == AAX_SUCCESS) playing = isPlaying;
    int64_t where = 0;
    if (transport->GetCurrentNativeSampleLocation(&where) == AAX_SUCCESS) location = where;
  }
  if (location < 0) location = 0;

  Framework::CProcessContext processContext(inputs, inChannels, outputs, outChannels, sideChainPair, frames);
  const double rate = context.sampleRate ? double(*context.sampleRate) : 0.0;
  const double samplesPerBeat = 60.0 / tempo * rate;
  processContext.samplePosition = double(location);
  processContext.ppqPosition =
      samplesPerBeat > 0.0 && std::isfinite(samplesPerBeat) ? double(location) / samplesPerBeat : 0.0;
  processContext.setTempo(tempo);
  processContext.playing = playing ? 1 : 0;
  pluginObject_->process(&processContext);
}

// ------------------------------------------------------- create functions

namespace {

template <int Index>
void* createWrapper() {
  try {
    PluginDescriptionList list = GetPluginDescription();
    const PluginDescription* description = list.get(Index);
    // A factory of an index the plug-in does not describe creates nothing.
    if (!description) return nullptr;
    auto* wrapper = new AaxAdapter(*description);
    return static_cast<AAX_IEffectParameters*>(wrapper);
  } catch (...) {
    return nullptr;
  }
}

constexpr AAX_CCreateObjectProc kWrapperFactories[kCreateFunctionCount] = {
    &createWrapper<0>, &createWrapper<1>, &createWrapper<2>, &createWrapper<3>, &createWrapper<4>,
    &createWrapper<5>, &createWrapper<6>, &createWrapper<7>, &createWrapper<8>, &createWrapper<9>};

template <int32_t In, int32_t Out>
void processContexts(void* const instancesBegin[], const void* instancesEnd) {
  if (!instancesBegin || !instancesEnd) return;
  for (void* const* it = instancesBegin; static_cast<const void*>(it) < instancesEnd; ++it) {
    const auto* context = static_cast<const AlgorithmContext*>(*it);
    if (!context || !context->wrapper) continue;
    auto* wrapper = static_cast<AaxAdapter*>(*context->wrapper);
    if (!wrapper) continue;
    try {
      wrapper->processAlgorithm(*context, In, Out);
    } catch (...) {
      // The audio thread of the host goes on with the next instance.
    }
  }
}

}  // namespace

namespace Aax {

AAX_CCreateObjectProc WrapperCreateFunction(int index) {
  if (index < 0) index = 0;
  if (index >= kCreateFunctionCount) index = kCreateFunctionCount - 1;
  return kWrapperFactories[index];
}

void ProcessStereo(void* const instancesBegin[], const void* instancesEnd) {
  processContexts<AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo>(instancesBegin, instancesEnd);
}

void ProcessMonoToStereo(void* const instancesBegin[], const void* instancesEnd) {
  processContexts<AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo>(instancesBegin, instancesEnd);
}

void ProcessMono(void* const instancesBegin[], const void* instancesEnd) {
  processContexts<AAX_eStemFormat_Mono, AAX_eStemFormat_Mono>(instancesBegin, instancesEnd);
}

}  // namespace Aax
