// "ZOV Window Demo": a small pass-through plug-in whose editor is built from
// the toolkit's own views and controls, so that hosts (ours under Xvfb, or a
// real one) show the window layer at work before the analyser's editor
// exists: a knob and a text edit on one parameter, an option menu with a
// submenu on another, a label. Not part of the product.
#pragma once

#include <cstdint>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/EditorBase.h"
#include "plugin_framework/PluginInterfaces.h"
#include "plugin_framework/PropertyManager.h"

namespace WindowDemo {

inline constexpr int32_t kWidth = 420;
inline constexpr int32_t kHeight = 240;

class DemoEditor final : public Gui::EditorBase {
 public:
  explicit DemoEditor(Framework::IPluginBase* plugin);
  void createViews(Gui::CFrame* frame) override;
  void parameterChanged(Framework::IPluginParameter* parameter, void* sender) override;

 private:
  Gui::CBitmap strip_;  // the knob's film strip
};

class DemoPlugin final : public Framework::IPluginBase, public Framework::ParameterChangeListener {
 public:
  explicit DemoPlugin(Framework::HostServices* host);
  ~DemoPlugin() override;

  void process(Framework::IProcessContext* context) override;
  void onParameterChanged(Framework::IPluginParameter* parameter, double value, uint8_t flags) override;
  int32_t getParameterCount() override;
  Framework::IPluginParameter* getParameter(int32_t index) override;
  void setSampleRate(double) override {}
  void setBlockSize(int32_t) override {}
  int32_t getState(void** data) override;
  void setState(const void* data, int32_t size) override;
  void setBypass(bool) override {}
  void reset() override {}
  Framework::IPluginEditor* getEditor() override { return editor_; }
  int32_t getLatency() override { return 0; }
  void processMidiEvents(std::vector<MidiEventRecord>*) override {}
  bool getInputName(int32_t, Core::IString&) override { return false; }
  bool getOutputName(int32_t, Core::IString&) override { return false; }
  // ParameterChangeListener: a change from anywhere reaches the open editor.
  void parameterChanged(Framework::IPluginParameter* parameter) override;

 private:
  Framework::CPropertyManager properties_;
  DemoEditor* editor_ = nullptr;
};

}  // namespace WindowDemo
