#include "analysis/SpectrumFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

struct Counter : ISpectrumFrameListener {
  int frames = 0;
  void onSpectrumFrame() override { ++frames; }
};

struct Channels {
  explicit Channels(int n) : data(5, std::vector<float>(static_cast<size_t>(n), 0.0f)) {
    for (int c = 0; c < 5; ++c) ptr[c] = data[static_cast<size_t>(c)].data();
  }
  std::vector<std::vector<float>> data;
  const float* ptr[5];
};

TEST(SpectrumFrames, SizeForRate) {
  struct Case {
    int base;
    float rate;
    int n;
  };
  const Case cases[] = {{16384, 44100, 16384}, {16384, 96000, 32768},   {2048, 44100, 2048}, {4096, 48000, 4096},
                        {2048, 1, 16},         {16384, 384000, 131072}, {2048, 0, 16},       {2048, NAN, 16}};
  for (const Case& c : cases) EXPECT_EQ(CSpectrumFrames::SizeForRate(c.base, c.rate), c.n) << c.base << " " << c.rate;
}

TEST(SpectrumFrames, HannWindow) {
  std::vector<float> w(4096);
  CSpectrumFrames::FillHannWindow(w.data(), 4096);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_NEAR(w[4095], 0.0f, 1e-6f);
  EXPECT_NEAR(w[2048], 1.0f, 1e-6f);
  EXPECT_NEAR(w[1024], 0.5f, 1e-3f);
}

TEST(SpectrumFrames, HopFollowsTheUpdateSpeed) {
  CSpectrumFrames s;
  const std::pair<float, int> cases[] = {{1, 4096}, {16, 256}, {3, 1365}, {0, 4096}, {100, 256}, {NAN, 4096}};
  for (const auto& [speed, hop] : cases) {
    s.setup(4096, speed);
    EXPECT_EQ(s.fftHop, hop) << speed;
    EXPECT_EQ(s.framesSinceFrame, 0);
  }
}

TEST(SpectrumFrames, FrameBoundariesDoNotDependOnChunks) {
  CSpectrumFrames s;
  s.setup(2048, 16);  // hop 128
  Channels ch(44);
  Counter counter;
  s.framesSinceFrame = 108;  // 20 frames missing to the hop
  EXPECT_EQ(s.processChunk(ch.ptr, 44, &counter), 1);
  EXPECT_EQ(counter.frames, 1);
  EXPECT_EQ(s.framesSinceFrame, 24);
  // Hop shorter than a chunk: several frames per chunk.
  s.setup(16, 16);  // N 16, hop 1
  Channels big(50);
  EXPECT_EQ(s.processChunk(big.ptr, 50, &counter), 50);
}

TEST(SpectrumFrames, SilenceReadsFloorAndDc) {
  CSpectrumFrames s;
  s.setup(1024, 1);
  Channels ch(1024);
  ASSERT_EQ(s.processChunk(ch.ptr, 1024, nullptr), 1);
  for (int c : {2, 3}) {
    EXPECT_EQ(s.magnitudes(c)[0], -72.0f);
    for (int k = 1; k < 1024; ++k) ASSERT_EQ(s.magnitudes(c)[k], -192.0f) << k;
  }
}

TEST(SpectrumFrames, SinePeaks) {
  // On a bin: |X| = 0.25 after the window and the division by N -> +11.96.
  {
    CSpectrumFrames s;
    s.setup(4096, 1);
    Channels ch(4096);
    for (int i = 0; i < 4096; ++i)
      ch.data[2][static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * M_PI * 64 * i / 4096.0));
    ASSERT_EQ(s.processChunk(ch.ptr, 4096, nullptr), 1);
    EXPECT_NEAR(s.magnitudes(2)[64], 11.96f, 0.02f);
    EXPECT_EQ(s.magnitudes(3)[64], -192.0f);  // Side is silent
  }
  // 1000 Hz at 44100 Hz: the bins around 92.9 show about +12 dB.
  {
    CSpectrumFrames s;
    s.setup(4096, 16);
    const int n = 8192;
    Channels ch(n);
    for (int i = 0; i < n; ++i)
      ch.data[2][static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / 44100.0));
    for (int at = 0; at < n; at += 44) s.processChunk(ch.ptr, std::min(44, n - at), nullptr);
    ch.ptr[2] += 0;
    const float* m = s.magnitudes(2);
    const int peak = static_cast<int>(std::max_element(m + 1, m + 2048) - m);
    EXPECT_TRUE(peak == 92 || peak == 93) << peak;
    EXPECT_NEAR(m[peak], 12.0f, 1.5f);
    EXPECT_LT(m[300], -60.0f);
  }
}

TEST(SpectrumFrames, ResetAndResize) {
  CSpectrumFrames s;
  s.setup(2048, 1);
  Channels ch(2048);
  ch.data[3].assign(2048, 0.5f);
  s.processChunk(ch.ptr, 1000, nullptr);
  EXPECT_EQ(s.fftFill, 1000);
  s.reset();
  EXPECT_EQ(s.fftFill, 0);
  EXPECT_EQ(s.magnitudes(3)[0], -192.0f);
  s.setup(100, 1);  // not a power of two: rounded up
  EXPECT_EQ(s.fftSize, 128);
  EXPECT_EQ(s.fft.size(), 128);
  EXPECT_EQ(s.fft.order(), 7);
}

// Sizes change inside the reserved buffers: what a larger size left behind
// never shows in a smaller one, and reserving keeps the current spectrum.
TEST(SpectrumFrames, SizeChangesWithinTheReservedCapacity) {
  CSpectrumFrames s;
  s.setup(4096, 1);
  Channels ch(16384);
  for (int i = 0; i < 16384; ++i)
    ch.data[2][static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * M_PI * 64 * i / 4096.0));
  ASSERT_EQ(s.processChunk(ch.ptr, 4096, nullptr), 1);
  const float peak = s.magnitudes(2)[64];
  EXPECT_NEAR(peak, 11.96f, 0.02f);
  s.reserve(16384);
  EXPECT_EQ(s.capacity(), 16384);
  EXPECT_EQ(s.fftSize, 4096);
  EXPECT_EQ(s.magnitudes(2)[64], peak);
  s.setup(16384, 1);
  ASSERT_EQ(s.processChunk(ch.ptr, 16384, nullptr), 1);
  EXPECT_NEAR(s.magnitudes(2)[256], 11.96f, 0.02f);
  s.setup(1024, 1);  // within the capacity: the rings start silent
  EXPECT_EQ(s.capacity(), 16384);
  EXPECT_EQ(s.fftFill, 0);
  Channels silent(1024);
  ASSERT_EQ(s.processChunk(silent.ptr, 1024, nullptr), 1);
  for (int k = 1; k < 1024; ++k) ASSERT_EQ(s.magnitudes(2)[k], -192.0f) << k;
  EXPECT_EQ(s.fft.size(), 1024);
}

// Without transforms (the editor closed) the rings keep filling: the first
// frame after transforms resume shows a whole ring of audio, as if they had
// never stopped. A channel left out of the transforms (Side on the Spectrum
// page) rests the same way while the others go on.
TEST(SpectrumFrames, RingsFillWhileTransformsRest) {
  const int n = 4096;
  Channels ch(4 * n);
  for (int i = 0; i < 4 * n; ++i) {
    ch.data[2][static_cast<size_t>(i)] = static_cast<float>(std::sin(2 * M_PI * 64 * i / 4096.0));
    ch.data[3][static_cast<size_t>(i)] = static_cast<float>(0.5 * std::sin(2 * M_PI * 200 * i / 4096.0));
  }
  CSpectrumFrames resting, running, midOnly;
  resting.setup(n, 16);  // hop 256
  running.setup(n, 16);
  midOnly.setup(n, 16);
  Counter counter;
  const int before = n + 100;  // the ring full, and part of a hop
  EXPECT_EQ(resting.processChunk(ch.ptr, before, &counter, false), 0);
  EXPECT_EQ(counter.frames, 0);
  EXPECT_EQ(resting.magnitudes(2)[64], -192.0f);
  running.processChunk(ch.ptr, before, nullptr);
  Counter midFrames;
  EXPECT_EQ(midOnly.processChunk(ch.ptr, before, &midFrames, 1u << 2), before / 256);
  EXPECT_EQ(midFrames.frames, before / 256);
  for (int k = 0; k <= n / 2; ++k) {
    ASSERT_EQ(midOnly.magnitudes(2)[k], running.magnitudes(2)[k]) << k;
    ASSERT_EQ(midOnly.magnitudes(3)[k], -192.0f) << k;
  }
  EXPECT_GT(running.magnitudes(3)[200], 0.0f);
  EXPECT_EQ(resting.fftFill, running.fftFill);
  EXPECT_EQ(resting.framesSinceFrame, running.framesSinceFrame);
  // Transforms resume: the next hop's frame equals the one that never rested.
  const float* restSide[5] = {ch.ptr[0], ch.ptr[1], ch.ptr[2] + before, ch.ptr[3] + before, ch.ptr[4]};
  EXPECT_EQ(resting.processChunk(restSide, 156, &counter), 1);
  EXPECT_EQ(running.processChunk(restSide, 156, nullptr), 1);
  EXPECT_EQ(midOnly.processChunk(restSide, 156, nullptr), 1);
  EXPECT_EQ(counter.frames, 1);
  for (int k = 0; k <= n / 2; ++k) {
    ASSERT_EQ(resting.magnitudes(2)[k], running.magnitudes(2)[k]) << k;
    ASSERT_EQ(midOnly.magnitudes(3)[k], running.magnitudes(3)[k]) << k;
  }
  EXPECT_NEAR(resting.magnitudes(2)[64], 11.96f, 0.02f);
}

}  // namespace
