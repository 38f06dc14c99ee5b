// The per-sample paths of every block allocate nothing: the shared
// allocation counter watches them.

#include "analysis/ScopeDataProvider.h"
#include "analysis/InputFilterEngine.h"
#include "analysis/LevelMeters.h"
#include "analysis/NoteValues.h"
#include "analysis/SpectrumFrames.h"
#include "analysis/StereoCorrelation.h"
#include "analysis/TransientDetector.h"
#include "testing/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using ZovTest::AllocationCounter;

TEST(Allocation, PerSamplePathsAllocateNothing) {
  const int n = 4096;
  std::vector<float> a(n), b(n), o0(n), o1(n), p0(n), p1(n), marks(n), gate(n);
  for (int i = 0; i < n; ++i) {
    // Adding 0.4 at samples 0, 1000, 2000, 3000 and 4000 puts isolated jumps into an otherwise
    // smooth sine, so the detector and the envelopes also meet sudden peaks.
    a[i] = 0.6f * std::sin(0.05f * i) + (i % 1000 == 0 ? 0.4f : 0.0f);
    b[i] = 0.5f * std::cos(0.031f * i);
  }

  auto engine = std::make_unique<CInputFilterEngine>();
  engine->setHighPassFrequency(5000);
  engine->setLowPassFrequency(8000);  // glides: redesigns on the way
  CTransientDetector detector;
  PeakHoldEnvelope ess;
  SetUpEssEnvelope(ess, 44100.0f);
  CBiquadFilter biquad;
  biquad.setSampleRate(44100);
  biquad.setWidth(0.7f);
  biquad.setFrequency(1000.0f);
  CSlidingHistogram histogram;
  histogram.window = 1000;
  histogram.configure();
  CSlidingRms rms;
  rms.maximumWindow = 1000;
  rms.window = 500;
  rms.configure();
  auto provider = std::make_unique<CScopeSync>();
  provider->setLayerCount(6);
  provider->setPointCount(500);
  auto base = std::make_unique<Analysis::CMultiLayerScopeDataProvider>();
  base->setLayerCount(6);
  base->setPointCount(500);
  CSpectrumFrames spectrum;
  spectrum.setup(4096, 16);
  CStereoCorrelation correlation;
  Analysis::ScopeLayerInput in{2, 4, a.data(), b.data()};
  Analysis::ScopeLayerInput* inputs[6] = {&in, &in, &in, &in, &in, &in};
  const float* channels[5] = {a.data(), b.data(), a.data(), b.data(), a.data()};
  const CNoteValueList& notes = StandardNoteValueList();

  // The counter starts after the buffers, windows, layers and points are set up, since that work
  // may allocate. New set-up belongs above this line, or its allocations would be charged to the
  // loop.
  AllocationCounter counter;
  // Gathers the returned values so that the calls have a used result and one check at the end can
  // catch a NaN or an infinity from any of them.
  double sink = 0.0;
  for (int at = 0; at < n; at += 44) {
    // 4096 is 93 chunks of 44 and a rest of 4, so the last pass also runs a short chunk and stays
    // inside the buffers.
    const int k = std::min(44, n - at);
    // The six entries of inputs point to this one struct, so moving its two pointers advances the
    // six layers together.
    in.first = a.data() + at;
    in.second = b.data() + at;
    engine->process(a.data() + at, b.data() + at, o0.data() + at, o1.data() + at, p0.data() + at, p1.data() + at, k);
    biquad.process(a.data() + at, b.data() + at, o0.data() + at, o1.data() + at, static_cast<uint32_t>(k));
    sink += detector.scan(a.data() + at, b.data() + at, marks.data() + at, k);
    RunEssGate(*engine, ess, a.data() + at, b.data() + at, o0.data() + at, o1.data() + at, gate.data() + at, k);
    histogram.addSamples(a.data() + at, k);
    sink += rms.addSamples(a.data() + at, k);
    // at grows by 44, so it divides by 3 on every third pass: 10 is set at 0, 132 and 264, and -1
    // in between. Both values thus get exercised.
    provider->samplesToSync = at % 3 == 0 ? 10 : -1;
    provider->process(inputs, k);
    base->process(inputs, k);
    spectrum.processChunk(channels, k, nullptr);
    sink += correlation.smooth(correlation.computeCorrelation(a.data() + at, b.data() + at, k));
    // 44 leaves 8 when divided by 9, so the index runs 0, 8, 7, 6 and on, through the nine values.
    sink += NoteValueToMs(notes, at % 9, 120.0);
  }
  EXPECT_EQ(counter.count(), 0);
  EXPECT_TRUE(std::isfinite(sink));
}

}  // namespace
