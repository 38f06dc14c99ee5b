// Analysis blocks: nanoseconds per stereo sample (frame) for each block in
// chunks of 1 ms, and the time of one spectrum frame for N = 2048..65536.

#include "analysis/ScopeDataProvider.h"
#include "analysis/InputFilterEngine.h"
#include "analysis/LevelMeters.h"
#include "analysis/SpectrumFrames.h"
#include "analysis/StereoCorrelation.h"
#include "analysis/TransientDetector.h"
#include "platform/fft/RealFft.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kFrames = 1 << 14;

// Outputs have their own buffers, so the input stays the same from one iteration to the next.
struct Stereo {
  explicit Stereo(int n = kFrames)
      : left(static_cast<size_t>(n)),
        right(static_cast<size_t>(n)),
        outLeft(static_cast<size_t>(n)),
        outRight(static_cast<size_t>(n)) {
    for (int i = 0; i < n; ++i) {
      // A single-sample jump of 0.4 rides on the sine every 3000 frames, six in 16384 frames; the
      // peak stays within 0.9.
      left[static_cast<size_t>(i)] = 0.5f * std::sin(0.0713f * i) + (i % 3000 == 0 ? 0.4f : 0.0f);
      right[static_cast<size_t>(i)] = 0.4f * std::sin(0.1127f * i);
    }
  }
  std::vector<float> left, right, outLeft, outRight;
};

// Reports the time per stereo frame.
void PerFrame(benchmark::State& state, int64_t framesPerIteration) {
  // The rate flag scales the count by the iterations and divides by the time; kInvert turns frames
  // per second into seconds per frame. 16384 frames in 16.384 microseconds thus show as 1 ns.
  state.counters["time_per_frame"] =
      benchmark::Counter(static_cast<double>(framesPerIteration),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetItemsProcessed(state.iterations() * framesPerIteration);
}

// Runs fn(offset, count) over kFrames in chunks of trunc(rate / 1000).
template <class Fn>
void Chunked(int rate, Fn&& fn) {
  // Gives 44 frames at 44100 Hz and 192 at 192000 Hz. The minimum of 1 keeps the loop advancing
  // for rates below 1000. The last chunk is cut to fit: at 44 frames, 372 chunks cover 16368 and
  // 16 remain.
  const int chunk = std::max(1, rate / 1000);
  for (int at = 0; at < kFrames; at += chunk) fn(at, std::min(chunk, kFrames - at));
}

// The filter engine on the male 'Ess' band, 5000 to 8000 Hz.
std::unique_ptr<CInputFilterEngine> MaleEssBand(int rate) {
  auto e = std::make_unique<CInputFilterEngine>();
  e->setSampleRate(static_cast<float>(rate));
  e->setHighPassFrequency(5000);
  e->setLowPassFrequency(8000);
  // Comes last, once the rate and both corner frequencies are set.
  e->jumpToTargets();
  return e;
}

void BM_Biquad(benchmark::State& state) {
  Stereo s;
  CBiquadFilter f;
  f.setSampleRate(44100);
  f.setBandwidthMode(true);
  f.setWidth(1.02f);
  f.setGain(3.0f);
  f.setFrequency(5000.0f);
  f.setType(CBiquadFilter::kPeaking);
  for (auto _ : state) {
    f.process(s.left.data(), s.right.data(), s.outLeft.data(), s.outRight.data(), kFrames);
    benchmark::DoNotOptimize(s.outLeft.data());
  }
  PerFrame(state, kFrames);
}
BENCHMARK(BM_Biquad);

void BM_SlopeFilterStereo(benchmark::State& state) {
  Stereo s;
  // Each filter handles one channel and has its own state, so a stereo frame costs two process
  // calls and the reported time covers both.
  auto l = std::make_unique<CSlopeFilter>(8);
  auto r = std::make_unique<CSlopeFilter>(8);
  for (CSlopeFilter* f : {l.get(), r.get()}) {
    f->setMode(static_cast<int>(state.range(1)));
    f->setSlope(static_cast<int>(state.range(0)));
    f->setCutoff(5000.0);
  }
  for (auto _ : state) {
    l->process(s.left.data(), s.outLeft.data(), kFrames);
    r->process(s.right.data(), s.outRight.data(), kFrames);
    benchmark::DoNotOptimize(s.outLeft.data());
  }
  PerFrame(state, kFrames);
}
// Four slopes times two modes make eight runs; range(0) is the slope and range(1) the mode.
BENCHMARK(BM_SlopeFilterStereo)->ArgNames({"slope", "highpass"})->ArgsProduct({{12, 24, 48, 96}, {0, 1}});

void BM_InputFilterEngine(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  Stereo s;
  auto e = MaleEssBand(rate);
  for (auto _ : state) {
    // The whole buffer goes through in one call, so the rate argument changes the filter setup but
    // not the call size, unlike in the chunked benchmarks.
    e->process(s.left.data(), s.right.data(), s.outLeft.data(), s.outRight.data(), nullptr, nullptr, kFrames);
    benchmark::DoNotOptimize(s.outLeft.data());
  }
  PerFrame(state, kFrames);
}
BENCHMARK(BM_InputFilterEngine)->ArgName("rate")->Arg(44100)->Arg(192000);

void BM_Meters(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  Stereo s;
  CSlidingHistogram h[2];
  CSlidingRms r[2];
  // Each channel has its own histogram and RMS window, and configure() is called after the plain
  // fields have been assigned.
  for (int c = 0; c < 2; ++c) {
    h[c].sampleRate = static_cast<float>(rate);
    h[c].window = 1000;
    h[c].configure();
    r[c].sampleRate = static_cast<float>(rate);
    r[c].maximumWindow = 1000;
    r[c].window = 500;
    r[c].configure();
  }
  for (auto _ : state) {
    Chunked(rate, [&](int at, int n) {
      h[0].addSamples(s.left.data() + at, n);
      h[1].addSamples(s.right.data() + at, n);
      benchmark::DoNotOptimize(r[0].addSamples(s.left.data() + at, n));
      benchmark::DoNotOptimize(r[1].addSamples(s.right.data() + at, n));
    });
  }
  PerFrame(state, kFrames);
}
BENCHMARK(BM_Meters)->ArgName("rate")->Arg(44100)->Arg(192000);

void BM_TransientDetector(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  Stereo s;
  CTransientDetector d;
  d.sensitivity = 0.4875f;
  d.setSampleRate(static_cast<float>(rate));
  for (auto _ : state) {
    Chunked(rate, [&](int at, int n) {
      // outLeft serves as the buffer for the marks, at the same offset as the input.
      benchmark::DoNotOptimize(d.scan(s.left.data() + at, s.right.data() + at, s.outLeft.data() + at, n));
    });
  }
  PerFrame(state, kFrames);
}
BENCHMARK(BM_TransientDetector)->ArgName("rate")->Arg(44100)->Arg(192000);

void BM_EssGate(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  Stereo s;
  auto e = MaleEssBand(rate);
  PeakHoldEnvelope env;
  SetUpEssEnvelope(env, static_cast<float>(rate));
  std::vector<float> gate(kFrames);
  for (auto _ : state) {
    Chunked(rate, [&](int at, int n) {
      // Times the band filters and the envelope together. All five pointers move on by the same
      // offset, while the state of e and env carries over from chunk to chunk.
      RunEssGate(*e, env, s.left.data() + at, s.right.data() + at, s.outLeft.data() + at, s.outRight.data() + at,
                 gate.data() + at, n);
    });
    benchmark::DoNotOptimize(gate.data());
  }
  PerFrame(state, kFrames);
}
BENCHMARK(BM_EssGate)->ArgName("rate")->Arg(44100)->Arg(192000);

void BM_ScopePush(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  Stereo s;
  auto p = std::make_unique<CScopeSync>();
  p->setLayerCount(6);
  p->setPointCount(1000);
  p->setSampleRate(static_cast<float>(rate));
  p->setTimeMs(static_cast<float>(state.range(1)));
  Analysis::ScopeLayerInput both{2, 4, nullptr, nullptr}, one{1, 0, nullptr, nullptr};
  // Six entries to match setLayerCount(6). Layers 1 to 5 point to the same input object, so
  // setting one.first once per chunk moves all five.
  Analysis::ScopeLayerInput* inputs[6] = {&both, &one, &one, &one, &one, &one};
  for (auto _ : state) {
    Chunked(rate, [&](int at, int n) {
      // process takes no offset, so the pointers must be moved to the chunk before each call.
      both.first = one.first = s.left.data() + at;
      both.second = s.right.data() + at;
      p->process(inputs, n);
    });
  }
  PerFrame(state, kFrames);
}
BENCHMARK(BM_ScopePush)->ArgNames({"rate", "ms"})->ArgsProduct({{44100, 192000}, {5, 200}});

void BM_Correlation(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  Stereo s;
  CStereoCorrelation c;
  c.setSampleRate(static_cast<float>(rate));
  for (auto _ : state) {
    Chunked(rate, [&](int at, int n) {
      // Most chunks only add to the history: at 44100 Hz a block of 2048 needs about 47 chunks of
      // 44. The time per frame therefore averages cheap calls with the few that compute a block,
      // while smooth runs on every chunk.
      benchmark::DoNotOptimize(c.smooth(c.computeCorrelation(s.left.data() + at, s.right.data() + at, n)));
    });
  }
  PerFrame(state, kFrames);
}
BENCHMARK(BM_Correlation)->ArgName("rate")->Arg(44100)->Arg(192000);

// One forward transform.
void BM_RealFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Platform::RealFft fft;
  fft.init(n);
  // Room for n / 2 + 1 complex bins as pairs of floats: 2048 samples give 1025 bins, or 2050
  // floats.
  std::vector<float> in(static_cast<size_t>(n)), out(static_cast<size_t>(n) + 2);
  for (int i = 0; i < n; ++i) in[static_cast<size_t>(i)] = std::sin(0.01f * i);
  for (auto _ : state) {
    fft.forward(in.data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
// Six sizes, doubling from 2048 to 65536. The time shown is for a whole transform, since no
// per-frame counter is set.
BENCHMARK(BM_RealFft)->ArgName("N")->RangeMultiplier(2)->Range(2048, 65536);

// One spectrum frame pair (Mid and Side): ring copy, window, transform, dB.
void BM_SpectrumFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  CSpectrumFrames s;
  s.setup(n, 1);
  std::vector<float> data(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) data[static_cast<size_t>(i)] = std::sin(0.01f * i);
  // All five channels read the same buffer, so their content is identical and only one input array
  // is touched.
  const float* channels[5] = {data.data(), data.data(), data.data(), data.data(), data.data()};
  // Each call passes n new samples, a full transform length, so the time is that of one frame pair
  // and not an average over calls that merely collect samples.
  for (auto _ : state) benchmark::DoNotOptimize(s.processChunk(channels, n, nullptr));
}
BENCHMARK(BM_SpectrumFrame)->ArgName("N")->RangeMultiplier(2)->Range(2048, 65536);

}  // namespace
