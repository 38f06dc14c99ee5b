#include "gui_toolkit/x11/X11Surface.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace Gui::X11 {

Surface::Surface(Connection& connection, WindowId window, int width, int height, bool shared)
    : connection_(connection), window_(window), width_(std::max(width, 1)), height_(std::max(height, 1)) {
  if (width_ > int(kMaxSurfaceDimension) || height_ > int(kMaxSurfaceDimension)) return;
  Display* d = connection.display();
  Visual* visual = DefaultVisual(d, connection.screen());
  const int depth = DefaultDepth(d, connection.screen());
  direct_ = visual->c_class == TrueColor && (depth == 24 || depth == 32) && visual->red_mask == 0xFF0000 &&
            visual->green_mask == 0xFF00 && visual->blue_mask == 0xFF && ImageByteOrder(d) == LSBFirst;
  if (shared && direct_ && createShared(visual, depth)) {
    gc_ = XCreateGC(d, window, 0, nullptr);
    return;
  }
  const size_t bytes = size_t(width_) * size_t(height_) * 4;
  pixels_.reset(new (std::nothrow) uint8_t[bytes]);
  if (!pixels_) return;
  std::memset(pixels_.get(), 0, bytes);
  XImage* image = nullptr;
  if (direct_) {
    image = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, reinterpret_cast<char*>(pixels_.get()),
                         unsigned(width_), unsigned(height_), 32, width_ * 4);
  } else {
    // A server-layout image of its own, filled pixel by pixel in put.
    image = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, nullptr, unsigned(width_), unsigned(height_), 32, 0);
    if (image != nullptr) {
      image->data = static_cast<char*>(std::calloc(size_t(image->bytes_per_line) * size_t(height_), 1));
      if (image->data == nullptr) {
        XDestroyImage(image);
        image = nullptr;
      }
    }
  }
  if (image == nullptr) return;
  image_ = image;
  gc_ = XCreateGC(d, window, 0, nullptr);
}

namespace {
// A server on this machine, reached through a local socket: the only kind
// that can see memory we share. Over TCP (a remote display, or one
// forwarded through ssh to "localhost") the server may still have the
// extension, but not our memory.
bool LocalServer(Display* d) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (getpeername(ConnectionNumber(d), reinterpret_cast<sockaddr*>(&address), &length) != 0) return false;
  return address.ss_family == AF_UNIX;
}
}  // namespace

bool Surface::createShared(void* visual, int depth) {
  // A local server reads the picture straight from memory we share with it
  // (MIT-SHM): a present then sends no pixels through the socket. Any
  // failure (a remote server, no extension, no segment, a refused attach)
  // leaves the socket path.
  Display* d = connection_.display();
  if (!LocalServer(d)) return false;
  int opcode = 0, event = 0, error = 0;
  if (!XQueryExtension(d, "MIT-SHM", &opcode, &event, &error)) return false;  // quietly, unlike XShmQueryVersion
  int major = 0, minor = 0;
  Bool pixmaps = 0;
  if (!XShmQueryVersion(d, &major, &minor, &pixmaps)) return false;
  auto* info = new XShmSegmentInfo{};
  XImage* image = XShmCreateImage(d, static_cast<Visual*>(visual), unsigned(depth), ZPixmap, nullptr, info,
                                  unsigned(width_), unsigned(height_));
  if (image == nullptr || image->bytes_per_line != width_ * 4) {
    if (image != nullptr) XDestroyImage(image);
    delete info;
    return false;
  }
  const size_t bytes = size_t(image->bytes_per_line) * size_t(height_);
  info->shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (info->shmid >= 0) info->shmaddr = static_cast<char*>(shmat(info->shmid, nullptr, 0));
  if (info->shmid < 0 || info->shmaddr == reinterpret_cast<char*>(-1)) {
    if (info->shmid >= 0) shmctl(info->shmid, IPC_RMID, nullptr);
    XDestroyImage(image);
    delete info;
    return false;
  }
  info->readOnly = 1;
  image->data = info->shmaddr;
  const int errors = connection_.errorCount();
  const bool attached = XShmAttach(d, info) != 0 && !connection_.syncAndCheck(errors);
  // Marked for removal now: the segment goes when both sides have detached,
  // also when this process ends abruptly.
  shmctl(info->shmid, IPC_RMID, nullptr);
  if (!attached) {
    shmdt(info->shmaddr);
    image->data = nullptr;
    XDestroyImage(image);
    delete info;
    return false;
  }
  std::memset(info->shmaddr, 0, bytes);
  image_ = image;
  shm_ = info;
  return true;
}

Surface::~Surface() {
  Display* d = connection_.display();
  if (shm_ != nullptr) {
    auto* info = static_cast<XShmSegmentInfo*>(shm_);
    XShmDetach(d, info);
    XSync(d, 0);
    auto* image = static_cast<XImage*>(image_);
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(info->shmaddr);
    delete info;
    image_ = nullptr;
  }
  if (image_ != nullptr) {
    auto* image = static_cast<XImage*>(image_);
    if (direct_) image->data = nullptr;  // ours, freed by the unique_ptr
    XDestroyImage(image);
  }
  if (gc_ != nullptr) XFreeGC(d, static_cast<GC>(gc_));
}

void Surface::aboutToWrite(int x, int y, int w, int h) {
  if (!sharedPending_) return;
  if (x >= pending_[2] || x + w <= pending_[0] || y >= pending_[3] || y + h <= pending_[1]) return;
  // The server has read our memory for a put once it has answered anything
  // sent after it: each put asks for a completion event, which usually
  // arrived long before the next frame is drawn. What has arrived is read
  // (not handled); only when the last put is still unanswered does a round
  // trip wait for it.
  Display* d = connection_.display();
  if (XLastKnownRequestProcessed(d) < lastPutSerial_) {
    XEventsQueued(d, QueuedAfterReading);
    if (XLastKnownRequestProcessed(d) < lastPutSerial_) {
      XSync(d, 0);
      ++waits_;
    }
  }
  sharedPending_ = false;
}

PixelBuffer Surface::buffer() {
  if (!ok()) return {};
  uint8_t* pixels =
      shm_ != nullptr ? reinterpret_cast<uint8_t*>(static_cast<XShmSegmentInfo*>(shm_)->shmaddr) : pixels_.get();
  return PixelBuffer::make(pixels, uint32_t(width_), uint32_t(height_), width_ * 4);
}

void Surface::put(int x, int y, int w, int h) {
  if (!ok()) return;
  const int x0 = std::max(x, 0), y0 = std::max(y, 0);
  const int x1 = std::min(x + std::max(w, 0), width_), y1 = std::min(y + std::max(h, 0), height_);
  if (x0 >= x1 || y0 >= y1) return;
  auto* image = static_cast<XImage*>(image_);
  if (shm_ != nullptr) {
    lastPutSerial_ = NextRequest(connection_.display());
    XShmPutImage(connection_.display(), window_, static_cast<GC>(gc_), image, x0, y0, x0, y0, unsigned(x1 - x0),
                 unsigned(y1 - y0), 1);
    // The server reads the shared memory when it handles the request; the
    // pixels stay untouched until then (aboutToWrite).
    if (!sharedPending_) {
      pending_[0] = x0, pending_[1] = y0, pending_[2] = x1, pending_[3] = y1;
    } else {
      pending_[0] = std::min(pending_[0], x0), pending_[1] = std::min(pending_[1], y0);
      pending_[2] = std::max(pending_[2], x1), pending_[3] = std::max(pending_[3], y1);
    }
    sharedPending_ = true;
    return;
  }
  if (!direct_) {
    Visual* visual = DefaultVisual(connection_.display(), connection_.screen());
    auto scale = [](unsigned v, unsigned long mask) -> unsigned long {
      if (mask == 0) return 0;
      int shift = 0;
      while (((mask >> shift) & 1) == 0) ++shift;
      const unsigned long top = mask >> shift;
      return ((unsigned long)(v)*top / 255) << shift;
    };
    for (int yy = y0; yy < y1; ++yy) {
      const uint8_t* p = pixels_.get() + (size_t(yy) * width_ + x0) * 4;
      for (int xx = x0; xx < x1; ++xx, p += 4) {
        const unsigned long v =
            scale(p[2], visual->red_mask) | scale(p[1], visual->green_mask) | scale(p[0], visual->blue_mask);
        XPutPixel(image, xx, yy, v);
      }
    }
  }
  XPutImage(connection_.display(), window_, static_cast<GC>(gc_), image, x0, y0, x0, y0, unsigned(x1 - x0),
            unsigned(y1 - y0));
}

}  // namespace Gui::X11
