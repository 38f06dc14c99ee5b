/*
 * Checks CStereoCorrelation on signals with a known answer and against a plain scalar reference.
 * Feed passes a pair of buffers to computeCorrelation; a history block is 2048 samples at the
 * default rate, so one buffer of that size completes a block and returns its result. The object
 * keeps its partial history, last result and smoothed value between calls, so tests that reuse one
 * object depend on the order of their feeds.
 */
#include "analysis/StereoCorrelation.h"

#include "analysis/tests/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using testing_response::Noise;
// The left size is the count for both channels, so r must be at least as long.
float Feed(CStereoCorrelation& c, const std::vector<float>& l, const std::vector<float>& r) {
  return c.computeCorrelation(l.data(), r.data(), static_cast<int>(l.size()));
}

TEST(StereoCorrelation, HistoryLength) {
  // The length scales from 2048 at 44100 Hz and is truncated: 48000 * 2048 / 44100 = 2229.1 gives
  // 2229. Rates too low, zero or NaN give the minimum of 2.
  const std::pair<float, int> cases[] = {{44100, 2048}, {48000, 2229}, {1, 2}, {0, 2}, {NAN, 2}, {384000, 17832}};
  for (const auto& [rate, length] : cases) EXPECT_EQ(CStereoCorrelation::HistoryLength(rate), length) << rate;
}

TEST(StereoCorrelation, KnownSignals) {
  const std::vector<float> a = Noise(2048, 1, 0.8f), b = Noise(2048, 2, 0.8f);
  std::vector<float> neg(a.size()), quiet(a.size(), 0.00005f);
  for (size_t i = 0; i < a.size(); ++i) neg[i] = -a[i];
  struct Case {
    const std::vector<float>* l;
    const std::vector<float>* r;
    float expected;
    float tolerance;
  };
  // Two independent noises do not cancel exactly: over 2048 samples the spread is about 1 /
  // sqrt(2048) = 0.022, hence the 0.08. The other cases must be exact.
  const Case cases[] = {{&a, &a, 1.0f, 0.0f}, {&a, &neg, -1.0f, 0.0f}, {&a, &quiet, 0.0f, 0.0f}, {&a, &b, 0.0f, 0.08f}};
  for (const Case& c : cases) {
    CStereoCorrelation corr;
    EXPECT_NEAR(Feed(corr, *c.l, *c.r), c.expected, c.tolerance);
  }
}

// A block's correlation as the plain scalar loops give it, each sum in
// sample order.
float ScalarBlock(const std::vector<float>& l, const std::vector<float>& r) {
  const int32_t n = static_cast<int32_t>(l.size());
  // The comparison is strict, so a value at the clean level survives. NaN compares false and needs
  // the isfinite test.
  auto clean = [](float x) { return std::fabs(x) < CStereoCorrelation::kCleanLevel || !std::isfinite(x) ? 0.0f : x; };
  auto deviation = [n](float squares, float mean) {
    // Rounding can push the variance of a near-constant block to zero or below; the negated
    // comparison catches that and NaN before the square root.
    const double variance = static_cast<double>(squares) / n - static_cast<double>(mean) * mean;
    return !(variance > 0.0) || !std::isfinite(variance) ? 0.0f : static_cast<float>(std::sqrt(variance));
  };
  std::vector<float> a(l.size()), b(r.size());
  float sumA = 0.0f, sumB = 0.0f, sqA = 0.0f, sqB = 0.0f;
  for (int32_t j = 0; j < n; ++j) {
    a[j] = clean(l[j]);
    b[j] = clean(r[j]);
    sumA += a[j];
    sumB += b[j];
    sqA += a[j] * a[j];
    sqB += b[j] * b[j];
  }
  const float meanA = sumA / static_cast<float>(n), meanB = sumB / static_cast<float>(n);
  const float devA = deviation(sqA, meanA), devB = deviation(sqB, meanB);
  if (devA == 0.0f || devB == 0.0f) return 0.0f;
  float sum = 0.0f;
  for (int32_t j = 0; j < n; ++j) sum += ((a[j] - meanA) / devA) * ((b[j] - meanB) / devB);
  // The deviations divide by n but this by n - 1, so identical channels come to about 2048 / 2047
  // = 1.0005 and rely on the clamp to give exactly 1.
  const double result = static_cast<double>(sum) / (n - 1);
  return std::isfinite(result) ? static_cast<float>(std::clamp(result, -1.0, 1.0)) : 0.0f;
}

// Whatever the history length modulo four, and with values at and below the
// clean level, NaN and infinities among them, a block gives the scalar
// result bit for bit.
TEST(StereoCorrelation, BlockMatchesTheScalarSumsInOrder) {
  // The lengths are 2048, 2229, 74 and 75, which leave 0, 1, 2 and 3 modulo four.
  for (const float rate : {44100.0f, 48000.0f, 1600.0f, 1620.0f}) {
    CStereoCorrelation c;
    c.setSampleRate(rate);
    const size_t n = static_cast<size_t>(c.length);
    std::vector<float> l = Noise(c.length, 11, 0.8f), r = Noise(c.length, 12, 0.5f);
    // Ties every seventh right sample to the left, before the special values go in so that none is
    // copied across.
    for (size_t i = 0; i < n; i += 7) r[i] = 0.3f * l[i];
    l[1] = CStereoCorrelation::kCleanLevel;
    l[2] = -0.5f * CStereoCorrelation::kCleanLevel;
    r[3] = NAN;
    l[n - 1] = INFINITY;
    r[n - 2] = -1e-40f;
    const float expected = ScalarBlock(l, r);
    const float got = Feed(c, l, r);
    // Without this, two zero results would match and prove nothing.
    EXPECT_NE(expected, 0.0f) << rate;
    EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0) << rate << ": " << expected << " vs " << got;
  }
}

TEST(StereoCorrelation, CallWithoutACompletedBlockKeepsTheLastResult) {
  CStereoCorrelation c;
  const std::vector<float> a = Noise(2048, 3, 0.8f);
  EXPECT_EQ(Feed(c, a, a), 1.0f);
  const std::vector<float> b = Noise(100, 4, 0.8f);
  std::vector<float> nb(b.size());
  for (size_t i = 0; i < b.size(); ++i) nb[i] = -b[i];
  // These 100 samples are in antiphase, yet the old 1.0 is returned because the block is still
  // incomplete.
  EXPECT_EQ(Feed(c, b, nb), 1.0f);
  EXPECT_EQ(c.fill, 100);
  c.setSampleRate(48000);
  EXPECT_EQ(c.length, 2229);
  EXPECT_EQ(c.fill, 0);
  EXPECT_EQ(c.lastResult, 0.0f);
}

TEST(StereoCorrelation, NaNAndDenormalsNeverStick) {
  CStereoCorrelation c;
  std::vector<float> bad(2048, NAN), inf(2048, INFINITY), denormal(2048, 1e-40f), huge(2048);
  const std::vector<float> a = Noise(2048, 5, 0.8f);
  // Finite samples near 1e30 whose squares overflow float, so the sums become infinite rather than
  // the input.
  for (size_t i = 0; i < huge.size(); ++i) huge[i] = a[i] * 1e30f;
  for (const std::vector<float>* x : {&bad, &inf, &denormal, &huge}) {
    const float r = Feed(c, *x, a);
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_TRUE(std::isfinite(c.smooth(r)));
    EXPECT_TRUE(std::isfinite(c.smooth(NAN)));
  }
  // A DC offset: constant but not 0.
  std::vector<float> dc(2048, 0.3f);
  EXPECT_NEAR(Feed(c, dc, a), 0.0f, 1e-6f);  // rounding may leave a tiny variance
  // Puts NaN straight into the smoothed state, which no input can do here, to show that smooth
  // recovers from it.
  c.correlation = NAN;
  EXPECT_TRUE(std::isfinite(c.smooth(1.0f)));
  EXPECT_EQ(Feed(c, a, a), 1.0f);
}

TEST(StereoCorrelation, SmoothingFromSilenceToMono) {
  CStereoCorrelation c;
  const std::vector<float> a = Noise(2048, 6, 0.8f);
  ASSERT_EQ(Feed(c, a, a), 1.0f);
  // Once the first block is complete every chunk returns 1.0.
  int chunks = 0;
  // The limit of 1000 ends the loop with a failed count if the value never passes 0.9.
  while (c.correlation <= 0.9f && chunks < 1000) {
    c.smooth(1.0f);
    ++chunks;
  }
  EXPECT_EQ(chunks, 328);  // passes 0.9 after 328 chunks
}

}  // namespace
