#pragma once
// The toolkit's image: 32-bit premultiplied pixels (blue, green, red, alpha;
// row 0 on top), decoded from PNG or created empty, that views draw from and
// that can itself be drawn into through its own draw context.
//
// PNG input is hostile: a decode that fails leaves the bitmap empty (never a
// partly decoded or partly premultiplied picture) and loadFromStream answers
// false. Pixels are converted once, at load; drawing reads them directly.
//
// Threads: GUI thread only. Loading from the pack needs ResourceArchive to
// hold the image pack for the duration of the load.
#include <cstdint>

#include "gui_toolkit/graphics/BaseObject.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/Geometry.h"
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/OSBitmap.h"
#include "gui_toolkit/graphics/PngDecoder.h"

namespace Gui {

class CBitmap : public CBaseObject {
 public:
  // Empty: no pixels, width and height 0.
  CBitmap();
  // Loads at once: an item of the open pack (fromFile false) or a file.
  CBitmap(const char* name, bool fromFile);
  ~CBitmap() override;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;

  // A transparent surface of width x height (a side of 0 becomes 1 in the
  // platform bitmap while width and height read 0).
  void create(int32_t width, int32_t height);
  CDrawContext* getDrawContext() { return &drawContext_; }
  double getWidth() const { return width_; }
  double getHeight() const { return height_; }
  const PixelBuffer& getPixelBuffer() const { return pixelBuffer_; }
  Graphics2D* getGraphics() { return graphics_; }

  // Unscaled copy of the part starting at the source offset, destination
  // sized, full opacity.
  virtual void draw(CDrawContext* context, const ViewRect& destination, const ViewPoint& sourceOffset);
  virtual void drawDefault(CDrawContext* context, const ViewRect& destination, const ViewPoint& sourceOffset);
  // As draw with opacity alpha / 255, both points snapped to pixel centres.
  virtual void drawAlpha(CDrawContext* context, const ViewRect& destination, const ViewPoint& sourceOffset,
                         uint8_t alpha);
  // 1:1 through the filtered path.
  virtual void drawAt(CDrawContext* context, const ViewRect& destination, const ViewPoint& sourceOffset, uint8_t alpha);
  // Bilinear, resampling always, opacity alpha / 255.
  virtual void drawScaled(CDrawContext* context, const ViewRect& source, const ViewRect& destination, uint8_t alpha);
  virtual bool loadFromFile(const char* path);
  virtual void resetPixelInfo();
  virtual void loadFromPack(const char* itemName);
  virtual bool loadFromStream(IPngStream* stream);

 private:
  void fillPixelBuffer();
  bool narrowClip(CDrawContext* c, ViewRect& local, bool requireNonEmpty) const;

  CPlatformBitmap* platform_;
  Graphics2D* graphics_;
  CDrawContext drawContext_;
  double width_ = 0.0;
  double height_ = 0.0;
  PixelBuffer pixelBuffer_;
};

}  // namespace Gui
