#include "tools/host/HostWindow.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdint>

namespace ZovHost {

HostWindow::HostWindow(int width, int height) {
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return;
  display_ = d;
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(std::max(width, 1)),
                                static_cast<unsigned>(std::max(height, 1)), 0, 0, 0);
  XMapWindow(d, window_);
  XSync(d, False);
}

HostWindow::~HostWindow() {
  if (display_ == nullptr) return;
  auto* d = static_cast<Display*>(display_);
  XDestroyWindow(d, window_);
  XCloseDisplay(d);
}

void* HostWindow::handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window_)); }

void HostWindow::drainEvents() {
  if (display_ == nullptr) return;
  auto* d = static_cast<Display*>(display_);
  while (XPending(d)) {
    XEvent event;
    XNextEvent(d, &event);
  }
}

unsigned HostWindow::childCount() const {
  if (display_ == nullptr) return 0;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  XQueryTree(static_cast<Display*>(display_), window_, &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  return count;
}

}  // namespace ZovHost
