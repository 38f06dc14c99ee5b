// Graphics2D: filtered, transformed image drawing and unscaled image blits.
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/ImageSpans.h"

#include <agg_image_accessors.h>
#include <agg_span_converter.h>
#include <agg_span_image_filter_rgba.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

using ImagePixfmt = Graphics2D::PixfmtPre;
using ImageAccessor = agg::image_accessor_clip<ImagePixfmt>;
using ImageInterpolator = agg::span_interpolator_linear<>;

// The colour step of transformImage: every generated (premultiplied) pixel
// is scaled by the image blend colour's alpha A as (c * A) >> 8, unless A is
// 255.
struct ImageAlphaStep {
  unsigned alpha;
  void prepare() {}
  void generate(agg::rgba8* span, int, int, unsigned len) const {
    if (alpha >= 255) return;
    for (unsigned i = 0; i < len; ++i) {
      span[i].r = agg::int8u((span[i].r * alpha) >> 8);
      span[i].g = agg::int8u((span[i].g * alpha) >> 8);
      span[i].b = agg::int8u((span[i].b * alpha) >> 8);
      span[i].a = agg::int8u((span[i].a * alpha) >> 8);
    }
  }
};

// Pixels per run of blendImage's opacity test.
constexpr unsigned kPixelRun = 32;

// The alpha byte of a 32-bit pixel read as one native-endian word.
constexpr uint32_t kAlphaWord = std::endian::native == std::endian::little
                                    ? 0xFFu << (8 * Graphics2D::PixfmtPre::order_type::A)
                                    : 0xFFu << (8 * (3 - Graphics2D::PixfmtPre::order_type::A));

// What the alphas of n pixels have in common: all 255 (opaque), all 0
// (transparent) or neither. The words are ANDed and ORed, which the compiler
// turns into vector code for a fixed count.
enum class RunAlpha { kOpaque, kTransparent, kMixed };
inline RunAlpha ClassifyRun(const agg::int8u* p, unsigned n) {
  uint32_t all = 0xFFFFFFFFu, any = 0;
  for (unsigned i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, p + i * 4, 4);
    all &= v;
    any |= v;
  }
  if ((all & kAlphaWord) == kAlphaWord) return RunAlpha::kOpaque;
  return (any & kAlphaWord) == 0 ? RunAlpha::kTransparent : RunAlpha::kMixed;
}
// Source-over of n premultiplied pixels at full cover, as the pixel format's
// blend_from makes it (a transparent pixel left alone, an opaque one
// copied, any other one blended by PremultipliedBlender), a word at a time.
inline void BlendPremultipliedRun(agg::int8u* to, const agg::int8u* from, unsigned n) {
  static_assert(unsigned(Graphics2D::PixfmtPre::order_type::A) == Gui::Blend::kA);
  for (unsigned i = 0; i < n; ++i) {
    uint32_t s, d;
    std::memcpy(&s, from + 4 * i, 4);
    const uint32_t a = s >> 24;
    if (a == 0) continue;
    if (a != 255) {
      std::memcpy(&d, to + 4 * i, 4);
      s = Gui::Blend::PremultipliedBlender::blendWord(d, s);
    }
    std::memcpy(to + 4 * i, &s, 4);
  }
}
template <unsigned N>
inline RunAlpha ClassifyRun(const agg::int8u* p) {
  return ClassifyRun(p, N);
}

// Largest source coordinate (in pixels) the image interpolator may produce:
// AGG holds it times 256 in an int.
constexpr double kSourceLimit = 2097152.0;

}  // namespace

void Graphics2D::setImageFilter(int32_t filter) {
  imageFilter_ = filter;
  switch (filter) {
    case kImageFilterBilinear: filterLut_.calculate(agg::image_filter_bilinear(), true); break;
    case kImageFilterHanning: filterLut_.calculate(agg::image_filter_hanning(), true); break;
    case kImageFilterHermite: filterLut_.calculate(agg::image_filter_hermite(), true); break;
    case kImageFilterQuadric: filterLut_.calculate(agg::image_filter_quadric(), true); break;
    case kImageFilterBicubic: filterLut_.calculate(agg::image_filter_bicubic(), true); break;
    case kImageFilterCatrom: filterLut_.calculate(agg::image_filter_catrom(), true); break;
    case kImageFilterSpline16: filterLut_.calculate(agg::image_filter_spline16(), true); break;
    case kImageFilterSpline36: filterLut_.calculate(agg::image_filter_spline36(), true); break;
    case kImageFilterBlackman144: filterLut_.calculate(agg::image_filter_blackman144(), true); break;
    default: break;  // 0 and unknown values keep the table
  }
}

template <class SpanGen>
void Graphics2D::renderImageSpans(SpanGen& gen) {
  ImageAlphaStep step{imageBlendColor_.alpha};
  agg::span_converter<SpanGen, ImageAlphaStep> spans(gen, step);
  if (blendMode_ == kBlendAlpha)
    agg::render_scanlines_aa(ras_, sl_, basePre_, alloc_, spans);
  else
    agg::render_scanlines_aa(ras_, sl_, basePreComp_, alloc_, spans);
}

void Graphics2D::transformImage(const PixelBuffer& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double dx1,
                                double dy1, double dx2, double dy2) {
  resetPath();
  moveTo(dx1, dy1);
  lineTo(dx2, dy1);
  lineTo(dx2, dy2);
  lineTo(dx1, dy2);
  closePolygon();
  ras_.reset();

  // A singular mapping (empty source, degenerate destination, non-finite
  // corners) draws nothing.
  if (!image.isUsable() || x1 == x2 || y1 == y2 || !pathIsDrawable()) return;
  const double parl[6] = {dx1, dy1, dx2, dy1, dx2, dy2};
  agg::trans_affine mtx(double(x1), double(y1), double(x2), double(y2), parl);
  mtx *= world_;
  const double det = mtx.sx * mtx.sy - mtx.shy * mtx.shx;
  if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
  mtx.invert();
  const double coeff[6] = {mtx.sx, mtx.shy, mtx.shx, mtx.sy, mtx.tx, mtx.ty};
  for (double c : coeff)
    if (!std::isfinite(c)) return;
  // Every device pixel the renderers let through must map to a source
  // coordinate that AGG's fixed-point interpolator can hold.
  const agg::rect_i cb = basePre_.clip_box();
  if (cb.x1 > cb.x2 || cb.y1 > cb.y2) return;
  const double corners[4][2] = {{double(cb.x1), double(cb.y1)},
                                {double(cb.x2) + 1.0, double(cb.y1)},
                                {double(cb.x1), double(cb.y2) + 1.0},
                                {double(cb.x2) + 1.0, double(cb.y2) + 1.0}};
  for (const auto& c : corners) {
    double x = c[0], y = c[1];
    mtx.transform(&x, &y);
    if (!(std::fabs(x) < kSourceLimit && std::fabs(y) < kSourceLimit)) return;
  }

  ras_.add_path(fillPipe_);

  agg::rendering_buffer srcBuf(image.pixels, image.width, image.height, image.stride);
  ImagePixfmt srcPix(srcBuf);
  ImageAccessor source(srcPix, agg::rgba8(0, 0, 0, 255));
  ImageInterpolator interp(mtx);

  bool resample = imageResample_ == kResampleAlways;
  if (imageResample_ == kResampleOnZoomOut)
    resample = std::sqrt(mtx.sx * mtx.sx + mtx.shx * mtx.shx) > 1.125 ||
               std::sqrt(mtx.shy * mtx.shy + mtx.sy * mtx.sy) > 1.125;

  if (imageFilter_ == kImageFilterNone) {
    agg::span_image_filter_rgba_nn<ImageAccessor, ImageInterpolator> gen(source, interp);
    renderImageSpans(gen);
  } else if (resample) {
    Gui::Images::ResampleSpanAffine<ImageAccessor> gen(source, interp, filterLut_);
    renderImageSpans(gen);
  } else if (imageFilter_ == kImageFilterBilinear) {
    agg::span_image_filter_rgba_bilinear<ImageAccessor, ImageInterpolator> gen(source, interp);
    renderImageSpans(gen);
  } else if (filterLut_.diameter() == 2) {
    Gui::Images::FilterSpan2x2<ImageAccessor, ImageInterpolator> gen(source, interp, filterLut_);
    renderImageSpans(gen);
  } else {
    Gui::Images::FilterSpan<ImageAccessor, ImageInterpolator> gen(source, interp, filterLut_);
    renderImageSpans(gen);
  }
}

void Graphics2D::blendImage(const PixelBuffer& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double dstX,
                            double dstY, uint32_t alpha) {
  if (!image.isUsable()) return;
  const double fx = world_.sx * dstX + world_.shx * dstY + world_.tx;
  const double fy = world_.shy * dstX + world_.sy * dstY + world_.ty;
  // Far beyond every surface (or not a number): nothing to copy.
  constexpr double kPositionLimit = 16777216.0;
  if (!(std::fabs(fx) < kPositionLimit && std::fabs(fy) < kPositionLimit)) return;
  const int64_t X = int64_t(fx);
  const int64_t Y = int64_t(fy);
  const agg::cover_type cover = scaledAlpha(double(alpha));
  // Plain alpha at no cover leaves every pixel as it is.
  if (cover == 0 && blendMode_ == kBlendAlpha) return;

  // Clip the source rectangle to the image here, in 64-bit arithmetic, so
  // that AGG's own int arithmetic (x2 + 1, x + offset) cannot overflow.
  const int64_t sx1 = std::max<int64_t>(x1, 0);
  const int64_t sy1 = std::max<int64_t>(y1, 0);
  const int64_t sx2 = std::min<int64_t>(x2, int64_t(image.width) - 1);
  const int64_t sy2 = std::min<int64_t>(y2, int64_t(image.height) - 1);
  if (sx1 > sx2 || sy1 > sy2) return;
  const int64_t dx = X - x1;
  const int64_t dy = Y - y1;
  const int64_t left = sx1 + dx;
  const int64_t top = sy1 + dy;
  if (left > kPositionLimit || top > kPositionLimit || sx2 + dx < -kPositionLimit || sy2 + dy < -kPositionLimit) return;

  agg::rendering_buffer srcBuf(image.pixels, image.width, image.height, image.stride);
  ImagePixfmt srcPix(srcBuf);
  const agg::rect_i src{int(sx1), int(sy1), int(sx2), int(sy2)};
  if (blendMode_ == kBlendAlpha && rbuf_.buf() != nullptr && rbuf_.buf() != image.pixels) {
    // Plain alpha: a transparent source pixel leaves the destination alone
    // and, at full cover, an opaque one replaces it. Rows are taken in runs
    // of kPixelRun pixels: a transparent run is skipped, an opaque run at
    // full cover copied, any other run blended pixel by pixel.
    const bool full = cover == agg::cover_full;
    const int64_t cx1 = std::max<int64_t>(left, basePre_.xmin());
    const int64_t cy1 = std::max<int64_t>(top, basePre_.ymin());
    const int64_t cx2 = std::min<int64_t>(sx2 + dx, basePre_.xmax());
    const int64_t cy2 = std::min<int64_t>(sy2 + dy, basePre_.ymax());
    if (cx1 > cx2 || cy1 > cy2) return;
    const unsigned len = unsigned(cx2 - cx1 + 1);
    for (int64_t y = cy1; y <= cy2; ++y) {
      const agg::int8u* from = srcBuf.row_ptr(int(y - dy)) + (cx1 - dx) * 4;
      agg::int8u* to = rbuf_.row_ptr(int(y)) + cx1 * 4;
      // Neighbouring opaque runs are copied together.
      unsigned copyFrom = 0, copyCount = 0;
      for (unsigned i = 0; i < len;) {
        const unsigned n = std::min(kPixelRun, len - i);
        const RunAlpha run = n == kPixelRun ? ClassifyRun<kPixelRun>(from + i * 4) : ClassifyRun(from + i * 4, n);
        if (run == RunAlpha::kOpaque && full) {
          if (copyCount == 0) copyFrom = i;
          copyCount += n;
        } else {
          if (copyCount != 0) std::memcpy(to + copyFrom * 4, from + copyFrom * 4, size_t(copyCount) * 4);
          copyCount = 0;
          if (run != RunAlpha::kTransparent && full)
            BlendPremultipliedRun(to + i * 4, from + i * 4, n);
          else if (run != RunAlpha::kTransparent)
            pixPre_.blend_from(srcPix, int(cx1 + i), int(y), int(cx1 - dx + i), int(y - dy), n, cover);
        }
        i += n;
      }
      if (copyCount != 0) std::memcpy(to + copyFrom * 4, from + copyFrom * 4, size_t(copyCount) * 4);
    }
    return;
  }
  if (blendMode_ == kBlendAlpha)
    basePre_.blend_from(srcPix, &src, int(dx), int(dy), cover);
  else
    basePreComp_.blend_from(srcPix, &src, int(dx), int(dy), cover);
}
