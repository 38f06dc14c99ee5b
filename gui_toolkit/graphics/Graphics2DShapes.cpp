// Graphics2D: one-call shapes and linear gradient fills.
#include "gui_toolkit/graphics/Graphics2D.h"

#include <agg_bezier_arc.h>
#include <agg_rounded_rect.h>

#include <algorithm>
#include <cmath>

namespace {

double clampFinite(double v, double limit) { return std::clamp(v, -limit, limit); }

// NaN becomes 0; used where a gradient must still be set up.
double clampOrZero(double v, double limit) { return v == v ? clampFinite(v, limit) : 0.0; }

// Channel blend of the ramp: x1 + floor((x2 - x1) * ik / 256).
agg::rgba8 blendColours(ColorRGBA c1, ColorRGBA c2, int ik) {
  auto mix = [ik](int a, int b) { return agg::int8u(a + (((b - a) * ik) >> 8)); };
  return agg::rgba8(mix(c1.red, c2.red), mix(c1.green, c2.green), mix(c1.blue, c2.blue), mix(c1.alpha, c2.alpha));
}

agg::rgba8 toAgg(ColorRGBA c) { return agg::rgba8(c.red, c.green, c.blue, c.alpha); }

}  // namespace

void Graphics2D::line(double x1, double y1, double x2, double y2) {
  resetPath();
  moveTo(x1, y1);
  lineTo(x2, y2);
  ras_.reset();
  if (pathIsDrawable()) strokePath();
}

void Graphics2D::rectangle(double x1, double y1, double x2, double y2) {
  resetPath();
  moveTo(x1, y1);
  lineTo(x2, y1);
  lineTo(x2, y2);
  lineTo(x1, y2);
  closePolygon();
  drawPath(kPathFillAndStroke);
}

void Graphics2D::roundedRect(double x1, double y1, double x2, double y2, double r) {
  resetPath();
  // AGG's corner arcs step by an angle derived from the radius: a NaN or
  // huge radius would make that step 0 or NaN and never finish. Such a
  // shape draws nothing; finite values are clamped to the path limit.
  if (!(std::isfinite(x1) && std::isfinite(y1) && std::isfinite(x2) && std::isfinite(y2) && std::isfinite(r))) {
    ras_.reset();
    return;
  }
  agg::rounded_rect rr(clampFinite(x1, kCoordinateLimit), clampFinite(y1, kCoordinateLimit),
                       clampFinite(x2, kCoordinateLimit), clampFinite(y2, kCoordinateLimit),
                       clampFinite(r, kCoordinateLimit));
  rr.normalize_radius();
  const double vx = world_.sx + world_.shx;
  const double vy = world_.shy + world_.sy;
  rr.approximation_scale(1.4142136 * std::sqrt(vx * vx + vy * vy));
  path_.concat_path(rr);
  drawPath(kPathFillAndStroke);
}

void Graphics2D::ellipse(double cx, double cy, double rx, double ry) {
  resetPath();
  agg::bezier_arc arc(cx, cy, rx, ry, 0.0, 2.0 * agg::pi);
  path_.concat_path(arc);
  closePolygon();
  drawPath(kPathFillAndStroke);
}

void Graphics2D::buildTwoColourRamp(ColorRGBA c1, ColorRGBA c2, double profile) {
  // A profile outside -1..1 would put the blend zone outside the ramp;
  // NaN counts as the usual 1.0.
  if (!(profile == profile)) profile = 1.0;
  profile = std::clamp(profile, -1.0, 1.0);
  rampChanged_ = true;
  ramp3Valid_ = false;
  const int h = int(127.0 * profile);
  const int start = 128 - h;
  int end = 128 + h;
  if (end <= start) end = start + 1;
  const double step = 256.0 / double(end - start);
  for (int i = 0; i < 256; ++i) {
    if (i < start)
      ramp_.entries[i] = toAgg(c1);
    else if (i < end)
      ramp_.entries[i] = blendColours(c1, c2, int(double(i - start) * step + 0.5));
    else
      ramp_.entries[i] = toAgg(c2);
  }
}

void Graphics2D::setGradientGeometry(double x1, double y1, double x2, double y2) {
  x1 = clampOrZero(x1, kGradientLimit);
  y1 = clampOrZero(y1, kGradientLimit);
  x2 = clampOrZero(x2, kGradientLimit);
  y2 = clampOrZero(y2, kGradientLimit);
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  gradMatrix_.reset();
  gradMatrix_ *= agg::trans_affine_rotation(std::atan2(dy, dx));
  gradMatrix_ *= agg::trans_affine_translation(x1, y1);
  gradMatrix_ *= world_;
  gradMatrix_.invert();
  gradD1_ = 0.0;
  gradD2_ = std::sqrt(dx * dx + dy * dy);
  fillKind_ = 1;
  fillColor_ = ColorRGBA(0, 0, 0, 255);
}

void Graphics2D::fillLinearGradient(double x1, double y1, double x2, double y2, ColorRGBA c1, ColorRGBA c2,
                                    double profile) {
  c1.alpha = scaledAlpha(c1.alpha);
  c2.alpha = scaledAlpha(c2.alpha);
  buildTwoColourRamp(c1, c2, profile);
  setGradientGeometry(x1, y1, x2, y2);
}

void Graphics2D::fillLinearGradient3(double x1, double y1, double x2, double y2, ColorRGBA c1, ColorRGBA c2,
                                     ColorRGBA c3) {
  c1.alpha = scaledAlpha(c1.alpha);
  c2.alpha = scaledAlpha(c2.alpha);
  c3.alpha = scaledAlpha(c3.alpha);
  // The same three colours as last time leave the ramp as it is.
  const ColorRGBA key[3] = {c1, c2, c3};
  if (ramp3Valid_ && std::equal(key, key + 3, ramp3Key_)) {
    setGradientGeometry(x1, y1, x2, y2);
    return;
  }
  std::copy(key, key + 3, ramp3Key_);
  ramp3Valid_ = true;
  rampChanged_ = true;
  for (int i = 0; i < 128; ++i) ramp_.entries[i] = blendColours(c1, c2, int(double(i) / 127.0 * 256.0 + 0.5));
  for (int i = 128; i < 256; ++i) ramp_.entries[i] = blendColours(c2, c3, int(double(i - 128) / 127.0 * 256.0 + 0.5));
  setGradientGeometry(x1, y1, x2, y2);
}

ColorRGBA Graphics2D::getFillRampEntry(unsigned i) const {
  const agg::rgba8& c = ramp_.entries[std::min(i, 255u)];
  return ColorRGBA(c.r, c.g, c.b, c.a);
}
