#pragma once
// The seam between the analyser's processor (AnalyserProcessor) and its
// editor.
//
// The processor knows its editor only through the interface IAnalyserEditor
// below, and owns the editor it gets from the EditorFactory it was built
// with: the plug-in module's factory makes the real editor (analyser_ui/),
// the window-less one (analysis/editor_model) serves the processor's tests
// and zov-measure. The processor never names an editor header, and
// zov_processor links nothing of the GUI toolkit or X11.
//
// An editor is written against this header and against the processor calls
// listed at the end. What the analysis hands over is one read-only record,
// AnalysisResults; the editor never reaches the processor's other state.
//
// Threads (each call says which one makes it):
//   host threads     the factory and the editor's destruction (processor
//                    construction and destruction), setSampleRate,
//                    setBlockSize, showParameter, requestPage.
//   analysis thread  the host's audio thread or the processor's worker, with
//                    the processor's analysis lock held: setTempo,
//                    setSyncPeriod, updateMeterViews, updateSpectrumViews.
//                    These allocate nothing and never wait for a lock the GUI
//                    thread holds (try-lock the views and skip the hand-over
//                    when busy): the audio thread may be the caller.
// setSampleRate, setTempo and showParameter may come on any thread but the
// GUI thread; an editor that must apply them on the GUI thread records them
// and applies them on its next idle tick. Except for pluginEditor,
// windowOpen and requestPage, the processor makes these calls only while
// windowOpen answers true.
// Lock order, outer to inner: the analysis lock, the editor's views lock, a
// display's own lock. A call made with the analysis lock held may call back
// into the processor's results(), never into anything that waits for a GUI
// lock.
#include <cstdint>
#include <memory>

#include "analysis/AnalysisResults.h"

namespace Framework {
class IPluginEditor;
class IPluginParameter;
}  // namespace Framework

class AnalyserProcessor;

// Page index, kept by the processor (getActivePage) and saved in its state.
enum EditorPage : int32_t { kPageRuriz = 0, kPageSpectrum = 1, kPageStereofield = 2, kPageSystem = 3 };
inline constexpr int32_t kEditorPageCount = 4;

// The processor's calls into its editor.
class IAnalyserEditor {
 public:
  virtual ~IAnalyserEditor() = default;

  // The editor as the host adapters drive it (AnalyserProcessor::getEditor).
  virtual Framework::IPluginEditor& pluginEditor() = 0;
  // Any thread: whether the window is open (its displays exist).
  virtual bool windowOpen() = 0;

  // Host thread, after the processor's own sample-rate work (FFT set-up
  // included: results().fftSize is already the new one).
  virtual void setSampleRate(float hz) = 0;
  // Host thread: the host block size was set (frames, clamped to 10 .. 2^20).
  virtual void setBlockSize(int32_t frames) = 0;
  // Analysis thread: the host tempo changed (bpm, finite and above 0).
  virtual void setTempo(float bpm) = 0;
  // Analysis thread (or a host thread changing a scope parameter, under the
  // analysis lock): the scope's sync period in ms, at least 1; the scope view
  // shows this much time.
  virtual void setSyncPeriod(float ms) = 0;
  // The thread that changed the parameter, at the end of the processor's
  // handling, unless the change came from the editor itself: the editor
  // shows the new value.
  virtual void showParameter(Framework::IPluginParameter* parameter) = 0;
  // Host thread, at the end of a state restore (also while closed): the page
  // to show. The editor switches on its next GUI tick and then treats the
  // restore as a preset change.
  virtual void requestPage(int32_t page) = 0;
  // Analysis thread, after each analysed chunk of the given frames: levels,
  // overs, histograms, chunk samples and correlation are in results().
  virtual void updateMeterViews(int32_t frames) = 0;
  // Analysis thread, after each spectrum frame on the Spectrum and
  // Stereofield pages: results().spectrumMagnitudes hold it.
  virtual void updateSpectrumViews() = 0;
};

// Makes the editor of a processor, in the processor's constructor; the
// editor lives as long as the processor (windows open and close many times
// meanwhile) and is deleted by its destructor, after the analysis has
// stopped. May throw std::bad_alloc.
using EditorFactory = std::unique_ptr<IAnalyserEditor> (*)(AnalyserProcessor& processor);

// What an editor may call on the processor (AnalyserProcessor, analysis/processor/
// AnalyserProcessor.h), by thread:
//   any thread       currentSampleRate, currentHostBlockSize, getActivePage,
//                    isThreadingEnabled, snapshotResults, scopeFigures,
//                    getParameter, hostCallback.
//   analysis thread  results() (inside the hand-over calls above).
//   GUI thread       setActivePage (page buttons), setThreadingEnabled
//                    (System page), resetOverCounts ("kNotifyResetInputVU"),
//                    scopeDisplay (the scope's data for its display),
//                    changeScopeLayers (the scope's layers shown or hidden),
//                    setScopeSync (the scope's Sync commit), presetName /
//                    setPresetName, resetParametersToDefaults (the preset
//                    store), and the state calls getState / setState.
