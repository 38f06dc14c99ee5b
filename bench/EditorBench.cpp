// The analyser's editor, headless, with live data (a music-like signal
// playing through the analyser, inline analysis unless stated):
//
// BM_FullFrame/<page>/<rate>: one render pass of the whole 1100 x 730 frame
//   (every view drawn), after a 512-frame host block was analysed and handed
//   over; counters median_ms, p99_ms.
// BM_WaterfallFrame/<rotate %>: the same on the Spectrum page with the
//   waterfall on, at rotate 0, 0.65 and 1.
// BM_Display/<display>/<rate>: one render pass of one display's rectangle
//   (what the frame redraws when only that display is dirty): 0-4 the input
//   meter in the metering modes Peak, Histogram, K12, K14, K20, 5 the
//   goniometer, 6 the correlation meter, 7 the scope, 8 the spectrum.
//   Counters median_us, p99_us.
// BM_HandOver/<kind>/<rate>: one hand-over as the analysis makes it (with
//   the analysis lock held): 0 the meter views on the Stereofield page (both
//   meters, goniometer, correlation), 1 the meter views on Ruriz, 2 the
//   spectrum views on the Stereofield page. Counters median_us, p99_us.
// BM_ProcessWithEditor/<editor open>/<threading>: one process call of 64
//   frames at 48 kHz, paced as a host would, with the editor open on the
//   Stereofield page (a GUI thread ticks it every millisecond and redraws
//   the whole frame 60 times a second) or closed; counters median_us,
//   p999_us, max_us.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analyser_ui/DedazEditor.h"
#include "analyser_ui/DisplayControl.h"
#include "analyser_ui/Goniometer.h"
#include "analyser_ui/LevelMeter.h"
#include "analyser_ui/Spectrum.h"
#include "analysis/processor/Dedaz.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/views/Frame.h"
#include "plugin_framework/PluginDescription.h"
#include "tools/pictures/Pictures.h"

namespace {

struct BenchSettings {
  BenchSettings() {
    char pattern[] = "/tmp/zov-editor-bench-XXXXXX";
    if (mkdtemp(pattern)) folder = pattern;
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
    std::filesystem::create_directories(folder + "/RIZEVODER");
  }
  ~BenchSettings() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void threading(bool on) {
    std::ofstream(folder + "/RIZEVODER/ZOV Azido.conf") << "THREADING=" << (on ? "TRUE" : "FALSE") << "\n";
  }
  std::string folder;
};

BenchSettings& Settings() {
  static BenchSettings settings;
  return settings;
}

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// An analyser with its editor open on a page, and a signal to feed it.
struct Rig {
  Rig(double rate, int32_t page, bool threading = false, int32_t block = 512)
      : signal(ZovPictures::MakeMusicSignal(4.0, rate)), block_(block) {
    Settings().threading(threading);
    plugin.reset(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
    processor = static_cast<CTBXDedaz*>(plugin.get());
    plugin->setSampleRate(rate);
    plugin->setBlockSize(block);
    editor = static_cast<CTBXDedazEditor*>(processor->getEditor());
    editor->open(nullptr);
    editor->requestPage(page);
    editor->idle();
    out[0].resize(std::size_t(block));
    out[1].resize(std::size_t(block));
    // A second of audio so that every display has something to draw.
    for (int i = 0; i < int(rate) / block; ++i) feed();
    for (int i = 0; i < 4; ++i) editor->idle();
  }
  ~Rig() {
    if (editor->isOpen()) editor->close();
  }
  void feed() {
    if (at + std::size_t(block_) > signal.left.size()) at = 0;
    float* in[2] = {&signal.left[at], &signal.right[at]};
    float* o[2] = {out[0].data(), out[1].data()};
    Doruv::CProcessContext context(in, 2, o, 2, nullptr, block_);
    context.setTempo(120.0);
    context.playing = 1;
    plugin->process(&context);
    at += std::size_t(block_);
  }
  Zazod::CFrame& frame() { return *editor->getFrame(); }

  ZovPictures::Signal signal;
  std::unique_ptr<Doruv::IPluginBase> plugin;
  CTBXDedaz* processor = nullptr;
  CTBXDedazEditor* editor = nullptr;
  std::vector<float> out[2];
  std::size_t at = 0;
  int32_t block_;
};

void Report(benchmark::State& state, std::vector<double>& times, double scale, const char* median, const char* p99) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  state.counters[median] = times[times.size() / 2] * scale;
  state.counters[p99] = times[std::min(times.size() - 1, times.size() * 99 / 100)] * scale;
}

void BM_FullFrame(benchmark::State& state) {
  Rig rig(double(state.range(1)), int32_t(state.range(0)));
  std::vector<double> times;
  for (auto _ : state) {
    rig.feed();
    rig.frame().setDirty(true);
    const auto t0 = Clock::now();
    rig.frame().idle();
    const double us = Micros(t0, Clock::now());
    state.SetIterationTime(us * 1e-6);
    times.push_back(us);
  }
  Report(state, times, 1e-3, "median_ms", "p99_ms");
}
BENCHMARK(BM_FullFrame)
    ->ArgsProduct({{0, 1, 2, 3}, {48000}})
    ->Args({2, 96000})
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// BM_WaterfallFrame/<rotate %>: the whole frame on the Spectrum page with
// the waterfall drawn (projector curtain shown) at a rotation, as
// BM_FullFrame measures it.
void BM_WaterfallFrame(benchmark::State& state) {
  Rig rig(48000.0, kPageSpectrum);
  rig.plugin->getParameter(kParamDrawWaterfall)->setPlain(1.0f);
  rig.plugin->getParameter(kParamRotate)->setPlain(float(state.range(0)) / 100.0f);
  // The waterfall moves one row per 25 ms tick of the GUI clock: three
  // seconds of audio, paced, fill its 80 rows.
  for (int i = 0; i < 280; ++i) {
    rig.feed();
    rig.editor->idle();
    std::this_thread::sleep_for(std::chrono::microseconds(10667));
  }
  rig.frame().idle();
  std::vector<double> times;
  for (auto _ : state) {
    rig.feed();
    rig.frame().setDirty(true);
    const auto t0 = Clock::now();
    rig.frame().idle();
    const double us = Micros(t0, Clock::now());
    state.SetIterationTime(us * 1e-6);
    times.push_back(us);
  }
  Report(state, times, 1e-3, "median_ms", "p99_ms");
  // ZOV_BENCH_PNG=<folder> keeps the last frame, to compare drawings before
  // and after a change to the drawing code.
  if (const char* folder = std::getenv("ZOV_BENCH_PNG")) {
    PixelBuffer b = rig.frame().getOffscreenBitmap()->topDownBuffer();
    std::vector<uint8_t> png;
    if (Zazod::EncodePngPremultiplied(b.firstRow, b.width, b.height, b.stride, png))
      std::ofstream(std::string(folder) + "/waterfall-frame-" + std::to_string(state.range(0)) + ".png",
                    std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
}
BENCHMARK(BM_WaterfallFrame)
    ->ArgName("rotate%")
    ->Arg(0)
    ->Arg(65)
    ->Arg(100)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

void BM_Display(benchmark::State& state) {
  const int32_t which = int32_t(state.range(0));
  const int32_t page = which <= 4   ? kPageRuriz
                       : which <= 6 ? kPageStereofield
                       : which == 7 ? kPageRuriz
                                    : kPageSpectrum;
  Rig rig(double(state.range(1)), page);
  if (which <= 4) {
    rig.plugin->getParameter(kParamMeteringMode)->setPlain(float(which));
    for (int i = 0; i < 40; ++i) rig.feed();
    rig.editor->idle();
  }
  Zazod::CView* view = which <= 4   ? static_cast<Zazod::CView*>(rig.editor->inputMeter())
                       : which == 5 ? static_cast<Zazod::CView*>(rig.editor->goniometer())
                       : which == 6 ? static_cast<Zazod::CView*>(rig.editor->correlationMeter())
                       : which == 7 ? static_cast<Zazod::CView*>(rig.editor->dedazView())
                                    : static_cast<Zazod::CView*>(rig.editor->spectrumView());
  rig.frame().idle();
  std::vector<double> times;
  for (auto _ : state) {
    rig.feed();
    rig.frame().idle();  // what the hand-over marked besides
    view->setDirty(true);
    const auto t0 = Clock::now();
    rig.frame().idle();
    const double us = Micros(t0, Clock::now());
    state.SetIterationTime(us * 1e-6);
    times.push_back(us);
  }
  Report(state, times, 1.0, "median_us", "p99_us");
}
BENCHMARK(BM_Display)
    ->ArgsProduct({{0, 1, 2, 3, 4, 6, 7, 8}, {48000}})
    ->ArgsProduct({{5}, {44100, 96000, 192000}})
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

void BM_HandOver(benchmark::State& state) {
  const int32_t kind = int32_t(state.range(0));
  Rig rig(double(state.range(1)), kind == 1 ? kPageRuriz : kPageStereofield);
  std::vector<double> times;
  for (auto _ : state) {
    rig.feed();
    rig.editor->idle();
    Core::ScopedLock analysis(rig.processor->analysisLock());
    const int32_t frames = std::max(1, rig.processor->results().chunkFrames);
    const auto t0 = Clock::now();
    if (kind == 2)
      rig.editor->updateSpectrumViews();
    else
      rig.editor->updateMeterViews(frames);
    const double us = Micros(t0, Clock::now());
    state.SetIterationTime(us * 1e-6);
    times.push_back(us);
  }
  Report(state, times, 1.0, "median_us", "p99_us");
}
BENCHMARK(BM_HandOver)
    ->ArgsProduct({{0, 1, 2}, {48000}})
    ->ArgsProduct({{0}, {44100, 96000, 192000}})
    ->UseManualTime()
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

void BM_ProcessWithEditor(benchmark::State& state) {
  const bool open = state.range(0) != 0;
  const bool threading = state.range(1) != 0;
  Rig rig(48000.0, kPageStereofield, threading, 64);
  if (!open) rig.editor->close();
  std::atomic<bool> stop{false};
  std::thread gui;
  if (open) {
    // The GUI thread: the editor's idle tick every millisecond, as the
    // idle timer runs it, with the whole frame redrawn 60 times a second
    // on top of what the hand-overs mark.
    rig.editor->close();
    gui = std::thread([&] {
      rig.editor->open(nullptr);
      rig.editor->requestPage(kPageStereofield);
      auto tick = Clock::now();
      int n = 0;
      while (!stop.load()) {
        if (++n % 16 == 0) rig.frame().setDirty(true);
        rig.editor->idle();
        tick += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(tick);
      }
      rig.editor->close();
    });
    while (!rig.editor->viewsReady()) std::this_thread::yield();
  }
  std::vector<double> times;
  times.reserve(1 << 17);
  auto next = Clock::now();
  for (auto _ : state) {
    const auto t0 = Clock::now();
    rig.feed();
    const double us = Micros(t0, Clock::now());
    state.SetIterationTime(us * 1e-6);
    times.push_back(us);
    // A host's pace: 64 frames at 48 kHz every 1.33 ms.
    next += std::chrono::microseconds(1333);
    std::this_thread::sleep_until(next);
  }
  stop = true;
  if (gui.joinable()) gui.join();
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  state.counters["median_us"] = times[times.size() / 2];
  state.counters["p999_us"] = times[std::min(times.size() - 1, times.size() * 999 / 1000)];
  state.counters["max_us"] = times.back();
}
BENCHMARK(BM_ProcessWithEditor)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(8000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
