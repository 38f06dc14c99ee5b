#pragma once
// The seam between the analyser's processor (AnalyserProcessor) and its editor.
//
// The processor knows its editor only as the forward-declared class
// AnalyserEditor and through the calls declared in EditorCalls below.
// Whichever editor library a target links defines those calls: the plug-in
// module links the real editor (analyser_ui/), the processor's tests and
// zov-measure may link the window-less model (analysis/editor_model). A
// target that links no editor does not link: the processor never names an
// editor header, and zov_processor links nothing of the GUI toolkit or X11.
// An editor library is a CMake OBJECT library: its objects are linked whole,
// so the processor's calls into it resolve whatever the link order.
//
// An editor is written against this header and against the processor calls
// listed at the end. What the analysis hands over is one read-only record,
// AnalysisResults; the editor never reaches the processor's other state.
//
// Threads (each call says which one makes it):
//   host threads     Create and Destroy (processor construction and
//                    destruction), SetSampleRate, SetBlockSize,
//                    ParameterChanged, RequestPage.
//   analysis thread  the host's audio thread or the processor's worker, with
//                    the processor's analysis lock held: SetTempo,
//                    SetSyncPeriod, UpdateMeterViews, UpdateSpectrumViews.
//                    These allocate nothing and never wait for a lock the GUI
//                    thread holds (try-lock the views and skip the hand-over
//                    when busy): the audio thread may be the caller.
// SetSampleRate, SetTempo and ParameterChanged may come on any thread but the
// GUI thread; an editor that must apply them on the GUI thread records them
// and applies them on its next idle tick. Except for Create, Destroy,
// Interface and RequestPage, the processor makes these calls only while
// IsOpen answers true.
// Lock order, outer to inner: the analysis lock, the editor's views lock, a
// display's own lock. A call made with the analysis lock held may call back
// into the processor's results(), never into anything that waits for a GUI
// lock.
#include <cstdint>

#include "analysis/AnalysisResults.h"

namespace Framework {
class IPluginEditor;
class IPluginParameter;
}  // namespace Framework

class AnalyserProcessor;
class AnalyserEditor;

// Page index, kept by the processor (getActivePage) and saved in its state.
enum EditorPage : int32_t { kPageRuriz = 0, kPageSpectrum = 1, kPageStereofield = 2, kPageSystem = 3 };
inline constexpr int32_t kEditorPageCount = 4;

// The processor's calls into its editor, defined by the linked editor
// library.
namespace EditorCalls {

// Processor constructor: the editor object, which lives as long as the
// processor (windows open and close many times meanwhile). May throw
// std::bad_alloc.
AnalyserEditor* Create(AnalyserProcessor& processor);
// Processor destructor, after the analysis has stopped: closes an open
// window and deletes the editor. Null does nothing.
void Destroy(AnalyserEditor* editor);
// The editor as the host adapters drive it (AnalyserProcessor::getEditor).
Framework::IPluginEditor* Interface(AnalyserEditor& editor);
// Any thread: whether the window is open (its displays exist).
bool IsOpen(AnalyserEditor& editor);

// Host thread, after the processor's own sample-rate work (FFT set-up
// included: results().fftSize is already the new one).
void SetSampleRate(AnalyserEditor& editor, float hz);
// Host thread: the host block size was set (frames, clamped to 10 .. 2^20).
void SetBlockSize(AnalyserEditor& editor, int32_t frames);
// Analysis thread: the host tempo changed (bpm, finite and above 0).
void SetTempo(AnalyserEditor& editor, float bpm);
// Analysis thread (or a host thread changing a scope parameter, under the
// analysis lock): the scope's sync period in ms, at least 1; the scope view
// shows this much time.
void SetSyncPeriod(AnalyserEditor& editor, float ms);
// The thread that changed the parameter, at the end of the processor's
// handling, unless the change came from the editor itself.
void ParameterChanged(AnalyserEditor& editor, Framework::IPluginParameter* parameter);
// Host thread, at the end of a state restore (also while closed): the page
// to show. The editor switches on its next GUI tick and then treats the
// restore as a preset change.
void RequestPage(AnalyserEditor& editor, int32_t page);
// Analysis thread, after each analysed chunk of the given frames: levels,
// overs, histograms, chunk samples and correlation are in results().
void UpdateMeterViews(AnalyserEditor& editor, int32_t frames);
// Analysis thread, after each spectrum frame on the Spectrum and Stereofield
// pages: results().spectrumMagnitudes hold it.
void UpdateSpectrumViews(AnalyserEditor& editor);

}  // namespace EditorCalls

// What an editor may call on the processor (AnalyserProcessor, analysis/processor/
// AnalyserProcessor.h), by thread:
//   any thread       currentSampleRate, currentHostBlockSize, getActivePage,
//                    isThreadingEnabled, snapshotResults, getParameter,
//                    hostCallback.
//   analysis thread  results() (inside the hand-over calls above).
//   GUI thread       setActivePage (page buttons), setThreadingEnabled
//                    (System page), resetOverCounts ("kNotifyResetInputVU"),
//                    setSyncOffsetMs (scope drag), scopeData (the scope data
//                    provider: point count, layers, phase under its lock),
//                    presetName / setPresetName, properties (the parameters'
//                    property manager, for the preset store), and the state
//                    calls getState / setState.
