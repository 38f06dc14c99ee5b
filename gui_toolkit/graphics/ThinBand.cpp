// ThinBandPainter: exact thin bands of segments, four rows at a time.
#include "gui_toolkit/graphics/ThinBand.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "gui_toolkit/graphics/Geometry.h"

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian 32-bit words");

namespace {

// Wider bands than this are drawn at this half width: the painter is for
// hairlines, and a bounded width keeps a column's rows few.
constexpr double kMaxHalfWidth = 4.0;
// Spreads below this are taken as zero (an error far below a cover step).
constexpr double kFlat = 1e-6;

// The integral over a column piece (per unit width) of max(0, z - e) for an
// edge e spread evenly over [0, spread], at four z: min(max(z, 0), spread)^2
// inverse + max(z - spread, 0), inverse = 1 / (2 spread), or 0 for a flat
// edge (spread 0).
inline __m128 Phi(__m128 z, __m128 spread, __m128 inverse) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 inside = _mm_min_ps(_mm_max_ps(z, zero), spread);
  return _mm_add_ps(_mm_mul_ps(_mm_mul_ps(inside, inside), inverse), _mm_max_ps(_mm_sub_ps(z, spread), zero));
}

}  // namespace

ThinBandPainter::ThinBandPainter(uint8_t* firstRow, int32_t stride, const agg::rect_i& box, const agg::rgba8& colour,
                                 double halfWidth)
    : firstRow_(firstRow),
      stride_(stride),
      box_(box),
      halfWidth_(std::min(halfWidth, kMaxHalfWidth)),
      colour16_(_mm_setr_epi16(colour.b, colour.g, colour.r, 0, colour.b, colour.g, colour.r, 0)),
      colourAlpha_(_mm_set1_epi32(colour.a)),
      alphaLanes_(_mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1)),
      colourRB_((uint32_t(colour.r) << 16) | uint32_t(colour.b)),
      colourG_(colour.g),
      colourA_(colour.a),
      drawable_(firstRow != nullptr && colour.a != 0 && box.x1 <= box.x2 && box.y1 <= box.y2 && halfWidth > 0.0 &&
                std::isfinite(halfWidth)) {}

// One pixel, as PlainAlphaBlender blends it: red and blue side by side in
// one word; its opaque case (alpha 255 sets the colour) is the same sum with
// weight 256, and alpha 0 leaves the pixel as it is.
inline void ThinBandPainter::blend(uint8_t* p, unsigned cover) const {
  const uint32_t alpha = (colourA_ * (cover + 1)) >> 8;
  const uint32_t weight = alpha + (alpha == 255 ? 1u : 0u), keep = 256 - weight;
  uint32_t d;
  std::memcpy(&d, p, 4);
  const uint32_t rb = (((d & 0x00FF00FFu) * keep + colourRB_ * weight) >> 8) & 0x00FF00FFu;
  const uint32_t g = ((((d >> 8) & 0xFFu) * keep + colourG_ * weight) >> 8) & 0xFFu;
  const uint32_t a = d >> 24;
  const uint32_t na = alpha + a - ((alpha * a + 255) >> 8);
  d = rb | (g << 8) | (na << 24);
  std::memcpy(p, &d, 4);
}

// Two pixels in 16-bit lanes (dst), blended with their alphas a and
// weights w (each in its pixel's four lanes): the colour lanes (d (256 - w)
// + c w) >> 8, the alpha lane a + da - ((a da + 255) >> 8); alphaLanes
// picks the alpha lanes.
__attribute__((always_inline)) static inline __m128i MixTwo(__m128i dst, __m128i a, __m128i w, __m128i colour16,
                                                            __m128i alphaLanes) {
  const __m128i all = _mm_set1_epi16(256);
  const __m128i colour =
      _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(dst, _mm_sub_epi16(all, w)), _mm_mullo_epi16(colour16, w)), 8);
  const __m128i over = _mm_sub_epi16(_mm_add_epi16(a, dst),
                                     _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, dst), _mm_set1_epi16(255)), 8));
  return _mm_or_si128(_mm_andnot_si128(alphaLanes, colour), _mm_and_si128(alphaLanes, over));
}

// Blends four pixels (any addresses; the covers are 0..255 in 32-bit lanes)
// with PlainAlphaBlender's arithmetic: alpha = (colour alpha x (cover + 1))
// >> 8; each colour channel (d (256 - w) + c w) >> 8 with w = alpha (256
// for alpha 255, which sets the colour); the pixel's alpha alpha + da -
// ((alpha da + 255) >> 8). Alpha 0 leaves a pixel as it is.
inline void ThinBandPainter::blend4(uint8_t* const* p, __m128i covers) const {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_srli_epi32(_mm_mullo_epi16(_mm_add_epi32(covers, _mm_set1_epi32(1)), colourAlpha_), 8);
  const __m128i weight = _mm_sub_epi32(alpha, _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255)));
  // Per pixel, the value in all four 16-bit channel lanes: pixels 0, 1 in
  // the low register, 2, 3 in the high one.
  const __m128i alpha16 = _mm_packs_epi32(alpha, alpha), weight16 = _mm_packs_epi32(weight, weight);
  const __m128i alphaPairs = _mm_unpacklo_epi16(alpha16, alpha16), weightPairs = _mm_unpacklo_epi16(weight16, weight16);
  const __m128i alphaLo = _mm_unpacklo_epi32(alphaPairs, alphaPairs),
                alphaHi = _mm_unpackhi_epi32(alphaPairs, alphaPairs);
  const __m128i weightLo = _mm_unpacklo_epi32(weightPairs, weightPairs);
  const __m128i weightHi = _mm_unpackhi_epi32(weightPairs, weightPairs);
  int32_t w0, w1, w2, w3;
  std::memcpy(&w0, p[0], 4);
  std::memcpy(&w1, p[1], 4);
  std::memcpy(&w2, p[2], 4);
  std::memcpy(&w3, p[3], 4);
  const __m128i d = _mm_setr_epi32(w0, w1, w2, w3);
  const __m128i lo = _mm_unpacklo_epi8(d, zero), hi = _mm_unpackhi_epi8(d, zero);
  auto mix = [&](__m128i dst, __m128i a, __m128i w) { return MixTwo(dst, a, w, colour16_, alphaLanes_); };
  const __m128i out = _mm_packus_epi16(mix(lo, alphaLo, weightLo), mix(hi, alphaHi, weightHi));
  w0 = _mm_cvtsi128_si32(out);
  w1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(out, _MM_SHUFFLE(1, 1, 1, 1)));
  w2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(out, _MM_SHUFFLE(2, 2, 2, 2)));
  w3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(out, _MM_SHUFFLE(3, 3, 3, 3)));
  std::memcpy(p[0], &w0, 4);
  std::memcpy(p[1], &w1, 4);
  std::memcpy(p[2], &w2, 4);
  std::memcpy(p[3], &w3, 4);
}

// blend4 for the rows of one column, two pixels at a time: pixels 0 and 1,
// and 2 and 3 only for more than two rows; a missing second pixel of a pair
// is a spare one.
__attribute__((always_inline)) inline void ThinBandPainter::blendRows(uint8_t* p, ptrdiff_t step, int n,
                                                                      __m128i covers) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_srli_epi32(_mm_mullo_epi16(_mm_add_epi32(covers, _mm_set1_epi32(1)), colourAlpha_), 8);
  const __m128i weight = _mm_sub_epi32(alpha, _mm_cmpeq_epi32(alpha, _mm_set1_epi32(255)));
  const __m128i alpha16 = _mm_packs_epi32(alpha, alpha), weight16 = _mm_packs_epi32(weight, weight);
  const __m128i alphaPairs = _mm_unpacklo_epi16(alpha16, alpha16), weightPairs = _mm_unpacklo_epi16(weight16, weight16);
  auto mix = [&](__m128i dst, __m128i a, __m128i w) { return MixTwo(dst, a, w, colour16_, alphaLanes_); };
  uint8_t* const p1 = n > 1 ? p + step : spare_;
  int32_t w0, w1;
  std::memcpy(&w0, p, 4);
  std::memcpy(&w1, p1, 4);
  const __m128i lo = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(w0), _mm_cvtsi32_si128(w1)), zero);
  const __m128i mixLo =
      mix(lo, _mm_unpacklo_epi32(alphaPairs, alphaPairs), _mm_unpacklo_epi32(weightPairs, weightPairs));
  if (n <= 2) {
    const __m128i out = _mm_packus_epi16(mixLo, zero);
    w0 = _mm_cvtsi128_si32(out);
    w1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(out, _MM_SHUFFLE(1, 1, 1, 1)));
    std::memcpy(p, &w0, 4);
    std::memcpy(p1, &w1, 4);
    return;
  }
  uint8_t* const p2 = p + 2 * step;
  uint8_t* const p3 = n > 3 ? p + 3 * step : spare_;
  int32_t w2, w3;
  std::memcpy(&w2, p2, 4);
  std::memcpy(&w3, p3, 4);
  const __m128i hi = _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(w2), _mm_cvtsi32_si128(w3)), zero);
  const __m128i mixHi =
      mix(hi, _mm_unpackhi_epi32(alphaPairs, alphaPairs), _mm_unpackhi_epi32(weightPairs, weightPairs));
  const __m128i out = _mm_packus_epi16(mixLo, mixHi);
  w0 = _mm_cvtsi128_si32(out);
  w1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(out, _MM_SHUFFLE(1, 1, 1, 1)));
  w2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(out, _MM_SHUFFLE(2, 2, 2, 2)));
  w3 = _mm_cvtsi128_si32(_mm_shuffle_epi32(out, _MM_SHUFFLE(3, 3, 3, 3)));
  std::memcpy(p, &w0, 4);
  std::memcpy(p1, &w1, 4);
  std::memcpy(p2, &w2, 4);
  std::memcpy(p3, &w3, 4);
}

// The covers of rows kLo .. kLo + 3 below the row holding top, frac being
// top's distance below that row's upper line.
__m128i ThinBandPainter::Column::covers(double frac, int kLo, float spread, float inverse, float width) const {
  const __m128 spreadLanes = _mm_set1_ps(spread), inverseLanes = _mm_set1_ps(inverse);
  const __m128 widthLanes = _mm_set1_ps(width * 256.0f);
  const float fracF = float(frac);
  const __m128 line = _mm_set1_ps(float(kLo) - fracF);
  const __m128 before = _mm_mul_ps(
      widthLanes,
      _mm_sub_ps(Phi(line, spreadLanes, inverseLanes), Phi(_mm_sub_ps(line, thickLanes), spreadLanes, inverseLanes)));
  const __m128 z = _mm_add_ps(_mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f), line);
  const __m128 above = _mm_mul_ps(widthLanes, _mm_sub_ps(Phi(z, spreadLanes, inverseLanes),
                                                         Phi(_mm_sub_ps(z, thickLanes), spreadLanes, inverseLanes)));
  const __m128 previous = _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(above), 4)), before);
  return _mm_cvttps_epi32(_mm_min_ps(
      _mm_max_ps(_mm_add_ps(_mm_sub_ps(above, previous), _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f)));
}

__attribute__((always_inline)) inline void ThinBandPainter::Column::draw(int c, double top, float spread, float inverse,
                                                                         float width) const {
  const int r0 = FloorToInt(top);
  const double frac = top - double(r0);
  // Rows r0 + k for k in kLo..kHi, inside the box.
  int kLo = 0, kHi = int(frac + double(spread) + thick);
  if (!inside) {
    kLo = std::max(0, rMin - r0);
    kHi = std::min(kHi, rMax - r0);
    if (kLo > kHi) return;
  }
  const float fracF = float(frac);
  const __m128 spreadLanes = _mm_set1_ps(spread), inverseLanes = _mm_set1_ps(inverse);
  const __m128 widthLanes = _mm_set1_ps(width * 256.0f);
  const __m128 steps = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
  uint8_t* pixels = painter->firstRow_ + ptrdiff_t(c) * majorStep;
  // 256 x the area of the band above the row line z = k - frac below top,
  // for the lines below each of four rows; the covers are the differences.
  __m128 before = _mm_setzero_ps();
  if (kLo > 0) {
    const __m128 z = _mm_set1_ps(float(kLo) - fracF);
    before = _mm_mul_ps(widthLanes, _mm_sub_ps(Phi(z, spreadLanes, inverseLanes),
                                               Phi(_mm_sub_ps(z, thickLanes), spreadLanes, inverseLanes)));
  }
  for (int k = kLo; k <= kHi; k += 4) {
    const __m128 z = _mm_add_ps(steps, _mm_set1_ps(float(k) - fracF));
    const __m128 above = _mm_mul_ps(widthLanes, _mm_sub_ps(Phi(z, spreadLanes, inverseLanes),
                                                           Phi(_mm_sub_ps(z, thickLanes), spreadLanes, inverseLanes)));
    // {before, above0, above1, above2}
    const __m128 previous = _mm_move_ss(_mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(above), 4)), before);
    before = _mm_shuffle_ps(above, above, _MM_SHUFFLE(3, 3, 3, 3));
    const __m128 covers = _mm_min_ps(
        _mm_max_ps(_mm_add_ps(_mm_sub_ps(above, previous), _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f));
    // Rows past kHi take a spare pixel (whatever it holds), so that four are
    // always blended.
    const int n = kHi - k + 1;
    uint8_t* row = pixels + ptrdiff_t(r0 + k) * minorStep;
    uint8_t* targets[4] = {row, n > 1 ? row + minorStep : spare + 0, n > 2 ? row + 2 * minorStep : spare + 4,
                           n > 3 ? row + 3 * minorStep : spare + 8};
    if (mask)
      for (int j = 0; j < 4; ++j)
        if (r0 + k + j < wMin || r0 + k + j > wMax) targets[j] = spare + 4 * (j % 3);
    painter->blend4(targets, _mm_cvttps_epi32(covers));
  }
}

void ThinBandPainter::segment(double ax, double ay, double bx, double by) {
  if (!drawable_) return;
  if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))) return;
  // Under a column limit a band that cannot reach it is passed over at
  // once (it is at most 2 x 4 px wide across a steep segment).
  if (windowed_) {
    const double margin = 1.5 * halfWidth_ + 2.0;
    if (std::max(ax, bx) + margin < double(windowX1_) || std::min(ax, bx) - margin > double(windowX2_) + 1.0) return;
  }
  // Walk along the major axis u; the minor axis is v.
  const bool steep = std::fabs(by - ay) > std::fabs(bx - ax);
  double u0 = steep ? ay : ax, v0 = steep ? ax : ay, u1 = steep ? by : bx, v1 = steep ? bx : by;
  if (u0 > u1) {
    std::swap(u0, u1);
    std::swap(v0, v1);
  }
  const double length = u1 - u0;
  if (!(length > 0.0) || !std::isfinite(length) || !std::isfinite(v1 - v0)) return;
  const int cMin = steep ? box_.y1 : box_.x1, cMax = steep ? box_.y2 : box_.x2;
  const int rMin = steep ? box_.x1 : box_.y1, rMax = steep ? box_.x2 : box_.y2;
  const double slope = (v1 - v0) / length;
  // Only the part of the segment over the box's columns matters: a column's
  // covers depend on the band inside that column alone.
  const double uLo = double(cMin) - 1.0, uHi = double(cMax) + 2.0;
  if (u0 < uLo) {
    v0 += (uLo - u0) * slope;
    u0 = uLo;
  }
  if (u1 > uHi) {
    v1 -= (u1 - uHi) * slope;
    u1 = uHi;
  }
  if (!(u1 > u0)) return;
  // Across the minor axis the band is the line's width over the cosine.
  const double half = halfWidth_ * std::sqrt(1.0 + slope * slope), thick = 2.0 * half;
  // The columns the segment spans, inside the box, and where the band can
  // reach the box's rows. Values are limited to the box before they become
  // integers.
  const double lowest = double(cMin) - 1.0, highest = double(cMax) + 1.0;
  double from = u0, to = u1;
  const double inverseSlope = slope != 0.0 ? 1.0 / slope : 0.0;
  // A band a row or more inside the box's rows reaches them over its whole
  // length: from and to stay u0 and u1.
  const bool within = std::min(v0, v1) - half - 1.0 >= double(rMin) && std::max(v0, v1) + half + 1.0 <= double(rMax);
  if (!within && slope != 0.0) {
    const double ua = u0 + (double(rMin) - half - 1.0 - v0) * inverseSlope;
    const double ub = u0 + (double(rMax) + 2.0 + half - v0) * inverseSlope;
    from = std::max(from, std::min(ua, ub));
    to = std::min(to, std::max(ua, ub));
  } else if (!within && (v0 + half < double(rMin) || v0 - half > double(rMax) + 1.0)) {
    return;
  }
  if (!(from < to)) return;
  int first = std::max(FloorToInt(std::clamp(from, lowest, highest)), cMin);
  int last = std::min(-FloorToInt(-std::clamp(to, lowest, highest)) - 1, cMax);
  // A column limit: a shallow segment walks only the columns inside it (a
  // column's covers depend on nothing outside it); a steep one leaves out
  // the rows outside, unless it lies wholly inside or outside the limit.
  bool mask = false;
  if (windowed_) {
    if (!steep) {
      first = std::max(first, windowX1_);
      last = std::min(last, windowX2_);
    } else {
      const double vLo = std::min(v0, v1) - half - 2.0, vHi = std::max(v0, v1) + half + 2.0;
      if (windowX1_ > windowX2_ || vHi < double(windowX1_) || vLo > double(windowX2_) + 1.0) return;
      mask = !(vLo >= double(windowX1_) && vHi <= double(windowX2_) + 1.0);
    }
  }
  if (first > last) return;

  const double rise = std::fabs(slope);
  const ptrdiff_t majorStep = steep ? ptrdiff_t(stride_) : 4;
  const ptrdiff_t minorStep = steep ? 4 : ptrdiff_t(stride_);
  // Inside a column the band's upper edge is highest (least v) at the left
  // end for a rising v, at the right end otherwise: top = base + c * slope
  // for a whole column c.
  const double base = v0 - u0 * slope - half + (slope < 0.0 ? slope : 0.0);
  // Whether every row the walked columns can touch lies inside the box.
  const double vFirst = v0 + (double(first) - u0) * slope, vLast = v0 + (double(last) + 1.0 - u0) * slope;
  const bool inside =
      std::min(vFirst, vLast) - half - 1.0 >= double(rMin) && std::max(vFirst, vLast) + half + 1.0 <= double(rMax);
  Column column{
      this,  majorStep, minorStep, rMin, rMax, inside, mask, windowX1_, windowX2_, thick, _mm_set1_ps(float(thick)),
      spare_};

  // u0 and u1 lie within two pixels of the box here.
  const double wholeFrom = double(-FloorToInt(-u0)), wholeTo = double(FloorToInt(u1)) - 1.0;
  bool wholeSkip = false;
  const float fullSpread = rise > kFlat ? float(rise) : 0.0f;
  const float fullInverse = rise > kFlat ? float(0.5 * std::fabs(inverseSlope)) : 0.0f;
  // An axis-parallel segment gives every whole column the same covers:
  // they are worked out once and blended along it.
  bool repeat = false;
  int repeatRow = 0;
  __m128i repeatCovers = _mm_setzero_si128();
  ptrdiff_t repeatOffsets[4] = {0, 0, 0, 0};
  if (slope == 0.0 && wholeFrom <= wholeTo) {
    const int r0 = FloorToInt(base);
    const double frac = base - double(r0);
    const int kLo = inside ? 0 : std::max(0, rMin - r0);
    const int kHi = inside ? int(frac + thick) : std::min(int(frac + thick), rMax - r0);
    if (kLo > kHi) {
      wholeSkip = true;
    } else if (kHi - kLo < 4) {
      repeat = true;
      repeatRow = r0 + kLo;
      repeatCovers = column.covers(frac, kLo, 0.0f, 0.0f, 1.0f);
      for (int i = 0; i < 4; ++i) {
        const bool shown = kLo + i <= kHi && !(mask && (repeatRow + i < windowX1_ || repeatRow + i > windowX2_));
        repeatOffsets[i] = shown ? ptrdiff_t(i) * minorStep : -1;
      }
    }
  }
  // The common case: every row inside the box and at most four rows a
  // column (frac + spread + thick < 4), so one group of four covers and no
  // row limits. scale is 256 x the column piece's width.
  const bool quick = inside && !mask && thick + rise < 3.0;
  const __m128 steps = _mm_setr_ps(1.0f, 2.0f, 3.0f, 4.0f);
  auto quickColumn = [&](int c, double top, float spread, __m128 spreadLanes, __m128 inverseLanes, __m128 scale)
      __attribute__((always_inline)) {
    const int r0 = FloorToInt(top);
    const double frac = top - double(r0);
    const int n = int(frac + double(spread) + thick) + 1;
    const __m128 z = _mm_sub_ps(steps, _mm_set1_ps(float(frac)));
    const __m128 above =
        _mm_mul_ps(scale, _mm_sub_ps(Phi(z, spreadLanes, inverseLanes),
                                     Phi(_mm_sub_ps(z, column.thickLanes), spreadLanes, inverseLanes)));
    const __m128 previous = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(above), 4));
    const __m128i covers = _mm_cvttps_epi32(_mm_min_ps(
        _mm_max_ps(_mm_add_ps(_mm_sub_ps(above, previous), _mm_set1_ps(0.5f)), _mm_setzero_ps()), _mm_set1_ps(255.0f)));
    blendRows(firstRow_ + ptrdiff_t(c) * majorStep + ptrdiff_t(r0) * minorStep, minorStep, n, covers);
  };
  // A column the segment covers in part (an end, or a segment inside one).
  auto part = [&](int c) __attribute__((always_inline)) {
    const double ua = std::max(u0, double(c)), ub = std::min(u1, double(c) + 1.0), w = ub - ua;
    if (!(w > 0.0)) return;
    const double s = rise * w;
    const float spread = s > kFlat ? float(s) : 0.0f;
    const float inverse = spread > 0.0f ? 0.5f / spread : 0.0f;
    const double top = v0 + ((slope >= 0.0 ? ua : ub) - u0) * slope - half;
    if (quick)
      quickColumn(c, top, spread, _mm_set1_ps(spread), _mm_set1_ps(inverse), _mm_set1_ps(float(w) * 256.0f));
    else
      column.draw(c, top, spread, inverse, float(w));
  };
  const int wholeFirst = std::max(first, int(wholeFrom)), wholeLast = std::min(last, int(wholeTo));
  if (wholeFirst > wholeLast) {
    for (int c = first; c <= last; ++c) part(c);
    return;
  }
  for (int c = first; c < wholeFirst; ++c) part(c);
  if (wholeSkip) {
  } else if (repeat) {
    for (int c = wholeFirst; c <= wholeLast; ++c) {
      uint8_t* row = firstRow_ + ptrdiff_t(c) * majorStep + ptrdiff_t(repeatRow) * minorStep;
      uint8_t* const targets[4] = {repeatOffsets[0] >= 0 ? row : spare_ + 0,
                                   repeatOffsets[1] >= 0 ? row + repeatOffsets[1] : spare_ + 0,
                                   repeatOffsets[2] >= 0 ? row + repeatOffsets[2] : spare_ + 4,
                                   repeatOffsets[3] >= 0 ? row + repeatOffsets[3] : spare_ + 8};
      blend4(targets, repeatCovers);
    }
  } else if (quick) {
    const __m128 spreadLanes = _mm_set1_ps(fullSpread), inverseLanes = _mm_set1_ps(fullInverse);
    const __m128 scale = _mm_set1_ps(256.0f);
    for (int c = wholeFirst; c <= wholeLast; ++c)
      quickColumn(c, base + double(c) * slope, fullSpread, spreadLanes, inverseLanes, scale);
  } else {
    for (int c = wholeFirst; c <= wholeLast; ++c)
      column.draw(c, base + double(c) * slope, fullSpread, fullInverse, 1.0f);
  }
  for (int c = wholeLast + 1; c <= last; ++c) part(c);
}
