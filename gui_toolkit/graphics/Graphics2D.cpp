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
    : m_pixPlain(m_rbuf),
      m_pixComp(m_rbuf, kCompOpSrcOver),
      m_pixPre(m_rbuf),
      m_pixPreComp(m_rbuf, kCompOpSrcOver),
      m_basePlain(m_pixPlain),
      m_baseComp(m_pixComp),
      m_basePre(m_pixPre),
      m_basePreComp(m_pixPreComp),
      m_subpixelClip(1, 1, 0, 0),
      m_solidPlain(m_basePlain),
      m_solidComp(m_baseComp),
      m_gradInterp(m_gradMatrix),
      m_clampedPath(m_path, kCoordinateLimit),
      m_curves(m_clampedPath),
      m_stroke(m_curves),
      m_fillTrans(m_curves, m_world),
      m_strokeTrans(m_stroke, m_world),
      m_fillPipe(m_fillTrans, kDeviceLimit),
      m_strokePipe(m_strokeTrans, kDeviceLimit) {
  m_stroke.line_cap(agg::round_cap);
  m_stroke.line_join(agg::round_join);
  m_stroke.width(m_lineWidth);
  m_ras.filling_rule(agg::fill_non_zero);
  m_ras.gamma(agg::gamma_none());
  m_filterLut.calculate(agg::image_filter_bilinear(), true);
}

Graphics2D::~Graphics2D() = default;

void Graphics2D::attach(uint8_t* pixels, uint32_t width, uint32_t height, int32_t stride) {
  const PixelBuffer b = PixelBuffer::make(pixels, width, height, stride);
  if (b.isUsable())
    m_rbuf.attach(pixels, width, height, stride);
  else
    m_rbuf.attach(nullptr, 0, 0, 0);  // an unusable buffer is drawn as an empty one

  m_basePlain.attach(m_pixPlain);
  m_baseComp.attach(m_pixComp);
  m_basePre.attach(m_pixPre);
  m_basePreComp.attach(m_pixPreComp);
  const int w = int(m_rbuf.width());
  const int h = int(m_rbuf.height());
  m_subpixelClip = (w > 0 && h > 0) ? agg::rect_i(0, 0, 3 * (w - 1), h - 1) : agg::rect_i(1, 1, 0, 0);

  m_world.reset();
  setLineWidth(1.0);
  m_lineColor = ColorRGBA(0, 0, 0, scaledAlpha(255));
  m_fillColor = ColorRGBA(255, 255, 255, scaledAlpha(255));
  m_fillKind = 0;
  m_text.alignH = 0;
  m_text.alignV = 1;
  m_windowed = false;
  m_hiddenRows = nullptr;
  m_hiddenPixels = 0;
  setClipBox(0.0, 0.0, double(w), double(h));
  m_flipGlyphs = true;
  setImageFilter(kImageFilterBilinear);
  m_imageResample = kResampleNever;
  m_masterAlpha = 1.0;
  m_ras.gamma(agg::gamma_none());
  m_blendMode = kBlendAlpha;
  m_hairlines = false;
  m_columnCoverage = false;
}

void Graphics2D::attachImage(const PixelBuffer& buffer) {
  attach(buffer.pixels, buffer.width, buffer.height, buffer.stride);
}

void Graphics2D::setClipBox(double x1, double y1, double x2, double y2) {
  m_clip[0] = x1;
  m_clip[1] = y1;
  m_clip[2] = x2;
  m_clip[3] = y2;

  const int ix1 = clipToInt(x1);
  const int iy1 = clipToInt(y1);
  const int ix2 = clipToInt(x2);
  const int iy2 = clipToInt(y2);
  m_basePlain.clip_box(ix1, iy1, ix2, iy2);
  m_clipBox = m_basePlain.clip_box();

  agg::rect_i sub(ix1 * 3, iy1, ix2 * 3, iy2);
  sub.normalize();
  const int w = int(m_rbuf.width());
  const int h = int(m_rbuf.height());
  if (!(w > 0 && h > 0 && sub.clip(agg::rect_i(0, 0, 3 * (w - 1), h - 1)))) sub = agg::rect_i(1, 1, 0, 0);
  // A column window narrows what the renderers let through, nothing else.
  agg::rect_i box = m_clipBox;
  if (m_windowed) {
    box.x1 = std::max(box.x1, m_windowX1);
    box.x2 = std::min(box.x2, m_windowX2 - 1);
    sub.x1 = std::max(sub.x1, 3 * m_windowX1);
    sub.x2 = std::min(sub.x2, 3 * m_windowX2 - 1);
    if (sub.x1 > sub.x2) sub = agg::rect_i(1, 1, 0, 0);
  }
  // An empty box (a window beside the clip) is one outside the buffer.
  if (box.x1 > box.x2 || box.y1 > box.y2) box = agg::rect_i(-1, -1, -1, -1);
  m_basePlain.clip_box(box.x1, box.y1, box.x2, box.y2);
  m_baseComp.clip_box(box.x1, box.y1, box.x2, box.y2);
  m_basePre.clip_box(box.x1, box.y1, box.x2, box.y2);
  m_basePreComp.clip_box(box.x1, box.y1, box.x2, box.y2);
  m_subpixelClip = sub;

  m_ras.reset();
  m_ras.clip_box(clipToRaster(x1), clipToRaster(y1), clipToRaster(x2), clipToRaster(y2));
}

void Graphics2D::setColumnWindow(int x1, int x2) {
  m_windowed = true;
  m_windowX1 = std::min(x1, x2);
  m_windowX2 = std::max(x1, x2);
  setClipBox(m_clip[0], m_clip[1], m_clip[2], m_clip[3]);
}

void Graphics2D::clearColumnWindow() {
  if (!m_windowed) return;
  m_windowed = false;
  setClipBox(m_clip[0], m_clip[1], m_clip[2], m_clip[3]);
}

PixelBuffer Graphics2D::surface() const {
  PixelBuffer b;
  if (m_rbuf.buf() == nullptr) return b;
  return PixelBuffer::make(const_cast<uint8_t*>(m_rbuf.buf()), m_rbuf.width(), m_rbuf.height(), m_rbuf.stride());
}

void Graphics2D::shareSurfaceOf(const Graphics2D& other) {
  if (&other == this) return;
  const PixelBuffer mine = surface(), theirs = other.surface();
  if (mine.pixels != theirs.pixels || mine.width != theirs.width || mine.height != theirs.height ||
      mine.stride != theirs.stride || theirs.pixels == nullptr)
    attach(theirs.pixels, theirs.width, theirs.height, theirs.stride);
  m_windowed = false;
  m_hiddenRows = nullptr;
  setClipBox(other.m_clip[0], other.m_clip[1], other.m_clip[2], other.m_clip[3]);
  m_world = other.m_world;
  setBlendMode(other.m_blendMode);
  m_masterAlpha = other.m_masterAlpha;
  m_fillColor = other.m_fillColor;
  m_lineColor = other.m_lineColor;
  m_fillKind = other.m_fillKind;
  if (other.m_fillKind == 1) {
    m_ramp = other.m_ramp;
    m_rampChanged = true;
    m_ramp3Valid = false;
    m_gradMatrix = other.m_gradMatrix;
    m_gradD1 = other.m_gradD1;
    m_gradD2 = other.m_gradD2;
  }
  setLineWidth(other.m_lineWidth);
  setEvenOddFill(other.m_evenOdd);
  m_hairlines = other.m_hairlines;
  m_columnCoverage = other.m_columnCoverage;
}

void Graphics2D::getClipBox(double& x1, double& y1, double& x2, double& y2) const {
  x1 = m_clip[0];
  y1 = m_clip[1];
  x2 = m_clip[2];
  y2 = m_clip[3];
}

void Graphics2D::clearAll(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  const uint8_t pa = scaledAlpha(double(a & 0xFF));
  const unsigned w = m_rbuf.width();
  const unsigned h = m_rbuf.height();
  for (unsigned y = 0; y < h; ++y) {
    uint8_t* p = m_rbuf.row_ptr(int(y));
    for (unsigned x = 0; x < w; ++x, p += 4) {
      p[0] = uint8_t(b);
      p[1] = uint8_t(g);
      p[2] = uint8_t(r);
      p[3] = pa;
    }
  }
}

void Graphics2D::alignPoint(double& x, double& y) const {
  m_world.transform(&x, &y);
  x = std::floor(x) + 0.5;
  y = std::floor(y) + 0.5;
  m_world.inverse_transform(&x, &y);
}

void Graphics2D::setBlendMode(int32_t mode) {
  // A mode outside the table would index past the operations: it is taken
  // as the default, plain alpha blending.
  if (mode < 0 || mode > kBlendAlpha) mode = kBlendAlpha;
  m_blendMode = mode;
  if (mode < Gui::Blend::kCompOpCount) {
    m_pixComp.comp_op(unsigned(mode));
    m_pixPreComp.comp_op(unsigned(mode));
  }
}

uint8_t Graphics2D::scaledAlpha(double a) const {
  const double v = a * m_masterAlpha;
  if (!(std::fabs(v) < 9.0e18)) return 0;
  return uint8_t(int64_t(v) & 0xFF);
}

void Graphics2D::setFillColor(ColorRGBA c) {
  m_fillColor = ColorRGBA(c.red, c.green, c.blue, scaledAlpha(c.alpha));
  m_fillKind = 0;
}

void Graphics2D::setFillColorRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  setFillColor(ColorRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)));
}

void Graphics2D::noFill() {
  m_fillColor = ColorRGBA(0, 0, 0, 0);
  m_fillKind = 0;
}

void Graphics2D::setLineColor(ColorRGBA c) { m_lineColor = ColorRGBA(c.red, c.green, c.blue, scaledAlpha(c.alpha)); }

void Graphics2D::setLineColorRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  setLineColor(ColorRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)));
}

void Graphics2D::noLine() { m_lineColor = ColorRGBA(0, 0, 0, 0); }

void Graphics2D::setLineWidth(double w) {
  m_lineWidth = w;
  // The stroker gets a usable width only; strokePath refuses the others.
  if (std::isfinite(w) && w > 0.0) m_stroke.width(std::min(w, kMaxLineWidth));
}

void Graphics2D::setEvenOddFill(bool evenOdd) {
  m_evenOdd = evenOdd;
  m_ras.filling_rule(evenOdd ? agg::fill_even_odd : agg::fill_non_zero);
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
  m_world = t;
  return true;
}

void Graphics2D::resetPath() { m_path.remove_all(); }

void Graphics2D::moveTo(double x, double y) { m_path.move_to(x, y); }

void Graphics2D::lineTo(double x, double y) { m_path.line_to(x, y); }

void Graphics2D::arcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y) {
  m_path.arc_to(rx, ry, angle, largeArc, sweep, x, y);
}

void Graphics2D::closePolygon() {
  if (m_path.total_vertices() != 0 && agg::is_vertex(m_path.vertices().last_command()))
    m_path.end_poly(agg::path_flags_close);
}

bool Graphics2D::pathIsDrawable() const {
  const unsigned n = m_path.total_vertices();
  for (unsigned i = 0; i < n; ++i) {
    double x, y;
    const unsigned cmd = m_path.vertex(i, &x, &y);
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
      : m_gen(interp, m_func, ramp, d1, d2),
        m_interp(interp),
        m_ramp(ramp),
        m_d1(agg::iround(d1 * double(agg::gradient_subpixel_scale))),
        m_d2(agg::iround(d2 * double(agg::gradient_subpixel_scale))) {}
  void prepare() {}
  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    constexpr double kScale = double(Graphics2D::GradientInterpolator::subpixel_scale);
    double x1 = x + 0.5, y1 = y + 0.5;
    m_interp.transformer().transform(&x1, &y1);
    double x2 = x + 0.5 + len, y2 = y + 0.5;
    m_interp.transformer().transform(&x2, &y2);
    const int ix = agg::iround(x1 * kScale);
    if (ix != agg::iround(x2 * kScale)) {
      m_gen.generate(span, x, y, len);
      return;
    }
    int dd = m_d2 - m_d1;
    if (dd < 1) dd = 1;
    int d = Graphics2D::ClampedGradientX::calculate(ix >> Generator::downscale_shift, 0, m_d2);
    d = ((d - m_d1) * int(Graphics2D::GradientRamp::size())) / dd;
    d = std::clamp(d, 0, int(Graphics2D::GradientRamp::size()) - 1);
    std::fill(span, span + len, m_ramp[unsigned(d)]);
  }

 private:
  Graphics2D::ClampedGradientX m_func;
  Generator m_gen;
  Graphics2D::GradientInterpolator& m_interp;
  const Graphics2D::GradientRamp& m_ramp;
  int m_d1;
  int m_d2;
};

bool Graphics2D::addLinesToColumns() {
  const agg::trans_affine& t = m_world;
  const bool identity = IsExactIdentity(t);
  constexpr auto clamp = ClampedPath::clamp;
  const unsigned n = m_path.total_vertices();
  for (unsigned i = 0; i < n; ++i) {
    double x, y;
    const unsigned cmd = m_path.vertex(i, &x, &y);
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
      m_columns.moveTo(x, y);
    else
      m_columns.lineTo(x, y);
  }
  return true;
}

bool Graphics2D::columnClip(double& x1, double& y1, double& x2, double& y2) const {
  // The clip box as the scanline rasteriser gets it, cut to the pixels the
  // renderer lets through without a column window (a window limits the
  // columns gathered, not the outline's geometry).
  const agg::rect_i& full = m_clipBox;
  x1 = clipToRaster(m_clip[0]);
  y1 = clipToRaster(m_clip[1]);
  x2 = clipToRaster(m_clip[2]);
  y2 = clipToRaster(m_clip[3]);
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
  const agg::rect_i& box = m_basePlain.clip_box();
  if (box.x1 > box.x2 || box.y1 > box.y2) return true;
  double x1, y1, x2, y2;
  if (!columnClip(x1, y1, x2, y2)) return true;
  m_columns.reset(x1, y1, x2, y2);
  m_columns.limitColumns(box.x1, box.x2 + 1);
  if constexpr (std::is_same_v<VertexSource, FillPipe>) {
    if (!addLinesToColumns()) {
      m_columns.reset(x1, y1, x2, y2);
      m_columns.addPath(vs);
    }
  } else {
    m_columns.addPath(vs);
  }
  if (!m_columns.rasterize()) return false;
  const bool evenOdd = m_evenOdd;
  const bool plain = m_blendMode == kBlendAlpha;
  if (paint == Paint::Gradient) {
    // The ramp index of each pixel as the gradient span computes it: the
    // pixel centre in gradient space, in 1/16 pixel.
    const agg::trans_affine& m = m_gradMatrix;
    const int d1 = agg::iround(m_gradD1 * double(agg::gradient_subpixel_scale));
    const int d2 = agg::iround(m_gradD2 * double(agg::gradient_subpixel_scale));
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
      if (m_rampChanged) {
        for (unsigned i = 0; i < GradientRamp::size(); ++i) {
          const agg::rgba8& c = m_ramp.entries[i];
          m_rampPixels[i] = Gui::Blend::PlainAlphaBlender::packColor(c.r, c.g, c.b, c.a);
        }
        m_rampChanged = false;
      }
      const uint32_t* ramp = m_rampPixels;
      const int64_t ddl = dd;
      const int64_t nMax = std::min<int64_t>(ddl * int64_t(GradientRamp::size()) - 1, INT32_MAX);
      const int stride = m_rbuf.stride();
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
        agg::int8u* p = m_rbuf.row_ptr(y + i0) + 4 * x;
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
      const int32_t* hidden = m_hiddenRows;
      const int hiddenX0 = m_hiddenX0, hiddenCount = m_hiddenCount;
      auto column = [&](int x, int y, int len, const agg::int8u* covers) __attribute__((always_inline)) {
        if (x < box.x1 || x > box.x2) return;
        const int i0 = std::max(0, box.y1 - y), i1 = std::min(len, box.y2 + 1 - y);
        if (hidden && unsigned(x - hiddenX0) < unsigned(hiddenCount)) {
          // The rows above and below the hidden ones (each pixel's colour
          // depends on its row alone).
          const int h0 = hidden[2 * (x - hiddenX0)] - y, h1 = hidden[2 * (x - hiddenX0) + 1] - y;
          if (h0 < h1 && h0 < i1 && h1 > i0) {
            m_hiddenPixels += uint64_t(std::min(i1, h1) - std::max(i0, h0));
            run(x, y, i0, std::min(i1, h0), covers);
            run(x, y, std::max(i0, h1), i1, covers);
            return;
          }
        }
        run(x, y, i0, i1, covers);
      };
      m_columns.sweepColumns(evenOdd, column);
      return true;
    }
    const double inverse = 1.0 / double(dd);
    m_columns.sweep(evenOdd, [&](int x, int y, int len, const agg::int8u* covers) {
      if (m_columnColours.size() < size_t(len)) m_columnColours.resize(size_t(len));
      agg::rgba8* colours = m_columnColours.data();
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
        colours[i] = m_ramp[unsigned(q)];
      }
      if (plain)
        m_basePlain.blend_color_vspan(x, y, len, colours, covers, agg::cover_full);
      else
        m_baseComp.blend_color_vspan(x, y, len, colours, covers, agg::cover_full);
    });
    return true;
  }
  const ColorRGBA c = paint == Paint::Fill ? m_fillColor : m_lineColor;
  const agg::rgba8 colour(c.red, c.green, c.blue, c.alpha);
  m_columns.sweep(evenOdd, [&](int x, int y, int len, const agg::int8u* covers) {
    if (plain)
      m_basePlain.blend_solid_vspan(x, y, len, colour, covers);
    else
      m_baseComp.blend_solid_vspan(x, y, len, colour, covers);
  });
  return true;
}

template <class VertexSource>
void Graphics2D::renderPipeline(VertexSource& vs, Paint paint) {
  m_ras.reset();
  if (m_columnCoverage && renderColumns(vs, paint)) return;
  m_ras.add_path(vs);
  const bool plain = m_blendMode == kBlendAlpha;
  if (paint == Paint::Gradient) {
    GradientSpan span(m_gradInterp, m_ramp, m_gradD1, m_gradD2);
    if (plain)
      agg::render_scanlines_aa(m_ras, m_sl, m_basePlain, m_alloc, span);
    else
      agg::render_scanlines_aa(m_ras, m_sl, m_baseComp, m_alloc, span);
    return;
  }
  const ColorRGBA c = paint == Paint::Fill ? m_fillColor : m_lineColor;
  const agg::rgba8 colour(c.red, c.green, c.blue, c.alpha);
  if (plain) {
    m_solidPlain.color(colour);
    agg::render_scanlines(m_ras, m_sl, m_solidPlain);
  } else {
    m_solidComp.color(colour);
    agg::render_scanlines(m_ras, m_sl, m_solidComp);
  }
}

void Graphics2D::fillPath(Paint paint) { renderPipeline(m_fillPipe, paint); }

void Graphics2D::strokePath() {
  if (m_lineColor.alpha == 0 || !(m_lineWidth > 0.0) || !std::isfinite(m_lineWidth)) return;
  if (m_hairlines && m_blendMode == kBlendAlpha) {
    const double w = toDeviceLength(std::min(m_lineWidth, kMaxLineWidth));
    if (w <= 1.0) {
      strokeHairlines(w);
      return;
    }
  }
  renderPipeline(m_strokePipe, Paint::Line);
}

void Graphics2D::strokeHairlines(double deviceWidth) {
  if (m_columnCoverage) {
    const agg::rgba8 colour(m_lineColor.red, m_lineColor.green, m_lineColor.blue, m_lineColor.alpha);
    ThinBandPainter band(m_rbuf.row_ptr(0), m_rbuf.stride(), m_clipBox, colour, 0.5 * deviceWidth);
    if (m_windowed) band.limitColumns(m_basePlain.clip_box().x1, m_basePlain.clip_box().x2);
    double startX = 0.0, startY = 0.0, lastX = 0.0, lastY = 0.0, x, y;
    bool open = false;
    // Without a transform and curves the path's own vertices are the device
    // ones, clamped as the pipe would clamp them.
    const unsigned count = m_path.total_vertices();
    bool direct = IsExactIdentity(m_world);
    for (unsigned i = 0; direct && i < count; ++i) direct = !agg::is_curve(m_path.command(i));
    unsigned next = 0;
    auto vertex = [&](double* vx, double* vy) {
      if (!direct) return m_fillPipe.vertex(vx, vy);
      if (next >= count) return unsigned(agg::path_cmd_stop);
      const unsigned c = m_path.vertex(next++, vx, vy);
      if (agg::is_vertex(c)) {
        *vx = ClampedPath::clamp(*vx, kCoordinateLimit);
        *vy = ClampedPath::clamp(*vy, kCoordinateLimit);
      }
      return c;
    };
    m_fillPipe.rewind(0);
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
  if (deviceWidth != m_hairWidth) {
    m_hairProfile.width(deviceWidth);
    m_hairWidth = deviceWidth;
  }
  using Renderer = agg::renderer_outline_aa<BasePlain>;
  Renderer renderer(m_basePlain, m_hairProfile);
  renderer.color(agg::rgba8(m_lineColor.red, m_lineColor.green, m_lineColor.blue, m_lineColor.alpha));
  // Segments are cut to the clip box (with a margin for the profile) before
  // they are walked, so a far-away vertex costs nothing.
  const agg::rect_i& box = m_clipBox;
  if (m_basePlain.clip_box().x1 > m_basePlain.clip_box().x2 || box.x1 > box.x2 || box.y1 > box.y2) return;
  renderer.clip_box(double(box.x1) - 2.0, double(box.y1) - 2.0, double(box.x2) + 3.0, double(box.y2) + 3.0);
  agg::rasterizer_outline_aa<Renderer> lines(renderer);
  lines.line_join(agg::outline_no_join);
  lines.round_cap(false);
  lines.add_path(m_fillPipe);
}

void Graphics2D::drawPath(PathDrawMode mode) {
  m_ras.reset();
  if (!pathIsDrawable()) return;
  switch (mode) {
    case kPathFill:
      if (m_fillColor.alpha != 0) fillPath(m_fillKind == 1 ? Paint::Gradient : Paint::Fill);
      break;
    case kPathStroke: strokePath(); break;
    case kPathFillAndStroke:
      if (m_fillColor.alpha != 0) fillPath(m_fillKind == 1 ? Paint::Gradient : Paint::Fill);
      strokePath();
      break;
    case kPathFillWithLineColor:
      if (m_lineColor.alpha != 0) fillPath(Paint::Line);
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
  if (!m_basePlain.inbox(ix, iy) || c.alpha == 0) return;
  uint8_t* p = m_rbuf.row_ptr(iy) + 4 * ix;
  Gui::Blend::PlainAlphaBlender::blend_pix(p, c.red, c.green, c.blue, c.alpha, cover);
}
