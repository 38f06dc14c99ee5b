// The processor under every thread at once: audio with the worker on,
// parameter changes and state calls from host threads, the editor opening,
// closing, switching pages and reading its displays on a GUI thread. The
// audio must stay bit-exact and nothing may race (run under ThreadSanitizer).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "analysis/editor_model/WindowlessEditor.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"

using namespace ZovTest;

namespace {

// The displays as a drawing reads them (views lock held).
void ReadModels(WindowlessEditor& editor) {
  {
    volatile float peak = editor.inputMeter->left.shown().peak;
    (void)peak;
  }
  Analysis::SpectrumBandData& spectrum = editor.spectrumView->data;
  if (spectrum.bandLock().tryEnter()) {
    if (spectrum.binLayoutValid()) {
      volatile float bin = spectrum.magnitudes()[10];
      (void)bin;
    }
    spectrum.markDrawn();
    spectrum.bandLock().leave();
  }
  {
    std::vector<Analysis::GoniometerPoint> points;
    editor.goniometer->model.copyPoints(points);
    volatile double x = points.empty() ? 0.0 : points[0].x;
    (void)x;
  }
  editor.scopeView->takeDirty();
}

void ReadDisplays(WindowlessEditor& editor) {
  {
    Core::ScopedLock views(editor.viewsLock);
    if (!editor.inputMeter) return;
    ReadModels(editor);
  }
  Analysis::IScopeDataProvider& provider = editor.processor->scopeDisplay();
  std::vector<float> pairs(400);
  if (provider.tryLock()) {
    provider.getLayerData(0, pairs.data(), 200);
    provider.unlock();
  }
  // The scope's Sync commit, outside the views lock as the editor's.
  editor.processor->setScopeSync(editor.processor->scopeFigures().syncOffsetMs, 0.0f);
}

}  // namespace

TEST(ProcessorThreads, AudioParametersStateAndEditorAtOnce) {
  SettingsFolder settings;
  settings.writeThreading("TRUE");
  PluginPtr plugin = MakePlugin(48000.0, 256);
  auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
  auto* editor = dynamic_cast<WindowlessEditor*>(plugin->getEditor());
  ASSERT_TRUE(processor->isThreadingEnabled());

  std::atomic<bool> stop{false};
  std::atomic<bool> stopAudio{false};
  std::atomic<long> blocks{0};
  bool audioExact = true;
  // Audio in two runs; between them the host changes rate and block size
  // (hosts do that only while processing is stopped).
  std::thread audio([&] { audioExact = AudioLoop(*plugin, stopAudio, blocks, 64); });

  std::thread parameters([&] {
    std::mt19937 random(1);
    while (!stop.load()) {
      const int32_t index = static_cast<int32_t>(random() % 26);
      Framework::IPluginParameter* p = plugin->getParameter(index);
      p->setNormalized(static_cast<double>(random() % 1000) / 999.0, Framework::kSourceHost);
      std::this_thread::yield();
    }
  });

  std::thread state([&] {
    std::vector<unsigned char> saved;
    for (int32_t round = 0; !stop.load(); ++round) {
      void* data = nullptr;
      const int32_t size = plugin->getState(&data);
      saved.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
      plugin->setState(saved.data(), static_cast<int32_t>(saved.size()));
      if (round % 7 == 0) plugin->reset();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  std::thread gui([&] {
    for (int32_t round = 0; !stop.load(); ++round) {
      editor->open(nullptr);
      for (int32_t tick = 0; tick < 20 && !stop.load(); ++tick) {
        editor->idle();
        ReadDisplays(*editor);
        if (tick % 4 == 0) editor->selectPage((round + tick / 4) % 4);
        if (tick == 10) editor->notify(nullptr, "kNotifyResetInputVU");
        std::this_thread::sleep_for(std::chrono::microseconds(300));
      }
      if (round % 3 == 0) editor->toggleThreading();
      editor->close();
    }
  });

  // Long enough for many records, worker runs, restores and open/close cycles.
  auto run = [&](int32_t ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  };
  run(700);
  stopAudio.store(true);
  audio.join();
  plugin->setSampleRate(96000.0);
  plugin->setBlockSize(32);
  stopAudio.store(false);
  bool secondExact = true;
  std::thread audio2([&] { secondExact = AudioLoop(*plugin, stopAudio, blocks, 32); });
  run(700);
  stopAudio.store(true);
  stop.store(true);
  audio2.join();
  EXPECT_TRUE(secondExact);
  parameters.join();
  state.join();
  gui.join();
  EXPECT_TRUE(audioExact);
  EXPECT_GT(blocks.load(), 100);
}

// Destroying the processor while the worker analyses and the audio thread
// has just handed over a record: the destructor waits, nothing runs after.
TEST(ProcessorThreads, DestructionWhileTheWorkerRuns) {
  SettingsFolder settings;
  settings.writeThreading("TRUE");
  for (int32_t round = 0; round < 8; ++round) {
    PluginPtr plugin = MakePlugin(48000.0, 16384);
    dynamic_cast<WindowlessEditor*>(plugin->getEditor())->open(nullptr);
    std::vector<float> l(16384 * 2), r(16384 * 2);
    for (size_t i = 0; i < l.size(); ++i) l[i] = r[i] = std::sin(0.01f * static_cast<float>(i));
    Feed(*plugin, l.data(), r.data(), static_cast<int32_t>(l.size()), 16384);
    plugin.reset();
  }
}

// The threads of this process, and how often each has gone to sleep
// (voluntary context switches: every sleep ends in one wake-up).
std::map<int, long> ThreadSleeps() {
  std::map<int, long> sleeps;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        sleeps[std::stoi(task.path().filename().string())] = std::stol(line.substr(24));
  }
  return sleeps;
}

// Sleeps of the threads in now that were not in before (the plug-in's own).
long NewThreadSleeps(const std::map<int, long>& before, const std::map<int, long>& now) {
  long total = 0;
  for (const auto& [tid, count] : now)
    if (before.find(tid) == before.end()) total += count;
  return total;
}

// With threading on, the worker wakes at most once per record (10 ms of
// audio at least; 100 ms in whole host blocks while the editor is closed)
// and never while no audio comes; a process call that
// completes no record makes no wake-up system call, one that completes a
// record at most one (none at all while the host keeps its pace: the
// worker naps towards the next record).
TEST(ProcessorThreads, WorkerWakesOncePerRecordAndNeverWithoutAudio) {
  SettingsFolder settings;
  settings.writeThreading("TRUE");
  // A first thread of the process makes the sanitizers start their own
  // helper threads; those must count as outside.
  std::thread([] {}).join();
  const std::map<int, long> outside = ThreadSleeps();
  PluginPtr plugin = MakePlugin(48000.0, 64);
  auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
  ASSERT_NE(processor, nullptr);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the worker settles into its wait
  const long idleStart = NewThreadSleeps(outside, ThreadSleeps());
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(NewThreadSleeps(outside, ThreadSleeps()), idleStart);  // no audio, no wake-up
  EXPECT_EQ(processor->workerWakeUps(), 0u);

  const int32_t record = 4800;  // 100 ms at 48 kHz (editor closed), 75 of the 64-frame blocks
  std::vector<float> l(64), r(64);
  for (int32_t i = 0; i < 64; ++i) l[i] = r[i] = 0.25f * std::sin(0.1f * i);
  HostBlock b;
  int64_t fed = 0;
  auto call = [&] {
    b.set(l.data(), r.data(), 64);
    Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, 64);
    const uint64_t before = processor->workerWakeCalls();
    plugin->process(&context);
    fed += 64;
    return processor->workerWakeCalls() - before;
  };
  auto waitForAnalysis = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (processor->analysedFrames() < fed / record * record && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };

  // The worker sleeps: 74 calls complete no record and make no system
  // call; the next completes one and wakes the worker with one.
  for (int32_t i = 0; i < record / 64 - 1; ++i) EXPECT_EQ(call(), 0u) << i;
  EXPECT_EQ(processor->workerWakeUps(), 0u);
  EXPECT_EQ(call(), 1u);
  waitForAnalysis();
  EXPECT_EQ(processor->analysedFrames(), record);

  // Paced as a real host for four seconds: one 64-frame block every 4/3 ms.
  const long audioStart = NewThreadSleeps(outside, ThreadSleeps());
  const uint64_t callsAtStart = processor->workerWakeCalls();
  const int64_t fedAtStart = fed;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t i = 0; i < 3000; ++i) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(i * 64000000LL / 48000));
    EXPECT_LE(call(), 1u) << i;
  }
  const int64_t records = fed / record - fedAtStart / record;
  const uint64_t calls = processor->workerWakeCalls() - callsAtStart;
  // At most one system call per record, and hardly any while the host keeps
  // its pace (those of records a loaded machine delayed).
  EXPECT_LE(calls, static_cast<uint64_t>(records / 4)) << calls;
  // One sleep per record, and a few for the moments the worker finds the
  // lock taken by a record swap.
  const long audioEnd = NewThreadSleeps(outside, ThreadSleeps());
  EXPECT_LE(audioEnd - audioStart, records + 10);
  EXPECT_EQ(processor->lostFrames(), 0);

  // No audio again: the worker's nap towards a record that does not come
  // ends (within a record and a half), and from then on it sleeps without a
  // wake-up.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  const long napEnd = NewThreadSleeps(outside, ThreadSleeps());
  EXPECT_LE(napEnd - audioEnd, 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(NewThreadSleeps(outside, ThreadSleeps()), napEnd);
}

// The worker's records are short (20 ms) only while the editor shows the
// analysis: open, on any page but System. Closed or on the System page they
// are long (100 ms and more in whole host blocks), so the worker wakes a
// fifth as often. A change takes effect from the record after the one being
// filled.
TEST(ProcessorThreads, RecordsAreShortOnlyWhileAnAnalysisPageShows) {
  SettingsFolder settings;
  settings.writeThreading("TRUE");
  const int32_t block = 512;
  PluginPtr plugin = MakePlugin(48000.0, block);
  auto* processor = dynamic_cast<AnalyserProcessor*>(plugin.get());
  auto* editor = dynamic_cast<WindowlessEditor*>(plugin->getEditor());
  ASSERT_NE(processor, nullptr);
  ASSERT_NE(editor, nullptr);
  std::vector<float> l(block), r(block);
  for (int32_t i = 0; i < block; ++i) l[i] = r[i] = 0.25f * std::sin(0.1f * i);
  // The lengths of the records the worker analysed while `blocks` blocks
  // were fed, one block at a time, never faster than real time (a host that
  // runs ahead gets short records whatever the editor shows).
  auto records = [&](int32_t blocks) {
    std::vector<int64_t> lengths;
    for (int32_t i = 0; i < blocks; ++i) {
      std::this_thread::sleep_for(std::chrono::microseconds(block * 1000000LL / 48000));
      const int64_t before = processor->analysedFrames();
      HostBlock b;
      b.set(l.data(), r.data(), block);
      Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, block);
      plugin->process(&context);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      while (!processor->analysisIdle() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      if (processor->analysedFrames() != before) lengths.push_back(processor->analysedFrames() - before);
    }
    return lengths;
  };
  const int64_t kShort = 960;  // 20 ms at 48 kHz
  const int64_t kLong = 4800;  // 100 ms
  struct Step {
    const char* what;
    bool open;
    int32_t page;
    bool shortRecords;
  };
  const Step steps[] = {
      {"closed", false, kPageStereofield, false},    {"Stereofield", true, kPageStereofield, true},
      {"System", true, kPageSystem, false},          {"Spectrum", true, kPageSpectrum, true},
      {"closed on Ruriz", false, kPageRuriz, false}, {"Ruriz", true, kPageRuriz, true},
  };
  for (const Step& step : steps) {
    if (step.open && !editor->isOpen()) editor->open(nullptr);
    if (!step.open && editor->isOpen()) editor->close();
    editor->selectPage(step.page);
    // The record being filled keeps its length; two more show the new one.
    std::vector<int64_t> lengths = records(40);
    ASSERT_GE(lengths.size(), 3u) << step.what;
    lengths.erase(lengths.begin());
    for (int64_t length : lengths) {
      if (step.shortRecords)
        EXPECT_EQ(length, kShort) << step.what;
      else
        EXPECT_GE(length, kLong) << step.what << " " << testing::PrintToString(lengths);
    }
  }
  if (editor->isOpen()) editor->close();
}

namespace {

void WaitForAnalysis(AnalyserProcessor& p) {
  while (!p.analysisIdle()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

// Hands the record still waiting in the processor to the analysis (a
// one-frame block after the worker is idle) and waits for it.
void Flush(Framework::IPluginBase& plugin) {
  auto& p = *dynamic_cast<AnalyserProcessor*>(&plugin);
  WaitForAnalysis(p);
  const float zero = 0.0f;
  Feed(plugin, &zero, &zero, 1, 1);
  WaitForAnalysis(p);
}

// One-frame blocks of silence until every frame up to `fed` has been
// analysed (the record still held completes); returns the frames fed.
int64_t FlushHeld(Framework::IPluginBase& plugin, int64_t fed) {
  auto& p = *dynamic_cast<AnalyserProcessor*>(&plugin);
  WaitForAnalysis(p);
  const float zero = 0.0f;
  int64_t extra = 0;
  // A record holds at most a few hundred milliseconds: more than a second
  // of flushing means frames went missing.
  while (p.analysedFrames() < fed && extra < 48000) {
    Feed(plugin, &zero, &zero, 1, 1);
    ++extra;
    WaitForAnalysis(p);
  }
  return extra;
}

struct Delivery {
  const char* name;
  int32_t burst;   // host blocks delivered back to back
  double speed;    // times real time; 0: as fast as possible
  bool offline;    // the host says it renders offline
  double seconds;  // audio fed
};

// Feeds `seconds` of a clipping sine in 512-frame blocks as the delivery
// says, in whole records (the worker's records with the editor closed are
// ten such blocks at 48 kHz, so the last one is complete); returns the
// frames fed.
int64_t Deliver(Framework::IPluginBase& plugin, const Delivery& d, int32_t block, double rate) {
  const int32_t record = 10 * block;
  const int32_t total = static_cast<int32_t>(d.seconds * rate) / record * record;
  std::vector<float> l(static_cast<size_t>(total)), r(static_cast<size_t>(total));
  for (int32_t i = 0; i < total; ++i) {
    l[i] = 1.5f * std::sin(0.013f * static_cast<float>(i));
    r[i] = 0.5f * std::sin(0.071f * static_cast<float>(i));
  }
  HostBlock b;
  const auto start = std::chrono::steady_clock::now();
  for (int32_t at = 0, n = 0; at < total; at += block, ++n) {
    if (d.speed > 0.0 && n % d.burst == 0)
      std::this_thread::sleep_until(start + std::chrono::duration<double>(at / rate / d.speed));
    b.set(l.data() + at, r.data() + at, block);
    Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, block);
    context.setTempo(120.0);
    context.offline = d.offline ? 1 : 0;
    plugin.process(&context);
  }
  return total;
}

}  // namespace

// Threading on, the hosts' delivery patterns: one block per period, a
// hardware buffer split in two or four, faster than real time, as fast as
// the loop goes, an offline bounce. Every frame fed is analysed exactly
// once and none is lost.
TEST(ProcessorThreads, EveryFrameIsAnalysedWhateverTheDelivery) {
  SettingsFolder settings;
  settings.writeThreading("TRUE");
  const Delivery deliveries[] = {
      {"one block per period", 1, 1.0, false, 0.4}, {"pairs", 2, 1.0, false, 0.4},
      {"bursts of four", 4, 1.0, false, 0.4},       {"ten times real time", 1, 10.0, false, 2.0},
      {"as fast as possible", 1, 0.0, false, 4.0},  {"offline", 1, 0.0, true, 4.0},
  };
  for (const Delivery& d : deliveries) {
    SCOPED_TRACE(d.name);
    PluginPtr plugin = MakePlugin(48000.0, 512);
    auto& p = *dynamic_cast<AnalyserProcessor*>(plugin.get());
    p.setActivePage(kPageSpectrum);
    const int64_t fed = Deliver(*plugin, d, 512, 48000.0);
    // Offline, each record is analysed inside the call that completes it.
    if (d.offline) {
      EXPECT_EQ(p.analysedFrames(), fed);
    }
    // A record that waited for the worker grew by whole host blocks, so the
    // last record need not end where the audio did: silence in one-frame
    // blocks completes it (and is analysed with it).
    const int64_t extra = FlushHeld(*plugin, fed);
    EXPECT_GE(p.analysedFrames(), fed);
    EXPECT_LE(p.analysedFrames(), fed + extra);
    EXPECT_EQ(p.lostFrames(), 0);
  }
}

// A continuously clipping signal: the over count per second is the one of
// inline analysis (one-ms chunks of each host block), however the threaded
// records were cut and grown.
TEST(ProcessorThreads, OverCountsDoNotDependOnTheHandOver) {
  SettingsFolder settings;
  const Delivery deliveries[] = {
      {"one block per period", 1, 1.0, false, 0.5},
      {"bursts of four", 4, 1.0, false, 0.5},
      {"as fast as possible", 1, 0.0, false, 0.5},
  };
  auto overs = [&](bool threading, const Delivery& d) {
    settings.writeThreading(threading ? "TRUE" : "FALSE");
    PluginPtr plugin = MakePlugin(48000.0, 256);
    auto& p = *dynamic_cast<AnalyserProcessor*>(plugin.get());
    EXPECT_EQ(p.isThreadingEnabled(), threading);
    std::vector<float> loud(256, 1.5f);
    HostBlock b;
    const int32_t blocks = static_cast<int32_t>(d.seconds * 48000.0) / 256;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t n = 0; n < blocks; ++n) {
      if (d.speed > 0.0 && n % d.burst == 0)
        std::this_thread::sleep_until(start + std::chrono::duration<double>(n * 256 / 48000.0 / d.speed));
      b.set(loud.data(), loud.data(), 256);
      Framework::CProcessContext context(b.in, 2, b.out, 2, nullptr, 256);
      plugin->process(&context);
    }
    // Silence (no overs) until the analysis has seen every loud frame.
    const std::vector<float> quiet(256, 0.0f);
    while (p.analysedFrames() < int64_t{blocks} * 256) {
      Flush(*plugin);
      Feed(*plugin, quiet.data(), quiet.data(), 256, 256);
    }
    return p.snapshotResults().overCounts[kChannelLeft];
  };
  // 256 frames at 48 kHz: five chunks of 48 and one of 16 per block.
  const float expected = 6.0f * static_cast<float>(static_cast<int32_t>(0.5 * 48000.0) / 256);
  EXPECT_EQ(overs(false, deliveries[2]), expected);
  for (const Delivery& d : deliveries) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(overs(true, d), expected);
  }
}
