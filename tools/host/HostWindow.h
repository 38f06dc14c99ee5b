#pragma once
// A top-level X11 window of our host, the parent a plug-in's editor opens
// in. Xlib stays out of this header: its macros clash with other names
// (GoogleTest's among them).

#include <string>

namespace ZovHost {

class HostWindow {
 public:
  // Opens the display and maps a window of that size (at least 1 x 1);
  // ok() is false when there is no X display.
  HostWindow(int width, int height);
  ~HostWindow();  // destroys the window, closes the display
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  bool ok() const { return display_ != nullptr; }
  // The connection (a Display*), for protocols that hand it over too.
  void* display() const { return display_; }
  // The window id, as the editor protocols hand it over.
  void* handle() const;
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
