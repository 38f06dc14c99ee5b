/*
 * Opens an X11 window for a plug-in's editor, saves what it shows as a PNG, and turns SIGTERM and
 * SIGINT into a flag that loops can poll. A null display_ marks a failed connection, and the
 * methods that reach Xlib test for it first. A screenshot goes from the X server through
 * GrabWindow into a WindowImage, then through SavePng to the encoder.
 */
#include "tools/host/HostWindow.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "gui_toolkit/graphics/PngEncoder.h"

namespace ZovHost {

HostWindow::HostWindow(int width, int height, const std::string& title) {
  // A busy server sometimes hangs up on a new client: try a few times.
  Display* d = nullptr;
  // At most five tries with 20 ms after each failure, so an unreachable server costs about 100 ms
  // of waiting; without DISPLAY the loop ends at once.
  for (int attempt = 0; attempt < 5 && d == nullptr; ++attempt) {
    if (std::getenv("DISPLAY") == nullptr) break;
    d = XOpenDisplay(nullptr);
    if (d == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (d == nullptr) return;
  display_ = d;
  window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(std::max(width, 1)),
                                static_cast<unsigned>(std::max(height, 1)), 0, 0, 0);
  XStoreName(d, window_, title.c_str());
  // Xlib reads format-32 property data as an array of long, so the pid must be a long even where
  // that has 64 bits.
  const long pid = static_cast<long>(getpid());
  XChangeProperty(d, window_, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  XMapWindow(d, window_);
  // Waits until the server has handled the requests, so the window exists there before its id
  // reaches an editor with a connection of its own.
  XSync(d, False);
}

HostWindow::~HostWindow() {
  if (display_ == nullptr) return;
  auto* d = static_cast<Display*>(display_);
  XDestroyWindow(d, window_);
  XCloseDisplay(d);
}

void* HostWindow::handle() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window_)); }

void HostWindow::resize(int width, int height) {
  if (display_ == nullptr) return;
  auto* d = static_cast<Display*>(display_);
  XResizeWindow(d, window_, static_cast<unsigned>(std::max(width, 1)), static_cast<unsigned>(std::max(height, 1)));
  XSync(d, False);
}

void HostWindow::drainEvents() {
  if (display_ == nullptr) return;
  auto* d = static_cast<Display*>(display_);
  // XNextEvent blocks on an empty queue, so XPending is asked before each call.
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

bool GrabWindow(void* display, unsigned long window, WindowImage& image) {
  if (display == nullptr) return false;
  auto* d = static_cast<Display*>(display);
  XWindowAttributes a{};
  // XGetImage on a window that is not viewable raises BadMatch, which ends the process under
  // Xlib's default handler; hence the map state test.
  if (!XGetWindowAttributes(d, window, &a) || a.width <= 0 || a.height <= 0 || a.map_state != IsViewable) return false;
  XImage* x = XGetImage(d, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
  if (x == nullptr) return false;
  image.width = a.width;
  image.height = a.height;
  image.rgb.resize(size_t(a.width) * size_t(a.height));
  // The usual true-colour layout is read straight from the rows (XGetPixel
  // per pixel takes a good part of a second for a whole editor).
  const bool direct = x->bits_per_pixel == 32 && x->byte_order == LSBFirst && x->red_mask == 0xFF0000 &&
                      x->green_mask == 0xFF00 && x->blue_mask == 0xFF;
  for (int y = 0; y < a.height; ++y) {
    uint32_t* out = &image.rgb[size_t(y) * size_t(a.width)];
    if (direct) {
      // Rows can be padded, so the start comes from bytes_per_line; the bytes 33 22 11 00 give
      // 0x112233.
      const auto* row = reinterpret_cast<const uint8_t*>(x->data) + size_t(y) * size_t(x->bytes_per_line);
      for (int px = 0; px < a.width; ++px, row += 4)
        out[px] = uint32_t(row[0]) | uint32_t(row[1]) << 8 | uint32_t(row[2]) << 16;
    } else {
      for (int px = 0; px < a.width; ++px) out[px] = uint32_t(XGetPixel(x, px, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(x);
  return true;
}

bool SavePng(const WindowImage& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0) return false;
  // 0x112233 becomes the bytes 33 22 11 FF; at alpha 255 premultiplied and plain colour are equal,
  // so nothing is scaled.
  std::vector<uint8_t> pixels(image.rgb.size() * 4);
  for (size_t i = 0; i < image.rgb.size(); ++i) {
    const uint32_t v = image.rgb[i];
    uint8_t* o = &pixels[i * 4];
    o[0] = uint8_t(v);
    o[1] = uint8_t(v >> 8);
    o[2] = uint8_t(v >> 16);
    o[3] = 255;
  }
  return Gui::SavePngPremultiplied(path, pixels.data(), uint32_t(image.width), uint32_t(image.height), image.width * 4);
}

bool HostWindow::savePng(const std::string& path) const {
  WindowImage image;
  return GrabWindow(display_, window_, image) && SavePng(image, path);
}

namespace {
std::atomic<bool> gStopRequested{false};
// The flag is written inside a signal handler, where an atomic that takes a lock could deadlock
// with the code it interrupted.
static_assert(std::atomic<bool>::is_always_lock_free);
extern "C" void ZovHostStopSignal(int) { gStopRequested.store(true); }
}  // namespace

struct StopSignals::Saved {
  struct sigaction term {};
  struct sigaction interrupt {};
};

std::atomic<bool>& StopSignals::flag() { return gStopRequested; }

StopSignals::StopSignals() : saved_(new Saved) {
  // sa_flags stays 0: the handler remains installed after a signal, and without SA_RESTART a
  // blocking call it interrupts can fail with EINTR.
  struct sigaction action {};
  action.sa_handler = ZovHostStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, &saved_->term);
  sigaction(SIGINT, &action, &saved_->interrupt);
}

StopSignals::~StopSignals() {
  sigaction(SIGTERM, &saved_->term, nullptr);
  sigaction(SIGINT, &saved_->interrupt, nullptr);
  delete saved_;
}

}  // namespace ZovHost
