// The VST 2 editor shell: hosts the plug-in's editor in a window of the host.
//
// On effEditOpen the host hands the X11 id of its parent window; the shell
// opens the plug-in's editor (Framework::IPluginEditor) in it, and the editor's
// toolkit frame makes its own window and display connection there.
// effEditClose closes the editor (and with it that window).
//
// The plug-in owns the editor object for its whole life; the adapter owns
// the shell. The host's effEditIdle first dispatches the events of the
// editor's window (the window event source listed under the parent,
// Framework::WindowEventSources), then ticks the framework's idle list, which
// idles every open editor of the process.
//
// Threads: every operation runs on the host's editor thread (its GUI thread,
// or Ardour's own editor-loop thread). The shell takes no lock.
#pragma once

#include <cstdint>

#include "platform/vst2/Vst2Abi.h"
#include "plugin_framework/IdleList.h"
#include "plugin_framework/PluginInterfaces.h"

namespace Framework {

// The shell is the idle list's tick source while its window is open: the
// host's effEditIdle is the tick (there is no timer to start or stop).
class Vst2Editor final : public IIdleTickSource {
 public:
  // editor may be null: the shell then has size 0 x 0 and forwards nothing.
  explicit Vst2Editor(IPluginEditor* editor);
  ~Vst2Editor();  // closes a window the host left open

  Vst2Editor(const Vst2Editor&) = delete;
  Vst2Editor& operator=(const Vst2Editor&) = delete;

  // Hands out a pointer to the shell's own rectangle (top and left 0, the
  // editor's size); valid for the shell's life.
  bool getRect(Vst2::ERect** rect);
  // parent: the host's X11 window id carried in the pointer value.
  bool open(void* parent);
  void close();
  void idle();
  bool onKeyDown(const Vst2::VstKeyCode& key);
  bool onKeyUp(const Vst2::VstKeyCode& key);
  bool onWheel(float distance);

  bool startTicks(int32_t) override { return true; }
  void stopTicks() override {}

  bool isOpen() const { return parentWindow_ != nullptr; }
  // The host's window the editor is open in, else null.
  void* parent() const { return parentWindow_; }

 private:
  IPluginEditor* editor_;
  Vst2::ERect rectangle_{};
  void* parentWindow_ = nullptr;
};

}  // namespace Framework
