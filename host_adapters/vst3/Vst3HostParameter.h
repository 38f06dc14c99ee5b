#pragma once
// Vst3HostParameter: one host-visible plug-in parameter as the VST 3 host
// sees it. Every conversion goes to the plug-in's own parameter; the value
// the host reads back is the plug-in parameter's current value, so state
// restores and the plug-in's own changes are seen too.
//
// Threads: setNormalized runs on the audio thread (process); the text and
// range conversions on the host's controller thread; the being-edited mark
// is written by the GUI thread (edit gestures). The mark is atomic; the
// plug-in parameter's values are atomic by its own contract.

#include <atomic>

#include "platform/vst3/Vst3Parameter.h"
#include "plugin_framework/PluginParameter.h"

class Vst3HostParameter : public Vst3::Parameter {
 public:
  Vst3HostParameter(Framework::IPluginParameter* parameter, Vst3::ParamID id, int32_t stepCount, bool bypass);

  // While being edited: nothing, true. Otherwise passes the value to the
  // plug-in parameter (source host) and stores it.
  bool setNormalized(Vst3::ParamValue value) override;
  Vst3::ParamValue getNormalized() const override;
  void toString(Vst3::ParamValue valueNormalized, char16_t* string) const override;
  // Converts a plain number at the start of the text; sets nothing.
  bool fromString(const char16_t* string, Vst3::ParamValue& valueNormalized) const override;
  Vst3::ParamValue toPlain(Vst3::ParamValue valueNormalized) const override;
  Vst3::ParamValue toNormalized(Vst3::ParamValue plainValue) const override;

  Framework::IPluginParameter* pluginParameter() const { return parameter_; }
  void setEditing(bool editing) { editing_.store(editing); }
  bool isEditing() const { return editing_.load(); }
  // The host's value, stored without telling the plug-in (automation from
  // the editor, which has set the plug-in parameter itself).
  void storeNormalized(Vst3::ParamValue value) { valueNormalized_.store(value); }

 private:
  Framework::IPluginParameter* parameter_;
  std::atomic<bool> editing_{false};
};
