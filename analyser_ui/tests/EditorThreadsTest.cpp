// The editor under the audio and host threads: audio runs with threading on
// and off while the GUI thread opens, draws and closes the editor in a loop
// and a host thread moves parameters and restores pages. The output stays
// bit for bit the input, nothing races (run under ThreadSanitizer), and the
// hand-overs allocate nothing on the audio thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "analyser_ui/Goniometer.h"
#include "analyser_ui/tests/EditorSupport.h"
#include "testing/AllocationCounter.h"

using namespace EditorTest;
using ZovTest::AudioLoop;
using ZovTest::HostBlock;

namespace {

class EditorThreads : public EditorFixture, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { make(GetParam()); }
};

}  // namespace

TEST_P(EditorThreads, AudioStaysExactWhileTheEditorOpensDrawsAndCloses) {
  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  bool exact = true;
  std::thread audio([&] { exact = AudioLoop(*plugin_, stop, blocks, 256); });
  std::thread host([&] {
    int32_t n = 0;
    while (!stop.load()) {
      set(kParamMeteringMode, float(n % 5));
      set(kParamChannelMode, float(n % 5));
      set(kParamDrawWaterfall, float(n % 2));
      set(kParamFftSize, float(n % 4));
      editor_->requestPage(n % 4);
      ++n;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  for (int round = 0; round < 5; ++round) {
    editor_->open(nullptr);
    for (int tick = 0; tick < 12; ++tick) {
      idle();
      if (tick % 5 == 0) click(tick / 5 % 3);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    editor_->close();
  }
  stop = true;
  host.join();
  audio.join();
  EXPECT_TRUE(exact);
  EXPECT_GT(blocks.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Threading, EditorThreads, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "WorkerOn" : "WorkerOff"; });

// Inline analysis: the hand-overs to every display run inside process on
// the audio thread, and allocate nothing there.
TEST_F(EditorFixture, HandOversAllocateNothingOnTheAudioThread) {
  editor_->open(nullptr);
  const std::vector<float> s = Sine(440.0, 0.7, 48000);
  for (int32_t page : {kPageStereofield, kPageSpectrum, kPageRuriz}) {
    click(page);
    feed(s, s);  // warm-up: first spectrum frames, FFT size to the views
    idle(2);
    HostBlock b;
    long allocations = 0;
    for (int32_t at = 0; at + 512 <= 48000; at += 512) {
      b.set(s.data() + at, s.data() + at, 512);
      Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, 512);
      ZovTest::ThreadAllocationCounter counter;
      plugin_->process(&context);
      allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0) << "page " << page;
  }
  EXPECT_GT(editor_->goniometer()->model().capacity(), 0);
}
