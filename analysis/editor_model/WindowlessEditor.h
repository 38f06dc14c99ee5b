#pragma once
// WindowlessEditor: the analyser's editor without a window. The models of
// the editor's displays (analysis/displays/), into which the analysis hands
// its results as into the real editor's, and the page switch, behind the
// processor's editor interface (EditorSeam.h). Linked by the targets that
// want an analyser without the GUI toolkit (the processor's tests,
// zov-measure, the benchmarks): its CreatePluginInstance makes the processor
// with this editor. The plug-in module links the real editor of analyser_ui/
// instead.
//
// Threads and locks:
//   GUI thread      open, close, idle (page switch, preset notice, the
//                   spectra's FFT size), notify, reading the displays under
//                   their locks.
//   analysis thread updateMeterViews, updateSpectrumViews, setTempo,
//                   setSyncPeriod (audio thread or worker, with the
//                   processor's analysis lock held).
//   host threads    setSampleRate, setBlockSize, showParameter,
//                   requestPage.
// Every hand-over first try-locks viewsLock (held by open and close while
// they build or drop the displays), then hands over to a model, which
// try-locks its own lock (held by readers). A busy lock skips that
// hand-over: the analysis never waits for the GUI, and no hand-over touches
// a display after close. Lock order: analysis lock, viewsLock, a model's
// lock.
#include <atomic>
#include <cstdint>
#include <memory>

#include "analysis/displays/CorrelationModel.h"
#include "analysis/displays/GoniometerModel.h"
#include "analysis/displays/LevelMeterModel.h"
#include "analysis/displays/SpectrumBands.h"
#include "analysis/processor/EditorSeam.h"
#include "core/CriticalSectionLock.h"
#include "plugin_framework/PluginInterfaces.h"

class AnalyserProcessor;

namespace EditorModel {

// What every display shares: whether it is shown on the current page and
// whether it changed since it was last looked at.
class CDisplayObject {
 public:
  CDisplayObject() = default;
  virtual ~CDisplayObject() = default;
  CDisplayObject(const CDisplayObject&) = delete;
  CDisplayObject& operator=(const CDisplayObject&) = delete;

  bool isEffectivelyVisible() const { return visible.load(std::memory_order_relaxed); }
  void setDirty(bool on) { dirty.store(on, std::memory_order_release); }
  // GUI side: takes the dirty mark (true when it was set).
  bool takeDirty() { return dirty.exchange(false, std::memory_order_acq_rel); }

  std::atomic<bool> visible{true};
  std::atomic<bool> dirty{false};
};

// A level meter: the models of its two channels.
class StereoMeter : public CDisplayObject {
 public:
  Analysis::LevelMeterModel left;
  Analysis::LevelMeterModel right;
};

// The scope view: its visible period and the tempo it shows, under its
// lock; it pulls its layers from the processor's scope data provider.
class ScopeDisplay : public CDisplayObject {
 public:
  ScopeDisplay() { lock.init(); }
  ~ScopeDisplay() override { lock.destroy(); }

  Core::CriticalSectionLock lock;
  float visiblePeriodMs = 5000.0f;
  float tempo = 120.0f;
};

class Spectrum : public CDisplayObject {
 public:
  Analysis::SpectrumBandData data;
};

// The goniometer's points, on a plot of 200 by 200.
class Goniometer : public CDisplayObject {
 public:
  static constexpr double kPlotHalfSize = 100.0;
  Goniometer() { model.setPlotSize(kPlotHalfSize, kPlotHalfSize); }
  Analysis::GoniometerModel model;
};

class CorrelationMeter : public CDisplayObject {
 public:
  Analysis::CorrelationModel model;
};

// The System page's host figures, under its lock.
class SystemInfo : public CDisplayObject {
 public:
  SystemInfo() { lock.init(); }
  ~SystemInfo() override { lock.destroy(); }

  Core::CriticalSectionLock lock;
  int32_t blockSize = 1024;
  float tempo = 120.0f;
  float sampleRate = 44100.0f;
};

}  // namespace EditorModel

class WindowlessEditor : public Framework::IIdleEditor, public IAnalyserEditor {
 public:
  static constexpr int32_t kWidth = 1100;
  static constexpr int32_t kHeight = 730;

  explicit WindowlessEditor(AnalyserProcessor* processor);
  ~WindowlessEditor() override;
  WindowlessEditor(const WindowlessEditor&) = delete;
  WindowlessEditor& operator=(const WindowlessEditor&) = delete;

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

  // IAnalyserEditor: the processor's calls.
  Framework::IPluginEditor& pluginEditor() override { return *this; }
  bool windowOpen() override { return isOpen(); }
  void setSampleRate(float hz) override;
  void setTempo(float bpm) override;
  void setSyncPeriod(float ms) override;
  void setBlockSize(int32_t frames) override;
  void showParameter(Framework::IPluginParameter* parameter) override { parameterChanged(parameter, nullptr); }
  // Records the page to show; the switch happens at the next idle tick.
  void requestPage(int32_t page) override;
  void updateMeterViews(int32_t frames) override;
  void updateSpectrumViews() override;

  AnalyserProcessor* const processor;
  std::atomic<int32_t> pendingPage{-1};
  std::atomic<int32_t> shownPage{0};
  std::atomic<bool> pageSwitchRequested{false};
  std::atomic<int32_t> presetNotices{0};
  std::atomic<int32_t> parameterNotices{0};

  // Displays; null while the window is closed. Created and dropped with
  // viewsLock held.
  std::unique_ptr<EditorModel::StereoMeter> inputMeter;
  std::unique_ptr<EditorModel::StereoMeter> midSideMeter;
  std::unique_ptr<EditorModel::ScopeDisplay> scopeView;
  std::unique_ptr<EditorModel::Spectrum> spectrumView;
  std::unique_ptr<EditorModel::Spectrum> midSpectrumView;
  std::unique_ptr<EditorModel::Spectrum> sideSpectrumView;
  std::unique_ptr<EditorModel::Goniometer> goniometer;
  std::unique_ptr<EditorModel::CorrelationMeter> correlationMeter;
  std::unique_ptr<EditorModel::SystemInfo> systemInfo;

  Core::CriticalSectionLock viewsLock;

 private:
  void showPage(int32_t page);
  // GUI thread: the spectra take the processor's FFT size (a new size
  // empties them).
  void followFftSize();
  void handOverMeter(EditorModel::StereoMeter* meter, int32_t a, int32_t b, int32_t frames);
  void handOverSpectrum(EditorModel::Spectrum* view, int32_t channel);

  std::atomic<bool> openFlag_{false};
  // The FFT size the spectra hold, and whether the processor's may differ
  // (the next idle tick looks).
  std::atomic<int32_t> spectrumFftSize_{0};
  std::atomic<bool> fftSizeChanged_{false};
  void* parent_ = nullptr;
};
