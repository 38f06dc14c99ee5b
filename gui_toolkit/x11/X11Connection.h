// One X display connection of an editor, and the process-wide error
// handler the connections share.
//
// Every editor's frame opens its own connection (so nothing of ours runs on
// the host's connection and the host's event loop never sees our events).
// The connection routes the events it reads to the windows registered on
// it (frame window, edit field, menu windows) and keeps what those share:
// atoms, cursors, the input method, the visual's pixel layout.
//
// Errors: Xlib's default error handler ends the process, which would take
// the host with it (a BadWindow after the host destroyed its window is
// enough). While at least one connection is open, our handler is installed:
// an error on one of our connections is recorded on it (lastError(),
// errorCount()) and otherwise ignored; an error on any other connection is
// passed to the handler that was installed before ours. When the last
// connection closes, that previous handler is put back, unless somebody
// installed another handler after ours (theirs then stays).
//
// Threads: GUI thread only; every Xlib call of the toolkit happens on it.
// The handler registry has its own lock because Xlib may call the handler
// from whichever thread made the failing call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace Gui::X11 {

using WindowId = unsigned long;

// Receives the events of one window of a connection.
class IEventTarget {
 public:
  virtual void handleEvent(XEvent& event) = 0;

 protected:
  ~IEventTarget() = default;
};

// The atoms the window layer uses, interned once per connection.
struct Atoms {
  unsigned long xdndAware, xdndEnter, xdndPosition, xdndStatus, xdndLeave, xdndDrop, xdndFinished, xdndSelection,
      xdndActionCopy, xdndTypeList, uriList, textPlainUtf8, textPlain, utf8String, string, text, transferProperty,
      netWmWindowType, netWmWindowTypePopupMenu, netWmWindowTypeDropdownMenu, wmTransientFor;
};

class Connection {
 public:
  // Opens the default display ($DISPLAY), trying again a few times when the
  // server turns the connection away; null when there is none.
  static std::unique_ptr<Connection> open();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* display() const { return display_; }
  int descriptor() const;
  int screen() const { return screen_; }
  WindowId root() const;
  const Atoms& atoms() const { return atoms_; }
  // Whether the server repeats held keys as presses without releases
  // (XKB's detectable auto-repeat); when not, the window layer drops the
  // release of a repeat pair itself.
  bool detectableAutoRepeat() const { return detectableRepeat_; }
  // The input method, or null where none can be opened.
  void* inputMethod() const { return inputMethod_; }

  // Routing: events for a registered window go to its target.
  void registerWindow(WindowId window, IEventTarget* target);
  void unregisterWindow(WindowId window);

  // Handles every queued event without blocking; answers how many.
  int dispatchPending();
  // What an idle tick asks first: whether events may be waiting. Cheap
  // when there are none: Xlib's queue is looked at and the socket polled,
  // nothing read or flushed. Events that the library read off the socket
  // while it waited for a reply are invisible to the poll: any reply or
  // event read since the last dispatchPending (the server's last known
  // request moved) makes the answer yes, and so does the passing of
  // kFullReadMs, so that dispatchPending reads (and flushes) as usual.
  static constexpr int kFullReadMs = 50;
  bool eventsMayBeWaiting();
  // Waits up to timeoutMs for events to arrive (0 = only poll); true when
  // some are queued.
  bool waitForEvents(int timeoutMs);

  // A font cursor for the toolkit's cursor numbers 0-9 (any other number:
  // the arrow) and the text beam of the edit field (kTextCursor), made on
  // first use and freed with the connection.
  static constexpr int kTextCursor = 10;
  unsigned long cursor(int shape);

  // Errors on this connection since open (the handler counts them) and the
  // code of the last one.
  int errorCount() const { return errorCount_; }
  int lastError() const { return lastError_; }
  // Round trip: after it every error of the requests sent so far has been
  // counted. Answers whether errors arrived since `since`.
  bool syncAndCheck(int since);

  // The top-level window (a child of the root) that holds window, or
  // window itself when it is a child of the root; 0 when the window is
  // gone. The owner window of dialogs and the target of keys no view took.
  WindowId topLevelOf(WindowId window);

  // Called by the error handler (any thread).
  void noteError(int code);

 private:
  Connection() = default;

  Display* display_ = nullptr;
  int screen_ = 0;
  Atoms atoms_{};
  bool detectableRepeat_ = false;
  void* inputMethod_ = nullptr;
  std::map<WindowId, IEventTarget*> targets_;
  unsigned long cursors_[11] = {};
  int errorCount_ = 0;
  int lastError_ = 0;
  int64_t lastFullReadNs_ = 0;
  unsigned long lastKnownProcessed_ = 0;  // the server's last known request after that read
};

// XOpenDisplay with those retries (for our hosts and tests too).
Display* OpenDisplayWithRetry();

// The number of connections open in the process and whether our error
// handler is the installed one (for tests).
int OpenConnectionCount();
bool ErrorHandlerInstalled();

}  // namespace Gui::X11
