// The analyser's identity for the host adapters. CreatePluginInstance comes
// with the editor a program links: the real one (analyser_ui/AnalyserPlugin.cpp)
// or the window-less one (analysis/editor_model/WindowlessEditor.cpp).
#include "plugin_framework/PluginDescription.h"

PluginDescriptionList GetPluginDescription() {
  PluginDescription description;
  description.code = MakeFourCharCode("Tbsc");
  description.name = "ZOV Azido";
  description.suite = "Rizevoder Derereduz";
  description.vendor = "Rizevoder";
  description.inputPairs = 1;
  description.outputPairs = 1;
  description.programCount = 1;
  description.versionText = "1.0.4";
  description.type = kPluginTypeEffect;
  description.sideChain = false;
  description.versionNumber = 0x10004;
  description.midiChannels = 1;
  PluginDescriptionList list;
  list.add(description);
  return list;
}
