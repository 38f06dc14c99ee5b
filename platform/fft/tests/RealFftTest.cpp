#include "platform/fft/RealFft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Direct DFT in double precision, divided by n, CCS packed.
std::vector<double> DirectDft(const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<double> out(static_cast<size_t>(n + 2), 0.0);
  for (int k = 0; k <= n / 2; ++k) {
    double re = 0.0, im = 0.0;
    for (int t = 0; t < n; ++t) {
      const double a = -2.0 * M_PI * static_cast<double>(k) * t / n;
      re += x[static_cast<size_t>(t)] * std::cos(a);
      im += x[static_cast<size_t>(t)] * std::sin(a);
    }
    out[static_cast<size_t>(2 * k)] = re / n;
    out[static_cast<size_t>(2 * k + 1)] = im / n;
  }
  return out;
}

TEST(RealFft, MatchesDirectDftForSeveralSizes) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int n : {2, 4, 16, 256, 2048}) {
    std::vector<float> x(static_cast<size_t>(n));
    for (float& v : x) v = dist(rng);
    Platform::RealFft fft;
    ASSERT_TRUE(fft.init(n));
    std::vector<float> out(static_cast<size_t>(n + 2), 99.0f);
    fft.forward(x.data(), out.data());
    const std::vector<double> ref = DirectDft(x);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], ref[i], 2e-6) << "n=" << n << " index " << i;
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[static_cast<size_t>(n + 1)], 0.0f);
  }
}

TEST(RealFft, KnownSignals) {
  const int n = 64;
  Platform::RealFft fft;
  ASSERT_TRUE(fft.init(n));
  std::vector<float> x(n), out(n + 2);

  // DC of 1 -> bin 0 real part 1, every other bin 0.
  for (float& v : x) v = 1.0f;
  fft.forward(x.data(), out.data());
  EXPECT_NEAR(out[0], 1.0f, 1e-6);
  for (int i = 2; i < n + 2; ++i) EXPECT_NEAR(out[i], 0.0f, 1e-6);

  // Cosine exactly on bin 5 -> real part 0.5 there; a sine -> imaginary -0.5.
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(std::cos(2 * M_PI * 5 * t / n));
  fft.forward(x.data(), out.data());
  EXPECT_NEAR(out[10], 0.5f, 1e-6);
  EXPECT_NEAR(out[11], 0.0f, 1e-6);
  for (int t = 0; t < n; ++t) x[t] = static_cast<float>(std::sin(2 * M_PI * 5 * t / n));
  fft.forward(x.data(), out.data());
  EXPECT_NEAR(out[10], 0.0f, 1e-6);
  EXPECT_NEAR(out[11], -0.5f, 1e-6);

  // Alternating signal -> all in the Nyquist bin.
  for (int t = 0; t < n; ++t) x[t] = (t % 2) ? -1.0f : 1.0f;
  fft.forward(x.data(), out.data());
  EXPECT_NEAR(out[n], 1.0f, 1e-6);
  EXPECT_NEAR(out[0], 0.0f, 1e-6);
}

TEST(RealFft, RejectsSizesThatAreNoPowerOfTwo) {
  Platform::RealFft fft;
  for (int n : {-4, 0, 1, 3, 12, 1000, Platform::RealFft::kMaxSize * 2}) {
    EXPECT_FALSE(fft.init(n)) << n;
    EXPECT_FALSE(fft.isReady());
    EXPECT_EQ(fft.size(), 0);
  }
  // forward without a set-up leaves the output alone.
  float in[4] = {1, 2, 3, 4};
  float out[6] = {7, 7, 7, 7, 7, 7};
  fft.forward(in, out);
  for (float v : out) EXPECT_EQ(v, 7.0f);
  // A failed init after a good one releases the old set-up.
  ASSERT_TRUE(fft.init(8));
  EXPECT_FALSE(fft.init(9));
  EXPECT_FALSE(fft.isReady());
}

}  // namespace
