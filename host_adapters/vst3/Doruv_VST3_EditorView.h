#pragma once
// Doruv_VST3_EditorView: the VST 3 editor view over the plug-in's editor.
//
// On Linux the host gives an X11 window id ("X11EmbedWindowID") in attached.
// The view opens its own X connection, makes a child window of the host's
// window and opens the editor in it. Timers and X events come from the
// host's run loop (IRunLoop, queried on the frame given to setFrame): the
// connection's descriptor is registered as an event handler and drained
// without blocking, and the view is the idle list's tick source: while the
// list wants ticks, a run-loop timer calls its tick. With several attached
// views one of them ticks for all; when it goes, another takes over.
// A host that offers no run loop gets no ticks (the editor then only
// draws what its own window events cause).
//
// The view holds one reference on its adapter, so the adapter outlives it.
// Threads: every call arrives on the host's GUI thread.

#include <cstdint>

#include "plugin_framework/IdleList.h"
#include "plugin_framework/PluginInterfaces.h"

#include "platform/vst3/Vst3View.h"

class Doruv_VST3;
struct _XDisplay;

class Doruv_VST3_EditorView : public Vst3::CPluginView, public Doruv::IIdleTickSource {
 public:
  Doruv_VST3_EditorView(Doruv_VST3* owner, const Vst3::ViewRect& rect);
  ~Doruv_VST3_EditorView() override;

  Vst3::tresult isPlatformTypeSupported(const char* type) override;
  Vst3::tresult attached(void* parent, const char* type) override;
  Vst3::tresult removed() override;
  Vst3::tresult onWheel(float distance) override;
  Vst3::tresult onKeyDown(char16_t key, int16_t keyCode, int16_t modifiers) override;
  Vst3::tresult onKeyUp(char16_t key, int16_t keyCode, int16_t modifiers) override;
  Vst3::tresult onFocus(Vst3::TBool state) override;
  Vst3::tresult setFrame(Vst3::IPlugFrame* frame) override;

  // The key record the editor receives for a host key event.
  static HostKeyRecord makeKeyRecord(char16_t key, int16_t keyCode, int16_t modifiers);

  unsigned long childWindow() const { return child_; }

  // Doruv::IIdleTickSource: the idle list asks for ticks (GUI thread).
  bool startTicks(int32_t intervalMs) override;
  void stopTicks() override;

  // Run-loop callbacks (public for the handler objects).
  void onTimer();
  void onDisplayReady();

 private:
  // Small handler objects the run loop calls; they live as long as the view
  // and are unregistered before it goes (hosts keep raw pointers).
  class Timer : public Vst3::ITimerHandler {
   public:
    explicit Timer(Doruv_VST3_EditorView* view) : view_(view) {}
    Vst3::tresult queryInterface(const char* iid16, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void onTimer() override { view_->onTimer(); }

   private:
    Doruv_VST3_EditorView* view_;
  };
  class Events : public Vst3::IEventHandler {
   public:
    explicit Events(Doruv_VST3_EditorView* view) : view_(view) {}
    Vst3::tresult queryInterface(const char* iid16, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void onFDIsSet(int) override { view_->onDisplayReady(); }

   private:
    Doruv_VST3_EditorView* view_;
  };

  void registerWithRunLoop();
  void unregisterFromRunLoop();
  void closeWindow();
  void joinTickers();
  void leaveTickers();

  Doruv_VST3* owner_;
  Timer timer_{this};
  Events events_{this};
  Vst3::IRunLoop* runLoop_ = nullptr;
  bool timerRegistered_ = false;
  bool eventsRegistered_ = false;
  bool ticking_ = false;  // the idle list wants ticks from us
  uint64_t tickIntervalMs_ = Doruv::IdleList::kDefaultInterval;
  _XDisplay* display_ = nullptr;
  unsigned long child_ = 0;
};
