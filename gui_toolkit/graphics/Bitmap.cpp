/*
 * Owns a platform bitmap, a renderer that draws into it and a draw context over that renderer, and
 * paints the pixels into other contexts. Creating or loading first clears the cached buffer and
 * size, then fills the platform bitmap, and finally fillPixelBuffer points both the cache and the
 * renderer at the new pixels. The drawing methods read that cached buffer and return without
 * effect when it is not usable. Around each paint they narrow the target context's clip and widen
 * it again afterwards.
 */
#include "gui_toolkit/graphics/Bitmap.h"

#include <cmath>
#include <cstring>

namespace Gui {

namespace {

CDrawContext::FrameSurface OwnSurface(Graphics2D* graphics, IOSBitmap* bitmap) {
  CDrawContext::FrameSurface s;
  // Contexts made without a frame clip to (0, 0, 1000, 1000), bitmaps' too.
  s.viewSize = ViewRect(0, 0, 1000, 1000);
  s.graphics = graphics;
  s.bitmap = bitmap;
  return s;
}

// Converting a NaN or an out-of-range double to int32_t is undefined in C++, so those cases are
// settled first: NaN gives 0 and large values stop at the limits. Otherwise it rounds towards
// zero, so -2.9 gives -2.
int32_t TruncToInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

// The context is built from the two pointers before it, so the members must stay declared in this
// order.
CBitmap::CBitmap()
    : platform_(new CPlatformBitmap()),
      graphics_(new Graphics2D()),
      drawContext_(nullptr, OwnSurface(graphics_, platform_), nullptr, nullptr) {}

// When the open or the decode fails, the bitmap stays empty and the constructor reports nothing; a
// width of 0 shows it.
CBitmap::CBitmap(const char* name, bool fromFile) : CBitmap() {
  if (fromFile) {
    PNGFileStream file;
    if (file.open(name)) loadFromStream(&file);
  } else {
    PNGNewResourceStream item;
    if (item.open(name)) loadFromStream(&item);
  }
}

CBitmap::~CBitmap() {
  pixelBuffer_ = PixelBuffer();
  width_ = height_ = 0.0;
  // drawContext_ is a member and outlives this body, so it must let go of the renderer before that
  // is deleted.
  drawContext_.attachGraphics(nullptr);
  delete graphics_;
  platform_->free();
  delete platform_;
}

// Has to follow each platform_->create, since the cached buffer and the renderer would otherwise
// still describe the earlier pixels.
void CBitmap::fillPixelBuffer() {
  // An empty buffer when the platform bitmap has no pixels.
  pixelBuffer_ = platform_->topDownBuffer();
  graphics_->attachImage(pixelBuffer_);
}

void CBitmap::create(int32_t width, int32_t height) {
  resetPixelInfo();
  // For example, create(0, 20) allocates 1 x 20 pixels while the reported size is 0 x 20.
  const uint32_t w = width > 0 ? uint32_t(width) : 1, h = height > 0 ? uint32_t(height) : 1;
  platform_->create(w, h);
  fillPixelBuffer();
  width_ = width > 0 ? width : 0;
  height_ = height > 0 ? height : 0;
}

// Clears only the cached view and size; platform_ and graphics_ are left as they are.
void CBitmap::resetPixelInfo() {
  pixelBuffer_ = PixelBuffer();
  width_ = height_ = 0.0;
}

bool CBitmap::loadFromFile(const char* path) {
  resetPixelInfo();
  PNGFileStream file;
  if (!file.open(path)) return false;
  return loadFromStream(&file);
}

void CBitmap::loadFromPack(const char* itemName) {
  resetPixelInfo();
  PNGNewResourceStream item;
  if (item.open(itemName)) loadFromStream(&item);
}

bool CBitmap::loadFromStream(IPngStream* stream) {
  resetPixelInfo();
  if (stream == nullptr) return false;
  PngImage image;
  // The whole picture is decoded before the platform bitmap is touched, and the size is set last,
  // so a failed decode leaves width and height at 0.
  if (!DecodePng(stream, image) || !platform_->create(image.width, image.height)) return false;
  const PixelBuffer target = platform_->topDownBuffer();
  // Rows are copied one at a time because the two strides are independent; the offset is computed
  // in signed 64 bits.
  for (uint32_t y = 0; y < image.height; ++y)
    std::memcpy(target.firstRow + int64_t(y) * target.stride, image.pixels.get() + size_t(y) * image.stride(),
                image.stride());
  fillPixelBuffer();
  width_ = image.width;
  height_ = image.height;
  return true;
}

// The context's clip in local coordinates, narrowed by one pixel on the right
// and bottom (Graphics2D's clip box counts those edges as inside).
bool CBitmap::narrowClip(CDrawContext* c, ViewRect& local, bool requireNonEmpty) const {
  const ViewRect clip = c->getClipRect();
  local = ViewRect(clip.left, clip.top, clip.right - 1.0, clip.bottom - 1.0);
  return !requireNonEmpty || (local.left < local.right && local.top < local.bottom);
}

void CBitmap::draw(CDrawContext* context, const ViewRect& d, const ViewPoint& s) {
  if (context == nullptr || context->getGraphics() == nullptr || !pixelBuffer_.isUsable()) return;
  ViewRect l;
  if (!narrowClip(context, l, true)) return;
  context->setClipRect(l);
  const ViewPoint o = context->offset;
  // The source's far edge is passed as its last pixel: 32 wide from x = 10 gives 32 - 1 + 10 = 41.
  // The context's offset is added to the destination only.
  context->getGraphics()->blendImage(
      pixelBuffer_, TruncToInt(s.x), TruncToInt(s.y), TruncToInt(std::fabs(d.right - d.left) - 1.0 + s.x),
      TruncToInt(std::fabs(d.bottom - d.top) - 1.0 + s.y), d.left + o.x, d.top + o.y, 255);
  context->setClipRect(ViewRect(l.left, l.top, l.right + 1.0, l.bottom + 1.0));
}

// Goes through the virtual draw, so a subclass that overrides draw changes this too.
void CBitmap::drawDefault(CDrawContext* context, const ViewRect& d, const ViewPoint& s) { draw(context, d, s); }

void CBitmap::drawAlpha(CDrawContext* context, const ViewRect& d, const ViewPoint& s, uint8_t alpha) {
  if (context == nullptr || context->getGraphics() == nullptr || !pixelBuffer_.isUsable()) return;
  ViewRect l;
  if (!narrowClip(context, l, true)) return;
  context->setClipRect(l);
  Graphics2D* g = context->getGraphics();
  const ViewPoint o = context->offset;
  double px = d.left + o.x, py = d.top + o.y, sx = s.x, sy = s.y;
  g->alignPoint(px, py);
  g->alignPoint(sx, sy);
  // Unlike draw, no whole pixel is taken off the far edges, only half a one at the bottom: sy =
  // 10.5 with 32 rows gives 42.
  g->blendImage(pixelBuffer_, TruncToInt(sx), TruncToInt(sy), TruncToInt(sx + (d.right - d.left)),
                TruncToInt(sy + (d.bottom - 0.5 - d.top)), px, py, alpha);
  context->setClipRect(ViewRect(l.left, l.top, l.right + 1.0, l.bottom + 1.0));
}

void CBitmap::drawAt(CDrawContext* context, const ViewRect& d, const ViewPoint& s, uint8_t alpha) {
  const ViewRect source(s.x, s.y, s.x + (d.right - d.left), s.y + (d.bottom - d.top));
  drawScaled(context, source, d, alpha);
}

void CBitmap::drawScaled(CDrawContext* context, const ViewRect& r, const ViewRect& d, uint8_t alpha) {
  if (context == nullptr || context->getGraphics() == nullptr || !pixelBuffer_.isUsable()) return;
  ViewRect l;
  // The result is ignored, so an empty clip does not end the call early as it does in draw.
  narrowClip(context, l, false);
  context->setClipRect(l);
  Graphics2D* g = context->getGraphics();
  // The renderer belongs to the target context and is shared with its other users, so the four
  // settings changed below are saved here and put back after the paint.
  const int32_t filter = g->getImageFilter(), resample = g->getImageResample(), blend = g->getBlendMode();
  const ColorRGBA colour = g->getImageBlendColor();
  g->setImageBlendColor(ColorRGBA(255, 255, 255, alpha));
  g->setImageFilter(kImageFilterBilinear);
  g->setImageResample(kResampleAlways);
  g->setBlendMode(kBlendAlpha);
  const ViewPoint o = context->offset;
  g->transformImage(pixelBuffer_, TruncToInt(r.left), TruncToInt(r.top), TruncToInt(r.right), TruncToInt(r.bottom),
                    d.left + o.x, d.top + o.y, d.right + o.x, d.bottom + o.y);
  g->setImageBlendColor(colour);
  g->setBlendMode(blend);
  g->setImageResample(resample);
  g->setImageFilter(filter);
  context->setClipRect(ViewRect(l.left, l.top, l.right + 1.0, l.bottom + 1.0));
}

}  // namespace Gui
