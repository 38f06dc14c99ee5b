/*
 * Passes the preset store's requests straight to the processor, held by reference, so the
 * processor must outlive this object.
 */
#include "analyser_ui/ProcessorPresetHost.h"

#include "analysis/processor/AnalyserProcessor.h"

namespace Gui {

Framework::IPluginBase* CProcessorPresetHost::presetPlugin() { return &processor_; }

void CProcessorPresetHost::storeCurrentPresetName(const char* name) { processor_.setPresetName(name); }

void CProcessorPresetHost::resetParametersToDefaults() { processor_.resetParametersToDefaults(); }

void CProcessorPresetHost::parametersReplaced() {
  // While no host callback is set, the notice is dropped, not kept for later.
  if (Framework::HostServices* host = processor_.hostCallback) host->parametersChanged(0);
}

}  // namespace Gui
