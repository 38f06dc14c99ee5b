// The editor's window on X11: a child window of the host's parent window,
// on the editor's own display connection.
//
// It shows the frame's offscreen bitmap (Expose and invalidations copy only
// the damaged rectangle) and turns X input into the frame's calls in window
// pixels: buttons with a synthesised double click (kDoubleClick), wheel
// steps of +-1.0, keys through the key table with their modifiers and the
// character they type (the key symbol's; no input method), pointer leave,
// capture through X's implicit pointer grab, cursors. Keys that no view
// takes are sent on to the host's top-level window. It is an XDND
// target (version 5) for files and text. It lists itself with the
// framework's window-event sources, so that the adapter that opened the
// editor in that parent drives its events from the host's loop.
//
// A host may destroy its parent window (and with it ours) before closing the
// editor; the window then notes that it is gone and later calls do nothing
// on it, and the connection's error handler absorbs what was already sent.
//
// Threads: GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/Geometry.h"
#include "gui_toolkit/graphics/OSBitmap.h"
#include "gui_toolkit/x11/X11Connection.h"
#include "gui_toolkit/x11/X11Input.h"
#include "plugin_framework/WindowEvents.h"

namespace Gui::X11 {

class Surface;
class DropTarget;

// What a drag offers: files (type 0, UTF-8 paths) or one text (type 1).
struct DropItems {
  int type = -1;
  std::vector<std::string> items;
};

enum class DragPhase { kEnter, kMove, kLeave, kDrop };

// The frame side of the window. Positions are window pixels.
class IFrameWindowClient {
 public:
  // Answers the frame's mouse-down result (1 = tracked).
  virtual int32_t windowMouseDown(ViewPoint where, MouseButtons buttons) = 0;
  virtual void windowMouseUp(ViewPoint where, MouseButtons buttons) = 0;
  virtual void windowMouseMoved(ViewPoint where, MouseButtons buttons) = 0;
  virtual void windowMouseExited(ViewPoint where, MouseButtons buttons) = 0;
  virtual void windowWheel(ViewPoint where, float distance, MouseButtons buttons) = 0;
  // True when a view took the key.
  virtual bool windowKeyDown(const KeyRecord& key) = 0;
  virtual bool windowKeyUp(const KeyRecord& key) = 0;
  // The picture to show (the frame's offscreen bitmap), or null.
  virtual IOSBitmap* windowBitmap() = 0;
  // Drags over the window; items is null only for kLeave. The answer of
  // kEnter / kMove says whether the drop would be taken.
  virtual bool windowDrag(DragPhase phase, const DropItems* items, ViewPoint where) = 0;
  // The window can be seen again after showing() said it could not: what
  // the bitmap holds may be stale, so the window does not paint it until
  // the client has drawn the whole picture and invalidated it.
  virtual void windowShownAgain() {}

 protected:
  ~IFrameWindowClient() = default;
};

// A window of ours that holds the keyboard focus inside the frame (the
// edit field). The frame window tells it synchronously when a click in the
// frame takes the focus away, as the platform does with its focus messages.
class IFocusHolder {
 public:
  virtual void focusTakenAway() = 0;

 protected:
  ~IFocusHolder() = default;
};

class FrameWindow final : public IEventTarget, public Framework::IWindowEventSource {
 public:
  // parent: the host's window id in the pointer value. Null when there is
  // no display or the parent is not a window (nothing is left behind).
  static std::unique_ptr<FrameWindow> create(void* parent, int width, int height, IFrameWindowClient* client);
  ~FrameWindow();
  FrameWindow(const FrameWindow&) = delete;
  FrameWindow& operator=(const FrameWindow&) = delete;

  WindowId window() const { return window_; }
  WindowId parentWindow() const { return parent_; }
  Connection& connection() { return *connection_; }
  // False once the server destroyed the window (the host's parent went).
  bool alive() const { return alive_; }
  void detachClient() { client_ = nullptr; }

  // Platform frame operations (window pixels).
  bool getPosition(int& x, int& y);  // top-left corner on the screen
  bool setSize(int width, int height);
  bool getSize(int& width, int& height);
  bool getCurrentMousePosition(ViewPoint& where);
  bool getCurrentMouseButtons(MouseButtons& buttons);
  void setCursor(int shape);
  // Paints r (rounded outwards) from the client's bitmap now.
  void invalidRect(const ViewRect& r);
  // Whether anything of the window can be seen: it and all its ancestors
  // are mapped (the host has not hidden it) and it is not fully covered.
  // Covering and uncovering come as events; whether the host unmapped one
  // of its own windows is asked of the server at most every
  // kViewableCheckMs (the answer is kept in between). Once this said no,
  // the next uncovering or mapping tells the client (windowShownAgain) and
  // Expose paints nothing until the client invalidates the window.
  static constexpr int kViewableCheckMs = 100;
  bool showing();
  // The memory of the window's picture when it is width x height (top-down
  // BGRA), else an unusable buffer. A client whose bitmap is that memory
  // gets paints that only send (no copy); before writing into it the client
  // calls aboutToWrite. It stays valid for the window's life, also when the
  // window is resized (the window then paints from it into a new picture).
  PixelBuffer lendPixels(int width, int height);
  void aboutToWrite(const ViewRect& r);
  // The picture's memory is shared with the server (MIT-SHM), and the round
  // trips made so far to wait for the server to read it (tests).
  bool sharedWithServer() const;
  int serverWaits() const;
  // The host's top-level window: owner of our dialogs and pop-ups.
  WindowId ownerWindow();

  // While a pop-up menu runs, the frame gets no input (only paints).
  void setInputSuspended(bool suspended) { inputSuspended_ = suspended; }

  void setFocusHolder(IFocusHolder* holder) { focusHolder_ = holder; }
  IFocusHolder* focusHolder() const { return focusHolder_; }
  // Gives the keyboard focus to w (ours) when the window is viewable.
  void focusWindow(WindowId w);

  // Handles queued events with the frame's input held back (paints,
  // destruction): what runs while a blocking box or dialog waits.
  void dispatchPaintsOnly();

  // Framework::IWindowEventSource.
  int eventDescriptor() override;
  void dispatchEvents() override;

  void handleEvent(XEvent& event) override;

  // Paints of the window so far (Expose and invalidations), for tests.
  int paintCount() const { return paints_; }

 private:
  FrameWindow() = default;
  void paint(int x, int y, int w, int h);
  void onButtonPress(XEvent& event);
  void onButtonRelease(XEvent& event);
  void onKey(XEvent& event, bool press);
  void forwardKeyToHost(XEvent& event);
  bool isRepeatRelease(XEvent& event);
  ViewPoint pointOf(int x, int y) const { return ViewPoint(double(x), double(y)); }

  std::unique_ptr<Connection> connection_;
  WindowId parent_ = 0;
  WindowId window_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool alive_ = false;
  IFrameWindowClient* client_ = nullptr;
  IFocusHolder* focusHolder_ = nullptr;
  std::unique_ptr<Surface> surface_;
  std::unique_ptr<Surface> lentSurface_;  // lent to the client, when surface_ is not it any more
  bool lent_ = false;                     // surface_ is lent to the client
  std::unique_ptr<DropTarget> drop_;
  ClickTracker clicks_;
  bool tracking_ = false;
  bool inputSuspended_ = false;
  int damage_[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 of Expose rectangles awaiting paint
  bool damaged_ = false;
  void onVisibility(int state);
  void shownAgain();
  bool obscured_ = false;          // fully covered, as the last VisibilityNotify said
  bool viewable_ = true;           // mapped with all ancestors, as last asked or told
  int64_t viewableCheckedNs_ = 0;  // when the server was last asked
  bool hiddenReported_ = false;    // showing() said no since the window was last seen
  static constexpr uint32_t kUnseenPollDivider = 4;
  uint32_t unseenCalls_ = 0;  // dispatchEvents calls while hidden
  bool stale_ = false;        // shown again, the client's whole redraw not painted yet
  int paints_ = 0;
  void* parentKey_ = nullptr;
};

}  // namespace Gui::X11
