// The analyser processor: CPU time of the analysis per second of stereo
// audio, per page, sample rate and threading; the time of one process call
// with 64-frame blocks; the memory of one instance.
//
// BM_AnalysisPerSecond/page:<name>/rate:<Hz>/threading:<on|off>: one iteration feeds one
// second of audio in 512-frame host blocks (records of 512 frames) and its
// time is the CPU time of the whole process (audio thread and worker)
// spent on it (this thread inside process, plus every other thread: the
// worker), editor closed. With threading on, the feeding waits (asleep,
// outside the measured CPU) for the worker after every record, as a real
// host's pace would let it finish. The worker's polling between records is
// counted only for the (shorter) time the benchmark takes, not for a whole
// second: see the notes for its cost per second.
// BM_ProcessCall64/threading:<on|off>: 64-frame records at 48 kHz, Ruriz page;
// counters median_us, p99_us, p999_us, max_us of one process call (wall time).
// BM_PacedProcessCall64: the same at a host's pace (see there).
// BM_WorkerTrigger/worker:<sleeping|napping>: one trigger of the worker.
// BM_BurstDelivery/burst:<blocks>: see there.
// BM_InstanceMemory/rate:<Hz>/editor:<open|closed>: heap bytes of one instance
// (counter MB).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analysis/editor_model/WindowlessEditor.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "bench/BenchSupport.h"
#include "core/Threads.h"
#include "plugin_framework/PluginDescription.h"

namespace {

using ZovBench::ProcessCpuSeconds;
using ZovBench::Settings;
using ZovBench::ThreadCpuSeconds;

std::unique_ptr<AnalyserProcessor> MakeProcessor(bool threading, double rate, int32_t block, int32_t page) {
  Settings().threading(threading);
  std::unique_ptr<AnalyserProcessor> p(
      static_cast<AnalyserProcessor*>(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc"))));
  p->setSampleRate(rate);
  p->setBlockSize(block);
  p->setActivePage(page);
  return p;
}

// Median, p99, p99.9 and the longest of call times (sorted in place).
void CallTimeCounters(benchmark::State& state, std::vector<double>& times) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  auto at = [&](size_t permille) { return times[std::min(times.size() - 1, times.size() * permille / 1000)]; };
  state.counters["median_us"] = at(500);
  state.counters["p99_us"] = at(990);
  state.counters["p999_us"] = at(999);
  state.counters["max_us"] = times.back();
}

void WaitForWorker(AnalyserProcessor& p) {
  while (!p.analysisIdle()) std::this_thread::sleep_for(std::chrono::microseconds(200));
}

struct Signal {
  explicit Signal(int32_t frames) : l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames)) {
    for (int32_t i = 0; i < frames; ++i) {
      l[i] = 0.8f * std::sin(0.031f * static_cast<float>(i)) * (i % 11025 < 500 ? 1.0f : 0.25f);
      r[i] = 0.6f * std::sin(0.127f * static_cast<float>(i));
    }
  }
  std::vector<float> l, r;
};

void BM_AnalysisPerSecond(benchmark::State& state, int32_t page, double rate, bool threading) {
  const int32_t block = 512;
  auto p = MakeProcessor(threading, rate, block, page);
  const int32_t frames = static_cast<int32_t>(rate);
  Signal s(frames);
  std::vector<float> outL(block), outR(block);
  for (auto _ : state) {
    // CPU of the other threads (the worker) plus this thread's CPU inside
    // process; the feeding loop's own waiting is left out.
    const double processStart = ProcessCpuSeconds();
    const double threadStart = ThreadCpuSeconds();
    double inProcess = 0.0;
    for (int32_t at = 0; at + block <= frames; at += block) {
      float* in[2] = {s.l.data() + at, s.r.data() + at};
      float* out[2] = {outL.data(), outR.data()};
      Framework::CProcessContext context(in, 2, out, 2, nullptr, block);
      context.setTempo(120.0);
      const double t0 = ThreadCpuSeconds();
      p->process(&context);
      inProcess += ThreadCpuSeconds() - t0;
      if (threading) WaitForWorker(*p);
    }
    const double others = (ProcessCpuSeconds() - processStart) - (ThreadCpuSeconds() - threadStart);
    state.SetIterationTime(std::max(0.0, others) + inProcess);
  }
  state.counters["lost_frames"] = static_cast<double>(p->lostFrames());
}

// Cases named by page, rate and threading.
const bool kAnalysisCases = [] {
  const struct {
    int32_t page;
    const char* name;
  } pages[] = {
      {kPageRuriz, "Ruriz"}, {kPageSpectrum, "Spectrum"}, {kPageStereofield, "Stereofield"}, {kPageSystem, "System"}};
  for (const auto& page : pages)
    for (int rate : {44100, 48000, 96000, 192000})
      for (bool threading : {false, true}) {
        const std::string name = std::string("BM_AnalysisPerSecond/page:") + page.name +
                                 "/rate:" + std::to_string(rate) + "/threading:" + (threading ? "on" : "off");
        benchmark::RegisterBenchmark(name.c_str(), BM_AnalysisPerSecond, page.page, static_cast<double>(rate),
                                     threading)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
      }
  return true;
}();

void BM_ProcessCall64(benchmark::State& state, bool threading) {
  auto p = MakeProcessor(threading, 48000.0, 64, kPageRuriz);
  Signal s(48000);
  std::vector<float> outL(64), outR(64);
  std::vector<double> times;
  times.reserve(1 << 16);
  int32_t at = 0;
  for (auto _ : state) {
    float* in[2] = {s.l.data() + at, s.r.data() + at};
    float* out[2] = {outL.data(), outR.data()};
    Framework::CProcessContext context(in, 2, out, 2, nullptr, 64);
    context.setTempo(120.0);
    const auto t0 = std::chrono::steady_clock::now();
    p->process(&context);
    const auto t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    state.SetIterationTime(us * 1e-6);
    if (times.size() < times.capacity()) times.push_back(us);
    at = at + 128 <= 48000 ? at + 64 : 0;
    if (threading) WaitForWorker(*p);
  }
  CallTimeCounters(state, times);
  state.counters["lost_frames"] = static_cast<double>(p->lostFrames());
}
const bool kProcessCallCases = [] {
  for (bool threading : {true, false})
    benchmark::RegisterBenchmark(threading ? "BM_ProcessCall64/threading:on" : "BM_ProcessCall64/threading:off",
                                 BM_ProcessCall64, threading)
        ->UseManualTime()
        ->Iterations(20000)
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

// A host's pace: one block every block / rate seconds (sleeping between
// calls, no waiting for the worker). BM_PacedProcessCall64/threading/editor/
// input: the wall time of one 64-frame call at 48 kHz, Ruriz page (median,
// p99, p99.9, max), the editor closed or its model open (records of 100 or
// 20 ms with the worker). input:host copies each block into one host buffer
// just before the call, as a host (or the plug-in before) writes it;
// input:cold hands over the block where it lies in a second of audio
// untouched since the last loop, so each call reads it from memory.
// BM_PacedSecond/page/threading/editor: one second of 48 kHz audio in
// 512-frame blocks at that pace; its time is the CPU time of the whole
// process spent on it (this thread inside process, plus every other thread:
// the worker), editor closed (0) or its model open (1).
void BM_PacedProcessCall64(benchmark::State& state, bool threading, bool editorOpen, bool hostBuffer) {
  auto p = MakeProcessor(threading, 48000.0, 64, kPageRuriz);
  if (editorOpen) p->getEditor()->open(nullptr);
  Signal s(48000);
  std::vector<float> hostL(64), hostR(64), outL(64), outR(64);
  std::vector<double> times;
  times.reserve(1 << 16);
  int32_t at = 0;
  int64_t calls = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(calls * 64000000LL / 48000));
    ++calls;
    float* in[2] = {s.l.data() + at, s.r.data() + at};
    if (hostBuffer) {
      std::copy(in[0], in[0] + 64, hostL.data());
      std::copy(in[1], in[1] + 64, hostR.data());
      in[0] = hostL.data();
      in[1] = hostR.data();
    }
    float* out[2] = {outL.data(), outR.data()};
    Framework::CProcessContext context(in, 2, out, 2, nullptr, 64);
    context.setTempo(120.0);
    const auto t0 = std::chrono::steady_clock::now();
    p->process(&context);
    const auto t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    state.SetIterationTime(us * 1e-6);
    if (times.size() < times.capacity()) times.push_back(us);
    at = at + 128 <= 48000 ? at + 64 : 0;
  }
  if (editorOpen) p->getEditor()->close();
  CallTimeCounters(state, times);
  state.counters["lost_frames"] = static_cast<double>(p->lostFrames());
  state.counters["wake_calls"] = static_cast<double>(p->workerWakeCalls());
}
const bool kPacedCallCases = [] {
  for (bool threading : {true, false})
    for (bool editorOpen : {false, true})
      for (bool hostBuffer : {true, false}) {
        const std::string name = std::string("BM_PacedProcessCall64/threading:") + (threading ? "on" : "off") +
                                 "/editor:" + (editorOpen ? "open" : "closed") +
                                 "/input:" + (hostBuffer ? "host" : "cold");
        benchmark::RegisterBenchmark(name.c_str(), BM_PacedProcessCall64, threading, editorOpen, hostBuffer)
            ->UseManualTime()
            ->Iterations(7500)
            ->Unit(benchmark::kMicrosecond);
      }
  return true;
}();

// One trigger of a worker at a host's pace (every 4/3 ms): worker:sleeping
// waits for it, so each trigger wakes it with a system call; worker:napping
// naps through the interval, so the trigger only marks the event (the
// record hand-over's case). Counters as above (wall time of the call).
class QuietWork : public Core::Threads::IPersistentThreadCallback {
 public:
  explicit QuietWork(bool nap) : nap_(nap) {}
  void onThreadWork(uint32_t) override {
    runs.fetch_add(1, std::memory_order_relaxed);
    Core::Threads::CPersistentThread* self = thread.load();
    while (nap_ && self && self->nap(3000)) runs.fetch_add(1, std::memory_order_relaxed);
  }
  std::atomic<Core::Threads::CPersistentThread*> thread{nullptr};
  std::atomic<int64_t> runs{0};

 private:
  bool nap_;
};

void BM_WorkerTrigger(benchmark::State& state, bool napping) {
  QuietWork work(napping);
  Core::Threads::CPersistentThread worker(&work);
  work.thread.store(&worker);
  std::vector<double> times;
  times.reserve(1 << 14);
  int64_t calls = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(calls * 64000000LL / 48000));
    ++calls;
    const auto t0 = std::chrono::steady_clock::now();
    worker.trigger(0);
    const auto t1 = std::chrono::steady_clock::now();
    const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
    state.SetIterationTime(us * 1e-6);
    if (times.size() < times.capacity()) times.push_back(us);
  }
  worker.stop();
  CallTimeCounters(state, times);
  state.counters["wake_calls"] = static_cast<double>(worker.wakeCalls());
}
const bool kTriggerCases = [] {
  for (bool napping : {false, true})
    benchmark::RegisterBenchmark(napping ? "BM_WorkerTrigger/worker:napping" : "BM_WorkerTrigger/worker:sleeping",
                                 BM_WorkerTrigger, napping)
        ->UseManualTime()
        ->Iterations(3000)
        ->Unit(benchmark::kMicrosecond);
  return true;
}();

void BM_PacedSecond(benchmark::State& state) {
  const int32_t page = static_cast<int32_t>(state.range(0));
  const bool threading = state.range(1) != 0;
  const bool editorOpen = state.range(2) != 0;
  const int32_t block = 512;
  const double rate = 48000.0;
  auto p = MakeProcessor(threading, rate, block, page);
  if (editorOpen) p->getEditor()->open(nullptr);
  const int32_t frames = static_cast<int32_t>(rate);
  Signal s(frames);
  std::vector<float> outL(block), outR(block);
  for (auto _ : state) {
    const double processStart = ProcessCpuSeconds();
    const double threadStart = ThreadCpuSeconds();
    double inProcess = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (int32_t at = 0; at + block <= frames; at += block) {
      std::this_thread::sleep_until(start + std::chrono::duration<double>(at / rate));
      float* in[2] = {s.l.data() + at, s.r.data() + at};
      float* out[2] = {outL.data(), outR.data()};
      Framework::CProcessContext context(in, 2, out, 2, nullptr, block);
      context.setTempo(120.0);
      const double t0 = ThreadCpuSeconds();
      p->process(&context);
      inProcess += ThreadCpuSeconds() - t0;
    }
    const double others = (ProcessCpuSeconds() - processStart) - (ThreadCpuSeconds() - threadStart);
    state.SetIterationTime(std::max(0.0, others) + inProcess);
  }
  if (editorOpen) p->getEditor()->close();
  state.counters["lost_frames"] = static_cast<double>(p->lostFrames());
  // Per second of audio: the worker's returns from sleep, and the wake-up
  // system calls the hand-over made.
  const double seconds = static_cast<double>(state.iterations());
  state.counters["wake_ups"] = static_cast<double>(p->workerWakeUps()) / seconds;
  state.counters["wake_calls"] = static_cast<double>(p->workerWakeCalls()) / seconds;
}
BENCHMARK(BM_PacedSecond)
    ->ArgNames({"page", "threading", "editor"})
    ->ArgsProduct({{kPageRuriz, kPageSpectrum, kPageStereofield, kPageSystem}, {0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// Bursts of host blocks (a hardware buffer split into `burst` 512-frame
// blocks, delivered back to back at real-time pace), threading on, Spectrum
// page, 48 kHz. One iteration is a quarter second of audio; counters: the
// share of the fed frames that was analysed, the frames lost, and the
// longest process call (wall time).
void BM_BurstDelivery(benchmark::State& state) {
  const int32_t burst = static_cast<int32_t>(state.range(0));
  const int32_t block = 512;
  const double rate = 48000.0;
  auto p = MakeProcessor(true, rate, block, kPageSpectrum);
  const int32_t frames = static_cast<int32_t>(rate / 4) / (block * burst) * (block * burst);
  Signal s(frames);
  std::vector<float> outL(block), outR(block);
  double longest = 0.0;
  int64_t fed = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int32_t at = 0, n = 0; at + block <= frames; at += block, ++n) {
      if (n % burst == 0) std::this_thread::sleep_until(start + std::chrono::duration<double>(at / rate));
      float* in[2] = {s.l.data() + at, s.r.data() + at};
      float* out[2] = {outL.data(), outR.data()};
      Framework::CProcessContext context(in, 2, out, 2, nullptr, block);
      context.setTempo(120.0);
      const auto t0 = std::chrono::steady_clock::now();
      p->process(&context);
      longest =
          std::max(longest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
    }
    fed += frames;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  WaitForWorker(*p);
  // The last record may still be filling: hand it over with one more frame.
  float zero[2] = {0.0f, 0.0f};
  float* in[2] = {&zero[0], &zero[1]};
  float* out[2] = {outL.data(), outR.data()};
  Framework::CProcessContext tail(in, 2, out, 2, nullptr, 1);
  p->process(&tail);
  WaitForWorker(*p);
  state.counters["analysed_pct"] = 100.0 * static_cast<double>(p->analysedFrames()) / static_cast<double>(fed);
  state.counters["lost_frames"] = static_cast<double>(p->lostFrames());
  state.counters["max_call_us"] = longest;
}
BENCHMARK(BM_BurstDelivery)
    ->ArgName("burst")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->UseManualTime()
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond);

void BM_InstanceMemory(benchmark::State& state) {
  const double rate = static_cast<double>(state.range(0));
  const bool editorOpen = state.range(1) != 0;  // editor: 0 closed, 1 open
  double bytes = 0.0;
  for (auto _ : state) {
    const struct mallinfo2 before = mallinfo2();
    auto p = MakeProcessor(true, rate, 1024, kPageSpectrum);
    // The state store's pool is part of an instance once a host saved it.
    void* data = nullptr;
    p->getState(&data);
    if (editorOpen) p->getEditor()->open(nullptr);
    const struct mallinfo2 after = mallinfo2();
    bytes = static_cast<double>((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd));
    if (editorOpen) p->getEditor()->close();
  }
  state.counters["MB"] = bytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_InstanceMemory)
    ->ArgNames({"rate", "editor_open"})
    ->Args({44100, 0})
    ->Args({48000, 0})
    ->Args({192000, 0})
    ->Args({48000, 1})
    ->Args({192000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
