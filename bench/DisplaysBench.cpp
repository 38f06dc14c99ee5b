// The analyser's displays drawn alone at their page sizes: the spectrum's
// 25 ms tick at the largest FFT size and its line, band and waterfall
// pictures (rotate 0, 0.65 and 1; the waterfall also of a jagged, live-like
// signal), the scope in Left & Right and in mono, the
// goniometer at 44.1, 96 and 192 kHz and the level meters in each mode, with
// the analysis hand-overs that feed them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "analyser_ui/ScopeView.h"
#include "analyser_ui/Goniometer.h"
#include "analyser_ui/LevelMeter.h"
#include "analyser_ui/Spectrum.h"
#include "analysis/ScopeDataProvider.h"
#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "gui_toolkit/views/TimerService.h"
#include "plugin_framework/ParameterProperty.h"

namespace {

using namespace Gui;

class ManualTicks : public ITimerTickSource {
 public:
  bool startTimer(int32_t) override { return true; }
  void stopTimer() override {}
};

std::vector<float> SpectrumFrame(int n, int t) {
  std::vector<float> v(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    v[size_t(i)] = -50.0f - 8.0f * std::log10(1.0f + float(i)) + 6.0f * std::sin(float(i) * 0.02f + float(t));
  v[0] = -72.0f;
  return v;
}

// A jagged spectrum as a live signal draws it (steep outline segments over
// many rows): the smooth frame with deterministic noise of +-12 dB and a
// few tonal peaks that move with t.
std::vector<float> JaggedSpectrumFrame(int n, int t) {
  std::vector<float> v = SpectrumFrame(n, t);
  uint32_t seed = 0x9E3779B9u * uint32_t(t + 1);
  for (int i = 1; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    v[size_t(i)] += 24.0f * float(seed >> 8) / 16777216.0f - 12.0f;
    if ((i + 37 * t) % 700 < 3) v[size_t(i)] += 36.0f;
  }
  return v;
}

struct SpectrumSetup {
  explicit SpectrumSetup(int fftSize) : timers(&ticks) {
    view = new CSpectrum(ViewRect(0, 0, 845, 375), nullptr, nullptr, nullptr, &timers);
    view->data().setFFTSize(fftSize);
    view->data().setSampleRate(48000.0f);
    frame = SpectrumFrame(fftSize, 0);
    surface.create(845, 375);
  }
  ~SpectrumSetup() { view->release(); }
  ManualTicks ticks;
  TimerService timers;
  CSpectrum* view;
  std::vector<float> frame;
  CBitmap surface;
};

void BM_SpectrumTick(benchmark::State& state) {
  SpectrumSetup s(int(state.range(0)));
  const auto mode = static_cast<SpectrumBandData::Mode>(state.range(1));
  s.view->data().markDrawn();
  for (auto _ : state) {
    s.view->data().handOver(s.frame.data(), int(s.frame.size()));
    s.view->data().tick(25, mode, 843.0f, false);
  }
}
BENCHMARK(BM_SpectrumTick)
    ->ArgNames({"fft", "mode"})
    ->Args({65536, 0})
    ->Args({65536, 1})
    ->Args({65536, 2})
    ->Args({4096, 0})
    ->Unit(benchmark::kMicrosecond);

void DrawSpectrum(benchmark::State& state, int mode, int rotatePercent, bool jagged) {
  SpectrumSetup s(8192);
  Framework::ParameterProperty rotate;
  rotate.setMin(0.0f);
  rotate.setMax(1.0f);
  rotate.setPlain(float(rotatePercent) / 100.0f);
  s.view->setRotateParameter(&rotate);
  s.view->setDrawLine(mode == 0);
  s.view->setWaterfall(mode == 2);
  // The jagged picture has the editor's thinner ribbon outlines.
  if (jagged) s.view->setWaterfallLineWidth(0.1f);
  for (int t = 0; t < 80; ++t) {
    s.frame = jagged ? JaggedSpectrumFrame(8192, t) : SpectrumFrame(8192, t);
    s.view->data().handOver(s.frame.data(), 8192);
    s.view->data().tick(25,
                        mode == 2   ? SpectrumBandData::Mode::kWaterfall
                        : mode == 0 ? SpectrumBandData::Mode::kLine
                                    : SpectrumBandData::Mode::kBands,
                        843.0f, false);
  }
  Graphics2D* g = s.surface.getDrawContext()->getGraphics();
  for (auto _ : state) {
    // A frame paints the background first; here it is cleared untimed.
    state.PauseTiming();
    if (g) g->clearAll(12, 12, 16, 255);
    state.ResumeTiming();
    s.view->draw(s.surface.getDrawContext());
  }
  // ZOV_BENCH_PNG=<folder> keeps the last picture, to compare drawings
  // before and after a change to the drawing code.
  if (const char* folder = std::getenv("ZOV_BENCH_PNG")) {
    const PixelBuffer& p = s.surface.getPixelBuffer();
    SavePngPremultiplied(std::string(folder) + "/spectrum-" + std::to_string(mode) + "-" +
                             std::to_string(rotatePercent) + (jagged ? "-jagged" : "") + ".png",
                         p.firstRow, p.width, p.height, p.stride);
  }
}

void BM_SpectrumDraw(benchmark::State& state) { DrawSpectrum(state, int(state.range(0)), int(state.range(1)), false); }
BENCHMARK(BM_SpectrumDraw)
    ->ArgNames({"mode", "rotate%"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({2, 65})
    ->Args({2, 100})
    ->Unit(benchmark::kMillisecond);

// The waterfall of a jagged, live-like signal (see JaggedSpectrumFrame), with
// the editor's outline width.
void BM_WaterfallJagged(benchmark::State& state) { DrawSpectrum(state, 2, int(state.range(0)), true); }
BENCHMARK(BM_WaterfallJagged)->ArgName("rotate%")->Arg(0)->Arg(65)->Arg(100)->Unit(benchmark::kMillisecond);

// Two seconds of a music-like signal folded into the scope's layers: a
// 100 Hz tone with a beat's decaying bursts and noise for the traces,
// transient spikes on the beats, an 'Ess' burst and an empty layer 5.
void FeedScope(Analysis::CMultiLayerScopeDataProvider& provider) {
  constexpr int kRate = 48000, kFrames = 2 * kRate, kChunk = 480;
  provider.setSampleRate(float(kRate));
  provider.setTimeMs(2000.0f);
  std::vector<float> left(kChunk), right(kChunk), transient(kChunk), ess(kChunk), none(kChunk, 0.0f);
  uint32_t noise = 1;
  Analysis::ScopeLayerInput inputs[6];
  Analysis::ScopeLayerInput* pointers[6];
  for (int i = 0; i < 6; ++i) pointers[i] = &inputs[i];
  for (int start = 0; start < kFrames; start += kChunk) {
    for (int i = 0; i < kChunk; ++i) {
      const int n = start + i;
      const float t = float(n) / float(kRate);
      const float beat = std::exp(-float(n % (kRate / 2)) / float(kRate / 20));
      noise = noise * 1664525u + 1013904223u;
      const float hiss = float(int32_t(noise >> 8) - (1 << 23)) / float(1 << 23);
      left[size_t(i)] = 0.35f * std::sin(6.2831853f * 100.0f * t) + 0.5f * beat * hiss + 0.05f * hiss;
      right[size_t(i)] = 0.3f * std::sin(6.2831853f * 100.0f * t + 0.7f) + 0.45f * beat * hiss;
      transient[size_t(i)] = n % (kRate / 2) < 48 ? 1.0f : 0.0f;
      ess[size_t(i)] = t > 0.9f && t < 1.25f ? 0.8f * std::sin(3.14159265f * (t - 0.9f) / 0.35f) : 0.0f;
    }
    inputs[0] = {2, 0, left.data(), right.data()};
    inputs[1] = {1, 0, left.data(), nullptr};
    inputs[2] = {1, 0, right.data(), nullptr};
    inputs[3] = {1, 0, transient.data(), nullptr};
    inputs[4] = {1, 0, ess.data(), nullptr};
    inputs[5] = {1, 0, none.data(), nullptr};
    provider.process(pointers, kChunk);
  }
}

void BM_ScopeDraw(benchmark::State& state) {
  Analysis::CMultiLayerScopeDataProvider provider;
  provider.setLayerCount(6);
  auto* scope = new CScopeDisplay(ViewRect(0, 0, 845, 375), nullptr, nullptr, nullptr, &provider);
  scope->setVisibleTime(2000.0f);
  const bool stereo = state.range(0) == 1;
  scope->renderer().setLayerVisible(0, !stereo);
  scope->renderer().setLayerVisible(1, stereo);
  scope->renderer().setLayerVisible(2, stereo);
  scope->renderer().setLayerVisible(3, true);
  scope->renderer().setLayerVisible(4, true);
  FeedScope(provider);
  CBitmap surface;
  surface.create(845, 375);
  Graphics2D* g = surface.getDrawContext()->getGraphics();
  for (auto _ : state) {
    // A frame paints the background first; here it is cleared untimed.
    state.PauseTiming();
    if (g) g->clearAll(12, 12, 16, 255);
    state.ResumeTiming();
    scope->draw(surface.getDrawContext());
  }
  if (const char* folder = std::getenv("ZOV_BENCH_PNG")) {
    const PixelBuffer& p = surface.getPixelBuffer();
    SavePngPremultiplied(std::string(folder) + "/scope-" + std::to_string(state.range(0)) + ".png", p.firstRow, p.width,
                         p.height, p.stride);
  }
  scope->release();
}
BENCHMARK(BM_ScopeDraw)->ArgName("leftRight")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GoniometerDraw(benchmark::State& state) {
  auto* g = new CGoniometer(ViewRect(135, 0, 575, 335), nullptr, nullptr, nullptr);
  g->setSampleRate(float(state.range(0)));
  std::vector<float> l(4800), r(4800);
  for (int i = 0; i < 4800; ++i) {
    l[size_t(i)] = 0.7f * std::sin(float(i) * 0.031f);
    r[size_t(i)] = 0.7f * std::sin(float(i) * 0.031f + 0.6f);
  }
  for (int k = 0; k < 8; ++k) g->model().handOver(l.data(), r.data(), 4800, 0.7f, 0.7f);
  CBitmap surface;
  surface.create(600, 340);
  for (auto _ : state) g->draw(surface.getDrawContext());
  g->release();
}
BENCHMARK(BM_GoniometerDraw)->ArgName("rate")->Arg(44100)->Arg(96000)->Arg(192000)->Unit(benchmark::kMillisecond);

// One chunk's hand-over (10 ms at 48 kHz) into the goniometer and a meter,
// and their dirty marks.
void BM_HandOvers(benchmark::State& state) {
  auto* g = new CGoniometer(ViewRect(135, 0, 575, 335), nullptr, nullptr, nullptr);
  g->setSampleRate(48000.0f);
  auto* m = new CVUMeter_Stereo(ViewRect(10, 56, 135, 431), nullptr, nullptr, nullptr);
  m->setSampleRate(48000.0f);
  std::vector<float> l(480, 0.5f), r(480, -0.25f);
  for (auto _ : state) {
    if (g->model().handOver(l.data(), r.data(), 480, 0.5f, 0.25f)) g->setDirty(true);
    m->left().model().setLevels(0.5f, 0.35f, 0, 480);
    m->right().model().setLevels(0.25f, 0.18f, 0, 480);
    m->setDirty(true);
  }
  g->release();
  m->release();
}
BENCHMARK(BM_HandOvers)->Unit(benchmark::kMicrosecond);

void BM_MeterDraw(benchmark::State& state) {
  auto* m = new CVUMeter_Stereo(ViewRect(10, 56, 135, 431), nullptr, nullptr, nullptr);
  m->setTitles("Left", "Right");
  m->setMeteringMode(int32_t(state.range(0)));
  HistogramBin bins[kMeterHistogramBins];
  for (int i = 0; i < kMeterHistogramBins; ++i) bins[i] = {float(i - 96), float(i - 95), i * 3 % 50};
  m->left().model().setHistogram(bins, 50);
  m->right().model().setHistogram(bins, 50);
  CBitmap surface;
  surface.create(150, 450);
  for (auto _ : state) {
    m->left().model().setLevels(0.8f, 0.3f, 2, 480);
    m->right().model().setLevels(0.4f, 0.2f, 0, 480);
    m->draw(surface.getDrawContext());
  }
  m->release();
}
BENCHMARK(BM_MeterDraw)->ArgName("mode")->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// One redraw of the level meter on a page in a frame with a background: the
// background under it and its scale drawn again (layer:0), or both copied
// from its static layer (layer:1).
void BM_MeterOnPage(benchmark::State& state) {
  auto* background = new CBitmap();
  background->create(1100, 730);
  background->getDrawContext()->setFillColor(ColorRGBA(48, 47, 56, 255));
  background->getDrawContext()->drawRect(ViewRect(0, 0, 1100, 730), kShapeFill);
  auto* frame = new CFrame(ViewRect(0, 0, 1100, 730), nullptr, nullptr);
  frame->setBackground(background);
  background->release();
  auto* page = new CViewContainer(ViewRect(145, 56, 1090, 431));
  page->setTransparency(true);
  auto* m = new CVUMeter_Stereo(ViewRect(0, 0, 125, 375), frame, nullptr, nullptr);
  m->setTitles("Mid", "Side");
  m->setStaticLayer(state.range(0) != 0);
  page->addView(m);
  frame->addView(page);
  frame->renderWithNewContext();
  for (auto _ : state) {
    m->left().model().setLevels(0.8f, 0.3f, 2, 480);
    m->right().model().setLevels(0.4f, 0.2f, 0, 480);
    m->setDirty(true);
    frame->renderWithNewContext();
  }
  frame->removeAll(true);
  frame->release();
}
BENCHMARK(BM_MeterOnPage)->ArgName("layer")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
