#include "host_adapters/vst3/Vst3Adapter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "core/VectorOps.h"
#include "host_adapters/vst3/Vst3HostParameter.h"
#include "host_adapters/vst3/Vst3EditorView.h"
#include "platform/vst3/Vst3Strings.h"
#include "plugin_framework/ParameterProperty.h"
#include "plugin_framework/PluginParameter.h"

using namespace Vst3;

namespace {

constexpr int32_t kInitialFrames = 4096;
// Largest block and state we accept from a host: far above any real host,
// small enough that the sizes below cannot overflow.
constexpr int32_t kMaxBlockFrames = 1 << 20;
constexpr int64_t kMaxStateBytes = int64_t{1} << 30;

// Reads exactly n bytes; hosts' streams may hand out less per call.
bool readFully(IBStream* stream, void* buffer, int32_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  int32_t done = 0;
  while (done < n) {
    int32_t got = 0;
    if (stream->read(p + done, n - done, &got) != kResultOk || got <= 0 || got > n - done) return false;
    done += got;
  }
  return true;
}

bool writeFully(IBStream* stream, const void* buffer, int32_t n, tresult& last) {
  int32_t written = 0;
  last = stream->write(const_cast<void*>(buffer), n, &written);
  return last == kResultOk && written == n;
}

uint32_t readLe32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

void writeLe32(uint8_t* b, uint32_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(v >> 8);
  b[2] = static_cast<uint8_t>(v >> 16);
  b[3] = static_cast<uint8_t>(v >> 24);
}

// Bytes the stream still holds after its position, or -1 when it cannot say.
int64_t remainingBytes(IBStream* stream) {
  int64_t here = 0, end = 0;
  if (stream->tell(&here) != kResultOk) return -1;
  if (stream->seek(0, IBStream::kIBSeekEnd, &end) != kResultOk) return -1;
  int64_t back = 0;
  if (stream->seek(here, IBStream::kIBSeekSet, &back) != kResultOk || back != here) return -1;
  return end >= here ? end - here : 0;
}

}  // namespace

Vst3Adapter::Vst3Adapter(int32_t descriptionIndex) : descriptionIndex_(descriptionIndex) {
  input_.resize(kInitialFrames, 2);
  output_.resize(kInitialFrames, 2);
  if (input_.channels == nullptr || output_.channels == nullptr) return;  // no plug-in: creation fails
  midiQueue_.reserve(kMidiQueueCapacity);
  PluginDescriptionList list = GetPluginDescription();
  if (PluginDescription* d = list.get(descriptionIndex)) {
    description_ = *d;
    haveDescription_ = true;
  }
  createPlugin();
}

Vst3Adapter::~Vst3Adapter() {
  // Views hold a reference on us, so none can be left; the list only holds
  // plain pointers anyway.
  views_.clear();
  units_.clear();
  delete plugin_;
  plugin_ = nullptr;
}

FUnknown* Vst3Adapter::create(void* descriptionIndex) {
  Vst3Adapter* adapter = nullptr;
  try {
    adapter = new Vst3Adapter(static_cast<int32_t>(reinterpret_cast<intptr_t>(descriptionIndex)));
  } catch (...) {
    return nullptr;
  }
  if (adapter->plugin_ == nullptr) {
    adapter->release();
    return nullptr;
  }
  return static_cast<IAudioProcessor*>(adapter);
}

bool Vst3Adapter::createPlugin() {
  if (!haveDescription_) return false;
  try {
    plugin_ = CreatePluginInstance(this, description_.code);
  } catch (...) {
    plugin_ = nullptr;
  }
  return plugin_ != nullptr;
}

bool Vst3Adapter::isMidiType() const {
  return description_.type == kPluginTypeMidiEffect || description_.type == kPluginTypeInstrument;
}

tresult Vst3Adapter::queryInterface(const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (SingleComponentEffect::queryInterface(iid16, obj) == kResultOk) return kResultOk;
  if (answerInterface<IUnitInfo>(iid16, this, obj) || answerInterface<IProgramListData>(iid16, this, obj) ||
      answerInterface<IMidiMapping>(iid16, this, obj) ||
      answerInterface<IProcessContextRequirements>(iid16, this, obj)) {
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult Vst3Adapter::initialize(FUnknown* context) {
  const tresult base = SingleComponentEffect::initialize(context);
  if (base != kResultOk) return base;
  try {
    if (plugin_ == nullptr && !createPlugin()) {
      SingleComponentEffect::terminate();
      return kInternalError;
    }
    UnitInfo root{};
    root.id = kRootUnitId;
    root.parentUnitId = kNoParentUnitId;
    copyUtf8ToUtf16("Root", root.name, 128);
    root.programListId = kProgramListId;
    units_.push_back(root);

    if (description_.inputPairs >= 1) addAudioInput("Stereo In", kSpeakerStereo, kMain, kDefaultActive);
    if (description_.sideChain) addAudioInput("Sidechain", kSpeakerStereo, kAux, kDefaultActive);
    for (uint32_t i = 1; i <= description_.outputPairs; ++i) {
      char name[160];
      std::snprintf(name, sizeof name, "%s Stereo Out %u", description_.name != nullptr ? description_.name : "", i);
      addAudioOutput(name, kSpeakerStereo, kMain, kDefaultActive);
    }
    if (isMidiType()) {
      addEventInput("Midi In", static_cast<int32_t>(description_.midiChannels), kMain, kDefaultActive);
    }
    publishParameters();
    if (isMidiType()) {
      for (uint32_t c = 0; c < 16; ++c) {
        for (uint32_t n = 0; n < 130; ++n) {
          const uint32_t id = kMidiControllerBase + c * 130 + n;
          midiTable_[c * 130 + n] = id;
          char title[64];
          std::snprintf(title, sizeof title, "kMidiCC%u-Channel %u", n, c);
          parameters_.addParameter(std::make_unique<Parameter>(id, title, "", 0, 0.0, 0));
        }
      }
    }
    plugin_->setSampleRate(processSetup_.sampleRate);
    plugin_->setBlockSize(processSetup_.maxSamplesPerBlock);
  } catch (...) {
    terminate();
    return kOutOfMemory;
  }
  return kResultOk;
}

void Vst3Adapter::publishParameters() {
  int32_t hostIndex = 0;
  bool bypassFound = false;
  for (int32_t i = 0; i < plugin_->getParameterCount(); ++i) {
    Framework::IPluginParameter* p = plugin_->getParameter(i);
    if (p == nullptr || (p->getFlags() & Framework::kParameterFlagHostVisible) == 0) continue;
    if (auto* property = dynamic_cast<Framework::ParameterProperty*>(p)) property->hostIndex.store(hostIndex);
    const bool isBypass = !bypassFound && Framework::IsBypassKey(p->getKey());
    if (isBypass) bypassFound = true;
    parameters_.addParameter(
        std::make_unique<Vst3HostParameter>(p, static_cast<ParamID>(hostIndex), isBypass ? 1 : 0, isBypass));
    ++hostIndex;
  }
  if (!bypassFound) {
    auto bypass = std::make_unique<StringListParameter>(kBypassId, "Bypass", kCanAutomate | kIsBypass);
    bypass->appendString("Off");
    bypass->appendString("On");
    parameters_.addParameter(std::move(bypass));
  }
}

tresult Vst3Adapter::terminate() {
  views_.clear();
  units_.clear();
  delete plugin_;
  plugin_ = nullptr;
  return SingleComponentEffect::terminate();
}

tresult Vst3Adapter::setActive(TBool state) {
  if (state == 0 || plugin_ == nullptr) return kResultOk;
  try {
    plugin_->reset();
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

tresult Vst3Adapter::setupProcessing(ProcessSetup* setup) {
  if (setup == nullptr) return kInvalidArgument;
  // A set-up we refuse changes nothing: neither the plug-in nor the stored
  // set-up hear of it.
  if (canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue) return kResultFalse;
  if (setup->maxSamplesPerBlock <= 0 || setup->maxSamplesPerBlock > kMaxBlockFrames || !(setup->sampleRate > 0.0) ||
      !std::isfinite(setup->sampleRate)) {
    return kInvalidArgument;
  }
  if (setup->maxSamplesPerBlock != processSetup_.maxSamplesPerBlock ||
      static_cast<int32_t>(input_.frameCount) < setup->maxSamplesPerBlock) {
    const uint32_t frames = static_cast<uint32_t>(std::max(kInitialFrames, setup->maxSamplesPerBlock));
    const uint32_t inChannels = std::max<uint32_t>(2, 2 * description_.inputPairs + (description_.sideChain ? 4 : 0));
    const uint32_t outChannels = std::max<uint32_t>(2, 2 * description_.outputPairs);
    // A buffer that could not be had stays empty; process then refuses blocks.
    if (!input_.resize(frames, inChannels) || !output_.resize(frames, outChannels)) return kOutOfMemory;
  }
  if (plugin_ != nullptr) {
    try {
      if (setup->sampleRate != processSetup_.sampleRate) plugin_->setSampleRate(setup->sampleRate);
      if (setup->maxSamplesPerBlock != processSetup_.maxSamplesPerBlock) {
        plugin_->setBlockSize(setup->maxSamplesPerBlock);
      }
    } catch (...) {
      return kOutOfMemory;
    }
  }
  processSetup_ = *setup;
  return kResultOk;
}

// Each queue's last point is applied before the block: the plug-ins behind
// this adapter analyse whole records and set nothing per sample, so points
// in between would change no result. MIDI-controller points keep their
// offsets as MIDI records.
void Vst3Adapter::applyParameterChanges(IParameterChanges* changes) {
  const int32_t count = changes->getParameterCount();
  for (int32_t q = 0; q < count; ++q) {
    IParamValueQueue* queue = changes->getParameterData(q);
    if (queue == nullptr) continue;
    const int32_t points = queue->getPointCount();
    if (points <= 0) continue;  // a queue without points carries no value
    int32_t offset = 0;
    ParamValue value = 0.0;
    if (queue->getPoint(points - 1, &offset, &value) != kResultOk || !std::isfinite(value)) continue;
    const ParamID id = queue->getParameterId();

    if (isMidiType() && id >= kMidiControllerBase && id < kMidiControllerBase + kMidiControllerCount) {
      if (midiQueue_.size() >= static_cast<size_t>(kMidiQueueCapacity)) continue;
      const uint32_t r = id - kMidiControllerBase;
      const uint32_t c = r / 130, n = r % 130;
      MidiEventRecord m;
      m.frameOffset = offset;
      m.channel = static_cast<uint8_t>(c);
      const float v = static_cast<float>(std::clamp(value, 0.0, 1.0));
      if (n == 129) {
        const int32_t bend = static_cast<int32_t>(v * 16383.0f);
        m.bytes[0] = static_cast<uint8_t>(0xE0 | (c & 15));
        m.bytes[1] = static_cast<uint8_t>(bend & 0x7F);
        m.bytes[2] = static_cast<uint8_t>((bend >> 7) & 0x7F);
      } else if (n < 128) {
        m.bytes[0] = static_cast<uint8_t>(0xB0 | (c & 15));
        m.bytes[1] = static_cast<uint8_t>(n);
        m.bytes[2] = static_cast<uint8_t>(static_cast<int32_t>(v * 127.0f));
      }
      midiQueue_.push_back(m);
      continue;
    }
    Parameter* parameter = parameters_.getParameter(id);
    if (parameter == nullptr) continue;
    if (id == kBypassId) {
      applyOwnBypass(parameter, value);
      continue;
    }
    auto* published = dynamic_cast<Vst3HostParameter*>(parameter);
    if (published == nullptr || published->isEditing()) continue;
    if (value == published->pluginParameter()->getNormalized()) continue;
    published->setNormalized(value);
  }
}

void Vst3Adapter::collectEvents(IEventList* events) {
  const int32_t count = events->getEventCount();
  for (int32_t i = 0; i < count; ++i) {
    if (midiQueue_.size() >= static_cast<size_t>(kMidiQueueCapacity)) break;
    Event e{};
    if (events->getEvent(i, &e) != kResultOk) continue;
    MidiEventRecord m;
    m.frameOffset = e.sampleOffset;
    if (e.type == kNoteOnEvent) {
      const uint8_t channel = static_cast<uint8_t>(e.noteOn.channel & 15);
      m.bytes[0] = static_cast<uint8_t>(0x90 | channel);
      m.bytes[1] = static_cast<uint8_t>(e.noteOn.pitch & 0x7F);
      const float velocity = std::isfinite(e.noteOn.velocity) ? std::clamp(e.noteOn.velocity, 0.0f, 1.0f) : 0.0f;
      m.bytes[2] = static_cast<uint8_t>(static_cast<int32_t>(velocity * 127.0f) & 0x7F);
      m.noteNumber = e.noteOn.pitch;
      m.kind = 0x90;
      m.value = velocity;
      m.channel = channel;
    } else if (e.type == kNoteOffEvent) {
      const uint8_t channel = static_cast<uint8_t>(e.noteOff.channel & 15);
      m.bytes[0] = static_cast<uint8_t>(0x80 | channel);
      m.bytes[1] = static_cast<uint8_t>(e.noteOff.pitch & 0x7F);
      m.noteNumber = e.noteOff.pitch;
      m.kind = 0x80;
      m.channel = channel;
    } else if (e.type == kDataEvent) {
      if (e.data.size >= 1 && e.data.bytes != nullptr) {
        m.kind = e.data.bytes[0] & 0xF0u;
        const uint32_t n = std::min<uint32_t>(e.data.size, 4);
        for (uint32_t b = 0; b < n; ++b) m.bytes[b] = e.data.bytes[b];
      }
    }
    midiQueue_.push_back(m);
  }
}

tresult Vst3Adapter::process(ProcessData* data) {
  // Nothing the plug-in throws may reach the host's audio thread.
  try {
    return processBlock(data);
  } catch (...) {
    midiQueue_.clear();
    return kInternalError;
  }
}

tresult Vst3Adapter::processBlock(ProcessData* data) {
  if (data == nullptr) return kInvalidArgument;
  if (plugin_ == nullptr) return kNotInitialized;
  // Only the sample size we accepted in the set-up; the buffers are floats.
  if (data->symbolicSampleSize != kSample32) return kResultFalse;

  if (data->inputParameterChanges != nullptr) applyParameterChanges(data->inputParameterChanges);
  const int32_t frames = data->numSamples;
  // Hosts flush parameter changes with blocks of no audio.
  if (frames <= 0) {
    midiQueue_.clear();
    return kResultOk;
  }
  if (data->numOutputs <= 0 || data->outputs == nullptr ||
      (description_.inputPairs > 0 && (data->numInputs <= 0 || data->inputs == nullptr))) {
    midiQueue_.clear();
    return kResultOk;
  }
  if (data->inputEvents != nullptr) collectEvents(data->inputEvents);
  if (!midiQueue_.empty()) {
    plugin_->processMidiEvents(&midiQueue_);
    midiQueue_.clear();
  }
  if (frames > processSetup_.maxSamplesPerBlock || frames > static_cast<int32_t>(input_.frameCount) ||
      frames > static_cast<int32_t>(output_.frameCount)) {
    return kResultFalse;
  }

  // Inputs: host bus b feeds our channels 2b and 2b + 1 (a mono bus both).
  // Channels no bus feeds are silent.
  const int32_t inChannels = static_cast<int32_t>(input_.channelCount);
  const int32_t outChannels = static_cast<int32_t>(output_.channelCount);
  uint64_t fed = 0;
  const int32_t buses = std::min(data->numInputs, inChannels);
  for (int32_t b = 0; b < buses && data->inputs != nullptr; ++b) {
    const AudioBusBuffers& bus = data->inputs[b];
    if (bus.channelBuffers32 == nullptr || bus.numChannels < 1) continue;
    for (int32_t k = 0; k < 2; ++k) {
      const int32_t ch = 2 * b + k;
      if (ch >= inChannels) break;
      const float* src = bus.channelBuffers32[bus.numChannels >= 2 ? k : 0];
      if (src != nullptr) {
        Core::VecCopy(src, input_.channels[ch], frames);
      } else {
        Core::VecClear(input_.channels[ch], frames);
      }
      if (ch < 64) fed |= uint64_t{1} << ch;
    }
  }
  for (int32_t ch = 0; ch < inChannels; ++ch) {
    if (ch >= 64 || (fed & (uint64_t{1} << ch)) == 0) Core::VecClear(input_.channels[ch], frames);
  }

  Framework::CProcessContext context(input_.channels, inChannels, output_.channels, outChannels, nullptr, frames);
  if (const ProcessContext* pc = data->processContext) {
    context.samplePosition = static_cast<double>(pc->projectTimeSamples);
    context.ppqPosition = pc->projectTimeMusic;
    context.setTempo(blockTempo_.update(pc->tempo));
    context.playing = (pc->state & kPlaying) != 0 ? 1 : 0;
    // A host tempo that is no tempo (0, negative, NaN) keeps the last one.
    if (Framework::IsUsableTempo(pc->tempo)) tempoCache_.store(static_cast<float>(pc->tempo));
  }
  context.offline = data->processMode == kOffline || processSetup_.processMode == kOffline ? 1 : 0;
  plugin_->process(&context);

  for (int32_t b = 0; b < data->numOutputs; ++b) {
    AudioBusBuffers& bus = data->outputs[b];
    if (bus.channelBuffers32 == nullptr) continue;
    for (int32_t k = 0; k < 2 && k < bus.numChannels; ++k) {
      const int32_t ch = 2 * b + k;
      if (ch >= outChannels || bus.channelBuffers32[k] == nullptr) continue;
      Core::VecCopy(output_.channels[ch], bus.channelBuffers32[k], frames);
    }
    // A channel of nothing but zeros is silent (as the output of silent
    // input is); hosts may skip work downstream of it. Only the two channels
    // we write are looked at (a bus may claim more than it carries).
    uint64_t silent = 0;
    for (int32_t k = 0; k < 2 && k < bus.numChannels; ++k) {
      const float* channel = bus.channelBuffers32[k];
      if (channel != nullptr && std::all_of(channel, channel + frames, [](float v) { return v == 0.0f; }))
        silent |= uint64_t{1} << k;
    }
    bus.silenceFlags = silent;
  }
  return kResultOk;
}

Parameter* Vst3Adapter::ownBypass() const {
  Parameter* bypass = parameters_.getParameter(kBypassId);
  return dynamic_cast<Vst3HostParameter*>(bypass) == nullptr ? bypass : nullptr;
}

void Vst3Adapter::applyOwnBypass(Parameter* bypass, ParamValue value) {
  // Switching our own bypass off resets the plug-in; switching it on, or
  // repeating a value, does nothing else.
  const bool wasOn = bypass->getNormalized() != 0.0;
  bypass->setNormalized(value);
  if (wasOn && value == 0.0) setActive(1);
}

tresult Vst3Adapter::setState(IBStream* state) {
  if (state == nullptr) return kResultOk;
  if (plugin_ == nullptr) return kNotInitialized;
  uint8_t header[8];
  if (!readFully(state, header, 8)) return kResultFalse;
  const uint32_t size = readLe32(header);
  // The announced size must be there: a cut stream restores nothing.
  const int64_t remaining = remainingBytes(state);
  if (size == 0 || size > kMaxStateBytes || (remaining >= 0 && size > remaining)) return kResultFalse;
  std::vector<uint8_t> bytes;
  try {
    bytes.resize(size);
  } catch (...) {
    return kResultFalse;
  }
  if (!readFully(state, bytes.data(), static_cast<int32_t>(size))) return kResultFalse;
  // The bypass trailer; without it (a state saved before it existed, or
  // anything else after the plug-in's bytes) bypass is off.
  bool bypassed = false;
  uint8_t trailer[8];
  if (readFully(state, trailer, 8) && readLe32(trailer) == kBypassTrailerTag) bypassed = readLe32(trailer + 4) != 0;
  try {
    plugin_->setState(bytes.data(), static_cast<int32_t>(size));
  } catch (...) {
    return kResultFalse;
  }
  if (Parameter* bypass = ownBypass()) applyOwnBypass(bypass, bypassed ? 1.0 : 0.0);
  // Our parameters read the plug-in's values, which just changed.
  restart(kParamValuesChanged);
  return kResultOk;
}

tresult Vst3Adapter::getState(IBStream* state) {
  if (state == nullptr || plugin_ == nullptr) return kResultFalse;
  // A copy of the plug-in's bytes made under its state lock: they belong to
  // the plug-in, and another thread's state call (a second getState, a
  // preset save or load) may rebuild them while we write.
  std::vector<uint8_t> bytes;
  try {
    std::vector<uint8_t> blob;
    const int32_t size = plugin_->copyState(blob);
    if (size <= 0 || blob.size() != static_cast<size_t>(size)) return kResultFalse;
    bytes.resize(8 + blob.size());
    std::memcpy(bytes.data() + 8, blob.data(), blob.size());
    writeLe32(bytes.data(), static_cast<uint32_t>(size));
    writeLe32(bytes.data() + 4, 0);
  } catch (...) {
    return kResultFalse;
  }
  tresult last = kResultOk;
  if (!writeFully(state, bytes.data(), 4, last) || !writeFully(state, bytes.data() + 4, 4, last)) {
    return last != kResultOk ? last : kResultFalse;
  }
  const int32_t size = static_cast<int32_t>(bytes.size() - 8);
  if (!writeFully(state, bytes.data() + 8, size, last)) return last != kResultOk ? last : kResultFalse;
  if (const Parameter* bypass = ownBypass()) {
    uint8_t trailer[8];
    writeLe32(trailer, kBypassTrailerTag);
    writeLe32(trailer + 4, bypass->getNormalized() != 0.0 ? 1u : 0u);
    if (!writeFully(state, trailer, 8, last)) return last != kResultOk ? last : kResultFalse;
  }
  return last;
}

tresult Vst3Adapter::setComponentState(IBStream* state) { return setState(state); }

tresult Vst3Adapter::setParamNormalized(ParamID id, ParamValue value) {
  // The host's controller-side value: a host that sets a value and reads it
  // back, or saves right away, must find it. A published parameter passes it
  // to the plug-in parameter (unless the user holds it in the editor).
  if (!std::isfinite(value)) return kInvalidArgument;
  value = std::clamp(value, 0.0, 1.0);
  Parameter* parameter = parameters_.getParameter(id);
  if (parameter == nullptr) return kResultFalse;
  try {
    if (parameter == ownBypass())
      applyOwnBypass(parameter, value);
    else
      parameter->setNormalized(value);
  } catch (...) {
    return kInternalError;
  }
  return kResultOk;
}

IPlugView* Vst3Adapter::createView(const char* name) {
  if (name == nullptr || std::strcmp(name, kEditorViewType) != 0) return nullptr;
  if (plugin_ == nullptr) return nullptr;
  Framework::IPluginEditor* editor = plugin_->getEditor();
  if (editor == nullptr) return nullptr;
  try {
    int32_t w = 0, h = 0;
    editor->getSize(w, h);
    return new Vst3EditorView(this, ViewRect{0, 0, w, h});
  } catch (...) {
    return nullptr;
  }
}

void Vst3Adapter::removeView(Vst3EditorView* view) {
  const auto it = std::find(views_.begin(), views_.end(), view);
  if (it != views_.end()) views_.erase(it);
}

// ---- Units, programs, MIDI mapping ---------------------------------------

int32_t Vst3Adapter::getUnitCount() { return static_cast<int32_t>(units_.size()); }

tresult Vst3Adapter::getUnitInfo(int32_t unitIndex, UnitInfo* info) {
  if (info == nullptr || unitIndex < 0 || static_cast<size_t>(unitIndex) >= units_.size()) return kResultFalse;
  *info = units_[static_cast<size_t>(unitIndex)];
  return kResultOk;
}

int32_t Vst3Adapter::getProgramListCount() { return description_.programCount > 1 ? 1 : 0; }

tresult Vst3Adapter::getProgramListInfo(int32_t listIndex, ProgramListInfo* info) {
  if (info == nullptr || description_.programCount < 2 || listIndex != 0) return kResultFalse;
  std::memset(info, 0, sizeof *info);
  info->id = kProgramListId;
  copyUtf8ToUtf16("Presets", info->name, 128);
  info->programCount = static_cast<int32_t>(description_.programCount);
  return kResultOk;
}

tresult Vst3Adapter::getProgramName(int32_t listId, int32_t, char16_t* name) {
  if (listId != kProgramListId || plugin_ == nullptr || name == nullptr) return kResultFalse;
  copyUtf8ToUtf16("Default", name, 128);
  return kResultOk;
}

tresult Vst3Adapter::getProgramInfo(int32_t, int32_t, const char* attributeId, char16_t* attributeValue) {
  if (attributeId == nullptr || attributeValue == nullptr || std::strcmp(attributeId, "MusicalInstrument") != 0) {
    return kResultFalse;
  }
  copyUtf8ToUtf16("Musical FX|Other", attributeValue, 128);
  return kResultOk;
}

tresult Vst3Adapter::hasProgramPitchNames(int32_t, int32_t) { return kResultFalse; }
tresult Vst3Adapter::getProgramPitchName(int32_t, int32_t, int16_t, char16_t*) { return kResultFalse; }

tresult Vst3Adapter::selectUnit(int32_t unitId) {
  selectedUnit_ = unitId;
  return unitId == kRootUnitId ? kResultOk : kResultFalse;
}

tresult Vst3Adapter::getUnitByBus(int32_t, int32_t, int32_t, int32_t, int32_t*) { return kResultFalse; }
tresult Vst3Adapter::setUnitProgramData(int32_t, int32_t, IBStream*) { return kResultFalse; }
tresult Vst3Adapter::programDataSupported(int32_t) { return kResultOk; }
tresult Vst3Adapter::getProgramData(int32_t, int32_t, IBStream*) { return kResultFalse; }
tresult Vst3Adapter::setProgramData(int32_t, int32_t, IBStream*) { return kResultFalse; }

tresult Vst3Adapter::getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t midiControllerNumber,
                                                 ParamID* id) {
  if (busIndex != 0 || midiControllerNumber < 0 || midiControllerNumber > 129) return kResultFalse;
  if (description_.type == kPluginTypeEffect || !isMidiType()) return kResultFalse;
  if (channel < 0 || channel > 15 || id == nullptr) return kResultFalse;
  *id = midiTable_[static_cast<size_t>(channel) * 130 + static_cast<size_t>(midiControllerNumber)];
  return kResultOk;
}

// ---- Host services -------------------------------------------------------

void Vst3Adapter::restart(int32_t flags) {
  if (IComponentHandler* handler = componentHandler()) handler->restartComponent(flags);
}

bool Vst3Adapter::updateDisplay() {
  IComponentHandler* handler = componentHandler();
  if (handler == nullptr) return true;
  void* p = nullptr;
  if (handler->queryInterface(IUnitHandler::iid.bytes, &p) == kResultOk && p != nullptr) {
    auto* unitHandler = static_cast<IUnitHandler*>(p);
    unitHandler->notifyUnitSelection(kRootUnitId);
    unitHandler->notifyProgramListChange(kProgramListId, -1);
    unitHandler->release();
  }
  return true;
}

bool Vst3Adapter::ioChanged() {
  restart(kIoChanged | kLatencyChanged | kParamTitlesChanged);
  return true;
}

bool Vst3Adapter::setLatency(int32_t samples) {
  latency_.store(samples > 0 ? samples : 0);
  return true;
}

void Vst3Adapter::parametersChanged(int32_t) {
  // The plug-in replaced its values as a whole (a preset, the defaults):
  // the controller's values take them, and the restart has the host read
  // every one again instead of keeping what it last heard.
  for (int32_t i = 0; i < parameters_.getParameterCount(); ++i)
    if (auto* published = dynamic_cast<Vst3HostParameter*>(parameters_.getParameterByIndex(i)))
      published->storeNormalized(published->pluginParameter()->getNormalized());
  restart(kParamValuesChanged | kParamTitlesChanged);
}

Vst3HostParameter* Vst3Adapter::publishedParameter(int32_t hostIndex) const {
  if (hostIndex < 0) return nullptr;
  return dynamic_cast<Vst3HostParameter*>(parameters_.getParameter(static_cast<ParamID>(hostIndex)));
}

bool Vst3Adapter::beginEdit(int32_t hostIndex) {
  Vst3HostParameter* p = publishedParameter(hostIndex);
  if (p == nullptr) return false;
  p->setEditing(true);
  IComponentHandler* handler = componentHandler();
  return handler != nullptr && handler->beginEdit(static_cast<ParamID>(hostIndex)) == kResultOk;
}

bool Vst3Adapter::endEdit(int32_t hostIndex) {
  Vst3HostParameter* p = publishedParameter(hostIndex);
  if (p == nullptr) return false;
  p->setEditing(false);
  IComponentHandler* handler = componentHandler();
  return handler != nullptr && handler->endEdit(static_cast<ParamID>(hostIndex)) == kResultOk;
}

void Vst3Adapter::automate(int32_t hostIndex, float normalized) {
  // Only a parameter we published: any other id would land in the lane of
  // whatever the host knows under it (or of nothing at all).
  Vst3HostParameter* p = publishedParameter(hostIndex);
  if (p == nullptr) return;
  p->storeNormalized(normalized);
  if (IComponentHandler* handler = componentHandler())
    handler->performEdit(static_cast<ParamID>(hostIndex), normalized);
}
