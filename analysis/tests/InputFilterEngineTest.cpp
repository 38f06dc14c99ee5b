/*
 * Exercises CInputFilterEngine through its public state: targets are set, then either
 * jumpToTargets moves the cutoffs at once or updateGlide moves them step by step. process splits
 * its input into chunks of chunkLength frames and takes one glide step per chunk, so the glide
 * tests and the process test expect the same numbers. Audio checks jump first, because a cutoff
 * still gliding would not match a fixed reference. The last test compares the band output with the
 * phase path through single-bin DFTs.
 */
#include "analysis/InputFilterEngine.h"

#include "analysis/tests/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace {

using testing_response::Noise;
TEST(InputFilterEngine, StartsDesignedForItsTargets) {
  auto e = std::make_unique<CInputFilterEngine>();
  EXPECT_EQ(e->lowPassCurrent, 22050.0f);
  EXPECT_EQ(e->highPassCurrent, 20.0f);
  // The filter's cutoff stops at 22000 although the glide value itself stands at 22050.
  EXPECT_EQ(e->lowPass[0].cutoff(), 22000.0);
  EXPECT_EQ(e->highPass[1].cutoff(), 20.0);
  EXPECT_EQ(e->lowPass[0].mode(), CSlopeFilter::kLowPassMode);
  EXPECT_EQ(e->highPass[0].mode(), CSlopeFilter::kHighPassMode);
  EXPECT_EQ(e->lowPass[0].order(), 1);
  EXPECT_EQ(e->chunkLength, 44);
  EXPECT_EQ(e->lowPassPeak.type(), CBiquadFilter::kPeaking);
  EXPECT_TRUE(e->lowPassPeak.bandwidthMode());
  EXPECT_FLOAT_EQ(e->lowPassPeak.width(), 1.02f);
}

TEST(InputFilterEngine, GlideSequences) {
  struct Case {
    float from, to;
    int slopeIndex;
    std::vector<float> steps;
    int settleChunks;
  };
  // At index 1 a step covers 0.505 of the remaining distance, but going up it at most multiplies
  // the value by 8.05: 20 gives 161, then 1296.05, then 1296.05 + 0.505 * 3703.95 = 3166.54. Going
  // down there is no such cap in play: 20 + 0.495 * 4980 = 2485.1. Indices 3 and 4 creep up by
  // about 4 percent a step.
  const Case cases[] = {
      {20, 5000, 1, {161, 1296.05f, 3166.54f, 4092.44f, 4550.76f, 4777.63f}, 14},
      {5000, 20, 1, {2485.1f, 1240.22f, 624.01f, 318.99f, 167.998f, 93.26f}, 13},
      {20, 5000, 3, {20.81f, 21.65f, 22.53f}, -1},
      {20, 5000, 4, {20.81f, 21.65f, 22.53f}, -1},
  };
  for (const Case& c : cases) {
    auto e = std::make_unique<CInputFilterEngine>();
    e->setHighPassSlope(c.slopeIndex);
    e->setHighPassFrequency(c.from);
    e->jumpToTargets();
    e->setHighPassFrequency(c.to);
    for (float expected : c.steps) {
      e->updateGlide();
      // The listed values carry two decimals for the slow glide.
      EXPECT_NEAR(e->highPassCurrent, expected, std::max(expected * 2e-5f, 0.005f)) << c.from << "->" << c.to;
      // The filter gets whole hertz and at least 10, so 1296.05 sets a cutoff of 1296 while
      // highPassCurrent keeps its fraction for the next step.
      EXPECT_EQ(e->highPass[0].cutoff(), std::floor(std::max(10.0f, e->highPassCurrent)));
    }
    // A settleChunks of -1 skips this part. The fresh engine keeps its initial slope, so only rows
    // with index 1 carry a count.
    if (c.settleChunks > 0) {
      auto f = std::make_unique<CInputFilterEngine>();
      f->setHighPassFrequency(c.from);
      f->jumpToTargets();
      f->setHighPassFrequency(c.to);
      int chunks = 0;
      // The bound of 100 ends the loop even if the glide never arrives; the count check then fails
      // instead of hanging.
      while (std::fabs(f->highPassCurrent - c.to) > 1.0f && chunks < 100) {
        f->updateGlide();
        ++chunks;
      }
      EXPECT_EQ(chunks, c.settleChunks) << c.from << "->" << c.to;
    }
  }
}

TEST(InputFilterEngine, ProcessRunsOneGlideStepPerChunk) {
  auto e = std::make_unique<CInputFilterEngine>();
  e->setHighPassFrequency(20);
  e->jumpToTargets();
  e->setHighPassFrequency(5000);
  std::vector<float> x = Noise(100, 1, 0.5f), y = x, out(100, 7.0f), out2(100, 7.0f);
  e->process(x.data(), y.data(), out.data(), out2.data(), nullptr, nullptr, 0);
  EXPECT_EQ(out[0], 7.0f);  // zero frames write nothing
  EXPECT_EQ(e->highPassCurrent, 20.0f);
  // The partial chunk of 12 frames still takes a full step, so three steps lead from 20 over 161
  // and 1296.05 to 3166.54.
  e->process(x.data(), y.data(), out.data(), out2.data(), nullptr, nullptr, 100);  // 44 + 44 + 12
  EXPECT_NEAR(e->highPassCurrent, 3166.54f, 0.1f);
}

TEST(InputFilterEngine, JumpMovesAtOnceAndClearsState) {
  auto e = std::make_unique<CInputFilterEngine>();
  std::vector<float> x = Noise(500, 2, 0.5f), y = Noise(500, 3, 0.5f), o0(500), o1(500);
  // Noise has to run first, otherwise the zero checks on the filter histories below would pass
  // without any clearing.
  e->process(x.data(), y.data(), o0.data(), o1.data(), nullptr, nullptr, 500);
  e->setHighPassFrequency(5000);
  e->setLowPassFrequency(8000);
  e->jumpToTargets();
  EXPECT_EQ(e->highPassCurrent, 5000.0f);
  EXPECT_EQ(e->lowPassCurrent, 8000.0f);
  EXPECT_EQ(e->highPass[0].firstPass().x1()[0], 0.0);
  EXPECT_EQ(e->lowPass[1].secondPass().y1()[0], 0.0);
  // With current and target equal after the jump, a further step must not move either edge.
  e->updateGlide();
  EXPECT_EQ(e->highPassCurrent, 5000.0f);
  EXPECT_EQ(e->lowPassCurrent, 8000.0f);

  // A target above the limit: the raw value after a jump, the filter at
  // 22000 Hz, the peak at half the rate; the glide then moves to 22050.
  e->setLowPassFrequency(30000);
  e->jumpToTargets();
  EXPECT_EQ(e->lowPass[0].cutoff(), 22000.0);
  EXPECT_EQ(e->lowPassPeak.frequency(), 22050.0f);
  EXPECT_LE(e->lowPassCurrent, 30000.0f);
  for (int i = 0; i < 30; ++i) e->updateGlide();
  EXPECT_NEAR(e->lowPassCurrent, 22050.0f, 1.0f);
}

TEST(InputFilterEngine, SlopeIndexAndChunkLength) {
  auto e = std::make_unique<CInputFilterEngine>();
  // Out-of-range indices are clamped to the ends: 7 acts like 4 and gives order 8, -5 acts like 0
  // and gives order 1.
  const std::pair<int, int> slopes[] = {{0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {7, 8}, {-5, 1}};
  for (const auto& [index, order] : slopes) {
    e->setLowPassSlope(index);
    EXPECT_EQ(e->lowPass[0].order(), order) << index;
    EXPECT_EQ(e->lowPass[1].order(), order);
  }
  // A chunk is about a millisecond of frames and never less than 1: 44100 gives 44, and a rate of
  // 1 gives 1. The 44100 row stays last because the check after the loop expects its 44.
  const std::pair<float, int> rates[] = {{500, 1}, {48000, 48}, {96000, 96}, {1, 1}, {384000, 384}, {44100, 44}};
  for (const auto& [rate, chunk] : rates) {
    e->setSampleRate(rate);
    EXPECT_EQ(e->chunkLength, chunk) << rate;
  }
  // Zero and NaN are not usable as rates; the chunk length is still 44 after both calls.
  e->setSampleRate(0.0f);
  e->setSampleRate(NAN);
  EXPECT_EQ(e->chunkLength, 44);
}

TEST(InputFilterEngine, FlatPeaksLeaveTheEdgesOutput) {
  auto e = std::make_unique<CInputFilterEngine>();
  auto lp = std::make_unique<CSlopeFilter>(8);
  auto hp = std::make_unique<CSlopeFilter>(8);
  lp->setSlope(12);
  lp->setCutoff(8000);
  hp->setMode(CSlopeFilter::kHighPassMode);
  hp->setSlope(12);
  hp->setCutoff(5000);
  e->setHighPassFrequency(5000);
  e->setLowPassFrequency(8000);
  e->jumpToTargets();
  const std::vector<float> x = Noise(1000, 4, 0.5f);
  std::vector<float> o0(1000), o1(1000), ref(1000);
  // Both channels get the same input, so their outputs must agree bit for bit, while the
  // separately built low-pass and high-pass chain only has to agree within 1e-6.
  e->process(x.data(), x.data(), o0.data(), o1.data(), nullptr, nullptr, 1000);
  lp->process(x.data(), ref.data(), 1000);
  hp->process(ref.data(), ref.data(), 1000);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_NEAR(o0[i], ref[i], 1e-6f) << i;
    ASSERT_EQ(o0[i], o1[i]);
  }
}

// Goertzel-style single-bin DFT of a signal.
std::complex<double> Bin(const std::vector<float>& x, size_t from, double cycles) {
  std::complex<double> acc = 0.0;
  // Skips the first samples, where a filter is still settling. The value of from must be below
  // x.size(), as the subtraction is unsigned.
  const size_t n = x.size() - from;
  for (size_t i = 0; i < n; ++i)
    acc += static_cast<double>(x[from + i]) * std::polar(1.0, -2.0 * M_PI * cycles * i / n);
  // Dividing by n makes the result independent of the length: a sine of amplitude 0.5 over whole
  // cycles has magnitude 0.25.
  return acc / static_cast<double>(n);
}

TEST(InputFilterEngine, PhaseMatchedPathHasUnitMagnitudeAndTheBandsPhase) {
  auto e = std::make_unique<CInputFilterEngine>();
  e->setHighPassFrequency(5000);
  e->setLowPassFrequency(8000);
  e->jumpToTargets();
  const int n = 44100;
  // One tone below the 5000 to 8000 band, one inside it and one above.
  for (double hz : {3000.0, 6300.0, 12000.0}) {
    std::vector<float> s(n);
    for (int i = 0; i < n; ++i) s[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * hz * i / 44100.0));
    // The phase path works in place, so p0 and p1 start as copies of the input.
    std::vector<float> b0(n), b1(n), p0 = s, p1 = s;
    // Each tone starts from cleared filters, so the tail of the previous one cannot leak into the
    // measurement.
    e->jumpToTargets();
    e->phaseMatch[0].clearState();
    e->phaseMatch[1].clearState();
    e->phaseMatch[2].clearState();
    e->phaseMatch[3].clearState();
    e->process(s.data(), s.data(), b0.data(), b1.data(), p0.data(), p1.data(), n);
    // The measured 39690 samples hold a whole number of cycles for each tone, 2700 for 3000 Hz, so
    // the bin has no leakage from a cut period.
    const double cycles = hz * (n - 4410) / 44100.0;
    const std::complex<double> in = Bin(s, 4410, cycles), band = Bin(b0, 4410, cycles), phase = Bin(p0, 4410, cycles);
    EXPECT_NEAR(std::abs(phase) / std::abs(in), 1.0, 1e-3) << hz;
    // The band's phase shift equals the phase path's (the band filters
    // are the all-passes minus the low-passes, in phase at their output).
    const double bandShift = std::arg(band / in), phaseShift = std::arg(phase / in);
    // Folds the difference into -pi to pi, since two equal shifts can come out of arg a full turn
    // apart.
    double diff = std::remainder(bandShift - phaseShift, 2 * M_PI);
    // A Linkwitz-Riley band can come out inverted: in phase or opposite.
    diff = std::min(std::fabs(diff), std::fabs(std::fabs(diff) - M_PI));
    EXPECT_LT(diff, 0.02) << hz;
    for (int i = 0; i < n; ++i) ASSERT_EQ(p0[i], p1[i]);
  }
}

}  // namespace
