// Graphics2D: buffer, state, clipping, colours, paths and single pixels.
#include "gui_toolkit/graphics/Graphics2D.h"

#include <agg_gamma_functions.h>
#include <agg_rasterizer_outline_aa.h>

#include <algorithm>
#include <cmath>
#include <type_traits>

#include <emmintrin.h>

namespace {

// Integer clip coordinates: truncated toward zero, NaN as 0, clamped so that
// three times the value (the sub-pixel text box) still fits an int.
int clipToInt(double v) {
  // Three times this limit is 805306368, still below 2^31.
  constexpr double kLimit = 268435456.0;  // 2^28
  // NaN is handled first because std::clamp would pass it through, and converting it to int is
  // undefined.
  if (!(v == v)) return 0;
  v = std::clamp(v, -kLimit, kLimit);
  return int(v);
}

// The world transform is exactly none (AGG's own test allows an epsilon).
bool IsExactIdentity(const agg::trans_affine& t) {
  // Being exact lets collectContours leave points untouched and lets fillAndStrokeChains take
  // device coordinates as they come.
  return t.sx == 1.0 && t.shy == 0.0 && t.shx == 0.0 && t.sy == 1.0 && t.tx == 0.0 && t.ty == 0.0;
}

// Rasterizer clip coordinates, in pixels; AGG multiplies them by 256.
double clipToRaster(double v) {
  // 2^22 times 256 is 2^30, which an int holds.
  constexpr double kLimit = 4194304.0;  // 2^22
  if (!(v == v)) return 0.0;
  return std::clamp(v, -kLimit, kLimit);
}

}  // namespace

// Wires the drawing pipeline once: path, coordinate clamp, curve flattening, optional stroker,
// world transform, device clamp. The stages refer to one another, so a change to path_, world_ or
// the stroke settings takes effect at the next draw without rebuilding anything.
Graphics2D::Graphics2D()
    : pixPlain_(rbuf_),
      pixComp_(rbuf_, kCompOpSrcOver),
      pixPre_(rbuf_),
      pixPreComp_(rbuf_, kCompOpSrcOver),
      basePlain_(pixPlain_),
      baseComp_(pixComp_),
      basePre_(pixPre_),
      basePreComp_(pixPreComp_),
      subpixelClip_(1, 1, 0, 0),
      solidPlain_(basePlain_),
      solidComp_(baseComp_),
      gradInterp_(gradMatrix_),
      clampedPath_(path_, kCoordinateLimit),
      curves_(clampedPath_),
      stroke_(curves_),
      fillTrans_(curves_, world_),
      strokeTrans_(stroke_, world_),
      fillPipe_(fillTrans_, kDeviceLimit),
      strokePipe_(strokeTrans_, kDeviceLimit) {
  stroke_.line_cap(agg::round_cap);
  stroke_.line_join(agg::round_join);
  stroke_.width(lineWidth_);
  ras_.filling_rule(agg::fill_non_zero);
  ras_.gamma(agg::gamma_none());
  filterLut_.calculate(agg::image_filter_bilinear(), true);
}

Graphics2D::~Graphics2D() = default;

// Points the context at a caller-owned buffer and puts drawing state back to its defaults. It does
// not touch the current path or the even-odd setting.
void Graphics2D::attach(uint8_t* pixels, uint32_t width, uint32_t height, int32_t stride) {
  const PixelBuffer b = PixelBuffer::make(pixels, width, height, stride);
  if (b.isUsable())
    rbuf_.attach(pixels, width, height, stride);
  else
    rbuf_.attach(nullptr, 0, 0, 0);  // an unusable buffer is drawn as an empty one

  // An AGG base renderer takes its clip box from the pixel format's size when attached, so this
  // must follow the buffer change; otherwise the old size would remain in force.
  basePlain_.attach(pixPlain_);
  baseComp_.attach(pixComp_);
  basePre_.attach(pixPre_);
  basePreComp_.attach(pixPreComp_);
  const int w = int(rbuf_.width());
  const int h = int(rbuf_.height());
  // Sub-pixel text counts three columns per pixel and the box is inclusive, so a width of 100
  // gives 0..297. The inverted box 1, 1, 0, 0 stands for empty.
  subpixelClip_ = (w > 0 && h > 0) ? agg::rect_i(0, 0, 3 * (w - 1), h - 1) : agg::rect_i(1, 1, 0, 0);

  world_.reset();
  setLineWidth(1.0);
  lineColor_ = ColorRGBA(0, 0, 0, scaledAlpha(255));
  fillColor_ = ColorRGBA(255, 255, 255, scaledAlpha(255));
  fillKind_ = 0;
  text_.alignH = 0;
  text_.alignV = 1;
  hiddenRows_ = nullptr;
  setClipBox(0.0, 0.0, double(w), double(h));
  flipGlyphs_ = true;
  setImageFilter(kImageFilterBilinear);
  imageResample_ = kResampleNever;
  masterAlpha_ = 1.0;
  ras_.gamma(agg::gamma_none());
  blendMode_ = kBlendAlpha;
  hairlines_ = false;
  columnCoverage_ = false;
}

void Graphics2D::attachImage(const PixelBuffer& buffer) {
  attach(buffer.pixels, buffer.width, buffer.height, buffer.stride);
}

// Keeps the clip in four forms: the given doubles for getClipBox, an integer pixel box for the
// four base renderers, a box three times as wide for sub-pixel text, and clamped doubles for the
// rasteriser. They are set together here so that the drawing routes agree.
void Graphics2D::setClipBox(double x1, double y1, double x2, double y2) {
  clip_[0] = x1;
  clip_[1] = y1;
  clip_[2] = x2;
  clip_[3] = y2;

  const int ix1 = clipToInt(x1);
  const int iy1 = clipToInt(y1);
  const int ix2 = clipToInt(x2);
  const int iy2 = clipToInt(y2);
  basePlain_.clip_box(ix1, iy1, ix2, iy2);
  // Read back because AGG has sorted the corners and cut the box to the buffer. The box includes
  // its edges: 10..100 on a buffer 100 wide comes back as 10..99.
  agg::rect_i box = basePlain_.clip_box();

  agg::rect_i sub(ix1 * 3, iy1, ix2 * 3, iy2);
  sub.normalize();
  const int w = int(rbuf_.width());
  const int h = int(rbuf_.height());
  if (!(w > 0 && h > 0 && sub.clip(agg::rect_i(0, 0, 3 * (w - 1), h - 1)))) sub = agg::rect_i(1, 1, 0, 0);
  // An empty box is one outside the buffer.
  if (box.x1 > box.x2 || box.y1 > box.y2) box = agg::rect_i(-1, -1, -1, -1);
  // AGG turns a box outside the buffer into 1, 1, 0, 0, which the later x1 > x2 tests recognise as
  // empty.
  basePlain_.clip_box(box.x1, box.y1, box.x2, box.y2);
  baseComp_.clip_box(box.x1, box.y1, box.x2, box.y2);
  basePre_.clip_box(box.x1, box.y1, box.x2, box.y2);
  basePreComp_.clip_box(box.x1, box.y1, box.x2, box.y2);
  subpixelClip_ = sub;

  ras_.reset();
  ras_.clip_box(clipToRaster(x1), clipToRaster(y1), clipToRaster(x2), clipToRaster(y2));
}

// Returns a view of the attached memory, not a copy, so it is valid for as long as the caller's
// pixels are. With no buffer attached the view is empty.
PixelBuffer Graphics2D::surface() const {
  PixelBuffer b;
  if (rbuf_.buf() == nullptr) return b;
  return PixelBuffer::make(const_cast<uint8_t*>(rbuf_.buf()), rbuf_.width(), rbuf_.height(), rbuf_.stride());
}

void Graphics2D::getClipBox(double& x1, double& y1, double& x2, double& y2) const {
  x1 = clip_[0];
  y1 = clip_[1];
  x2 = clip_[2];
  y2 = clip_[3];
}

// Overwrites the whole buffer, whatever the clip box and blend mode are. Master alpha scales the
// alpha byte but not the colour bytes, and bytes between the end of a row and the stride are left
// alone.
void Graphics2D::clearAll(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint8_t pa = scaledAlpha(double(a & 0xFF));
  const unsigned w = rbuf_.width();
  const unsigned h = rbuf_.height();
  for (unsigned y = 0; y < h; ++y) {
    uint8_t* p = rbuf_.row_ptr(int(y));
    for (unsigned x = 0; x < w; ++x, p += 4) {
      // Pixels lie in memory as blue, green, red, alpha, the reverse colour order of ColorRGBA.
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      p[3] = pa;
    }
  }
}

// Moves a point to the centre of its device pixel and returns it in user coordinates: device
// (10.2, 3.9) becomes (10.5, 3.5). The way back relies on setWorldTransform having refused
// matrices that are close to singular.
void Graphics2D::alignPoint(double& x, double& y) const {
  world_.transform(&x, &y);
  x = std::floor(x) + 0.5;
  y = std::floor(y) + 0.5;
  world_.inverse_transform(&x, &y);
}

void Graphics2D::setBlendMode(int32_t mode) {
  // A mode outside the table would index past the operations: it is taken
  // as the default, plain alpha blending.
  if (mode < 0 || mode > kBlendAlpha) mode = kBlendAlpha;
  blendMode_ = mode;
  // Modes at or above the count have no compositing operation; the composite formats then keep the
  // one set last.
  if (mode < Gui::Blend::kCompOpCount) {
    pixComp_.comp_op(unsigned(mode));
    pixPreComp_.comp_op(unsigned(mode));
  }
}

// Multiplies by the master alpha, cuts the fraction and keeps the low byte: 255 at 0.5 gives 127,
// while a product of 300 wraps to 44 instead of stopping at 255.
uint8_t Graphics2D::scaledAlpha(double a) const {
  const double v = a * masterAlpha_;
  // Rejects NaN and values that an int64_t could not hold before the conversion.
  if (!(std::fabs(v) < 9.0e18)) return 0;
  return uint8_t(int64_t(v) & 0xFF);
}

void Graphics2D::setFillColor(ColorRGBA c) {
  // Master alpha is folded in when the colour is set, so changing it later does not affect a
  // colour already stored.
  fillColor_ = ColorRGBA(c.red, c.green, c.blue, scaledAlpha(c.alpha));
  fillKind_ = 0;
}

void Graphics2D::setFillColorRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  setFillColor(ColorRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)));
}

void Graphics2D::noFill() {
  fillColor_ = ColorRGBA(0, 0, 0, 0);
  fillKind_ = 0;
}

void Graphics2D::setLineColor(ColorRGBA c) { lineColor_ = ColorRGBA(c.red, c.green, c.blue, scaledAlpha(c.alpha)); }

void Graphics2D::setLineColorRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  setLineColor(ColorRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)));
}

void Graphics2D::noLine() { lineColor_ = ColorRGBA(0, 0, 0, 0); }

// The width is stored as given, even when unusable, so that strokePath and spanStrokeWidth can
// turn it down when drawing.
void Graphics2D::setLineWidth(double w) {
  lineWidth_ = w;
  // The stroker gets a usable width only; strokePath refuses the others.
  if (std::isfinite(w) && w > 0.0) stroke_.width(std::min(w, kMaxLineWidth));
}

// The rule is held twice, in evenOdd_ for the column renderers and in the rasteriser for the
// scanline route. Both must change together or the same path would fill differently by route.
void Graphics2D::setEvenOddFill(bool evenOdd) {
  evenOdd_ = evenOdd;
  ras_.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
}

// Accepts a matrix whose axes scale by 1/16 to 16 and whose shift is at most 65536; a refused one
// leaves the current transform in place.
bool Graphics2D::setWorldTransform(const agg::trans_affine& t) {
  const double v[6] = {t.sx, t.shy, t.shx, t.sy, t.tx, t.ty};
  // Has to come before the range tests: comparisons with NaN are false, so a NaN entry would slip
  // through them.
  for (double c : v)
    if (!std::isfinite(c)) return false;
  const double ax = std::sqrt(t.sx * t.sx + t.shy * t.shy);
  const double ay = std::sqrt(t.shx * t.shx + t.sy * t.sy);
  // The determinant catches axes of good length that are nearly parallel. Its limit of 1/256 is
  // 1/16 times 1/16, so the smallest allowed uniform scale still passes.
  const double det = t.sx * t.sy - t.shy * t.shx;
  if (ax < 1.0 / 16 || ax > 16.0 || ay < 1.0 / 16 || ay > 16.0 || std::fabs(det) < 1.0 / 256 ||
      std::fabs(t.tx) > 65536.0 || std::fabs(t.ty) > 65536.0)
    return false;
  world_ = t;
  return true;
}

void Graphics2D::resetPath() { path_.remove_all(); }

void Graphics2D::moveTo(double x, double y) { path_.move_to(x, y); }

void Graphics2D::lineTo(double x, double y) { path_.line_to(x, y); }

void Graphics2D::arcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y) {
  path_.arc_to(rx, ry, angle, largeArc, sweep, x, y);
}

// Closes only straight after a vertex, so closing an empty path or closing twice adds no command.
void Graphics2D::closePolygon() {
  if (path_.total_vertices() != 0 && agg::is_vertex(path_.vertices().last_command()))
    path_.end_poly(agg::path_flags_close);
}

// One infinite or NaN vertex rejects the whole path. drawPath asks this before any route runs, so
// the later stages see finite input coordinates.
bool Graphics2D::pathIsDrawable() const {
  const unsigned n = path_.total_vertices();
  for (unsigned i = 0; i < n; ++i) {
    double x, y;
    const unsigned cmd = path_.vertex(i, &x, &y);
    if (agg::is_vertex(cmd) && !(std::isfinite(x) && std::isfinite(y))) return false;
  }
  return true;
}

// AGG's span_gradient with one shortcut. When the interpolator holds the
// same integer x at both ends of a span (an axis across the scanlines, as
// the analyser's vertical fills), every pixel of the span has the same
// gradient coordinate, so its ramp entry is computed once; this is the
// value AGG's per-pixel loop would compute for each pixel of that span.
class GradientSpan {
 public:
  using color_type = agg::rgba8;
  using Generator = agg::span_gradient<agg::rgba8, Graphics2D::GradientInterpolator, Graphics2D::ClampedGradientX,
                                       Graphics2D::GradientRamp>;

  // The gradient's ends are held in sixteenths of a pixel, AGG's gradient unit: 12.5 becomes 200.
  GradientSpan(Graphics2D::GradientInterpolator& interp, Graphics2D::GradientRamp& ramp, double d1, double d2)
      : gen_(interp, func_, ramp, d1, d2),
        interp_(interp),
        ramp_(ramp),
        d1_(agg::iround(d1 * double(agg::gradient_subpixel_scale))),
        d2_(agg::iround(d2 * double(agg::gradient_subpixel_scale))) {}
  void prepare() {}
  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    constexpr double kScale = double(Graphics2D::GradientInterpolator::subpixel_scale);
    double x1 = x + 0.5, y1 = y + 0.5;
    interp_.transformer().transform(&x1, &y1);
    double x2 = x + 0.5 + len, y2 = y + 0.5;
    interp_.transformer().transform(&x2, &y2);
    // The interpolator steps between these two rounded ends, so equal ends mean that x does not
    // change inside the span. The comparison has to use the rounded integers to match AGG's own
    // result.
    const int ix = agg::iround(x1 * kScale);
    if (ix != agg::iround(x2 * kScale)) {
      gen_.generate(span, x, y, len);
      return;
    }
    // Coinciding gradient ends would divide by zero; a length of 1 makes a hard step instead.
    int dd = d2_ - d1_;
    if (dd < 1) dd = 1;
    int d = Graphics2D::ClampedGradientX::calculate(ix >> Generator::downscale_shift, 0, d2_);
    // With 256 entries and ends at 0 and 160 (10 pixels), a distance of 80 gives 80 * 256 / 160 =
    // entry 128. The clamp afterwards extends the end colours beyond the gradient.
    d = ((d - d1_) * int(Graphics2D::GradientRamp::size())) / dd;
    d = std::clamp(d, 0, int(Graphics2D::GradientRamp::size()) - 1);
    std::fill(span, span + len, ramp_[unsigned(d)]);
  }

 private:
  Graphics2D::ClampedGradientX func_;
  // AGG's generator keeps pointers to func_, the ramp and the interpolator, so a copied
  // GradientSpan would still point into the original.
  Generator gen_;
  Graphics2D::GradientInterpolator& interp_;
  const Graphics2D::GradientRamp& ramp_;
  int d1_;
  int d2_;
};

// Copies path_ as device points into spanPoints_ (x, y pairs) and one record per contour into
// spanContours_. False means that the path contains a curve, and the caller must leave the drawing
// to the AGG pipeline, which flattens curves. Both vectors are overwritten by each call.
bool Graphics2D::collectContours() {
  const agg::trans_affine& t = world_;
  const bool identity = IsExactIdentity(t);
  constexpr auto clamp = ClampedPath::clamp;
  spanPoints_.clear();
  spanContours_.clear();
  const unsigned n = path_.total_vertices();
  for (unsigned i = 0; i < n; ++i) {
    double x, y;
    const unsigned cmd = path_.vertex(i, &x, &y);
    if (agg::is_end_poly(cmd)) {
      if (!spanContours_.empty() && agg::is_closed(cmd)) spanContours_.back().closed = true;
      continue;
    }
    if (!agg::is_vertex(cmd)) continue;
    if (agg::is_curve(cmd)) return false;
    // The clamps and transform of the fill pipeline; without a transform the
    // device clamp, wider than the first, keeps the values as they are.
    x = clamp(x, kCoordinateLimit);
    y = clamp(y, kCoordinateLimit);
    static_assert(kDeviceLimit >= kCoordinateLimit);
    if (!identity) {
      t.transform(&x, &y);
      x = clamp(x, kDeviceLimit);
      y = clamp(y, kDeviceLimit);
    }
    // A line without a move starts its contour where the last one began.
    if (agg::is_move_to(cmd) || spanContours_.empty()) spanContours_.push_back({spanPoints_.size() / 2, 0, false});
    spanPoints_.push_back(x);
    spanPoints_.push_back(y);
    ++spanContours_.back().count;
  }
  // A contour that ends where it began is an outline all round, closed or
  // not.
  for (SpanContour& c : spanContours_) {
    // Start counts points, not doubles, hence the factor 2. The points (0,0), (10,0), (10,10),
    // (0,0) are marked closed without a close command; a contour of two points is not, even if
    // they coincide.
    const double* xy = &spanPoints_[2 * c.start];
    if (c.count > 2 && xy[0] == xy[2 * (c.count - 1)] && xy[1] == xy[2 * (c.count - 1) + 1]) c.closed = true;
  }
  return true;
}

// Points the span renderer at the buffer and clip for one drawing. False means that nothing can be
// visible, so callers report the shape as done instead of trying the slower route.
bool Graphics2D::prepareSpans() {
  const agg::rect_i& box = basePlain_.clip_box();
  if (rbuf_.buf() == nullptr || box.x1 > box.x2 || box.y1 > box.y2) return false;
  spans_.setTarget(rbuf_.row_ptr(0), rbuf_.stride(), box);
  // The clip box as the scanline rasteriser takes it.
  spans_.setClip(clipToRaster(clip_[0]), clipToRaster(clip_[1]), clipToRaster(clip_[2]), clipToRaster(clip_[3]));
  if (hiddenRows_ != nullptr) spans_.setHidden(hiddenRows_, hiddenX0_, hiddenCount_);
  return true;
}

// Translates the current colour or gradient into the span renderer's terms: one packed pixel, or a
// packed ramp plus an affine function that gives the ramp index at a pixel centre.
ColumnSpanRenderer::Paint Graphics2D::spanPaint(Paint paint) {
  ColumnSpanRenderer::Paint p;
  p.evenOdd = evenOdd_;
  if (paint != Paint::Gradient) {
    const ColorRGBA c = paint == Paint::Fill ? fillColor_ : lineColor_;
    p.colour = Gui::Blend::PlainAlphaBlender::packColor(c.red, c.green, c.blue, c.alpha);
    return p;
  }
  // The ramp is packed once after a change and reused by later fills.
  if (rampChanged_) {
    for (unsigned i = 0; i < GradientRamp::size(); ++i) {
      const agg::rgba8& c = ramp_.entries[i];
      rampPixels_[i] = Gui::Blend::PlainAlphaBlender::packColor(c.r, c.g, c.b, c.a);
    }
    rampChanged_ = false;
  }
  // The gradient span's ramp index: the pixel centre's distance along the
  // axis in 1/16 pixel, d (rounded), then (d - d1) 256 / (d2 - d1); as an
  // affine function of the centre.
  const int d1 = agg::iround(gradD1_ * double(agg::gradient_subpixel_scale));
  const int d2 = agg::iround(gradD2_ * double(agg::gradient_subpixel_scale));
  // With ends at 0 and 160 sixteenths this is 1.6 entries per sixteenth, so an unscaled axis moves
  // 25.6 entries per pixel and reaches 256 after 10 pixels. The minimum of 1 matches GradientSpan.
  const double scale = double(GradientRamp::size()) / double(std::max(1, d2 - d1));
  const double sub = double(agg::gradient_subpixel_scale);
  const agg::trans_affine& m = gradMatrix_;
  p.ramp = rampPixels_;
  p.ax = m.sx * sub * scale;
  p.ay = m.shx * sub * scale;
  // Half a step of 1/256 pixel equals 1/32 of a sixteenth. Adding it reproduces the rounding to
  // 1/256 pixel that comes before the cut to sixteenths.
  p.a0 = (m.tx * sub + 1.0 / 32.0 - double(d1)) * scale;
  return p;
}

namespace {

// The contour's points all on one vertical (x, ymin .. ymax): an outline
// without width.
bool Upright(const double* xy, int n, double (&line)[4]) {
  // The result is laid out as two points, (x, lowest y) and (x, highest y), so that strokeSpans
  // can pass it on as a chain.
  line[0] = line[2] = xy[0];
  line[1] = line[3] = xy[1];
  for (int i = 1; i < n; ++i) {
    if (xy[2 * i] != xy[0] || !std::isfinite(xy[2 * i + 1])) return false;
    line[1] = std::min(line[1], xy[2 * i + 1]);
    line[3] = std::max(line[3], xy[2 * i + 1]);
  }
  return std::isfinite(xy[0]);
}

}  // namespace

// Fills through the column span renderer when the path is one contour of three or more points that
// splits into two chains. True means that no further drawing is needed, also when nothing was
// visible; false sends fillPath to the general pipeline.
bool Graphics2D::fillSpans(Paint paint) {
  if (!collectContours() || spanContours_.size() != 1 || spanContours_[0].count < 3) return false;
  double line[4];
  if (Upright(spanPoints_.data(), spanContours_[0].count, line)) return true;  // no area
  if (!ColumnSpanRenderer::splitMonotone(spanPoints_.data(), spanContours_[0].count, spanFirst_, spanSecond_))
    return false;
  if (!prepareSpans()) return true;
  const ColumnSpanRenderer::Chain a{spanFirst_.data(), int(spanFirst_.size() / 2)};
  const ColumnSpanRenderer::Chain b{spanSecond_.data(), int(spanSecond_.size() / 2)};
  return spans_.fill(a, b, spanPaint(paint));
}

// Strokes the contours as bands around chains, in two passes: the first checks that each contour
// can be drawn, the second draws. Without the first, a contour refused halfway would make
// strokePath draw the earlier ones a second time.
bool Graphics2D::strokeSpans(double deviceWidth) {
  if (!collectContours() || spanContours_.empty()) return false;
  // Every contour first: the stroke is drawn whole or not at all. An open
  // one must run one way (reversed into spanFirst_ when it runs leftwards),
  // a closed one split into its two chains.
  double line[4];
  for (const SpanContour& c : spanContours_) {
    const double* xy = &spanPoints_[2 * c.start];
    if (c.closed) {
      if (!Upright(xy, c.count, line) && !ColumnSpanRenderer::splitMonotone(xy, c.count, spanFirst_, spanSecond_))
        return false;
    } else if (!ColumnSpanRenderer::isChain({xy, c.count})) {
      // Reverses whole points: y stays behind its x while the order of the pairs is turned round.
      spanFirst_.clear();
      for (int i = c.count - 1; i >= 0; --i) {
        spanFirst_.push_back(xy[2 * i]);
        spanFirst_.push_back(xy[2 * i + 1]);
      }
      if (c.count < 2 || !ColumnSpanRenderer::isChain({spanFirst_.data(), c.count})) return false;
    }
  }
  if (!prepareSpans()) return true;
  const ColumnSpanRenderer::Paint paint = spanPaint(Paint::Line);
  const double half = 0.5 * deviceWidth;
  for (const SpanContour& c : spanContours_) {
    const double* xy = &spanPoints_[2 * c.start];
    if (c.closed && Upright(xy, c.count, line)) {
      // Around an outline without width the stroke is the line's band.
      spans_.stroke({line, 2}, half, paint);
    } else if (c.closed) {
      // Split again because spanFirst_ and spanSecond_ are shared by the contours and hold
      // whatever the checking pass wrote last.
      ColumnSpanRenderer::splitMonotone(xy, c.count, spanFirst_, spanSecond_);
      spans_.stroke({spanFirst_.data(), int(spanFirst_.size() / 2)}, half, paint);
      spans_.stroke({spanSecond_.data(), int(spanSecond_.size() / 2)}, half, paint);
    } else if (ColumnSpanRenderer::isChain({xy, c.count})) {
      spans_.stroke({xy, c.count}, half, paint);
    } else {
      spanFirst_.clear();
      for (int i = c.count - 1; i >= 0; --i) {
        spanFirst_.push_back(xy[2 * i]);
        spanFirst_.push_back(xy[2 * i + 1]);
      }
      spans_.stroke({spanFirst_.data(), c.count}, half, paint);
    }
  }
  return true;
}

// Draws a closed outline's fill and thin stroke in one pass. False leaves both to drawPath, which
// then fills and strokes separately.
bool Graphics2D::fillAndStrokeSpans(Paint paint, double deviceWidth) {
  if (!collectContours() || spanContours_.size() != 1 || spanContours_[0].count < 3 || !spanContours_[0].closed)
    return false;
  double line[4];
  // An outline without area has nothing to fill, so it goes to the separate stroke, which draws it
  // as a line.
  if (Upright(spanPoints_.data(), spanContours_[0].count, line)) return false;
  if (!ColumnSpanRenderer::splitMonotone(spanPoints_.data(), spanContours_[0].count, spanFirst_, spanSecond_))
    return false;
  if (!prepareSpans()) return true;
  const ColumnSpanRenderer::Chain a{spanFirst_.data(), int(spanFirst_.size() / 2)};
  const ColumnSpanRenderer::Chain b{spanSecond_.data(), int(spanSecond_.size() / 2)};
  return spans_.fillAndStroke(a, b, spanPaint(paint), 0.5 * deviceWidth, spanPaint(Paint::Line));
}

// Takes ready-made chains instead of path_. Since they bypass the transform, the world matrix must
// be exactly the identity and the points must already be device pixels. On false nothing has been
// set up, or the span renderer declined, and the caller has to draw the shape another way.
bool Graphics2D::fillAndStrokeChains(const ColumnSpanRenderer::Chain& a, const ColumnSpanRenderer::Chain& b) {
  const double w = fillColor_.alpha != 0 && IsExactIdentity(world_) ? spanStrokeWidth() : 0.0;
  if (!(w > 0.0) || !ColumnSpanRenderer::isChain(a) || !ColumnSpanRenderer::isChain(b)) return false;
  if (!prepareSpans()) return true;
  return spans_.fillAndStroke(a, b, spanPaint(fillKind_ == 1 ? Paint::Gradient : Paint::Fill), 0.5 * w,
                              spanPaint(Paint::Line));
}

// Returns the stroke width in device pixels if the one-pass span route may be used, else 0. That
// route needs column coverage, hairlines, plain alpha blending, a visible line colour and a width
// of at most one device pixel. NaN fails the test for being above 0.
double Graphics2D::spanStrokeWidth() const {
  if (!columnCoverage_ || !hairlines_ || blendMode_ != kBlendAlpha || lineColor_.alpha == 0 || !(lineWidth_ > 0.0) ||
      !std::isfinite(lineWidth_))
    return 0.0;
  const double w = toDeviceLength(std::min(lineWidth_, kMaxLineWidth));
  return w <= 1.0 ? w : 0.0;
}

// Draws a vertex source through per-column coverage. True also covers a clip that leaves nothing
// to draw; false comes before a pixel is touched, so renderPipeline can start over with the
// scanline rasteriser.
template <class VertexSource>
bool Graphics2D::renderColumns(VertexSource& vs, Paint paint) {
  // The shape's exact coverage gathered per column, then its runs of covers
  // blended column by column: a gradient's colours a run at a time, as the
  // gradient span computes them.
  double x1 = clipToRaster(clip_[0]), y1 = clipToRaster(clip_[1]);
  double x2 = clipToRaster(clip_[2]), y2 = clipToRaster(clip_[3]);
  if (!ColumnCells::ClipToBox(basePlain_.clip_box(), x1, y1, x2, y2)) return true;
  columns_.reset(x1, y1, x2, y2);
  columns_.addPath(vs);
  if (!columns_.rasterize()) return false;
  const bool plain = blendMode_ == kBlendAlpha;
  if (paint == Paint::Gradient) {
    GradientSpan span(gradInterp_, ramp_, gradD1_, gradD2_);
    columns_.sweep(evenOdd_, [&](int x, int y, int len, const agg::int8u* covers) {
      // The scratch row of colours grows to the longest run met and is not shrunk, so later runs
      // need no allocation.
      if (columnColours_.size() < size_t(len)) columnColours_.resize(size_t(len));
      agg::rgba8* colours = columnColours_.data();
      // The generator works along x while this run goes down a column, so it is asked for one
      // pixel at a time.
      for (int i = 0; i < len; ++i) span.generate(colours + i, x, y + i, 1);
      if (plain)
        basePlain_.blend_color_vspan(x, y, len, colours, covers, agg::cover_full);
      else
        baseComp_.blend_color_vspan(x, y, len, colours, covers, agg::cover_full);
    });
    return true;
  }
  const ColorRGBA c = paint == Paint::Fill ? fillColor_ : lineColor_;
  const agg::rgba8 colour(c.red, c.green, c.blue, c.alpha);
  columns_.sweep(evenOdd_, [&](int x, int y, int len, const agg::int8u* covers) {
    if (plain)
      basePlain_.blend_solid_vspan(x, y, len, colour, covers);
    else
      baseComp_.blend_solid_vspan(x, y, len, colour, covers);
  });
  return true;
}

// The general route, for any blend mode and for paths the span routes turn down. Column coverage
// is tried first if enabled, then AGG's scanlines. Plain alpha goes through the plain renderer,
// other modes through the compositing one.
template <class VertexSource>
void Graphics2D::renderPipeline(VertexSource& vs, Paint paint) {
  ras_.reset();
  if (columnCoverage_ && renderColumns(vs, paint)) return;
  ras_.add_path(vs);
  const bool plain = blendMode_ == kBlendAlpha;
  if (paint == Paint::Gradient) {
    GradientSpan span(gradInterp_, ramp_, gradD1_, gradD2_);
    if (plain)
      agg::render_scanlines_aa(ras_, sl_, basePlain_, alloc_, span);
    else
      agg::render_scanlines_aa(ras_, sl_, baseComp_, alloc_, span);
    return;
  }
  const ColorRGBA c = paint == Paint::Fill ? fillColor_ : lineColor_;
  const agg::rgba8 colour(c.red, c.green, c.blue, c.alpha);
  if (plain) {
    solidPlain_.color(colour);
    agg::render_scanlines(ras_, sl_, solidPlain_);
  } else {
    solidComp_.color(colour);
    agg::render_scanlines(ras_, sl_, solidComp_);
  }
}

// Tries the cheapest route first; fillSpans handles plain alpha blending only, hence the test on
// the blend mode.
void Graphics2D::fillPath(Paint paint) {
  if (columnCoverage_ && blendMode_ == kBlendAlpha && fillSpans(paint)) return;
  renderPipeline(fillPipe_, paint);
}

void Graphics2D::strokePath() {
  // The negated comparison turns away NaN along with zero and negative widths.
  if (lineColor_.alpha == 0 || !(lineWidth_ > 0.0) || !std::isfinite(lineWidth_)) return;
  if (hairlines_ && blendMode_ == kBlendAlpha) {
    // Measured in device pixels, since the transform can make a thin user width thick. Up to one
    // pixel takes a hairline route; wider lines go through the full stroker.
    const double w = toDeviceLength(std::min(lineWidth_, kMaxLineWidth));
    if (w <= 1.0) {
      if (columnCoverage_ && strokeSpans(w)) return;
      strokeHairlines(w);
      return;
    }
  }
  renderPipeline(strokePipe_, Paint::Line);
}

void Graphics2D::strokeHairlines(double deviceWidth) {
  // Setting the width rebuilds AGG's coverage profile, so the last one is kept while the width
  // stays the same.
  if (deviceWidth != hairWidth_) {
    hairProfile_.width(deviceWidth);
    hairWidth_ = deviceWidth;
  }
  using Renderer = agg::renderer_outline_aa<BasePlain>;
  Renderer renderer(basePlain_, hairProfile_);
  renderer.color(agg::rgba8(lineColor_.red, lineColor_.green, lineColor_.blue, lineColor_.alpha));
  // Segments are cut to the clip box (with a margin for the profile) before
  // they are walked, so a far-away vertex costs nothing.
  const agg::rect_i& box = basePlain_.clip_box();
  if (box.x1 > box.x2 || box.y1 > box.y2) return;
  // The integer box includes its last pixel, so +3 is the pixel's far edge plus the same margin of
  // 2 as on the near side.
  renderer.clip_box(double(box.x1) - 2.0, double(box.y1) - 2.0, double(box.x2) + 3.0, double(box.y2) + 3.0);
  agg::rasterizer_outline_aa<Renderer> lines(renderer);
  lines.line_join(agg::outline_no_join);
  lines.round_cap(false);
  // The fill pipe supplies the flattened and transformed centre line; the width comes from the
  // profile, so the stroker must not be in the chain.
  lines.add_path(fillPipe_);
}

// Draws the current path and keeps it, so the same path can be drawn again in another mode. A
// transparent fill or line colour skips that part.
void Graphics2D::drawPath(PathDrawMode mode) {
  ras_.reset();
  if (!pathIsDrawable()) return;
  switch (mode) {
    case kPathFill:
      if (fillColor_.alpha != 0) fillPath(fillKind_ == 1 ? Paint::Gradient : Paint::Fill);
      break;
    case kPathStroke: strokePath(); break;
    case kPathFillAndStroke: {
      // Column coverage draws an outline and its stroke in one pass.
      const Paint paint = fillKind_ == 1 ? Paint::Gradient : Paint::Fill;
      const double w = fillColor_.alpha != 0 ? spanStrokeWidth() : 0.0;
      if (w > 0.0 && fillAndStrokeSpans(paint, w)) break;
      // The fill goes first so that the stroke lies on top of it.
      if (fillColor_.alpha != 0) fillPath(paint);
      strokePath();
      break;
    }
    case kPathFillWithLineColor:
      if (lineColor_.alpha != 0) fillPath(Paint::Line);
      break;
    default: break;
  }
}

namespace {

// The open range of positions v whose truncation toward zero lies in
// low..high: below `low` for a positive low only v >= low truncates to it
// or more, at or under zero everything above low - 1 does (and the same
// mirrored for high).
void TruncationRange(int low, int high, double& from, double& to) {
  // Low 0 gives an open bound of -1, because -0.5 truncates to 0; low 5 gives the largest double
  // below 5, so exactly 5 is accepted. High 9 gives 10, because 9.9 truncates to 9.
  from = low > 0 ? std::nextafter(double(low), -HUGE_VAL) : double(low) - 1.0;
  to = high < 0 ? std::nextafter(double(high), HUGE_VAL) : double(high) + 1.0;
}

}  // namespace

// Prepares repeated plotting of one colour. Alpha and cover merge into a single mixing alpha: 128
// with cover 128 gives 128 * 129 / 256 = 64, and 255 with 255 stays 255.
PixelPlotter::PixelPlotter(agg::rendering_buffer& rows, const agg::rect_i& clip, ColorRGBA c, unsigned cover)
    : colour_(Gui::Blend::PlainAlphaBlender::packColor(c.red, c.green, c.blue, 255)),
      mix_(colour_, (c.alpha * (cover + 1)) >> 8) {
  const unsigned alpha = mix_.alpha();
  // An effective alpha of 0 leaves every pixel as it is: nothing to plot.
  if (alpha == 0 || clip.x1 > clip.x2 || clip.y1 > clip.y2 || rows.buf() == nullptr) return;
  firstRow_ = rows.row_ptr(0);
  stride_ = rows.stride();
  // Precomputed limits let a position be tested as a double, before conversion, so values too
  // large for an int cannot reach the cast.
  TruncationRange(clip.x1, clip.x2, lowX_, highX_);
  TruncationRange(clip.y1, clip.y2, lowY_, highY_);
  box_ = clip;
  opaque_ = alpha == 255;
}

// Starts counting how often each pixel of the clip box is hit. Calls run in the order begin,
// addPoints as often as needed, flush; pixels change only in flush. The box and colour are copied,
// so the target buffer must stay attached until then.
void PixelTally::begin(const PixelPlotter& pixels) {
  pixels_ = pixels;
  width_ = height_ = 0;
  // A plotter that lets nothing through touches no count.
  if (pixels.firstRow_ == nullptr) return;
  width_ = pixels.box_.x2 - pixels.box_.x1 + 1;
  height_ = pixels.box_.y2 - pixels.box_.y1 + 1;
  const size_t cells = size_t(width_) * size_t(height_);
  // Existing counts are not cleared here: flush zeroes those it uses. A begin without a flush in
  // between would inherit old hits.
  if (counts_.size() < cells) counts_.assign(cells, 0);
  if (pixels.opaque_) return;
  // Colour and mixing alpha fully determine the table, so it is rebuilt only when one of them
  // differs from last time.
  const uint64_t key = uint64_t(pixels.colour_) << 32 | pixels.mix_.alpha();
  if (key == repeatsFor_) return;
  // Table k holds the result of k + 1 blends: 256 byte values for each of four channels, 1024
  // bytes in all.
  repeats_.resize(size_t(kTabled) * 4 * 256);
  uint8_t* once = repeats_.data();
  for (uint32_t v = 0; v < 256; ++v) {
    // Each channel of a pixel blends on its own: all four at value v.
    const uint32_t blended = pixels.mix_.mix(v * 0x01010101u);
    for (uint32_t c = 0; c < 4; ++c) once[c * 256 + v] = uint8_t(blended >> (8 * c));
  }
  // One more blend is a lookup in the first table with the previous table's result, which keeps
  // the byte rounding of blending one hit after another.
  for (uint32_t k = 1; k < kTabled; ++k) {
    const uint8_t* before = repeats_.data() + size_t(k - 1) * 1024;
    uint8_t* after = repeats_.data() + size_t(k) * 1024;
    for (uint32_t c = 0; c < 4; ++c)
      for (uint32_t v = 0; v < 256; ++v) after[c * 256 + v] = once[c * 256 + before[c * 256 + v]];
  }
  repeatsFor_ = key;
}

void PixelTally::addPoints(const float* xs, const float* ys, int32_t count) {
  // Held in locals: the count stores could alias the members.
  const PixelPlotter p = pixels_;
  uint8_t* const counts = counts_.data();
  const size_t width = size_t(width_);
  for (int32_t i = 0; i < count; ++i) {
    int x = 0, y = 0;
    if (!p.cellOf(double(xs[i]), double(ys[i]), x, y)) continue;
    uint8_t& c = counts[size_t(y - p.box_.y1) * width + size_t(x - p.box_.x1)];
    // Stops at 255 without a branch; a wrap to 0 would make the most heavily hit pixel vanish.
    c = uint8_t(c + (c != 255));
  }
}

// Blends the gathered hits into the buffer, visiting each pixel once however many points fell on
// it, and leaves the counts at zero for the next begin.
void PixelTally::flush() {
  const PixelPlotter p = pixels_;
  // Cleared at once, so a second flush without a begin does nothing.
  pixels_ = PixelPlotter();
  if (p.firstRow_ == nullptr) return;
  const uint8_t* const repeats = repeats_.data();
  for (int32_t row = 0; row < height_; ++row) {
    uint8_t* counts = counts_.data() + size_t(row) * size_t(width_);
    uint8_t* pixels = p.firstRow_ + ptrdiff_t(p.box_.y1 + row) * p.stride_ + 4 * ptrdiff_t(p.box_.x1);
    for (int32_t col = 0; col < width_; ++col) {
      // Eight empty counts at a time.
      if ((col & 7) == 0 && col + 8 <= width_) {
        uint64_t eight;
        std::memcpy(&eight, counts + col, 8);
        if (eight == 0) {
          // Seven here plus the loop's own step land on the next multiple of 8, which keeps the
          // test above aligned.
          col += 7;
          continue;
        }
      }
      uint32_t times = counts[col];
      if (times == 0) continue;
      counts[col] = 0;
      uint8_t* px = pixels + 4 * ptrdiff_t(col);
      // Hits with an opaque colour all give the same pixel, so the number of hits does not matter.
      if (p.opaque_) {
        std::memcpy(px, &p.colour_, 4);
        continue;
      }
      uint8_t b = px[0], g = px[1], r = px[2], a = px[3];
      // A count beyond the tables is taken in portions: kTabled + 3 hits look up the last table,
      // then the one for 3.
      while (times > 0) {
        const uint32_t k = std::min(times, kTabled);
        const uint8_t* t = repeats + size_t(k - 1) * 1024;
        b = t[b];
        g = t[256 + g];
        r = t[512 + r];
        a = t[768 + a];
        times -= k;
      }
      px[0] = b;
      px[1] = g;
      px[2] = r;
      px[3] = a;
    }
  }
}

// Gives the plotter the same alpha and cover that blendPixel uses. Clip box and master alpha are
// read now, so later changes to them do not reach a plotter already made.
PixelPlotter Graphics2D::pixelPlotter(ColorRGBA c) {
  if (c.alpha == 0) return PixelPlotter();
  return PixelPlotter(rbuf_, basePlain_.clip_box(), c, scaledAlpha(c.alpha));
}

void Graphics2D::blendPixel(double x, double y, ColorRGBA c) {
  const unsigned cover = scaledAlpha(c.alpha);
  // Positions that do not fit an int lie outside every surface.
  constexpr double kIntRange = 2147483648.0;
  // Tested before the casts, which would be undefined for such values; written so that NaN also
  // returns.
  if (!(x > -kIntRange && x < kIntRange && y > -kIntRange && y < kIntRange)) return;
  // Truncation toward zero puts -0.5 in pixel 0, the same rule TruncationRange encodes for the
  // plotter.
  const int ix = int(x);
  const int iy = int(y);
  if (!basePlain_.inbox(ix, iy) || c.alpha == 0) return;
  uint8_t* p = rbuf_.row_ptr(iy) + 4 * ix;
  Gui::Blend::PlainAlphaBlender::blend_pix(p, c.red, c.green, c.blue, c.alpha, cover);
}
