#include "analysis/editor_model/WindowlessEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "analysis/SpectrumFrames.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "core/VectorOps.h"
#include "plugin_framework/IdleList.h"

namespace EditorModel {

namespace {

void SetTimes(PeakHoldEnvelope& envelope, float attackMs, float releaseMs, float holdMs) {
  envelope.attackMs = attackMs;
  envelope.releaseMs = releaseMs;
  envelope.holdMs = holdMs;
  envelope.updateCoefficients();
}

// frames steps of each envelope with its own constant input; the last
// outputs.
template <int N>
void StepTimes(PeakHoldEnvelope* const (&envelopes)[N], const double (&v)[N], int32_t frames, double (&out)[N]) {
  for (int k = 0; k < N; ++k) out[k] = envelopes[k]->run(v[k], frames);
}

}  // namespace

void GoniometerPointsScalar(const float* l, const float* r, int32_t count, float s, float w, float h,
                            GoniometerPoint* out) {
  for (int32_t i = 0; i < count; ++i) {
    float x = std::clamp(((r[i] - l[i]) - l[i] + r[i]) * s * 0.25f, -1.0f, 1.0f);
    float y = std::clamp((l[i] + r[i]) * s * 0.5f, -1.0f, 1.0f);
    // A sample that is not a number draws at the centre.
    if (!(x == x)) x = 0.0f;
    if (!(y == y)) y = 0.0f;
    out[i].x = static_cast<double>(x * w + w);
    out[i].y = static_cast<double>(h - y * h);
  }
}

void GoniometerPoints(const float* l, const float* r, int32_t count, float s, float w, float h, GoniometerPoint* out) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(s), quarter = _mm_set1_ps(0.25f), half = _mm_set1_ps(0.5f);
  const __m128 lowest = _mm_set1_ps(-1.0f), highest = _mm_set1_ps(1.0f);
  const __m128 width = _mm_set1_ps(w), height = _mm_set1_ps(h);
  // std::clamp(v, -1, 1) is v < -1 ? -1 : (1 < v ? 1 : v): max(-1, v) and
  // min(1, .) answer their second operand for NaN, as the comparisons do.
  auto limit = [&](__m128 v) {
    v = _mm_min_ps(highest, _mm_max_ps(lowest, v));
    return _mm_and_ps(v, _mm_cmpord_ps(v, v));
  };
  for (; i + 4 <= count; i += 4) {
    const __m128 a = _mm_loadu_ps(l + i);
    const __m128 b = _mm_loadu_ps(r + i);
    const __m128 x = limit(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(_mm_sub_ps(_mm_sub_ps(b, a), a), b), scale), quarter));
    const __m128 y = limit(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(a, b), scale), half));
    const __m128 px = _mm_add_ps(_mm_mul_ps(x, width), width);
    const __m128 py = _mm_sub_ps(height, _mm_mul_ps(y, height));
    const __m128d x01 = _mm_cvtps_pd(px), x23 = _mm_cvtps_pd(_mm_movehl_ps(px, px));
    const __m128d y01 = _mm_cvtps_pd(py), y23 = _mm_cvtps_pd(_mm_movehl_ps(py, py));
    double* d = &out[i].x;
    _mm_storeu_pd(d, _mm_unpacklo_pd(x01, y01));
    _mm_storeu_pd(d + 2, _mm_unpackhi_pd(x01, y01));
    _mm_storeu_pd(d + 4, _mm_unpacklo_pd(x23, y23));
    _mm_storeu_pd(d + 6, _mm_unpackhi_pd(x23, y23));
  }
#endif
  GoniometerPointsScalar(l + i, r + i, count - i, s, w, h, out + i);
}

CVUMeter_Mono::CVUMeter_Mono() {
  SetTimes(peakBarEnvelope, 0.0f, 300.0f, 0.0f);
  SetTimes(peakHoldEnvelope, 0.0f, 5000.0f, 2000.0f);
  SetTimes(rmsEnvelope, 1500.0f, 1500.0f, 0.0f);
  SetTimes(differenceEnvelope, 1000.0f, 1000.0f, 0.0f);
}

void CVUMeter_Mono::setSampleRate(float hz) {
  for (PeakHoldEnvelope* e : {&peakBarEnvelope, &peakHoldEnvelope, &rmsEnvelope, &differenceEnvelope}) {
    e->sampleRate = hz;
    e->updateCoefficients();
  }
}

void CVUMeter_Mono::setLevels(float peak, float rms, int32_t overs, int32_t frames) {
  CVUMeter_Mono* const meters[1] = {this};
  const float peaks[1] = {peak}, rmss[1] = {rms};
  const int32_t overCounts[1] = {overs};
  SetLevels(meters, peaks, rmss, overCounts, frames);
}

template <int N>
void CVUMeter_Mono::SetLevels(CVUMeter_Mono* const (&meters)[N], const float (&peak)[N], const float (&rms)[N],
                              const int32_t (&overs)[N], int32_t frames) {
  // The bar, hold and RMS envelopes of every meter step together, then the
  // differences (their input needs the maxima).
  double levels[3 * N] = {};
  if (frames >= 1) {
    PeakHoldEnvelope* envelopes[3 * N];
    double inputs[3 * N];
    for (int m = 0; m < N; ++m) {
      const double p = std::fabs(static_cast<double>(peak[m]));
      envelopes[3 * m] = &meters[m]->peakBarEnvelope;
      envelopes[3 * m + 1] = &meters[m]->peakHoldEnvelope;
      envelopes[3 * m + 2] = &meters[m]->rmsEnvelope;
      inputs[3 * m] = p;
      inputs[3 * m + 1] = p;
      inputs[3 * m + 2] = std::fabs(static_cast<double>(rms[m]));
    }
    StepTimes(envelopes, inputs, frames, levels);
  }
  PeakHoldEnvelope* differences[N];
  double differenceInputs[N] = {};
  double differenceOut[N] = {};
  int stepped = 0;
  for (int m = 0; m < N; ++m) {
    CVUMeter_Mono& meter = *meters[m];
    meter.lastPeak = peak[m];
    meter.lastRms = rms[m];
    const float bar = static_cast<float>(levels[3 * m]);
    const float hold = static_cast<float>(levels[3 * m + 1]);
    const float mean = static_cast<float>(levels[3 * m + 2]);
    if (bar > meter.peakBarMaximum || meter.resetPending) meter.peakBarMaximum = bar;
    if (hold > meter.peakHoldMaximum || meter.resetPending) meter.peakHoldMaximum = hold;
    if (mean > meter.rmsMaximum || meter.resetPending) meter.rmsMaximum = mean;
    meter.difference = -96.0f;
    differences[m] = &meter.differenceEnvelope;
    if (meter.peakHoldMaximum > 0.0f && meter.rmsMaximum > 0.0f && frames >= 1) {
      differenceInputs[m] = std::fabs(meter.holdDb_.of(meter.peakHoldMaximum) - meter.rmsDb_.of(meter.rmsMaximum));
      stepped |= 1 << m;
    }
    if (overs[m] > meter.overCount) meter.overLamp = 255;
    meter.overCount = std::clamp(overs[m], 0, 9999);
    meter.resetPending = false;
    meter.dirty = true;
  }
  if (stepped == (1 << N) - 1) {
    StepTimes(differences, differenceInputs, frames, differenceOut);
  } else {
    for (int m = 0; m < N; ++m) {
      if (!(stepped & (1 << m))) continue;
      PeakHoldEnvelope* const one[1] = {differences[m]};
      const double in[1] = {differenceInputs[m]};
      double out[1] = {};
      StepTimes(one, in, frames, out);
      differenceOut[m] = out[0];
    }
  }
  for (int m = 0; m < N; ++m)
    if (stepped & (1 << m)) meters[m]->difference = static_cast<float>(differenceOut[m]);
}

void CVUMeter_Mono::setHistogram(const CFloatingHistogram::Bin* bins, int32_t maximumCount) {
  if (!bins) return;
  std::memcpy(histogram, bins, sizeof histogram);
  histogramMaximumCount = std::max(1, maximumCount);
  dirty = true;
}

void CVUMeter_Stereo::setSampleRate(float hz) {
  left.setSampleRate(hz);
  right.setSampleRate(hz);
}

void CVUMeter_Stereo::setLevels(float peakL, float peakR, float rmsL, float rmsR, int32_t oversL, int32_t oversR,
                                int32_t frames) {
  CVUMeter_Mono* const meters[2] = {&left, &right};
  const float peaks[2] = {peakL, peakR}, rmss[2] = {rmsL, rmsR};
  const int32_t overCounts[2] = {oversL, oversR};
  CVUMeter_Mono::SetLevels(meters, peaks, rmss, overCounts, frames);
  overReadout = std::clamp(std::max(oversL, oversR), 0, 9999);
  setDirty(true);
}

void CVUMeter_Stereo::setHistograms(const CFloatingHistogram::Bin* l, const CFloatingHistogram::Bin* r, int32_t maxL,
                                    int32_t maxR) {
  left.setHistogram(l, maxL);
  right.setHistogram(r, maxR);
  if (l || r) setDirty(true);
}

CSpectrum::CSpectrum(int32_t size) : bins(new float[static_cast<size_t>(size)]), capacity(size) {
  std::fill(bins.get(), bins.get() + size, CSpectrumFrames::kFloorDb);
}

int32_t CGoniometer::PointCountForRate(float hz) {
  const double points = std::max(1.0, static_cast<double>(hz)) / 44100.0 * 4096.0;
  return static_cast<int32_t>(std::clamp(points, 1.0, 1048576.0));
}

void CGoniometer::setPointCount(int32_t count) {
  std::unique_ptr<GoniometerPoint[]> fresh(new GoniometerPoint[static_cast<size_t>(count)]());
  Core::ScopedLock guard(lock);
  points = std::move(fresh);
  pointCount = count;
  head = 0;
}

}  // namespace EditorModel

using namespace EditorModel;

AnalyserEditor::AnalyserEditor(AnalyserProcessor* owner) : processor(owner) {
  viewsLock.init();
  Framework::IdleList::instance().setInterval(1);
}

AnalyserEditor::~AnalyserEditor() {
  close();
  Framework::IdleList::instance().remove(this);
  viewsLock.destroy();
}

bool AnalyserEditor::getSize(int32_t& width, int32_t& height) {
  width = kWidth;
  height = kHeight;
  return true;
}

void AnalyserEditor::open(void* parentWindow) {
  if (isOpen()) return;
  const float rate = processor->currentSampleRate();
  {
    Core::ScopedLock guard(viewsLock);
    inputMeter = std::make_unique<CVUMeter_Stereo>();
    midSideMeter = std::make_unique<CVUMeter_Stereo>();
    inputMeter->setSampleRate(rate);
    midSideMeter->setSampleRate(rate);
    scopeView = std::make_unique<CScopeDisplay>();
    spectrumView = std::make_unique<CSpectrum>(CSpectrumFrames::kMaxSize);
    midSpectrumView = std::make_unique<CSpectrum>(CSpectrumFrames::kMaxSize);
    sideSpectrumView = std::make_unique<CSpectrum>(CSpectrumFrames::kMaxSize);
    goniometer = std::make_unique<CGoniometer>();
    goniometer->setPointCount(CGoniometer::PointCountForRate(rate));
    correlationMeter = std::make_unique<CCorrelationMeter>();
    systemInfo = std::make_unique<CSystemInfo>();
    systemInfo->sampleRate = rate;
    // The block size the host set before the window opened (not a fixed
    // 1024 until the next change).
    systemInfo->blockSize = processor->currentHostBlockSize();
    const int32_t wanted = pendingPage.load();
    showPage(wanted >= 0 && wanted <= 3 ? wanted : processor->getActivePage());
    parent_ = parentWindow;
    // The page the window opens on already is the requested one.
    pageSwitchRequested.store(false);
    openFlag_.store(true, std::memory_order_release);
  }
  Framework::IdleList::instance().add(this);
}

void AnalyserEditor::close() {
  if (!isOpen()) return;
  Framework::IdleList::instance().remove(this);
  openFlag_.store(false, std::memory_order_release);
  // Waits for a hand-over that is running now; none starts after this.
  Core::ScopedLock guard(viewsLock);
  inputMeter.reset();
  midSideMeter.reset();
  scopeView.reset();
  spectrumView.reset();
  midSpectrumView.reset();
  sideSpectrumView.reset();
  goniometer.reset();
  correlationMeter.reset();
  systemInfo.reset();
  parent_ = nullptr;
}

void AnalyserEditor::parameterChanged(Framework::IPluginParameter*, void*) { parameterNotices.fetch_add(1); }

void AnalyserEditor::idle() {
  if (!isOpen() || !pageSwitchRequested.exchange(false)) return;
  const int32_t page = pendingPage.load();
  if (page >= 0 && page <= 3) selectPage(page);
  notify(this, "kPresetChanged");
}

void AnalyserEditor::notify(void*, const char* message) {
  if (!message) return;
  if (std::strcmp(message, "kNotifyResetInputVU") == 0)
    processor->resetOverCounts();
  else if (std::strcmp(message, "kPresetChanged") == 0)
    presetNotices.fetch_add(1);
}

void AnalyserEditor::selectPage(int32_t page) {
  if (page < 0 || page > 3) return;
  processor->setActivePage(page);
  Core::ScopedLock guard(viewsLock);
  if (!inputMeter) return;
  showPage(page);
  for (CSpectrum* view : {spectrumView.get(), midSpectrumView.get(), sideSpectrumView.get()}) {
    if (!view) continue;
    Core::ScopedLock viewGuard(view->lock);
    std::fill(view->bins.get(), view->bins.get() + view->capacity, CSpectrumFrames::kFloorDb);
    view->floorFrom = 0;
    view->drawn = false;
  }
}

void AnalyserEditor::toggleThreading() { processor->setThreadingEnabled(!processor->isThreadingEnabled()); }

void AnalyserEditor::showPage(int32_t page) {
  shownPage.store(page);
  // The input meter stands beside every page but the System page.
  if (inputMeter) inputMeter->visible.store(page != 3);
  if (scopeView) scopeView->visible.store(page == 0);
  if (spectrumView) spectrumView->visible.store(page == 1);
  for (CDisplayObject* view :
       {static_cast<CDisplayObject*>(midSpectrumView.get()), static_cast<CDisplayObject*>(sideSpectrumView.get()),
        static_cast<CDisplayObject*>(midSideMeter.get()), static_cast<CDisplayObject*>(goniometer.get()),
        static_cast<CDisplayObject*>(correlationMeter.get())})
    if (view) view->visible.store(page == 2);
  if (systemInfo) systemInfo->visible.store(page == 3);
}

void AnalyserEditor::requestPage(int32_t page) {
  pendingPage.store(page);
  pageSwitchRequested.store(true);
}

// ------------------------------------------------------ processor-side calls

void AnalyserEditor::setSampleRate(float hz) {
  Core::ScopedLock guard(viewsLock);
  if (!inputMeter) return;
  for (CVUMeter_Stereo* meter : {inputMeter.get(), midSideMeter.get()}) {
    Core::ScopedLock meterGuard(meter->lock);
    meter->setSampleRate(hz);
  }
  goniometer->setPointCount(CGoniometer::PointCountForRate(hz));
  Core::ScopedLock infoGuard(systemInfo->lock);
  systemInfo->sampleRate = hz;
  systemInfo->setDirty(true);
}

void AnalyserEditor::setTempo(float bpm) {
  if (!viewsLock.tryEnter()) return;
  if (systemInfo && systemInfo->lock.tryEnter()) {
    systemInfo->tempo = bpm;
    systemInfo->lock.leave();
    systemInfo->setDirty(true);
  }
  if (scopeView && scopeView->lock.tryEnter()) {
    scopeView->tempo = std::max(1.0f, bpm);
    scopeView->lock.leave();
    scopeView->setDirty(true);
  }
  viewsLock.leave();
}

void AnalyserEditor::setSyncPeriod(float ms) {
  if (!viewsLock.tryEnter()) return;
  if (scopeView && scopeView->lock.tryEnter()) {
    scopeView->visiblePeriodMs = ms;
    scopeView->lock.leave();
    scopeView->setDirty(true);
  }
  viewsLock.leave();
}

void AnalyserEditor::setBlockSizeDisplay(int32_t frames) {
  Core::ScopedLock guard(viewsLock);
  if (!systemInfo) return;
  Core::ScopedLock infoGuard(systemInfo->lock);
  systemInfo->blockSize = frames;
  systemInfo->setDirty(true);
}

void AnalyserEditor::updateMeterViews(int32_t frames) {
  if (!isOpen() || !viewsLock.tryEnter()) return;
  const AnalysisResults& p = processor->results();
  auto meter = [&](CVUMeter_Stereo* view, int32_t a, int32_t b) {
    if (!view || !view->isEffectivelyVisible() || !view->lock.tryEnter()) return;
    view->setLevels(p.peakLevels[a], p.peakLevels[b], p.rmsLevels[a], p.rmsLevels[b],
                    static_cast<int32_t>(p.overCounts[a]), static_cast<int32_t>(p.overCounts[b]), frames);
    view->setHistograms(p.histogramBins[a], p.histogramBins[b], p.histogramMaximumCounts[a],
                        p.histogramMaximumCounts[b]);
    view->lock.leave();
  };
  meter(inputMeter.get(), kChannelLeft, kChannelRight);
  if (scopeView && scopeView->isEffectivelyVisible()) scopeView->setDirty(true);
  meter(midSideMeter.get(), kChannelMid, kChannelSide);
  handOverGoniometer(frames);
  if (correlationMeter && correlationMeter->isEffectivelyVisible() && correlationMeter->lock.tryEnter()) {
    correlationMeter->value = std::clamp(p.correlation, -1.0f, 1.0f);
    if (!(correlationMeter->value == correlationMeter->value)) correlationMeter->value = 0.0f;
    correlationMeter->lock.leave();
    correlationMeter->setDirty(true);
  }
  viewsLock.leave();
}

void AnalyserEditor::handOverGoniometer(int32_t frames) {
  CGoniometer* view = goniometer.get();
  const AnalysisResults& results = processor->results();
  const float* l = results.chunkLeft;
  const float* r = results.chunkRight;
  if (!view || !view->isEffectivelyVisible() || !l || !r || frames <= 0 || !view->lock.tryEnter()) return;
  const int32_t c = view->pointCount;
  GoniometerPoint* points = view->points.get();
  // A chunk shorter than the ring drops its length of the oldest points and
  // fills the newest; a longer one thins itself into the ring from the
  // oldest place.
  int32_t index = 0;
  if (frames < c) {
    view->head = (view->head + frames) % c;
    index = c - frames;
  }
  const int32_t head = view->head;
  const int32_t step = std::max(1, (frames + c - 1) / c);
  const float w = static_cast<float>(view->right - view->left) * 0.5f;
  const float h = static_cast<float>(view->bottom - view->top) * 0.5f;
  // The chunk's Left and Right peaks, measured already by the analysis.
  const float peak = std::max(results.peakLevels[kChannelLeft], results.peakLevels[kChannelRight]);
  // An infinite peak would scale everything to 0: the points are limited anyway.
  const float s = peak >= 1.0f && std::isfinite(peak) ? 1.0f / peak : 0.9f;
  int32_t slot = (head + index) % c;
  if (step == 1) {
    // Every frame is a point: in runs up to the ring's end.
    for (int32_t i = 0, left = std::min(frames, c - index); left > 0;) {
      const int32_t run = std::min(left, c - slot);
      GoniometerPoints(l + i, r + i, run, s, w, h, points + slot);
      i += run;
      left -= run;
      slot += run;
      if (slot == c) slot = 0;
    }
  } else {
    for (int32_t i = 0; i < frames && index < c; i += step) {
      GoniometerPointsScalar(l + i, r + i, 1, s, w, h, points + slot);
      ++index;
      if (++slot == c) slot = 0;
    }
  }
  view->lock.leave();
  view->setDirty(true);
}

void AnalyserEditor::handOverSpectrum(CSpectrum* view, const float* source, int32_t size) {
  if (!view || !source || !view->isEffectivelyVisible() || !view->lock.tryEnter()) return;
  const int32_t count = std::min(size, view->capacity);
  view->binCount = count;
  float* bins = view->bins.get();
  // Bins above N/2 carry no transform result (the floor, always): where the
  // view holds the floor already, handing them over changes nothing.
  const int32_t results = std::min(count, size / 2 + 1);
  const int32_t end = std::max(results, std::min(count, view->floorFrom));
  if (view->drawn) {
    std::memcpy(bins, source, sizeof(float) * static_cast<size_t>(end));
    view->floorFrom = view->floorFrom <= count ? results : view->floorFrom;
  } else {
    // Frames before the view's first drawing are combined by maximum.
    Core::VecMaxOf(bins, source, bins, end);
    view->floorFrom = std::max(view->floorFrom, results);
  }
  view->lock.leave();
}

void AnalyserEditor::updateSpectrumViews() {
  if (!isOpen() || !viewsLock.tryEnter()) return;
  const AnalysisResults& s = processor->results();
  handOverSpectrum(spectrumView.get(), s.spectrumMagnitudes[kChannelMid], s.fftSize);
  handOverSpectrum(midSpectrumView.get(), s.spectrumMagnitudes[kChannelMid], s.fftSize);
  handOverSpectrum(sideSpectrumView.get(), s.spectrumMagnitudes[kChannelSide], s.fftSize);
  viewsLock.leave();
}

// ------------------------------------------------- the processor's calls

namespace EditorCalls {

AnalyserEditor* Create(AnalyserProcessor& processor) { return new AnalyserEditor(&processor); }
void Destroy(AnalyserEditor* editor) { delete editor; }
Framework::IPluginEditor* Interface(AnalyserEditor& editor) { return &editor; }
bool IsOpen(AnalyserEditor& editor) { return editor.isOpen(); }
void SetSampleRate(AnalyserEditor& editor, float hz) { editor.setSampleRate(hz); }
void SetBlockSize(AnalyserEditor& editor, int32_t frames) { editor.setBlockSizeDisplay(frames); }
void SetTempo(AnalyserEditor& editor, float bpm) { editor.setTempo(bpm); }
void SetSyncPeriod(AnalyserEditor& editor, float ms) { editor.setSyncPeriod(ms); }
void ParameterChanged(AnalyserEditor& editor, Framework::IPluginParameter* parameter) {
  editor.parameterChanged(parameter, nullptr);
}
void RequestPage(AnalyserEditor& editor, int32_t page) { editor.requestPage(page); }
void UpdateMeterViews(AnalyserEditor& editor, int32_t frames) { editor.updateMeterViews(frames); }
void UpdateSpectrumViews(AnalyserEditor& editor) { editor.updateSpectrumViews(); }

}  // namespace EditorCalls
