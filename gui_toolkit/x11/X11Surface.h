// A window's picture on the client side: a top-down 32-bit buffer (blue,
// green, red, alpha bytes; the window layer's and Graphics2D's layout) the
// size of the window, and the copy of a part of it to the window.
//
// With the usual TrueColor visual of depth 24 or 32 (red 0xFF0000, green
// 0xFF00, blue 0xFF) the buffer goes to the server as it is, from memory
// shared with a local server (MIT-SHM) when the server takes it, else
// through the connection; any other visual gets each pixel converted on its
// way. Only the rectangle asked for travels.
//
// Threads: GUI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/x11/X11Connection.h"

namespace Gui::X11 {

class Surface {
 public:
  // shared: the buffer may be shared with the server; its writer then calls
  // aboutToWrite before each change.
  Surface(Connection& connection, WindowId window, int width, int height, bool shared = false);
  ~Surface();
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  bool ok() const { return image_ != nullptr; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The buffer, row 0 at the top; unusable when !ok().
  PixelBuffer buffer();
  // Copies (x, y, w, h) of the buffer to the window, clipped to both.
  void put(int x, int y, int w, int h);
  // Call before writing (x, y, w, h) of the buffer: with a shared buffer,
  // waits until the server has copied what earlier puts of that area asked
  // for (the rectangles of one present lie apart and need no wait). A put
  // the server has answered (its completion event, or anything later, has
  // been read) needs no wait either.
  void aboutToWrite(int x, int y, int w, int h);
  // The buffer is shared with the server (tests, diagnostics).
  bool shared() const { return shm_ != nullptr; }
  // Round trips aboutToWrite had to make (tests, diagnostics).
  int waits() const { return waits_; }

 private:
  Connection& connection_;
  WindowId window_;
  int width_;
  int height_;
  void* gc_ = nullptr;
  void* image_ = nullptr;  // XImage*
  bool createShared(void* visual, int depth);

  bool direct_ = false;  // the buffer is the image's own memory
  void* shm_ = nullptr;  // XShmSegmentInfo* of a shared buffer
  bool sharedPending_ = false;
  unsigned long lastPutSerial_ = 0;  // the request of the last shared put
  int waits_ = 0;
  int pending_[4] = {0, 0, 0, 0};  // x0, y0, x1, y1 of puts the server may not have done yet
  std::unique_ptr<uint8_t[]> pixels_;
};

}  // namespace Gui::X11
