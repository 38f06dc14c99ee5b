// The VST 2 adapter: makes the plug-in a VST 2 effect.
//
// A host loads the module, calls VSTPluginMain with its callback and gets
// the effect record this class owns; every later request arrives through the
// record's dispatcher, process and parameter functions (static trampolines
// below), which turn it into Framework::IPluginBase calls on the one plug-in
// instance the adapter owns. The adapter also offers the host's services to
// the plug-in and its editor as Framework::HostServices.
//
// No exception leaves a trampoline: a failing request answers 0 (or does
// nothing) and the host carries on.
//
// Threads (what hosts do):
//   audio thread   processReplacing, process, effProcessEvents, and the
//                  parameter functions during automation playback. This path
//                  never allocates and takes no lock: blocks longer than the
//                  channel buffers are walked in slices, MIDI goes into a
//                  queue reserved up front.
//   other threads  every other dispatcher opcode (state, parameters, sample
//                  rate, block size, speaker arrangement, editor on the GUI or
//                  the host's editor thread). The host does not resize (block
//                  size, speaker arrangement) while a block runs.
//   any thread     effGetChunk / effSetChunk, serialised by chunkLock.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vst2/Vst2Abi.h"
#include "plugin_framework/ChannelBuffer.h"
#include "plugin_framework/HostParameterMap.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"

namespace Framework {

class Vst2Editor;

class Vst2Adapter final : public HostServices {
 public:
  // The channel buffers' initial size, also the block size the plug-in is
  // told before the host sets its own.
  static constexpr int32_t kInitialBlockSize = 1024;
  static constexpr float kInitialSampleRate = 44100.0f;
  // Buffers never grow beyond this many frames: a host that announces a
  // larger block gets it walked in slices of this size.
  static constexpr int32_t kMaxBufferFrames = 1 << 16;
  // MIDI events kept per block; more are dropped (the queue is reserved at
  // construction so the audio thread never allocates).
  static constexpr size_t kMidiQueueCapacity = 2048;
  // Host channels per direction the adapter handles (pins beyond are never
  // announced).
  static constexpr int32_t kMaxChannels = 64;

  // Creates the adapter and its plug-in. Throws when the plug-in cannot be
  // created or memory runs out; the entry point turns that into null.
  explicit Vst2Adapter(Vst2::HostCallback host);
  ~Vst2Adapter();

  Vst2Adapter(const Vst2Adapter&) = delete;
  Vst2Adapter& operator=(const Vst2Adapter&) = delete;

  Vst2::AEffect* getAeffect() { return &effect_; }
  IPluginBase* getPlugin() { return plugin_; }
  // True when this instance can serve the host: a plug-in exists, or it is a
  // shell that only enumerates its plug-ins.
  bool isUsable() const;

  // Host requests, called by the trampolines (exceptions are caught there).
  intptr_t dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  void processReplacing(float** inputs, float** outputs, int32_t frames, bool accumulate);
  void setParameter(int32_t index, float value);
  float getParameter(int32_t index);

  // Framework::HostServices
  void hostIdle() override;
  bool getHostVendor(char* text) override;
  bool getHostProduct(char* text) override;
  int32_t getHostVersion() override;
  bool updateDisplay() override;
  bool ioChanged() override;
  bool setInputPairs(int32_t pairs) override;
  bool setOutputPairs(int32_t pairs) override;
  bool setLatency(int32_t samples) override;
  bool beginEdit(int32_t hostIndex) override;
  bool endEdit(int32_t hostIndex) override;
  void automate(int32_t hostIndex, float normalized) override;
  float getTempo() override;
  int32_t getHostKind() override;
  void parametersChanged(int32_t) override;

 private:
  void setUp();  // construction once the plug-in exists
  intptr_t callHost(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
  bool hostText(int32_t opcode, char* text);
  const Vst2::VstTimeInfo* hostTime(int32_t flags);

  void suspend();
  void resume();
  void setSampleRate(float rate);
  void setBlockSize(int32_t frames);
  void sizeBuffers();
  bool setSpeakerArrangement(const Vst2::VstSpeakerArrangement* in, const Vst2::VstSpeakerArrangement* out);
  void processSlice(float** inputs, float** outputs, int32_t offset, int32_t frames, int32_t blockFrames,
                    const Vst2::VstTimeInfo& time, bool accumulate);
  void passThrough(float** inputs, float** outputs, int32_t frames, bool accumulate);
  intptr_t processEvents(const Vst2::VstEvents* events);
  intptr_t getChunk(void** data);
  intptr_t setChunk(const void* data, intptr_t size);
  bool getPinProperties(bool input, int32_t index, Vst2::VstPinProperties* pin);
  bool getParameterProperties(int32_t index, Vst2::VstParameterProperties* properties);
  intptr_t canDo(const char* feature);
  intptr_t vendorSpecific(int32_t index, intptr_t value, float opt);
  intptr_t getNextShellPlugin(char* name);
  bool hostIndexValid(int32_t index) const;

  static intptr_t dispatcherProc(Vst2::AEffect* e, int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);
  static void processReplacingProc(Vst2::AEffect* e, float** in, float** out, int32_t frames);
  static void processProc(Vst2::AEffect* e, float** in, float** out, int32_t frames);
  static void setParameterProc(Vst2::AEffect* e, int32_t index, float value);
  static float getParameterProc(Vst2::AEffect* e, int32_t index);

  Vst2::AEffect effect_{};
  Vst2::HostCallback host_;

  IPluginBase* plugin_ = nullptr;
  std::unique_ptr<Vst2Editor> editorShell_;
  HostParameterMap parameterMap_;
  Vst2::VstTimeInfo defaultTime_{};
  int32_t inputPairs_ = 1;
  int32_t outputPairs_ = 1;
  int32_t shellIndex_ = 0;
  int32_t plugCategory_ = Vst2::kPlugCategShell;
  PluginDescription description_{};
  PluginDescriptionList descriptions_;
  std::vector<MidiEventRecord> midiQueue_;
  std::vector<MidiEventRecord> midiSlice_;  // events of one slice of a long block
  bool offlineBlock_ = false;               // audio thread: the host renders this block offline
  int32_t inputChannels_ = 2;
  int32_t outputChannels_ = 2;
  CNChannelBuffer inputBuffer_;
  CNChannelBuffer outputBuffer_;

  float sampleRate_ = kInitialSampleRate;
  int32_t blockSize_ = kInitialBlockSize;
  int32_t currentProgram_ = 0;
  LastGoodTempo lastTempo_{120.0f};

  // The chunk handed to the host: our own copy of the plug-in's state, kept
  // until the host's next effGetChunk on this instance, so neither the
  // editor (preset saving) nor another thread's state call can invalidate
  // the pointer the host holds.
  std::mutex chunkLock_;
  std::vector<uint8_t> chunk_;
};

}  // namespace Framework
