// Our AAX test host: loads a plug-in module through its ACF entry points,
// records the effect descriptions it gives, and runs instances of its
// stem layouts (parameters, chunks, audio, GUI) the way an AAX host would.
//
// Single-threaded: the test or tool that drives it makes every call, audio
// included, from one thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/aax/AAX.h"

namespace AaxHost {

// ----------------------------------------------------------- descriptions

struct FieldDecl {
  enum Kind { kAudioIn, kAudioOut, kBufferLength, kSampleRate, kSideChainIn, kPrivateData, kDataInPort, kMidiNode };
  Kind kind = kPrivateData;
  int32_t size = 0;     // private data, data-in port
  int32_t subType = 0;  // MIDI node type, data-in port type
  std::string name;     // MIDI node
  uint32_t mask = 0;    // MIDI node channel mask
};

struct AuxStem {
  AAX_CFieldIndex field = 0;
  int32_t format = 0;
  std::string name;
};

struct ComponentRecord {
  std::map<AAX_CFieldIndex, FieldDecl> fields;
  std::vector<AuxStem> auxStems;
  bool hasProperties = false;
  std::map<int32_t, AAX_CPropertyValue> properties;
  AAX_CProcessProc process = nullptr;
  AAX_CInstanceInitProc instanceInit = nullptr;
  AAX_CBackgroundProc background = nullptr;

  // The property's value, or fallback when the component does not set it.
  AAX_CPropertyValue property(int32_t id, AAX_CPropertyValue fallback = -1) const;
  bool hasProperty(int32_t id) const { return properties.count(id) != 0; }
  int32_t inputFormat() const { return property(AAX_eProperty_InputStemFormat, 0); }
  int32_t outputFormat() const { return property(AAX_eProperty_OutputStemFormat, 0); }
};

struct EffectRecord {
  std::string id;
  std::vector<std::string> names;
  std::vector<uint32_t> categories;
  std::vector<ComponentRecord> components;
  AAX_CCreateObjectProc createParameters = nullptr;
  AAX_CCreateObjectProc createGui = nullptr;

  // The component with that stem pair, or null.
  const ComponentRecord* component(int32_t inputFormat, int32_t outputFormat) const;
};

struct Catalogue {
  std::vector<EffectRecord> effects;
  std::string manufacturer;
  std::vector<std::string> packageNames;
  uint32_t packageVersion = 0;
};

// What the collection gives the module, for tests of its failure paths.
struct CollectionBehaviour {
  int effectDescriptors = -1;  // effect descriptors handed out before null (-1: no limit)
  bool componentDescriptors = true;
  bool propertyMaps = true;
  AAX_Result addEffectResult = AAX_SUCCESS;
};

// ----------------------------------------------------------------- module

struct EntryPoints {
  AAX_ACFStartupProc startup = nullptr;
  AAX_ACFShutdownProc shutdown = nullptr;
  AAX_ACFRegisterPluginProc registerPlugin = nullptr;
  AAX_ACFRegisterComponentProc registerComponent = nullptr;
  AAX_ACFGetClassFactoryProc getClassFactory = nullptr;
  AAX_ACFCanUnloadNowProc canUnloadNow = nullptr;
  AAX_ACFGetSDKVersionProc getSDKVersion = nullptr;
};

class Module final : public AAX_IHost {
 public:
  // Opens a module file (dlopen) and starts it; null and a reason when the
  // file is no usable AAX module of our layer.
  static std::unique_ptr<Module> load(const std::string& path, std::string& error);
  // A module whose entry points are linked into this process.
  static std::unique_ptr<Module> fromEntryPoints(const EntryPoints& entries, std::string& error);
  ~Module() override;

  const char* Name() const override { return "ZOV AAX Host"; }
  const EntryPoints& entryPoints() const { return entries_; }
  // Fills catalogue through ACFRegisterPlugin; answers its result.
  AAX_Result describe(Catalogue& catalogue, const CollectionBehaviour& behaviour = {});

 private:
  Module() = default;
  bool start(std::string& error);
  void* handle_ = nullptr;
  EntryPoints entries_;
  bool started_ = false;
};

// --------------------------------------------------------------- instance

struct HostSettings {
  std::optional<float> sampleRate = 48000.0f;  // nullopt: the controller answers no rate
  std::string hostName = "ZOV AAX Host";
  // Answer the plug-in's set requests at once with an update (source 1).
  bool answerSetRequests = true;
};

struct TransportState {
  std::optional<double> tempo;
  std::optional<bool> playing;
  std::optional<int64_t> sampleLocation;
};

class HostTransport;
class HostMidiNode;
class HostViewContainer;

// One instance of one component of an effect: its effect-parameters object,
// optionally its GUI object, and the algorithm context the host fills.
class Instance final : public AAX_IController, public AAX_IAutomationDelegate {
 public:
  Instance(const EffectRecord& effect, const ComponentRecord& component, HostSettings settings = {});
  ~Instance() override;
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Creates and initialises the effect-parameters object and fills the
  // context's private data; answers the first failure.
  AAX_Result create();
  AAX_IEffectParameters* parameters() const { return effectParameters_; }

  // --- audio. inputs: one buffer per stem channel; outputs likewise.
  // The side-chain channel, when the component declares one, is set apart.
  int32_t inputChannels() const;
  int32_t outputChannels() const;
  void setSideChain(std::vector<float> samples, int32_t indexInInputs);
  void setTransport(const TransportState& state);
  void setMidi(std::vector<AAX_CMidiPacket> packets);
  // Runs the component's process procedure on this instance's context.
  void process(const std::vector<std::vector<float>>& inputs, std::vector<std::vector<float>>& outputs, int32_t frames);
  // The instance's algorithm context (for batches of several instances).
  void* context() { return fields_.data(); }
  // Prepares buffers and the context for frames without running anything.
  void prepare(const std::vector<std::vector<float>>& inputs, int32_t frames);
  void collect(std::vector<std::vector<float>>& outputs, int32_t frames) const;
  // The private-data block of a field, or null.
  void* privateData(AAX_CFieldIndex field);

  // --- parameters
  std::vector<std::string> parameterIds() const;
  double normalizedValue(const std::string& id) const;
  std::string valueText(const std::string& id) const;
  AAX_Result update(const std::string& id, double value, AAX_EUpdateSource source = AAX_eUpdateSource_Unspecified);
  // What the plug-in asked of the host's automation, in order:
  // "register <id>", "set <id> <value>", "touch <id>", "release <id>".
  const std::vector<std::string>& automationLog() const { return automation_; }
  void clearAutomationLog() { automation_.clear(); }
  // The bytes last posted to a data-in port.
  std::vector<uint8_t> portData(AAX_CFieldIndex field) const;

  // --- chunks
  struct Chunk {
    AAX_CTypeID id = 0;
    int32_t version = 0;
    std::string name;
    std::vector<uint8_t> data;
  };
  AAX_Result saveChunk(AAX_CTypeID id, Chunk& chunk);
  // Hands the data to SetChunk; sizeField, when given, is written into the
  // record's size field instead of the data size (it never exceeds the
  // allocation).
  AAX_Result restoreChunk(AAX_CTypeID id, const std::vector<uint8_t>& data,
                          std::optional<int32_t> sizeField = std::nullopt);

  // --- GUI
  AAX_Result createGui();
  AAX_IEffectGUI* gui() const { return effectGui_; }
  AAX_Result openView(void* window, int32_t type = AAX_eViewContainer_Type_NativeWindow);
  AAX_Result closeView();
  // Sizes the plug-in gave the view container, in order.
  std::vector<AAX_Point> viewSizes() const;
  void destroyGui();

  int32_t latency() const { return signalLatency_; }

  // AAX_IController
  AAX_Result GetSampleRate(float* rate) const override;
  AAX_Result GetHostName(AAX_IString* name) const override;
  AAX_Result SetSignalLatency(int32_t samples) override;
  AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, uint32_t size) override;
  AAX_IAutomationDelegate* GetAutomationDelegate() override { return this; }
  AAX_ITransport* GetTransport() override;

  // AAX_IAutomationDelegate
  AAX_Result RegisterParameter(AAX_CParamID id) override;
  AAX_Result UnregisterParameter(AAX_CParamID id) override;
  AAX_Result PostSetValueRequest(AAX_CParamID id, double value) override;
  AAX_Result PostTouchRequest(AAX_CParamID id) override;
  AAX_Result PostReleaseRequest(AAX_CParamID id) override;

 private:
  void buildContext();

  const EffectRecord& effect_;
  const ComponentRecord& component_;
  HostSettings settings_;
  AAX_IEffectParameters* effectParameters_ = nullptr;
  AAX_IEffectGUI* effectGui_ = nullptr;
  std::unique_ptr<HostTransport> transport_;
  std::unique_ptr<HostMidiNode> midiNode_;
  std::unique_ptr<HostMidiNode> transportNode_;
  std::unique_ptr<HostViewContainer> view_;

  std::vector<void*> fields_;
  std::map<AAX_CFieldIndex, std::vector<uint64_t>> privateBlocks_;  // 8-byte aligned
  std::map<AAX_CFieldIndex, std::vector<uint8_t>> ports_;
  std::vector<std::vector<float>> inputBuffers_, outputBuffers_;
  std::vector<float*> inputPointers_, outputPointers_;
  std::vector<float> sideChainSamples_;
  int32_t sideChainIndex_ = 0;
  int32_t frameCount_ = 0;
  float rate_ = 0.0f;
  int32_t signalLatency_ = 0;
  std::vector<std::string> automation_;
};

// Text of a four-character code.
std::string FourCCText(AAX_CTypeID id);

}  // namespace AaxHost
