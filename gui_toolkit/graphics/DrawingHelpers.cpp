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
  const int32_t diff = int32_t(now - *lastTick);
  float f = float(diff) / (60.0f * t);
  *lastTick = now;
  // Written so that NaN (t = 0 with no time passed) ends as 0.
  if (!(f > 0.0f)) return 0.0f;
  return f < 1.0f ? f : 1.0f;
}

float ElapsedFraction(uint32_t* lastTick, float t) { return ElapsedFractionAt(lastTick, t, GetTickCountMs()); }

float ApplySkew(float x, float k) {
  if (k < 0.0f) return (1.0f - k) * x / (1.0f - k * x);
  return 1.0f - (1.0f + k) * (1.0f - x) / (k * (1.0f - x) + 1.0f);
}

ColorRGBA* PremultiplyToOpaque(ColorRGBA* out, const ColorRGBA* in) {
  const float s = float(in->alpha) / 255.0f;
  const ColorRGBA c = *in;  // out may be in
  out->red = uint8_t(float(c.red) * s);
  out->green = uint8_t(float(c.green) * s);
  out->blue = uint8_t(float(c.blue) * s);
  out->alpha = 255;
  return out;
}

PathPainter::PathPainter(Gui::CDrawContext& context)
    : m_offsetX(context.offset.x), m_offsetY(context.offset.y), m_graphics(context.getGraphics()) {
  if (m_graphics) m_graphics->resetPath();
}

PathPainter::PathPainter(Graphics2D& graphics, double offsetX, double offsetY)
    : m_offsetX(offsetX), m_offsetY(offsetY), m_graphics(&graphics) {
  m_graphics->resetPath();
}

void PathPainter::setLineWidth(float w) {
  if (m_graphics) m_graphics->setLineWidth(w);
}

void PathPainter::setLineColor(const ColorRGBA& c) {
  if (m_graphics) m_graphics->setLineColorRGBA(c.red, c.green, c.blue, c.alpha);
}

void PathPainter::setFillColor(const ColorRGBA& c) {
  if (m_graphics) m_graphics->setFillColorRGBA(c.red, c.green, c.blue, c.alpha);
}

void PathPainter::setLinearGradient(const ViewPoint& p1, const ViewPoint& p2, const ColorRGBA& c1, const ColorRGBA& c2,
                                    float profile) {
  if (m_graphics)
    m_graphics->fillLinearGradient(p1.x + m_offsetX, p1.y + m_offsetY, p2.x + m_offsetX, p2.y + m_offsetY, c1, c2,
                                   profile);
}

void PathPainter::moveTo(float x, float y) {
  if (m_graphics) m_graphics->moveTo(double(x) + m_offsetX, double(y) + m_offsetY);
}

void PathPainter::lineTo(float x, float y) {
  if (m_graphics) m_graphics->lineTo(double(x) + m_offsetX, double(y) + m_offsetY);
}

void PathPainter::lineToPoint(const ViewPoint& p) { lineTo(float(p.x), float(p.y)); }

void PathPainter::closePath() {
  if (m_graphics) m_graphics->closePolygon();
}

void PathPainter::draw(ShapeStyle style, int32_t) {
  if (!m_graphics) return;
  const bool wasEvenOdd = m_graphics->isEvenOddFill();
  m_graphics->setEvenOddFill(true);
  if (style == kShapeFill)
    m_graphics->drawPath(kPathFill);
  else if (style == kShapeStroke)
    m_graphics->drawPath(kPathStroke);
  else
    m_graphics->drawPath(kPathFillAndStroke);
  m_graphics->setEvenOddFill(wasEvenOdd);
}
