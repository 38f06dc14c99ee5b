// The real FFT alone, side by side with the references: our transform on
// each code path, FFTW's single-precision real transform (measured plan)
// and kissfft (the transform the analysis used before). FFTW is GPL: it is
// linked into this benchmark only, never into the plug-in.
//
// BM_RealFft/<N>/<path: 0 scalar, 1 SSE2, 2 AVX2>, BM_Fftw/<N>,
// BM_KissFft/<N>: one forward transform of N points (the 1/N scale
// included for ours, as the analysis uses it). BM_WindowedDb/<N>/<path>:
// the analysis' transform, a windowed frame from a ring in two pieces
// straight to decibels, with warm caches, cold ones (BM_WindowedDbCold) and
// after a sleep (BM_WindowedDbAfterSleep); BM_PowerToDb/<bins>/<path>: the
// decibel pass alone.
#include <benchmark/benchmark.h>
#include <fftw3.h>
#include <kiss_fftr.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "platform/fft/RealFft.h"

namespace {

std::vector<float> Input(int n) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = std::sin(0.01f * static_cast<float>(i)) + 0.3f * std::cos(1.7f * i);
  return x;
}

void SizeArgs(benchmark::internal::Benchmark* b) {
  for (int n = 2048; n <= 65536; n *= 2) b->Arg(n);
}

// The instruction set a benchmark's second argument asks for, or false
// (the run skipped) when this processor lacks it.
bool PathOf(benchmark::State& state, Platform::SimdLevel& level) {
  level = static_cast<Platform::SimdLevel>(state.range(1));
  if (level <= Platform::BestSimdLevel()) return true;
  state.SkipWithError("path not available on this processor");
  return false;
}

void BM_RealFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Platform::SimdLevel level;
  if (!PathOf(state, level)) return;
  Platform::RealFft fft;
  fft.init(n, level);
  const std::vector<float> x = Input(n);
  std::vector<float> out(static_cast<size_t>(n + 2));
  for (auto _ : state) {
    fft.forward(x.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RealFft)->ArgsProduct({{2048, 4096, 8192, 16384, 32768, 65536}, {0, 1, 2}});

void BM_Fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  float* in = fftwf_alloc_real(static_cast<size_t>(n));
  fftwf_complex* out = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
  fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_MEASURE);
  const std::vector<float> x = Input(n);
  for (int i = 0; i < n; ++i) in[i] = x[i];
  for (auto _ : state) {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(plan);
  fftwf_free(out);
  fftwf_free(in);
}
BENCHMARK(BM_Fftw)->Apply(SizeArgs);

void BM_KissFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
  const std::vector<float> x = Input(n);
  std::vector<kiss_fft_cpx> out(static_cast<size_t>(n / 2 + 1));
  for (auto _ : state) {
    kiss_fftr(cfg, x.data(), out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  kiss_fftr_free(cfg);
}
BENCHMARK(BM_KissFft)->Apply(SizeArgs);

// The analysis' call: a Hann-windowed frame of n points from a ring whose
// seam lies a third into the frame, straight to decibels.
struct WindowedDbCall {
  explicit WindowedDbCall(int size) : n(size), ring(Input(size)), window(static_cast<size_t>(size)),
                                      out(static_cast<size_t>(size / 2 + 1)) {
    for (int i = 0; i < n; ++i) window[i] = 0.5f - 0.5f * std::cos(6.2831853f * static_cast<float>(i) / n);
  }
  bool init(benchmark::State& state) {
    Platform::SimdLevel level;
    return PathOf(state, level) && fft.init(n, level);
  }
  void run() {
    const int fill = n / 3;
    fft.forwardWindowedDb(ring.data() + fill, n - fill, ring.data(), window.data(), 24.0f, -192.0f, out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  int n;
  Platform::RealFft fft;
  std::vector<float> ring, window, out;
};

void BM_WindowedDb(benchmark::State& state) {
  WindowedDbCall call(static_cast<int>(state.range(0)));
  if (!call.init(state)) return;
  for (auto _ : state) call.run();
}
BENCHMARK(BM_WindowedDb)->ArgsProduct({{2048, 16384, 65536}, {1, 2}});

// The same call with the caches cold: between calls the thread writes over
// <evict> KB of other memory (2048: the core's own caches; 65536: the
// shared cache too).
void BM_WindowedDbCold(benchmark::State& state) {
  WindowedDbCall call(static_cast<int>(state.range(0)));
  if (!call.init(state)) return;
  std::vector<char> other(static_cast<size_t>(state.range(2)) * 1024);
  for (auto _ : state) {
    state.PauseTiming();
    for (size_t i = 0; i < other.size(); i += 64) other[i] = static_cast<char>(other[i] + 1);
    benchmark::ClobberMemory();
    state.ResumeTiming();
    call.run();
  }
}
BENCHMARK(BM_WindowedDbCold)->ArgNames({"n", "path", "evict"})->ArgsProduct({{16384}, {2}, {2048, 65536}});

// The call as the worker makes it, after sleeping <sleep> ms (wall time of
// the first call; second_us: the call right after it).
void BM_WindowedDbAfterSleep(benchmark::State& state) {
  WindowedDbCall call(static_cast<int>(state.range(0)));
  if (!call.init(state)) return;
  double second = 0.0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(state.range(2)));
    const auto t0 = std::chrono::steady_clock::now();
    call.run();
    const auto t1 = std::chrono::steady_clock::now();
    call.run();
    const auto t2 = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    second += std::chrono::duration<double, std::micro>(t2 - t1).count();
  }
  state.counters["second_us"] = second / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WindowedDbAfterSleep)
    ->ArgNames({"n", "path", "sleep"})
    ->ArgsProduct({{16384}, {2}, {0, 1, 5, 20}})
    ->UseManualTime()
    ->Iterations(200);

void BM_PowerToDb(benchmark::State& state) {
  const int bins = static_cast<int>(state.range(0));
  Platform::SimdLevel level;
  if (!PathOf(state, level)) return;
  const std::vector<float> ccs = Input(2 * bins);
  std::vector<float> out(static_cast<size_t>(bins));
  for (auto _ : state) {
    Platform::PowerToDb(ccs.data(), bins, 24.0f, -192.0f, out.data(), level);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PowerToDb)->ArgsProduct({{8193}, {1, 2}});

}  // namespace
