// A plug-in that throws where a real one may (allocation in creation, set-up,
// state, processing): no exception may cross into the host, each call
// answers the protocol's error instead.
#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "host_adapters/vst3/Vst3Adapter.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"
#include "testing/ThrowingPlugin.h"

using namespace Vst3;

using ZovTest::gThrowingFaults;

// The test defines this function and CreatePluginInstance itself, so the framework's ordinary
// entry points lead to the throwing plug-in.
PluginDescriptionList GetPluginDescription() {
  PluginDescriptionList list;
  PluginDescription d;
  d.code = MakeFourCharCode("Thrw");
  d.name = "Thrower";
  d.vendor = "Test";
  d.versionText = "0";
  list.add(d);
  return list;
}

Framework::IPluginBase* CreatePluginInstance(Framework::HostServices*, uint32_t) {
  if (gThrowingFaults.onCreate) throw std::bad_alloc();
  return new ZovTest::ThrowingPlugin;
}

TEST(Vst3ThrowingPlugin, CreationThatThrowsAnswersNoObject) {
  // The flag is global to the test program. The check is an EXPECT, so the reset below is reached
  // even when it fails and later tests can create a plug-in.
  gThrowingFaults.onCreate = true;
  EXPECT_EQ(Vst3Adapter::create(nullptr), nullptr);
  gThrowingFaults.onCreate = false;
}

TEST(Vst3ThrowingPlugin, EveryCallAnswersAnErrorInsteadOfThrowing) {
  auto* adapter = static_cast<Vst3Adapter*>(static_cast<IAudioProcessor*>(Vst3Adapter::create(nullptr)));
  ASSERT_NE(adapter, nullptr);
  HostApplication host;
  ASSERT_EQ(adapter->initialize(&host), kResultOk);
  // Switched on after initialize has succeeded, so the failures below come from the calls under
  // test and not from preparing the adapter.
  gThrowingFaults.everywhere = true;
  ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
  EXPECT_NE(adapter->setupProcessing(&setup), kResultOk);
  EXPECT_NE(adapter->setActive(1), kResultOk);
  MemoryStream out;
  EXPECT_NE(adapter->getState(&out), kResultOk);
  MemoryStream in(std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9});
  EXPECT_NE(adapter->setState(&in), kResultOk);
  std::vector<float> l(64), r(64);
  float* channels[2] = {l.data(), r.data()};
  // One bus serves as input and output: processing is in place, 64 samples in each of two
  // channels, within the 512 announced in setup.
  AudioBusBuffers bus{};
  bus.numChannels = 2;
  bus.channelBuffers32 = channels;
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.numSamples = 64;
  data.numInputs = 1;
  data.numOutputs = 1;
  data.inputs = &bus;
  data.outputs = &bus;
  EXPECT_EQ(adapter->process(&data), kInternalError);
  gThrowingFaults.everywhere = false;
  // The same data must now succeed: an earlier exception may not leave the adapter stuck in a
  // failed state.
  EXPECT_EQ(adapter->process(&data), kResultOk);
  adapter->terminate();
  adapter->release();
}
