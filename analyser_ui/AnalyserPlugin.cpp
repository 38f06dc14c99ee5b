// The analyser as the plug-in module makes it: the processor with the real
// editor. (Programs without a window link the window-less editor's
// CreatePluginInstance instead, analysis/editor_model/WindowlessEditor.cpp.)
#include "analyser_ui/AnalyserEditor.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "plugin_framework/PluginDescription.h"

namespace {

std::unique_ptr<IAnalyserEditor> MakeEditor(AnalyserProcessor& processor) {
  return std::make_unique<AnalyserEditor>(processor);
}

}  // namespace

// One description: every code gets the same processor.
Framework::IPluginBase* CreatePluginInstance(Framework::HostServices* host, uint32_t) {
  return new AnalyserProcessor(host, &MakeEditor);
}
