/*
 * Connects the processor to the window's display views. Opening builds the views, replays the
 * parameters into them and shows the current page; a change made on the GUI thread goes straight
 * to the apply and reflect methods. A change from another thread leaves its value in an atomic, or
 * under viewLock_, plus a flag, and onIdle later takes the flags and runs the same methods.
 * Analysis results take a shorter path: the update methods copy them into visible displays under
 * viewLock_, provided viewsReady_ is set. The view pointers are null while the window is closed,
 * so the shared methods test them before use.
 */
#include "analyser_ui/AnalyserEditor.h"

#include "analyser_ui/SystemPage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "analyser_ui/DisplayControl.h"
#include "analyser_ui/FeatureRail.h"
#include "analyser_ui/Goniometer.h"
#include "analyser_ui/LevelMeter.h"
#include "analyser_ui/Spectrum.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "analysis/processor/ProductSettingsGlobal.h"
#include "core/Shell.h"
#include "gui_toolkit/views/DialogHost.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "plugin_framework/IdleList.h"

using namespace Gui;

namespace {

constexpr ViewRect kPageButtonsRect(312, 1, 756, 46);
constexpr ViewRect kInputMeterRect(10, 56, 135, 431);
constexpr ViewRect kPageRect(145, 56, 990, 431);
constexpr ViewRect kSystemPageRect(10, 56, 990, 431);
// Has the size of kPageRect, 990 - 145 = 845 by 431 - 56 = 375, with its origin at zero because a
// page's views are placed relative to their container. Change the two together.
constexpr ViewRect kPageViewRect(0, 0, 845, 375);

struct PageButton {
  const char* image;
  int32_t width;
};
// The order matters: valueChanged uses the button bar's value directly as the page index, so entry
// n must be the button of page n.
constexpr PageButton kPageButtons[kEditorPageCount] = {
    {"ButtonDedaz.png", 118}, {"ButtonSpectrum.png", 118}, {"ButtonStereofield.png", 118}, {"ButtonSystem.png", 48}};

int32_t IndexValue(double plain) { return int32_t(plain + 0.02); }

}  // namespace

bool (*gDownloadDoneBox)(void* owner) = nullptr;

AnalyserEditor::AnalyserEditor(AnalyserProcessor& owner) : EditorBase(&owner), processor_(owner) {
  viewLock_.init();
  updateSession_.init("ZOV Azido", "DEDAZ", 0x10004);
  Framework::HostServices* host = processor_.hostCallback;
  updateSession_.setInterfaceName(HostInterfaceName(host != nullptr ? host->getHostKind() : 0));
  colorScheme_ = new ColorScheme(ColorSchemeAt(0));
  Framework::IdleList::instance().setInterval(1);
  // The default size stands only when the background image cannot be loaded; otherwise the image's
  // own size replaces it.
  setSize(kDefaultWidth, kDefaultHeight);
  if (CBitmap* background = GetBitmap("Background.png"))
    setSize(int32_t(background->getWidth()), int32_t(background->getHeight()));
  // These pointers are kept for the editor's life. parameterChanged finds an index by comparing
  // against them, so the slot number must stay equal to the processor's parameter index.
  for (int32_t i = 0; i < kParameterCount; ++i) parameters_[i] = processor_.getParameter(i);
  presetInterface_.refreshPresetFolder();
}

// The order is needed. The views go first because they were given the address of colorScheme_, and
// the update session's threads stop before viewLock_ is destroyed because the download callbacks
// enter that lock.
AnalyserEditor::~AnalyserEditor() {
  if (isOpen()) close();
  updateSession_.stopThreads();
  delete colorScheme_;
  viewLock_.destroy();
}

// Until the first open guiThread_ holds a default id, which matches no running thread, so calls
// made before then take the recording path.
bool AnalyserEditor::onGuiThread() const { return std::this_thread::get_id() == guiThread_.load(); }

// Callers store the value first and set the bit afterwards, so the tick that takes the bit also
// finds the value. Work dropped while the views are not ready is made up for by createViews, which
// reads the current state.
void AnalyserEditor::record(uint32_t bits) {
  if (viewsReady_.load(std::memory_order_acquire)) pending_.fetch_or(bits, std::memory_order_acq_rel);
}

// ------------------------------------------------------------------ lifecycle

void AnalyserEditor::open(void* parentWindow) {
  if (isOpen()) return;
  // Must come before the base class builds the views: createViews replays the parameters through
  // parameterChanged, which on an unknown thread would only try to record them, and with
  // viewsReady_ still false they would be lost.
  guiThread_.store(std::this_thread::get_id());
  EditorBase::open(parentWindow);
}

void AnalyserEditor::close() {
  {
    // Waits for a hand-over running now; none acts after this.
    Core::ScopedLock guard(viewLock_);
    viewsReady_.store(false, std::memory_order_release);
    pending_.store(0, std::memory_order_release);
    pagePending_ = false;
    progressPending_ = false;
    finishPending_ = false;
  }
  // Forgotten before the frame drops them: what runs while it does, and the
  // host hearing the end of a gesture a held control left open (it may set
  // the parameter at once), finds no view of this window.
  forgetViews();
  forgetLayoutViews();
  EditorBase::close();
  // The next opening builds new containers for a page number that has not changed; without this
  // flag valueChanged would see no difference and leave their visibility unset.
  pageForced_ = true;
}

// Clears pointers only and deletes nothing, since the frame drops the views. A view pointer added
// to createViews or buildStereofieldPage must be cleared here too, or the null tests elsewhere
// would pass on a dropped view.
void AnalyserEditor::forgetViews() {
  pageButtons_ = nullptr;
  for (int32_t p = 0; p < kEditorPageCount; ++p) {
    pageContainers_[p] = nullptr;
    pageStrips_[p] = nullptr;
  }
  inputMeter_ = nullptr;
  scopeView_ = nullptr;
  spectrumView_ = nullptr;
  midSideMeter_ = nullptr;
  goniometer_ = nullptr;
  correlationMeter_ = nullptr;
  midSpectrumView_ = nullptr;
  sideSpectrumView_ = nullptr;
}

// The steps depend on each other: views exist before the parameter replay, the replay comes before
// the host values and the page switch, and viewsReady_ is set last so that no other thread meets a
// half-built tree.
void AnalyserEditor::createViews(CFrame* frame) {
  if (frame == nullptr) return;
  pending_.store(0, std::memory_order_release);
  // Boxes and dialogs: the desktop's programs or ours, as the setting
  // "Dialogs" asks (Platform::ChooseDialogProgram).
  if (CDialogHost* dialogs = getDialogHost()) {
    char preference[Core::ProductSettings::kValueBufferSize] = {};
    gProductSettings.getString(Platform::kDialogsSetting, preference, "");
    dialogs->setPreference(preference);
  }
  // 1. Background.
  frame->setBackgroundColor(ColorRGBA{48, 47, 56, 255});
  setBackground(GetBitmap("Background.png"));

  // 2 and 3. Preset name field and browser.
  buildHeader(frame);

  // 4. Page buttons.
  pageButtons_ = new CButtonBar(kPageButtonsRect, frame, this, kPageButtonsTag);
  for (const PageButton& b : kPageButtons) pageButtons_->addButton(GetBitmap(b.image), b.width, 25, 1);
  pageButtons_->setValue(float(currentPage_.load()));
  frame->addView(pageButtons_);

  // 5. System information panel.
  buildSystemInfo(frame);

  // 6. Input meter.
  inputMeter_ = new CVUMeter_Stereo(kInputMeterRect, frame, &processor_, &colorScheme_);
  inputMeter_->setTitles("Left", "Right");
  frame->addView(inputMeter_);

  // 7. Ruriz, Spectrum and Stereofield pages.
  auto makePage = [frame](const ViewRect& r) {
    auto* page = new CViewContainer(r, frame, nullptr);
    page->setTransparency(true);
    return page;
  };
  pageContainers_[kPageRuriz] = makePage(kPageRect);
  // Showing a scope layer clears it in the provider too: the analysis' side.
  processor_.changeScopeLayers(
      [&] {
        scopeView_ =
            new CScopeDisplay(kPageViewRect, &processor_, frame, &colorScheme_, &processor_.scopeDisplay(), this);
      },
      true);
  scopeView_->setZoomParameter(parameters_[kParamVisibleTimeMs]);
  pageContainers_[kPageRuriz]->addView(scopeView_);
  frame->addView(pageContainers_[kPageRuriz]);

  pageContainers_[kPageSpectrum] = makePage(kPageRect);
  spectrumView_ = new CSpectrum(kPageViewRect, &processor_, frame, &colorScheme_);
  pageContainers_[kPageSpectrum]->addView(spectrumView_);
  frame->addView(pageContainers_[kPageSpectrum]);

  // No addView follows for this page because buildStereofieldPage adds the container to the frame
  // itself.
  pageContainers_[kPageStereofield] = buildStereofieldPage(kPageRect, frame);

  // 8. System page (its views belong to the System page's own work).
  pageContainers_[kPageSystem] = makePage(kSystemPageRect);
  // 8 and 9. The System page's views, then the strips.
  buildSystemPageAndStrips(frame);
  frame->addView(pageContainers_[kPageSystem]);

  // 10. Parameter replay.
  for (int32_t i = 0; i < kParameterCount; ++i) parameterChanged(processor_.getParameter(i), nullptr);

  // 11. Host values.
  const AnalysisResults now = processor_.snapshotResults();
  applySampleRate(processor_.currentSampleRate(), now.fftSize);
  applyTempo(now.tempo);
  scopeView_->setVisibleTime(float(now.syncPeriodMs));

  // 12. Page.
  valueChanged(pageButtons_);

  // 13. Ready for the other threads.
  Core::ScopedLock guard(viewLock_);
  viewsReady_.store(true, std::memory_order_release);
}

CViewContainer* AnalyserEditor::buildStereofieldPage(const ViewRect& pageRect, CFrame* frame) {
  if (frame == nullptr) return nullptr;
  auto* page = new CViewContainer(pageRect, frame, nullptr);
  page->setTransparency(true);

  midSideMeter_ = new CVUMeter_Stereo(ViewRect(0, 0, 125, 375), frame, &processor_, &colorScheme_);
  midSideMeter_->setTitles("Mid", "Side");
  midSideMeter_->setMidSideReadout(true);
  midSideMeter_->setDirty(true);
  page->addView(midSideMeter_);

  // The two spectra share the right column evenly: 0 to 182 and 193 to 375 are both 182 high, with
  // a gap of 11 between them.
  midSpectrumView_ = new CSpectrum(ViewRect(585, 0, 845, 182), &processor_, frame, &colorScheme_);
  sideSpectrumView_ = new CSpectrum(ViewRect(585, 193, 845, 375), &processor_, frame, &colorScheme_);
  midSpectrumView_->setTitle("Mid");
  sideSpectrumView_->setTitle("Side");
  for (CSpectrum* s : {midSpectrumView_, sideSpectrumView_}) {
    s->setShowTitle(true);
    s->updateLayout();
    // A starting value only: the replay of kParamDrawLine in createViews sets it again for all
    // three spectra.
    s->setDrawLine(false);
    s->clearDisplay();
    s->setDirty(true);
    // Stays at 32, because kParamNumBands is applied to the large spectrum alone.
    s->data().setBandCount(32);
    s->setShowProjector(false);
    s->setDirty(true);
    s->setWaterfallLineWidth(float(0.2 * kDisplayLineWidth));
    s->setDisplayOption(false);
    page->addView(s);
  }

  // The middle column lies between the meter and the spectra with a margin of 10 on each side: x
  // runs from 135 to 575. The correlation meter takes y 345 to 375 and the goniometer 0 to 335,
  // which leaves 10 between them.
  const double left = 125 + 10, right = 585 - 10, bottom = 375, top = bottom - 30;
  correlationMeter_ = new CCorrelationMeter(ViewRect(left, top, right, bottom), &processor_, frame, &colorScheme_);
  {
    const ViewRect& in = correlationMeter_->innerRect();
    correlationMeter_->model().setValue(0.5f);
    correlationMeter_->setDirty(true);
    // The bar ends 11 above the inner bottom edge, exactly where the label begins, so moving one
    // edge means moving the other.
    correlationMeter_->setBarRect(ViewRect(in.left, in.top + 1, in.right, in.bottom - 11));
    correlationMeter_->setLabelRect(ViewRect(in.left + 1, in.bottom - 11, in.right - 1, in.bottom + 1));
  }
  page->addView(correlationMeter_);

  goniometer_ = new CGoniometer(ViewRect(left, 0, right, top - 10), &processor_, frame, &colorScheme_);
  goniometer_->layoutPlot();
  // A provisional rate; createViews replaces it with the processor's rate through applySampleRate.
  goniometer_->setSampleRate(44100.0f);
  page->addView(goniometer_);

  frame->addView(page);
  return page;
}

// An index outside the page range, such as the initial currentPage_ of -1, gives null instead of
// reading past the array.
CViewContainer* AnalyserEditor::pageContainer(int32_t page) const {
  return page >= 0 && page < kEditorPageCount ? pageContainers_[page] : nullptr;
}

CView* AnalyserEditor::pageStrip(int32_t page) const {
  return page >= 0 && page < kEditorPageCount ? pageStrips_[page] : nullptr;
}

// ---------------------------------------------------------------- page switch

void AnalyserEditor::valueChanged(CControl* control) {
  // The preset name field reports through the same listener, so it gets the first look; what it
  // does not claim is then matched against the page buttons' tag.
  if (presetFieldChanged(control)) return;
  if (control == nullptr || control->getTag() != kPageButtonsTag) return;
  const int32_t page = int32_t(control->getValue() + 0.02f);
  // A repeated click on the shown page skips the switch and so keeps the spectra's contents.
  // pageForced_ overrides this when the views may not match the number yet.
  if (page != currentPage_.load() || pageForced_) {
    currentPage_.store(page);
    pageForced_ = false;
    processor_.setActivePage(page);
    for (int32_t p = 0; p < kEditorPageCount; ++p) {
      if (pageContainers_[p] != nullptr) pageContainers_[p]->setVisible(p == page);
      if (pageStrips_[p] != nullptr) pageStrips_[p]->setVisible(p == page);
    }
    // A hidden spectrum receives no hand-overs, so without clearing it would come back with the
    // picture it had when its page was left.
    for (CSpectrum* s : {spectrumView_, midSpectrumView_, sideSpectrumView_})
      if (s != nullptr) s->clearDisplay();
  }
  // The System page starts at x 10 and covers the input meter's area, so the meter must be hidden
  // there. This runs even when the page did not change.
  if (inputMeter_ != nullptr) inputMeter_->setVisible(currentPage_.load() != kPageSystem);
  updateRail();
}

void AnalyserEditor::requestPage(int32_t page) {
  Core::ScopedLock guard(viewLock_);
  currentPage_.store(page);
  pageForced_ = true;
  // Also while the window is being built: the page buttons may have taken
  // the page before this request, so the first tick shows it. A request
  // while closed is shown by the next opening (and again by its first tick).
  requestedPage_ = page;
  pagePending_ = true;
}

// ---------------------------------------------------------------- idle tick

void AnalyserEditor::onIdle() {
  uint32_t bits;
  int32_t requested;
  bool page, progress, finish;
  float fraction;
  {
    Core::ScopedLock guard(viewLock_);
    if (!viewsReady_.load(std::memory_order_relaxed)) return;
    // Reads and clears in one step, so a bit set from now on survives until the next tick. The
    // early return above leaves pending work untouched.
    bits = pending_.exchange(0, std::memory_order_acq_rel);
    page = pagePending_;
    requested = requestedPage_;
    progress = progressPending_;
    fraction = pendingProgress_;
    finish = finishPending_;
    pagePending_ = progressPending_ = finishPending_ = false;
  }
  if (doneBox_) doneBox_->poll();
  if (bits & kPendingSampleRate) applySampleRate(pendingRate_.load(), pendingFftSize_.load());
  if (bits & kPendingTempo) applyTempo(pendingTempo_.load());
  if ((bits & kPendingSyncPeriod) && scopeView_ != nullptr) scopeView_->setVisibleTime(pendingSyncPeriod_.load());
  // Bit i stands for parameter i, for example index 3 is the value 8. kParameterCount must stay at
  // 26 or below, because bits 26 to 28 carry the sample rate, tempo and sync period.
  for (int32_t i = 0; i < kParameterCount; ++i)
    if (bits & (1u << i)) applyParameter(i);
  if (page && pageButtons_ != nullptr) {
    pageButtons_->setValue(float(requested));
    // requestPage has already stored the new number in currentPage_, so the comparison in
    // valueChanged would find no change without this.
    pageForced_ = true;
    valueChanged(pageButtons_);
  }
  // Progress goes before the finish: when both arrive in one tick, the gauge takes the last
  // fraction and downloadActive_ still ends up false.
  if (progress) {
    downloadGauge_ = fraction;
    downloadActive_ = true;
  }
  if (finish) {
    downloadActive_ = false;
    ++downloadsAnnounced_;
    if (gDownloadDoneBox != nullptr) {
      gDownloadDoneBox(getParentWindow());
    } else {
      if (!doneBox_) doneBox_ = std::make_unique<Core::CAsyncMessageBox>();
      // The box is created once and reused, so one left from an earlier finish is cancelled before
      // the next is started.
      doneBox_->cancel();
      doneBox_->start(getParentWindow(), Core::kMessageBoxStop, "Download Done",
                      "Download is Done. \nClose the host application and install the update.");
    }
  }
  updateSession_.idle(this);
}

int AnalyserEditor::notify(CView*, const char* message) {
  if (message == kNotifyResetInputVU) processor_.resetOverCounts();
  return 0;
}

// ----------------------------------------------------- update-check listener

void* AnalyserEditor::getParentWindow() {
  // The frame's own native window (null when headless).
  CFrame* frame = getFrame();
  IFrame* platform = frame != nullptr ? frame->getPlatformFrame() : nullptr;
  return platform != nullptr ? platform->getSystemWindow() : nullptr;
}

void AnalyserEditor::onDownloadProgress(float fraction) {
  Core::ScopedLock guard(viewLock_);
  if (!viewsReady_.load(std::memory_order_relaxed)) return;
  // Keeps the gauge within 0 to 1: 1.3 becomes 1, while a negative fraction or a NaN fails the
  // comparison and becomes 0.
  pendingProgress_ = fraction > 0.0f ? std::min(fraction, 1.0f) : 0.0f;
  progressPending_ = true;
}

void AnalyserEditor::onDownloadFinished() {
  // A finish is noted only while a window is ready to show it; one that arrives with the window
  // closed is not kept for the next opening.
  Core::ScopedLock guard(viewLock_);
  if (viewsReady_.load(std::memory_order_relaxed)) finishPending_ = true;
}

// ----------------------------------------------------------- scope sync

void AnalyserEditor::commitSyncLine(float dMs, float visibleMs) {
  // The figures are taken together in one call, so the new sync line is worked out from an offset,
  // phase, rate and point layout that belong together. Offset and phase are then stored as a pair.
  const AnalyserProcessor::ScopeFigures now = processor_.scopeFigures();
  float offset = now.syncOffsetMs;
  float phase = now.displayPhase;
  ScopeSyncCommit(dMs, visibleMs, offset, phase, now.sampleRate, now.samplesPerPoint, now.pointCount);
  processor_.setScopeSync(offset, phase);
}

// ---------------------------------------------------------- host values

void AnalyserEditor::setSampleRate(float hz) {
  // The GUI thread does not hold the analysis lock, so it works from a snapshot; the other branch
  // may read the results in place.
  if (onGuiThread()) return applySampleRate(hz, processor_.snapshotResults().fftSize);
  // The processor calls this with its analysis lock held: its results are
  // stable here.
  pendingRate_.store(hz);
  pendingFftSize_.store(processor_.results().fftSize);
  record(kPendingSampleRate);
}

void AnalyserEditor::setBlockSize(int32_t) {
  // Shown by the System page's information panel, which reads the
  // processor's block size when it opens.
}

void AnalyserEditor::setTempo(float bpm) {
  if (onGuiThread()) return applyTempo(bpm);
  pendingTempo_.store(bpm);
  record(kPendingTempo);
}

void AnalyserEditor::setSyncPeriod(float ms) {
  if (onGuiThread()) {
    if (scopeView_ != nullptr) scopeView_->setVisibleTime(ms);
    return;
  }
  pendingSyncPeriod_.store(ms);
  record(kPendingSyncPeriod);
}

void AnalyserEditor::applySpectrumRate(CSpectrum* view, float hz, int32_t fftSize) {
  if (view == nullptr) return;
  // A size of zero or less means it is not known, and the view keeps the one it has.
  if (fftSize > 0) view->data().setFFTSize(fftSize);
  view->data().setSampleRate(hz);
  view->setDirty(true);
}

void AnalyserEditor::applySampleRate(float hz, int32_t fftSize) {
  if (inputMeter_ != nullptr) inputMeter_->setSampleRate(hz);
  applySpectrumRate(spectrumView_, hz, fftSize);
  if (midSideMeter_ != nullptr) midSideMeter_->setSampleRate(hz);
  applySpectrumRate(midSpectrumView_, hz, fftSize);
  applySpectrumRate(sideSpectrumView_, hz, fftSize);
  if (goniometer_ != nullptr) goniometer_->setSampleRate(hz);
  if (systemInfo_ != nullptr) {
    systemInfo_->setSampleRate(hz);
    systemInfo_->setBlockSize(processor_.currentHostBlockSize());
  }
  // Published after the spectra have been resized: updateSpectrumViews compares against this
  // number and hands over data only when it matches, so it must not run ahead of the views.
  viewFftSize_.store(fftSize, std::memory_order_release);
}

void AnalyserEditor::applyTempo(float bpm) {
  // The scope never gets a tempo below 1, so a reported 0 reaches it as 1, while the information
  // panel is given the value as reported.
  if (scopeView_ != nullptr) scopeView_->setTempo(std::max(1.0f, bpm));
  if (systemInfo_ != nullptr) systemInfo_->setTempo(bpm);
}

// ------------------------------------------------------------- parameters

void AnalyserEditor::parameterChanged(Framework::IPluginParameter* parameter, void* sender) {
  int32_t index = -1;
  // The null test keeps a null argument from matching an empty slot. A parameter that is not in
  // the table is ignored.
  for (int32_t i = 0; i < kParameterCount; ++i)
    if (parameters_[i] == parameter && parameter != nullptr) index = i;
  if (index < 0) return;
  if (onGuiThread()) {
    const double plain = parameter->normalizedToPlain(parameter->getNormalized());
    if (ScopeLayerParameter(index)) {
      processor_.changeScopeLayers([&] { reflectParameter(index, plain); }, true);
    } else {
      reflectParameter(index, plain);
    }
    EditorBase::parameterChanged(parameter, sender);
  } else {
    // Only the fact of the change is recorded. The tick reads the value when it applies it, so
    // many changes between two ticks collapse into one update with the newest value.
    record(1u << index);
  }
}

// Lists the parameters whose case in reflectParameter calls setLayerVisible. A new case that does
// so must be added here, or its layer change would run outside changeScopeLayers.
bool AnalyserEditor::ScopeLayerParameter(int32_t index) {
  return index == kParamChannelMode || index == kParamShowTransients || index == kParamEssMale ||
         index == kParamEssFemale;
}

void AnalyserEditor::applyParameter(int32_t index) {
  Framework::IPluginParameter* p = parameters_[index];
  if (p == nullptr) return;
  const double plain = p->normalizedToPlain(p->getNormalized());
  if (ScopeLayerParameter(index)) {
    // The scope's layers are cleared in the provider between two analysis
    // runs; the idle tick does not wait for one: busy, the next tick
    // retries.
    if (!processor_.changeScopeLayers([&] { reflectParameter(index, plain); }, false)) {
      record(1u << index);
      return;
    }
  } else {
    reflectParameter(index, plain);
  }
  EditorBase::parameterChanged(p, nullptr);
}

bool AnalyserEditor::switchOn(int32_t index) {
  Framework::IPluginParameter* p = index >= 0 && index < kParameterCount ? parameters_[index] : nullptr;
  return p != nullptr && p->normalizedToPlain(p->getNormalized()) > 0.5;
}

// What the displays built so far take from the parameters; the controls
// bound to a parameter follow it through the editor's control map.
void AnalyserEditor::reflectParameter(int32_t index, double plain) {
  const int32_t k = ClampToRow(index, IndexValue(plain));
  const bool on = plain > 0.5;
  switch (index) {
    case kParamMeteringMode:
      for (CVUMeter_Stereo* m : {inputMeter_, midSideMeter_})
        if (m != nullptr) m->setMeteringMode(k);
      break;
    case kParamChannelMode:
      // Mode 0 shows layers 1 and 2 and hides layer 0; the other modes do the reverse. An
      // unchanged mode is skipped because showing a layer clears it.
      if (scopeView_ != nullptr && k != scopeView_->lastChannelMode()) {
        CStereoScopeRenderer& r = scopeView_->renderer();
        r.setLayerVisible(0, k != 0);
        r.setLayerVisible(1, k == 0);
        r.setLayerVisible(2, k == 0);
        scopeView_->setLastChannelMode(k);
        scopeView_->setDirty(true);
      }
      break;
    case kParamShowTransients:
      if (scopeView_ != nullptr) {
        scopeView_->renderer().setLayerVisible(3, on);
        scopeView_->setDirty(true);
      }
      break;
    case kParamEssMale:
    case kParamEssFemale:
      // The 'Ess' marks show while either detector is on: the switch that
      // is off (the other one, replayed at open or restored after it) must
      // not hide the marks of the one that is on.
      if (scopeView_ != nullptr) {
        // For example, when the male switch goes off while the female one is on, this gives false
        // or true, and layer 4 stays visible.
        scopeView_->renderer().setLayerVisible(
            4, on || switchOn(index == kParamEssMale ? kParamEssFemale : kParamEssMale));
        scopeView_->setDirty(true);
      }
      break;
    case kParamColorScheme: {
      *colorScheme_ = ColorSchemeAt(k);
      setBackground(colorScheme_->background);
      for (CVUMeter_Stereo* m : {inputMeter_, midSideMeter_})
        if (m != nullptr) m->buildScales();
      if (scopeView_ != nullptr) scopeView_->applyColorScheme(colorScheme_);
      if (CFrame* frame = getFrame()) frame->setDirty(true);
      break;
    }
    case kParamDrawLine:
      drawLineOn_ = on;
      for (CSpectrum* s : {spectrumView_, midSpectrumView_, sideSpectrumView_})
        if (s != nullptr) {
          s->setDrawLine(on);
          s->clearDisplay();
          s->setDirty(true);
        }
      break;
    case kParamDrawWaterfall:
      waterfallOn_ = on;
      for (CSpectrum* s : {spectrumView_, midSpectrumView_, sideSpectrumView_})
        if (s != nullptr) s->setWaterfall(on);
      break;
    case kParamFftSize: {
      // The processor has applied the size already; the views follow it
      // (an unchanged size clears nothing).
      const int32_t size = processor_.snapshotResults().fftSize;
      for (CSpectrum* s : {spectrumView_, midSpectrumView_, sideSpectrumView_})
        if (s != nullptr && size > 0) s->data().setFFTSize(size);
      if (size > 0) viewFftSize_.store(size, std::memory_order_release);
      break;
    }
    case kParamSpectrumFreeze:
    case kParamLinearFrequencyScale:
    case kParamPeakReset:
    case kParamAnalyzeMode:
      for (CSpectrum* s : {spectrumView_, midSpectrumView_, sideSpectrumView_}) {
        if (s == nullptr) continue;
        if (index == kParamSpectrumFreeze) s->setFrozen(on);
        if (index == kParamLinearFrequencyScale) s->setLinearFrequencyScale(on);
        if (index == kParamPeakReset) s->data().setPeakReset(float(plain));
        if (index == kParamAnalyzeMode) s->data().setBandValueFunction(k == 1 ? SpectrumBandEnergy : SpectrumBandPeak);
        s->setDirty(true);
      }
      break;
    case kParamNumBands:
      // Each step doubles the bands: 0 gives 8, 2 gives 32 and 4 gives 128. The clamp bounds the
      // shift, so a value outside 0 to 4 uses the nearest end.
      if (spectrumView_ != nullptr) spectrumView_->data().setBandCount(8 << (k < 0 ? 0 : (k > 4 ? 4 : k)));
      break;
    case kParamProjectorFrequency:
      if (spectrumView_ != nullptr) {
        const float nyquist = 0.5f * processor_.currentSampleRate();
        // Maps 0 to 1 linearly onto 20 Hz up to half the sample rate. At 48000 Hz a value of 0.5
        // gives 23980 * 0.5 + 20 = 12010 Hz. The next line also caps it at the view's own limit.
        const float f = (nyquist - 20.0f) * float(plain) + 20.0f;
        spectrumView_->setProjectorFrequency(f <= 20.0f ? 20.0f : std::min(f, spectrumView_->data().nyquist()));
      }
      break;
    default: break;
  }
  // The strips: the sync dials follow the sync mode, the spectrum strips'
  // controls are enabled by the drawing modes.
  if (index == kParamSyncMode) {
    syncMode_ = k < 0 ? 0 : (k > 5 ? 5 : k);
    setupSyncDials();
  }
  // Comes after the switch, so drawLineOn_ and waterfallOn_ already hold the new values.
  if (index == kParamDrawLine || index == kParamDrawWaterfall) updateStripStates();
  // These are the parameters that updateRail reads. A setting added to the rail must be added
  // here, or the rail would stay stale until the next page change.
  if (index == kParamMeteringMode || index == kParamShowTransients || index == kParamEssMale ||
      index == kParamEssFemale || index == kParamDrawWaterfall)
    updateRail();
}

void AnalyserEditor::updateRail() {
  const int32_t page = currentPage_.load();
  if (stripPlate_ != nullptr && stripPlate_->isVisible() != (page != kPageSystem))
    stripPlate_->setVisible(page != kPageSystem);
  if (featureRail_ == nullptr) return;
  Framework::IPluginParameter* mode = parameters_[kParamMeteringMode];
  const int32_t metering =
      mode != nullptr ? ClampToRow(kParamMeteringMode, IndexValue(mode->normalizedToPlain(mode->getNormalized()))) : 0;
  featureRail_->setState(page, switchOn(kParamShowTransients), switchOn(kParamEssMale) || switchOn(kParamEssFemale),
                         switchOn(kParamDrawWaterfall), metering);
}

// ------------------------------------------------------------ hand-overs

void AnalyserEditor::meterHandOver(CVUMeter_Stereo* meter, const AnalysisResults& r, int32_t a, int32_t b,
                                   int32_t frames) {
  // A hidden meter is passed over, which spares the analysis thread the copying.
  if (meter == nullptr || !meter->isEffectivelyVisible()) return;
  meter->left().model().handOver(r, a, frames);
  meter->right().model().handOver(r, b, frames);
  meter->setDirty(true);
}

void AnalyserEditor::updateMeterViews(int32_t frames) {
  // Runs on the analysis side, which must not wait: if the GUI holds the lock, this round is
  // skipped. Once entered, the ready flag cannot change until leave, because close and createViews
  // write it under the same lock.
  if (!viewLock_.tryEnter()) return;
  if (viewsReady_.load(std::memory_order_acquire)) {
    const AnalysisResults& r = processor_.results();
    meterHandOver(inputMeter_, r, kChannelLeft, kChannelRight, frames);
    if (scopeView_ != nullptr && scopeView_->isEffectivelyVisible()) scopeView_->setDirty(true);
    meterHandOver(midSideMeter_, r, kChannelMid, kChannelSide, frames);
    // The goniometer, like the correlation meter below, is repainted only when its model reports
    // that it took the data.
    if (goniometer_ != nullptr && goniometer_->isEffectivelyVisible() && goniometer_->model().handOver(r, frames))
      goniometer_->setDirty(true);
    if (correlationMeter_ != nullptr && correlationMeter_->isEffectivelyVisible() &&
        correlationMeter_->model().handOver(r))
      correlationMeter_->setDirty(true);
  }
  viewLock_.leave();
}

void AnalyserEditor::spectrumHandOver(CSpectrum* view, const AnalysisResults& r, int32_t channel) {
  if (view == nullptr || !view->isEffectivelyVisible()) return;
  view->data().handOver(r, channel);
}

void AnalyserEditor::updateSpectrumViews() {
  if (!viewLock_.tryEnter()) return;
  if (viewsReady_.load(std::memory_order_acquire)) {
    const AnalysisResults& r = processor_.results();
    // If the processor has moved to 8192 while the views still hold 4096, nothing is handed over
    // until a tick has resized them. The bit is set directly, without record, because readiness
    // was already checked under the lock.
    if (r.fftSize != viewFftSize_.load(std::memory_order_acquire)) {
      // The views take the new size on the next idle tick.
      pendingRate_.store(r.sampleRate);
      pendingFftSize_.store(r.fftSize);
      pending_.fetch_or(kPendingSampleRate, std::memory_order_acq_rel);
    } else {
      spectrumHandOver(spectrumView_, r, kChannelMid);
      spectrumHandOver(midSpectrumView_, r, kChannelMid);
      spectrumHandOver(sideSpectrumView_, r, kChannelSide);
    }
  }
  viewLock_.leave();
}
