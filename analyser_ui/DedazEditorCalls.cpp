// The processor's calls into its editor (analysis/processor/EditorSeam.h).
#include "analyser_ui/DedazEditor.h"
#include "analysis/processor/AnalyserProcessor.h"

namespace EditorCalls {

// The caller owns the new editor and gives it back through Destroy, which holds the matching
// delete.
CTBXDedazEditor* Create(AnalyserProcessor& processor) { return new CTBXDedazEditor(processor); }
// Null is accepted, since deleting a null pointer does nothing.
void Destroy(CTBXDedazEditor* editor) { delete editor; }
// The conversion to the base class needs the complete editor type, so it is done here for callers
// that know only a forward declaration.
Framework::IPluginEditor* Interface(CTBXDedazEditor& editor) { return &editor; }
bool IsOpen(CTBXDedazEditor& editor) { return editor.isOpen(); }
void SetSampleRate(CTBXDedazEditor& editor, float hz) { editor.setSampleRate(hz); }
void SetBlockSize(CTBXDedazEditor& editor, int32_t frames) { editor.setBlockSize(frames); }
void SetTempo(CTBXDedazEditor& editor, float bpm) { editor.setTempo(bpm); }
void SetSyncPeriod(CTBXDedazEditor& editor, float ms) { editor.setSyncPeriod(ms); }
// The second argument is null, so the editor learns which parameter changed and nothing more.
void ParameterChanged(CTBXDedazEditor& editor, Framework::IPluginParameter* parameter) {
  editor.parameterChanged(parameter, nullptr);
}
void RequestPage(CTBXDedazEditor& editor, int32_t page) { editor.requestPage(page); }
void UpdateMeterViews(CTBXDedazEditor& editor, int32_t frames) { editor.updateMeterViews(frames); }
void UpdateSpectrumViews(CTBXDedazEditor& editor) { editor.updateSpectrumViews(); }

}  // namespace EditorCalls
