#pragma once
// Vst3EditorView: the VST 3 editor view over the plug-in's editor.
//
// On Linux the host gives an X11 window id ("X11EmbedWindowID") in attached.
// The view hands it to the editor, whose toolkit frame makes its own window
// and display connection there; the view only drives them from the host's
// run loop (IRunLoop, queried on the frame given to setFrame): the window
// event source the editor listed under that parent (Framework::WindowEventSources)
// has its descriptor registered as an event handler, which dispatches its
// events without blocking, and the view is the idle list's tick source:
// while the list wants ticks, a run-loop timer dispatches the events of
// every editor window and calls the list's tick. With several attached
// views one of them ticks for all; when it goes, another takes over.
// A host that offers no run loop gets no ticks and no events.
//
// The view holds one reference on its adapter, so the adapter outlives it.
// Threads: every call arrives on the host's GUI thread.

#include <cstdint>

#include "plugin_framework/IdleList.h"
#include "plugin_framework/PluginInterfaces.h"

#include "platform/vst3/Vst3View.h"

class Vst3Adapter;

class Vst3EditorView : public Vst3::CPluginView, public Framework::IIdleTickSource {
 public:
  Vst3EditorView(Vst3Adapter* owner, const Vst3::ViewRect& rect);
  ~Vst3EditorView() override;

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

  // Framework::IIdleTickSource: the idle list asks for ticks (GUI thread).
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
    explicit Timer(Vst3EditorView* view) : view_(view) {}
    Vst3::tresult queryInterface(const char* iid16, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void onTimer() override { view_->onTimer(); }

   private:
    Vst3EditorView* view_;
  };
  class Events : public Vst3::IEventHandler {
   public:
    explicit Events(Vst3EditorView* view) : view_(view) {}
    Vst3::tresult queryInterface(const char* iid16, void** obj) override;
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void onFDIsSet(int) override { view_->onDisplayReady(); }

   private:
    Vst3EditorView* view_;
  };

  void registerWithRunLoop();
  void unregisterFromRunLoop();
  void joinTickers();
  void leaveTickers();

  Vst3Adapter* owner_;
  Timer timer_{this};
  Events events_{this};
  Vst3::IRunLoop* runLoop_ = nullptr;
  bool timerRegistered_ = false;
  bool eventsRegistered_ = false;
  bool ticking_ = false;  // the idle list wants ticks from us
  uint64_t tickIntervalMs_ = Framework::IdleList::kDefaultInterval;
  int eventDescriptor_ = -1;  // of the editor's window connection while attached
};
