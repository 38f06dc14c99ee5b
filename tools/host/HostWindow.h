#pragma once
// A top-level X11 window of our host, the parent a plug-in's editor opens
// in. Xlib stays out of this header: its macros clash with other names
// (GoogleTest's among them).

#include <cstdint>
#include <string>
#include <vector>

namespace ZovHost {

// What a window shows: 0xRRGGBB per pixel, row by row.
struct WindowImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  uint32_t at(int x, int y) const {
    return rgb[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
};

// Reads what a window of the connection (a Display*) shows now, its
// subwindows included; false when it cannot (gone, unmapped, zero size).
bool GrabWindow(void* display, unsigned long window, WindowImage& image);
// Writes the image as an opaque PNG; false when it cannot.
bool SavePng(const WindowImage& image, const std::string& path);

class HostWindow {
 public:
  // Opens the display and maps a window of that size (at least 1 x 1),
  // titled `title` and marked with our process id (_NET_WM_PID), so that
  // tools such as xdotool find it; ok() is false when there is no X display.
  HostWindow(int width, int height, const std::string& title = "zov-host");
  ~HostWindow();  // destroys the window, closes the display
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  bool ok() const { return display_ != nullptr; }
  // The connection (a Display*), for protocols that hand it over too.
  void* display() const { return display_; }
  // The window id, as the editor protocols hand it over.
  void* handle() const;
  // Gives the window a new size (at least 1 x 1).
  void resize(int width, int height);
  // Takes every queued event without acting on it.
  void drainEvents();
  // Windows the editor made inside ours.
  unsigned childCount() const;
  // Saves what the window shows as a PNG; false when it cannot.
  bool savePng(const std::string& path) const;

 private:
  void* display_ = nullptr;
  unsigned long window_ = 0;
};

}  // namespace ZovHost
