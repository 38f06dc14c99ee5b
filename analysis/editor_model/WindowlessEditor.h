#pragma once
// AnalyserEditor without a window: the display objects into which the
// analysis hands its results, each with its own lock and dirty flag, the page
// switch, and the processor's calls of EditorSeam.h (defined in
// WindowlessEditor.cpp). Linked by the targets that want an analyser without the
// GUI toolkit (the processor's tests, zov-measure, the benchmarks); the
// plug-in module links the real editor of analyser_ui/ instead.
//
// Threads and locks:
//   GUI thread      open, close, idle (page switch, preset notice), notify,
//                   reading the display objects under their locks.
//   analysis thread updateMeterViews, updateSpectrumViews, setTempo,
//                   setSyncPeriod (audio thread or worker, with the
//                   processor's analysis lock held).
//   host threads    setSampleRate, setBlockSizeDisplay, parameterChanged,
//                   requestPage.
// Every hand-over first try-locks viewsLock (held by open and close while
// they build or drop the display objects), then try-locks the receiving
// object's lock (held by drawing). A busy lock skips that hand-over: the
// analysis never waits for the GUI, and no hand-over touches a display
// object after close. Lock order: analysis lock, viewsLock, object lock.
#include <atomic>
#include <cstdint>
#include <memory>

#include "analysis/LevelMeters.h"
#include "analysis/PeakHoldEnvelope.h"
#include "core/CriticalSectionLock.h"
#include "plugin_framework/PluginInterfaces.h"

class AnalyserProcessor;

namespace EditorModel {

// What every display object shares: its lock, its dirty flag and whether it
// is shown on the current page.
class CDisplayObject {
 public:
  CDisplayObject() { lock.init(); }
  virtual ~CDisplayObject() { lock.destroy(); }
  CDisplayObject(const CDisplayObject&) = delete;
  CDisplayObject& operator=(const CDisplayObject&) = delete;

  bool isEffectivelyVisible() const { return visible.load(std::memory_order_relaxed); }
  void setDirty(bool on) { dirty.store(on, std::memory_order_release); }
  // GUI side: takes the dirty mark (true when it was set).
  bool takeDirty() { return dirty.exchange(false, std::memory_order_acq_rel); }

  Core::CriticalSectionLock lock;
  std::atomic<bool> visible{true};
  std::atomic<bool> dirty{false};
};

// One channel of a level meter: smoothed peak, hold and RMS with maxima
// since the last reset, peak-to-RMS difference, over count and lamp, and a
// copy of the channel's histogram. Written under the stereo meter's lock.
class CVUMeter_Mono {
 public:
  CVUMeter_Mono();
  void setSampleRate(float hz);
  void setLevels(float peak, float rms, int32_t overs, int32_t frames);
  // setLevels of several meters at once (the stereo meter's two channels).
  template <int N>
  static void SetLevels(CVUMeter_Mono* const (&meters)[N], const float (&peak)[N], const float (&rms)[N],
                        const int32_t (&overs)[N], int32_t frames);
  void setHistogram(const CFloatingHistogram::Bin* bins, int32_t maximumCount);
  void reset() { resetPending = true; }

  PeakHoldEnvelope peakBarEnvelope;
  PeakHoldEnvelope peakHoldEnvelope;
  PeakHoldEnvelope rmsEnvelope;
  PeakHoldEnvelope differenceEnvelope;
  float peakBarMaximum = 0.0f;
  float peakHoldMaximum = 0.0f;
  float rmsMaximum = 0.0f;
  float difference = -96.0f;
  int32_t overCount = 0;
  int32_t overLamp = 0;
  bool resetPending = true;
  CFloatingHistogram::Bin histogram[CFloatingHistogram::kDisplayBins] = {};
  int32_t histogramMaximumCount = 1;
  bool dirty = false;
  // Last values handed over (before smoothing), for the readouts.
  float lastPeak = 0.0f;
  float lastRms = 0.0f;

 private:
  // The decibels of the hold and RMS maxima as last computed.
  CachedMeterDecibels holdDb_, rmsDb_;
};

class CVUMeter_Stereo : public CDisplayObject {
 public:
  void setSampleRate(float hz);
  void setLevels(float peakL, float peakR, float rmsL, float rmsR, int32_t oversL, int32_t oversR, int32_t frames);
  void setHistograms(const CFloatingHistogram::Bin* left, const CFloatingHistogram::Bin* right, int32_t maxL,
                     int32_t maxR);

  CVUMeter_Mono left;
  CVUMeter_Mono right;
  int32_t overReadout = 0;
};

// The scope view: its visible period and the tempo it shows; it pulls its
// layers from the processor's scope data provider when redrawn.
class CScopeDisplay : public CDisplayObject {
 public:
  float visiblePeriodMs = 5000.0f;
  float tempo = 120.0f;
};

class CSpectrum : public CDisplayObject {
 public:
  explicit CSpectrum(int32_t capacity);
  std::unique_ptr<float[]> bins;
  int32_t capacity = 0;
  int32_t binCount = 0;
  // Every bin from here on holds the floor.
  int32_t floorFrom = 0;
  bool drawn = false;
};

struct GoniometerPoint {
  double x;
  double y;
};

// The points of count frames l[i], r[i] into out[0..count): the side
// ((r - l) - l + r) * s / 4 and the mid (l + r) * s / 2, each limited to
// -1..1 (a value that is not a number to 0), placed in a w by h half-size
// box as x * w + w and h - y * h. GoniometerPoints gives exactly what
// GoniometerPointsScalar gives, four frames at a time where it can.
void GoniometerPointsScalar(const float* l, const float* r, int32_t count, float s, float w, float h,
                            GoniometerPoint* out);
void GoniometerPoints(const float* l, const float* r, int32_t count, float s, float w, float h, GoniometerPoint* out);

class CGoniometer : public CDisplayObject {
 public:
  // trunc(max(1, rate) / 44100 * 4096) points, at least 1.
  static int32_t PointCountForRate(float hz);
  void setPointCount(int32_t count);
  // The k-th point, 0 the oldest (under the lock).
  const GoniometerPoint& point(int32_t k) const { return points[static_cast<size_t>((head + k) % pointCount)]; }
  // A ring: the oldest point is at head.
  std::unique_ptr<GoniometerPoint[]> points;
  int32_t pointCount = 0;
  int32_t head = 0;
  double left = 0.0, top = 0.0, right = 200.0, bottom = 200.0;
};

class CCorrelationMeter : public CDisplayObject {
 public:
  float value = 0.0f;
};

class CSystemInfo : public CDisplayObject {
 public:
  int32_t blockSize = 1024;
  float tempo = 120.0f;
  float sampleRate = 44100.0f;
};

}  // namespace EditorModel

class AnalyserEditor : public Framework::IIdleEditor {
 public:
  static constexpr int32_t kWidth = 1100;
  static constexpr int32_t kHeight = 730;

  explicit AnalyserEditor(AnalyserProcessor* processor);
  ~AnalyserEditor() override;
  AnalyserEditor(const AnalyserEditor&) = delete;
  AnalyserEditor& operator=(const AnalyserEditor&) = delete;

  // Framework::IPluginEditor.
  void open(void* parentWindow) override;
  void close() override;
  bool setParentWindowType(int32_t) override { return true; }
  bool getSize(int32_t& width, int32_t& height) override;
  void setHostSize(int32_t, int32_t) override {}
  bool isOpen() override { return openFlag_.load(std::memory_order_acquire); }
  bool notifyViews(const char*) override { return false; }
  void parameterChanged(Framework::IPluginParameter* parameter, void* sender) override;
  bool onWheel(float) override { return false; }
  bool onKeyDown(const HostKeyRecord&) override { return false; }
  bool onKeyUp(const HostKeyRecord&) override { return false; }
  // GUI tick: carries out a requested page switch and its preset notice.
  void idle() override;

  // GUI thread: messages compared by text ("kNotifyResetInputVU" clears the
  // processor's over counters, "kPresetChanged" is counted).
  void notify(void* sender, const char* message);
  // GUI thread: the page buttons (0 Ruriz, 1 Spectrum, 2 Stereofield, 3 System).
  void selectPage(int32_t page);
  // GUI thread: the system page's threading switch.
  void toggleThreading();

  // Processor side.
  void setSampleRate(float hz);
  void setTempo(float bpm);
  void setSyncPeriod(float ms);
  void setBlockSizeDisplay(int32_t frames);
  // Records the page to show; the switch happens at the next idle tick.
  void requestPage(int32_t page);
  void updateMeterViews(int32_t frames);
  void updateSpectrumViews();

  AnalyserProcessor* const processor;
  std::atomic<int32_t> pendingPage{-1};
  std::atomic<int32_t> shownPage{0};
  std::atomic<bool> pageSwitchRequested{false};
  std::atomic<int32_t> presetNotices{0};
  std::atomic<int32_t> parameterNotices{0};

  // Display objects; null while the window is closed. Created and dropped
  // with viewsLock held.
  std::unique_ptr<EditorModel::CVUMeter_Stereo> inputMeter;
  std::unique_ptr<EditorModel::CVUMeter_Stereo> midSideMeter;
  std::unique_ptr<EditorModel::CScopeDisplay> scopeView;
  std::unique_ptr<EditorModel::CSpectrum> spectrumView;
  std::unique_ptr<EditorModel::CSpectrum> midSpectrumView;
  std::unique_ptr<EditorModel::CSpectrum> sideSpectrumView;
  std::unique_ptr<EditorModel::CGoniometer> goniometer;
  std::unique_ptr<EditorModel::CCorrelationMeter> correlationMeter;
  std::unique_ptr<EditorModel::CSystemInfo> systemInfo;

  Core::CriticalSectionLock viewsLock;

 private:
  void showPage(int32_t page);
  void handOverSpectrum(EditorModel::CSpectrum* view, const float* source, int32_t size);
  void handOverGoniometer(int32_t frames);

  std::atomic<bool> openFlag_{false};
  void* parent_ = nullptr;
};
