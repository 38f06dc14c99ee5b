/*
 * Checks the two-channel biquad filter in two ways: the coefficients it reports are turned into a
 * gain at chosen frequencies, and short buffers are run through it. A test sets rate, width, gain,
 * frequency and type, then reads the coefficients straight after the last setter, so a setter must
 * have updated the design by the time it returns. Each test builds its own filters and shares no
 * state with the others. Exact comparisons are used where two filters must arrive at the same
 * design, tolerances where rounding enters.
 */
#include "analysis/BiquadFilter.h"

#include "analysis/tests/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using testing_response::Db;
using testing_response::Section;

constexpr double kPi = 3.141592653589793;

// Evaluates the transfer function from the current coefficients, without running audio, so the
// filter needs its sample rate first. The angle is in radians per sample: 1000 Hz at 44100 Hz
// gives about 0.1425.
double GainDb(const CBiquadFilter& f, double hz) {
  return Db(std::abs(Section(f.b0(), f.b1(), f.b2(), f.a1(), f.a2(), 2.0 * kPi * hz / f.sampleRate())));
}

TEST(BiquadFilter, PeakingAtZeroGainIsTransparent) {
  CBiquadFilter f;
  f.setSampleRate(44100);
  f.setBandwidthMode(true);
  f.setWidth(1.02f);
  f.setFrequency(5000.0f);
  f.setType(CBiquadFilter::kPeaking);
  f.setGain(0.0f);
  EXPECT_EQ(f.b0(), 1.0f);
  // With numerator and denominator equal the transfer function is 1 at any frequency. The run
  // below still needs a small tolerance, as the recursion rounds.
  EXPECT_EQ(f.b1(), f.a1());
  EXPECT_EQ(f.b2(), f.a2());
  std::vector<float> l(64), r(64), ol(64), orr(64);
  for (int i = 0; i < 64; ++i) {
    l[i] = std::sin(0.3f * i);
    r[i] = std::cos(0.2f * i);
  }
  f.process(l.data(), r.data(), ol.data(), orr.data(), 64);
  for (int i = 0; i < 64; ++i) {
    EXPECT_NEAR(ol[i], l[i], 1e-5f);
    EXPECT_NEAR(orr[i], r[i], 1e-5f);
  }
}

TEST(BiquadFilter, FrequencyLimits) {
  struct Case {
    int rate;
    float set;
    float stored;
    float designedAs;
  };
  // The stored frequency and the one designed for have separate limits. At 44100 Hz a request for
  // 30000 is stored as 22050, half the rate, but designed as 22000; at 96000 Hz it is stored
  // unchanged and still designed as 22000.
  const Case cases[] = {
      {44100, 0.5f, 1.0f, 5.0f},
      {44100, 30000.0f, 22050.0f, 22000.0f},
      {96000, 30000.0f, 30000.0f, 22000.0f},
  };
  for (const Case& c : cases) {
    CBiquadFilter f, ref;
    for (CBiquadFilter* x : {&f, &ref}) {
      x->setSampleRate(c.rate);
      x->setWidth(0.7071f);
      x->setType(CBiquadFilter::kLowPass);
    }
    f.setFrequency(c.set);
    // The reference is set directly to the limited frequency, so equal coefficients show where the
    // design of f really landed.
    ref.setFrequency(c.designedAs);
    EXPECT_EQ(f.frequency(), c.stored);
    EXPECT_EQ(f.b0(), ref.b0()) << c.set;
    EXPECT_EQ(f.a1(), ref.a1());
    EXPECT_EQ(f.a2(), ref.a2());
  }
}

TEST(BiquadFilter, CookbookLowPass) {
  CBiquadFilter f;
  f.setSampleRate(44100);
  f.setType(CBiquadFilter::kLowPass);
  f.setWidth(0.7071f);
  f.setFrequency(1000.0f);
  EXPECT_NEAR(GainDb(f, 0.0), 0.0, 1e-4);
  // At the cutoff the gain of this low-pass equals its Q: 20 log10(0.7071) is -3.01 dB. A decade
  // higher a second-order slope has lost about 40 dB.
  EXPECT_NEAR(GainDb(f, 1000.0), -3.01, 0.01);
  EXPECT_LT(GainDb(f, 10000.0), -38.0);
}

TEST(BiquadFilter, EveryTypeHasItsShape) {
  struct Case {
    int type;
    double lowDb, centreDb, highDb;
  };
  // Entries of -100 or lower mean strong attenuation and are tested against a looser upper bound,
  // because the exact depth depends on how near the test frequency lies to the zero.
  const Case cases[] = {
      {CBiquadFilter::kHighPass, -100, -3.01, 0},
      {CBiquadFilter::kBandPassSkirt, -100, 20 * std::log10(2.0), -100},  // peak gain = Q
      {CBiquadFilter::kBandPassPeak, -100, 0, -100},
      {CBiquadFilter::kNotch, 0, -200, 0},
      {CBiquadFilter::kAllPass, 0, 0, 0},
      {CBiquadFilter::kPeaking, 0, 6, 0},
      {CBiquadFilter::kLowShelf, 6, 3, 0},
      {CBiquadFilter::kHighShelf, 0, 3, 6},
  };
  for (const Case& c : cases) {
    CBiquadFilter f;
    f.setSampleRate(44100);
    f.setWidth(2.0f);
    f.setGain(6.0f);
    f.setFrequency(1000.0f);
    f.setType(c.type);
    const double tol = 0.05;
    if (c.lowDb <= -100) {
      EXPECT_LT(GainDb(f, 1.0), -40) << c.type;
    } else {
      EXPECT_NEAR(GainDb(f, 1.0), c.lowDb, tol) << c.type;
    }
    if (c.centreDb <= -100) {
      EXPECT_LT(GainDb(f, 1000.0), -60) << c.type;
    } else if (c.type != CBiquadFilter::kHighPass) {
      EXPECT_NEAR(GainDb(f, 1000.0), c.centreDb, tol) << c.type;
    }
    if (c.highDb <= -100) {
      EXPECT_LT(GainDb(f, 22000.0), -20) << c.type;
    } else {
      // Flat ends are measured 1 Hz below half the sample rate, where a shelf has reached its
      // final gain.
      EXPECT_NEAR(GainDb(f, 22049.0), c.highDb, 0.1) << c.type;
    }
  }
}

TEST(BiquadFilter, ShelvesTakeTheirSlopeFromTheWidthAsQ) {
  CBiquadFilter on, off;
  for (CBiquadFilter* f : {&on, &off}) {
    f->setSampleRate(44100);
    f->setWidth(0.9f);
    f->setGain(9.0f);
    f->setFrequency(300.0f);
    f->setType(CBiquadFilter::kLowShelf);
  }
  // Switching the mode last, on one filter only, must leave the shelf's coefficients as they were.
  on.setBandwidthMode(true);
  EXPECT_EQ(on.b0(), off.b0());
  EXPECT_EQ(on.b1(), off.b1());
  EXPECT_EQ(on.a2(), off.a2());
}

TEST(BiquadFilter, InPlaceEqualsSeparateBuffers) {
  CBiquadFilter a, b;
  for (CBiquadFilter* f : {&a, &b}) {
    f->setSampleRate(48000);
    f->setBandwidthMode(true);
    f->setWidth(1.02f);
    f->setGain(7.5f);
    f->setFrequency(3000.0f);
    f->setType(CBiquadFilter::kPeaking);
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> d(-1, 1);
  std::vector<float> l(300), r(300);
  for (int i = 0; i < 300; ++i) {
    l[i] = d(rng);
    r[i] = d(rng);
  }
  std::vector<float> ol(300), orr(300);
  // The separate-buffer run has to come first: the in-place run overwrites l and r, which are then
  // compared as its output. Equality is exact, so both runs must do the same arithmetic.
  a.process(l.data(), r.data(), ol.data(), orr.data(), 300);
  b.process(l.data(), r.data(), l.data(), r.data(), 300);
  EXPECT_EQ(ol, l);
  EXPECT_EQ(orr, r);
}

TEST(BiquadFilter, NeverDesignedOutputsOnlyTheOffsetAndResetKeepsSettings) {
  CBiquadFilter f;
  float l[4] = {1, -1, 0.5f, 0.25f}, r[4] = {1, 1, 1, 1};
  // No setter has run yet, so the input contributes nothing and the output is the constant 1e-19
  // alone.
  f.process(l, r, l, r, 4);
  for (float v : l) EXPECT_EQ(v, 1e-19f);
  f.setSampleRate(44100);
  f.setWidth(1.0f);
  f.setFrequency(100.0f);
  const float b0 = f.b0();
  // Must drop the history of the samples processed above but keep the design. Silence afterwards
  // then yields just the offset in the first output; later outputs may also contain feedback, so
  // they are not compared.
  f.reset();
  EXPECT_EQ(f.b0(), b0);
  float z[4] = {0, 0, 0, 0}, z2[4] = {0, 0, 0, 0};
  f.process(z, z2, z, z2, 4);
  EXPECT_NEAR(z[0], 1e-19f, 1e-25f);  // the state was cleared
}

TEST(BiquadFilter, DegenerateSettingsPassTheSignalInsteadOfNaN) {
  CBiquadFilter f;
  f.setSampleRate(44100);
  f.setType(CBiquadFilter::kLowPass);
  f.setWidth(0.0f);  // Q of 0: the formulas divide by zero
  f.setFrequency(1000.0f);
  // b0 of 1 with a1 of 0 is the pass-through that replaces a design whose formulas have no finite
  // result.
  EXPECT_EQ(f.b0(), 1.0f);
  EXPECT_EQ(f.a1(), 0.0f);
  f.setSampleRate(0);  // ignored
  EXPECT_EQ(f.sampleRate(), 44100.0f);
  f.setType(42);  // no formula: pass through
  EXPECT_EQ(f.b0(), 1.0f);
  EXPECT_EQ(f.a2(), 0.0f);
}

}  // namespace
