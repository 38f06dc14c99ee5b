// The AAX adapter: the effect-parameters object of one plug-in instance
// (AaxAdapter), its GUI object (AaxEditor), the
// effect descriptions and the process procedures.
//
// Threads: the host calls the parameter, chunk and host-service operations
// on threads of its choice; processAlgorithm runs on the host's audio thread
// (no lock, no allocation); the GUI object and the begin-edit, end-edit and
// automate services run on the GUI thread. The chunk calls copy the
// plug-in's state at GetChunkSize (IPluginBase::copyState) and hand that
// copy out at GetChunk; stateCopyLock guards the copy, as hosts may call
// the chunk operations from more than one thread. Nothing else takes a lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/aax/AAX.h"
#include "plugin_framework/HostParameterMap.h"
#include "plugin_framework/IdleList.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"

class AaxEditor;

namespace Aax {

// Identifier of the wrapper's own state chunk and its record fields.
inline constexpr AAX_CTypeID kStateChunkID = AAX_FourCC("qFRN");
inline constexpr const char* kStateChunkName = "DoruvOSChunk";
inline constexpr int32_t kStateChunkVersion = 1;
inline constexpr AAX_CTypeID kManufacturerID = AAX_FourCC("qFrn");
// Block size given to the plug-in at initialisation; the host's frame count
// of each block is passed unchanged.
inline constexpr int32_t kInitialBlockSize = 1024;
// Sample rate given to the plug-in when the host does not answer one.
inline constexpr double kFallbackSampleRate = 44100.0;
// Tempo of a block whose transport gives none.
inline constexpr double kFallbackTempo = 10.0;
// MIDI records kept per block; packets beyond it are dropped (the vector is
// reserved once so the audio thread never allocates).
inline constexpr size_t kMidiEventCapacity = 1024;
// Number of distinct create functions; later descriptions share the last.
inline constexpr int kCreateFunctionCount = 10;

// Field indexes of the algorithm context.
enum ContextField : AAX_CFieldIndex {
  kFieldBypassPort = 0,
  kFieldAudioIn = 1,
  kFieldAudioOut = 2,
  kFieldSideChain = 3,
  kFieldBufferLength = 4,
  kFieldSampleRate = 5,
  kFieldMidiInput = 6,
  kFieldTransport = 7,
  kFieldWrapper = 8,
  kFieldCount = 9,
};

// The algorithm context as the process routine reads it: one pointer-sized
// field per index.
struct AlgorithmContext {
  void* bypassPort;               // 0: the master-bypass packets (not read)
  float* const* inputs;           // 1: the stem's channels (+ the side-chain channel)
  float* const* outputs;          // 2: the stem's channels
  const int32_t* sideChainIndex;  // 3: index into inputs, 0 = none (or private data)
  const int32_t* bufferLength;    // 4: frames of this block
  const float* sampleRate;        // 5
  AAX_IMIDINode* midiInput;       // 6: MIDI input node (or private data)
  AAX_IMIDINode* transport;       // 7
  void* const* wrapper;           // 8: private data whose first word is the wrapper
};
static_assert(sizeof(AlgorithmContext) == kFieldCount * sizeof(void*));

// The create function of description index i, for i below
// kCreateFunctionCount (later indexes get the last one).
AAX_CCreateObjectProc WrapperCreateFunction(int index);
void* CreateEditorWrapper();

// Process procedures of the three stem layouts.
void ProcessStereo(void* const instancesBegin[], const void* instancesEnd);
void ProcessMonoToStereo(void* const instancesBegin[], const void* instancesEnd);
void ProcessMono(void* const instancesBegin[], const void* instancesEnd);

}  // namespace Aax

class AaxAdapter : public AAX_CEffectParameters, public Framework::HostServices {
 public:
  explicit AaxAdapter(const PluginDescription& description);
  ~AaxAdapter() override;
  AaxAdapter(const AaxAdapter&) = delete;
  AaxAdapter& operator=(const AaxAdapter&) = delete;

  // AAX_CEffectParameters
  AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource source) override;
  AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, uint32_t size) const override;
  AAX_Result GetNumberOfChunks(int32_t* count) const override;
  AAX_Result GetChunkIDFromIndex(int32_t index, AAX_CTypeID* id) const override;
  AAX_Result GetChunkSize(AAX_CTypeID id, uint32_t* size) override;
  AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) override;
  AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk) override;
  AAX_Result GetNumberOfChanges(int32_t* count) override;
  AAX_Result GetMasterBypassParameter(AAX_IString* id) const override;

  // Framework::HostServices
  bool getHostProduct(char* text) override;
  bool setLatency(int32_t samples) override;
  bool beginEdit(int32_t hostIndex) override;
  bool endEdit(int32_t hostIndex) override;
  void automate(int32_t hostIndex, float normalized) override;
  float getTempo() override;
  int32_t getHostKind() override;
  void parametersChanged(int32_t) override;

  // One block of one context, on the audio thread.
  void processAlgorithm(const Aax::AlgorithmContext& context, int32_t inputFormat, int32_t outputFormat);

  Framework::IPluginBase* plugin() const { return pluginObject_; }
  const PluginDescription& description() const { return pluginDescription_; }
  int32_t parameterCount() const { return int32_t(identifiers_.size()); }
  // The GUI object of this instance; told when the plug-in goes away.
  void attachEditorWrapper(AaxEditor* gui) { editorWrapper_ = gui; }
  void detachEditorWrapper(AaxEditor* gui);

 protected:
  AAX_Result EffectInit() override;

 private:
  AAX_Result initialise();
  void releasePlugin();
  // Brings the host's copies of the plug-in's parameters to the plug-in's
  // values without a host request (after a state restore).
  void syncHostParameters();

  Framework::HostParameterMap parameterMap_;  // host-visible parameters, in host index order
  Framework::IPluginBase* pluginObject_ = nullptr;
  PluginDescription pluginDescription_;
  Framework::IPluginParameter* ownBypass_ = nullptr;
  std::vector<std::string> identifiers_;  // AAX identifier of each host index
  std::string bypassIdentifier_;
  // The state as of the last GetChunkSize, handed out by GetChunk.
  std::mutex stateCopyLock_;
  std::vector<uint8_t> stateCopy_;
  int32_t changeCounter_ = 0;
  bool midiType_ = false;
  // Set while we post a value to the host ourselves (automate, replaced
  // values): the host's answer updates its copy but not the plug-in again.
  std::atomic<bool> automating_{false};
  int32_t sdkChunkCount_ = 0;
  std::vector<MidiEventRecord> midiEvents_;  // reserved at initialisation
  AaxEditor* editorWrapper_ = nullptr;
};

// The host's periodic TimerWakeup is also the idle list's tick while an
// editor is open (no window-less timer exists here).
class AaxEditor : public AAX_CEffectGUI, public Framework::IIdleTickSource {
 public:
  AaxEditor() = default;
  ~AaxEditor() override;
  AaxEditor(const AaxEditor&) = delete;
  AaxEditor& operator=(const AaxEditor&) = delete;

  AAX_Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) override;
  AAX_Result GetViewSize(AAX_Point* size) const override;
  AAX_Result Draw(AAX_Rect* area) const override;
  AAX_Result TimerWakeup() override;

  virtual void openEditor(void* nativeWindow);
  // The instance's plug-in is about to be deleted: close its editor.
  void pluginGone();

  // Framework::IIdleTickSource: the host calls TimerWakeup on its own.
  bool startTicks(int32_t) override { return true; }
  void stopTicks() override {}

 protected:
  void CreateViewContents() override {}
  void CreateViewContainer() override;
  void DeleteViewContainer() override;

 private:
  void closeEditor();

  Framework::IPluginBase* plugin_ = nullptr;
  Framework::IPluginEditor* editor_ = nullptr;
  void* parentWindow_ = nullptr;  // the host's view the editor is open in
  bool sizePending_ = true;
  AaxAdapter* owner_ = nullptr;
};
