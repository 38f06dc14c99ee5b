#include "gui_toolkit/x11/X11Connection.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/cursorfont.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/TickClock.h"

namespace Gui::X11 {
namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

constexpr int kOpenAttempts = 5;
constexpr int kOpenRetryMs = 20;

// The process-wide handler state. Guarded by its mutex; the handler itself
// takes it to find the connection an error belongs to.
struct HandlerRegistry {
  std::mutex mutex;
  std::vector<Connection*> connections;
  ErrorHandler previous = nullptr;
  bool installed = false;
};

// The registry lives until the library is unloaded (or the process ends),
// and beyond that while our handler is still installed: Xlib may call it
// late. One that nothing can call any more is freed then.
struct RegistryHolder {
  HandlerRegistry* registry = new HandlerRegistry();
  ~RegistryHolder() {
    bool idle = false;
    {
      std::lock_guard<std::mutex> guard(registry->mutex);
      idle = !registry->installed && registry->connections.empty();
    }
    if (idle) delete registry;
  }
};

HandlerRegistry& registry() {
  static RegistryHolder holder;
  return *holder.registry;
}

int OurErrorHandler(Display* display, XErrorEvent* error) {
  HandlerRegistry& r = registry();
  ErrorHandler previous = nullptr;
  {
    std::lock_guard<std::mutex> guard(r.mutex);
    for (Connection* c : r.connections)
      if (c->display() == display) {
        c->noteError(error->error_code);
        return 0;
      }
    previous = r.previous;
  }
  // Not ours: the handler that was there before us decides.
  return previous != nullptr ? previous(display, error) : 0;
}

void addConnection(Connection* c) {
  HandlerRegistry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.connections.push_back(c);
  if (!r.installed) {
    r.previous = XSetErrorHandler(&OurErrorHandler);
    r.installed = true;
  }
}

void removeConnection(Connection* c) {
  HandlerRegistry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  std::erase(r.connections, c);
  if (!r.connections.empty() || !r.installed) return;
  // Put the previous handler back, but only when ours is still the one
  // installed: a handler set after ours chains to ours and must stay.
  const ErrorHandler current = XSetErrorHandler(r.previous);
  if (current != &OurErrorHandler) {
    XSetErrorHandler(current);
    return;  // stays installed, chaining to the previous one
  }
  r.previous = nullptr;
  r.installed = false;
}

const unsigned kCursorShapes[11] = {XC_left_ptr,
                                    XC_watch,
                                    XC_sb_h_double_arrow,
                                    XC_sb_v_double_arrow,
                                    XC_fleur,
                                    XC_bottom_left_corner,
                                    XC_bottom_right_corner,
                                    XC_left_ptr,
                                    XC_X_cursor,
                                    XC_hand2,
                                    XC_xterm};

}  // namespace

int OpenConnectionCount() {
  HandlerRegistry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  return int(r.connections.size());
}

bool ErrorHandlerInstalled() {
  HandlerRegistry& r = registry();
  std::lock_guard<std::mutex> guard(r.mutex);
  return r.installed;
}

Display* OpenDisplayWithRetry() {
  // A busy server sometimes hangs up on a new client during the handshake;
  // a few tries a moment apart get through. No display set: no tries.
  const char* name = std::getenv("DISPLAY");
  if (name == nullptr || *name == 0) return nullptr;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    if (Display* d = XOpenDisplay(nullptr)) return d;
    std::this_thread::sleep_for(std::chrono::milliseconds(kOpenRetryMs));
  }
  return nullptr;
}

std::unique_ptr<Connection> Connection::open() {
  Display* display = OpenDisplayWithRetry();
  if (display == nullptr) return nullptr;
  std::unique_ptr<Connection> c(new Connection());
  c->display_ = display;
  c->screen_ = DefaultScreen(display);
  addConnection(c.get());

  const char* names[] = {"XdndAware",
                         "XdndEnter",
                         "XdndPosition",
                         "XdndStatus",
                         "XdndLeave",
                         "XdndDrop",
                         "XdndFinished",
                         "XdndSelection",
                         "XdndActionCopy",
                         "XdndTypeList",
                         "text/uri-list",
                         "text/plain;charset=utf-8",
                         "text/plain",
                         "UTF8_STRING",
                         "STRING",
                         "TEXT",
                         "ZAZOD_TRANSFER",
                         "_NET_WM_WINDOW_TYPE",
                         "_NET_WM_WINDOW_TYPE_POPUP_MENU",
                         "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
                         "WM_TRANSIENT_FOR"};
  constexpr int kCount = int(sizeof(names) / sizeof(names[0]));
  static_assert(sizeof(Atoms) == kCount * sizeof(unsigned long));
  Atom atoms[kCount];
  XInternAtoms(display, const_cast<char**>(names), kCount, False, atoms);
  unsigned long* out = reinterpret_cast<unsigned long*>(&c->atoms_);
  for (int i = 0; i < kCount; ++i) out[i] = atoms[i];

  // Per client: held keys repeat as presses only. Where XKB is missing the
  // window layer filters release/press pairs itself.
  Bool supported = False;
  c->detectableRepeat_ = XkbSetDetectableAutoRepeat(display, True, &supported) && supported;

  // An input method for composed and foreign text, as the host has set
  // the locale modifiers up (we change no process-wide Xlib setting).
  // None is fine: keys then map one to one.
  c->inputMethod_ = XOpenIM(display, nullptr, nullptr, nullptr);
  return c;
}

Connection::~Connection() {
  for (unsigned long& cursor : cursors_)
    if (cursor != 0) XFreeCursor(display_, cursor);
  if (inputMethod_ != nullptr) XCloseIM(static_cast<XIM>(inputMethod_));
  // Errors of the last requests still belong to us.
  XSync(display_, False);
  removeConnection(this);
  XCloseDisplay(display_);
}

int Connection::descriptor() const { return ConnectionNumber(display_); }

WindowId Connection::root() const { return RootWindow(display_, screen_); }

void Connection::registerWindow(WindowId window, IEventTarget* target) {
  if (window != 0 && target != nullptr) targets_[window] = target;
}

void Connection::unregisterWindow(WindowId window) { targets_.erase(window); }

bool Connection::eventsMayBeWaiting() {
  if (XEventsQueued(display_, QueuedAlready) > 0) return true;
  if (XLastKnownRequestProcessed(display_) != lastKnownProcessed_) return true;
  if (Platform::TickClock::monotonicNs() - lastFullReadNs_ >= int64_t(kFullReadMs) * 1000000) return true;
  pollfd fd{descriptor(), POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

int Connection::dispatchPending() {
  lastFullReadNs_ = Platform::TickClock::monotonicNs();
  int handled = 0;
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    ++handled;
    // A changed keyboard layout: Xlib's key tables follow it.
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      continue;
    }
    // The input method may consume key events (composition).
    if (XFilterEvent(&event, 0)) continue;
    const auto it = targets_.find(event.xany.window);
    if (it != targets_.end()) it->second->handleEvent(event);
  }
  lastKnownProcessed_ = XLastKnownRequestProcessed(display_);
  return handled;
}

bool Connection::waitForEvents(int timeoutMs) {
  if (XPending(display_) > 0) return true;
  pollfd fd{descriptor(), POLLIN, 0};
  if (poll(&fd, 1, std::max(timeoutMs, 0)) <= 0) return false;
  return XPending(display_) > 0;
}

unsigned long Connection::cursor(int shape) {
  if (shape < 0 || shape > kTextCursor) shape = 0;
  if (cursors_[shape] == 0) cursors_[shape] = XCreateFontCursor(display_, kCursorShapes[shape]);
  return cursors_[shape];
}

void Connection::noteError(int code) {
  ++errorCount_;
  lastError_ = code;
}

bool Connection::syncAndCheck(int since) {
  XSync(display_, False);
  return errorCount_ != since;
}

WindowId Connection::topLevelOf(WindowId window) {
  const int before = errorCount_;
  WindowId current = window;
  // Bounded walk: window trees are shallow, a cycle is impossible but a
  // hostile or vanishing tree must not loop us.
  for (int depth = 0; depth < 64 && current != 0; ++depth) {
    Window rootWindow = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    const Status ok = XQueryTree(display_, current, &rootWindow, &parent, &children, &count);
    if (children != nullptr) XFree(children);
    if (!ok || errorCount_ != before) return 0;
    if (parent == rootWindow || parent == 0) return current;
    current = parent;
  }
  return 0;
}

}  // namespace Gui::X11
