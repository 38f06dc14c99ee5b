// A plug-in that throws where a real one may (allocation in creation, set-up,
// state, processing): no exception may cross into the host, each call
// answers the protocol's error instead.
#include <gtest/gtest.h>

#include <new>

#include "host_adapters/vst3/Doruv_VST3.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/PluginInterfaces.h"

using namespace Vst3;

namespace {

bool gThrowOnCreate = false;
bool gThrowEverywhere = false;

void MaybeThrow() {
  if (gThrowEverywhere) throw std::bad_alloc();
}

class ThrowingPlugin : public Doruv::IPluginBase {
 public:
  void process(Doruv::IProcessContext*) override { MaybeThrow(); }
  void onParameterChanged(Doruv::IPluginParameter*, double, uint8_t) override {}
  int32_t getParameterCount() override { return 0; }
  Doruv::IPluginParameter* getParameter(int32_t) override { return nullptr; }
  void setSampleRate(double) override { MaybeThrow(); }
  void setBlockSize(int32_t) override { MaybeThrow(); }
  int32_t getState(void** data) override {
    MaybeThrow();
    *data = bytes;
    return 4;
  }
  void setState(const void*, int32_t) override { MaybeThrow(); }
  void setBypass(bool) override {}
  void reset() override { MaybeThrow(); }
  Doruv::IPluginEditor* getEditor() override { return nullptr; }
  int32_t getLatency() override { return 0; }
  void processMidiEvents(std::vector<MidiEventRecord>*) override { MaybeThrow(); }
  bool getInputName(int32_t, Core::IString&) override { return false; }
  bool getOutputName(int32_t, Core::IString&) override { return false; }
  uint8_t bytes[4] = {1, 2, 3, 4};
};

}  // namespace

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

Doruv::IPluginBase* CreatePluginInstance(Doruv::DoruvCallback*, uint32_t) {
  if (gThrowOnCreate) throw std::bad_alloc();
  return new ThrowingPlugin;
}

TEST(Vst3ThrowingPlugin, CreationThatThrowsAnswersNoObject) {
  gThrowOnCreate = true;
  EXPECT_EQ(Doruv_VST3::create(nullptr), nullptr);
  gThrowOnCreate = false;
}

TEST(Vst3ThrowingPlugin, EveryCallAnswersAnErrorInsteadOfThrowing) {
  auto* adapter = static_cast<Doruv_VST3*>(static_cast<IAudioProcessor*>(Doruv_VST3::create(nullptr)));
  ASSERT_NE(adapter, nullptr);
  HostApplication host;
  ASSERT_EQ(adapter->initialize(&host), kResultOk);
  gThrowEverywhere = true;
  ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
  EXPECT_NE(adapter->setupProcessing(&setup), kResultOk);
  EXPECT_NE(adapter->setActive(1), kResultOk);
  MemoryStream out;
  EXPECT_NE(adapter->getState(&out), kResultOk);
  MemoryStream in(std::vector<uint8_t>{4, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9});
  EXPECT_NE(adapter->setState(&in), kResultOk);
  std::vector<float> l(64), r(64);
  float* channels[2] = {l.data(), r.data()};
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
  gThrowEverywhere = false;
  EXPECT_EQ(adapter->process(&data), kResultOk);
  adapter->terminate();
  adapter->release();
}
