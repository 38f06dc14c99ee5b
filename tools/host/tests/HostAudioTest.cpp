/*
 * Checks the host's audio helpers without loading a real plug-in: block streaming, sample
 * comparison, the generated test signal and audio file reading and writing. Generated signals
 * serve as both input and expected output, so a pass-through fake or a file round trip must give
 * back the same bits. The comparison helper judges both of those checks, and a test of its own
 * pins down what it counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "tools/host/HostAudio.h"

using namespace ZovHost;

namespace {

// Copies input channel c % inputs to output c, remembers the block sizes.
class FakePlugin : public HostedPlugin {
 public:
  FakePlugin(int ins, int outs) : ins_(ins), outs_(outs) {}
  std::string format() const override { return "fake"; }
  ClassInfo classInfo() const override { return {}; }
  std::vector<BusInfo> buses() const override { return {}; }
  std::vector<ParameterInfo> parameters() const override { return {}; }
  int inputChannels() const override { return ins_; }
  int outputChannels() const override { return outs_; }
  bool prepare(double, int) override { return true; }
  void unprepare() override {}
  bool process(const float* const* in, float* const* out, int frames) override {
    blocks.push_back(frames);
    for (int c = 0; c < outs_; ++c) {
      // The modulo needs at least one input channel. With one input and two outputs, both outputs
      // would get input 0; with two and two, each channel maps to itself.
      for (int i = 0; i < frames; ++i) out[c][i] = in[c % ins_][i];
    }
    return true;
  }
  double getParameter(uint32_t) override { return 0; }
  bool setParameter(uint32_t, double) override { return true; }
  std::string parameterText(uint32_t, double) override { return ""; }
  bool parameterFromText(uint32_t, const std::string&, double&) override { return false; }
  bool saveState(std::vector<uint8_t>&) override { return false; }
  bool loadState(const std::vector<uint8_t>&) override { return false; }
  std::vector<std::string> takeNotifications() override { return {}; }
  bool runEditor(const EditorRun&, std::string&) override { return false; }
  std::vector<int> blocks;

 private:
  int ins_, outs_;
};

}  // namespace

// The block loop must cover every frame exactly once, whatever the cycle of
// block sizes, or the pass-through check would compare shifted audio.
TEST(HostAudio, StreamCoversEveryFrameInCycledBlocks) {
  const Channels in = makeTestSignal(2, 1000, 44100.0);
  const struct {
    std::vector<int> sizes;
    // Sizes repeat in order and the last block is cut to what remains: 1, 7, 64 is 72 frames a
    // cycle, so 13 cycles cover 936, and 1, 7 and 56 finish the 1000.
    size_t expectedBlocks;
  } cases[] = {{{1000}, 1}, {{4096}, 1}, {{1, 7, 64}, 3 * 13 + 3}, {{333}, 4}};
  for (const auto& c : cases) {
    // A new fake for each case, so that its block list starts empty.
    FakePlugin p(2, 2);
    Channels out;
    std::string error;
    ASSERT_TRUE(streamThrough(p, in, c.sizes, out, error)) << error;
    EXPECT_EQ(countDifferences(in, out), 0);
    EXPECT_EQ(p.blocks.size(), c.expectedBlocks);
    // The sum catches frames processed twice, which would leave the output unchanged.
    long sum = 0;
    for (int b : p.blocks) sum += b;
    EXPECT_EQ(sum, 1000);
  }
}

TEST(HostAudio, DifferencesAreCountedBitwise) {
  Channels a = makeTestSignal(2, 64, 48000.0);
  Channels b = a;
  EXPECT_EQ(countDifferences(a, b), 0);
  // The smallest possible float step must count as a difference.
  b[1][3] = std::nextafter(b[1][3], 2.0f);
  a[0][5] = 0.0f;
  // The two zeros compare equal with ==, so only a comparison of bits finds this one.
  b[0][5] = -0.0f;
  EXPECT_EQ(countDifferences(a, b), 2);
  // Channels of unequal length give -1 instead of a count.
  b[0].pop_back();
  EXPECT_EQ(countDifferences(a, b), -1);
}

TEST(HostAudio, TestSignalIsDeterministicAndBounded) {
  const Channels a = makeTestSignal(2, 44100, 44100.0);
  EXPECT_EQ(a, makeTestSignal(2, 44100, 44100.0));
  for (const auto& ch : a) {
    for (float v : ch) ASSERT_LE(std::fabs(v), 1.0f);
  }
}

TEST(HostAudio, AudioFileRoundTripKeepsFloatsExact) {
  // The process id keeps test processes running at once from sharing the file.
  const auto path = std::filesystem::temp_directory_path() / ("zov-host-audio-" + std::to_string(getpid()) + ".wav");
  const Channels a = makeTestSignal(2, 3000, 48000.0);
  std::string error;
  ASSERT_TRUE(writeAudioFile(path.string(), a, 48000.0, error)) << error;
  Channels b;
  double rate = 0;
  ASSERT_TRUE(readAudioFile(path.string(), b, rate, error)) << error;
  std::filesystem::remove(path);
  EXPECT_EQ(rate, 48000.0);
  EXPECT_EQ(countDifferences(a, b), 0);
  EXPECT_FALSE(readAudioFile("/nonexistent/x.wav", b, rate, error));
}
