// A top-level X11 window of the host, the native window of a view
// container. Kept apart from the tests because Xlib's macros clash with
// GoogleTest's names.
#pragma once

class HostWindow {
 public:
  HostWindow();
  ~HostWindow();
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  // False when there is no X display.
  bool ok() const { return display != nullptr; }
  // The window as a view container hands it out.
  void* handle() const;

 private:
  void* display = nullptr;
  unsigned long window = 0;
};
