// Test harness for the window layer: a "host" with its own X connection and
// a top-level window (the parent an editor opens in), pointer and keyboard
// input through the XTEST extension, a pump that lets our connection
// handle what arrived, and window captures (XGetImage) saved as PNG.
//
// Tests wait on events, never for a time: pumpUntil runs the pump until
// what the test needs has happened (a view heard the click, a pixel took
// its colour); settle until our connection has handled everything the
// server had for it because of what the test did so far (so that what did
// not happen can be checked). A deadline only ends a wait that would
// otherwise hang, however loaded the machine is.
//
// Tests run under Xvfb (scripts/test starts one when there is no display);
// without a display they skip.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/x11/X11Connection.h"

// Xlib's macros clash with GoogleTest and our names.
#undef None
#undef Bool
#undef Status
#undef True
#undef False

namespace Gui::X11::Testing {

class TestHost {
 public:
  TestHost(int width, int height) {
    display = OpenDisplayWithRetry();
    if (display == nullptr) return;
    int event = 0, error = 0, major = 0, minor = 0;
    hasXTest = XTestQueryExtension(display, &event, &error, &major, &minor) != 0;
    // A test that ended early (a failed assertion, a crash) may have left a
    // key or a button down: every test starts with all of them up.
    if (hasXTest) releaseEverything();
    XSetWindowAttributes a{};
    a.background_pixel = 0x202020;
    a.event_mask = KeyPressMask | KeyReleaseMask | StructureNotifyMask;
    // Away from the screen's corner, where other tests' windows appear.
    window = XCreateWindow(display, DefaultRootWindow(display), 400, 300, unsigned(width), unsigned(height), 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    XMapWindow(display, window);
    XSync(display, 0);
    waitMapped(window);
  }
  ~TestHost() {
    if (display == nullptr) return;
    if (hasXTest) releaseEverything();
    if (remappedCode != 0) {
      KeySym both[2] = {remappedSym, remappedSym};
      XChangeKeyboardMapping(display, remappedCode, 2, both, 1);
    }
    if (window != 0) XDestroyWindow(display, window);
    XCloseDisplay(display);
  }
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  bool ok() const { return display != nullptr && hasXTest; }
  std::string whyNot() const {
    if (display == nullptr)
      return std::string("no X display (DISPLAY=") + (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "") + ")";
    return hasXTest ? "" : "the X server has no XTEST";
  }
  void* parent() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(window)); }

  // Releases every key and pointer button the server has down.
  void releaseEverything() {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    for (int code = 8; code < 256; ++code)
      if (keys[code / 8] & (1 << (code % 8))) XTestFakeKeyEvent(display, unsigned(code), 0, 0);
    Window root = 0, child = 0;
    int rx = 0, ry = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &x, &y, &mask);
    for (unsigned b = 1; b <= 5; ++b)
      if (mask & (Button1Mask << (b - 1))) XTestFakeButtonEvent(display, b, 0, 0);
    XSync(display, 0);
  }

  // How long a wait may take before the test counts it as failed.
  static constexpr int kDeadlineMs = 30000;

  // Waits until the window is viewable (false past the deadline).
  bool waitMapped(Window w) {
    return pollUntil([&] {
      XWindowAttributes attributes{};
      return XGetWindowAttributes(display, w, &attributes) != 0 && attributes.map_state == IsViewable;
    });
  }
  // Polls done() until it holds or the deadline passes.
  static bool pollUntil(const std::function<bool()>& done, int ms = kDeadlineMs) {
    return pumpUntil([] {}, done, ms);
  }

  // Pointer to window coordinates of w (absolute on the screen).
  void moveTo(Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, -1, rx, ry, 0);
    XSync(display, 0);
  }
  void button(unsigned b, bool down) {
    XTestFakeButtonEvent(display, b, down ? 1 : 0, 0);
    XSync(display, 0);
  }
  void click(unsigned b = 1) {
    button(b, true);
    button(b, false);
  }
  // Presses and releases b n times in one batch: the server stamps them all
  // at once, so two clicks are a double click however slowly this process
  // runs.
  void clicks(unsigned b, int n) {
    for (int i = 0; i < n; ++i) {
      XTestFakeButtonEvent(display, b, 1, 0);
      XTestFakeButtonEvent(display, b, 0, 0);
    }
    XSync(display, 0);
  }
  KeyCode keycode(KeySym sym) { return XKeysymToKeycode(display, sym); }
  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(display, keycode(sym), down ? 1 : 0, 0);
    XSync(display, 0);
  }
  void tap(KeySym sym) {
    key(sym, true);
    key(sym, false);
  }
  // Types a key symbol the keymap may lack: a spare key code is bound to
  // it until the host goes (clients read the layout when they first need
  // it, which may be after this stroke).
  void typeSymbol(KeySym sym) {
    KeyCode code = keycode(sym);
    if (code == 0) {
      int minCode = 0, maxCode = 0;
      XDisplayKeycodes(display, &minCode, &maxCode);
      code = KeyCode(maxCode - 1);
      int per = 0;
      KeySym* old = XGetKeyboardMapping(display, code, 1, &per);
      if (remappedCode == 0) {
        remappedCode = code;
        remappedSym = old != nullptr ? old[0] : 0;
      }
      if (old != nullptr) XFree(old);
      KeySym both[2] = {sym, sym};
      XChangeKeyboardMapping(display, code, 2, both, 1);
      XSync(display, 0);
    }
    XTestFakeKeyEvent(display, code, 1, 0);
    XTestFakeKeyEvent(display, code, 0, 0);
    XSync(display, 0);
  }
  void typeText(const char* ascii) {
    for (const char* p = ascii; *p; ++p) tap(KeySym(static_cast<unsigned char>(*p)));
  }

  // Runs pump (our connection's dispatch) until done() or the deadline.
  static bool pumpUntil(const std::function<void()>& pump, const std::function<bool()>& done, int ms = kDeadlineMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Runs pump until our connection (ours) has handled every event the
  // server has sent it because of what was done so far: the host's own
  // requests reach the server; a round trip on our connection brings every
  // event queued for it before the answer; the pump handles them, and again
  // while handling them brought more (a field that opened, the focus that
  // moved). False when that does not end.
  bool settle(Display* ours, const std::function<void()>& pump) {
    XSync(display, 0);
    for (int round = 0; round < 1000; ++round) {
      XSync(ours, 0);
      const bool more = XQLength(ours) > 0;
      pump();
      if (!more) {
        XSync(ours, 0);  // and whatever the pump drew is on the screen
        return true;
      }
    }
    return false;
  }
  // Until the window under the pointer is w (a window of another program
  // may lie over ours for a while): the pointer's input goes to w.
  bool pointerOver(Window w) {
    return pollUntil([&] {
      Window root = 0, child = 0, at = DefaultRootWindow(display);
      int rx = 0, ry = 0, x = 0, y = 0;
      unsigned mask = 0;
      // Down the tree to the deepest window under the pointer.
      while (XQueryPointer(display, at, &root, &child, &rx, &ry, &x, &y, &mask) && child != 0) at = child;
      if (at != w) XRaiseWindow(display, window);
      return at == w;
    });
  }
  // Until the keyboard focus is w.
  bool focusIs(Window w, const std::function<void()>& pump) {
    return pumpUntil(pump, [&] {
      Window focus = 0;
      int revert = 0;
      XGetInputFocus(display, &focus, &revert);
      return focus == w;
    });
  }
  // Until pixel (x, y) of w shows rgb.
  bool pixelBecomes(Window w, int x, int y, uint32_t rgb, const std::function<void()>& pump) {
    return pumpUntil(pump, [&] { return pixel(w, x, y) == rgb; });
  }

  // 0xRRGGBB of pixel (x, y) of window w.
  uint32_t pixel(Window w, int x, int y) {
    XImage* image = XGetImage(display, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0xFFFFFFFFu;
    const uint32_t v = uint32_t(XGetPixel(image, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(image);
    return v;
  }
  // What the screen shows at (x, y) of window w (with whatever covers it).
  uint32_t screenPixel(Window w, int x, int y) {
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    return pixel(DefaultRootWindow(display), rx, ry);
  }
  // The window's pixels as top-down BGRA (alpha 255).
  std::vector<uint8_t> capture(Window w, int& width, int& height) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    width = a.width;
    height = a.height;
    std::vector<uint8_t> out(size_t(width) * height * 4);
    XImage* image = XGetImage(display, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned long v = XGetPixel(image, x, y);
        uint8_t* o = &out[(size_t(y) * width + x) * 4];
        o[0] = uint8_t(v);
        o[1] = uint8_t(v >> 8);
        o[2] = uint8_t(v >> 16);
        o[3] = 255;
      }
    XDestroyImage(image);
    return out;
  }
  bool savePng(Window w, const std::string& path) {
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = capture(w, width, height);
    return !pixels.empty() && SavePngPremultiplied(path, pixels.data(), uint32_t(width), uint32_t(height), width * 4);
  }

  Display* display = nullptr;
  Window window = 0;
  bool hasXTest = false;
  KeyCode remappedCode = 0;
  KeySym remappedSym = 0;
};

}  // namespace Gui::X11::Testing
