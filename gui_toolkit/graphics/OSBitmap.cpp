/*
 * Holds a 32-bit picture, either in its own headed block or in borrowed memory, and copies it into
 * another pixel buffer. create and adopt both drop the previous pixels first and, on failure,
 * leave the sizes at zero. draw reads through topDownBuffer, so one set of loops serves both row
 * orders; it turns the rectangles into integers, clips them, then copies rows or averages pixels.
 */
#include "gui_toolkit/graphics/OSBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace Gui {
namespace {

// Writes the lowest byte first whatever the host's byte order, as the bitmap header requires.
void putU32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

void putU16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

// A rectangle edge converted as the platform copy expects: truncated to an
// unsigned 32-bit value (modulo 2^32, so -1 becomes 4294967295); NaN as 0.
uint32_t edge(double v) {
  // NaN must go before the clamp, which would pass it on to an undefined integer conversion.
  // Negative values go through int64_t because converting them straight to unsigned is undefined
  // too.
  if (!(v == v)) return 0;
  v = std::clamp(v, -2147483648.0, 4294967295.0);
  return v < 0 ? uint32_t(int64_t(v)) : uint32_t(v);
}

struct CopyRect {
  int64_t x, y, w, h;
};

// The cast back to int32_t restores negative edges: -1 becomes 4294967295 and then -1 again. Sizes
// are truncated from the difference, so left 1.5 and right 4.25 give x 1 and width 2, not 3.
CopyRect toCopyRect(const ViewRect& r) {
  return {int32_t(edge(r.left)), int32_t(edge(r.top)), int32_t(edge(r.right - r.left)),
          int32_t(edge(r.bottom - r.top))};
}

}  // namespace

CPlatformBitmap::~CPlatformBitmap() { CPlatformBitmap::free(); }

bool CPlatformBitmap::create(uint32_t width, uint32_t height) {
  free();
  if (width == 0) width = 1;
  if (height == 0) height = 1;
  if (width > kMaxSurfaceDimension || height > kMaxSurfaceDimension) {
    width_ = height_ = stride_ = byteSize_ = 0;
    return false;
  }
  const uint64_t stride = uint64_t(width) * 4;
  const uint64_t bytes = stride * height;
  block_.reset(new (std::nothrow) uint8_t[kHeaderSize + bytes]);
  if (!block_) {
    width_ = height_ = stride_ = byteSize_ = 0;
    return false;
  }
  width_ = width;
  height_ = height;
  stride_ = uint32_t(stride);
  byteSize_ = uint32_t(bytes);

  uint8_t* h = block_.get();
  std::memset(h, 0, kHeaderSize);
  putU32(h + 0, kHeaderSize);
  putU32(h + 4, width);
  putU32(h + 8, height);
  putU16(h + 12, 1);
  putU16(h + 14, uint16_t(getBitsPerPixel()));
  putU32(h + 16, 0);
  putU32(h + 20, byteSize_);
  pixels_ = h + kHeaderSize;
  std::memset(pixels_, 0, bytes);
  return true;
}

// The stride may exceed width x 4, so the byte size includes row padding; the product must fit the
// 32-bit byteSize_.
bool CPlatformBitmap::adopt(const PixelBuffer& pixels) {
  free();
  if (!pixels.isUsable() || pixels.stride < 0 || pixels.width > kMaxSurfaceDimension ||
      pixels.height > kMaxSurfaceDimension || uint64_t(pixels.stride) < uint64_t(pixels.width) * 4 ||
      uint64_t(pixels.stride) * pixels.height > UINT32_MAX) {
    width_ = height_ = stride_ = byteSize_ = 0;
    return false;
  }
  width_ = pixels.width;
  height_ = pixels.height;
  stride_ = uint32_t(pixels.stride);
  byteSize_ = uint32_t(uint64_t(stride_) * height_);
  pixels_ = pixels.firstRow;
  adopted_ = true;
  return true;
}

void CPlatformBitmap::free() {
  block_.reset();
  pixels_ = nullptr;
  adopted_ = false;
}

PixelBuffer CPlatformBitmap::topDownBuffer() {
  if (!pixels_) return {};
  if (adopted_) return PixelBuffer::make(pixels_, width_, height_, int32_t(stride_));
  return PixelBuffer::make(pixels_, width_, height_, -int32_t(stride_));
}

void CPlatformBitmap::draw(void* deviceContext, const ViewRect* destination, const ViewRect* source) {
  if (!pixels_ || !deviceContext) return;
  const PixelBuffer& out = *static_cast<const PixelBuffer*>(deviceContext);
  if (!out.isUsable()) return;
  const PixelBuffer in = topDownBuffer();

  const CopyRect src = source ? toCopyRect(*source) : CopyRect{0, 0, width_, height_};
  // Without a destination the picture lands at the source rectangle's own position, not at the
  // origin.
  const CopyRect dst = destination ? toCopyRect(*destination) : src;
  if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0) return;

  auto srcPixel = [&](int64_t x, int64_t y) -> const uint8_t* {
    if (x < 0 || y < 0 || x >= int64_t(in.width) || y >= int64_t(in.height)) return nullptr;
    return in.firstRow + y * in.stride + 4 * x;
  };

  // Only the destination pixels inside the output buffer are visited.
  const int64_t x0 = std::max<int64_t>(dst.x, 0);
  const int64_t y0 = std::max<int64_t>(dst.y, 0);
  const int64_t x1 = std::min<int64_t>(dst.x + dst.w, out.width);
  const int64_t y1 = std::min<int64_t>(dst.y + dst.h, out.height);
  if (dst.w == src.w && dst.h == src.h) {
    // Unscaled: the visited pixels whose source pixel lies inside the
    // image, copied a row at a time.
    const int64_t shiftX = src.x - dst.x;
    const int64_t shiftY = src.y - dst.y;
    const int64_t cx0 = std::max<int64_t>(x0, -shiftX);
    const int64_t cx1 = std::min<int64_t>(x1, int64_t(in.width) - shiftX);
    const int64_t cy0 = std::max<int64_t>(y0, -shiftY);
    const int64_t cy1 = std::min<int64_t>(y1, int64_t(in.height) - shiftY);
    // A negative column count would turn into a huge size_t in the copy below; an empty row range
    // just skips the loop.
    if (cx0 >= cx1) return;
    for (int64_t y = cy0; y < cy1; ++y)
      std::memmove(out.firstRow + y * out.stride + 4 * cx0, in.firstRow + (y + shiftY) * in.stride + 4 * (cx0 + shiftX),
                   size_t(cx1 - cx0) * 4);
    return;
  }
  for (int64_t y = y0; y < y1; ++y) {
    uint8_t* o = out.firstRow + y * out.stride + 4 * x0;
    for (int64_t x = x0; x < x1; ++x, o += 4) {
      // Box filter: average the source pixels this destination pixel
      // covers (at least the nearest one).
      const int64_t sxa = src.x + (x - dst.x) * src.w / dst.w;
      const int64_t sxb = std::max(sxa + 1, src.x + (x - dst.x + 1) * src.w / dst.w);
      const int64_t sya = src.y + (y - dst.y) * src.h / dst.h;
      const int64_t syb = std::max(sya + 1, src.y + (y - dst.y + 1) * src.h / dst.h);
      uint64_t sum[4] = {0, 0, 0, 0};
      uint64_t n = 0;
      for (int64_t sy = sya; sy < syb; ++sy)
        for (int64_t sx = sxa; sx < sxb; ++sx)
          if (const uint8_t* p = srcPixel(sx, sy)) {
            for (int c = 0; c < 4; ++c) sum[c] += p[c];
            ++n;
          }
      // Only pixels inside the image are counted, so its borders are not darkened, and an output
      // pixel that covers none keeps its old value. Adding n / 2 rounds to nearest: a sum of 7
      // over 2 pixels gives 4.
      if (n)
        for (int c = 0; c < 4; ++c) o[c] = uint8_t((sum[c] + n / 2) / n);
    }
  }
}

}  // namespace Gui
