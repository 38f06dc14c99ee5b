#pragma once
// AnalyserEditor: the analyser's editor. The processor creates it in its
// constructor and deletes it in its destructor; the host opens and closes
// its window any number of times in between. Each open builds the view tree
// (createViews): the page buttons, the input level meter and the four page
// containers (Ruriz with the scope, Spectrum with the spectrum, Stereofield
// with the mid/side meter, Mid and Side spectra, correlation meter and
// goniometer, System), brings the views to the processor's state and shows
// the remembered page. Close drops the tree and forgets every view pointer.
//
// Threads:
//   GUI thread     open/createViews, close, the idle tick (onIdle), the
//                  page buttons (valueChanged), notify, the scope's sync
//                  commit.
//   host threads   setSampleRate, parameterChanged, requestPage: they only
//                  record pending work; the next idle tick applies it in
//                  the order sample rate, tempo, sync period, parameters by
//                  index, page, download state. On the GUI thread they
//                  apply at once.
//   analysis       (the audio thread or the processor's worker, with the
//                  processor's analysis lock held) updateMeterViews,
//                  updateSpectrumViews, setTempo, setSyncPeriod. The
//                  hand-overs try-lock viewLock and then each display's own
//                  lock, skip whatever is busy, never wait and never
//                  allocate; setTempo and setSyncPeriod only set atomics.
//   download       onDownloadProgress, onDownloadFinished: recorded.
// Pending work from other threads is flags and values in atomics (the
// audio thread may be the caller, so recording never waits); it is recorded
// only while the views are ready and dropped by close.
//
// viewsReady: set under viewLock as the last step of createViews, cleared
// under viewLock as the first step of close, so close waits for a running
// hand-over and no hand-over touches a view after it. Lock order, outer to
// inner: the idle list, the editor lock, viewLock, the frame's list lock,
// a display's own lock; a hand-over leaves a display's lock before it marks
// the display dirty.

#include <atomic>
#include <memory>
#include <cstdint>
#include <thread>

#include "analyser_ui/ButtonBar.h"
#include "analyser_ui/ColorScheme.h"
#include "analyser_ui/ControlStrips.h"
#include "analyser_ui/PresetStore.h"
#include "analyser_ui/ProcessorPresetHost.h"
#include "analyser_ui/ScopeView.h"
#include "analysis/processor/EditorSeam.h"
#include "analysis/processor/AnalyserParameters.h"
#include "core/CriticalSectionLock.h"
#include "gui_toolkit/views/EditorBase.h"
#include "update_check/UpdateSession.h"

namespace Gui {
class CFeatureRail;
class CPresetBrowser;
class CSystemInfo;
class CValueEdit;
class CCorrelationMeter;
class CGoniometer;
class CSpectrum;
class CViewContainer;
class CVUMeter_Stereo;
}  // namespace Gui

class AnalyserEditor : public Gui::EditorBase,
                       public IAnalyserEditor,
                       public Gui::CControlListener,
                       public Update::IUpdateSessionListener,
                       public Gui::IScopeSyncTarget {
 public:
  static constexpr int32_t kPageButtonsTag = 0x42544E42;  // 'BTNB'
  static constexpr int32_t kDefaultWidth = 1100;
  static constexpr int32_t kDefaultHeight = 730;

  explicit AnalyserEditor(AnalyserProcessor& processor);
  ~AnalyserEditor() override;

  // Gui::EditorBase
  void open(void* parentWindow) override;
  void close() override;
  void createViews(Gui::CFrame* frame) override;
  void onIdle() override;
  int notify(Gui::CView* sender, const char* message) override;
  void parameterChanged(Framework::IPluginParameter* parameter, void* sender) override;

  // Gui::CControlListener: the page buttons.
  void valueChanged(Gui::CControl* control) override;

  // Update::IUpdateSessionListener
  void* getParentWindow() override;
  void onDownloadProgress(float fraction) override;
  void onDownloadFinished() override;

  // Gui::IScopeSyncTarget (the scope's Sync commit, GUI thread).
  void commitSyncLine(float dMs, float visibleMs) override;

  // IAnalyserEditor: the processor's calls (EditorSeam.h).
  Framework::IPluginEditor& pluginEditor() override { return *this; }
  bool windowOpen() override { return isOpen(); }
  void showParameter(Framework::IPluginParameter* parameter) override { parameterChanged(parameter, nullptr); }
  void requestPage(int32_t page) override;
  void setSampleRate(float hz) override;
  void setBlockSize(int32_t frames) override;
  void setTempo(float bpm) override;
  void setSyncPeriod(float ms) override;
  void updateMeterViews(int32_t frames) override;
  void updateSpectrumViews() override;

  // The Stereofield page's container and views, added to the frame; null
  // without a frame.
  Gui::CViewContainer* buildStereofieldPage(const ViewRect& pageRect, Gui::CFrame* frame);

  // State, for the tests and the picture tool.
  AnalyserProcessor& processor() const { return processor_; }
  int32_t currentPage() const { return currentPage_.load(std::memory_order_relaxed); }
  bool pageForced() const { return pageForced_.load(); }
  bool viewsReady() const { return viewsReady_.load(std::memory_order_acquire); }
  Gui::CButtonBar* pageButtons() const { return pageButtons_; }
  Gui::CViewContainer* pageContainer(int32_t page) const;
  Gui::CView* pageStrip(int32_t page) const;
  Gui::CVUMeter_Stereo* inputMeter() const { return inputMeter_; }
  Gui::CVUMeter_Stereo* midSideMeter() const { return midSideMeter_; }
  Gui::CScopeDisplay* scopeView() const { return scopeView_; }
  Gui::CSpectrum* spectrumView() const { return spectrumView_; }
  Gui::CSpectrum* midSpectrumView() const { return midSpectrumView_; }
  Gui::CSpectrum* sideSpectrumView() const { return sideSpectrumView_; }
  Gui::CGoniometer* goniometer() const { return goniometer_; }
  Gui::CCorrelationMeter* correlationMeter() const { return correlationMeter_; }
  Gui::CSystemInfo* systemInfo() const { return systemInfo_; }
  Gui::CPresetBrowser* presetBrowser() const { return presetBrowser_; }
  Gui::CFeatureRail* featureRail() const { return featureRail_; }
  Gui::CView* stripPlate() const { return stripPlate_; }
  Gui::CValueEdit* presetNameField() const { return presetNameField_; }
  Gui::CSingleFXPresetInterface& presetInterface() { return presetInterface_; }
  const Gui::StripControls& strips() const { return strips_; }
  ColorScheme* colorScheme() const { return colorScheme_; }
  // Held while the views are built or dropped (tests hold it to stand for a
  // busy GUI).
  Core::CriticalSectionLock& viewLock() { return viewLock_; }
  // The last download progress applied on the GUI thread (-1 before any),
  // and the finishes announced (the message box of the System page's
  // panel belongs to that page's work).
  float downloadGauge() const { return downloadGauge_; }
  bool downloadActive() const { return downloadActive_; }
  int32_t downloadsAnnounced() const { return downloadsAnnounced_; }

 private:
  enum PendingBit : uint32_t {
    kPendingSampleRate = 1u << 26,
    kPendingTempo = 1u << 27,
    kPendingSyncPeriod = 1u << 28,
  };
  bool onGuiThread() const;
  void record(uint32_t bits);
  void applySampleRate(float hz, int32_t fftSize);
  void applyTempo(float bpm);
  static bool ScopeLayerParameter(int32_t index);
  void applyParameter(int32_t index);
  void reflectParameter(int32_t index, double plain);
  // A switch parameter's current value is on (false without the parameter).
  bool switchOn(int32_t index);
  void applySpectrumRate(Gui::CSpectrum* view, float hz, int32_t fftSize);
  void meterHandOver(Gui::CVUMeter_Stereo* meter, const AnalysisResults& r, int32_t a, int32_t b, int32_t frames);
  void spectrumHandOver(Gui::CSpectrum* view, const AnalysisResults& r, int32_t channel);
  void forgetViews();
  // The header, the information panel, the System page and the strips
  // (AnalyserEditorLayout.cpp).
  // The preset name field as the preset store sees it.
  class NameField final : public Gui::IPresetNameField {
   public:
    explicit NameField(Gui::CValueEdit* field) : field_(field) {}
    const char* presetNameText() override;
    void setPresetNameText(const char* text) override;

   private:
    Gui::CValueEdit* field_;
  };
  void buildHeader(Gui::CFrame* frame);
  void buildSystemInfo(Gui::CFrame* frame);
  void buildSystemPageAndStrips(Gui::CFrame* frame);
  void forgetLayoutViews();
  bool presetFieldChanged(Gui::CControl* control);
  void setupSyncDials();
  void updateStripStates();
  // The side rail's lit list and the strip plate follow the page and the
  // settings.
  void updateRail();

  Update::UpdateSession updateSession_;
  AnalyserProcessor& processor_;
  Gui::CProcessorPresetHost presetHost_{processor_};
  Gui::CSingleFXPresetInterface presetInterface_{presetHost_, "Default Preset"};
  Gui::CValueEdit* presetNameField_ = nullptr;
  Gui::CPresetBrowser* presetBrowser_ = nullptr;
  std::unique_ptr<NameField> nameField_;
  Gui::CSystemInfo* systemInfo_ = nullptr;
  Gui::CFeatureRail* featureRail_ = nullptr;
  Gui::CView* stripPlate_ = nullptr;
  Gui::StripControls strips_;
  Gui::CButtonBar* pageButtons_ = nullptr;
  Gui::CViewContainer* pageContainers_[kEditorPageCount] = {};
  Gui::CView* pageStrips_[kEditorPageCount] = {};
  Framework::IPluginParameter* parameters_[kParameterCount] = {};
  Gui::CVUMeter_Stereo* inputMeter_ = nullptr;
  ColorScheme* colorScheme_ = nullptr;
  std::atomic<int32_t> currentPage_{-1};
  std::atomic<bool> pageForced_{true};
  int32_t syncMode_ = 0;
  Gui::CScopeDisplay* scopeView_ = nullptr;
  Gui::CSpectrum* spectrumView_ = nullptr;
  bool waterfallOn_ = false;
  bool drawLineOn_ = false;
  Gui::CVUMeter_Stereo* midSideMeter_ = nullptr;
  Gui::CGoniometer* goniometer_ = nullptr;
  Gui::CCorrelationMeter* correlationMeter_ = nullptr;
  Gui::CSpectrum* midSpectrumView_ = nullptr;
  Gui::CSpectrum* sideSpectrumView_ = nullptr;
  Core::CriticalSectionLock viewLock_;
  std::atomic<bool> viewsReady_{false};

  // Pending work: parameter indices in bits 0-25 and the PendingBit values.
  std::atomic<uint32_t> pending_{0};
  std::atomic<float> pendingRate_{44100.0f};
  std::atomic<int32_t> pendingFftSize_{0};
  std::atomic<float> pendingTempo_{120.0f};
  std::atomic<float> pendingSyncPeriod_{5000.0f};
  // The FFT size the spectrum views were last given.
  std::atomic<int32_t> viewFftSize_{0};
  // Under viewLock_: the page request and the download state.
  bool pagePending_ = false;
  int32_t requestedPage_ = 0;
  bool progressPending_ = false;
  float pendingProgress_ = 0.0f;
  bool finishPending_ = false;

  float downloadGauge_ = -1.0f;
  bool downloadActive_ = false;
  int32_t downloadsAnnounced_ = 0;
  std::atomic<std::thread::id> guiThread_{};
  // The "Download Done" box: it does not block the GUI thread.
  std::unique_ptr<Core::CAsyncMessageBox> doneBox_;
};

// Tests replace the "Download Done" box (null: the real one).
extern bool (*gDownloadDoneBox)(void* owner);
