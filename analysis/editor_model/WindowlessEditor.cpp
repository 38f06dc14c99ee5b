/*
 * Feeds the processor's analysis results into display models that exist between open and close.
 * GUI calls and the rate and block size setters wait for viewsLock, while the tempo, sync period
 * and result updates try it and give up when it is busy. Page requests and FFT size changes
 * arriving from other threads are kept in atomics, and idle carries them out on the GUI thread.
 * Visibility follows the shown page, and a hidden display is passed over when results are handed
 * out.
 */
#include "analysis/editor_model/WindowlessEditor.h"

#include <algorithm>
#include <cstring>

#include "analysis/processor/AnalyserProcessor.h"
#include "plugin_framework/IdleList.h"
#include "plugin_framework/PluginDescription.h"

using namespace EditorModel;

WindowlessEditor::WindowlessEditor(AnalyserProcessor* owner) : processor(owner) {
  viewsLock.init();
  Framework::IdleList::instance().setInterval(1);
}

WindowlessEditor::~WindowlessEditor() {
  // Does nothing when the window is closed already, so the idle list entry is removed again below.
  // The lock goes last because close takes it.
  close();
  Framework::IdleList::instance().remove(this);
  viewsLock.destroy();
}

bool WindowlessEditor::getSize(int32_t& width, int32_t& height) {
  width = kWidth;
  height = kHeight;
  return true;
}

void WindowlessEditor::open(void* parentWindow) {
  // A second open keeps the existing displays and the first parent.
  if (isOpen()) return;
  const float rate = processor->currentSampleRate();
  {
    Core::ScopedLock guard(viewsLock);
    inputMeter = std::make_unique<StereoMeter>();
    midSideMeter = std::make_unique<StereoMeter>();
    for (StereoMeter* meter : {inputMeter.get(), midSideMeter.get()}) {
      meter->left.setSampleRate(rate);
      meter->right.setSampleRate(rate);
    }
    scopeView = std::make_unique<ScopeDisplay>();
    spectrumView = std::make_unique<Spectrum>();
    midSpectrumView = std::make_unique<Spectrum>();
    sideSpectrumView = std::make_unique<Spectrum>();
    for (Spectrum* view : {spectrumView.get(), midSpectrumView.get(), sideSpectrumView.get()})
      view->data.setSampleRate(rate);
    goniometer = std::make_unique<Goniometer>();
    goniometer->model.setSampleRate(rate);
    correlationMeter = std::make_unique<CorrelationMeter>();
    systemInfo = std::make_unique<SystemInfo>();
    systemInfo->sampleRate = rate;
    // The block size the host set before the window opened (not a fixed
    // 1024 until the next change).
    systemInfo->blockSize = processor->currentHostBlockSize();
    const int32_t wanted = pendingPage.load();
    // A valid page request wins over the processor's page: pending 2 opens on page 2, while the
    // initial -1 or a 7 falls back to the active page.
    showPage(wanted >= 0 && wanted <= 3 ? wanted : processor->getActivePage());
    parent_ = parentWindow;
    // The page the window opens on already is the requested one.
    pageSwitchRequested.store(false);
  }
  // Called after viewsLock is released, since it asks the processor for a snapshot first and the
  // lock order puts the analysis lock ahead of viewsLock.
  followFftSize();
  // Set last, with release: an update that sees the flag through isOpen also sees the finished
  // displays.
  openFlag_.store(true, std::memory_order_release);
  Framework::IdleList::instance().add(this);
}

void WindowlessEditor::close() {
  if (!isOpen()) return;
  Framework::IdleList::instance().remove(this);
  // Cleared before the lock is taken, so new result updates turn back at isOpen. One that passed
  // that check earlier either holds the lock, and is waited for, or finds null displays and skips
  // them.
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

void WindowlessEditor::parameterChanged(Framework::IPluginParameter*, void*) {
  // Touches atomics alone, because showParameter brings host threads here. The displays are left
  // to idle.
  parameterNotices.fetch_add(1);
  // The FFT size may have changed with it.
  fftSizeChanged_.store(true);
}

void WindowlessEditor::idle() {
  if (!isOpen()) return;
  // The exchange reads and clears the flag in one step, so a change reported during the work below
  // marks it again for the next tick.
  if (fftSizeChanged_.exchange(false)) followFftSize();
  if (!pageSwitchRequested.exchange(false)) return;
  // Requests between two ticks collapse into the last one: pages 1 and then 3 give one switch to 3
  // and one notice. An out-of-range page switches nothing, but the notice still goes out.
  const int32_t page = pendingPage.load();
  if (page >= 0 && page <= 3) selectPage(page);
  notify(this, "kPresetChanged");
}

void WindowlessEditor::notify(void*, const char* message) {
  if (!message) return;
  if (std::strcmp(message, "kNotifyResetInputVU") == 0)
    processor->resetOverCounts();
  else if (std::strcmp(message, "kPresetChanged") == 0)
    presetNotices.fetch_add(1);
}

void WindowlessEditor::selectPage(int32_t page) {
  if (page < 0 || page > 3) return;
  // Told to the processor even while the window is closed; the display part below then ends at the
  // null check.
  processor->setActivePage(page);
  {
    Core::ScopedLock guard(viewsLock);
    // One pointer stands for all displays, as they are created and dropped together under
    // viewsLock.
    if (!inputMeter) return;
    showPage(page);
    for (Spectrum* view : {spectrumView.get(), midSpectrumView.get(), sideSpectrumView.get()}) view->data.clear();
  }
  followFftSize();
}

void WindowlessEditor::followFftSize() {
  // Fetched before viewsLock is taken, so the processor's own locking never happens inside it. A
  // size of zero or less leaves the spectra and the remembered size as they were.
  const int32_t size = processor->snapshotResults().fftSize;
  Core::ScopedLock guard(viewsLock);
  if (!spectrumView || size <= 0) return;
  for (Spectrum* view : {spectrumView.get(), midSpectrumView.get(), sideSpectrumView.get()})
    view->data.setFFTSize(size);
  // Stored while viewsLock is still held, so updateSpectrumViews, which compares under the same
  // lock, sees the size the spectra really have.
  spectrumFftSize_.store(size, std::memory_order_release);
}

void WindowlessEditor::toggleThreading() { processor->setThreadingEnabled(!processor->isThreadingEnabled()); }

// Callers hold viewsLock, since the display pointers are read here. Page 1, for example, leaves
// the input meter and spectrumView visible and hides the rest.
void WindowlessEditor::showPage(int32_t page) {
  shownPage.store(page);
  // The input meter stands beside every page but the System page.
  if (inputMeter) inputMeter->visible.store(page != 3);
  if (scopeView) scopeView->visible.store(page == 0);
  if (spectrumView) spectrumView->visible.store(page == 1);
  // The casts give the braced list one element type; without them the loop's range could not be
  // deduced from the mixed pointers.
  for (CDisplayObject* view :
       {static_cast<CDisplayObject*>(midSpectrumView.get()), static_cast<CDisplayObject*>(sideSpectrumView.get()),
        static_cast<CDisplayObject*>(midSideMeter.get()), static_cast<CDisplayObject*>(goniometer.get()),
        static_cast<CDisplayObject*>(correlationMeter.get())})
    if (view) view->visible.store(page == 2);
  if (systemInfo) systemInfo->visible.store(page == 3);
}

void WindowlessEditor::requestPage(int32_t page) {
  // Page first, flag second: once idle has seen the flag, the page belonging to it is in place.
  pendingPage.store(page);
  pageSwitchRequested.store(true);
}

// ------------------------------------------------------ processor-side calls

void WindowlessEditor::setSampleRate(float hz) {
  // The processor calls this with its analysis lock held: its results are
  // stable here, the FFT size for the rate already among them.
  const int32_t fftSize = processor->results().fftSize;
  // Waits instead of trying, because a skipped rate would leave the models on the old one until
  // the next call.
  Core::ScopedLock guard(viewsLock);
  if (!inputMeter) return;
  for (StereoMeter* meter : {inputMeter.get(), midSideMeter.get()}) {
    meter->left.setSampleRate(hz);
    meter->right.setSampleRate(hz);
  }
  for (Spectrum* view : {spectrumView.get(), midSpectrumView.get(), sideSpectrumView.get()}) {
    // A size not yet known (zero) keeps the spectra's present size, and the remembered size below
    // is then left alone too.
    if (fftSize > 0) view->data.setFFTSize(fftSize);
    view->data.setSampleRate(hz);
  }
  if (fftSize > 0) spectrumFftSize_.store(fftSize, std::memory_order_release);
  goniometer->model.setSampleRate(hz);
  Core::ScopedLock infoGuard(systemInfo->lock);
  systemInfo->sampleRate = hz;
  systemInfo->setDirty(true);
}

void WindowlessEditor::setTempo(float bpm) {
  // A busy lock drops this tempo; a later call brings the next one. The two displays are tried
  // separately, so a reader holding one does not keep the value from the other.
  if (!viewsLock.tryEnter()) return;
  if (systemInfo && systemInfo->lock.tryEnter()) {
    systemInfo->tempo = bpm;
    systemInfo->lock.leave();
    systemInfo->setDirty(true);
  }
  if (scopeView && scopeView->lock.tryEnter()) {
    // The scope's tempo never falls below 1: a bpm of 0 is stored as 1 here, while the system
    // figures keep the 0. A NaN also becomes 1, since std::max returns its first argument when the
    // comparison fails.
    scopeView->tempo = std::max(1.0f, bpm);
    scopeView->lock.leave();
    // The mark is atomic and needs no lock. Setting it after the value means that whoever takes
    // the mark finds the new tempo.
    scopeView->setDirty(true);
  }
  viewsLock.leave();
}

void WindowlessEditor::setSyncPeriod(float ms) {
  if (!viewsLock.tryEnter()) return;
  if (scopeView && scopeView->lock.tryEnter()) {
    scopeView->visiblePeriodMs = ms;
    scopeView->lock.leave();
    scopeView->setDirty(true);
  }
  viewsLock.leave();
}

void WindowlessEditor::setBlockSize(int32_t frames) {
  // Waits for both locks, viewsLock before the display's own, so the new block size is not lost to
  // a reader.
  Core::ScopedLock guard(viewsLock);
  if (!systemInfo) return;
  Core::ScopedLock infoGuard(systemInfo->lock);
  systemInfo->blockSize = frames;
  systemInfo->setDirty(true);
}

// Runs with viewsLock held by the caller. Channel a goes to the left model and b to the right, so
// the mid/side meter carries mid on its left.
void WindowlessEditor::handOverMeter(StereoMeter* meter, int32_t a, int32_t b, int32_t frames) {
  if (!meter || !meter->isEffectivelyVisible()) return;
  const AnalysisResults& r = processor->results();
  meter->left.handOver(r, a, frames);
  meter->right.handOver(r, b, frames);
  meter->setDirty(true);
}

void WindowlessEditor::updateMeterViews(int32_t frames) {
  // The flag is tested first, so a closed window costs no lock attempt.
  if (!isOpen() || !viewsLock.tryEnter()) return;
  const AnalysisResults& r = processor->results();
  handOverMeter(inputMeter.get(), kChannelLeft, kChannelRight, frames);
  // The scope is handed no data here; the mark tells its reader to look again.
  if (scopeView && scopeView->isEffectivelyVisible()) scopeView->setDirty(true);
  handOverMeter(midSideMeter.get(), kChannelMid, kChannelSide, frames);
  // Marked when the model reports that it took the results, unlike the level meters, which are
  // marked after each hand-over.
  if (goniometer && goniometer->isEffectivelyVisible() && goniometer->model.handOver(r, frames))
    goniometer->setDirty(true);
  if (correlationMeter && correlationMeter->isEffectivelyVisible() && correlationMeter->model.handOver(r))
    correlationMeter->setDirty(true);
  viewsLock.leave();
}

void WindowlessEditor::handOverSpectrum(Spectrum* view, int32_t channel) {
  if (!view || !view->isEffectivelyVisible()) return;
  view->data.handOver(processor->results(), channel);
}

void WindowlessEditor::updateSpectrumViews() {
  if (!isOpen() || !viewsLock.tryEnter()) return;
  // Results of another size must not reach the bands. If the spectra hold 2048 and the results
  // come with 4096, this pass hands over nothing and idle lets followFftSize catch up.
  if (processor->results().fftSize != spectrumFftSize_.load(std::memory_order_acquire)) {
    // The spectra take the new size on the next idle tick.
    fftSizeChanged_.store(true);
  } else {
    // Both this view and the mid view take the mid channel, but they belong to pages 1 and 2, so
    // at most one of them is visible after showPage.
    handOverSpectrum(spectrumView.get(), kChannelMid);
    handOverSpectrum(midSpectrumView.get(), kChannelMid);
    handOverSpectrum(sideSpectrumView.get(), kChannelSide);
  }
  viewsLock.leave();
}

// ------------------------------------------------- the plug-in factory

namespace {

// Passed to the processor as its editor factory, so the processor decides when the editor is made
// and owns the result.
std::unique_ptr<IAnalyserEditor> MakeEditor(AnalyserProcessor& processor) {
  return std::make_unique<WindowlessEditor>(&processor);
}

}  // namespace

// The analyser with this editor: one description, every code gets the same
// processor.
Framework::IPluginBase* CreatePluginInstance(Framework::HostServices* host, uint32_t) {
  return new AnalyserProcessor(host, &MakeEditor);
}
