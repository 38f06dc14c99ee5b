// The VST 3 adapter's block path: host buffers in, the plug-in's process,
// host buffers out, with and without a parameter change per block. The stub
// plug-in only copies, so this measures the adapter's own work.
#include <benchmark/benchmark.h>

#include <vector>

#include "host_adapters/vst3/Vst3Adapter.h"
#include "platform/vst3/Vst3HostObjects.h"
#include "plugin_framework/stub/StubPlugin.h"

using namespace Vst3;

namespace {

void ProcessBlock(benchmark::State& state, bool withChange) {
  const int frames = static_cast<int>(state.range(0));
  ZovStub::Config config;
  config.withParameters = true;
  ZovStub::Configure(config);
  auto* adapter = static_cast<Vst3Adapter*>(static_cast<IAudioProcessor*>(Vst3Adapter::create(nullptr)));
  HostApplication host;
  adapter->initialize(&host);
  ProcessSetup setup{kRealtime, kSample32, frames, 48000.0};
  adapter->setupProcessing(&setup);
  adapter->setActive(1);
  std::vector<float> inL(static_cast<size_t>(frames), 0.25f), inR(static_cast<size_t>(frames), -0.25f);
  std::vector<float> outL(static_cast<size_t>(frames)), outR(static_cast<size_t>(frames));
  float* ins[2] = {inL.data(), inR.data()};
  float* outs[2] = {outL.data(), outR.data()};
  AudioBusBuffers in{}, out{};
  in.numChannels = out.numChannels = 2;
  in.channelBuffers32 = ins;
  out.channelBuffers32 = outs;
  ParameterChanges changes;
  ProcessContext pc{};
  pc.tempo = 120.0;
  ProcessData data{};
  data.symbolicSampleSize = kSample32;
  data.numSamples = frames;
  data.numInputs = data.numOutputs = 1;
  data.inputs = &in;
  data.outputs = &out;
  data.processContext = &pc;
  if (withChange) {
    changes.add(0, 0, 0.5);
    data.inputParameterChanges = &changes;
  }
  double v = 0.0;
  for (auto _ : state) {
    if (withChange) {
      // A new value each block, so the change reaches the plug-in.
      v = v > 0.9 ? 0.0 : v + 0.01;
      changes.clear();
      changes.add(0, 0, v);
    }
    adapter->process(&data);
    benchmark::DoNotOptimize(outL.data());
  }
  state.SetItemsProcessed(state.iterations() * frames);
  adapter->terminate();
  adapter->release();
  ZovStub::ResetConfiguration();
}

void BM_Vst3Process(benchmark::State& state) { ProcessBlock(state, false); }
void BM_Vst3ProcessWithParameterChange(benchmark::State& state) { ProcessBlock(state, true); }

}  // namespace

BENCHMARK(BM_Vst3Process)->RangeMultiplier(4)->Range(256, 32768);
BENCHMARK(BM_Vst3ProcessWithParameterChange)->RangeMultiplier(4)->Range(256, 32768);
