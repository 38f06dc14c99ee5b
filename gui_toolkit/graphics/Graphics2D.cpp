// Graphics2D: buffer, state, clipping, colours, paths and single pixels.
#include "gui_toolkit/graphics/Graphics2D.h"

#include "gui_toolkit/graphics/ThinBand.h"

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
  constexpr double kLimit = 268435456.0;  // 2^28
  if (!(v == v)) return 0;
  v = std::clamp(v, -kLimit, kLimit);
  return int(v);
}

// The world transform is exactly none (AGG's own test allows an epsilon).
bool IsExactIdentity(const agg::trans_affine& t) {
  return t.sx == 1.0 && t.shy == 0.0 && t.shx == 0.0 && t.sy == 1.0 && t.tx == 0.0 && t.ty == 0.0;
}

// Rasterizer clip coordinates, in pixels; AGG multiplies them by 256.
double clipToRaster(double v) {
  constexpr double kLimit = 4194304.0;  // 2^22
  if (!(v == v)) return 0.0;
  return std::clamp(v, -kLimit, kLimit);
}

}  // namespace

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

void Graphics2D::attach(uint8_t* pixels, uint32_t width, uint32_t height, int32_t stride) {
  const PixelBuffer b = PixelBuffer::make(pixels, width, height, stride);
  if (b.isUsable())
    rbuf_.attach(pixels, width, height, stride);
  else
    rbuf_.attach(nullptr, 0, 0, 0);  // an unusable buffer is drawn as an empty one

  basePlain_.attach(pixPlain_);
  baseComp_.attach(pixComp_);
  basePre_.attach(pixPre_);
  basePreComp_.attach(pixPreComp_);
  const int w = int(rbuf_.width());
  const int h = int(rbuf_.height());
  subpixelClip_ = (w > 0 && h > 0) ? agg::rect_i(0, 0, 3 * (w - 1), h - 1) : agg::rect_i(1, 1, 0, 0);

  world_.reset();
  setLineWidth(1.0);
  lineColor_ = ColorRGBA(0, 0, 0, scaledAlpha(255));
  fillColor_ = ColorRGBA(255, 255, 255, scaledAlpha(255));
  fillKind_ = 0;
  text_.alignH = 0;
  text_.alignV = 1;
  windowed_ = false;
  hiddenRows_ = nullptr;
  hiddenPixels_ = 0;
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
  clipBox_ = basePlain_.clip_box();

  agg::rect_i sub(ix1 * 3, iy1, ix2 * 3, iy2);
  sub.normalize();
  const int w = int(rbuf_.width());
  const int h = int(rbuf_.height());
  if (!(w > 0 && h > 0 && sub.clip(agg::rect_i(0, 0, 3 * (w - 1), h - 1)))) sub = agg::rect_i(1, 1, 0, 0);
  // A column window narrows what the renderers let through, nothing else.
  agg::rect_i box = clipBox_;
  if (windowed_) {
    box.x1 = std::max(box.x1, windowX1_);
    box.x2 = std::min(box.x2, windowX2_ - 1);
    sub.x1 = std::max(sub.x1, 3 * windowX1_);
    sub.x2 = std::min(sub.x2, 3 * windowX2_ - 1);
    if (sub.x1 > sub.x2) sub = agg::rect_i(1, 1, 0, 0);
  }
  // An empty box (a window beside the clip) is one outside the buffer.
  if (box.x1 > box.x2 || box.y1 > box.y2) box = agg::rect_i(-1, -1, -1, -1);
  basePlain_.clip_box(box.x1, box.y1, box.x2, box.y2);
  baseComp_.clip_box(box.x1, box.y1, box.x2, box.y2);
  basePre_.clip_box(box.x1, box.y1, box.x2, box.y2);
  basePreComp_.clip_box(box.x1, box.y1, box.x2, box.y2);
  subpixelClip_ = sub;

  ras_.reset();
  ras_.clip_box(clipToRaster(x1), clipToRaster(y1), clipToRaster(x2), clipToRaster(y2));
}

void Graphics2D::setColumnWindow(int x1, int x2) {
  windowed_ = true;
  windowX1_ = std::min(x1, x2);
  windowX2_ = std::max(x1, x2);
  setClipBox(clip_[0], clip_[1], clip_[2], clip_[3]);
}

void Graphics2D::clearColumnWindow() {
  if (!windowed_) return;
  windowed_ = false;
  setClipBox(clip_[0], clip_[1], clip_[2], clip_[3]);
}

PixelBuffer Graphics2D::surface() const {
  PixelBuffer b;
  if (rbuf_.buf() == nullptr) return b;
  return PixelBuffer::make(const_cast<uint8_t*>(rbuf_.buf()), rbuf_.width(), rbuf_.height(), rbuf_.stride());
}

void Graphics2D::shareSurfaceOf(const Graphics2D& other) {
  if (&other == this) return;
  const PixelBuffer mine = surface(), theirs = other.surface();
  if (mine.pixels != theirs.pixels || mine.width != theirs.width || mine.height != theirs.height ||
      mine.stride != theirs.stride || theirs.pixels == nullptr)
    attach(theirs.pixels, theirs.width, theirs.height, theirs.stride);
  windowed_ = false;
  hiddenRows_ = nullptr;
  setClipBox(other.clip_[0], other.clip_[1], other.clip_[2], other.clip_[3]);
  world_ = other.world_;
  setBlendMode(other.blendMode_);
  masterAlpha_ = other.masterAlpha_;
  fillColor_ = other.fillColor_;
  lineColor_ = other.lineColor_;
  fillKind_ = other.fillKind_;
  if (other.fillKind_ == 1) {
    ramp_ = other.ramp_;
    rampChanged_ = true;
    ramp3Valid_ = false;
    gradMatrix_ = other.gradMatrix_;
    gradD1_ = other.gradD1_;
    gradD2_ = other.gradD2_;
  }
  setLineWidth(other.lineWidth_);
  setEvenOddFill(other.evenOdd_);
  hairlines_ = other.hairlines_;
  columnCoverage_ = other.columnCoverage_;
}

void Graphics2D::getClipBox(double& x1, double& y1, double& x2, double& y2) const {
  x1 = clip_[0];
  y1 = clip_[1];
  x2 = clip_[2];
  y2 = clip_[3];
}

void Graphics2D::clearAll(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint8_t pa = scaledAlpha(double(a & 0xFF));
  const unsigned w = rbuf_.width();
  const unsigned h = rbuf_.height();
  for (unsigned y = 0; y < h; ++y) {
    uint8_t* p = rbuf_.row_ptr(int(y));
    for (unsigned x = 0; x < w; ++x, p += 4) {
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      p[3] = pa;
    }
  }
}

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
  if (mode < Gui::Blend::kCompOpCount) {
    pixComp_.comp_op(unsigned(mode));
    pixPreComp_.comp_op(unsigned(mode));
  }
}

uint8_t Graphics2D::scaledAlpha(double a) const {
  const double v = a * masterAlpha_;
  if (!(std::fabs(v) < 9.0e18)) return 0;
  return uint8_t(int64_t(v) & 0xFF);
}

void Graphics2D::setFillColor(ColorRGBA c) {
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

void Graphics2D::setLineWidth(double w) {
  lineWidth_ = w;
  // The stroker gets a usable width only; strokePath refuses the others.
  if (std::isfinite(w) && w > 0.0) stroke_.width(std::min(w, kMaxLineWidth));
}

void Graphics2D::setEvenOddFill(bool evenOdd) {
  evenOdd_ = evenOdd;
  ras_.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
}

bool Graphics2D::setWorldTransform(const agg::trans_affine& t) {
  const double v[6] = {t.sx, t.shy, t.shx, t.sy, t.tx, t.ty};
  for (double c : v)
    if (!std::isfinite(c)) return false;
  const double ax = std::sqrt(t.sx * t.sx + t.shy * t.shy);
  const double ay = std::sqrt(t.shx * t.shx + t.sy * t.sy);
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

void Graphics2D::closePolygon() {
  if (path_.total_vertices() != 0 && agg::is_vertex(path_.vertices().last_command()))
    path_.end_poly(agg::path_flags_close);
}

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
    const int ix = agg::iround(x1 * kScale);
    if (ix != agg::iround(x2 * kScale)) {
      gen_.generate(span, x, y, len);
      return;
    }
    int dd = d2_ - d1_;
    if (dd < 1) dd = 1;
    int d = Graphics2D::ClampedGradientX::calculate(ix >> Generator::downscale_shift, 0, d2_);
    d = ((d - d1_) * int(Graphics2D::GradientRamp::size())) / dd;
    d = std::clamp(d, 0, int(Graphics2D::GradientRamp::size()) - 1);
    std::fill(span, span + len, ramp_[unsigned(d)]);
  }

 private:
  Graphics2D::ClampedGradientX func_;
  Generator gen_;
  Graphics2D::GradientInterpolator& interp_;
  const Graphics2D::GradientRamp& ramp_;
  int d1_;
  int d2_;
};

bool Graphics2D::addLinesToColumns() {
  const agg::trans_affine& t = world_;
  const bool identity = IsExactIdentity(t);
  constexpr auto clamp = ClampedPath::clamp;
  const unsigned n = path_.total_vertices();
  for (unsigned i = 0; i < n; ++i) {
    double x, y;
    const unsigned cmd = path_.vertex(i, &x, &y);
    if (!agg::is_vertex(cmd)) continue;
    if (agg::is_curve(cmd)) return false;
    x = clamp(x, kCoordinateLimit);
    y = clamp(y, kCoordinateLimit);
    // Without a transform the device clamp, wider than the first, keeps the
    // values as they are.
    static_assert(kDeviceLimit >= kCoordinateLimit);
    if (!identity) {
      t.transform(&x, &y);
      x = clamp(x, kDeviceLimit);
      y = clamp(y, kDeviceLimit);
    }
    if (agg::is_move_to(cmd))
      columns_.moveTo(x, y);
    else
      columns_.lineTo(x, y);
  }
  return true;
}

bool Graphics2D::columnClip(double& x1, double& y1, double& x2, double& y2) const {
  // The clip box as the scanline rasteriser gets it, cut to the pixels the
  // renderer lets through without a column window (a window limits the
  // columns gathered, not the outline's geometry).
  const agg::rect_i& full = clipBox_;
  x1 = clipToRaster(clip_[0]);
  y1 = clipToRaster(clip_[1]);
  x2 = clipToRaster(clip_[2]);
  y2 = clipToRaster(clip_[3]);
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, double(full.x1));
  y1 = std::max(y1, double(full.y1));
  x2 = std::min(x2, double(full.x2) + 1.0);
  y2 = std::min(y2, double(full.y2) + 1.0);
  return x1 < x2 && y1 < y2;
}

template <class VertexSource>
bool Graphics2D::renderColumns(VertexSource& vs, Paint paint) {
  const agg::rect_i& box = basePlain_.clip_box();
  if (box.x1 > box.x2 || box.y1 > box.y2) return true;
  double x1, y1, x2, y2;
  if (!columnClip(x1, y1, x2, y2)) return true;
  columns_.reset(x1, y1, x2, y2);
  columns_.limitColumns(box.x1, box.x2 + 1);
  if constexpr (std::is_same_v<VertexSource, FillPipe>) {
    if (!addLinesToColumns()) {
      columns_.reset(x1, y1, x2, y2);
      columns_.addPath(vs);
    }
  } else {
    columns_.addPath(vs);
  }
  if (!columns_.rasterize()) return false;
  const bool evenOdd = evenOdd_;
  const bool plain = blendMode_ == kBlendAlpha;
  if (paint == Paint::Gradient) {
    // The ramp index of each pixel as the gradient span computes it: the
    // pixel centre in gradient space, in 1/16 pixel.
    const agg::trans_affine& m = gradMatrix_;
    const int d1 = agg::iround(gradD1_ * double(agg::gradient_subpixel_scale));
    const int d2 = agg::iround(gradD2_ * double(agg::gradient_subpixel_scale));
    const int dd = std::max(1, d2 - d1);
    constexpr double kScale = double(GradientInterpolator::subpixel_scale);
    constexpr int kShift = int(GradientInterpolator::subpixel_shift) - int(agg::gradient_subpixel_shift);
    if (plain) {
      // One pass per column, blending each pixel where it lies. The ramp
      // index is monotonic down a column: when its first and last rows
      // share an index the column has one colour; otherwise the index is
      // followed row by row against the bounds of its current bucket (a
      // step or two at a time, without a division). Same indices, covers
      // and arithmetic as the spans below; opaque colours over full covers
      // are plain stores.
      if (rampChanged_) {
        for (unsigned i = 0; i < GradientRamp::size(); ++i) {
          const agg::rgba8& c = ramp_.entries[i];
          rampPixels_[i] = Gui::Blend::PlainAlphaBlender::packColor(c.r, c.g, c.b, c.a);
        }
        rampChanged_ = false;
      }
      const uint32_t* ramp = rampPixels_;
      const int64_t ddl = dd;
      const int64_t nMax = std::min<int64_t>(ddl * int64_t(GradientRamp::size()) - 1, INT32_MAX);
      const int stride = rbuf_.stride();
      // The span's n = (d - d1) 256 of a row, limited to 0 .. 256 dd - 1;
      // raw is the gradient coordinate d before its clamp.
      constexpr int kLimit = (1 << 22) - 1;
      auto nAt = [&](double gx, int row, int& raw) {
        const double t = gx + m.shx * (row + 0.5);
        raw = agg::iround(t * kScale) >> kShift;
        const int d = ClampedGradientX::calculate(raw, 0, d2);
        return std::clamp(int64_t(d - d1) * int64_t(GradientRamp::size()), int64_t(0), nMax);
      };
      auto nAtRow = [&](double gx, int row) {
        int raw;
        return nAt(gx, row, raw);
      };
      // n / dd for 0 <= n < 256 dd: a multiplication by the inverse and a
      // correction of its last step.
      const double inverse = 1.0 / double(ddl);
      auto bucketOf = [&](int64_t n) {
        int64_t q = int64_t(double(n) * inverse);
        if (q * ddl > n) --q;
        if ((q + 1) * ddl <= n) ++q;
        return unsigned(q);
      };
      // Rows i0 .. i1 - 1 of a column's covers.
      auto run = [&](int x, int y, int i0, int i1, const agg::int8u* covers) __attribute__((always_inline)) {
        while (i0 < i1 && covers[i0] == 0) ++i0;
        while (i1 > i0 && covers[i1 - 1] == 0) --i1;
        if (i0 >= i1) return;
        const double gx = m.sx * (x + 0.5) + m.tx;
        agg::int8u* p = rbuf_.row_ptr(y + i0) + 4 * x;
        int dTop, dBottom;
        const int64_t nTop = nAt(gx, y + i0, dTop);
        unsigned q = bucketOf(nTop);
        int64_t lo = int64_t(q) * ddl, hi = lo + ddl;  // the bucket of q: lo <= n < hi
        const int64_t nBottom = nAt(gx, y + i1 - 1, dBottom);
        if (nBottom >= lo && nBottom < hi) {
          const uint32_t colour = ramp[q];
          if ((colour >> 24) == 255) {
            for (int i = i0; i < i1; ++i, p += stride)
              if (covers[i] != 0) Gui::Blend::PlainAlphaBlender::blendOpaquePacked(p, colour, covers[i]);
          } else {
            for (int i = i0; i < i1; ++i, p += stride)
              if (covers[i] != 0) Gui::Blend::PlainAlphaBlender::blendPacked(p, colour, covers[i]);
          }
          return;
        }
        // With neither end clamped, no row between is: the clamps drop out.
        const bool open = nTop > 0 && nTop < nMax && nBottom > 0 && nBottom < nMax && dTop > -kLimit && dTop < kLimit &&
                          dBottom > -kLimit && dBottom < kLimit;
        // Follows the bucket to n: afterwards lo <= n < hi and q is n / dd.
        auto follow = [&](int64_t n) __attribute__((always_inline)) {
          if (n >= hi) {
            if (n < hi + ddl) {
              ++q;
              lo = hi;
              hi += ddl;
            } else {
              q = bucketOf(n);
              lo = int64_t(q) * ddl;
              hi = lo + ddl;
            }
          } else if (n < lo) {
            if (n >= lo - ddl) {
              --q;
              hi = lo;
              lo -= ddl;
            } else {
              q = bucketOf(n);
              lo = int64_t(q) * ddl;
              hi = lo + ddl;
            }
          }
        };
        auto put = [&](agg::int8u * pixel, unsigned cover) __attribute__((always_inline)) {
          const uint32_t colour = ramp[q];
          if ((colour >> 24) == 255)
            Gui::Blend::PlainAlphaBlender::blendOpaquePacked(pixel, colour, cover);
          else
            Gui::Blend::PlainAlphaBlender::blendPacked(pixel, colour, cover);
        };
        if (open) {
          // Two rows at a time, the same arithmetic in double lanes: the
          // pixel centre's gradient coordinate, rounded half away from zero
          // as iround rounds, and n = (raw - d1) 256, which the open column
          // keeps inside 0 .. nMax. The bucket is a function of n alone, so
          // rows with cover 0 may be followed too.
          const __m128d shx = _mm_set1_pd(m.shx), centre = _mm_set1_pd(gx), scale = _mm_set1_pd(kScale);
          const __m128d half = _mm_set1_pd(0.5), signBit = _mm_set1_pd(-0.0), two = _mm_set1_pd(2.0);
          const __m128i first = _mm_set1_epi32(d1);
          __m128d rows = _mm_setr_pd(double(y + i0) + 0.5, double(y + i0) + 1.5);
          for (int i = i0; i < i1; i += 2, rows = _mm_add_pd(rows, two)) {
            const __m128d t = _mm_mul_pd(_mm_add_pd(centre, _mm_mul_pd(shx, rows)), scale);
            const __m128d rounded = _mm_add_pd(t, _mm_or_pd(_mm_and_pd(t, signBit), half));
            const __m128i raw = _mm_srai_epi32(_mm_cvttpd_epi32(rounded), kShift);
            const __m128i n = _mm_slli_epi32(_mm_sub_epi32(raw, first), 8);
            static_assert(GradientRamp::size() == 256);
            if (const unsigned cover = covers[i]; cover != 0) {
              follow(_mm_cvtsi128_si32(n));
              put(p, cover);
            }
            p += stride;
            if (i + 1 >= i1) break;
            if (const unsigned cover = covers[i + 1]; cover != 0) {
              follow(_mm_cvtsi128_si32(_mm_srli_si128(n, 4)));
              put(p, cover);
            }
            p += stride;
          }
          return;
        }
        for (int i = i0; i < i1; ++i, p += stride) {
          const unsigned cover = covers[i];
          if (cover == 0) continue;
          follow(nAtRow(gx, y + i));
          put(p, cover);
        }
      };
      const int32_t* hidden = hiddenRows_;
      const int hiddenX0 = hiddenX0_, hiddenCount = hiddenCount_;
      auto column = [&](int x, int y, int len, const agg::int8u* covers) __attribute__((always_inline)) {
        if (x < box.x1 || x > box.x2) return;
        const int i0 = std::max(0, box.y1 - y), i1 = std::min(len, box.y2 + 1 - y);
        if (hidden && unsigned(x - hiddenX0) < unsigned(hiddenCount)) {
          // The rows above and below the hidden ones (each pixel's colour
          // depends on its row alone).
          const int h0 = hidden[2 * (x - hiddenX0)] - y, h1 = hidden[2 * (x - hiddenX0) + 1] - y;
          if (h0 < h1 && h0 < i1 && h1 > i0) {
            hiddenPixels_ += uint64_t(std::min(i1, h1) - std::max(i0, h0));
            run(x, y, i0, std::min(i1, h0), covers);
            run(x, y, std::max(i0, h1), i1, covers);
            return;
          }
        }
        run(x, y, i0, i1, covers);
      };
      columns_.sweepColumns(evenOdd, column);
      return true;
    }
    const double inverse = 1.0 / double(dd);
    columns_.sweep(evenOdd, [&](int x, int y, int len, const agg::int8u* covers) {
      if (columnColours_.size() < size_t(len)) columnColours_.resize(size_t(len));
      agg::rgba8* colours = columnColours_.data();
      const double gx = m.sx * (x + 0.5) + m.tx;
      for (int i = 0; i < len; ++i) {
        const double t = gx + m.shx * (y + i + 0.5);
        const int d = ClampedGradientX::calculate(agg::iround(t * kScale) >> kShift, 0, d2);
        // (d - d1) * 256 / dd truncated, as the span computes it, with the
        // division made a multiplication and its last step corrected.
        const int n = (d - d1) * int(GradientRamp::size());
        int q = 0;
        if (n > 0) {
          q = int(double(n) * inverse);
          if (q * dd > n) --q;
          if ((q + 1) * dd <= n) ++q;
          q = std::min(q, int(GradientRamp::size()) - 1);
        }
        colours[i] = ramp_[unsigned(q)];
      }
      if (plain)
        basePlain_.blend_color_vspan(x, y, len, colours, covers, agg::cover_full);
      else
        baseComp_.blend_color_vspan(x, y, len, colours, covers, agg::cover_full);
    });
    return true;
  }
  const ColorRGBA c = paint == Paint::Fill ? fillColor_ : lineColor_;
  const agg::rgba8 colour(c.red, c.green, c.blue, c.alpha);
  columns_.sweep(evenOdd, [&](int x, int y, int len, const agg::int8u* covers) {
    if (plain)
      basePlain_.blend_solid_vspan(x, y, len, colour, covers);
    else
      baseComp_.blend_solid_vspan(x, y, len, colour, covers);
  });
  return true;
}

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

void Graphics2D::fillPath(Paint paint) { renderPipeline(fillPipe_, paint); }

void Graphics2D::strokePath() {
  if (lineColor_.alpha == 0 || !(lineWidth_ > 0.0) || !std::isfinite(lineWidth_)) return;
  if (hairlines_ && blendMode_ == kBlendAlpha) {
    const double w = toDeviceLength(std::min(lineWidth_, kMaxLineWidth));
    if (w <= 1.0) {
      strokeHairlines(w);
      return;
    }
  }
  renderPipeline(strokePipe_, Paint::Line);
}

void Graphics2D::strokeHairlines(double deviceWidth) {
  if (columnCoverage_) {
    const agg::rgba8 colour(lineColor_.red, lineColor_.green, lineColor_.blue, lineColor_.alpha);
    ThinBandPainter band(rbuf_.row_ptr(0), rbuf_.stride(), clipBox_, colour, 0.5 * deviceWidth);
    if (windowed_) band.limitColumns(basePlain_.clip_box().x1, basePlain_.clip_box().x2);
    double startX = 0.0, startY = 0.0, lastX = 0.0, lastY = 0.0, x, y;
    bool open = false;
    // Without a transform and curves the path's own vertices are the device
    // ones, clamped as the pipe would clamp them.
    const unsigned count = path_.total_vertices();
    bool direct = IsExactIdentity(world_);
    for (unsigned i = 0; direct && i < count; ++i) direct = !agg::is_curve(path_.command(i));
    unsigned next = 0;
    auto vertex = [&](double* vx, double* vy) {
      if (!direct) return fillPipe_.vertex(vx, vy);
      if (next >= count) return unsigned(agg::path_cmd_stop);
      const unsigned c = path_.vertex(next++, vx, vy);
      if (agg::is_vertex(c)) {
        *vx = ClampedPath::clamp(*vx, kCoordinateLimit);
        *vy = ClampedPath::clamp(*vy, kCoordinateLimit);
      }
      return c;
    };
    fillPipe_.rewind(0);
    unsigned cmd;
    while (!agg::is_stop(cmd = vertex(&x, &y))) {
      if (agg::is_move_to(cmd)) {
        startX = lastX = x;
        startY = lastY = y;
        open = true;
      } else if (agg::is_vertex(cmd)) {
        if (!open) {
          startX = lastX;
          startY = lastY;
          open = true;
        }
        band.segment(lastX, lastY, x, y);
        lastX = x;
        lastY = y;
      } else if (agg::is_end_poly(cmd)) {
        if (open && agg::is_closed(cmd)) band.segment(lastX, lastY, startX, startY);
        lastX = startX;
        lastY = startY;
        open = false;
      }
    }
    return;
  }
  if (deviceWidth != hairWidth_) {
    hairProfile_.width(deviceWidth);
    hairWidth_ = deviceWidth;
  }
  using Renderer = agg::renderer_outline_aa<BasePlain>;
  Renderer renderer(basePlain_, hairProfile_);
  renderer.color(agg::rgba8(lineColor_.red, lineColor_.green, lineColor_.blue, lineColor_.alpha));
  // Segments are cut to the clip box (with a margin for the profile) before
  // they are walked, so a far-away vertex costs nothing.
  const agg::rect_i& box = clipBox_;
  if (basePlain_.clip_box().x1 > basePlain_.clip_box().x2 || box.x1 > box.x2 || box.y1 > box.y2) return;
  renderer.clip_box(double(box.x1) - 2.0, double(box.y1) - 2.0, double(box.x2) + 3.0, double(box.y2) + 3.0);
  agg::rasterizer_outline_aa<Renderer> lines(renderer);
  lines.line_join(agg::outline_no_join);
  lines.round_cap(false);
  lines.add_path(fillPipe_);
}

void Graphics2D::drawPath(PathDrawMode mode) {
  ras_.reset();
  if (!pathIsDrawable()) return;
  switch (mode) {
    case kPathFill:
      if (fillColor_.alpha != 0) fillPath(fillKind_ == 1 ? Paint::Gradient : Paint::Fill);
      break;
    case kPathStroke: strokePath(); break;
    case kPathFillAndStroke:
      if (fillColor_.alpha != 0) fillPath(fillKind_ == 1 ? Paint::Gradient : Paint::Fill);
      strokePath();
      break;
    case kPathFillWithLineColor:
      if (lineColor_.alpha != 0) fillPath(Paint::Line);
      break;
    default: break;
  }
}

void Graphics2D::blendPixel(double x, double y, ColorRGBA c) {
  const unsigned cover = scaledAlpha(c.alpha);
  // Positions that do not fit an int lie outside every surface.
  constexpr double kIntRange = 2147483648.0;
  if (!(x > -kIntRange && x < kIntRange && y > -kIntRange && y < kIntRange)) return;
  const int ix = int(x);
  const int iy = int(y);
  if (!basePlain_.inbox(ix, iy) || c.alpha == 0) return;
  uint8_t* p = rbuf_.row_ptr(iy) + 4 * ix;
  Gui::Blend::PlainAlphaBlender::blend_pix(p, c.red, c.green, c.blue, c.alpha, cover);
}
