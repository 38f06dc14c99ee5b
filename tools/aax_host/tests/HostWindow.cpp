/*
 * Opens a plain 200 by 100 X11 window on its own display connection; without a display it stays
 * empty and the destructor does nothing.
 */
#include "tools/aax_host/tests/HostWindow.h"

#include <X11/Xlib.h>

#include <cstdint>

HostWindow::HostWindow() {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  display = d;
  window = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 200, 100, 0, 0, 0);
  XMapWindow(d, window);
  XSync(d, False);
}

HostWindow::~HostWindow() {
  if (!display) return;
  auto* d = static_cast<Display*>(display);
  XDestroyWindow(d, window);
  XCloseDisplay(d);
}

void* HostWindow::handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }
