// The AAX adapter with the host's audio thread processing while another
// host thread moves parameters, toggles the master bypass and saves and
// restores the state chunk (the adapter takes no lock of its own).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "plugin_framework/stub/StubPlugin.h"
#include "tools/aax_host/AaxHost.h"
#include "testing/InProcessEntries.h"

namespace {

TEST(AaxThreads, ProcessingRunsBesideParameterAndStateCalls) {
  ZovStub::Config config;
  config.withParameters = true;
  ZovStub::Configure(config);
  std::string error;
  auto module = AaxHost::Module::fromEntryPoints(ZovTest::InProcessEntries(), error);
  ASSERT_TRUE(module) << error;
  AaxHost::Catalogue catalogue;
  ASSERT_EQ(module->describe(catalogue), AAX_SUCCESS);
  const auto& effect = catalogue.effects.at(0);
  const auto* component = effect.component(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  AaxHost::Instance host(effect, *component);
  ASSERT_EQ(host.create(), AAX_SUCCESS);

  const std::vector<std::vector<float>> in(2, std::vector<float>(256, 0.25f));
  host.prepare(in, 256);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    void* batch[1] = {host.context()};
    while (!stop.load()) {
      component->process(batch, batch + 1);
      blocks.fetch_add(1);
    }
  });
  AaxHost::Instance::Chunk chunk;
  for (int i = 0; i < 200; ++i) {
    host.update("StubGain", (i % 10) / 10.0);
    host.update("MasterBypassID", i % 2);
    if (host.saveChunk(AAX_FourCC("qFRN"), chunk) == AAX_SUCCESS) host.restoreChunk(AAX_FourCC("qFRN"), chunk.data);
  }
  while (blocks.load() < 10) std::this_thread::yield();
  stop.store(true);
  audio.join();
  std::vector<std::vector<float>> out;
  host.collect(out, 256);
  EXPECT_EQ(out, in);
  ZovStub::ResetConfiguration();
}

}  // namespace
