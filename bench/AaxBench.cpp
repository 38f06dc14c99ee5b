// The AAX process routine per block: context, channel arrays and transport
// on the stack, no audio copied by the adapter (the stub plug-in's own
// pass-through copy is what remains), for every stem layout.
#include <benchmark/benchmark.h>

#include "tools/aax_host/AaxHost.h"
#include "testing/InProcessEntries.h"

namespace {

// Setup runs before the timed loop, so only the component's process routine is measured. A failed
// step is reported through SkipWithError and ends the run.
void ProcessLayout(benchmark::State& state, int32_t in, int32_t out) {
  std::string error;
  auto module = AaxHost::Module::fromEntryPoints(ZovTest::InProcessEntries(), error);
  AaxHost::Catalogue catalogue;
  if (!module || module->describe(catalogue) != AAX_SUCCESS) {
    state.SkipWithError("module");
    return;
  }
  const auto& effect = catalogue.effects.at(0);
  const auto* component = effect.component(in, out);
  AaxHost::Instance host(effect, *component);
  if (host.create() != AAX_SUCCESS) {
    state.SkipWithError("create");
    return;
  }
  const int32_t frames = int32_t(state.range(0));
  host.setTransport({120.0, true, 0});
  // One buffer per input channel, each holding frames samples of 0.5.
  host.prepare(std::vector<std::vector<float>>(size_t(host.inputChannels()), std::vector<float>(size_t(frames), 0.5f)),
               frames);
  // A batch of one context; process receives it as a begin and end pointer, so batch + 1 is one
  // past the last entry.
  void* batch[1] = {host.context()};
  for (auto _ : state) {
    component->process(batch, batch + 1);
    benchmark::ClobberMemory();
  }
  // Counts output channels only: 256 frames to stereo are 256 * 4 * 2 = 2048 bytes per iteration,
  // for mono input too.
  state.SetBytesProcessed(int64_t(state.iterations()) * frames * int64_t(sizeof(float)) *
                          AAX_STEM_FORMAT_CHANNEL_COUNT(out));
}

void BM_AaxProcessStereo(benchmark::State& s) { ProcessLayout(s, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo); }
void BM_AaxProcessMonoToStereo(benchmark::State& s) { ProcessLayout(s, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo); }
void BM_AaxProcessMono(benchmark::State& s) { ProcessLayout(s, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono); }

// The block sizes are 256, 1024, 4096, 16384 and the upper limit 32768, which is added although it
// breaks the factor of four.
BENCHMARK(BM_AaxProcessStereo)->RangeMultiplier(4)->Range(256, 32768);
BENCHMARK(BM_AaxProcessMonoToStereo)->RangeMultiplier(4)->Range(256, 32768);
BENCHMARK(BM_AaxProcessMono)->RangeMultiplier(4)->Range(256, 32768);

}  // namespace
