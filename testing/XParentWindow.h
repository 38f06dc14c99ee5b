// Test fixture: a host's top-level X11 window on the default display, for
// tests that embed an editor in it. Without a display ok() is false and the
// test skips. The window and the connection go with the object, so declare
// it before whatever is attached to the window.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace ZovTest {

class XParentWindow {
 public:
  XParentWindow(unsigned width, unsigned height) : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height, 0, 0, 0);
    XSync(display_, False);
  }
  ~XParentWindow() {
    if (!display_) return;
    if (window_) XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  XParentWindow(const XParentWindow&) = delete;
  XParentWindow& operator=(const XParentWindow&) = delete;

  bool ok() const { return display_ && window_; }
  Display* display() const { return display_; }
  Window window() const { return window_; }
  // The window as the plug-in interfaces pass it.
  void* id() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window_)); }

 private:
  Display* display_;
  Window window_ = 0;
};

}  // namespace ZovTest
