#include "platform/fft/RealFft.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

using Platform::SimdLevel;

const SimdLevel kLevels[] = {SimdLevel::kScalar, SimdLevel::kSse2, SimdLevel::kAvx2};

bool Available(SimdLevel level) { return static_cast<int>(level) <= static_cast<int>(Platform::BestSimdLevel()); }

const char* Name(SimdLevel level) {
  switch (level) {
    case SimdLevel::kScalar: return "scalar";
    case SimdLevel::kSse2: return "sse2";
    default: return "avx2";
  }
}

std::vector<float> Random(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> x(static_cast<size_t>(n));
  for (float& v : x) v = dist(rng);
  return x;
}

// Bin k of the direct DFT in double precision, divided by n.
void DirectBin(const std::vector<float>& x, int k, double& re, double& im) {
  const int n = static_cast<int>(x.size());
  re = im = 0.0;
  for (int t = 0; t < n; ++t) {
    // k * t reduced modulo n keeps the angle exact for large sizes.
    const long long kt = (static_cast<long long>(k) * t) % n;
    const double a = -2.0 * M_PI * static_cast<double>(kt) / n;
    re += x[static_cast<size_t>(t)] * std::cos(a);
    im += x[static_cast<size_t>(t)] * std::sin(a);
  }
  re /= n;
  im /= n;
}

std::vector<float> Transform(const std::vector<float>& x, SimdLevel level) {
  Platform::RealFft fft;
  EXPECT_TRUE(fft.init(static_cast<int>(x.size()), level));
  std::vector<float> out(x.size() + 2, 99.0f);
  fft.forward(x.data(), out.data());
  return out;
}

TEST(RealFft, MatchesDirectDftOnEveryPathAndSize) {
  for (SimdLevel level : kLevels) {
    if (!Available(level)) continue;
    for (int n = 2; n <= 4096; n *= 2) {
      const std::vector<float> x = Random(n, static_cast<unsigned>(n));
      const std::vector<float> out = Transform(x, level);
      for (int k = 0; k <= n / 2; ++k) {
        double re, im;
        DirectBin(x, k, re, im);
        ASSERT_NEAR(out[static_cast<size_t>(2 * k)], re, 2e-6) << Name(level) << " n=" << n << " bin " << k;
        ASSERT_NEAR(out[static_cast<size_t>(2 * k + 1)], im, 2e-6) << Name(level) << " n=" << n << " bin " << k;
      }
      EXPECT_EQ(out[1], 0.0f);
      EXPECT_EQ(out[static_cast<size_t>(n + 1)], 0.0f);
    }
  }
}

TEST(RealFft, LargeSizesMatchTheDirectDftOnSampledBins) {
  for (int n : {8192, 65536, 1 << 18}) {
    const std::vector<float> x = Random(n, 3);
    const std::vector<float> out = Transform(x, SimdLevel::kAvx2);
    std::vector<int> bins = {0, 1, 2, 3, n / 8, n / 4 - 1, n / 4, n / 4 + 1, n / 2 - 1, n / 2};
    std::mt19937 rng(5);
    for (int i = 0; i < 24; ++i) bins.push_back(static_cast<int>(rng() % static_cast<unsigned>(n / 2 + 1)));
    for (int k : bins) {
      double re, im;
      DirectBin(x, k, re, im);
      EXPECT_NEAR(out[static_cast<size_t>(2 * k)], re, 1e-6) << "n=" << n << " bin " << k;
      EXPECT_NEAR(out[static_cast<size_t>(2 * k + 1)], im, 1e-6) << "n=" << n << " bin " << k;
    }
  }
}

// The scalar and SSE2 paths perform the same operations in the same order,
// so their bits agree; AVX2 fuses the twiddle products and may differ in
// the last bits only: within a few rounding steps of the largest bin per
// stage, and never by more than the paths' distance from the exact result.
TEST(RealFft, VectorPathsAgree) {
  for (int n = 128; n <= 65536; n *= 2) {
    const std::vector<float> x = Random(n, 11);
    const std::vector<float> scalar = Transform(x, SimdLevel::kScalar);
    const std::vector<float> sse = Transform(x, SimdLevel::kSse2);
    EXPECT_EQ(std::memcmp(scalar.data(), sse.data(), sse.size() * sizeof(float)), 0) << n;
    if (!Available(SimdLevel::kAvx2)) continue;
    const std::vector<float> avx = Transform(x, SimdLevel::kAvx2);
    float largest = 0.0f, apart = 0.0f;
    int differing = 0;
    for (size_t i = 0; i < sse.size(); ++i) {
      largest = std::max(largest, std::fabs(sse[i]));
      apart = std::max(apart, std::fabs(sse[i] - avx[i]));
      differing += sse[i] != avx[i];
    }
    const int stages = static_cast<int>(std::log2(n)) / 2 + 1;
    EXPECT_LE(apart, 4.0f * FLT_EPSILON * largest * static_cast<float>(stages)) << n;
    // The fused path is really the one taken: some bits move.
    EXPECT_GT(differing, 0) << n;
  }
}

// A frame read from a ring in two pieces and windowed on the way gives the
// bits of the transform of the stored products, and of their decibels:
// every path, sizes from the scalar ones up, the ring's seam anywhere (at
// the ends, inside a vector, on a vector's edge, in each quarter of the
// frame).
TEST(RealFft, WindowedRingFrameEqualsTheTransformOfItsProducts) {
  for (SimdLevel level : kLevels) {
    if (!Available(level)) continue;
    for (int n : {2, 8, 64, 128, 256, 2048, 16384}) {
      const std::vector<float> ring = Random(n, 5);
      const std::vector<float> window = Random(n, 6);
      Platform::RealFft fft;
      ASSERT_TRUE(fft.init(n, level));
      for (int fill : {0, 1, 3, n / 4 - 1, n / 4, n / 3 + 1, n / 2 + 5, n - 16, n - 1}) {
        if (fill < 0 || fill >= n) continue;
        // The ring's oldest sample is at fill.
        std::vector<float> frame(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
          frame[static_cast<size_t>(i)] = ring[static_cast<size_t>((fill + i) % n)] * window[static_cast<size_t>(i)];
        std::vector<float> expected(static_cast<size_t>(n) + 2, 99.0f), out(static_cast<size_t>(n) + 2, 98.0f);
        fft.forward(frame.data(), expected.data());
        fft.forwardWindowed(ring.data() + fill, n - fill, ring.data(), window.data(), out.data());
        EXPECT_EQ(std::memcmp(expected.data(), out.data(), out.size() * sizeof(float)), 0)
            << Name(level) << " n " << n << " fill " << fill;
        // Straight to decibels: the values the decibel pass gives that
        // transform, with a floor low enough to let every bin show.
        const int bins = n / 2 + 1;
        for (float floorDb : {-400.0f, -20.0f}) {
          std::vector<float> dbExpected(static_cast<size_t>(bins) + 1, 97.0f), db(static_cast<size_t>(bins) + 1, 96.0f);
          Platform::PowerToDb(expected.data(), bins, 24.0f, floorDb, dbExpected.data(), level);
          dbExpected[static_cast<size_t>(bins)] = 96.0f;  // one past the bins: untouched
          fft.forwardWindowedDb(ring.data() + fill, n - fill, ring.data(), window.data(), 24.0f, floorDb, db.data());
          EXPECT_EQ(std::memcmp(dbExpected.data(), db.data(), db.size() * sizeof(float)), 0)
              << Name(level) << " n " << n << " fill " << fill << " floor " << floorDb;
        }
      }
    }
  }
}

TEST(RealFft, KnownSignals) {
  for (int n : {64, 4096}) {
    Platform::RealFft fft;
    ASSERT_TRUE(fft.init(n));
    std::vector<float> x(static_cast<size_t>(n)), out(static_cast<size_t>(n + 2));

    // DC of 1 -> bin 0 real part 1, every other bin 0.
    for (float& v : x) v = 1.0f;
    fft.forward(x.data(), out.data());
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    for (int i = 2; i < n + 2; ++i) EXPECT_NEAR(out[i], 0.0f, 1e-6) << n << " " << i;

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
}

TEST(RealFft, RejectsSizesThatAreNoPowerOfTwo) {
  Platform::RealFft fft;
  for (int n : {-4, 0, 1, 3, 12, 1000, Platform::RealFft::kMaxSize * 2}) {
    EXPECT_FALSE(fft.init(n)) << n;
    EXPECT_FALSE(fft.isReady());
    EXPECT_EQ(fft.size(), 0);
    EXPECT_FALSE(Platform::RealFft::PrepareTables(n)) << n;
    EXPECT_FALSE(Platform::RealFft::TablesReady(n)) << n;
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

TEST(RealFft, ObjectsReinitialisedBetweenSizesKeepTheirResults) {
  // A smaller size after a larger one reuses the work buffer; results must
  // not depend on what the buffer held.
  const std::vector<float> small = Random(1024, 1), large = Random(16384, 2);
  Platform::RealFft fresh;
  ASSERT_TRUE(fresh.init(1024));
  std::vector<float> expected(1026), got(1026), scratch(16386);
  fresh.forward(small.data(), expected.data());
  Platform::RealFft reused;
  reused.reserve(16384);
  ASSERT_TRUE(reused.init(16384));
  reused.forward(large.data(), scratch.data());
  ASSERT_TRUE(reused.init(1024));
  reused.forward(small.data(), got.data());
  EXPECT_EQ(got, expected);
}

// The tables of a size are built once, by whichever thread comes first;
// threads racing for a size nobody prepared all get the same transform.
TEST(RealFft, TablesBuiltOnceUnderConcurrentFirstUse) {
  const int n = Platform::RealFft::kMaxSize;  // used by no other test
  EXPECT_FALSE(Platform::RealFft::TablesReady(n));
  const std::vector<float> x = Random(n, 9);
  std::vector<std::vector<float>> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) threads.emplace_back([&x, &result] { result = Transform(x, SimdLevel::kAvx2); });
  for (auto& t : threads) t.join();
  EXPECT_TRUE(Platform::RealFft::TablesReady(n));
  for (const auto& result : results) EXPECT_EQ(result, results[0]);
  EXPECT_TRUE(Platform::RealFft::PrepareTables(n));
}

// ------------------------------------------------------------ decibel pass

float ScalarDb(float re, float im, float offset, float floorDb) {
  const float m = std::sqrt(re * re + im * im);
  return std::max(floorDb, 20.0f * std::log10(m) + offset);
}

TEST(PowerToDb, MatchesTheScalarFormOnATableOfBins) {
  const float denormal = std::numeric_limits<float>::denorm_min();
  // (re, im) pairs: zero, denormals, the smallest normals, the floor's
  // edge (-192 dB after the +24 offset: |X| = 10^-10.8), ordinary levels,
  // full scale and beyond.
  const std::pair<float, float> table[] = {
      {0.0f, 0.0f},        {-0.0f, 0.0f},       {denormal, 0.0f},   {0.0f, 1e-40f},    {FLT_MIN, 0.0f},
      {1e-20f, 1e-20f},    {1.58e-11f, 0.0f},   {1.59e-11f, 0.0f},  {1e-10f, -3e-11f}, {3e-6f, 4e-6f},
      {1e-3f, 0.0f},       {0.0f, -0.25f},      {0.25f, 0.0f},      {0.3f, 0.4f},      {0.5f, 0.5f},
      {0.70710678f, 0.0f}, {0.70710684f, 0.0f}, {1.0f, 0.0f},       {-1.0f, 1.0f},     {3.0f, 4.0f},
      {1234.5f, -678.9f},  {1e15f, 1e15f},      {1.5e-5f, 2.5e-7f}, {-7e-8f, 9e-9f},   {1.0000001f, 0.0f},
  };
  const int bins = static_cast<int>(std::size(table));
  std::vector<float> ccs;
  for (const auto& [re, im] : table) {
    ccs.push_back(re);
    ccs.push_back(im);
  }
  for (SimdLevel level : kLevels) {
    if (!Available(level)) continue;
    std::vector<float> db(static_cast<size_t>(bins), 12345.0f);
    Platform::PowerToDb(ccs.data(), bins, 24.0f, -192.0f, db.data(), level);
    for (int k = 0; k < bins; ++k) {
      const auto [re, im] = table[k];
      const float expected = ScalarDb(re, im, 24.0f, -192.0f);
      EXPECT_NEAR(db[static_cast<size_t>(k)], expected, 0.001f)
          << Name(level) << " bin " << k << " " << re << "," << im;
    }
    // Zero and denormal powers read exactly the floor.
    for (int k : {0, 1, 2, 3, 4, 5}) EXPECT_EQ(db[static_cast<size_t>(k)], -192.0f) << Name(level) << " bin " << k;
  }
}

TEST(PowerToDb, StaysWithinAThousandthOfADecibelAcrossTheRange) {
  // Log-uniform magnitudes from 1e-12 to 1e4, random phases, and a bin
  // count that leaves a tail after the last whole vector.
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> exponent(-12.0f, 4.0f), phase(0.0f, 6.2831853f);
  const int bins = 100003;
  std::vector<float> ccs(2 * bins);
  for (int k = 0; k < bins; ++k) {
    const float m = std::pow(10.0f, exponent(rng));
    const float a = phase(rng);
    ccs[2 * k] = m * std::cos(a);
    ccs[2 * k + 1] = m * std::sin(a);
  }
  for (SimdLevel level : kLevels) {
    if (!Available(level)) continue;
    std::vector<float> db(static_cast<size_t>(bins));
    Platform::PowerToDb(ccs.data(), bins, 24.0f, -192.0f, db.data(), level);
    float worst = 0.0f;
    for (int k = 0; k < bins; ++k)
      worst = std::max(worst, std::fabs(db[k] - ScalarDb(ccs[2 * k], ccs[2 * k + 1], 24.0f, -192.0f)));
    EXPECT_LT(worst, 0.001f) << Name(level);
  }
}

TEST(PowerToDb, NaNReadsTheFloorAndShortInputsAreComplete) {
  const float ccs[6] = {NAN, 0.0f, 0.5f, NAN, 0.25f, 0.0f};
  for (SimdLevel level : kLevels) {
    if (!Available(level)) continue;
    float db[4] = {1, 1, 1, 99};
    Platform::PowerToDb(ccs, 3, 24.0f, -192.0f, db, level);
    EXPECT_EQ(db[0], -192.0f) << Name(level);
    EXPECT_EQ(db[1], -192.0f) << Name(level);
    EXPECT_NEAR(db[2], 24.0f - 12.0412f, 0.001f) << Name(level);
    EXPECT_EQ(db[3], 99.0f) << Name(level);  // nothing written past the bins
  }
}

}  // namespace
