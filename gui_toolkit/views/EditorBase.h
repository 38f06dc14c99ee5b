#pragma once
// EditorBase: the toolkit's implementation of the framework's editor
// interface. It turns the adapters' open/close/size/key/wheel calls into a
// CFrame in the host's window, renders that frame on the framework's idle
// ticks, carries control edit gestures to the host (beginEdit, automate,
// endEdit through the plug-in's host callback, under the host index the
// adapter gave the parameter when it published it; a parameter the host was
// not given is never reported) and fans parameter changes out to the
// controls bound to them.
//
// A plug-in's editor derives from it: passes the plug-in to the
// constructor, builds its views in createViews (called by open once the
// frame exists; isOpen is still false there), and may override close
// (calling this one first), parameterChanged, onIdle and notify.
//
// Lifecycle: closed (no frame) -> open -> close -> open again builds a new
// frame and tree. open on an open editor is ignored. close of a never-opened
// editor only clears the control map. The owner closes an open editor before
// destroying it.
//
// Threads and locks:
//   - GUI thread: open, close, idle, keys, wheel, edits, control
//     registration. parameterChanged: the thread that reports the change.
//   - The editor lock guards the control map and serialises idle against
//     close and destruction: idle only try-locks it (a busy lock skips the
//     pass); close, the destructor and parameterChanged wait for it.
//   - Lock order: idle-list lock, editor lock, frame list lock. The timer
//     service is polled from idle after the editor lock is left.
//   - GUI scale is 1.0; window pixels = frame coordinates x scale.
//
// Each open frame has a dialog host (DialogHost.h): made with the frame,
// idled after onIdle, dropped (with whatever it still shows) before the
// frame.
#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "core/CriticalSectionLock.h"
#include "gui_toolkit/graphics/Geometry.h"
#include "plugin_framework/PluginInterfaces.h"

namespace Gui {

class CBitmap;
class CDialogHost;
class CFrame;
class CView;

class EditorBase : public Framework::IIdleEditor {
 public:
  // plugin may be null (no host receives edits).
  explicit EditorBase(Framework::IPluginBase* plugin);
  ~EditorBase() override;
  EditorBase(const EditorBase&) = delete;
  EditorBase& operator=(const EditorBase&) = delete;

  // Framework::IPluginEditor
  void open(void* parentWindow) override;
  void close() override;
  bool setParentWindowType(int32_t) override { return true; }
  bool getSize(int32_t& width, int32_t& height) override;
  void setHostSize(int32_t width, int32_t height) override;
  bool isOpen() override;
  bool notifyViews(const char* message) override;
  void parameterChanged(Framework::IPluginParameter* parameter, void* sender) override;
  bool onWheel(float distance) override;
  bool onKeyDown(const HostKeyRecord& key) override;
  bool onKeyUp(const HostKeyRecord& key) override;
  // Framework::IIdleEditor
  void reserved1(int32_t, int32_t) override {}
  void showHint(const char*) override {}
  // Tries the lock (skips when busy), has the frame present what is dirty
  // when its pacer allows (CFrame::presentIfDue: at most 60 presents a
  // second however often the host ticks), onIdle, leaves the lock, then
  // polls the timer service.
  void idle() override;

  // Hooks.
  virtual void onIdle() {}
  virtual int notify(CView* sender, const char* message);
  virtual void reserved2(int32_t, int32_t) {}
  // Nothing is sent for a null parameter, one without a host index (not
  // host-visible, or no adapter published it) or no host callback.
  // Brackets always match: an endEdit without an open beginEdit for that
  // parameter is dropped (a button released after a press that began
  // nothing sends one); close ends every gesture still open.
  virtual void beginEdit(Framework::IPluginParameter* parameter);
  virtual void endEdit(Framework::IPluginParameter* parameter);
  virtual void automate(Framework::IPluginParameter* parameter);
  // Frame rectangle (0, 0, width, height); also resizes an open frame.
  virtual void setSize(int32_t width, int32_t height);
  virtual void createViews(CFrame* frame);
  virtual void setBackground(CBitmap* bitmap);
  // A new CFrame; override to supply a frame class of your own.
  virtual CFrame* createFrame(const ViewRect& rect, void* parentWindow, EditorBase* editor);

  // Control map. control is a CControl (any CView here); registering twice
  // lists it twice; unregister removes the first occurrence only.
  void registerControl(CView* control, Framework::IPluginParameter* parameter);
  void unregisterControl(CView* control, Framework::IPluginParameter* parameter);
  // Number of registrations of parameter (tests, diagnostics).
  int32_t registeredControlCount(Framework::IPluginParameter* parameter);

  ViewPoint& toFramePoint(ViewPoint& out, ViewPoint& in) const;
  ViewPoint& toWindowPoint(ViewPoint& out, ViewPoint& in) const;
  ViewRect& toWindowRect(ViewRect& out, ViewRect& in) const;

  CFrame* getFrame() const { return frame_; }
  // The boxes and dialogs of the open frame (null while closed).
  CDialogHost* getDialogHost() const { return dialogHost_.get(); }
  void* getParentWindow() const { return parentWindow_; }
  Framework::IPluginBase* getPlugin() const { return plugin_; }
  double getGuiScale() const { return guiScale_; }
  const ViewRect& getFrameRect() const { return frameRect_; }

  // The parameter's host index as its adapter published it, -1 when the host
  // does not know the parameter. Never the parameter's own number: hosts
  // number only the parameters they see, without gaps.
  static int32_t HostIndexOf(Framework::IPluginParameter* parameter);

 protected:
  // The editor lock (recursive); derived editors may take it around changes
  // to the control map or the tree that other threads' hand-overs read.
  Core::CriticalSectionLock& editorLock() { return lock_; }

 private:
  Framework::HostServices* hostCallback() const;

  ViewRect windowRect_;
  ViewRect frameRect_;
  CFrame* frame_ = nullptr;
  std::unique_ptr<CDialogHost> dialogHost_;
  void* parentWindow_ = nullptr;
  // Between open and close (the parent window may be null when headless).
  std::atomic<bool> open_{false};
  std::map<Framework::IPluginParameter*, std::vector<CView*>> controls_;
  Framework::IPluginBase* plugin_;
  Core::CriticalSectionLock lock_;
  double guiScale_ = 1.0;
  // Open edit brackets per host index (GUI thread).
  std::map<int32_t, int32_t> openEdits_;
};

}  // namespace Gui
