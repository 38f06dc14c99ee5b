// The AAX process procedures allocate nothing on the host's audio thread,
// MIDI and side-chain included: the shared allocation counter watches them.
#include <gtest/gtest.h>

#include "plugin_framework/stub/StubPlugin.h"
#include "testing/AllocationCounter.h"
#include "tools/aax_host/AaxHost.h"
#include "testing/InProcessEntries.h"

namespace {

// Drives each component of a stub MIDI effect with side-chain through an in-process AAX host and
// counts the allocations made while its process procedure runs. The stub is configured before the
// module is loaded and described, since the catalogue comes from that description. Each component
// then gets its own instance, with transport, MIDI, side-chain and audio set before processing,
// and the stub's last snapshot shows that the inputs arrived.
TEST(AaxAllocation, ProcessProceduresAllocateNothing) {
  PluginDescription d = ZovStub::DefaultDescription();
  d.type = kPluginTypeMidiEffect;
  d.sideChain = true;
  ZovStub::Config config;
  config.descriptions.add(d);
  config.withParameters = true;
  ZovStub::Configure(config);
  std::string error;
  auto module = AaxHost::Module::fromEntryPoints(ZovTest::InProcessEntries(), error);
  ASSERT_TRUE(module) << error;
  AaxHost::Catalogue catalogue;
  ASSERT_EQ(module->describe(catalogue), AAX_SUCCESS);
  const auto& effect = catalogue.effects.at(0);
  std::vector<AAX_CMidiPacket> packets;
  // Positions repeat every 512 records, so packet 512 is back at 0 and the last, 1999, sits at
  // 463.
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
    // Declared after the set-up, whose vectors do allocate, so the count covers the process calls.
    const ZovTest::AllocationCounter allocations;
    // The batch holds one context, and batch + 1 marks its end.
    for (int block = 0; block < 20; ++block) component.process(batch, batch + 1);
    EXPECT_EQ(allocations.count(), 0);
    ZovStub::ProcessSnapshot s;
    ASSERT_TRUE(ZovStub::LastInstance()->lastProcess(s));
    EXPECT_TRUE(s.hasSideChain);
    // The 2000 queued packets must fill the record store exactly to its capacity, so the zero
    // count also covers a full store.
    EXPECT_EQ(s.midiCount, ZovStub::kMidiRecordCapacity);
  }
  ZovStub::ResetConfiguration();
}

}  // namespace
