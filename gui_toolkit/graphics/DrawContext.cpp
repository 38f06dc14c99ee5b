/*
 * Translates view coordinates and stored style into calls on a Graphics2D that is either lent by a
 * frame or created here together with its bitmap. Both constructors end in init, which settles on
 * a renderer before pushing default colours, line width, font and blend mode into it. Drawing
 * methods add offset at the moment of the call, while the pen and the clip are stored already
 * shifted. Without a renderer, drawing calls do nothing.
 */
#include "gui_toolkit/graphics/DrawContext.h"

#include <atomic>
#include <cmath>
#include <string>

#include "gui_toolkit/graphics/OSBitmap.h"

namespace Gui {

namespace {
// Null until a provider is installed. The release store and acquire load make whatever the
// installing thread wrote beforehand visible to a thread that reads the pointer.
std::atomic<CDrawContext::FrameSurfaceProvider> gFrameSurfaceProvider{nullptr};
}

void CDrawContext::SetFrameSurfaceProvider(FrameSurfaceProvider provider) {
  gFrameSurfaceProvider.store(provider, std::memory_order_release);
}

CDrawContext::CDrawContext(CFrame* frame, void* /*systemContext*/, void* /*window*/) {
  FrameSurface surface;
  const FrameSurfaceProvider provider = gFrameSurfaceProvider.load(std::memory_order_acquire);
  if (frame != nullptr && provider != nullptr && provider(frame, surface))
    init(frame, &surface);
  else
    init(frame, nullptr);
}

CDrawContext::CDrawContext(CFrame* frame, const FrameSurface& surface, void* /*systemContext*/, void* /*window*/) {
  init(frame, &surface);
}

void CDrawContext::init(CFrame* frame, const FrameSurface* surface) {
  frame_ = frame;
  fontColor_ = kColorWhite;
  frameColor_ = kColorWhite;
  fillColor_ = kColorBlack;
  frameSize_ = surface ? surface->viewSize : ViewRect(0, 0, 1000, 1000);
  clipRect_ = frameSize_;
  if (surface) {
    globalOffset = surface->globalOffset;
    graphics_ = surface->graphics;
    bitmap_ = surface->bitmap;
  }
  // Reached without a surface and also with a surface that lends no renderer. In the second case
  // the lent bitmap pointer is replaced too, so ownsGraphics_ covers renderer and bitmap as a
  // pair.
  if (graphics_ == nullptr) {
    auto* bitmap = new CPlatformBitmap();
    const double w = clipRect_.right - clipRect_.left, h = clipRect_.bottom - clipRect_.top;
    // The range test precedes the cast because converting a negative, huge or NaN double to
    // uint32_t is undefined; such sizes become 0. A width of 300.7 is cut to 300.
    const uint32_t width = w > 0 && w < 1e9 ? uint32_t(w) : 0;
    const uint32_t height = h > 0 && h < 1e9 ? uint32_t(h) : 0;
    bitmap->create(width, height);
    auto* graphics = new Graphics2D();
    graphics->attach(bitmap->getPixels(), bitmap->getWidth(), bitmap->getHeight(), -int32_t(bitmap->getStride()));
    bitmap_ = bitmap;
    graphics_ = graphics;
    ownsGraphics_ = true;
  }
  graphics_->setLineColorRGBA(255, 255, 255, 255);
  graphics_->setLineWidth(1.0);
  graphics_->setFillColorRGBA(0, 0, 0, 255);
  font_ = DefaultFont();
  fontSize_ = font_->getSize();
  // Needs graphics_ to be set, since setFont returns early without it. Size 0.0 keeps the size the
  // shared descriptor already holds, and face 0 selects the regular face.
  setFont(font_, 0.0, 0);
  drawMode_ = kDrawModeAlpha;
  graphics_->setBlendMode(kBlendAlpha);
}

CDrawContext::~CDrawContext() {
  if (ownsGraphics_) {
    if (bitmap_ != nullptr) bitmap_->free();
    delete bitmap_;
    delete graphics_;
  }
}

void CDrawContext::attachGraphics(Graphics2D* graphics) {
  if (ownsGraphics_) {
    if (bitmap_ != nullptr) bitmap_->free();
    delete bitmap_;
    delete graphics_;
    bitmap_ = nullptr;
    ownsGraphics_ = false;
  }
  graphics_ = graphics;
}

void CDrawContext::drawLine(double x1, double y1, double x2, double y2) {
  if (graphics_ == nullptr) return;
  graphics_->line(x1 + offset.x, y1 + offset.y, x2 + offset.x, y2 + offset.y);
}

// The offset is added here rather than in lineTo, so changing offset between the two calls does
// not move the start of the line.
void CDrawContext::moveTo(const ViewPoint& p) { penPosition_ = ViewPoint(p.x + offset.x, p.y + offset.y); }

void CDrawContext::lineTo(const ViewPoint& p) {
  const ViewPoint to(p.x + offset.x, p.y + offset.y);
  if (graphics_ != nullptr) graphics_->line(penPosition_.x, penPosition_.y, to.x, to.y);
  penPosition_ = to;
}

void CDrawContext::drawPoint(double x, double y, ColorRGBA colour) {
  if (graphics_ == nullptr) return;
  graphics_->blendPixel(x + offset.x, y - 1.0 + offset.y, colour);
}

PixelPlotter CDrawContext::pointPlotter(ColorRGBA colour) const {
  if (graphics_ == nullptr) return PixelPlotter();
  PixelPlotter pixels = graphics_->pixelPlotter(colour);
  pixels.setOrigin(offset.x, offset.y, -1.0);
  return pixels;
}

// Callers check graphics_ first, as it is used unchecked here. Colours are sent again for each
// shape because an earlier one may have left the renderer with noFill or noLine; an unknown style
// changes nothing.
void CDrawContext::applyStyle(int32_t style) {
  switch (style) {
    case kShapeStroke:
      graphics_->noFill();
      graphics_->setLineColor(frameColor_);
      break;
    case kShapeFill:
      graphics_->noLine();
      graphics_->setFillColor(fillColor_);
      break;
    case kShapeFillAndStroke:
      graphics_->setFillColor(fillColor_);
      graphics_->setLineColor(frameColor_);
      break;
    default: break;
  }
}

void CDrawContext::drawRect(const ViewRect& r, int32_t style) {
  if (graphics_ == nullptr) return;
  applyStyle(style);
  graphics_->rectangle(r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y);
}

void CDrawContext::drawRoundRect(const ViewRect& r, float radius, int32_t style) {
  if (graphics_ == nullptr) return;
  applyStyle(style);
  graphics_->roundedRect(r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y, double(radius));
}

void CDrawContext::drawEllipse(const ViewRect& r, int32_t style) {
  if (graphics_ == nullptr) return;
  applyStyle(style);
  const double rx = (r.right - r.left) * 0.5, ry = (r.bottom - r.top) * 0.5;
  graphics_->ellipse(r.left + rx + offset.x, r.top + ry + offset.y, rx, ry);
}

void CDrawContext::clear() {
  if (graphics_ != nullptr) graphics_->clearAll(0, 0, 0, 0);
}

void CDrawContext::setLineWidth(double w) {
  lineWidth_ = w;
  if (graphics_ != nullptr) graphics_->setLineWidth(w);
}

void CDrawContext::setDrawMode(int32_t mode) {
  drawMode_ = mode;
  if (graphics_ != nullptr) graphics_->setBlendMode(mode == kDrawModeAdditive ? kBlendAdd : kBlendAlpha);
}

void CDrawContext::applyClip() {
  if (graphics_ != nullptr) graphics_->setClipBox(clipRect_.left, clipRect_.top, clipRect_.right, clipRect_.bottom);
}

void CDrawContext::setClipRect(const ViewRect& r) {
  // Kept with the offset added, so a later change of offset leaves the clipped area in place and
  // only alters what getClipRect reports. With offset (10, 20), (0, 0, 50, 50) is stored as (10,
  // 20, 60, 70).
  clipRect_ = ViewRect(r.left + offset.x, r.top + offset.y, r.right + offset.x, r.bottom + offset.y);
  applyClip();
}

void CDrawContext::resetClipRect() { setClipRect(frameSize_); }

ViewRect CDrawContext::getClipRect() const {
  return ViewRect(clipRect_.left - offset.x, clipRect_.top - offset.y, clipRect_.right - offset.x,
                  clipRect_.bottom - offset.y);
}

void CDrawContext::setFillColor(ColorRGBA c) {
  if (graphics_ == nullptr) return;
  fillColor_ = c;
  graphics_->setFillColorRGBA(c.red, c.green, c.blue, c.alpha);
}

void CDrawContext::setFrameColor(ColorRGBA c) {
  if (graphics_ == nullptr) return;
  frameColor_ = c;
  graphics_->setLineColorRGBA(c.red, c.green, c.blue, c.alpha);
}

// Writes face and size into the descriptor itself, so other users of the same font see them, and a
// later call with size 0.0 takes up the size last written. The face must be selected before
// getFaceData, which returns the selected face's bytes.
void CDrawContext::setFont(CFontDesc* font, const double& size, const int32_t& faceSelect) {
  if (graphics_ == nullptr || font == nullptr) return;
  font_ = font;
  font->setFaceSelect(faceSelect);
  if (size != 0.0) {
    font->setSize(size);
    fontSize_ = size;
  } else {
    fontSize_ = font->getSize();
  }
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  font->getFaceData(data, length);
  if (data != nullptr)
    graphics_->setFont(font->getFaceName(), data, int32_t(length), fontSize_, font->getGlyphRendering(), 0.0);
}

float CDrawContext::getStringWidth(const char* text) {
  if (graphics_ == nullptr || text == nullptr) return 0.0f;
  return float(graphics_->textWidth(text));
}

void CDrawContext::drawString(const char* text, const ViewRect& rect, bool useFontColor, int32_t hAlign) {
  if (text == nullptr || graphics_ == nullptr) return;
  // Read in view coordinates, because setClipRect adds the offset again when the clip is restored
  // at the end.
  const ViewRect saved = getClipRect();
  ViewRect r = rect;
  r.bound(saved);
  r.bottom -= 1.0;
  setClipRect(r);
  if (!r.isEmpty()) {
    // The text is anchored to the full rect, not to the clipped r, so a partly hidden label does
    // not shift.
    double x = rect.left + (rect.right - rect.left) * 0.5;
    const double y = rect.top + (rect.bottom - rect.top) * 0.5;
    ColorRGBA line, fill;
    if (useFontColor) {
      line = graphics_->getLineColor();
      fill = graphics_->getFillColor();
      graphics_->setFillColorRGBA(fontColor_.red, fontColor_.green, fontColor_.blue, fontColor_.alpha);
      graphics_->setLineColorRGBA(fontColor_.red, fontColor_.green, fontColor_.blue, fontColor_.alpha);
    }
    // The renderer numbers alignments differently: centred 1 becomes 2 and right 2 becomes 1. For
    // a rect from 10 to 110 the anchors are 10, 60 and 110.
    int32_t align = hAlign;
    if (hAlign == 0) {
      x = rect.left;
      align = 0;
    } else if (hAlign == 1) {
      align = 2;
    } else if (hAlign == 2) {
      x = rect.right;
      align = 1;
    }
    graphics_->setTextAlignment(align, 2);
    graphics_->drawText(x + offset.x, y + offset.y, text, false, 0.0, 0.0);
    if (useFontColor) {
      graphics_->setFillColor(fill);
      graphics_->setLineColor(line);
    }
  }
  setClipRect(saved);
}

// Splits at newlines and hands each piece to drawString, centring the block vertically when it
// fits. With h = 12 and a rect 50 high, 4 lines fit, and 2 lines start (50 - 24) / 2 = 13 below
// the top. If there are too many lines, the first ones are drawn from the top and the rest
// dropped.
void CDrawContext::drawMultiLineString(const char* text, const ViewRect& rect, bool useFontColor, int32_t hAlign) {
  if (text == nullptr || graphics_ == nullptr) return;
  int lines = 1;
  for (const char* p = text; *p; ++p)
    if (*p == '\n') ++lines;
  const double fh = graphics_->fontHeight();
  // Also rejects NaN, and guarantees that h is at least 1 for the division below.
  if (!(fh >= 1.0) || fh > 1e6) return;
  const int h = int(fh);
  const double fitD = (rect.bottom - rect.top) / h;
  const int fit = fitD > 0 ? (fitD < 1e6 ? int(fitD) : 1000000) : 0;
  // Each box is 2 taller than the line step, so neighbouring boxes overlap; drawString takes 1 off
  // the bottom again.
  double lineTop = rect.top, lineBottom = rect.top + h + 2;
  int drawn = lines;
  if (lines <= fit) {
    const double shift = double(float((rect.bottom - double(h) * lines) - rect.top)) * 0.5;
    lineTop += shift;
    lineBottom += shift;
  } else {
    drawn = fit;
  }
  const char* p = text;
  std::string line;
  for (int i = 0; i < drawn; ++i) {
    const char* end = p;
    while (*end && *end != '\n') ++end;
    line.assign(p, size_t(end - p));
    ViewRect box(rect.left, lineTop, rect.right, lineBottom);
    box.bound(rect);
    drawString(line.c_str(), box, useFontColor, hAlign);
    p = *end ? end + 1 : end;
    lineTop += h;
    lineBottom += h;
  }
}

}  // namespace Gui
