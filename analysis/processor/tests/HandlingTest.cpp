// The processor's own bookkeeping: how host blocks become records, what the
// parameter handler sets (FFT sizes and hops, sync boundaries, unfreezing,
// the editor notice), and what bypass and reset clear.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "analysis/editor_model/WindowlessEditor.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"

using namespace ZovTest;

namespace {

struct Inline {
  Inline() { settings.writeThreading("FALSE"); }
  SettingsFolder settings;
};

int64_t Position(AnalyserProcessor& p) { return p.snapshotResults().samplePosition; }

}  // namespace

// Inline analysis: every completed record advances the analysed position
// by its length; frames of an incomplete record wait for the next block.
TEST(ProcessorHandOver, HostBlocksBecomeRecords) {
  Inline inlineAnalysis;
  PluginPtr plugin = MakePlugin(44100.0, 1024);
  auto& p = *dynamic_cast<AnalyserProcessor*>(plugin.get());
  std::vector<float> s(1024 * 4, 0.25f);
  struct Step {
    int32_t frames;
    int64_t analysed;
  };
  // 724 + 300 complete a record; the other 700 wait; 324 more complete
  // the next; 3 records and 5 frames in one block.
  const Step steps[] = {{724, 0}, {1000, 1024}, {324, 2048}, {3 * 1024 + 5, 5 * 1024}, {0, 5 * 1024}};
  for (const Step& step : steps) {
    Feed(*plugin, s.data(), s.data(), step.frames, std::max(step.frames, 1));
    EXPECT_EQ(Position(p), step.analysed) << step.frames;
  }
  // A block-size change drops the partly filled record.
  plugin->setBlockSize(512);
  Feed(*plugin, s.data(), s.data(), 511, 511);
  EXPECT_EQ(Position(p), 5 * 1024);
  Feed(*plugin, s.data(), s.data(), 1, 1);
  EXPECT_EQ(Position(p), 5 * 1024 + 512);
}

// While another thread holds the analysis lock (a parameter change, a
// worker run) a full record cannot be handed over: it grows into its
// buffer's spare room (250 ms) and goes over, longer, with the next call.
// Only what does not fit the room in real time is lost, and counted.
TEST(ProcessorHandOver, ABusyAnalysisDelaysTheRecord) {
  Inline inlineAnalysis;
  PluginPtr plugin = MakePlugin(44100.0, 1024);
  auto& p = *dynamic_cast<AnalyserProcessor*>(plugin.get());
  const int32_t room = 11025;  // 250 ms at 44.1 kHz
  std::vector<float> s(16384, 0.25f);
  auto holdLock = [&](auto&& work) {
    std::atomic<int> stage{0};
    std::thread holder([&] {
      const auto hold = p.holdAnalysis();
      stage.store(1);
      while (stage.load() != 2) std::this_thread::yield();
    });
    while (stage.load() != 1) std::this_thread::yield();
    work();
    stage.store(2);
    holder.join();
  };
  holdLock([&] {
    Feed(*plugin, s.data(), s.data(), 1024, 1024);  // full, not handed over
    Feed(*plugin, s.data(), s.data(), 512, 512);    // into the spare room
  });
  EXPECT_EQ(Position(p), 0);
  Feed(*plugin, s.data(), s.data(), 100, 100);
  EXPECT_EQ(Position(p), 1536);
  EXPECT_EQ(p.lostFrames(), 0);
  // At real-time pace (the host waited longer than the audio lasts) the
  // audio thread never waits: what overflows the room is lost.
  holdLock([&] {
    Feed(*plugin, s.data(), s.data(), 924, 924);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Feed(*plugin, s.data(), s.data(), room + 1000, room + 1000);
  });
  EXPECT_EQ(p.lostFrames(), 1000);
  Feed(*plugin, s.data(), s.data(), 1, 1);
  EXPECT_EQ(Position(p), 1536 + 1024 + room);
}

// Transport start: 2.5 quarter notes at 120 bpm and 44.1 kHz is sample
// 55125; the position is the one stamped on the record.
TEST(ProcessorHandOver, TransportStartSetsThePosition) {
  Inline inlineAnalysis;
  PluginPtr plugin = MakePlugin(44100.0, 1024);
  auto& p = *dynamic_cast<AnalyserProcessor*>(plugin.get());
  std::vector<float> s(1024, 0.0f);
  Feed(*plugin, s.data(), s.data(), 1024, 1024, 120.0f, false, 0.0);
  Feed(*plugin, s.data(), s.data(), 1024, 1024, 120.0f, false, 2.5);  // stamps 2.5 on the next record
  EXPECT_EQ(Position(p), 2048);
  Feed(*plugin, s.data(), s.data(), 1024, 1024, 120.0f, true, 3.0);
  EXPECT_EQ(Position(p), 55125 + 1024);
}

TEST(ProcessorHandling, FftSizesAndHops) {
  Inline inlineAnalysis;
  PluginPtr plugin = MakePlugin(44100.0);
  auto& p = *dynamic_cast<AnalyserProcessor*>(plugin.get());
  struct Case {
    double rate;
    float sizeIndex;
    float speed;
    int32_t size;
    int32_t hop;
  };
  const Case cases[] = {
      {44100, 3, 16, 16384, 1024}, {44100, 3, 8, 16384, 2048},   {44100, 0, 1, 2048, 2048},
      {96000, 3, 16, 32768, 2048}, {192000, 1, 16, 16384, 1024}, {48000, 1, 3, 4096, 1365},
  };
  for (const Case& c : cases) {
    plugin->setSampleRate(c.rate);
    plugin->getParameter(kParamFftSize)->setPlain(c.sizeIndex);
    plugin->getParameter(kParamUpdateSpeed)->setPlain(c.speed);
    const AnalysisResults r = p.snapshotResults();
    EXPECT_EQ(r.fftSize, c.size) << c.rate << " " << c.sizeIndex;
    EXPECT_EQ(r.fftHop, c.hop) << c.rate << " " << c.speed;
  }
}

// Frequency sync at 50 Hz, once: a 20 ms period, 960 samples at 48 kHz,
// counted from position 0 plus the drag offset.
TEST(ProcessorHandling, SyncBoundary) {
  Inline inlineAnalysis;
  PluginPtr plugin = MakePlugin(48000.0);
  auto& p = *dynamic_cast<AnalyserProcessor*>(plugin.get());
  plugin->getParameter(kParamSyncMode)->setPlain(4);
  plugin->getParameter(kParamSyncFrequency)->setPlain(50);
  plugin->getParameter(kParamVisibleTimeMultiplier)->setPlain(1);
  const AnalysisResults r = p.snapshotResults();
  ASSERT_EQ(r.syncMode, 4);
  ASSERT_DOUBLE_EQ(r.syncPeriodMs, 20.0);
  struct Case {
    int64_t position;
    float offsetMs;
    int32_t distance;
  };
  for (const Case& c : {Case{1000, 0, 920}, Case{960, 0, 960}, Case{959, 0, 1}, Case{0, -5, 960}, Case{0, 5, 720}})
    EXPECT_EQ(SamplesToSyncBoundary(r.syncMode, -1, r.syncPeriodMs, r.sampleRate, c.position, c.offsetMs), c.distance)
        << c.position << " " << c.offsetMs;
  EXPECT_EQ(SamplesToSyncBoundary(0, 100, r.syncPeriodMs, r.sampleRate, 1000, 0.0f), -1);
}

// Changing what the scope shows restarts a frozen scope; setting the same
// value again does not. Flag 4 keeps the change from the editor.
TEST(ProcessorHandling, UnfreezeAndEditorNotice) {
  Inline inlineAnalysis;
  PluginPtr plugin = MakePlugin();
  auto* editor = dynamic_cast<WindowlessEditor*>(plugin->getEditor());
  Framework::IPluginParameter* freeze = plugin->getParameter(kParamScopeFreeze);
  Framework::IPluginParameter* channels = plugin->getParameter(kParamChannelMode);
  freeze->setPlain(1);
  channels->setPlain(0);
  EXPECT_EQ(freeze->getValue(), 1.0f);
  channels->setPlain(2);
  EXPECT_EQ(freeze->getValue(), 0.0f);
  freeze->setPlain(1);
  plugin->getParameter(kParamSyncFrequency)->setPlain(50);  // the initial value
  EXPECT_EQ(freeze->getValue(), 1.0f);
  plugin->getParameter(kParamSyncFrequency)->setPlain(51);
  EXPECT_EQ(freeze->getValue(), 0.0f);

  editor->open(nullptr);
  const int32_t before = editor->parameterNotices.load();
  plugin->onParameterChanged(channels, 1.0, Framework::kParameterChangeNoEditor);
  EXPECT_EQ(editor->parameterNotices.load(), before);
  plugin->onParameterChanged(channels, 1.0, 0);
  EXPECT_EQ(editor->parameterNotices.load(), before + 1);
  editor->close();
}

// Leaving bypass clears meters and detectors; leaving a state that was not
// bypassed clears nothing.
TEST(ProcessorHandling, BypassOffResets) {
  Inline inlineAnalysis;
  PluginPtr plugin = MakePlugin(48000.0, 480);
  auto& p = *dynamic_cast<AnalyserProcessor*>(plugin.get());
  plugin->getParameter(kParamMeteringMode)->setPlain(1);
  std::vector<float> s(48000);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * std::sin(0.1f * static_cast<float>(i));
  auto levels = [&] {
    const AnalysisResults r = p.snapshotResults();
    return std::make_pair(r.rmsLevels[kChannelLeft], r.histogramMaximumCounts[kChannelLeft]);
  };
  Feed(*plugin, s.data(), s.data(), 48000, 480);
  const auto running = levels();
  ASSERT_GT(running.first, 0.3f);
  ASSERT_GT(running.second, 0);
  plugin->setBypass(false);
  EXPECT_EQ(levels(), running);
  plugin->setBypass(true);
  EXPECT_EQ(levels(), running);
  plugin->setBypass(false);
  EXPECT_EQ(levels(), std::make_pair(0.0f, 0));
}
