/*
 * Gives a plug-in object that is both audio component and edit controller its default behaviour. A
 * derived class fills the bus lists and the parameter container; the host then reads and adjusts
 * them through the interface methods, with bus calls addressing records by index and most
 * parameter calls addressing a Parameter by id. All interfaces share one reference count, so the
 * object lives until the last reference taken through any of them is released. terminate() empties
 * the lists and lets go of the host objects, and the destructor releases whatever is still held.
 */
#include "platform/vst3/Vst3Effect.h"

#include <bit>
#include <cstring>

#include "platform/vst3/Vst3Strings.h"

namespace Vst3 {

// Compares all 16 raw bytes rather than a string, because an identifier may contain zero bytes. A
// null identifier matches nothing, so queryInterface answers it with kNoInterface.
bool uidEquals(const char* a, const Uid& b) { return a != nullptr && std::memcmp(a, b.bytes, 16) == 0; }

// Each set bit stands for one speaker, so the number of set bits is the channel count: the value 3
// (binary 11) gives 2, and 0 gives 0.
int32_t channelCountOf(SpeakerArrangement arrangement) { return static_cast<int32_t>(std::popcount(arrangement)); }

// These values are what processSetup() reports until the host's first accepted setupProcessing
// call replaces them.
SingleComponentEffect::SingleComponentEffect() {
  processSetup_.processMode = kRealtime;
  processSetup_.symbolicSampleSize = kSample32;
  processSetup_.maxSamplesPerBlock = 1024;
  processSetup_.sampleRate = 44100.0;
}

// terminate() nulls both pointers after releasing them, so these checks keep a terminated object
// from releasing the same reference twice.
SingleComponentEffect::~SingleComponentEffect() {
  if (componentHandler_ != nullptr) componentHandler_->release();
  if (hostContext_ != nullptr) hostContext_->release();
}

tresult SingleComponentEffect::queryInterface(const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  // FUnknown and IPluginBase are answered with the component's sub-object,
  // so every caller sees the same identity for them.
  if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, IPluginBase::iid)) {
    // Going through one named base also settles which FUnknown is meant, since the class inherits
    // it along several paths.
    IComponent* p = this;
    p->addRef();
    *obj = p;
    return kResultOk;
  }
  // Each helper casts to its own base before storing the pointer, because the bases lie at
  // different addresses within the object. Evaluation stops at the first match, so a successful
  // query adds exactly one reference.
  if (answerInterface<IComponent>(iid16, this, obj) || answerInterface<IAudioProcessor>(iid16, this, obj) ||
      answerInterface<IEditController>(iid16, this, obj) || answerInterface<IEditController2>(iid16, this, obj)) {
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32_t SingleComponentEffect::addRef() { return ++refCount_; }

uint32_t SingleComponentEffect::release() {
  // The new count is kept in a local because the object may no longer exist when the value is
  // returned. The atomic decrement lets just one caller see zero and delete.
  const uint32_t left = --refCount_;
  if (left == 0) delete this;
  return left;
}

tresult SingleComponentEffect::initialize(FUnknown* context) {
  // The base refuses a second initialise and keeps the first context.
  if (hostContext_ != nullptr) return kResultFalse;
  // The pointer outlives this call, so it needs its own reference. A null context is accepted and
  // leaves nothing to release.
  hostContext_ = context;
  if (hostContext_ != nullptr) hostContext_->addRef();
  return kResultOk;
}

// Nulling the pointers makes a repeated call harmless to the reference counts and lets
// initialize() accept a context again. The buses and parameters are gone by then, so a derived
// class has to add them anew.
tresult SingleComponentEffect::terminate() {
  parameters_.removeAll();
  removeAllBuses();
  if (componentHandler_ != nullptr) {
    componentHandler_->release();
    componentHandler_ = nullptr;
  }
  if (hostContext_ != nullptr) {
    hostContext_->release();
    hostContext_ = nullptr;
  }
  return kResultOk;
}

tresult SingleComponentEffect::getControllerClassId(char*) { return kNotImplemented; }

tresult SingleComponentEffect::setIoMode(int32_t) { return kNotImplemented; }

// An unknown media type or direction counts as having no buses, because the return value has no
// room for an error code.
int32_t SingleComponentEffect::getBusCount(int32_t type, int32_t dir) {
  if (type == kAudio) {
    if (dir == kInput) return static_cast<int32_t>(audioInputs_.size());
    if (dir == kOutput) return static_cast<int32_t>(audioOutputs_.size());
  } else if (type == kEvent) {
    if (dir == kInput) return static_cast<int32_t>(eventInputs_.size());
    if (dir == kOutput) return static_cast<int32_t>(eventOutputs_.size());
  }
  return 0;
}

// The list is chosen by type and direction, and the caller's record is cleared only after the
// index has passed, so a refused call leaves it untouched.
tresult SingleComponentEffect::getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo* bus) {
  if (bus == nullptr || index < 0) return kInvalidArgument;
  const std::u16string* name = nullptr;
  if (type == kAudio && (dir == kInput || dir == kOutput)) {
    const auto& list = dir == kInput ? audioInputs_ : audioOutputs_;
    if (static_cast<size_t>(index) >= list.size()) return kInvalidArgument;
    const AudioBus& b = list[static_cast<size_t>(index)];
    std::memset(bus, 0, sizeof *bus);
    // The count is derived from the current arrangement, so a bus switched from stereo to mono by
    // setBusArrangements reports 1 instead of 2.
    bus->channelCount = channelCountOf(b.arrangement);
    bus->busType = b.busType;
    bus->flags = b.flags;
    name = &b.name;
  } else if (type == kEvent && (dir == kInput || dir == kOutput)) {
    const auto& list = dir == kInput ? eventInputs_ : eventOutputs_;
    if (static_cast<size_t>(index) >= list.size()) return kInvalidArgument;
    const EventBus& b = list[static_cast<size_t>(index)];
    std::memset(bus, 0, sizeof *bus);
    bus->channelCount = b.channelCount;
    bus->busType = b.busType;
    bus->flags = b.flags;
    name = &b.name;
  } else {
    return kInvalidArgument;
  }
  bus->mediaType = type;
  bus->direction = dir;
  // At most 127 units are copied, and the terminator comes from the memset above. A name of 5
  // units copies 10 bytes and the zeros after it end the text.
  const size_t n = name->size() < 127 ? name->size() : 127;
  std::memcpy(bus->name, name->data(), n * sizeof(char16_t));
  return kResultOk;
}

tresult SingleComponentEffect::getRoutingInfo(RoutingInfo*, RoutingInfo*) { return kNotImplemented; }

tresult SingleComponentEffect::activateBus(int32_t type, int32_t dir, int32_t index, TBool state) {
  if (index < 0) return kInvalidArgument;
  const size_t i = static_cast<size_t>(index);
  if (type == kAudio) {
    // Any direction other than kInput picks the outputs here; the next check refuses invalid
    // directions before the list is used.
    auto& list = dir == kInput ? audioInputs_ : audioOutputs_;
    if ((dir != kInput && dir != kOutput) || i >= list.size()) return kInvalidArgument;
    // Any non-zero state means on. The bus's flags stay as registered, so kDefaultActive keeps
    // describing the initial state and not the current one.
    list[i].active = state != 0;
    return kResultOk;
  }
  if (type == kEvent) {
    auto& list = dir == kInput ? eventInputs_ : eventOutputs_;
    if ((dir != kInput && dir != kOutput) || i >= list.size()) return kInvalidArgument;
    list[i].active = state != 0;
    return kResultOk;
  }
  return kInvalidArgument;
}

tresult SingleComponentEffect::setActive(TBool) { return kResultOk; }
tresult SingleComponentEffect::setState(IBStream*) { return kNotImplemented; }
tresult SingleComponentEffect::getState(IBStream*) { return kNotImplemented; }

tresult SingleComponentEffect::setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                                  SpeakerArrangement* outputs, int32_t numOuts) {
  // Accepted only when the counts match the buses and every bus gets mono or
  // stereo (not any other layout of one or two channels); the host then
  // falls back to what getBusArrangement says.
  if (numIns != static_cast<int32_t>(audioInputs_.size()) || numOuts != static_cast<int32_t>(audioOutputs_.size())) {
    return kResultFalse;
  }
  // A null array is acceptable when its count is zero. The counts already equal the list sizes, so
  // the loops below can index the buses without further checks.
  if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr)) return kInvalidArgument;
  const auto monoOrStereo = [](SpeakerArrangement a) { return a == kSpeakerMono || a == kSpeakerStereo; };
  // Every arrangement is checked before one is stored. If the inputs are fine but an output is
  // refused, the inputs keep their old arrangement too.
  for (int32_t i = 0; i < numIns; ++i)
    if (!monoOrStereo(inputs[i])) return kResultFalse;
  for (int32_t i = 0; i < numOuts; ++i)
    if (!monoOrStereo(outputs[i])) return kResultFalse;
  for (int32_t i = 0; i < numIns; ++i) audioInputs_[static_cast<size_t>(i)].arrangement = inputs[i];
  for (int32_t i = 0; i < numOuts; ++i) audioOutputs_[static_cast<size_t>(i)].arrangement = outputs[i];
  return kResultTrue;
}

tresult SingleComponentEffect::getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement* arr) {
  if (arr == nullptr || index < 0) return kInvalidArgument;
  const auto& list = dir == kInput ? audioInputs_ : audioOutputs_;
  if ((dir != kInput && dir != kOutput) || static_cast<size_t>(index) >= list.size()) return kInvalidArgument;
  *arr = list[static_cast<size_t>(index)].arrangement;
  return kResultOk;
}

// setupProcessing() asks this virtual method, so a derived class that overrides it also changes
// which set-ups are accepted.
tresult SingleComponentEffect::canProcessSampleSize(int32_t symbolicSampleSize) {
  return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32_t SingleComponentEffect::getLatencySamples() { return 0; }

tresult SingleComponentEffect::setupProcessing(ProcessSetup* setup) {
  if (setup == nullptr) return kInvalidArgument;
  // A refused set-up is not stored: process keeps working with the last one.
  if (canProcessSampleSize(setup->symbolicSampleSize) != kResultTrue) return kResultFalse;
  processSetup_ = *setup;
  return kResultOk;
}

tresult SingleComponentEffect::setProcessing(TBool) { return kResultOk; }
// Leaves the buffers untouched and does not even read the pointer; a class that produces audio
// overrides it.
tresult SingleComponentEffect::process(ProcessData*) { return kResultOk; }
uint32_t SingleComponentEffect::getTailSamples() { return kNoTail; }

tresult SingleComponentEffect::setComponentState(IBStream*) { return kResultOk; }

int32_t SingleComponentEffect::getParameterCount() { return parameters_.getParameterCount(); }

tresult SingleComponentEffect::getParameterInfo(int32_t paramIndex, ParameterInfo* info) {
  if (info == nullptr) return kInvalidArgument;
  // Looks up by position, while the value methods below look up by id. A null answer from the
  // container becomes kInvalidArgument.
  Parameter* p = parameters_.getParameterByIndex(paramIndex);
  if (p == nullptr) return kInvalidArgument;
  *info = p->getInfo();
  return kResultOk;
}

// No buffer length is passed on to toString, so the caller's buffer must hold whatever text the
// parameter writes.
tresult SingleComponentEffect::getParamStringByValue(ParamID id, ParamValue valueNormalized, char16_t* string) {
  Parameter* p = parameters_.getParameter(id);
  if (p == nullptr || string == nullptr) return kResultFalse;
  p->toString(valueNormalized, string);
  return kResultOk;
}

tresult SingleComponentEffect::getParamValueByString(ParamID id, char16_t* string, ParamValue* valueNormalized) {
  Parameter* p = parameters_.getParameter(id);
  if (p == nullptr || string == nullptr || valueNormalized == nullptr) return kResultFalse;
  // The parser writes to a local first, so text it rejects leaves the caller's value unchanged.
  ParamValue v = 0.0;
  if (!p->fromString(string, v)) return kResultFalse;
  *valueNormalized = v;
  return kResultOk;
}

// An unknown id returns the input unchanged, for example 0.25 for 0.25, because the return type
// cannot carry an error. plainParamToNormalized does the same.
ParamValue SingleComponentEffect::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
  Parameter* p = parameters_.getParameter(id);
  return p == nullptr ? valueNormalized : p->toPlain(valueNormalized);
}

ParamValue SingleComponentEffect::plainParamToNormalized(ParamID id, ParamValue plainValue) {
  Parameter* p = parameters_.getParameter(id);
  return p == nullptr ? plainValue : p->toNormalized(plainValue);
}

// The 0.0 for an unknown id looks the same as a real parameter standing at 0.0, so callers must
// know that the id exists.
ParamValue SingleComponentEffect::getParamNormalized(ParamID id) {
  Parameter* p = parameters_.getParameter(id);
  return p == nullptr ? 0.0 : p->getNormalized();
}

// Only stores the value and does not report an edit to the component handler.
tresult SingleComponentEffect::setParamNormalized(ParamID id, ParamValue value) {
  Parameter* p = parameters_.getParameter(id);
  if (p == nullptr) return kResultFalse;
  p->setNormalized(value);
  return kResultOk;
}

tresult SingleComponentEffect::setComponentHandler(IComponentHandler* handler) {
  if (handler == componentHandler_) return kResultOk;
  // The new handler gains its reference before the old one loses its own. Passing null simply
  // drops the current handler.
  if (handler != nullptr) handler->addRef();
  if (componentHandler_ != nullptr) componentHandler_->release();
  componentHandler_ = handler;
  return kResultOk;
}

IPlugView* SingleComponentEffect::createView(const char*) { return nullptr; }

tresult SingleComponentEffect::setKnobMode(int32_t) { return kResultFalse; }
tresult SingleComponentEffect::openHelp(TBool) { return kResultFalse; }
tresult SingleComponentEffect::openAboutBox(TBool) { return kResultFalse; }

void SingleComponentEffect::addAudioInput(const char* name, SpeakerArrangement arrangement, int32_t busType,
                                          uint32_t flags) {
  char16_t wide[128];
  copyUtf8ToUtf16(name, wide, 128);
  // The order of these calls fixes the index the host uses for each bus. The bus starts active
  // only when flags contains kDefaultActive, and activateBus changes it later.
  audioInputs_.push_back(AudioBus{wide, arrangement, busType, flags, (flags & kDefaultActive) != 0});
}

void SingleComponentEffect::addAudioOutput(const char* name, SpeakerArrangement arrangement, int32_t busType,
                                           uint32_t flags) {
  char16_t wide[128];
  copyUtf8ToUtf16(name, wide, 128);
  audioOutputs_.push_back(AudioBus{wide, arrangement, busType, flags, (flags & kDefaultActive) != 0});
}

void SingleComponentEffect::addEventInput(const char* name, int32_t channels, int32_t busType, uint32_t flags) {
  char16_t wide[128];
  copyUtf8ToUtf16(name, wide, 128);
  eventInputs_.push_back(EventBus{wide, channels, busType, flags, (flags & kDefaultActive) != 0});
}

void SingleComponentEffect::removeAllBuses() {
  audioInputs_.clear();
  audioOutputs_.clear();
  eventInputs_.clear();
  eventOutputs_.clear();
}

}  // namespace Vst3
