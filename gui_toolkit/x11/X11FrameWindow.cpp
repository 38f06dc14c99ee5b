#include "gui_toolkit/x11/X11FrameWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cmath>

#include "gui_toolkit/x11/X11Dnd.h"
#include "gui_toolkit/x11/X11Surface.h"
#include "platform/ModalWait.h"
#include "platform/TickClock.h"
#include "plugin_framework/IdleList.h"

namespace Gui::X11 {
namespace {

// The frame windows of this thread, and the modal wait service they share
// while any exists: during a blocking box or dialog our windows repaint
// (Expose is answered, the frames get no input) and the editors' idle
// ticks go on.
struct ThreadWindows {
  std::vector<FrameWindow*> windows;
  Platform::ModalWaitService previous;
};
thread_local ThreadWindows tWindows;

void ServiceWhileBlocked() {
  const std::vector<FrameWindow*> windows = tWindows.windows;
  for (FrameWindow* w : windows) w->dispatchPaintsOnly();
  Framework::IdleList::instance().onTimer();
}

void joinThreadWindows(FrameWindow* w) {
  if (tWindows.windows.empty()) tWindows.previous = Platform::SetModalWaitService(&ServiceWhileBlocked);
  tWindows.windows.push_back(w);
}

void leaveThreadWindows(FrameWindow* w) {
  const auto it = std::find(tWindows.windows.begin(), tWindows.windows.end(), w);
  if (it == tWindows.windows.end()) return;
  tWindows.windows.erase(it);
  if (tWindows.windows.empty()) Platform::SetModalWaitService(std::move(tWindows.previous));
}

}  // namespace

std::unique_ptr<FrameWindow> FrameWindow::create(void* parent, int width, int height, IFrameWindowClient* client) {
  const auto parentId = WindowId(reinterpret_cast<uintptr_t>(parent));
  if (parentId == 0) return nullptr;
  std::unique_ptr<Connection> connection = Connection::open();
  if (!connection) return nullptr;
  Display* d = connection->display();
  std::unique_ptr<FrameWindow> w(new FrameWindow());
  w->width_ = std::clamp(width, 1, int(kMaxSurfaceDimension));
  w->height_ = std::clamp(height, 1, int(kMaxSurfaceDimension));
  w->parent_ = parentId;
  w->client_ = client;

  const int errors = connection->errorCount();
  XSetWindowAttributes attributes{};
  // No background: the window shows only what we paint, without a flash of
  // the background colour on every Expose.
  attributes.background_pixmap = None;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = ExposureMask | VisibilityChangeMask | StructureNotifyMask | ButtonPressMask |
                          ButtonReleaseMask | PointerMotionMask | EnterWindowMask | LeaveWindowMask | KeyPressMask |
                          KeyReleaseMask | FocusChangeMask;
  const Window window =
      XCreateWindow(d, parentId, 0, 0, unsigned(w->width_), unsigned(w->height_), 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
  if (connection->syncAndCheck(errors) || window == 0) {
    // A parent id that is not a window (or a server that refused us).
    return nullptr;
  }
  w->window_ = window;
  w->alive_ = true;
  w->connection_ = std::move(connection);
  w->connection_->registerWindow(window, w.get());
  w->surface_ = std::make_unique<Surface>(*w->connection_, window, w->width_, w->height_, true);
  w->drop_ = std::make_unique<DropTarget>(*w->connection_, window);
  XDefineCursor(d, window, w->connection_->cursor(0));
  XMapWindow(d, window);
  // The window exists for every client (the host among them) once we return.
  XSync(d, False);
  w->parentKey_ = parent;
  Framework::WindowEventSources::instance().add(parent, w.get());
  joinThreadWindows(w.get());
  return w;
}

FrameWindow::~FrameWindow() {
  leaveThreadWindows(this);
  Framework::WindowEventSources::instance().remove(this);
  drop_.reset();
  surface_.reset();
  if (connection_) {
    connection_->unregisterWindow(window_);
    // A window the server destroyed with the host's parent is not ours to
    // destroy again; one destroyed meanwhile gives an error our handler
    // absorbs.
    if (alive_) XDestroyWindow(connection_->display(), window_);
    connection_.reset();
  }
}

int FrameWindow::eventDescriptor() { return connection_ ? connection_->descriptor() : -1; }

void FrameWindow::dispatchEvents() {
  if (!connection_) return;
  // A host ticks its editors every few milliseconds: a tick with no event
  // waiting reads nothing and flushes nothing (requests made outside event
  // handling are flushed where they are made).
  if (!damaged_) {
    // While the window cannot be seen no input can reach it: the socket is
    // looked at on every kUnseenPollDivider-th call only (its being shown
    // again waits a few ticks at most; a host that calls because the
    // descriptor is readable calls again at once and gets it read).
    if (hiddenReported_ && ++unseenCalls_ % kUnseenPollDivider != 0) return;
    if (!connection_->eventsMayBeWaiting()) return;
  }
  connection_->dispatchPending();
  if (damaged_) {
    damaged_ = false;
    paint(damage_[0], damage_[1], damage_[2] - damage_[0], damage_[3] - damage_[1]);
  }
  XFlush(connection_->display());
}

void FrameWindow::dispatchPaintsOnly() {
  const bool suspended = inputSuspended_;
  inputSuspended_ = true;
  dispatchEvents();
  inputSuspended_ = suspended;
}

bool FrameWindow::getPosition(int& x, int& y) {
  x = y = 0;
  if (!alive_) return false;
  Window child = 0;
  return XTranslateCoordinates(connection_->display(), window_, connection_->root(), 0, 0, &x, &y, &child) != 0;
}

bool FrameWindow::setSize(int width, int height) {
  if (!alive_) return false;
  width = std::clamp(width, 1, int(kMaxSurfaceDimension));
  height = std::clamp(height, 1, int(kMaxSurfaceDimension));
  XResizeWindow(connection_->display(), window_, unsigned(width), unsigned(height));
  if (width != width_ || height != height_) {
    width_ = width;
    height_ = height;
    // The client draws into a lent picture for its whole life: it stays.
    if (lent_) {
      lentSurface_ = std::move(surface_);
      lent_ = false;
    }
    surface_ = std::make_unique<Surface>(*connection_, window_, width_, height_, true);
  }
  invalidRect(ViewRect(0, 0, width, height));
  return true;
}

bool FrameWindow::getSize(int& width, int& height) {
  width = width_;
  height = height_;
  if (!alive_) return false;
  Window root = 0;
  int x = 0, y = 0;
  unsigned w = 0, h = 0, border = 0, depth = 0;
  const int before = connection_->errorCount();
  if (!XGetGeometry(connection_->display(), window_, &root, &x, &y, &w, &h, &border, &depth) ||
      connection_->errorCount() != before)
    return false;
  width = int(w);
  height = int(h);
  return true;
}

bool FrameWindow::getCurrentMousePosition(ViewPoint& where) {
  if (!alive_) return false;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, x = 0, y = 0;
  unsigned mask = 0;
  // False only when the pointer is on another screen.
  if (!XQueryPointer(connection_->display(), window_, &root, &child, &rx, &ry, &x, &y, &mask)) return false;
  where = pointOf(x, y);
  return true;
}

bool FrameWindow::getCurrentMouseButtons(MouseButtons& buttons) {
  buttons = 0;
  if (!alive_) return false;
  Window root = 0, child = 0;
  int rx = 0, ry = 0, x = 0, y = 0;
  unsigned mask = 0;
  XQueryPointer(connection_->display(), window_, &root, &child, &rx, &ry, &x, &y, &mask);
  buttons = ButtonsFromState(mask);
  return true;
}

void FrameWindow::setCursor(int shape) {
  if (!alive_) return;
  XDefineCursor(connection_->display(), window_, connection_->cursor(shape));
  XFlush(connection_->display());
}

void FrameWindow::invalidRect(const ViewRect& r) {
  if (!(r.left == r.left) || !(r.top == r.top) || !(r.right == r.right) || !(r.bottom == r.bottom)) return;
  const double l = std::clamp(std::floor(r.left), -1.0, double(width_));
  const double t = std::clamp(std::floor(r.top), -1.0, double(height_));
  const double rr = std::clamp(std::ceil(r.right), -1.0, double(width_));
  const double b = std::clamp(std::ceil(r.bottom), -1.0, double(height_));
  if (l <= 0 && t <= 0 && rr >= double(width_) && b >= double(height_)) stale_ = false;
  paint(int(l), int(t), int(rr - l), int(b - t));
  if (connection_) XFlush(connection_->display());
}

bool FrameWindow::showing() {
  if (!alive_) return false;
  const int64_t now = Platform::TickClock::monotonicNs();
  if (viewableCheckedNs_ == 0 || now - viewableCheckedNs_ >= int64_t(kViewableCheckMs) * 1000000) {
    viewableCheckedNs_ = now;
    XWindowAttributes attributes{};
    const int before = connection_->errorCount();
    if (XGetWindowAttributes(connection_->display(), window_, &attributes) && connection_->errorCount() == before)
      viewable_ = attributes.map_state == IsViewable;
  }
  const bool shown = viewable_ && !obscured_;
  if (!shown) hiddenReported_ = true;
  return shown;
}

void FrameWindow::onVisibility(int state) {
  // Any VisibilityNotify means the window is viewable: the server sends
  // none for a window that stops being viewable, one when it becomes so.
  viewable_ = true;
  obscured_ = state == VisibilityFullyObscured;
  if (!obscured_) shownAgain();
}

void FrameWindow::shownAgain() {
  if (!hiddenReported_) return;
  hiddenReported_ = false;
  // Nothing was drawn while the window could not be seen: painting the
  // bitmap now would show an old picture. The client's whole redraw
  // invalidates the window and paints it.
  stale_ = true;
  damaged_ = false;
  if (client_ != nullptr) client_->windowShownAgain();
}

WindowId FrameWindow::ownerWindow() { return alive_ ? connection_->topLevelOf(parent_) : 0; }

void FrameWindow::focusWindow(WindowId w) {
  if (!alive_) return;
  XWindowAttributes attributes{};
  const int before = connection_->errorCount();
  if (!XGetWindowAttributes(connection_->display(), w, &attributes) || connection_->errorCount() != before) return;
  if (attributes.map_state != IsViewable) return;  // X refuses focus on unviewable windows
  XSetInputFocus(connection_->display(), w, RevertToParent, CurrentTime);
}

PixelBuffer FrameWindow::lendPixels(int width, int height) {
  if (!alive_ || !surface_ || !surface_->ok() || width != width_ || height != height_) return {};
  lent_ = true;
  return surface_->buffer();
}

void FrameWindow::aboutToWrite(const ViewRect& r) {
  if (!lent_ || !surface_) return;
  if (!(r.left == r.left) || !(r.top == r.top) || !(r.right == r.right) || !(r.bottom == r.bottom)) return;
  const double l = std::clamp(std::floor(r.left), 0.0, double(width_));
  const double t = std::clamp(std::floor(r.top), 0.0, double(height_));
  const double rr = std::clamp(std::ceil(r.right), 0.0, double(width_));
  const double b = std::clamp(std::ceil(r.bottom), 0.0, double(height_));
  if (l < rr && t < b) surface_->aboutToWrite(int(l), int(t), int(rr - l), int(b - t));
}

bool FrameWindow::sharedWithServer() const { return surface_ && surface_->shared(); }

int FrameWindow::serverWaits() const { return surface_ ? surface_->waits() : 0; }

void FrameWindow::paint(int x, int y, int w, int h) {
  if (!alive_ || !surface_ || !surface_->ok() || client_ == nullptr) return;
  IOSBitmap* bitmap = client_->windowBitmap();
  if (bitmap == nullptr) return;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + w, width_), y1 = std::min(y + h, height_);
  if (x0 >= x1 || y0 >= y1) return;
  PixelBuffer out = surface_->buffer();
  // A client drawing into the picture itself has nothing to copy.
  if (bitmap->getPixels() != out.pixels) {
    surface_->aboutToWrite(x0, y0, x1 - x0, y1 - y0);
    // Unscaled: the damaged rectangle of the bitmap onto the same rectangle.
    const ViewRect r(x0, y0, x1, y1);
    bitmap->draw(&out, &r, &r);
  }
  surface_->put(x0, y0, x1 - x0, y1 - y0);
  ++paints_;
}

void FrameWindow::handleEvent(XEvent& event) {
  if (inputSuspended_) {
    switch (event.type) {
      case ButtonPress:
      case ButtonRelease:
      case MotionNotify:
      case EnterNotify:
      case LeaveNotify:
      case KeyPress:
      case KeyRelease: return;
      default: break;
    }
  }
  switch (event.type) {
    case VisibilityNotify: onVisibility(event.xvisibility.state); break;
    case Expose: {
      const XExposeEvent& e = event.xexpose;
      // Exposed means seen. After the window could not be seen the
      // client's redraw of the whole window follows and paints it.
      viewable_ = true;
      obscured_ = false;
      shownAgain();
      if (stale_) break;
      if (!damaged_) {
        damage_[0] = e.x;
        damage_[1] = e.y;
        damage_[2] = e.x + e.width;
        damage_[3] = e.y + e.height;
        damaged_ = true;
      } else {
        damage_[0] = std::min(damage_[0], e.x);
        damage_[1] = std::min(damage_[1], e.y);
        damage_[2] = std::max(damage_[2], e.x + e.width);
        damage_[3] = std::max(damage_[3], e.y + e.height);
      }
      if (e.count == 0) {
        damaged_ = false;
        paint(damage_[0], damage_[1], damage_[2] - damage_[0], damage_[3] - damage_[1]);
      }
      break;
    }
    case ButtonPress: onButtonPress(event); break;
    case ButtonRelease: onButtonRelease(event); break;
    case MotionNotify: {
      const XMotionEvent& e = event.xmotion;
      tracking_ = true;
      if (client_ != nullptr) client_->windowMouseMoved(pointOf(e.x, e.y), ButtonsFromState(e.state));
      break;
    }
    case EnterNotify: tracking_ = true; break;
    case LeaveNotify: {
      const XCrossingEvent& e = event.xcrossing;
      // Into one of our own child windows (the edit field) is no leave; a
      // leave while a button is held waits for the release (X's implicit
      // grab keeps the pointer ours), which ends with an ungrab crossing.
      if (e.detail == NotifyInferior) break;
      const bool held = (e.state & (kStateButton1 | kStateButton2 | kStateButton3)) != 0;
      if (e.mode == NotifyGrab || (e.mode == NotifyNormal && held)) break;
      if (e.mode == NotifyUngrab && e.x >= 0 && e.y >= 0 && e.x < width_ && e.y < height_) break;
      if (!tracking_) break;
      tracking_ = false;
      if (client_ != nullptr) client_->windowMouseExited(pointOf(e.x, e.y), ButtonsFromState(e.state));
      break;
    }
    case KeyPress: onKey(event, true); break;
    case KeyRelease:
      if (isRepeatRelease(event)) break;
      onKey(event, false);
      break;
    case ClientMessage: drop_->handleClientMessage(event, client_); break;
    case SelectionNotify: drop_->handleSelectionNotify(event, client_); break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) alive_ = false;
      break;
    case ConfigureNotify: break;
    default: break;
  }
}

void FrameWindow::onButtonPress(XEvent& event) {
  const XButtonEvent& e = event.xbutton;
  // A click in the frame takes the keyboard focus, and with it the focus
  // of an open edit field, which hears of it before the click is handled.
  if (focusHolder_ != nullptr) {
    IFocusHolder* holder = focusHolder_;
    focusHolder_ = nullptr;
    focusWindow(window_);
    holder->focusTakenAway();
  } else {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(connection_->display(), &focus, &revert);
    if (focus != window_) focusWindow(window_);
  }
  if (client_ == nullptr) return;
  const float wheel = WheelDistance(e.button);
  const ViewPoint where = pointOf(e.x, e.y);
  if (wheel != 0.0f) {
    client_->windowWheel(where, wheel, ButtonsFromState(e.state) & kModifierMask);
    return;
  }
  const MouseButtons bit = ButtonBit(e.button);
  if (bit == 0) return;
  MouseButtons buttons = (ButtonsFromState(e.state) | bit) | clicks_.press(e.button, e.x, e.y, uint32_t(e.time));
  client_->windowMouseDown(where, buttons);
}

void FrameWindow::onButtonRelease(XEvent& event) {
  const XButtonEvent& e = event.xbutton;
  const MouseButtons bit = ButtonBit(e.button);
  if (bit == 0 || client_ == nullptr) return;
  // The state is from before the release: the released button is taken out.
  client_->windowMouseUp(pointOf(e.x, e.y), ButtonsFromState(e.state) & ~bit);
}

bool FrameWindow::isRepeatRelease(XEvent& event) {
  if (connection_->detectableAutoRepeat()) return false;
  // Without XKB's help a repeat is a release directly followed by a press
  // of the same key at the same time.
  Display* d = connection_->display();
  if (XEventsQueued(d, QueuedAfterReading) == 0) return false;
  XEvent next;
  XPeekEvent(d, &next);
  return next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time &&
         next.xkey.window == event.xkey.window;
}

void FrameWindow::onKey(XEvent& event, bool press) {
  XKeyEvent& e = event.xkey;
  char text[8];
  KeySym keysym = NoSymbol;
  XLookupString(&e, text, sizeof text, &keysym, nullptr);
  const uint8_t virt = LibraryKeyForKeysym(keysym);
  // The character a key types (our dialogs' fields read it); keys with
  // Control or Alt held carry their symbol's character as well.
  const uint32_t character = CodePointForKeysym(keysym);
  bool handled = false;
  if ((virt != 0 || character != 0) && client_ != nullptr) {
    KeyRecord key;
    key.character = int32_t(character);
    key.virt = virt;
    key.modifier = KeyModifiersFromState(e.state);
    handled = press ? client_->windowKeyDown(key) : client_->windowKeyUp(key);
  }
  if (!handled) forwardKeyToHost(event);
}

void FrameWindow::forwardKeyToHost(XEvent& event) {
  const WindowId top = ownerWindow();
  if (top == 0) return;
  XEvent copy = event;
  copy.xkey.window = top;
  copy.xkey.subwindow = 0;
  XSendEvent(connection_->display(), top, True, event.type == KeyPress ? KeyPressMask : KeyReleaseMask, &copy);
}

}  // namespace Gui::X11
