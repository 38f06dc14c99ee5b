#include "host_adapters/vst2/Vst2Adapter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/OutBuffer.h"
#include "core/String.h"
#include "host_adapters/vst2/Vst2Editor.h"
#include "plugin_framework/PluginParameter.h"

namespace Framework {

namespace {

// Bytes of a host's text buffer for parameter texts. The protocol's nominal
// limits (8 characters) are far below what every Linux host passes (Ardour
// 64, Carla 256, Qtractor 64), and parameter names longer than 8 are the
// norm, so parameter texts are held to 63 characters and a zero; the
// effect's own texts follow the protocol's limits.
constexpr int32_t kParamTextBytes = 64;

// Writes at most `capacity` - 1 bytes of `text`, never half a UTF-8
// character, and always terminates.
void copyText(char* destination, size_t capacity, const char* text) {
  Core::CopyTextOut(Core::OutText{destination, capacity}, text ? text : "");
}

bool isMidiType(uint32_t type) { return type == kPluginTypeMidiEffect || type == kPluginTypeInstrument; }

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

}  // namespace

Vst2Adapter::Vst2Adapter(Vst2::HostCallback hostCallback) : host_(hostCallback) {
  effect_.magic = Vst2::kEffectMagic;
  effect_.dispatcher = &Vst2Adapter::dispatcherProc;
  effect_.process = &Vst2Adapter::processProc;
  effect_.setParameter = &Vst2Adapter::setParameterProc;
  effect_.getParameter = &Vst2Adapter::getParameterProc;
  effect_.processReplacing = &Vst2Adapter::processReplacingProc;
  effect_.processDoubleReplacing = nullptr;
  effect_.object = this;
  effect_.numInputs = 2;
  effect_.numOutputs = 2;
  effect_.flags = Vst2::effFlagsCanReplacing;
  effect_.version = 1;

  defaultTime_.sampleRate = kInitialSampleRate;
  defaultTime_.tempo = 120.0;
  midiQueue_.reserve(kMidiQueueCapacity);
  midiSlice_.reserve(kMidiQueueCapacity);

  descriptions_ = GetPluginDescription();
  if (descriptions_.count <= 0) return;
  description_ = *descriptions_.get(0);

  auto currentId = static_cast<uint32_t>(callHost(Vst2::audioMasterCurrentId));
  const bool shell = descriptions_.count > 1;
  if (shell) {
    effect_.uniqueID = 0;
    if (callHost(Vst2::audioMasterCanDo, 0, 0, const_cast<char*>("shellCategory")) == 0)
      currentId = descriptions_.get(0)->code;
    plugCategory_ = currentId == 0 ? Vst2::kPlugCategShell : Vst2::kPlugCategUnknown;
    if (currentId == 0) return;  // a shell host enumerating: nothing else to set up
    plugin_ = CreatePluginInstance(this, currentId);
    for (int32_t i = 0; i < descriptions_.count; ++i) {
      if (descriptions_.get(i)->code == currentId) {
        description_ = *descriptions_.get(i);
        break;
      }
    }
  } else {
    currentId = description_.code;
    plugin_ = CreatePluginInstance(this, currentId);
  }
  if (!plugin_) return;
  try {
    setUp();
  } catch (...) {
    // The entry point reports the failure; the plug-in made so far goes.
    editorShell_.reset();
    delete plugin_;
    plugin_ = nullptr;
    throw;
  }
}

void Vst2Adapter::setUp() {
  plugCategory_ = Vst2::kPlugCategUnknown;
  effect_.initialDelay = plugin_->getLatency();
  effect_.uniqueID = static_cast<int32_t>(description_.code);
  inputPairs_ = std::clamp(static_cast<int32_t>(description_.inputPairs), 0, kMaxChannels / 2 - 1);
  outputPairs_ = std::clamp(static_cast<int32_t>(description_.outputPairs), 0, kMaxChannels / 2);

  if (description_.sideChain) {
    // Cubase before 7 cannot feed a second input pair.
    char product[256] = {};
    getHostProduct(product);
    if (strcasecmp(product, "cubase") != 0 || getHostVersion() >= 7000) ++inputPairs_;
  }
  effect_.numInputs = 2 * inputPairs_;
  effect_.numOutputs = 2 * outputPairs_;
  inputChannels_ = effect_.numInputs;
  outputChannels_ = effect_.numOutputs;

  if (descriptions_.count == 1 && description_.type == kPluginTypeInstrument) {
    effect_.flags |= Vst2::effFlagsIsSynth;
    plugCategory_ = Vst2::kPlugCategSynth;
  }
  effect_.flags |= Vst2::effFlagsProgramChunks;
  effect_.flags &= ~Vst2::effFlagsCanDoubleReplacing;

  parameterMap_.build(plugin_);
  effect_.numParams = parameterMap_.getCount();
  effect_.numPrograms = static_cast<int32_t>(description_.programCount);

  if (IPluginEditor* editor = plugin_->getEditor()) {
    editorShell_ = std::make_unique<Vst2Editor>(editor);
    effect_.flags |= Vst2::effFlagsHasEditor;
  }

  plugin_->setSampleRate(sampleRate_);
  plugin_->setBlockSize(blockSize_);
  // Hosts may process before they set a block size (or never set one), so
  // the buffers exist from the start.
  sizeBuffers();
}

Vst2Adapter::~Vst2Adapter() {
  // Hosts close the editor before the effect; a host that does not still
  // gets the window torn down before the plug-in goes.
  editorShell_.reset();
  effect_.flags &= ~Vst2::effFlagsHasEditor;
  delete plugin_;
  plugin_ = nullptr;
}

bool Vst2Adapter::isUsable() const {
  return plugin_ != nullptr || (descriptions_.count > 1 && plugCategory_ == Vst2::kPlugCategShell);
}

// --- host services -------------------------------------------------------

intptr_t Vst2Adapter::callHost(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  return host_ ? host_(&effect_, opcode, index, value, ptr, opt) : 0;
}

bool Vst2Adapter::hostText(int32_t opcode, char* text) {
  if (!text) return false;
  // Hosts write up to 64 characters; give them room and a zero at the end
  // whatever they do, then hand on what fits the caller's buffer.
  char answer[256] = {};
  bool answered = callHost(opcode, 0, 0, answer) != 0;
  answer[sizeof answer - 1] = 0;
  copyText(text, kHostTextSize, answer);
  return answered;
}

const Vst2::VstTimeInfo* Vst2Adapter::hostTime(int32_t flags) {
  return reinterpret_cast<const Vst2::VstTimeInfo*>(callHost(Vst2::audioMasterGetTime, 0, flags));
}

void Vst2Adapter::hostIdle() { callHost(Vst2::audioMasterIdle); }
bool Vst2Adapter::getHostVendor(char* text) { return hostText(Vst2::audioMasterGetVendorString, text); }
bool Vst2Adapter::getHostProduct(char* text) { return hostText(Vst2::audioMasterGetProductString, text); }
int32_t Vst2Adapter::getHostVersion() { return static_cast<int32_t>(callHost(Vst2::audioMasterGetVendorVersion)); }
bool Vst2Adapter::updateDisplay() { return callHost(Vst2::audioMasterUpdateDisplay) != 0; }
bool Vst2Adapter::ioChanged() { return callHost(Vst2::audioMasterIOChanged) != 0; }

bool Vst2Adapter::setInputPairs(int32_t pairs) {
  if (pairs < 0 || 2 * pairs > kMaxChannels) return false;
  inputPairs_ = pairs;
  effect_.numInputs = 2 * pairs;
  // The copied channels never outnumber the pins the host now gives.
  inputChannels_ = std::min(inputChannels_, effect_.numInputs);
  return ioChanged();
}

bool Vst2Adapter::setOutputPairs(int32_t pairs) {
  if (pairs < 0 || 2 * pairs > kMaxChannels) return false;
  outputPairs_ = pairs;
  effect_.numOutputs = 2 * pairs;
  outputChannels_ = std::min(outputChannels_, effect_.numOutputs);
  return ioChanged();
}

bool Vst2Adapter::setLatency(int32_t samples) {
  effect_.initialDelay = samples;
  return ioChanged();
}

bool Vst2Adapter::hostIndexValid(int32_t index) const { return index >= 0 && index < parameterMap_.getCount(); }

bool Vst2Adapter::beginEdit(int32_t hostIndex) {
  if (!hostIndexValid(hostIndex)) return false;
  callHost(Vst2::audioMasterBeginEdit, hostIndex);
  parameterMap_.beginEditing(hostIndex);
  return true;
}

bool Vst2Adapter::endEdit(int32_t hostIndex) {
  if (!hostIndexValid(hostIndex)) return false;
  callHost(Vst2::audioMasterEndEdit, hostIndex);
  parameterMap_.endEditing(hostIndex);
  return true;
}

void Vst2Adapter::automate(int32_t hostIndex, float normalized) {
  // Only values inside a begin/end gesture reach the host; the plug-in's
  // parameter already holds the value.
  if (!host_ || !hostIndexValid(hostIndex) || !parameterMap_.isEditing(hostIndex)) return;
  callHost(Vst2::audioMasterAutomate, hostIndex, 0, nullptr, normalized);
}

float Vst2Adapter::getTempo() {
  const Vst2::VstTimeInfo* time = hostTime(Vst2::kVstTempoValid);
  double tempo = time ? time->tempo : defaultTime_.tempo;
  return IsUsableTempo(tempo) ? static_cast<float>(tempo) : static_cast<float>(defaultTime_.tempo);
}

int32_t Vst2Adapter::getHostKind() { return kHostKindVst2; }

void Vst2Adapter::parametersChanged(int32_t) {
  updateDisplay();
  ioChanged();
}

// --- dispatcher ----------------------------------------------------------

intptr_t Vst2Adapter::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  using namespace Vst2;
  const bool live = plugin_ != nullptr;
  switch (opcode) {
    case effOpen:
    case effStartProcess:
    case effStopProcess: return 0;
    case effSetProgram:
      if (value >= 0 && value < effect_.numPrograms) currentProgram_ = static_cast<int32_t>(value);
      return 0;
    case effGetProgram: return currentProgram_;
    case effGetProgramName:
      if (ptr) static_cast<char*>(ptr)[0] = 0;  // programs have no names
      return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName: {
      if (!ptr) return 0;
      // The map answers an index it does not hold with an empty text.
      char* text = static_cast<char*>(ptr);
      text[0] = 0;
      if (!live) return 0;
      if (opcode == effGetParamLabel) {
        parameterMap_.getLabel(index, text, kParamTextBytes);
      } else if (opcode == effGetParamDisplay) {
        parameterMap_.getDisplayText(index, 0.0, text, kParamTextBytes);
      } else {
        // 62 characters and the terminator, as hosts have always got.
        parameterMap_.copyName(index, text, kParamTextBytes - 1);
      }
      return 0;
    }
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize:
      setBlockSize(static_cast<int32_t>(std::clamp<intptr_t>(value, 0, kMaxBufferFrames)));
      return 0;
    case effSetBlockSizeAndSampleRate:  // old call, still sent by Carla
      setBlockSize(static_cast<int32_t>(std::clamp<intptr_t>(value, 0, kMaxBufferFrames)));
      setSampleRate(opt);
      return 0;
    case effMainsChanged:
      if (value) {
        resume();
      } else {
        suspend();
      }
      return 0;
    case effEditGetRect:
      if (!editorShell_ || !ptr) return 0;
      return editorShell_->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen:
      // On Linux the parent is the host's X11 window id in the pointer value.
      return editorShell_ && editorShell_->open(ptr) ? 1 : 0;
    case effEditClose:
      if (editorShell_) editorShell_->close();
      return 0;
    case effEditIdle:
      if (editorShell_) editorShell_->idle();
      return 0;
    case effGetChunk: return live ? getChunk(static_cast<void**>(ptr)) : 0;
    case effSetChunk: return live ? setChunk(ptr, value) : 0;
    case effProcessEvents: return processEvents(static_cast<const VstEvents*>(ptr));
    case effCanBeAutomated: return live && hostIndexValid(index) ? 1 : 0;
    case effGetInputProperties:
    case effGetOutputProperties:
      return live && getPinProperties(opcode == effGetInputProperties, index, static_cast<VstPinProperties*>(ptr)) ? 1
                                                                                                                   : 0;
    case effGetPlugCategory: return (effect_.flags & effFlagsIsSynth) ? kPlugCategSynth : plugCategory_;
    case effSetSpeakerArrangement:
      return live && setSpeakerArrangement(reinterpret_cast<const VstSpeakerArrangement*>(value),
                                           static_cast<const VstSpeakerArrangement*>(ptr))
                 ? 1
                 : 0;
    case effSetBypass:
      if (!live) return 0;
      if (value) {
        suspend();
      } else {
        resume();
      }
      return 1;
    case effGetEffectName:
      if (!ptr) return 0;
      copyText(static_cast<char*>(ptr), kVstMaxEffectNameLen, description_.name);
      return 1;
    case effGetVendorString:
      if (!ptr) return 0;
      copyText(static_cast<char*>(ptr), kVstMaxVendorStrLen, description_.vendor);
      return 1;
    case effGetProductString:
      if (!ptr) return 0;
      copyText(static_cast<char*>(ptr), kVstMaxProductStrLen, description_.suite);
      return 1;
    case effGetVendorVersion: return static_cast<intptr_t>(description_.versionNumber);
    case effVendorSpecific: return vendorSpecific(index, value, opt);
    case effCanDo: return canDo(static_cast<const char*>(ptr));
    case effGetParameterProperties:
      return getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion: return kVstVersion;
    case effEditKeyDown:
    case effEditKeyUp: {
      if (!editorShell_) return 0;
      VstKeyCode key{index, static_cast<uint8_t>(value), static_cast<uint8_t>(opt)};
      return (opcode == effEditKeyDown ? editorShell_->onKeyDown(key) : editorShell_->onKeyUp(key)) ? 1 : 0;
    }
    case effShellGetNextPlugin: return getNextShellPlugin(static_cast<char*>(ptr));
    case effBeginLoadBank:
    case effBeginLoadProgram: return 1;
    case effGetNumMidiInputChannels:
    case effGetNumMidiOutputChannels:
      return isMidiType(description_.type) ? static_cast<intptr_t>(description_.midiChannels) : 0;
    default: return 0;
  }
}

void Vst2Adapter::suspend() {
  if (plugin_) plugin_->reset();
}

void Vst2Adapter::resume() {
  if (!plugin_) return;
  plugin_->reset();
  // Instruments and MIDI effects ask for MIDI as older hosts expect.
  if ((effect_.flags & Vst2::effFlagsIsSynth) || isMidiType(description_.type))
    callHost(Vst2::audioMasterWantMidi, 0, 1);
}

void Vst2Adapter::setSampleRate(float rate) {
  // A rate that is not a positive finite number is ignored.
  if (!(rate > 0.0f) || !std::isfinite(rate)) return;
  sampleRate_ = rate;
  if (plugin_) plugin_->setSampleRate(rate);
}

void Vst2Adapter::setBlockSize(int32_t frames) {
  if (frames <= 0) return;
  blockSize_ = frames;
  if (!plugin_) return;
  plugin_->setBlockSize(frames);
  sizeBuffers();
}

void Vst2Adapter::sizeBuffers() {
  const auto inChannels = static_cast<uint32_t>(std::max({2, inputChannels_, 2 * inputPairs_}));
  const auto outChannels = static_cast<uint32_t>(std::max({2, outputChannels_, 2 * outputPairs_}));
  const auto frames = static_cast<uint32_t>(blockSize_);
  // A failed allocation leaves a buffer empty; blocks are then passed over
  // (processReplacing checks the capacity) until a later size succeeds.
  if (inputBuffer_.frameCount != frames || inputBuffer_.channelCount != inChannels)
    inputBuffer_.resize(frames, inChannels);
  if (outputBuffer_.frameCount != frames || outputBuffer_.channelCount != outChannels)
    outputBuffer_.resize(frames, outChannels);
}

bool Vst2Adapter::setSpeakerArrangement(const Vst2::VstSpeakerArrangement* in, const Vst2::VstSpeakerArrangement* out) {
  // Only layouts inside the announced pins: the host's channel arrays hold
  // numInputs / numOutputs pointers and nothing beyond.
  if (in && (in->numChannels < 0 || in->numChannels > effect_.numInputs)) return false;
  if (out && (out->numChannels < 0 || out->numChannels > effect_.numOutputs)) return false;
  if (in) inputChannels_ = in->numChannels;
  if (out) outputChannels_ = out->numChannels;
  sizeBuffers();
  return true;
}

// --- audio ---------------------------------------------------------------

void Vst2Adapter::processReplacing(float** inputs, float** outputs, int32_t frames, bool accumulate) {
  if (frames <= 0) {
    midiQueue_.clear();
    return;
  }
  const auto capacity =
      std::min(blockSize_, static_cast<int32_t>(std::min(inputBuffer_.frameCount, outputBuffer_.frameCount)));
  if (!plugin_ || capacity <= 0) {
    // Nothing to run (no plug-in, or no memory for the buffers): the host
    // still gets its input back rather than whatever its outputs held.
    passThrough(inputs, outputs, frames, accumulate);
    midiQueue_.clear();
    return;
  }
  const Vst2::VstTimeInfo* hostInfo =
      hostTime(Vst2::kVstPpqPosValid | Vst2::kVstTempoValid | Vst2::kVstBarsValid | Vst2::kVstTimeSigValid);
  const Vst2::VstTimeInfo time = hostInfo ? *hostInfo : defaultTime_;
  // An offline render (a bounce) may be analysed at its own pace.
  offlineBlock_ = callHost(Vst2::audioMasterGetCurrentProcessLevel) == Vst2::kVstProcessLevelOffline;

  // The buffers hold one block of the size the host announced (1024 before
  // it says); a longer block is walked in slices of that length instead of
  // growing the buffers on the audio thread.
  for (int32_t offset = 0; offset < frames; offset += capacity) {
    const int32_t length = std::min(capacity, frames - offset);
    processSlice(inputs, outputs, offset, length, frames, time, accumulate);
  }
  midiQueue_.clear();
}

void Vst2Adapter::processSlice(float** inputs, float** outputs, int32_t offset, int32_t frames, int32_t blockFrames,
                               const Vst2::VstTimeInfo& time, bool accumulate) {
  // MIDI events of this slice, their offsets made slice-relative; an
  // offset outside the block counts as its first or last frame.
  midiSlice_.clear();
  for (const MidiEventRecord& event : midiQueue_) {
    const int32_t at = std::clamp(event.frameOffset, 0, blockFrames - 1);
    if (at < offset || at >= offset + frames) continue;
    MidiEventRecord copy = event;
    copy.frameOffset = at - offset;
    midiSlice_.push_back(copy);
  }
  if (!midiSlice_.empty()) plugin_->processMidiEvents(&midiSlice_);

  float** in = inputBuffer_.channels;
  float* shifted[kMaxChannels];
  const int32_t hostIn = std::min(inputChannels_, kMaxChannels);
  for (int32_t c = 0; c < hostIn; ++c) shifted[c] = inputs && inputs[c] ? inputs[c] + offset : nullptr;
  // A missing host channel reads as silence.
  inputBuffer_.copyIn(shifted, hostIn, frames);
  float* sideChain[2] = {nullptr, nullptr};
  float** sideChainPair = nullptr;
  if (inputChannels_ < 2) {
    // A mono input feeds both channels.
    if (inputChannels_ == 0) std::memset(in[0], 0, sizeof(float) * static_cast<size_t>(frames));
    std::memcpy(in[1], in[0], sizeof(float) * static_cast<size_t>(frames));
  } else if (inputChannels_ >= 4 && inputs && inputs[2] && inputs[3]) {
    // The side-chain pair only exists when the host really gives four
    // inputs; it is read from the host's channels in place.
    sideChain[0] = inputs[2] + offset;
    sideChain[1] = inputs[3] + offset;
    sideChainPair = sideChain;
  }

  CProcessContext context(in, inputChannels_ < 2 ? 2 : inputChannels_, outputBuffer_.channels,
                          static_cast<int32_t>(outputBuffer_.channelCount), sideChainPair, frames);
  const double rate = time.sampleRate > 0.0 ? time.sampleRate : sampleRate_;
  const double tempo = lastTempo_.update(time.tempo);
  context.samplePosition = finiteOr(time.samplePos, 0.0) + offset;
  context.ppqPosition = finiteOr(time.ppqPos, 0.0);
  if (offset > 0 && std::isfinite(rate) && rate > 0.0) context.ppqPosition += offset * tempo / (60.0 * rate);
  context.setTempo(tempo);
  context.playing = (time.flags & Vst2::kVstTransportPlaying) ? 1 : 0;
  context.offline = offlineBlock_ ? 1 : 0;
  plugin_->process(&context);

  if (!outputs) return;
  const int32_t hostOut = std::min(outputChannels_, kMaxChannels);
  for (int32_t c = 0; c < hostOut; ++c) shifted[c] = outputs[c] ? outputs[c] + offset : nullptr;
  if (!accumulate) {
    outputBuffer_.copyOut(shifted, hostOut, frames);
    return;
  }
  // The old accumulating call adds to what the host's outputs hold.
  const int32_t channels = std::min<int32_t>(hostOut, static_cast<int32_t>(outputBuffer_.channelCount));
  for (int32_t c = 0; c < channels; ++c) {
    if (!shifted[c]) continue;
    const float* source = outputBuffer_.channels[c];
    for (int32_t i = 0; i < frames; ++i) shifted[c][i] += source[i];
  }
}

void Vst2Adapter::passThrough(float** inputs, float** outputs, int32_t frames, bool accumulate) {
  if (!outputs) return;
  const auto length = static_cast<size_t>(frames);
  for (int32_t c = 0; c < std::min(effect_.numOutputs, kMaxChannels); ++c) {
    float* out = outputs[c];
    if (!out) continue;
    const float* in = inputs && c < effect_.numInputs ? inputs[c] : nullptr;
    if (accumulate) {
      if (in)
        for (size_t i = 0; i < length; ++i) out[i] += in[i];
    } else if (!in) {
      std::memset(out, 0, sizeof(float) * length);
    } else if (in != out) {
      std::memmove(out, in, sizeof(float) * length);
    }
  }
}

intptr_t Vst2Adapter::processEvents(const Vst2::VstEvents* events) {
  if (!events || events->numEvents <= 0) return 1;
  for (int32_t i = 0; i < events->numEvents; ++i) {
    const Vst2::VstEvent* event = events->events[i];
    if (!event || event->type != Vst2::kVstMidiType) continue;
    if (midiQueue_.size() >= kMidiQueueCapacity) break;
    const auto* midi = reinterpret_cast<const Vst2::VstMidiEvent*>(event);
    MidiEventRecord record;
    record.frameOffset = midi->deltaFrames;
    record.bytes[0] = static_cast<uint8_t>(midi->midiData[0]);
    record.bytes[1] = static_cast<uint8_t>(midi->midiData[1]);
    record.bytes[2] = static_cast<uint8_t>(midi->midiData[2]);
    record.kind = record.bytes[0] & 0xF0u;
    record.value = static_cast<float>(record.bytes[2] & 0x7F) / 127.0f;
    midiQueue_.push_back(record);
  }
  return 1;
}

// --- parameters ----------------------------------------------------------

void Vst2Adapter::setParameter(int32_t index, float value) {
  // The map ignores an index it does not hold.
  if (!plugin_ || !std::isfinite(value)) return;
  parameterMap_.setNormalized(index, static_cast<double>(value));
}

float Vst2Adapter::getParameter(int32_t index) {
  // The map answers 0 for an index it does not hold.
  if (!plugin_) return 0.0f;
  return static_cast<float>(parameterMap_.getNormalized(index));
}

bool Vst2Adapter::getParameterProperties(int32_t index, Vst2::VstParameterProperties* properties) {
  if (!properties) return false;
  std::memset(properties, 0, sizeof *properties);
  if (!plugin_ || !hostIndexValid(index)) return true;
  properties->displayIndex = static_cast<int16_t>(index);
  parameterMap_.copyName(index, properties->label, sizeof properties->label);
  parameterMap_.copyName(index, properties->shortLabel, sizeof properties->shortLabel);
  return true;
}

bool Vst2Adapter::getPinProperties(bool input, int32_t index, Vst2::VstPinProperties* pin) {
  if (!pin || index < 0) return false;
  if (input) {
    // Every pin the host sees, the side-chain pair included.
    if (index >= effect_.numInputs) return false;
  } else {
    if (index >= 2 * static_cast<int32_t>(description_.outputPairs)) return false;
    Core::CStringBuffer<64> name;
    const char* label = plugin_->getOutputName(index, name) ? name.get() : description_.name;
    std::memset(pin->label, 0, sizeof pin->label);
    copyText(pin->label, sizeof pin->label, label);
  }
  pin->flags = Vst2::kVstPinIsActive | Vst2::kVstPinIsStereo;
  pin->arrangementType = Vst2::kSpeakerArrStereo;
  return true;
}

// --- state ---------------------------------------------------------------

intptr_t Vst2Adapter::getChunk(void** data) {
  if (!data) return 0;
  *data = nullptr;
  std::lock_guard<std::mutex> guard(chunkLock_);
  if (plugin_->copyState(chunk_) <= 0 || chunk_.empty()) {
    chunk_.clear();
    return 0;
  }
  *data = chunk_.data();
  return static_cast<intptr_t>(chunk_.size());
}

intptr_t Vst2Adapter::setChunk(const void* data, intptr_t size) {
  if (!data || size <= 0 || size > INT32_MAX) return 0;
  std::lock_guard<std::mutex> guard(chunkLock_);
  plugin_->setState(data, static_cast<int32_t>(size));
  return size;
}

// --- capabilities --------------------------------------------------------

intptr_t Vst2Adapter::canDo(const char* feature) {
  if (!feature) return 0;
  // Host texts are not trusted to be terminated within reason.
  const size_t length = strnlen(feature, 64);
  const auto is = [feature, length](const char* text) {
    return length == std::strlen(text) && std::memcmp(feature, text, length) == 0;
  };
  if (is("receiveVstTimeInfo") || is("bypass")) return 1;
  if (is("receiveVstMidiEvent") || is("sendVstMidiEvent") || is("receiveVstEvents"))
    return isMidiType(description_.type) ? 1 : 0;
  return 0;
}

intptr_t Vst2Adapter::vendorSpecific(int32_t index, intptr_t value, float opt) {
  // Mouse wheel as some hosts deliver it: index 'stCA' (or 'stCa'), value 'Whee'.
  constexpr int32_t kWheelIndex = Vst2::fourCC('s', 't', 'C', 'A');
  constexpr intptr_t kWheelValue = Vst2::fourCC('W', 'h', 'e', 'e');
  if (value != kWheelValue || (index | 0x20) != (kWheelIndex | 0x20) || !plugin_) return 0;
  IPluginEditor* editor = plugin_->getEditor();
  if (!editor) return 0;
  editor->onWheel(opt);
  return 1;
}

intptr_t Vst2Adapter::getNextShellPlugin(char* name) {
  plugCategory_ = Vst2::kPlugCategUnknown;
  if (shellIndex_ >= descriptions_.count) {
    shellIndex_ = 0;
    if (name) name[0] = 0;
    return 0;
  }
  const PluginDescription* next = descriptions_.get(shellIndex_++);
  if (name) copyText(name, Vst2::kVstMaxNameLen, next->name);
  return static_cast<intptr_t>(next->code);
}

// --- trampolines ---------------------------------------------------------

intptr_t Vst2Adapter::dispatcherProc(Vst2::AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                     float opt) {
  if (!e || !e->object) return 0;
  auto* self = static_cast<Vst2Adapter*>(e->object);
  if (opcode == Vst2::effClose) {
    e->object = nullptr;
    try {
      delete self;
    } catch (...) {}
    return 0;
  }
  try {
    return self->dispatch(opcode, index, value, ptr, opt);
  } catch (...) {
    return 0;
  }
}

void Vst2Adapter::processReplacingProc(Vst2::AEffect* e, float** in, float** out, int32_t frames) {
  if (!e || !e->object) return;
  try {
    static_cast<Vst2Adapter*>(e->object)->processReplacing(in, out, frames, false);
  } catch (...) {}
}

void Vst2Adapter::processProc(Vst2::AEffect* e, float** in, float** out, int32_t frames) {
  if (!e || !e->object) return;
  try {
    static_cast<Vst2Adapter*>(e->object)->processReplacing(in, out, frames, true);
  } catch (...) {}
}

void Vst2Adapter::setParameterProc(Vst2::AEffect* e, int32_t index, float value) {
  if (!e || !e->object) return;
  try {
    static_cast<Vst2Adapter*>(e->object)->setParameter(index, value);
  } catch (...) {}
}

float Vst2Adapter::getParameterProc(Vst2::AEffect* e, int32_t index) {
  if (!e || !e->object) return 0.0f;
  try {
    return static_cast<Vst2Adapter*>(e->object)->getParameter(index);
  } catch (...) {
    return 0.0f;
  }
}

}  // namespace Framework
