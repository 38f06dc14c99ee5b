// The processor's calls into its editor (analysis/processor/EditorSeam.h).
#include "analyser_ui/AnalyserEditor.h"
#include "analysis/processor/AnalyserProcessor.h"

namespace EditorCalls {

// The caller owns the new editor and ends it with Destroy; nothing here keeps the pointer.
AnalyserEditor* Create(AnalyserProcessor& processor) { return new AnalyserEditor(processor); }
// Deleting null does nothing, so a null editor may be passed here too.
void Destroy(AnalyserEditor* editor) { delete editor; }
// The conversion to the base interface needs the complete class, which the editor's header
// supplies here. The result is the same object, not a second one, and ends with the editor.
Framework::IPluginEditor* Interface(AnalyserEditor& editor) { return &editor; }
bool IsOpen(AnalyserEditor& editor) { return editor.isOpen(); }
void SetSampleRate(AnalyserEditor& editor, float hz) { editor.setSampleRate(hz); }
void SetBlockSize(AnalyserEditor& editor, int32_t frames) { editor.setBlockSize(frames); }
void SetTempo(AnalyserEditor& editor, float bpm) { editor.setTempo(bpm); }
void SetSyncPeriod(AnalyserEditor& editor, float ms) { editor.setSyncPeriod(ms); }
void ParameterChanged(AnalyserEditor& editor, Framework::IPluginParameter* parameter) {
  editor.parameterChanged(parameter, nullptr);
}
void RequestPage(AnalyserEditor& editor, int32_t page) { editor.requestPage(page); }
void UpdateMeterViews(AnalyserEditor& editor, int32_t frames) { editor.updateMeterViews(frames); }
void UpdateSpectrumViews(AnalyserEditor& editor) { editor.updateSpectrumViews(); }

}  // namespace EditorCalls
