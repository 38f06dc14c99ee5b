// The analyser's editor with live data (a music-like signal playing through
// the analyser, inline analysis unless stated). Pages: Ruriz, Spectrum (the
// line), Bands32 and Bands128 (the Spectrum page in band mode), Waterfall
// (the Spectrum page drawing its waterfall; with /rotate:<%> at rotate 0,
// 0.65 and 1), Stereofield and System.
//
// Run under an X server (xvfb-run -a) and the editor opens in a real X11
// window, so that presents include the copy to the window; without DISPLAY
// (or with ZOV_BENCH_HEADLESS=1) the frame is headless. The label says which.
//
// BM_FullFrame/page:<page>/rate:<Hz>: the whole 1100 x 730 frame rendered
//   into the offscreen bitmap (every view drawn), after three seconds of
//   live audio and idle ticks (the pictures' steady state) and then after a
//   512-frame host block was analysed and handed over. Should the drawing
//   use threads besides the GUI thread, one clock would not tell the cost:
//   the benchmark's time
//   (its headline) and wall_median_ms are the wall time of the drawRect,
//   median_ms and p99_ms the GUI thread's CPU clock over it, cpu_all_ms the
//   median of the process's CPU clock over it (all threads; the analysis is
//   inline and idle then): the CPU of a whole frame.
//   With a window also push_ms (CPU of presenting the whole frame to the
//   window: with MIT-SHM only the request, the frame draws into the
//   window's shared picture). On a shared machine the wall time includes waiting for a core.
// BM_GuiThread/page:<page>/rate:<Hz>/block:<frames>: the editor open, the
//   audio thread feeding host blocks at real-time pace, the GUI thread
//   ticking the framework's idle list every millisecond (the host's idle
//   interval, window events dispatched first) and presenting as the frame
//   paces it (at most 60 a second). Counters, per second of audio in
//   percent of one core: gui_pct (the GUI thread's CPU clock, the host's
//   own loop included), render_pct (every other thread of the process but
//   the audio thread: render threads, should the drawing use any), total_pct
//   (their sum), loop_pct (the host's loop alone: the same thread with the
//   same sleeps for a second after the run, no ticks), tick_pct (gui_pct
//   less loop_pct, plus render_pct: the editor's share, net of the host);
//   presents_per_s, ticks_per_s, frame_cpu_ms (GUI and render CPU per
//   present, ms), present_kpx (thousands of pixels drawn per present),
//   process_p999_us, process_max_us.
// BM_HiddenWindow/page:<page>/rate:<Hz>: as BM_GuiThread (256-frame
//   blocks), but after the warm-up the host unmaps its window (the editor's
//   goes with it), and the measurement starts a second later: what an
//   editor nobody can see costs. The same counters, but measured over six
//   seconds in which stretches of 100 ticks and 100 bare sleeps of the
//   host's loop alternate: the loop alone (loop_pct) is measured beside the
//   editor under the same load of the machine, which a second after the run
//   does not see (it moves by tenths of a percent from one second to the
//   next, as much as the editor costs here). gui_pct, render_pct and
//   presents_per_s are those of the stretches with ticks.
// BM_IdleTick/page:<page>: one tick of the idle list with nothing dirty
//   (audio stopped, the pictures settled); counters median_us, p99_us (CPU
//   clock), wall_median_us,
//   quiet (the share of measured ticks that found nothing to present).
// BM_ProcessWithEditor/editor:<open|closed>/threading:<on|off>/page:<page>:
//   64-frame process calls at 48 kHz at a host's pace with the editor open
//   (GUI thread as in BM_GuiThread), closed, or open_untouched (opened, then
//   no idle ticks, no presents: what the analysis does for an open editor,
//   without the GUI thread's work); counters median_us, p999_us, max_us
//   (wall time of one call).
// BM_Display/<display>/<rate>: one render pass of one display's rectangle
//   (what the frame redraws when only that display is dirty): 0-4 the input
//   meter in the metering modes Peak, Histogram, K12, K14, K20, 5 the
//   goniometer, 6 the correlation meter, 7 the scope, 8 the spectrum.
//   Counters median_us, p99_us.
// BM_HandOver/<kind>/<rate>: one hand-over as the analysis makes it (with
//   the analysis lock held): 0 the meter views on the Stereofield page (both
//   meters, goniometer, correlation), 1 the meter views on Ruriz, 2 the
//   spectrum views on the Stereofield page. Counters median_us, p99_us.
#include <X11/Xlib.h>
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "analyser_ui/AnalyserEditor.h"
#include "analyser_ui/DisplayControl.h"
#include "analyser_ui/Goniometer.h"
#include "analyser_ui/LevelMeter.h"
#include "analyser_ui/Spectrum.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/x11/X11PlatformFrame.h"
#include "plugin_framework/IdleList.h"
#include "bench/BenchSupport.h"
#include "plugin_framework/PluginDescription.h"
#include "plugin_framework/WindowEvents.h"
#include "tools/pictures/Pictures.h"

namespace {

using ZovBench::ProcessCpuSeconds;
using ZovBench::Settings;
using ZovBench::ThreadCpuSeconds;

// The host's window the editor opens in, when there is an X server.
class HostWindow {
 public:
  HostWindow() {
    const char* headless = std::getenv("ZOV_BENCH_HEADLESS");
    if ((headless != nullptr && headless[0] == '1') || std::getenv("DISPLAY") == nullptr) return;
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, AnalyserEditor::kDefaultWidth,
                                  AnalyserEditor::kDefaultHeight, 0, 0, 0);
    XMapWindow(display_, window_);
    XSync(display_, 0);
    Gui::InstallX11PlatformFrameFactory();
  }
  ~HostWindow() {
    if (display_ == nullptr) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  void* parent() const { return display_ != nullptr ? reinterpret_cast<void*>(uintptr_t(window_)) : nullptr; }
  // The host hides its window (and with it the editor's) or shows it again.
  void setShown(bool shown) {
    if (display_ == nullptr) return;
    if (shown)
      XMapWindow(display_, window_);
    else
      XUnmapWindow(display_, window_);
    XSync(display_, 0);
  }
  const char* label() const { return display_ != nullptr ? "x11" : "headless"; }

 private:
  Display* display_ = nullptr;
  Window window_ = 0;
};

HostWindow& Host() {
  static HostWindow host;
  return host;
}

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::micro>(b - a).count();
}

// A page as the benchmarks show it: the editor's page and, on the Spectrum
// page, the drawing mode (the line, bands, or the waterfall at a rotation).
struct PageCase {
  const char* name;
  int32_t page;
  bool waterfall = false;
  float rotate = -1.0f;  // the waterfall's rotation; negative: as the editor opens
  int32_t bands = -1;    // band mode with 8 << bands bands; negative: the line
};
constexpr PageCase kPages[] = {{"Ruriz", kPageRuriz},
                               {"Spectrum", kPageSpectrum},
                               {"Waterfall", kPageSpectrum, true},
                               {"Stereofield", kPageStereofield},
                               {"System", kPageSystem},
                               {"Bands32", kPageSpectrum, false, -1.0f, 2},
                               {"Bands128", kPageSpectrum, false, -1.0f, 4},
                               {"Waterfall", kPageSpectrum, true, 0.0f},
                               {"Waterfall", kPageSpectrum, true, 0.65f},
                               {"Waterfall", kPageSpectrum, true, 1.0f}};
constexpr int32_t kStereofieldCase = 3;
constexpr int32_t kWaterfallCase = 2;
// Every page and drawing mode the editor's cost is judged on.
constexpr int32_t kMatrix[] = {0, 1, 5, 6, 7, 8, 9, 3, 4};

// An analyser, its editor and a signal to feed it. The editor opens on the
// constructing thread unless openNow is false (openEditor opens it on the
// thread that calls it, which becomes the GUI thread).
struct Rig {
  Rig(double rate, const PageCase& page, bool threading = false, int32_t block = 512, bool openNow = true)
      : signal(ZovPictures::MakeMusicSignal(4.0, rate)), page_(page), rate_(rate), block_(block) {
    Settings().threading(threading);
    plugin.reset(CreatePluginInstance(nullptr, MakeFourCharCode("Tbsc")));
    processor = static_cast<AnalyserProcessor*>(plugin.get());
    plugin->setSampleRate(rate);
    plugin->setBlockSize(block);
    plugin->getParameter(kParamDrawWaterfall)->setPlain(page.waterfall ? 1.0f : 0.0f);
    if (page.page == kPageSpectrum && !page.waterfall) {
      plugin->getParameter(kParamDrawLine)->setPlain(page.bands < 0 ? 1.0f : 0.0f);
      if (page.bands >= 0) plugin->getParameter(kParamNumBands)->setPlain(float(page.bands));
    }
    if (page.rotate >= 0.0f) plugin->getParameter(kParamRotate)->setPlain(page.rotate);
    editor = static_cast<AnalyserEditor*>(processor->getEditor());
    out[0].resize(size_t(block));
    out[1].resize(size_t(block));
    if (!openNow) return;
    openEditor();
    // A second of audio so that every display has something to draw.
    for (int i = 0; i < int(rate) / block; ++i) feed();
    for (int i = 0; i < 4; ++i) editor->idle();
  }
  ~Rig() {
    if (editor->isOpen()) editor->close();
  }
  void openEditor() {
    editor->open(Host().parent());
    editor->requestPage(page_.page);
    editor->idle();
  }
  void feed() {
    if (at + size_t(block_) > signal.left.size()) at = 0;
    float* in[2] = {&signal.left[at], &signal.right[at]};
    float* o[2] = {out[0].data(), out[1].data()};
    Framework::CProcessContext context(in, 2, o, 2, nullptr, block_);
    context.setTempo(120.0);
    context.playing = 1;
    plugin->process(&context);
    at += size_t(block_);
  }
  Gui::CFrame& frame() { return *editor->getFrame(); }
  // The editor open on this thread: audio at real-time pace and the idle
  // timer every millisecond, so that the pictures reach their steady state
  // (the waterfall's 80 rows of history fill with the timer's ticks).
  void playLive(double seconds) {
    const auto start = Clock::now(),
               end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    auto nextBlock = start, nextTick = start;
    while (Clock::now() < end) {
      const auto now = Clock::now();
      if (now >= nextBlock) {
        feed();
        nextBlock += blockDuration();
      }
      if (now >= nextTick) {
        hostTick();
        nextTick += std::chrono::milliseconds(1);
      }
      std::this_thread::sleep_until(std::min(nextBlock, nextTick));
    }
  }
  // What a host's GUI thread does on each idle timer tick.
  void hostTick() {
    Framework::DispatchWindowEvents(Host().parent());
    Framework::IdleList::instance().onTimer();
  }
  Clock::duration blockDuration() const {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block_ / rate_));
  }

  ZovPictures::Signal signal;
  std::unique_ptr<Framework::IPluginBase> plugin;
  AnalyserProcessor* processor = nullptr;
  AnalyserEditor* editor = nullptr;
  std::vector<float> out[2];
  size_t at = 0;
  PageCase page_;
  double rate_;
  int32_t block_;
};

double Percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) return 0.0;
  return sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * p))];
}

void Report(benchmark::State& state, std::vector<double>& times, double scale, const char* median, const char* p99) {
  if (times.empty()) return;
  std::sort(times.begin(), times.end());
  state.counters[median] = times[times.size() / 2] * scale;
  state.counters[p99] = Percentile(times, 0.99) * scale;
}

std::string PageName(const PageCase& page) {
  std::string name = std::string("page:") + page.name;
  if (page.rotate >= 0.0f) name += "/rotate:" + std::to_string(int(page.rotate * 100.0f + 0.5f)) + "%";
  return name;
}

// ------------------------------------------------------------ full frame

void BM_FullFrame(benchmark::State& state, int32_t pageCase, double rate) {
  Rig rig(rate, kPages[pageCase]);
  rig.playLive(3.0);
  std::vector<double> times, walls, pushes, all;
  Gui::CFrame& frame = rig.frame();
  const ViewRect whole = frame.getViewSize();
  for (auto _ : state) {
    rig.feed();
    rig.editor->idle();  // the hand-overs' own marks, and the timers
    Gui::CDrawContext* context = frame.makeDrawContext();
    const double p0 = ProcessCpuSeconds();
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    frame.drawRect(context, whole);
    const double c1 = ThreadCpuSeconds();
    const auto t1 = Clock::now();
    const double p1 = ProcessCpuSeconds();
    context->release();
    frame.invalidRect(whole);
    const double c2 = ThreadCpuSeconds();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    times.push_back((c1 - c0) * 1e6);
    walls.push_back(Micros(t0, t1));
    pushes.push_back((c2 - c1) * 1e6);
    all.push_back((p1 - p0) * 1e6);
  }
  Report(state, times, 1e-3, "median_ms", "p99_ms");
  std::sort(walls.begin(), walls.end());
  state.counters["wall_median_ms"] = walls[walls.size() / 2] * 1e-3;
  std::sort(all.begin(), all.end());
  state.counters["cpu_all_ms"] = all[all.size() / 2] * 1e-3;
  if (Host().parent() != nullptr) {
    std::sort(pushes.begin(), pushes.end());
    state.counters["push_ms"] = pushes[pushes.size() / 2] * 1e-3;
  }
  state.SetLabel(Host().label());
}

// ------------------------------------------------------- live editor runs

// The CPU time each thread of the process has used (seconds), by thread id,
// from /proc/self/task/<id>/schedstat (nanoseconds on the CPU first).
std::vector<std::pair<long, double>> ThreadTimes() {
  std::vector<std::pair<long, double>> times;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream stat(task.path() / "schedstat");
    double ns = 0.0;
    if (stat >> ns) times.emplace_back(std::atol(task.path().filename().c_str()), ns * 1e-9);
  }
  return times;
}

// What the threads but the two given ones used between two readings.
double OtherThreadsSeconds(const std::vector<std::pair<long, double>>& before,
                           const std::vector<std::pair<long, double>>& after, long a, long b) {
  double sum = 0.0;
  for (const auto& [id, t] : after) {
    if (id == a || id == b) continue;
    double t0 = 0.0;
    for (const auto& [id0, s] : before)
      if (id0 == id) t0 = s;
    sum += std::max(0.0, t - t0);
  }
  return sum;
}

struct LiveResult {
  std::vector<double> processUs;
  double audioSeconds = 0.0;
  double guiCpuSeconds = 0.0;
  double renderCpuSeconds = 0.0;
  double loopCpuPerSecond = 0.0;  // the GUI thread's loop without the editor's ticks
  int64_t ticks = 0;
  int64_t presents = 0;
  double pixels = 0.0;
};

// How a live run treats the editor's window.
struct LiveOptions {
  bool open = true;          // a GUI thread opens the editor
  bool ticking = true;       // and ticks the idle list every millisecond
  bool hidden = false;       // the host hides its window after the warm-up
  bool interleaved = false;  // stretches with ticks and without alternate (see BM_HiddenWindow)
  std::string shot;          // the benchmark's name: a picture of the frame at the end
};

// With ZOV_BENCH_SHOTS=DIR, the frame's bitmap as the run left it goes to
// DIR/<name>.png (the name's slashes and colons as underscores), so that
// one can see what a run drew.
void SaveShot(Gui::CFrame& frame, const std::string& name) {
  const char* dir = std::getenv("ZOV_BENCH_SHOTS");
  if (dir == nullptr || dir[0] == 0 || name.empty()) return;
  Gui::CPlatformBitmap* bitmap = frame.getOffscreenBitmap();
  if (bitmap == nullptr) return;
  const PixelBuffer b = bitmap->topDownBuffer();
  std::string file = name;
  for (char& c : file)
    if (c == '/' || c == ':' || c == '%') c = '_';
  Gui::SavePngPremultiplied(std::string(dir) + "/" + file + ".png", b.firstRow, b.width, b.height, b.stride);
}

// Audio at real-time pace on this thread for `seconds` (after three seconds
// of warm-up: the pictures' steady state); with open, a GUI thread opens the
// editor, ticks the idle list every millisecond and measures its own CPU
// clock over the same stretch. Hidden: the host's window is unmapped after
// the warm-up, a second passes, then the measurement runs; the window is
// shown again at the end.
LiveResult LiveRun(Rig& rig, double seconds, const LiveOptions& options = {}) {
  LiveResult result;
  const long audioThread = long(gettid());
  std::atomic<int> phase{0};  // 0 warm-up, 1 measuring, 2 stop
  std::atomic<bool> ready{!options.open};
  std::thread gui;
  if (options.open) {
    gui = std::thread([&] {
      rig.openEditor();
      ready = true;
      Gui::CFrame& frame = rig.frame();
      auto tick = Clock::now();
      bool measuring = false;
      double cpu0 = 0.0;
      std::vector<std::pair<long, double>> threads0;
      int64_t ticks = 0, presents0 = 0;
      double pixels0 = 0.0;
      // Interleaved: the CPU of the stretches with the editor's ticks and of
      // those with the loop alone, summed apart.
      constexpr int64_t kStretch = 100;
      bool withEditor = true;
      double mark = 0.0, editorCpu = 0.0, loopCpu = 0.0;
      int64_t editorTicks = 0;
      while (phase.load() != 2) {
        if (!measuring && phase.load() == 1) {
          measuring = true;
          cpu0 = ThreadCpuSeconds();
          threads0 = ThreadTimes();
          presents0 = frame.presentCount();
          pixels0 = frame.drawnPixelCount();
        }
        if (measuring && options.interleaved && ticks % kStretch == 0) {
          const double now = ThreadCpuSeconds();
          if (ticks > 0) {
            (withEditor ? editorCpu : loopCpu) += now - mark;
            withEditor = !withEditor;
          }
          mark = now;
        }
        if (options.ticking && (withEditor || !measuring)) rig.hostTick();
        if (measuring) {
          ++ticks;
          editorTicks += withEditor ? 1 : 0;
        }
        tick += std::chrono::milliseconds(1);
        std::this_thread::sleep_until(tick);
      }
      if (options.interleaved && measuring) (withEditor ? editorCpu : loopCpu) += ThreadCpuSeconds() - mark;
      result.guiCpuSeconds = ThreadCpuSeconds() - cpu0;
      result.renderCpuSeconds = OtherThreadsSeconds(threads0, ThreadTimes(), long(gettid()), audioThread);
      // The host's loop alone (the same sleeps, no ticks) for a second: what
      // the thread costs without the editor, taken off for tick_pct.
      if (options.ticking && !options.interleaved) {
        const double loop0 = ThreadCpuSeconds();
        const auto end = tick + std::chrono::seconds(1);
        while (tick < end) {
          tick += std::chrono::milliseconds(1);
          std::this_thread::sleep_until(tick);
        }
        result.loopCpuPerSecond = ThreadCpuSeconds() - loop0;
      }
      result.ticks = ticks;
      result.presents = frame.presentCount() - presents0;
      result.pixels = frame.drawnPixelCount() - pixels0;
      if (options.interleaved && editorTicks > 0 && ticks > editorTicks) {
        // Per tick of each kind, over the whole stretch as if it had been
        // all of that kind.
        const double scale = double(ticks) / double(editorTicks);
        result.guiCpuSeconds = editorCpu * scale;
        result.renderCpuSeconds *= scale;
        result.loopCpuPerSecond = loopCpu / double(ticks - editorTicks) * 1000.0;
        result.presents = int64_t(std::llround(double(result.presents) * scale));
        result.pixels *= scale;
      }
      SaveShot(frame, options.shot);
      rig.editor->close();
    });
    while (!ready.load()) std::this_thread::yield();
    while (!rig.editor->viewsReady()) std::this_thread::yield();
  }
  const Clock::duration block = rig.blockDuration();
  const double blockSeconds = std::chrono::duration<double>(block).count();
  const int64_t warmBlocks = int64_t(3.0 / blockSeconds);
  const int64_t hideBlocks = options.hidden ? int64_t(1.0 / blockSeconds) : 0;
  const int64_t blocks = int64_t(seconds / blockSeconds);
  result.processUs.reserve(size_t(blocks));
  auto next = Clock::now();
  for (int64_t i = 0; i < warmBlocks + hideBlocks + blocks; ++i) {
    if (options.hidden && i == warmBlocks) Host().setShown(false);
    if (i == warmBlocks + hideBlocks) phase = 1;
    const auto t0 = Clock::now();
    rig.feed();
    if (i >= warmBlocks + hideBlocks) result.processUs.push_back(Micros(t0, Clock::now()));
    next += block;
    std::this_thread::sleep_until(next);
  }
  result.audioSeconds = double(blocks) * blockSeconds;
  phase = 2;
  if (gui.joinable()) gui.join();
  if (options.hidden) Host().setShown(true);
  return result;
}

void ReportProcess(benchmark::State& state, LiveResult& r, const char* median, const char* p999, const char* max) {
  std::sort(r.processUs.begin(), r.processUs.end());
  if (r.processUs.empty()) return;
  if (median != nullptr) state.counters[median] = r.processUs[r.processUs.size() / 2];
  state.counters[p999] = Percentile(r.processUs, 0.999);
  state.counters[max] = r.processUs.back();
}

// The live editor's counters (see the banner).
void ReportLive(benchmark::State& state, LiveResult& r) {
  const double gui = 100.0 * r.guiCpuSeconds / r.audioSeconds, render = 100.0 * r.renderCpuSeconds / r.audioSeconds;
  state.counters["gui_pct"] = gui;
  state.counters["render_pct"] = render;
  state.counters["total_pct"] = gui + render;
  state.counters["loop_pct"] = 100.0 * r.loopCpuPerSecond;
  state.counters["tick_pct"] = std::max(0.0, gui - 100.0 * r.loopCpuPerSecond) + render;
  state.counters["presents_per_s"] = double(r.presents) / r.audioSeconds;
  state.counters["ticks_per_s"] = double(r.ticks) / r.audioSeconds;
  state.counters["frame_cpu_ms"] =
      r.presents > 0 ? 1e3 * (r.guiCpuSeconds + r.renderCpuSeconds) / double(r.presents) : 0.0;
  state.counters["present_kpx"] = r.presents > 0 ? r.pixels / double(r.presents) * 1e-3 : 0.0;
  ReportProcess(state, r, nullptr, "process_p999_us", "process_max_us");
  state.SetLabel(Host().label());
}

void BM_GuiThread(benchmark::State& state, int32_t pageCase, double rate, int32_t block) {
  Rig rig(rate, kPages[pageCase], false, block, false);
  LiveResult r;
  LiveOptions options;
  options.shot = "GuiThread/" + PageName(kPages[pageCase]) + "/rate:" + std::to_string(int(rate)) +
                 "/block:" + std::to_string(block);
  for (auto _ : state) {
    r = LiveRun(rig, 3.0, options);
    state.SetIterationTime(r.audioSeconds);
  }
  ReportLive(state, r);
}

// The same with the host's window hidden: an editor nobody can see.
void BM_HiddenWindow(benchmark::State& state, int32_t pageCase, double rate) {
  Rig rig(rate, kPages[pageCase], false, 256, false);
  LiveResult r;
  LiveOptions options;
  options.hidden = true;
  options.interleaved = true;
  options.shot = "HiddenWindow/" + PageName(kPages[pageCase]) + "/rate:" + std::to_string(int(rate));
  for (auto _ : state) {
    r = LiveRun(rig, 6.0, options);
    state.SetIterationTime(r.audioSeconds);
  }
  ReportLive(state, r);
}

void BM_ProcessWithEditor(benchmark::State& state, int32_t editor, bool threading, int32_t pageCase) {
  const bool open = editor != 0;
  Rig rig(48000.0, kPages[pageCase], threading, 64, false);
  LiveResult r;
  for (auto _ : state) {
    LiveOptions options;
    options.open = open;
    options.ticking = editor == 1;
    r = LiveRun(rig, 8.0, options);
    state.SetIterationTime(r.audioSeconds);
  }
  ReportProcess(state, r, "median_us", "p999_us", "max_us");
  if (editor == 1) state.counters["gui_pct"] = 100.0 * r.guiCpuSeconds / r.audioSeconds;
  state.SetLabel(Host().label());
}

// ------------------------------------------------------------- idle tick

void BM_IdleTick(benchmark::State& state, int32_t pageCase) {
  Rig rig(48000.0, kPages[pageCase]);
  Gui::CFrame& frame = rig.frame();
  // The audio has stopped: let the pictures settle (falling meters, fades,
  // the spectrum's decay) at the host's pace.
  for (int i = 0; i < 3000; ++i) {
    rig.hostTick();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::vector<double> times, walls;
  int64_t quiet = 0, measured = 0;
  for (auto _ : state) {
    const int64_t before = frame.presentCount();
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    rig.hostTick();
    const double c1 = ThreadCpuSeconds();
    const double us = Micros(t0, Clock::now());
    state.SetIterationTime(c1 - c0);
    ++measured;
    if (frame.presentCount() == before) {
      ++quiet;
      times.push_back((c1 - c0) * 1e6);
      walls.push_back(us);
    }
  }
  Report(state, times, 1.0, "median_us", "p99_us");
  if (!walls.empty()) {
    std::sort(walls.begin(), walls.end());
    state.counters["wall_median_us"] = walls[walls.size() / 2];
  }
  state.counters["quiet"] = measured > 0 ? double(quiet) / double(measured) : 0.0;
  state.SetLabel(Host().label());
}

// ------------------------------------------------------ single displays

void BM_Display(benchmark::State& state) {
  const int32_t which = int32_t(state.range(0));
  const int32_t page = which <= 4 ? 0 : which <= 6 ? kStereofieldCase : which == 7 ? 0 : 1;
  Rig rig(double(state.range(1)), kPages[page]);
  if (which <= 4) {
    rig.plugin->getParameter(kParamMeteringMode)->setPlain(float(which));
    for (int i = 0; i < 40; ++i) rig.feed();
    rig.editor->idle();
  }
  Gui::CView* view = which <= 4   ? static_cast<Gui::CView*>(rig.editor->inputMeter())
                     : which == 5 ? static_cast<Gui::CView*>(rig.editor->goniometer())
                     : which == 6 ? static_cast<Gui::CView*>(rig.editor->correlationMeter())
                     : which == 7 ? static_cast<Gui::CView*>(rig.editor->scopeView())
                                  : static_cast<Gui::CView*>(rig.editor->spectrumView());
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
  Rig rig(double(state.range(1)), kPages[kind == 1 ? 0 : kStereofieldCase]);
  std::vector<double> times;
  for (auto _ : state) {
    rig.feed();
    rig.editor->idle();
    const auto analysis = rig.processor->holdAnalysis();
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

const bool gRegistered = [] {
  for (int32_t p : kMatrix)
    for (double rate : {48000.0, 96000.0}) {
      const std::string name = "BM_FullFrame/" + PageName(kPages[p]) + "/rate:" + std::to_string(int(rate));
      benchmark::RegisterBenchmark(name.c_str(), BM_FullFrame, p, rate)
          ->UseManualTime()
          ->Iterations(200)
          ->Unit(benchmark::kMillisecond);
    }
  for (int32_t p : kMatrix)
    for (double rate : {48000.0, 96000.0})
      for (int32_t block : {64, 256, 512}) {
        const std::string name = "BM_GuiThread/" + PageName(kPages[p]) + "/rate:" + std::to_string(int(rate)) +
                                 "/block:" + std::to_string(block);
        benchmark::RegisterBenchmark(name.c_str(), BM_GuiThread, p, rate, block)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
      }
  for (int32_t p : kMatrix) {
    const std::string name = "BM_HiddenWindow/" + PageName(kPages[p]) + "/rate:48000";
    benchmark::RegisterBenchmark(name.c_str(), BM_HiddenWindow, p, 48000.0)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  for (int32_t p : kMatrix) {
    const std::string name = "BM_IdleTick/" + PageName(kPages[p]);
    benchmark::RegisterBenchmark(name.c_str(), BM_IdleTick, p)
        ->UseManualTime()
        ->Iterations(3000)
        ->Unit(benchmark::kMicrosecond);
  }
  for (int32_t p : {kStereofieldCase, kWaterfallCase})
    for (bool threading : {false, true})
      for (int32_t editor : {0, 1, 2}) {
        const char* const kEditor[] = {"closed", "open", "open_untouched"};
        const std::string name = std::string("BM_ProcessWithEditor/editor:") + kEditor[editor] +
                                 "/threading:" + (threading ? "on" : "off") + "/" + PageName(kPages[p]);
        benchmark::RegisterBenchmark(name.c_str(), BM_ProcessWithEditor, editor, threading, p)
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
      }
  return true;
}();

}  // namespace
