#include "analyser_ui/ProcessorPresetHost.h"

#include "analysis/processor/AnalyserProcessor.h"

namespace Gui {

Framework::IPluginBase* CProcessorPresetHost::presetPlugin() { return &processor_; }

void CProcessorPresetHost::storeCurrentPresetName(const char* name) { processor_.setPresetName(name); }

void CProcessorPresetHost::resetParametersToDefaults() {
  // Held back while the values change, then every listener told once per
  // parameter (the processor itself, the controls, the host).
  Framework::CPropertyManager& properties = processor_.properties();
  properties.suspendNotifications();
  properties.resetToDefaults();
  properties.resumeNotifications();
}

void CProcessorPresetHost::parametersReplaced() {
  if (Framework::HostServices* host = processor_.hostCallback) host->parametersChanged(0);
}

}  // namespace Gui
