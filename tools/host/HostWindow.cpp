#include "tools/host/HostWindow.h"

#include <X11/Xlib.h>

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "gui_toolkit/graphics/PngEncoder.h"

namespace ZovHost {

HostWindow::HostWindow(int width, int height) {
  // A busy server sometimes hangs up on a new client: try a few times.
  Display* d = nullptr;
  for (int attempt = 0; attempt < 5 && d == nullptr; ++attempt) {
    if (std::getenv("DISPLAY") == nullptr) break;
    d = XOpenDisplay(nullptr);
    if (d == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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

bool HostWindow::savePng(const std::string& path) const {
  if (display_ == nullptr) return false;
  auto* d = static_cast<Display*>(display_);
  XWindowAttributes a{};
  if (!XGetWindowAttributes(d, window_, &a) || a.width <= 0 || a.height <= 0) return false;
  XImage* image = XGetImage(d, window_, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  std::vector<uint8_t> pixels(size_t(a.width) * size_t(a.height) * 4);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      uint8_t* o = &pixels[(size_t(y) * size_t(a.width) + size_t(x)) * 4];
      o[0] = uint8_t(v);
      o[1] = uint8_t(v >> 8);
      o[2] = uint8_t(v >> 16);
      o[3] = 255;
    }
  XDestroyImage(image);
  std::vector<uint8_t> png;
  if (!Zazod::EncodePngPremultiplied(pixels.data(), uint32_t(a.width), uint32_t(a.height), a.width * 4, png))
    return false;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  return std::fclose(f) == 0 && written;
}

}  // namespace ZovHost
