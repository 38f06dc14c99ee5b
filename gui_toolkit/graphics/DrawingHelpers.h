// Small helpers shared by controls and displays: the GUI millisecond clock,
// frame-rate independent steps, the skew curve, colour flattening, and
// PathPainter, a front end for drawing outlines through a Graphics2D in a
// draw context's coordinates.
//
// Thread contract: GUI thread, inside draw functions; no locks.
#pragma once

#include "gui_toolkit/graphics/Geometry.h"
#include "gui_toolkit/graphics/Graphics2D.h"

#include <cstdint>

namespace Gui {
class CDrawContext;
}

// Milliseconds of a monotonic clock, wrapping at 2^32 like a 32-bit tick
// counter (about every 49.7 days).
uint32_t GetTickCountMs();

// Fraction of a full step that has passed since *lastTick, where t is the
// length of a full step in units of 60 ms; *lastTick becomes now. The tick
// difference is taken as signed 32-bit, so a wrap of the counter still gives
// the true small difference. Result clamped to 0..1.
float ElapsedFraction(uint32_t* lastTick, float t);
// The same with an explicit "now" (the clock read by ElapsedFraction).
float ElapsedFractionAt(uint32_t* lastTick, float t, uint32_t now);

// Skew curve mapping 0..1 onto a bent 0..1 scale (k < 0 rises quickly near
// 0, k > 0 near 1, k = 0 is the identity).
float ApplySkew(float x, float k);

// The opaque colour a translucent colour shows over black.
ColorRGBA* PremultiplyToOpaque(ColorRGBA* out, const ColorRGBA* in);

// Column coverage (Graphics2D::setColumnCoverage), with hairlines drawn
// as thin bands when asked (Graphics2D::setHairlineStrokes), switched on for
// the scope's lifetime and put back as they were; a null Graphics2D is
// ignored.
class ScopedColumnCoverage {
 public:
  explicit ScopedColumnCoverage(Graphics2D* graphics, bool hairlines = false) : graphics_(graphics) {
    if (!graphics_) return;
    was_ = graphics_->columnCoverage();
    wasHairlines_ = graphics_->hairlineStrokes();
    graphics_->setColumnCoverage(true);
    if (hairlines) graphics_->setHairlineStrokes(true);
  }
  ~ScopedColumnCoverage() {
    if (!graphics_) return;
    graphics_->setColumnCoverage(was_);
    graphics_->setHairlineStrokes(wasHairlines_);
  }
  ScopedColumnCoverage(const ScopedColumnCoverage&) = delete;
  ScopedColumnCoverage& operator=(const ScopedColumnCoverage&) = delete;

 private:
  Graphics2D* graphics_;
  bool was_ = false, wasHairlines_ = false;
};

// Draws outlines into the path of a Graphics2D, adding a coordinate offset.
// It keeps no path of its own: making a painter resets the Graphics2D's
// path, and two painters over one Graphics2D share it.
class PathPainter {
 public:
  // Takes the context's offset and Graphics2D (a context without one gives
  // a painter that draws nothing).
  explicit PathPainter(Gui::CDrawContext& context);
  // The same over a Graphics2D and an offset.
  PathPainter(Graphics2D& graphics, double offsetX, double offsetY);

  void setLineWidth(float w);
  void setLineColor(const ColorRGBA& c);
  void setFillColor(const ColorRGBA& c);
  void setLinearGradient(const ViewPoint& p1, const ViewPoint& p2, const ColorRGBA& c1, const ColorRGBA& c2,
                         float profile);
  void moveTo(float x, float y);
  void lineTo(float x, float y);
  // The point is narrowed to float first, then offset in double.
  void lineToPoint(const ViewPoint& p);
  void closePath();
  // Fills (kShapeFill), strokes (kShapeStroke) or both (any other style)
  // with the even-odd rule; the Graphics2D's rule is restored afterwards
  // and the path stays for a further draw.
  void draw(ShapeStyle style, int32_t unused = 1);

 private:
  double offsetX_;
  double offsetY_;
  Graphics2D* graphics_;
};
