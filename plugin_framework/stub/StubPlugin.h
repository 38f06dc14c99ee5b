// A stand-in plug-in for the adapter tests: it defines GetPluginDescription
// and CreatePluginInstance with a description list the test chooses (one or
// several descriptions for shell mode, side-chain, MIDI types, several output
// pairs), passes audio through, and records what the adapter calls.
//
// Configuration, in-process (tests that link zov_stub_plugin):
//   ZovStub::Configure(config) / ZovStub::ResetConfiguration()
// Configuration of a loaded module (tests that load "ZOV Stub.so" through its
// exports), read when the configuration is first used or reset:
//   ZOV_STUB_DESCRIPTIONS  descriptions separated by ';', each
//                          "code,name,inPairs,outPairs,type,sideChain,midiChannels,programs"
//                          (fields from the right may be left out), e.g.
//                          "StbA,Stub A,1,2,1001,1,16,1;StbB,Stub B"
//   ZOV_STUB_PARAMETERS=1  give the plug-in its four parameters (below)
//   ZOV_STUB_BYPASS=1      add a host-visible parameter keyed "Bypass"
//   ZOV_STUB_NO_EDITOR=1   getEditor answers null
//   ZOV_STUB_LOG=<path>    every recorded event is also appended to that file
//
// Parameters, only with the parameters option (in this order, ids 0..):
// "StubGain" Gain 0..2 (dB display, default 1), "StubMode" Mode 0..3
// (integer), "StubFreeze" Freeze (switch), "StubHidden" Hidden (not
// host-visible); with the bypass option also "Bypass" (switch, id 4).
// State: with the parameters option the parameters' chunk (a refused state
// leaves the defaults); without it the bytes last given to setState come
// back as they were ("ZSt" and a zero before any).
//
// Audio: output channel k copies input channel k when the host gave it, else
// channel k % 2 of the first input pair, else writes zeros. Nothing is
// allocated or locked on the audio thread: process keeps counters and
// try-locks its snapshot.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"
#include "plugin_framework/PropertyManager.h"

namespace ZovStub {

inline constexpr uint32_t kDefaultCode = MakeFourCharCode("ZStb");
inline constexpr int32_t kEditorWidth = 400;
inline constexpr int32_t kEditorHeight = 300;
inline constexpr int kMidiRecordCapacity = 64;
inline constexpr int kParameterCount = 4;  // without the bypass option

struct Config {
  PluginDescriptionList descriptions;  // empty: the one default description
  bool withParameters = false;
  bool bypassParameter = false;
  bool withEditor = true;
  std::string logPath;
};

// The default description: "ZOV Stub", code ZStb, one input and one output
// pair, effect, no side-chain, one program, version "0.1.0".
PluginDescription DefaultDescription();

void Configure(const Config& config);
// Back to the environment's configuration (or the defaults).
void ResetConfiguration();

// Parses ZOV_STUB_DESCRIPTIONS-style text into list; false (list untouched)
// when a description is malformed. Names are kept for the library's life.
bool ParseDescriptions(const char* text, PluginDescriptionList& list);

// What process saw last (copied while nobody reads it).
struct ProcessSnapshot {
  int32_t frameCount = 0;
  int32_t inputPairs = 0;
  int32_t outputPairs = 0;
  bool hasSideChain = false;
  float sideChainPeak = 0.0f;  // largest magnitude in the side-chain pair
  float tempo = 0.0f;
  bool playing = false;
  double samplePosition = 0.0;
  double ppqPosition = 0.0;
  bool offline = false;
  int32_t midiCount = 0;  // events handed over before this block
  MidiEventRecord midi[kMidiRecordCapacity] = {};
};

class Recorder {
 public:
  void log(const std::string& line);
  std::vector<std::string> lines() const;
  bool contains(const std::string& line) const;
  void clear();
  void setLogPath(const std::string& path);

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> entries_;
  std::string logPath_;
};

// The recording editor. Its window is only pretended: open stores the parent.
// Like the toolkit's editor base it adds itself to Framework::IdleList::instance()
// when opened and removes itself when closed or destroyed, so the adapters'
// idle ticks reach idle().
class StubEditor final : public Framework::IIdleEditor {
 public:
  explicit StubEditor(Recorder& recorder);
  ~StubEditor() override;

  void open(void* parentWindow) override;
  void close() override;
  bool setParentWindowType(int32_t type) override;
  bool getSize(int32_t& width, int32_t& height) override;
  void setHostSize(int32_t width, int32_t height) override;
  bool isOpen() override;
  bool notifyViews(const char* message) override;
  void parameterChanged(Framework::IPluginParameter* parameter, void* sender) override;
  bool onWheel(float distance) override;
  bool onKeyDown(const HostKeyRecord& key) override;
  bool onKeyUp(const HostKeyRecord& key) override;
  void idle() override;

  void* parent() const { return parentWindow_.load(); }
  int64_t idleCount() const { return idles_.load(); }

 private:
  Recorder& recorder_;
  std::atomic<void*> parentWindow_{nullptr};
  std::atomic<int64_t> idles_{0};
};

class StubPlugin final : public Framework::IPluginBase, public Framework::ParameterChangeListener {
 public:
  StubPlugin(Framework::HostServices* host, uint32_t code, const Config& config);
  ~StubPlugin() override;

  void process(Framework::IProcessContext* context) override;
  void onParameterChanged(Framework::IPluginParameter* parameter, double value, uint8_t flags) override;
  int32_t getParameterCount() override;
  Framework::IPluginParameter* getParameter(int32_t index) override;
  void setSampleRate(double hz) override;
  void setBlockSize(int32_t frames) override;
  int32_t getState(void** data) override;
  void setState(const void* data, int32_t size) override;
  void setBypass(bool bypass) override;
  void reset() override;
  Framework::IPluginEditor* getEditor() override;
  int32_t getLatency() override;
  void processMidiEvents(std::vector<MidiEventRecord>* events) override;
  bool getInputName(int32_t pin, Core::IString& name) override;
  bool getOutputName(int32_t pin, Core::IString& name) override;

  void parameterChanged(Framework::IPluginParameter* parameter) override;

  uint32_t code() const { return pluginCode_; }
  Framework::CPropertyManager& parameters() { return propertyManager_; }
  // Parameter changes the plug-in heard, in total.
  int64_t parameterChanges() const { return changes_.load(); }
  Recorder& recorder() { return events_; }
  StubEditor* editor() { return editorObject_; }
  int64_t processCount() const { return processes_.load(); }
  double sampleRate() const { return rate_.load(); }
  int32_t blockSize() const { return block_.load(); }
  bool bypassed() const { return bypass_.load(); }
  // Copy of the last block's snapshot; false when none was taken yet.
  bool lastProcess(ProcessSnapshot& out) const;

 private:
  uint32_t pluginCode_;
  Recorder events_;
  StubEditor* editorObject_ = nullptr;
  std::atomic<int64_t> processes_{0};
  std::atomic<double> rate_{0.0};
  std::atomic<int32_t> block_{0};
  std::atomic<bool> bypass_{false};
  Framework::CPropertyManager propertyManager_;
  std::atomic<int64_t> changes_{0};
  bool chunkState_;
  std::vector<uint8_t> state_;

  // Audio-thread hand-over: MIDI of the coming block, then the snapshot.
  int32_t pendingMidiCount_ = 0;
  MidiEventRecord pendingMidi_[kMidiRecordCapacity] = {};
  mutable std::mutex snapshotMutex_;
  ProcessSnapshot snapshot_;
  bool haveSnapshot_ = false;
};

// Live stub instances in order of creation (for tests that let an adapter
// create the plug-in).
std::vector<StubPlugin*> LiveInstances();
StubPlugin* LastInstance();

}  // namespace ZovStub
