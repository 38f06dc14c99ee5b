#pragma once
// The preset store's view of the analyser's processor: its state calls, its
// preset-name slot, the return of every parameter to its default and the
// word to its host that every parameter may have changed.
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
  // Through the adapter's host services (VST 3: a restart, VST 2: a display
  // update, AAX: the new values posted).
  void parametersReplaced() override;

 private:
  AnalyserProcessor& processor_;
};

}  // namespace Gui
