// Framework costs on the paths a host drives: a parameter change with its
// listener pass (host automation, possibly on the audio thread), the
// parameter chunk written and read for N parameters (state save/restore),
// and a channel-buffer copy of one block.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "plugin_framework/ChannelBuffer.h"
#include "plugin_framework/ParameterProperty.h"
#include "plugin_framework/PropertyManager.h"

namespace {

// Handing the value to DoNotOptimize keeps the compiler from dropping the read, so a notification
// costs at least one getValue.
struct Sink : Framework::ParameterChangeListener {
  void parameterChanged(Framework::IPluginParameter* p) override { benchmark::DoNotOptimize(p->getValue()); }
};

void BM_SetNormalizedWithListeners(benchmark::State& state) {
  Framework::ParameterProperty p;
  p.max = 100.0f;
  p.skew = 1.0f;
  // The vector gets its full size before any address is registered; growing it afterwards could
  // move the sinks and leave the parameter with dangling pointers.
  std::vector<Sink> sinks(static_cast<size_t>(state.range(0)));
  for (Sink& s : sinks) p.addListener(&s, false);
  float n = 0.0f;
  for (auto _ : state) {
    // Each call gets a value different from the last; the sweep restarts at 0 on the call after n
    // passes 1, roughly every thousand calls.
    n = n > 1.0f ? 0.0f : n + 0.001f;
    p.setNormalizedValue(n);
  }
}
BENCHMARK(BM_SetNormalizedWithListeners)->Arg(0)->Arg(1)->Arg(4);

void Fill(Framework::CPropertyManager& m, int count) {
  for (int i = 0; i < count; ++i) {
    Framework::ParameterDefinition d;
    d.key = "Parameter" + std::to_string(i);
    d.max = 10.0f;
    // Start values cycle through 0 to 9, below the maximum of 10: parameter 13 starts at 3.
    d.initialValue = static_cast<float>(i % 10);
    d.id = i;
    m.createParameter(d);
  }
}

void BM_GetChunk(benchmark::State& state) {
  Framework::CPropertyManager m;
  Fill(m, static_cast<int>(state.range(0)));
  void* data = nullptr;
  for (auto _ : state) benchmark::DoNotOptimize(m.getChunk(&data));
}
BENCHMARK(BM_GetChunk)->Arg(26)->Arg(256);

void BM_ReadChunk(benchmark::State& state) {
  Framework::CPropertyManager m;
  Fill(m, static_cast<int>(state.range(0)));
  void* data = nullptr;
  const int size = m.getChunk(&data);
  // Copied once, outside the timed loop, so setChunk reads a buffer owned here and not the memory
  // getChunk handed out.
  const std::vector<uint8_t> chunk(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
  for (auto _ : state) m.setChunk(chunk.data(), size, nullptr);
}
BENCHMARK(BM_ReadChunk)->Arg(26)->Arg(256);

void BM_ChannelBufferCopyIn(benchmark::State& state) {
  const int frames = static_cast<int>(state.range(0));
  Framework::CNChannelBuffer buffer;
  buffer.resize(static_cast<uint32_t>(frames), 2);
  std::vector<float> left(static_cast<size_t>(frames), 0.5f), right(static_cast<size_t>(frames), -0.5f);
  float* source[2] = {left.data(), right.data()};
  for (auto _ : state) {
    buffer.copyIn(source, 2, frames);
    benchmark::DoNotOptimize(buffer.channels[0][0]);
  }
  // Items are single samples: 256 frames in 2 channels count as 512 per iteration, which makes
  // rates comparable across block sizes.
  state.SetItemsProcessed(state.iterations() * frames * 2);
}
BENCHMARK(BM_ChannelBufferCopyIn)->Arg(256)->Arg(4096)->Arg(32768);

}  // namespace
