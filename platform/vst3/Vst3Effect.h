#pragma once
// SingleComponentEffect: one object that is at once the audio component
// (IComponent, IAudioProcessor) and its edit controller (IEditController,
// IEditController2). Hosts ask the component for IEditController first; a
// yes makes them treat the two as one object, skip the separate controller
// and never connect the two halves.
//
// The base keeps the bus lists, the parameter container, the host context,
// the component handler and the process set-up, and gives every operation a
// protocol-conforming default. Derived classes override what they do.
//
// Reference counting: the object starts with one reference (the creator's)
// and deletes itself when the last one goes. Host objects kept past a call
// (context, component handler) are addRef'ed and released later.
//
// Threads: process() runs on the host's audio thread; everything else on the
// host's other threads, in the order the protocol gives (no bus or parameter
// change while processing). The base takes no lock.

#include <atomic>
#include <string>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3Parameter.h"

namespace Vst3 {

struct AudioBus {
  std::u16string name;
  SpeakerArrangement arrangement = kSpeakerStereo;
  int32_t busType = kMain;
  uint32_t flags = kDefaultActive;
  bool active = false;
};

struct EventBus {
  std::u16string name;
  int32_t channelCount = 16;
  int32_t busType = kMain;
  uint32_t flags = kDefaultActive;
  bool active = false;
};

// Number of channels a speaker arrangement carries.
int32_t channelCountOf(SpeakerArrangement arrangement);

class SingleComponentEffect : public IComponent,
                              public IAudioProcessor,
                              public IEditController,
                              public IEditController2 {
 public:
  SingleComponentEffect();
  virtual ~SingleComponentEffect();
  SingleComponentEffect(const SingleComponentEffect&) = delete;
  SingleComponentEffect& operator=(const SingleComponentEffect&) = delete;

  // FUnknown (one implementation for every base).
  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override;
  uint32_t release() override;

  // IPluginBase (shared by the component and the controller).
  tresult initialize(FUnknown* context) override;
  tresult terminate() override;

  // IComponent
  tresult getControllerClassId(char classId[16]) override;
  tresult setIoMode(int32_t mode) override;
  int32_t getBusCount(int32_t type, int32_t dir) override;
  tresult getBusInfo(int32_t type, int32_t dir, int32_t index, BusInfo* bus) override;
  tresult getRoutingInfo(RoutingInfo* inInfo, RoutingInfo* outInfo) override;
  tresult activateBus(int32_t type, int32_t dir, int32_t index, TBool state) override;
  tresult setActive(TBool state) override;
  tresult setState(IBStream* state) override;
  tresult getState(IBStream* state) override;

  // IAudioProcessor
  tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns, SpeakerArrangement* outputs,
                             int32_t numOuts) override;
  tresult getBusArrangement(int32_t dir, int32_t index, SpeakerArrangement* arr) override;
  tresult canProcessSampleSize(int32_t symbolicSampleSize) override;
  uint32_t getLatencySamples() override;
  tresult setupProcessing(ProcessSetup* setup) override;
  tresult setProcessing(TBool state) override;
  tresult process(ProcessData* data) override;
  uint32_t getTailSamples() override;

  // IEditController
  tresult setComponentState(IBStream* state) override;
  int32_t getParameterCount() override;
  tresult getParameterInfo(int32_t paramIndex, ParameterInfo* info) override;
  tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, char16_t* string) override;
  tresult getParamValueByString(ParamID id, char16_t* string, ParamValue* valueNormalized) override;
  ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
  ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
  ParamValue getParamNormalized(ParamID id) override;
  tresult setParamNormalized(ParamID id, ParamValue value) override;
  tresult setComponentHandler(IComponentHandler* handler) override;
  IPlugView* createView(const char* name) override;

  // IEditController2
  tresult setKnobMode(int32_t mode) override;
  tresult openHelp(TBool onlyCheck) override;
  tresult openAboutBox(TBool onlyCheck) override;

  // For derived classes and tests.
  uint32_t referenceCount() const { return refCount_.load(); }
  FUnknown* hostContext() const { return hostContext_; }
  IComponentHandler* componentHandler() const { return componentHandler_; }
  const ProcessSetup& processSetup() const { return processSetup_; }
  ParameterContainer& parameters() { return parameters_; }
  const std::vector<AudioBus>& audioInputs() const { return audioInputs_; }
  const std::vector<AudioBus>& audioOutputs() const { return audioOutputs_; }

 protected:
  void addAudioInput(const char* name, SpeakerArrangement arrangement, int32_t busType, uint32_t flags);
  void addAudioOutput(const char* name, SpeakerArrangement arrangement, int32_t busType, uint32_t flags);
  void addEventInput(const char* name, int32_t channels, int32_t busType, uint32_t flags);
  void removeAllBuses();

  ProcessSetup processSetup_;
  ParameterContainer parameters_;

 private:
  std::atomic<uint32_t> refCount_{1};
  FUnknown* hostContext_ = nullptr;
  IComponentHandler* componentHandler_ = nullptr;
  std::vector<AudioBus> audioInputs_;
  std::vector<AudioBus> audioOutputs_;
  std::vector<EventBus> eventInputs_;
  std::vector<EventBus> eventOutputs_;
};

// Stores `iface` in *obj with one reference added when the identifier
// matches; the helper of every queryInterface.
template <typename I, typename T>
bool answerInterface(const char* iid16, T* self, void** obj) {
  if (!uidEquals(iid16, I::iid)) return false;
  I* p = static_cast<I*>(self);
  p->addRef();
  *obj = p;
  return true;
}

}  // namespace Vst3
