// The contracts between the host adapters (VST 2, VST 3, AAX), the plug-in
// and its editor.
//
// Every adapter drives the plug-in only through Framework::IPluginBase, hands it
// each audio block in a Framework::CProcessContext and its MIDI input as
// MidiEventRecords, and offers the host's services back through
// Framework::HostServices. The editor is reached only through
// Framework::IPluginEditor.
//
// The virtual operations are declared in their fixed slot order; do not
// reorder, insert or remove any of them (the idle list relies on editor slots
// by position, and every adapter and plug-in is written against this order).
//
// Threads (who calls what):
//   host audio thread   IPluginBase::processMidiEvents, IPluginBase::process
//   host other threads  parameters, state, sample rate, block size, reset, bypass
//   GUI thread          IPluginBase::getEditor and every IPluginEditor operation,
//                       except isOpen and parameterChanged, which the plug-in
//                       also calls from its analysis and parameter paths.
// None of these interfaces takes a lock of its own.
#pragma once

#include <cstdint>
#include <vector>

namespace Core {
class IString;
}

namespace Framework {

class IPluginParameter;
class IPluginEditor;
class HostServices;

// Size of the text buffers that HostServices::getHostVendor and
// getHostProduct fill: the caller provides at least this many bytes, an
// implementation writes at most kHostTextSize - 1 characters and a zero.
inline constexpr int kHostTextSize = 64;

// Host kinds answered by HostServices::getHostKind.
enum HostKind : int32_t {
  kHostKindNone = 0,
  kHostKindVst2 = 1,
  kHostKindVst3 = 2,
  kHostKindAax = 5,
};

// Flag of IPluginBase::onParameterChanged: do not tell the editor.
inline constexpr uint8_t kParameterChangeNoEditor = 4;

}  // namespace Framework

// One MIDI event of the current block. Fields a builder does not fill are 0.
struct MidiEventRecord {
  int32_t frameOffset = 0;  // position within the block, in frames
  uint8_t bytes[4] = {};    // status, data 1, data 2, fourth byte (VST 3 data events)
  int32_t noteNumber = 0;   // key of a VST 3 note event
  uint32_t kind = 0;        // status & 0xF0
  float value = 0.0f;       // data 2 scaled to 0..1 (VST 2), note-on velocity (VST 3)
  uint8_t channel = 0;      // MIDI channel of a VST 3 event, 0..15
};

// One key stroke for the editor, in the codes of the VST 2 key-code record
// (virtual keys 1..57 as VST 3's list; modifiers 1 shift, 2 alt, 4 command,
// 8 control).
struct HostKeyRecord {
  int32_t character = 0;
  uint8_t virtualKey = 0;
  uint8_t modifiers = 0;
};

namespace Framework {

// Receiver of parameter changes: called synchronously by the parameter's
// setters, on the thread that changed the value, after the value changed.
class ParameterChangeListener {
 public:
  virtual ~ParameterChangeListener() {}                            // slot 0
  virtual void parameterChanged(IPluginParameter* parameter) = 0;  // slot 1
};

// Per-block view of the audio buffers and the transport.
// Slot 0 is getOutputs: this interface has no destructor slot, and nobody
// deletes a context through it.
class IProcessContext {
 public:
  virtual float** getOutputs() = 0;          // slot 0
  virtual float** getInputs() = 0;           // slot 1
  virtual float** getSideChainInputs() = 0;  // slot 2: two channel pointers, or null
  virtual bool hasSideChain() = 0;           // slot 3
  virtual int32_t getInputPairCount() = 0;   // slot 4
  virtual int32_t getOutputPairCount() = 0;  // slot 5
  virtual int32_t getFrameCount() = 0;       // slot 6
  virtual float getTempo() = 0;              // slot 7: beats per minute
  virtual bool isPlaying() = 0;              // slot 8
  virtual double getSamplePosition() = 0;    // slot 9: song position in samples
  virtual double getPpqPosition() = 0;       // slot 10: song position in quarter notes
  // slot 11: the host renders offline (a bounce, not paced by an audio
  // device), so the plug-in may take its time over this block.
  virtual bool isOffline() = 0;

 protected:
  ~IProcessContext() = default;
};

// A host tempo is usable only when it is finite and fits an f32 above 0: a
// tempo below the smallest positive f32 (1.4e-45) would become 0 there.
inline bool IsUsableTempo(double bpm) { return bpm >= 1.40129846432481707e-45 && bpm <= 3.4028234663852886e38; }

// Keeps the last usable host tempo of an adapter across blocks: a block whose
// host tempo is 0, negative, infinite or NaN gets the last good one.
class LastGoodTempo {
 public:
  explicit LastGoodTempo(float initial = 100.0f) : tempo_(initial) {}
  float update(double hostBpm) {
    if (IsUsableTempo(hostBpm)) tempo_ = static_cast<float>(hostBpm);
    return tempo_;
  }
  float get() const { return tempo_; }

 private:
  float tempo_;
};

// Built on the adapter's stack for one block; lives only for the
// IPluginBase::process call and is never shared between threads. The
// adapter writes the transport fields after construction.
class CProcessContext final : public IProcessContext {
 public:
  static constexpr float kDefaultTempo = 100.0f;

  // Pair counts are the channel counts shifted right by one (1 channel gives
  // 0 pairs, 3 give 1; a negative count gives 0).
  CProcessContext(float** inputs, int32_t inputChannels, float** outputs, int32_t outputChannels,
                  float** sideChainInputs, int32_t frameCount)
      : inputs(inputs),
        outputs(outputs),
        sideChainInputs(sideChainInputs),
        inputPairCount(inputChannels > 0 ? inputChannels >> 1 : 0),
        outputPairCount(outputChannels > 0 ? outputChannels >> 1 : 0),
        frameCount(frameCount) {}

  float** getOutputs() override { return outputs; }
  float** getInputs() override { return inputs; }
  float** getSideChainInputs() override { return sideChainInputs; }
  bool hasSideChain() override { return sideChainInputs != nullptr; }
  int32_t getInputPairCount() override { return inputPairCount; }
  int32_t getOutputPairCount() override { return outputPairCount; }
  int32_t getFrameCount() override { return frameCount; }
  float getTempo() override { return tempo_; }
  bool isPlaying() override { return playing != 0; }
  double getSamplePosition() override { return samplePosition; }
  double getPpqPosition() override { return ppqPosition; }
  bool isOffline() override { return offline != 0; }

  // Stores a host tempo only when it is finite and above 0; otherwise the
  // tempo stays as it was (the default or the last good one). Adapters write
  // the tempo through this.
  void setTempo(double bpm) {
    if (IsUsableTempo(bpm)) tempo_ = static_cast<float>(bpm);
  }

  float** inputs;
  float** outputs;
  float** sideChainInputs;
  int32_t inputPairCount;
  int32_t outputPairCount;
  int32_t frameCount;
  uint8_t playing = 1;
  double samplePosition = 0.0;
  double ppqPosition = 0.0;
  uint8_t offline = 0;

 private:
  float tempo_ = kDefaultTempo;
};

// Host services that the plug-in and its editor call; implemented by each
// adapter. The base bodies are what a host without the service answers.
// There is no virtual destructor (the adapter that implements it owns
// itself); the destructor is protected so nobody deletes through this type.
class HostServices {
 public:
  virtual void reserved0() {}                                            // slot 0
  virtual void hostIdle() {}                                             // slot 1 (VST 2)
  virtual int32_t reserved2(int32_t) { return 0; }                       // slot 2
  virtual bool getHostVendor(char* /*text*/) { return false; }           // slot 3: kHostTextSize bytes
  virtual bool getHostProduct(char* /*text*/) { return false; }          // slot 4: kHostTextSize bytes
  virtual int32_t getHostVersion() { return -1; }                        // slot 5
  virtual bool updateDisplay() { return false; }                         // slot 6
  virtual bool ioChanged() { return false; }                             // slot 7
  virtual bool setInputPairs(int32_t /*pairs*/) { return false; }        // slot 8 (VST 2)
  virtual bool setOutputPairs(int32_t /*pairs*/) { return false; }       // slot 9 (VST 2)
  virtual bool setLatency(int32_t /*samples*/) { return false; }         // slot 10
  virtual bool beginEdit(int32_t /*hostIndex*/) { return false; }        // slot 11
  virtual bool endEdit(int32_t /*hostIndex*/) { return false; }          // slot 12
  virtual void automate(int32_t /*hostIndex*/, float /*normalized*/) {}  // slot 13
  virtual float getTempo() { return 10.0f; }                             // slot 14: beats per minute
  virtual int32_t getHostKind() { return kHostKindNone; }                // slot 15
  virtual void parametersChanged(int32_t) {}                             // slot 16

 protected:
  ~HostServices() = default;
};

// The editor interface the adapters drive; the GUI toolkit's editor base
// implements it. GUI thread, except isOpen and parameterChanged.
class IPluginEditor {
 public:
  virtual ~IPluginEditor() {}                                                    // slot 0
  virtual void open(void* parentWindow) = 0;                                     // slot 1
  virtual void close() = 0;                                                      // slot 2
  virtual bool setParentWindowType(int32_t type) = 0;                            // slot 3: 0 native handle
  virtual bool getSize(int32_t& width, int32_t& height) = 0;                     // slot 4
  virtual void setHostSize(int32_t width, int32_t height) = 0;                   // slot 5
  virtual bool isOpen() = 0;                                                     // slot 6
  virtual bool notifyViews(const char* message) = 0;                             // slot 7
  virtual void parameterChanged(IPluginParameter* parameter, void* sender) = 0;  // slot 8
  virtual bool onWheel(float distance) = 0;                                      // slot 9
  virtual bool onKeyDown(const HostKeyRecord& key) = 0;                          // slot 10
  virtual bool onKeyUp(const HostKeyRecord& key) = 0;                            // slot 11
};

// An editor that the idle list can drive: the editor interface followed by
// the editor base's slots 12 to 14. The GUI toolkit's editor base derives
// from this; the idle list calls isOpen (slot 6) and idle (slot 14).
class IIdleEditor : public IPluginEditor {
 public:
  virtual void reserved1(int32_t, int32_t) {}     // slot 12
  virtual void showHint(const char* /*text*/) {}  // slot 13
  // slot 14: one idle pass on the GUI thread, called by the idle list with
  // the list's lock held. Must not wait for a lock the audio side holds.
  virtual void idle() = 0;
};

// The plug-in interface every adapter drives.
class IPluginBase {
 public:
  virtual ~IPluginBase() {}  // slot 0
  // Host audio thread: reads the inputs, writes the outputs. Never allocates.
  virtual void process(IProcessContext* context) = 0;  // slot 1
  // flags: kParameterChangeNoEditor (4) = do not tell the editor.
  virtual void onParameterChanged(IPluginParameter* parameter, double value, uint8_t flags) = 0;  // slot 2
  virtual int32_t getParameterCount() = 0;                                                        // slot 3
  virtual IPluginParameter* getParameter(int32_t index) = 0;  // slot 4: null out of range
  virtual void setSampleRate(double hz) = 0;                  // slot 5
  virtual void setBlockSize(int32_t frames) = 0;              // slot 6
  // The buffer belongs to the plug-in and stays valid until the next state call.
  virtual int32_t getState(void** data) = 0;                  // slot 7
  virtual void setState(const void* data, int32_t size) = 0;  // slot 8
  virtual void reserved9() {}                                 // slot 9
  virtual void reserved10() {}                                // slot 10
  virtual void setBypass(bool bypass) = 0;                    // slot 11
  virtual void reset() = 0;                                   // slot 12
  virtual IPluginEditor* getEditor() = 0;                     // slot 13
  virtual int32_t getLatency() = 0;                           // slot 14
  virtual int32_t reserved15() { return 0; }                  // slot 15
  // Host audio thread, before process, only when the block has events.
  virtual void processMidiEvents(std::vector<MidiEventRecord>* events) = 0;  // slot 16
  virtual bool getInputName(int32_t pin, Core::IString& name) = 0;           // slot 17
  virtual bool getOutputName(int32_t pin, Core::IString& name) = 0;          // slot 18
  // slot 19: replaces `into` with a copy of the state blob, made while the
  // plug-in holds whatever serialises its state calls, so that no other
  // thread's getState or setState can rebuild or free the blob during the
  // copy. Answers the size (0: no state). Host threads; adapters and preset
  // code use this instead of getState. May throw std::bad_alloc. This body
  // suits a plug-in whose state calls never run at once.
  virtual int32_t copyState(std::vector<uint8_t>& into) {
    into.clear();
    void* data = nullptr;
    const int32_t size = getState(&data);
    if (size <= 0 || data == nullptr) return 0;
    into.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    return size;
  }

  // The host services of the adapter that created the plug-in; set by the
  // plug-in's constructor from the factory's argument and never changed.
  HostServices* hostCallback = nullptr;
};

}  // namespace Framework
