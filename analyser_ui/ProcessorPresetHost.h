#pragma once
// The preset store's view of the analyser's processor: its state calls, its
// preset-name slot and the return of every parameter to its default.
//
// Threads: GUI thread (the store's); the processor serialises its state calls
// against the audio and host threads itself.

#include "analyser_ui/PresetStore.h"

class AnalyserProcessor;

namespace Gui {

class CProcessorPresetHost final : public IPresetHost {
 public:
  explicit CProcessorPresetHost(AnalyserProcessor& processor) : processor_(processor) {}
  Framework::IPluginBase* presetPlugin() override;
  void storeCurrentPresetName(const char* name) override;
  void resetParametersToDefaults() override;

 private:
  AnalyserProcessor& processor_;
};

}  // namespace Gui
