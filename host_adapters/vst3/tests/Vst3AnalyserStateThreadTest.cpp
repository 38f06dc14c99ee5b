// Hosts save and restore state from threads of their own, and the editor's
// preset code saves and loads beside them: with the analyser behind the
// adapter, getState on two threads at once, setState on a third and the
// plug-in's own copy-out on a fourth. Every stream written is one whole
// state, never bytes of a freed or rebuilt blob (run under the sanitizers).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host_adapters/vst3/Vst3Adapter.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "plugin_framework/PluginParameter.h"

using namespace Vst3;

namespace {

std::vector<uint8_t> Save(Vst3Adapter& adapter) {
  MemoryStream out;
  EXPECT_EQ(adapter.getState(&out), kResultOk);
  return out.bytes();
}

void Restore(Vst3Adapter& adapter, const std::vector<uint8_t>& bytes) {
  MemoryStream in(bytes);
  EXPECT_EQ(adapter.setState(&in), kResultOk);
}

}  // namespace

TEST(Vst3AnalyserStateThreads, StateCallsFromSeveralThreadsStayWhole) {
  auto* adapter = static_cast<Vst3Adapter*>(static_cast<IAudioProcessor*>(Vst3Adapter::create(nullptr)));
  ASSERT_NE(adapter, nullptr);
  HostApplication host;
  ASSERT_EQ(adapter->initialize(&host), kResultOk);
  Framework::IPluginBase* plugin = adapter->plugin();

  // Two states that differ in one value.
  const std::vector<uint8_t> a = Save(*adapter);
  plugin->getParameter(0)->setNormalized(0.25, 0);
  const std::vector<uint8_t> b = Save(*adapter);
  ASSERT_NE(a, b);
  Restore(*adapter, a);
  ASSERT_EQ(Save(*adapter), a);
  // The plug-in's bytes: behind the 8-byte header, before the bypass trailer.
  const std::vector<uint8_t> blobA(a.begin() + 8, a.end() - 8), blobB(b.begin() + 8, b.end() - 8);

  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  auto saver = [&] {
    for (int i = 0; i < 300; ++i) {
      MemoryStream out;
      if (adapter->getState(&out) != kResultOk || (out.bytes() != a && out.bytes() != b)) bad.fetch_add(1);
    }
  };
  std::thread restorer([&] {
    for (int i = 0; !stop.load(); ++i) Restore(*adapter, i % 2 ? a : b);
  });
  std::thread presets([&] {
    std::vector<uint8_t> copy;
    while (!stop.load()) {
      plugin->copyState(copy);
      if (copy != blobA && copy != blobB) bad.fetch_add(1);
    }
  });
  std::thread saver1(saver), saver2(saver);
  saver1.join();
  saver2.join();
  stop.store(true);
  restorer.join();
  presets.join();
  EXPECT_EQ(bad.load(), 0);

  adapter->terminate();
  adapter->release();
}
