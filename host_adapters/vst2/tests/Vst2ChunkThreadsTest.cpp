// Hosts call effGetChunk and effSetChunk from whatever thread they like
// (GUI, session saving, undo): the chunk a host holds must stay intact until
// its next effGetChunk, and the plug-in never sees two state calls at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "plugin_framework/stub/StubPlugin.h"
#include "platform/vst2/Vst2Plugin.h"

extern "C" Vst2::AEffect* VSTPluginMain(Vst2::HostCallback host);

namespace {

TEST(Vst2ChunkThreads, ChunksFromTwoThreadsStayWhole) {
  std::string error;
  auto plugin = Vst2Host::Vst2Plugin::attach(&VSTPluginMain, error);
  ASSERT_TRUE(plugin) << error;
  const std::vector<uint8_t> a(300, 0xA1);
  const std::vector<uint8_t> b(700, 0xB2);
  plugin->setChunk(a.data(), static_cast<intptr_t>(a.size()));
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    // Keeps replacing the state until the reader has done its rounds (or a
    // few million times: the stub logs every call, and a reader starved on
    // a loaded machine would let that log take gigabytes).
    for (int i = 0; !stop && i < 4000000; ++i) {
      const auto& next = (i % 2) ? a : b;
      plugin->setChunk(next.data(), static_cast<intptr_t>(next.size()));
    }
  });
  int whole = 0;
  bool intact = true;
  while (whole < 2000 && intact) {
    void* data = nullptr;
    const intptr_t size = plugin->dispatch(Vst2::effGetChunk, 0, 0, &data);
    if (size != 300 && size != 700) {
      intact = false;
      break;
    }
    // Read it twice, while the writer keeps going: the bytes do not change.
    std::vector<uint8_t> first(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    std::this_thread::yield();
    intact = std::memcmp(first.data(), data, static_cast<size_t>(size)) == 0 && first == (size == 300 ? a : b);
    ++whole;
  }
  stop = true;
  writer.join();
  EXPECT_TRUE(intact);
}

}  // namespace
