/*
 * Turns clock ticks into clamped animation steps, bends and flattens values, and forwards outline
 * drawing to a Graphics2D. PathPainter holds only a pointer and an offset; path, colours and line
 * width live in the renderer. Construct it first, since that clears the path, then add points, and
 * call draw last.
 */
#include "gui_toolkit/graphics/DrawingHelpers.h"

#include "gui_toolkit/graphics/DrawContext.h"

#include <algorithm>
#include <ctime>

uint32_t GetTickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const uint64_t ms = uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
  return uint32_t(ms);
}

float ElapsedFractionAt(uint32_t* lastTick, float t, uint32_t now) {
  // Unsigned subtraction wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms. With t = 5 a full step is 300
  // ms, so 75 ms yields 0.25. A negative difference ends as 0.
  const int32_t diff = int32_t(now - *lastTick);
  float f = float(diff) / (60.0f * t);
  *lastTick = now;
  // Written so that NaN (t = 0 with no time passed) ends as 0.
  if (!(f > 0.0f)) return 0.0f;
  return f < 1.0f ? f : 1.0f;
}

float ElapsedFraction(uint32_t* lastTick, float t) { return ElapsedFractionAt(lastTick, t, GetTickCountMs()); }

// The second formula is the first mirrored in both axes, so for x in 0..1 neither denominator
// drops below 1. At x = 0.5, k = -1 gives 1 / 1.5 = 0.667 and k = 1 gives 0.333.
float ApplySkew(float x, float k) {
  if (k < 0.0f) return (1.0f - k) * x / (1.0f - k * x);
  return 1.0f - (1.0f + k) * (1.0f - x) / (k * (1.0f - x) + 1.0f);
}

ColorRGBA* PremultiplyToOpaque(ColorRGBA* out, const ColorRGBA* in) {
  // Results are truncated, not rounded: red 200 at alpha 128 becomes 100.
  const float s = float(in->alpha) / 255.0f;
  const ColorRGBA c = *in;  // out may be in
  out->red = uint8_t(float(c.red) * s);
  out->green = uint8_t(float(c.green) * s);
  out->blue = uint8_t(float(c.blue) * s);
  out->alpha = 255;
  return out;
}

// The offset is copied here, so later changes to the context's offset do not reach this painter.
PathPainter::PathPainter(Gui::CDrawContext& context)
    : offsetX_(context.offset.x), offsetY_(context.offset.y), graphics_(context.getGraphics()) {
  if (graphics_) graphics_->resetPath();
}

PathPainter::PathPainter(Graphics2D& graphics, double offsetX, double offsetY)
    : offsetX_(offsetX), offsetY_(offsetY), graphics_(&graphics) {
  graphics_->resetPath();
}

void PathPainter::setLineWidth(float w) {
  if (graphics_) graphics_->setLineWidth(w);
}

void PathPainter::setLineColor(const ColorRGBA& c) {
  if (graphics_) graphics_->setLineColorRGBA(c.red, c.green, c.blue, c.alpha);
}

void PathPainter::setFillColor(const ColorRGBA& c) {
  if (graphics_) graphics_->setFillColorRGBA(c.red, c.green, c.blue, c.alpha);
}

void PathPainter::setLinearGradient(const ViewPoint& p1, const ViewPoint& p2, const ColorRGBA& c1, const ColorRGBA& c2,
                                    float profile) {
  if (graphics_)
    graphics_->fillLinearGradient(p1.x + offsetX_, p1.y + offsetY_, p2.x + offsetX_, p2.y + offsetY_, c1, c2, profile);
}

void PathPainter::moveTo(float x, float y) {
  if (graphics_) graphics_->moveTo(double(x) + offsetX_, double(y) + offsetY_);
}

void PathPainter::lineTo(float x, float y) {
  if (graphics_) graphics_->lineTo(double(x) + offsetX_, double(y) + offsetY_);
}

void PathPainter::lineToPoint(const ViewPoint& p) { lineTo(float(p.x), float(p.y)); }

void PathPainter::closePath() {
  if (graphics_) graphics_->closePolygon();
}

void PathPainter::draw(ShapeStyle style, int32_t) {
  if (!graphics_) return;
  const bool wasEvenOdd = graphics_->isEvenOddFill();
  // Under the even-odd rule an outline nested inside another leaves a hole, whichever direction it
  // was drawn in.
  graphics_->setEvenOddFill(true);
  if (style == kShapeFill)
    graphics_->drawPath(kPathFill);
  else if (style == kShapeStroke)
    graphics_->drawPath(kPathStroke);
  else
    graphics_->drawPath(kPathFillAndStroke);
  graphics_->setEvenOddFill(wasEvenOdd);
}
