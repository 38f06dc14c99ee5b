// A plug-in that throws std::bad_alloc where a real one may (allocation in
// creation or set-up, state, processing), for tests that no exception
// crosses from the plug-in into a host. The test program supplies the
// plug-in library's GetPluginDescription and CreatePluginInstance, which
// makes a ThrowingPlugin unless gThrowingFaults.onCreate is set.
#pragma once

#include <cstdint>
#include <new>
#include <vector>

#include "plugin_framework/PluginInterfaces.h"

namespace ZovTest {

// Where the plug-in throws; a test sets the flags and clears them again.
struct ThrowingPluginFaults {
  bool onCreate = false;    // CreatePluginInstance throws
  bool onSetUp = false;     // setSampleRate throws
  bool everywhere = false;  // every call that may fail throws
};
inline ThrowingPluginFaults gThrowingFaults;

// Instances alive, so a test can show a failed set-up left none behind.
inline int gThrowingPluginsLive = 0;

class ThrowingPlugin : public Framework::IPluginBase {
 public:
  ThrowingPlugin() { ++gThrowingPluginsLive; }
  ~ThrowingPlugin() override { --gThrowingPluginsLive; }
  void process(Framework::IProcessContext*) override { maybeThrow(); }
  void onParameterChanged(Framework::IPluginParameter*, double, uint8_t) override {}
  int32_t getParameterCount() override { return 0; }
  Framework::IPluginParameter* getParameter(int32_t) override { return nullptr; }
  void setSampleRate(double) override {
    if (gThrowingFaults.onSetUp) throw std::bad_alloc();
    maybeThrow();
  }
  void setBlockSize(int32_t) override { maybeThrow(); }
  // Four bytes of state when nothing throws.
  int32_t getState(void** data) override {
    maybeThrow();
    *data = bytes;
    return 4;
  }
  void setState(const void*, int32_t) override { maybeThrow(); }
  void setBypass(bool) override {}
  void reset() override { maybeThrow(); }
  Framework::IPluginEditor* getEditor() override { return nullptr; }
  int32_t getLatency() override { return 0; }
  void processMidiEvents(std::vector<MidiEventRecord>*) override { maybeThrow(); }
  bool getInputName(int32_t, Core::IString&) override { return false; }
  bool getOutputName(int32_t, Core::IString&) override { return false; }

  uint8_t bytes[4] = {1, 2, 3, 4};

 private:
  static void maybeThrow() {
    if (gThrowingFaults.everywhere) throw std::bad_alloc();
  }
};

}  // namespace ZovTest
