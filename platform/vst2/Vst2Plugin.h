// Host side of VST 2: loads a plug-in module, finds its entry point
// (VSTPluginMain, then main) and drives the effect record the way Linux
// hosts do. Used by our host (tools/host) and by the adapter's tests, which
// drive the adapter exactly as a host would.
//
// The host callback answers a small, configurable set of host requests
// (version, vendor/product texts, time info, can-do) and records what the
// plug-in tells the host (automation, edit gestures, size requests).
//
// Threads: one instance is driven from one thread at a time, except that the
// plug-in may call the host callback from any thread; the recorders lock.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/vst2/Vst2Abi.h"

namespace Vst2Host {

struct Vst2HostAnswers {
  int32_t version = Vst2::kVstVersion;  // audioMasterVersion; 0 = "not a VST 2 host"
  std::string vendor = "RIZEVODER";
  std::string product = "ZOV Host";
  int32_t vendorVersion = 1000;
  int32_t currentId = 0;  // audioMasterCurrentId
  bool giveTime = true;   // answer audioMasterGetTime
  Vst2::VstTimeInfo time{};
  std::map<std::string, intptr_t> canDo;  // audioMasterCanDo; missing = 0
  int32_t processLevel = 2;               // audioMasterGetCurrentProcessLevel (2 real time, 4 offline)
};

struct Vst2HostEvent {
  int32_t opcode;
  int32_t index;
  intptr_t value;
  float opt;
};

class Vst2Plugin {
 public:
  // Loads `path` and creates the effect. On failure answers null and puts
  // the reason into `error`.
  static std::unique_ptr<Vst2Plugin> load(const std::string& path, std::string& error,
                                          const Vst2HostAnswers& answers = {}, const char* entryName = nullptr);
  // The same over an entry function linked into the caller (tests that
  // reach into the plug-in side).
  static std::unique_ptr<Vst2Plugin> attach(Vst2::EntryProc entry, std::string& error,
                                            const Vst2HostAnswers& answers = {});
  ~Vst2Plugin();  // effClose, then unloads the module

  Vst2Plugin(const Vst2Plugin&) = delete;
  Vst2Plugin& operator=(const Vst2Plugin&) = delete;

  Vst2::AEffect* effect() const { return effect_; }
  Vst2HostAnswers& answers() { return answers_; }

  intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);

  // Text requests with a host buffer of 256 bytes (what Carla passes). The
  // buffer is pre-filled with a pattern; `overrun` tells whether the
  // plug-in wrote more than `limit` bytes including the terminator, or left
  // the text unterminated.
  std::string text(int32_t opcode, int32_t index, size_t limit, bool* overrun = nullptr);
  std::string paramName(int32_t index) { return text(Vst2::effGetParamName, index, 64); }
  std::string paramLabel(int32_t index) { return text(Vst2::effGetParamLabel, index, 64); }
  std::string paramDisplay(int32_t index) { return text(Vst2::effGetParamDisplay, index, 64); }
  std::string effectName() { return text(Vst2::effGetEffectName, 0, 32); }
  std::string vendor() { return text(Vst2::effGetVendorString, 0, 64); }
  std::string product() { return text(Vst2::effGetProductString, 0, 64); }
  intptr_t canDo(const char* feature) { return dispatch(Vst2::effCanDo, 0, 0, const_cast<char*>(feature)); }

  // Usual start-up order of Ardour and Qtractor.
  void open(float sampleRate, int32_t blockSize);
  void resume();   // effMainsChanged 1 + effStartProcess
  void suspend();  // effStopProcess + effMainsChanged 0

  void processReplacing(float** inputs, float** outputs, int32_t frames);

  // effGetChunk (bank) copied out; empty when the plug-in gives none.
  std::vector<uint8_t> getChunk();
  intptr_t setChunk(const void* data, intptr_t size);

  std::vector<Vst2HostEvent> takeEvents();

 private:
  Vst2Plugin() = default;
  bool create(Vst2::EntryProc entry, std::string& error);
  static intptr_t hostCallback(Vst2::AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                               float opt);
  intptr_t answer(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt);

  void* module_ = nullptr;
  Vst2::AEffect* effect_ = nullptr;
  Vst2HostAnswers answers_;
  Vst2::VstTimeInfo timeAnswer_{};
  std::mutex eventsLock_;
  std::vector<Vst2HostEvent> events_;
};

}  // namespace Vst2Host
