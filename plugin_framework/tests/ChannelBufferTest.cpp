// Channel buffers: zeroed after resize, copies clamped to the buffer's
// channels and frames (guard samples around the caller's arrays stay
// untouched), and the empty buffer.
#include <gtest/gtest.h>

#include <vector>

#include "plugin_framework/ChannelBuffer.h"

namespace {

using Framework::CNChannelBuffer;

// One buffer goes through every resize, so each step starts from what the last one left: null
// channels, then 1024 by 2, 7 by 3 and finally zero channels.
TEST(ChannelBuffer, ResizeZeroesAndReplaces) {
  CNChannelBuffer buffer;
  EXPECT_EQ(buffer.channels, nullptr);
  ASSERT_TRUE(buffer.resize(1024, 2));
  EXPECT_EQ(buffer.frameCount, 1024u);
  EXPECT_EQ(buffer.channelCount, 2u);
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t i = 0; i < 1024; ++i) ASSERT_EQ(buffer.channels[c][i], 0.0f);
  // This sample also lies inside the next 7 by 3 layout, so storage reused without zeroing would
  // show up as 3.0.
  buffer.channels[1][5] = 3.0f;
  ASSERT_TRUE(buffer.resize(7, 3));
  EXPECT_EQ(buffer.frameCount, 7u);
  EXPECT_EQ(buffer.channelCount, 3u);
  for (uint32_t c = 0; c < 3; ++c)
    for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(buffer.channels[c][i], 0.0f);
  // Zero channels is a valid size, not a failure, and copyIn and clear have to cope with it.
  ASSERT_TRUE(buffer.resize(16, 0));
  EXPECT_EQ(buffer.channelCount, 0u);
  float source[16] = {};
  float* sources[1] = {source};
  buffer.copyIn(sources, 1, 16);  // nothing to copy into
  buffer.clear();
}

TEST(ChannelBuffer, CopiesStayInsideBothSides) {
  constexpr int kGuard = 4;
  CNChannelBuffer buffer;
  ASSERT_TRUE(buffer.resize(8, 2));
  // Four source channels of 12 frames, each inside guard samples.
  std::vector<std::vector<float>> source(4, std::vector<float>(12 + 2 * kGuard, -1.0f));
  float* sources[4];
  for (int c = 0; c < 4; ++c) {
    // A sample names its own place: 103 is channel 1, frame 3, so a swapped channel or shifted
    // frame shows.
    for (int i = 0; i < 12; ++i) source[c][kGuard + i] = static_cast<float>(c * 100 + i);
    sources[c] = source[c].data() + kGuard;
  }
  buffer.copyIn(sources, 4, 12);  // more channels and frames than it holds
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 8; ++i) EXPECT_EQ(buffer.channels[c][i], c * 100 + i);

  std::vector<std::vector<float>> out(4, std::vector<float>(12 + 2 * kGuard, -7.0f));
  float* outs[4];
  for (int c = 0; c < 4; ++c) outs[c] = out[c].data() + kGuard;
  buffer.copyOut(outs, 4, 12);
  for (int c = 0; c < 4; ++c) {
    for (int i = 0; i < 12 + 2 * kGuard; ++i) {
      const int frame = i - kGuard;
      // Frames 0 to 7 sit at indexes 4 to 11 of the 20 samples. All else must keep the -7 fill,
      // which differs from the -1 guards around the sources.
      const bool written = c < 2 && frame >= 0 && frame < 8;
      EXPECT_EQ(out[c][i], written ? static_cast<float>(c * 100 + frame) : -7.0f) << c << " " << i;
    }
  }
  buffer.copyIn(sources, 2, -3);  // negative counts copy nothing
  buffer.copyOut(outs, -1, 4);
  // Still the value of the first copy: the negative count neither copied nor silenced anything.
  EXPECT_EQ(buffer.channels[0][1], 1.0f);

  float* withNull[2] = {nullptr, sources[1]};
  buffer.copyIn(withNull, 2, 8);  // a missing host channel is silence
  EXPECT_EQ(buffer.channels[0][3], 0.0f);
  EXPECT_EQ(buffer.channels[1][3], 103.0f);
  buffer.copyOut(withNull, 2, 8);  // a missing destination is skipped
}

TEST(ChannelBuffer, ClearFramesIsClamped) {
  CNChannelBuffer empty;
  empty.clear();
  empty.clearFrames(100);
  CNChannelBuffer buffer;
  ASSERT_TRUE(buffer.resize(6, 2));
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t i = 0; i < 6; ++i) buffer.channels[c][i] = 1.0f;
  // The count runs from the first frame, so frame 2 is the first to keep its 1.0.
  buffer.clearFrames(2);
  EXPECT_EQ(buffer.channels[1][1], 0.0f);
  EXPECT_EQ(buffer.channels[1][2], 1.0f);
  buffer.clearFrames(1000000);
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(buffer.channels[c][i], 0.0f);
}

TEST(ChannelBuffer, ImpossibleSizeLeavesItEmpty) {
  CNChannelBuffer buffer;
  ASSERT_TRUE(buffer.resize(8, 2));
  // Close to 16 GiB of floats per channel. The failed resize drops the earlier 8 by 2 layout, so
  // old channel pointers must not be used afterwards.
  EXPECT_FALSE(buffer.resize(0xFFFFFFF0u, 2));
  EXPECT_EQ(buffer.channels, nullptr);
  EXPECT_EQ(buffer.channelCount, 0u);
  EXPECT_EQ(buffer.frameCount, 0u);
}

}  // namespace
