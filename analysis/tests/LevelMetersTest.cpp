#include "analysis/LevelMeters.h"

#include "core/CriticalSectionLock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

std::vector<float> Sine(int n, double hz, double rate, float amplitude = 1.0f) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[i] = amplitude * static_cast<float>(std::sin(2 * M_PI * hz * i / rate));
  return x;
}

TEST(FloatingRMS, SineWithAndWithoutDoubling) {
  for (bool doubled : {false, true}) {
    CSlidingRms rms;
    rms.maximumWindow = 1000.0f;
    rms.window = 500.0f;
    rms.doubled = doubled;
    rms.configure();
    EXPECT_EQ(rms.length, 22050);
    EXPECT_EQ(rms.allocatedLength, 44100u);
    const std::vector<float> x = Sine(44100, 1000.0, 44100.0);
    float v = 0;
    for (int i = 0; i < 44100; i += 44) v = rms.addSamples(x.data() + i, std::min(44, 44100 - i));
    EXPECT_NEAR(v, doubled ? 1.0f : 0.70710677f, 2e-4f) << doubled;
  }
}

TEST(FloatingRMS, SilenceAfterSignalReturnsToExactlyZero) {
  CSlidingRms rms;
  rms.maximumWindow = 1000.0f;
  rms.window = 10.0f;
  rms.configure();
  const std::vector<float> x = Sine(2000, 440.0, 44100.0, 0.3f);
  EXPECT_GT(rms.addSamples(x.data(), 2000), 0.2f);
  const std::vector<float> z(441, 0.0f);
  EXPECT_GT(rms.addSamples(z.data(), 440), 0.0f);
  EXPECT_EQ(rms.addSamples(z.data(), 1), 0.0f);
  EXPECT_EQ(rms.sum, 0u);
}

TEST(FloatingRMS, FullScaleTimesTheLargestInputGainDoesNotOverflow) {
  // +24 dB input gain on a full-scale signal, and hostile huge or
  // non-finite samples: no wrap-around, no undefined conversion.
  struct Case {
    float x;
    float expected;
  };
  const Case cases[] = {
      {15.848933f, 15.848933f}, {-15.848933f, 15.848933f}, {1e30f, 234.5f}, {INFINITY, 234.5f}, {NAN, 0.0f}};
  for (const Case& c : cases) {
    CSlidingRms rms;
    rms.maximumWindow = 1000.0f;
    rms.window = 1000.0f;
    rms.configure();
    const std::vector<float> x(44100, c.x);
    const float v = rms.addSamples(x.data(), 44100);
    EXPECT_NEAR(v, c.expected, c.expected * 1e-3f + 1e-6f) << c.x;
  }
}

// The window's sum is exactly the sum of the scaled squares of its last
// samples, whatever the chunking and the ring's wrap: values at every
// threshold of the scaled square (below 1, 2^31, the 2^40 limit), NaN,
// infinities and denormals, in chunks that split groups of four.
TEST(FloatingRMS, WindowSumIsTheSumOfTheLastScaledSquares) {
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {0.0f,    1e-5f,  2.2360e-4f, 2.2361e-4f, -0.5f,    1.0f,      NAN,         inf,
                          -inf,    10.36f, 10.37f,     -10.4f,     234.0f,   300.0f,    1e-40f,      -1e-3f,
                          0.7071f, 3.0f,   -1.25f,     0.001f,     10.3621f, -10.3622f, 2.147483e9f, 0.25f};
  CSlidingRms rms;
  rms.sampleRate = 1000.0f;
  rms.maximumWindow = 100.0f;
  rms.window = 11.0f;  // 11 samples: wraps at every offset of the groups
  rms.configure();
  ASSERT_EQ(rms.length, 11);
  std::vector<float> fed;
  const int chunks[] = {1, 3, 4, 7, 13, 2, 8, 5, 16, 9};
  int at = 0;
  for (int round = 0; round < 6; ++round)
    for (int chunk : chunks) {
      std::vector<float> x(static_cast<size_t>(chunk));
      for (float& v : x) v = values[static_cast<size_t>(at++) % std::size(values)];
      rms.addSamples(x.data(), chunk);
      fed.insert(fed.end(), x.begin(), x.end());
      uint64_t expected = 0;
      for (size_t k = fed.size() > 11 ? fed.size() - 11 : 0; k < fed.size(); ++k)
        expected += CSlidingRms::ScaledSquare(fed[k]);
      EXPECT_EQ(rms.sum, expected) << "after " << fed.size() << " samples";
    }
}

TEST(FloatingRMS, ConfigureKeepsAllocationAndValue) {
  CSlidingRms rms;
  rms.maximumWindow = 1000.0f;
  rms.window = 100.0f;
  rms.configure();
  const std::vector<float> x(1000, 0.5f);
  const float v = rms.addSamples(x.data(), 1000);
  rms.window = 50.0f;
  rms.configure();
  EXPECT_EQ(rms.capacity, 44100u);
  EXPECT_EQ(rms.sum, 0u);
  EXPECT_EQ(rms.value, v);
  // A window beyond the maximum is cut to the allocation.
  rms.window = 5000.0f;
  rms.configure();
  EXPECT_EQ(rms.length, 44100);
}

TEST(FloatingHistogram, Bins) {
  struct Case {
    float x;
    int bin;
  };
  const Case cases[] = {{1.0f, 96},  {-1.0f, 96},  {0.5f, 89},      {4.0f, 108}, {0.0f, -1},
                        {1e-5f, -1}, {1.6e-5f, 0}, {INFINITY, 108}, {NAN, -1},   {0.99f, 95}};
  for (const Case& c : cases) EXPECT_EQ(CSlidingHistogram::BinOf(c.x), c.bin) << c.x;

  CSlidingHistogram h;
  h.window = 1000.0f;
  h.configure();
  EXPECT_EQ(h.length, 44100u);
  EXPECT_EQ(h.bins[0].lowDb, -96.0f);
  EXPECT_EQ(h.bins[107].highDb, 12.0f);
  const float samples[] = {1.0f, 0.5f, 0.5f, 4.0f, 4.0f, 4.0f, 0.0f};
  h.addSamples(samples, 7);
  EXPECT_EQ(h.bins[96].count, 1);
  EXPECT_EQ(h.bins[89].count, 2);
  EXPECT_EQ(h.bins[108].count, 3);
  EXPECT_EQ(h.maximumCount, 2);  // the overflow bin takes no part
}

TEST(FloatingHistogram, SlidingWindowDropsOldSamples) {
  CSlidingHistogram h;
  h.sampleRate = 1000.0f;
  h.window = 5.0f;  // 5 samples
  h.configure();
  const float loud[] = {1.0f, 1.0f, 1.0f};
  h.addSamples(loud, 3);
  EXPECT_EQ(h.bins[96].count, 3);
  const float quiet[] = {0.0f, 0.0f, 0.0f};  // count nowhere but push out
  h.addSamples(quiet, 3);
  EXPECT_EQ(h.bins[96].count, 2);
  h.addSamples(quiet, 3);
  EXPECT_EQ(h.bins[96].count, 0);
  EXPECT_EQ(h.maximumCount, 0);

  // A smaller window keeps the allocation and only clears.
  h.addSamples(loud, 3);
  h.window = 2.0f;
  h.configure();
  EXPECT_EQ(h.capacity, 5u);
  EXPECT_EQ(h.length, 2u);
  EXPECT_EQ(h.bins[96].count, 0);
  EXPECT_EQ(h.position, 0);
}

TEST(LevelMeters, ConfigureTakesTheGivenLock) {
  Core::CriticalSectionLock lock;
  ASSERT_TRUE(lock.init());
  CSlidingHistogram h;
  CSlidingRms r;
  h.lock = &lock;
  r.lock = &lock;
  lock.enter();  // re-entrant: the caller may already hold it
  h.configure();
  r.configure();
  lock.leave();
  EXPECT_TRUE(lock.tryEnter());
  lock.leave();
  lock.destroy();
}

// A window change on a host thread waits while the analysis holds the lock
// (it re-sizes the history the analysis is writing into).
TEST(LevelMeters, ConfigureWaitsForTheLockHolder) {
  Core::CriticalSectionLock lock;
  ASSERT_TRUE(lock.init());
  CSlidingHistogram h;
  CSlidingRms r;
  h.lock = &lock;
  r.lock = &lock;
  struct Case {
    const char* meter;
    std::function<void()> configure;
  };
  const Case cases[] = {{"histogram", [&] { h.configure(); }}, {"rms", [&] { r.configure(); }}};
  for (const Case& c : cases) {
    lock.enter();
    std::atomic<bool> done{false};
    std::thread host([&] {
      c.configure();
      done.store(true);
    });
    // Without the lock the call would be over long before this.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done.load()) << c.meter;
    lock.leave();
    host.join();
    EXPECT_TRUE(done.load()) << c.meter;
  }
  lock.destroy();
}

TEST(BufferMaxEnvelope, EqualsAFullScanOfTheRing) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> d(-1.0f, 1.0f);
  for (int ms : {0, 1, 3, 10}) {
    CBufferMaxEnvelope env;
    env.sampleRate = 1000.0f;
    env.setWindowMs(ms);
    const int length = std::max(1, ms);
    EXPECT_EQ(env.length, length);
    EXPECT_EQ(env.capacity, length + 1);
    std::vector<float> ring(static_cast<size_t>(length), 0.0f);
    int pos = 0;
    for (int i = 0; i < 3000; ++i) {
      // Runs of equal values, rising and falling stretches, noise.
      const float x = i % 300 < 100 ? d(rng) : i % 300 < 200 ? 0.001f * (i % 100) : 0.25f;
      ring[static_cast<size_t>(pos)] = x;
      pos = (pos + 1) % length;
      const float expected = *std::max_element(ring.begin(), ring.end());
      ASSERT_EQ(env.pushAndGetMax(x), expected) << "ms " << ms << " at " << i;
    }
    env.reset();
    EXPECT_EQ(env.pushAndGetMax(-0.5f), length == 1 ? -0.5f : 0.0f);
  }
}

TEST(BufferMaxEnvelope, NegativeWindowChangesNothing) {
  CBufferMaxEnvelope env;
  env.setWindowMs(10);
  env.pushAndGetMax(0.7f);
  env.setWindowMs(-1);
  EXPECT_EQ(env.length, 441);
  EXPECT_EQ(env.window, 10.0f);
  EXPECT_EQ(env.pushAndGetMax(0.1f), 0.7f);
  EXPECT_EQ(env.pushAndGetMax(NAN), 0.7f);
}

}  // namespace
