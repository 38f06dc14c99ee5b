#include "analysis/TransientDetector.h"

#include "analysis/InputFilterEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(PeakHoldEnvelope, Coefficients) {
  struct Case {
    float rate, attack, release, hold;
    double attackC, releaseC;
    int holdSamples;
  };
  const Case cases[] = {
      {44100, 0.1f, 50, 3, 0.352, std::exp(-4.605170185988091 / 2205.0), 132},
      {44100, 0.09f, 0.1f, 0, 0.0, 0.352, 0},
      {44100, 0.0f, -5.0f, 0, 0.0, 0.0, 0},
      {48000, 100, 60, 0, std::exp(-4.605170185988091 / 4800.0), std::exp(-4.605170185988091 / 2880.0), 0},
      {0, 100, 100, 3, 0.0, 0.0, 0},  // no rate: no coefficient of 1 or more
  };
  for (const Case& c : cases) {
    PeakHoldEnvelope e;
    e.sampleRate = c.rate;
    e.attackMs = c.attack;
    e.releaseMs = c.release;
    e.holdMs = c.hold;
    e.envelope = 0.5;
    e.updateCoefficients();
    EXPECT_NEAR(e.attackCoefficient, c.attackC, 5e-4) << c.rate << " " << c.attack;
    EXPECT_NEAR(e.releaseCoefficient, c.releaseC, 5e-4) << c.rate << " " << c.release;
    EXPECT_EQ(e.holdSamples, c.holdSamples);
    EXPECT_EQ(e.envelope, 0.5);  // state untouched
  }
}

TEST(PeakHoldEnvelope, StepHoldsRisesAndDecays) {
  PeakHoldEnvelope e;
  e.attackMs = 100;
  e.releaseMs = 10;
  e.holdMs = 0.1f;  // 4 samples at 44100 Hz
  e.updateCoefficients();
  ASSERT_EQ(e.holdSamples, 4);
  EXPECT_EQ(e.step(0.8), 0.8);                              // a rise is taken at once through the hold,
  for (int i = 0; i < 3; ++i) EXPECT_EQ(e.step(0.0), 0.8);  // held for 4 samples in all
  const double r = e.step(0.0);                             // now the release acts
  EXPECT_NEAR(r, 0.8 * e.releaseCoefficient, 1e-12);
  // Without a hold the attack coefficient smooths a rise.
  PeakHoldEnvelope s;
  s.attackMs = 100;
  s.releaseMs = 60;
  s.updateCoefficients();
  const double first = s.step(1.0);
  EXPECT_NEAR(first, 1.0 - s.attackCoefficient, 1e-12);
}

// A run of one input over many frames ends where as many single steps end:
// the meters' envelopes (instant or smoothed rise, with and without hold)
// fed runs that start in and cross the hold, rise, decay and sit still.
TEST(PeakHoldEnvelope, RunOfOneInputEqualsItsSteps) {
  struct Times {
    float attack, release, hold;
  };
  const Times times[] = {{0, 300, 0}, {0, 5000, 2000}, {1500, 1500, 0}, {1000, 1000, 0}, {100, 10, 0.1f}};
  struct Run {
    double v;
    int32_t frames;
  };
  const Run runs[] = {{0.9, 48}, {0.2, 48},    {0.2, 1},  {0.2, 2},   {0.0, 0},       {0.95, 47}, {0.0, 100000},
                      {0.5, 48}, {0.6, 48},    {0.6, 48}, {0.0, 13},  {1e-300, 4800}, {0.7, 3},   {0.0, 960000},
                      {0.0, 48}, {0.3, 96000}, {0.1, 49}, {-0.5, 48}, {0.4, 48},      {NAN, 48},  {0.25, 48}};
  for (const Times& t : times) {
    PeakHoldEnvelope stepped;
    stepped.sampleRate = 48000.0f;
    stepped.attackMs = t.attack;
    stepped.releaseMs = t.release;
    stepped.holdMs = t.hold;
    stepped.updateCoefficients();
    PeakHoldEnvelope ran = stepped;
    int index = 0;
    for (const Run& r : runs) {
      double last = stepped.envelope;
      for (int32_t i = 0; i < r.frames; ++i) last = stepped.step(r.v);
      const double out = ran.run(r.v, r.frames);
      const std::string where = std::to_string(t.release) + " ms, run " + std::to_string(index++);
      if (std::isnan(last)) {
        EXPECT_TRUE(std::isnan(out)) << where;
        // NaN stays in the state of both: start both afresh.
        stepped.clearState();
        ran.clearState();
        continue;
      }
      // Up to a million rounded steps drift by about 1e-10 of the value.
      EXPECT_NEAR(out, last, 1e-9 * std::fabs(last) + 1e-300) << where;
      EXPECT_EQ(out, ran.envelope) << where;
      EXPECT_NEAR(ran.heldPeak, stepped.heldPeak, 1e-9 * std::fabs(stepped.heldPeak) + 1e-300) << where;
      EXPECT_EQ(ran.holdCounter, stepped.holdCounter) << where;
      EXPECT_EQ(static_cast<float>(out), static_cast<float>(last)) << where;
    }
  }
}

std::vector<float> Steps(int n, std::initializer_list<int> onsets, float level) {
  std::vector<float> x(static_cast<size_t>(n), 0.0f);
  for (int at : onsets)
    for (int i = at; i < std::min(n, at + 400); ++i) x[static_cast<size_t>(i)] = level;
  return x;
}

// Scans in chunks of 44 frames; returns the frames marked.
std::vector<int> ScanAll(CTransientDetector& d, const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<int> marks;
  std::vector<float> m(44);
  for (size_t at = 0; at < a.size(); at += 44) {
    const int n = static_cast<int>(std::min<size_t>(44, a.size() - at));
    const int first = d.scan(a.data() + at, b.data() + at, m.data(), n);
    int firstSeen = -1;
    for (int i = 0; i < n; ++i) {
      if (m[static_cast<size_t>(i)] == 1.0f) {
        marks.push_back(static_cast<int>(at) + i);
        if (firstSeen < 0) firstSeen = i;
      } else {
        EXPECT_EQ(m[static_cast<size_t>(i)], 0.0f);
      }
    }
    EXPECT_EQ(first, firstSeen);
  }
  return marks;
}

TEST(TransientDetector, Basics) {
  CTransientDetector d;
  d.sensitivity = 0.4875f;
  EXPECT_EQ(d.minimumDistanceSamples, 3307);
  EXPECT_EQ(d.maximumEnvelope.length, 441);

  const std::vector<float> silence(40000, 0.0f);
  EXPECT_TRUE(ScanAll(d, silence, silence).empty());

  // A step to 0.5 on one source only: marked at its frame.
  const std::vector<float> step = Steps(40000, {5000}, 0.5f);
  EXPECT_EQ(ScanAll(d, step, silence), std::vector<int>({5000}));

  // Two onsets 50 ms apart: only the first; 3308 frames apart: both.
  CTransientDetector e;
  e.sensitivity = 0.4875f;
  const std::vector<float> close = Steps(40000, {5000, 5000 + 2205}, 0.5f);
  EXPECT_EQ(ScanAll(e, silence, close), std::vector<int>({5000}));
  CTransientDetector f;
  f.sensitivity = 0.4875f;
  const std::vector<float> apart = Steps(40000, {5000, 5000 + 9000}, 0.5f);
  EXPECT_EQ(ScanAll(f, apart, apart), std::vector<int>({5000, 14000}));
}

TEST(TransientDetector, ResetAllowsTheNextTransientAtOnce) {
  CTransientDetector d;
  d.sensitivity = 0.4875f;
  std::vector<float> a = Steps(8800, {4000}, 0.5f), m(8800);
  EXPECT_EQ(d.scan(a.data(), a.data(), m.data(), 8800), 4000);
  d.reset();
  EXPECT_EQ(d.samplesSinceLast, d.minimumDistanceSamples);
  std::vector<float> b = Steps(440, {10}, 0.5f);
  EXPECT_EQ(d.scan(b.data(), b.data(), m.data(), 440), 10);
}

TEST(TransientDetector, NaNNeverReachesTheEnvelopes) {
  CTransientDetector d;
  d.sensitivity = 0.4875f;
  std::vector<float> a(1000, NAN), m(8000);
  d.scan(a.data(), a.data(), m.data(), 1000);
  EXPECT_TRUE(std::isfinite(d.fastEnvelope.envelope));
  EXPECT_TRUE(std::isfinite(d.slowEnvelope.envelope));
  std::vector<float> b = Steps(8000, {4000}, 0.5f);
  EXPECT_EQ(d.scan(b.data(), b.data(), m.data(), 8000), 4000);
}

TEST(TransientDetector, SampleRateChange) {
  CTransientDetector d;
  d.setSampleRate(192000.0f);
  EXPECT_EQ(d.minimumDistanceSamples, 14400);
  EXPECT_EQ(d.maximumEnvelope.length, 1920);
  EXPECT_EQ(d.fastEnvelope.holdSamples, 576);
  d.setSampleRate(-1.0f);
  EXPECT_EQ(d.sampleRate, 192000.0f);
}

TEST(EssGate, RisesOnTheBandAndFallsWithoutIt) {
  auto filters = std::make_unique<CInputFilterEngine>();
  filters->setHighPassFrequency(5000);
  filters->setLowPassFrequency(8000);
  filters->jumpToTargets();
  PeakHoldEnvelope env;
  SetUpEssEnvelope(env, 44100.0f);
  const int n = 44100;
  std::vector<float> hiss(n), low(n), b0(n), b1(n), gate(n);
  for (int i = 0; i < n; ++i) {
    hiss[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 6300.0 * i / 44100.0));
    low[i] = 0.9f * static_cast<float>(std::sin(2 * M_PI * 200.0 * i / 44100.0));
  }
  RunEssGate(*filters, env, hiss.data(), hiss.data(), b0.data(), b1.data(), gate.data(), n);
  EXPECT_GT(gate[n - 1], 0.8f);  // the band sine dips below the threshold near its zero crossings
  RunEssGate(*filters, env, low.data(), low.data(), b0.data(), b1.data(), gate.data(), n);
  EXPECT_LT(gate[n - 1], 0.01f);
  EXPECT_GT(gate[100], 0.5f);  // the 100 ms release

  // A NaN from outside does not leave the filters dead.
  std::vector<float> bad(64, NAN);
  RunEssGate(*filters, env, bad.data(), bad.data(), b0.data(), b1.data(), gate.data(), 64);
  RunEssGate(*filters, env, hiss.data(), hiss.data(), b0.data(), b1.data(), gate.data(), n);
  EXPECT_GT(gate[n - 1], 0.8f);  // the band sine dips below the threshold near its zero crossings
}

TEST(EssGate, ThresholdOnTheDoubledBandLevel) {
  // A band open from 10 Hz to 22 kHz passes a 1 kHz sine almost unchanged;
  // the gate opens once 2 x the band level exceeds -18 dB (0.12589).
  struct Case {
    float amplitude;
    bool opens;
  };
  const Case cases[] = {{0.0620f, false}, {0.0640f, true}, {0.3f, true}};
  for (const Case& c : cases) {
    auto filters = std::make_unique<CInputFilterEngine>();
    filters->setHighPassFrequency(0);
    filters->setLowPassFrequency(22050);
    filters->jumpToTargets();
    PeakHoldEnvelope env;
    SetUpEssEnvelope(env, 44100.0f);
    const int n = 22050;
    std::vector<float> x(n), b0(n), b1(n), gate(n), silent(n, 0.0f);
    for (int i = 0; i < n; ++i) x[i] = c.amplitude * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / 44100.0));
    RunEssGate(*filters, env, x.data(), silent.data(), b0.data(), b1.data(), gate.data(), n);
    EXPECT_EQ(gate[n - 1] > 0.01f, c.opens) << c.amplitude << " gate " << gate[n - 1];
  }
}

}  // namespace
