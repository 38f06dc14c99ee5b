#pragma once
// Vst3Adapter: the VST 3 face of the framework. One instance per plug-in
// slot, at once the audio component and its edit controller, carrying one
// plug-in (Framework::IPluginBase) and giving it the host's services as its
// Framework::HostServices.
//
// Threads:
//   audio thread   process(): no allocation (buffers sized in
//                  setupProcessing, the MIDI queue reserved at construction;
//                  events beyond its capacity are dropped), no lock.
//   host threads   everything else, in the protocol's order; no lock.
//   GUI thread     createView, the view, and the edit gestures
//                  (beginEdit / automate / endEdit from the editor).
// No C++ exception leaves a host call: creation failures answer the
// protocol's error.

#include <array>
#include <atomic>
#include <vector>

#include "platform/vst3/Vst3Effect.h"
#include "plugin_framework/ChannelBuffer.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"

class Vst3EditorView;
class Vst3HostParameter;

class Vst3Adapter : public Vst3::SingleComponentEffect,
                    public Framework::HostServices,
                    public Framework::ParameterChangeListener,
                    public Vst3::IUnitInfo,
                    public Vst3::IProgramListData,
                    public Vst3::IMidiMapping,
                    public Vst3::IProcessContextRequirements {
 public:
  static constexpr uint32_t kMidiControllerBase = 0x43303030;  // "C000"
  static constexpr uint32_t kMidiControllerCount = 16 * 130;
  static constexpr uint32_t kBypassId = 0x4D427970;  // "MByp"
  // Tag of the state stream's bypass trailer: after the plug-in's bytes,
  // the tag and a u32 (1 = bypassed), both little-endian. Written for our
  // own bypass parameter; a stream without it restores bypass off.
  static constexpr uint32_t kBypassTrailerTag = kBypassId;
  static constexpr int32_t kProgramListId = 0x506C7374;  // "Plst"
  static constexpr uint32_t kTailSamples = 576000000;
  static constexpr int32_t kMidiQueueCapacity = 1024;

  explicit Vst3Adapter(int32_t descriptionIndex);
  ~Vst3Adapter() override;

  // Creation function of the factory: a new instance with one reference, or
  // null when the plug-in cannot be created.
  static Vst3::FUnknown* create(void* descriptionIndex);

  // FUnknown
  Vst3::tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override { return SingleComponentEffect::addRef(); }
  uint32_t release() override { return SingleComponentEffect::release(); }

  // IPluginBase
  Vst3::tresult initialize(Vst3::FUnknown* context) override;
  Vst3::tresult terminate() override;

  // IComponent
  Vst3::tresult setActive(Vst3::TBool state) override;
  Vst3::tresult setState(Vst3::IBStream* state) override;
  Vst3::tresult getState(Vst3::IBStream* state) override;

  // IAudioProcessor
  uint32_t getLatencySamples() override { return static_cast<uint32_t>(latency_.load()); }
  uint32_t getTailSamples() override { return kTailSamples; }
  Vst3::tresult setupProcessing(Vst3::ProcessSetup* setup) override;
  Vst3::tresult process(Vst3::ProcessData* data) override;

  // IEditController
  Vst3::tresult setComponentState(Vst3::IBStream* state) override;
  Vst3::tresult setParamNormalized(Vst3::ParamID id, Vst3::ParamValue value) override;
  Vst3::IPlugView* createView(const char* name) override;

  // IUnitInfo
  int32_t getUnitCount() override;
  Vst3::tresult getUnitInfo(int32_t unitIndex, Vst3::UnitInfo* info) override;
  int32_t getProgramListCount() override;
  Vst3::tresult getProgramListInfo(int32_t listIndex, Vst3::ProgramListInfo* info) override;
  Vst3::tresult getProgramName(int32_t listId, int32_t programIndex, char16_t* name) override;
  Vst3::tresult getProgramInfo(int32_t listId, int32_t programIndex, const char* attributeId,
                               char16_t* attributeValue) override;
  Vst3::tresult hasProgramPitchNames(int32_t listId, int32_t programIndex) override;
  Vst3::tresult getProgramPitchName(int32_t listId, int32_t programIndex, int16_t midiPitch, char16_t* name) override;
  int32_t getSelectedUnit() override { return selectedUnit_; }
  Vst3::tresult selectUnit(int32_t unitId) override;
  Vst3::tresult getUnitByBus(int32_t type, int32_t dir, int32_t busIndex, int32_t channel, int32_t* unitId) override;
  Vst3::tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex, Vst3::IBStream* data) override;

  // IProgramListData
  Vst3::tresult programDataSupported(int32_t listId) override;
  Vst3::tresult getProgramData(int32_t listId, int32_t programIndex, Vst3::IBStream* data) override;
  Vst3::tresult setProgramData(int32_t listId, int32_t programIndex, Vst3::IBStream* data) override;

  // IMidiMapping
  Vst3::tresult getMidiControllerAssignment(int32_t busIndex, int16_t channel, int16_t midiControllerNumber,
                                            Vst3::ParamID* id) override;

  // IProcessContextRequirements: what process reads of the host's context
  // (musical position, tempo, playing state).
  uint32_t getProcessContextRequirements() override { return kNeedProjectTimeMusic | kNeedTempo | kNeedTransportState; }

  // Framework::HostServices
  int32_t getHostVersion() override { return -1; }
  bool updateDisplay() override;
  bool ioChanged() override;
  bool setLatency(int32_t samples) override;
  bool beginEdit(int32_t hostIndex) override;
  bool endEdit(int32_t hostIndex) override;
  void automate(int32_t hostIndex, float normalized) override;
  float getTempo() override { return tempoCache_.load(); }
  int32_t getHostKind() override { return Framework::kHostKindVst3; }
  void parametersChanged(int32_t) override;

  // Framework::ParameterChangeListener (never registered)
  void parameterChanged(Framework::IPluginParameter*) override {}

  // For the view and tests.
  Framework::IPluginBase* plugin() const { return plugin_; }
  const PluginDescription& description() const { return description_; }
  void addView(Vst3EditorView* view) { views_.push_back(view); }
  void removeView(Vst3EditorView* view);
  size_t viewCount() const { return views_.size(); }

 private:
  Vst3::tresult processBlock(Vst3::ProcessData* data);
  bool createPlugin();
  void publishParameters();
  Vst3HostParameter* publishedParameter(int32_t hostIndex) const;
  void applyParameterChanges(Vst3::IParameterChanges* changes);
  void collectEvents(Vst3::IEventList* events);
  void restart(int32_t flags);
  // Our own "MByp" parameter, or null when a plug-in parameter is the bypass.
  Vst3::Parameter* ownBypass() const;
  // Sets our own bypass; switching it off resets the plug-in.
  void applyOwnBypass(Vst3::Parameter* bypass, Vst3::ParamValue value);
  bool isMidiType() const;

  Framework::CNChannelBuffer input_;
  Framework::CNChannelBuffer output_;
  std::vector<Vst3EditorView*> views_;
  Framework::IPluginBase* plugin_ = nullptr;
  PluginDescription description_;
  bool haveDescription_ = false;
  std::vector<MidiEventRecord> midiQueue_;
  int32_t descriptionIndex_;
  std::vector<Vst3::UnitInfo> units_;
  int32_t selectedUnit_ = 0;
  std::atomic<int32_t> latency_{0};
  std::array<uint32_t, kMidiControllerCount> midiTable_{};
  std::atomic<float> tempoCache_{10.0f};
  // Audio thread only: the tempo handed to the plug-in with each block.
  Framework::LastGoodTempo blockTempo_;
};
