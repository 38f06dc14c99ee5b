// The audio thread processes host parameter changes while the GUI thread
// runs edit gestures and the host reads values and the tempo: every field the
// two share must be safe to touch at once (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host_adapters/vst3/Vst3Adapter.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "plugin_framework/stub/StubPlugin.h"

using namespace Vst3;

TEST(Vst3AdapterThreads, ProcessWhileTheEditorAutomates) {
  ZovStub::Config config;
  config.withParameters = true;
  ZovStub::Configure(config);
  auto* adapter = static_cast<Vst3Adapter*>(static_cast<IAudioProcessor*>(Vst3Adapter::create(nullptr)));
  ASSERT_NE(adapter, nullptr);
  HostApplication host;
  ComponentHandler handler;
  ASSERT_EQ(adapter->initialize(&host), kResultOk);
  adapter->setComponentHandler(&handler);
  ProcessSetup setup{kRealtime, kSample32, 256, 48000.0};
  ASSERT_EQ(adapter->setupProcessing(&setup), kResultOk);
  adapter->setActive(1);
  Framework::HostServices* callback = adapter;

  std::atomic<bool> done{false};
  std::thread audio([&] {
    std::vector<float> l(256), r(256);
    float* channels[2] = {l.data(), r.data()};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers32 = channels;
    ProcessContext pc{};
    pc.tempo = 120.0;
    ParameterChanges changes;
    for (int i = 0; i < 3000; ++i) {
      changes.clear();
      changes.add(static_cast<ParamID>(i % 3), 0, (i % 100) / 100.0);
      ProcessData data{};
      data.symbolicSampleSize = kSample32;
      data.numSamples = 256;
      data.numInputs = 1;
      data.numOutputs = 1;
      data.inputs = &bus;
      data.outputs = &bus;
      data.inputParameterChanges = &changes;
      data.processContext = &pc;
      pc.tempo = 100.0 + i % 50;
      adapter->process(&data);
    }
    done = true;
  });
  // At least one round even when the audio thread is already through
  // (a busy machine may schedule it first).
  double sink = 0;
  do {
    callback->beginEdit(1);
    callback->automate(1, 0.5f);
    callback->endEdit(1);
    sink += adapter->getParamNormalized(0) + callback->getTempo();
  } while (!done);
  audio.join();
  EXPECT_GT(sink, 0.0);
  adapter->setActive(0);
  adapter->terminate();
  adapter->release();
  ZovStub::ResetConfiguration();
}
