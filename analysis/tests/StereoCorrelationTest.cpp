#include "analysis/StereoCorrelation.h"

#include "analysis/tests/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using testing_response::Noise;
float Feed(CStereoCorrelation& c, const std::vector<float>& l, const std::vector<float>& r) {
  return c.computeCorrelation(l.data(), r.data(), static_cast<int>(l.size()));
}

TEST(StereoCorrelation, HistoryLength) {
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
  const Case cases[] = {{&a, &a, 1.0f, 0.0f}, {&a, &neg, -1.0f, 0.0f}, {&a, &quiet, 0.0f, 0.0f}, {&a, &b, 0.0f, 0.08f}};
  for (const Case& c : cases) {
    CStereoCorrelation corr;
    EXPECT_NEAR(Feed(corr, *c.l, *c.r), c.expected, c.tolerance);
  }
}

TEST(StereoCorrelation, CallWithoutACompletedBlockKeepsTheLastResult) {
  CStereoCorrelation c;
  const std::vector<float> a = Noise(2048, 3, 0.8f);
  EXPECT_EQ(Feed(c, a, a), 1.0f);
  const std::vector<float> b = Noise(100, 4, 0.8f);
  std::vector<float> nb(b.size());
  for (size_t i = 0; i < b.size(); ++i) nb[i] = -b[i];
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
  while (c.correlation <= 0.9f && chunks < 1000) {
    c.smooth(1.0f);
    ++chunks;
  }
  EXPECT_EQ(chunks, 328);  // passes 0.9 after 328 chunks
}

}  // namespace
