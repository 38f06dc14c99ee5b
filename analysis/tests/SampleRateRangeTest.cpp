// Every block at every rate a host can set: lengths stay at least 1, nothing
// hangs, nothing reads or writes outside its buffers (the sanitizer build
// runs this too), and the outputs stay finite.

#include "analysis/ScopeDataProvider.h"
#include "analysis/InputFilterEngine.h"
#include "analysis/LevelMeters.h"
#include "analysis/SpectrumFrames.h"
#include "analysis/StereoCorrelation.h"
#include "analysis/TransientDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// At the lowest rates a window of a millisecond is far less than one sample, which is where a
// length could drop to 0.
const float kRates[] = {1, 2, 7, 100, 500, 8000, 22050, 44100, 96000, 192000, 384000};

// The samples are the same for every rate. The spike every 500 samples gives the detectors an
// onset, and the peak stays within 0.7 + 0.3 = 1.
std::vector<float> Signal(int n, float rate) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    x[static_cast<size_t>(i)] = 0.7f * static_cast<float>(std::sin(0.37 * i)) + (i % 500 == 0 ? 0.3f : 0.0f);
  (void)rate;
  return x;
}

bool AllFinite(const std::vector<float>& x) {
  for (float v : x)
    if (!std::isfinite(v)) return false;
  return true;
}

TEST(SampleRateRange, FiltersAndDetectors) {
  auto engine = std::make_unique<CInputFilterEngine>();
  // Engine, detector and envelope live across the whole rate loop, so each rate change also meets
  // state left by the previous rate.
  CTransientDetector detector;
  PeakHoldEnvelope ess;
  for (float rate : kRates) {
    const int n = 3000;
    const std::vector<float> a = Signal(n, rate);
    std::vector<float> o0(n), o1(n), markers(n), gate(n);
    engine->setSampleRate(rate);
    EXPECT_GE(engine->chunkLength, 1);
    // These cutoffs do not follow the rate: at 1 Hz, 5000 lies far above half the rate and the
    // filters must still stay finite.
    for (float f : {5000.0f, 7000.0f}) {
      engine->setHighPassFrequency(f);
      engine->setLowPassFrequency(f + 3000.0f);
      engine->jumpToTargets();
      engine->process(a.data(), a.data(), o0.data(), o1.data(), nullptr, nullptr, n);
      EXPECT_TRUE(AllFinite(o0)) << rate;
    }
    // There is no jump after these new targets, so the cutoffs move while process runs.
    engine->setLowPassFrequency(22050);
    engine->setHighPassFrequency(0);
    engine->process(a.data(), a.data(), o0.data(), o1.data(), o1.data(), o0.data(), n);  // gliding
    EXPECT_TRUE(AllFinite(o0)) << rate;

    detector.setSampleRate(rate);
    detector.reset();
    EXPECT_GE(detector.maximumEnvelope.length, 1);
    detector.scan(a.data(), a.data(), markers.data(), n);
    // The envelope is set up for the current rate before the gate uses it; the engine keeps the
    // targets set above.
    SetUpEssEnvelope(ess, rate);
    RunEssGate(*engine, ess, a.data(), a.data(), o0.data(), o1.data(), gate.data(), n);
    EXPECT_TRUE(AllFinite(gate)) << rate;
  }
}

TEST(SampleRateRange, MetersProviderSpectrumCorrelation) {
  for (float rate : kRates) {
    const int n = 4000;
    const std::vector<float> a = Signal(n, rate);
    CSlidingHistogram histogram;
    histogram.sampleRate = rate;
    histogram.window = 1000;
    histogram.configure();
    EXPECT_GE(histogram.length, 1u);
    histogram.addSamples(a.data(), n);
    CSlidingRms rms;
    rms.sampleRate = rate;
    rms.maximumWindow = 1000;
    // One millisecond at 500 Hz is half a sample, yet the length must come out as at least 1.
    rms.window = 1;
    rms.configure();
    EXPECT_GE(rms.length, 1);
    EXPECT_TRUE(std::isfinite(rms.addSamples(a.data(), n)));

    // Runs the plain provider and then CScopeSync through the same base pointer; the sync settings
    // are made before the move, while the derived type is still at hand.
    for (int variant = 0; variant < 2; ++variant) {
      std::unique_ptr<Analysis::CMultiLayerScopeDataProvider> p;
      if (variant == 0) {
        p = std::make_unique<Analysis::CMultiLayerScopeDataProvider>();
      } else {
        auto s = std::make_unique<CScopeSync>();
        s->setSyncEnabled(true);
        s->samplesToSync = 17;
        p = std::move(s);
      }
      p->setLayerCount(6);
      p->setPointCount(1000);
      p->setSampleRate(rate);
      // The extremes for 1000 points: at 1 Hz, 0.25 ms is a tiny part of one sample, while at
      // 384000 Hz, 32000 ms is 12288000 samples, or 12288 per point.
      for (float ms : {0.25f, 200.0f, 32000.0f}) {
        p->setTimeMs(ms);
        // The layers take writable pointers, so each run gets its own copy and the source signal
        // stays intact.
        std::vector<float> data = a;
        Analysis::ScopeLayerInput in{2, 4, data.data(), data.data()};
        Analysis::ScopeLayerInput* inputs[6] = {&in, &in, &in, &in, &in, &in};
        p->process(inputs, 64);
      }
    }

    CSpectrumFrames spectrum;
    // The same object is set up again with the larger size, so resizing after use is covered too.
    // A hop of 0 would never advance through the input.
    for (int base : {2048, 16384}) {
      spectrum.setup(CSpectrumFrames::SizeForRate(base, rate), 16);
      EXPECT_GE(spectrum.fftHop, 1);
      const float* channels[5] = {a.data(), a.data(), a.data(), a.data(), a.data()};
      spectrum.processChunk(channels, n, nullptr);
    }

    CStereoCorrelation correlation;
    correlation.setSampleRate(rate);
    // A single sample is not enough here: the window must keep at least 2 even at a rate of 1.
    EXPECT_GE(correlation.length, 2);
    EXPECT_TRUE(std::isfinite(correlation.smooth(correlation.computeCorrelation(a.data(), a.data(), n))));
  }
}

}  // namespace
