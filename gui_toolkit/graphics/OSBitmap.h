// Platform bitmap: a block of 32-bit pixels the platform can show.
//
// CPlatformBitmap keeps the device-independent bitmap layout: one allocation
// holding a 40-byte bitmap information header followed by the pixels, rows
// bottom-up (the header's height is positive), pixels blue, green, red,
// alpha. A Graphics2D that draws into it attaches with the negated stride so
// that its row 0 is the image's top row.
//
// Sizes are computed in 64-bit arithmetic; a request beyond
// kMaxSurfaceDimension per side, or an allocation that fails, leaves the
// bitmap without pixels and create answers false, so the block is never
// smaller than stride x height.
//
// A bitmap may instead show memory it does not own (adopt): the window
// layer lends the frame the picture the X server reads, so that the frame
// draws straight into it and a present copies nothing on our side. Such a
// bitmap has no header block, its rows are top-down (getPixels is the top
// row, topDownBuffer has the positive stride), and free only forgets the
// memory; its owner keeps it alive for as long as the bitmap shows it.
//
// Drawing to the screen: on this platform a "device context" is a
// PixelBuffer (top row first or not, as its stride says) that the window
// layer copies to the X server; draw copies into it, clipped to both
// rectangles' buffers, and scales with a box filter when the sizes differ.
//
// Thread contract: GUI thread only.
#pragma once

#include "gui_toolkit/graphics/Geometry.h"
#include "gui_toolkit/graphics/Graphics2D.h"

#include <cstdint>
#include <memory>

namespace Gui {

class IOSBitmap {
 public:
  virtual ~IOSBitmap() = default;
  virtual uint8_t* getPixels() = 0;
  virtual bool create(uint32_t width, uint32_t height) = 0;
  virtual void free() {}
  virtual void draw(void* deviceContext, const ViewRect* destination, const ViewRect* source) = 0;
  virtual int getBitsPerPixel() { return 32; }

  uint32_t getByteSize() const { return byteSize_; }
  uint32_t getWidth() const { return width_; }
  uint32_t getHeight() const { return height_; }
  uint32_t getStride() const { return stride_; }

 protected:
  uint32_t byteSize_ = 0;  // stride x height
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  uint32_t stride_ = 0;  // width x 4
};

class CPlatformBitmap : public IOSBitmap {
 public:
  static constexpr uint32_t kHeaderSize = 40;

  CPlatformBitmap() = default;
  ~CPlatformBitmap() override;
  CPlatformBitmap(const CPlatformBitmap&) = delete;
  CPlatformBitmap& operator=(const CPlatformBitmap&) = delete;

  uint8_t* getPixels() override { return pixels_; }
  bool create(uint32_t width, uint32_t height) override;
  void free() override;
  // deviceContext: a PixelBuffer* (see above); null does nothing.
  void draw(void* deviceContext, const ViewRect* destination, const ViewRect* source) override;

  // Shows pixels (top-down, stride >= width x 4, owned by the caller)
  // instead of a block of its own; false (and no pixels) for an unusable
  // buffer or one beyond kMaxSurfaceDimension per side.
  bool adopt(const PixelBuffer& pixels);
  bool adopted() const { return adopted_; }

  // The block: header, then pixels (null before create, after free and
  // for adopted pixels).
  const uint8_t* getBlock() const { return block_.get(); }
  // The pixels as Graphics2D attaches to them: row 0 is the top row.
  PixelBuffer topDownBuffer();

 private:
  std::unique_ptr<uint8_t[]> block_;
  uint8_t* pixels_ = nullptr;
  bool adopted_ = false;
};

}  // namespace Gui
