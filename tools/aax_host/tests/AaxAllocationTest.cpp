// The AAX process procedures allocate nothing on the host's audio thread,
// MIDI and side-chain included: a counting replacement of the global
// allocation functions watches them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "plugin_framework/stub/StubPlugin.h"
#include "tools/aax_host/AaxHost.h"
#include "tools/aax_host/tests/InProcessEntries.h"

namespace {
std::atomic<long> gAllocations{0};
}

// The replacements pair operator new with malloc and operator delete with
// free on purpose; the compiler cannot see that once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(AaxAllocation, ProcessProceduresAllocateNothing) {
  PluginDescription d = ZovStub::DefaultDescription();
  d.type = kPluginTypeMidiEffect;
  d.sideChain = true;
  ZovStub::Config config;
  config.descriptions.add(d);
  config.withParameters = true;
  ZovStub::Configure(config);
  std::string error;
  auto module = AaxHost::Module::fromEntryPoints(InProcessEntries(), error);
  ASSERT_TRUE(module) << error;
  AaxHost::Catalogue catalogue;
  ASSERT_EQ(module->describe(catalogue), AAX_SUCCESS);
  const auto& effect = catalogue.effects.at(0);
  std::vector<AAX_CMidiPacket> packets;
  for (uint32_t i = 0; i < 2000; ++i) packets.push_back({i % 512, 3, {0x90, uint8_t(i & 0x7F), 100, 0}, false});
  for (const auto& component : effect.components) {
    SCOPED_TRACE(component.inputFormat() * 10 + component.outputFormat());
    AaxHost::Instance host(effect, component);
    ASSERT_EQ(host.create(), AAX_SUCCESS);
    host.setTransport({120.0, true, 4800});
    host.setMidi(packets);  // more than one block's worth of records
    host.setSideChain(std::vector<float>(512, 0.5f), AAX_STEM_FORMAT_CHANNEL_COUNT(component.inputFormat()));
    host.prepare(std::vector<std::vector<float>>(size_t(host.inputChannels()), std::vector<float>(512, 0.25f)), 512);
    void* batch[1] = {host.context()};
    const long before = gAllocations.load();
    for (int block = 0; block < 20; ++block) component.process(batch, batch + 1);
    EXPECT_EQ(gAllocations.load() - before, 0);
    ZovStub::ProcessSnapshot s;
    ASSERT_TRUE(ZovStub::LastInstance()->lastProcess(s));
    EXPECT_TRUE(s.hasSideChain);
    EXPECT_EQ(s.midiCount, ZovStub::kMidiRecordCapacity);
  }
  ZovStub::ResetConfiguration();
}

}  // namespace
