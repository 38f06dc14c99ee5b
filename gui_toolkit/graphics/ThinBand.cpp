// ThinBandPainter: exact thin bands of segments, four rows at a time.
#include "gui_toolkit/graphics/ThinBand.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian 32-bit words");

namespace {

// Wider bands than this are drawn at this half width: the painter is for
// hairlines, and a bounded width keeps a column's rows few.
constexpr double kMaxHalfWidth = 4.0;
// Spreads below this are taken as zero (an error far below a cover step).
constexpr double kFlat = 1e-6;

using Lanes = float __attribute__((vector_size(16)));
using IntLanes = std::int32_t __attribute__((vector_size(16)));

inline Lanes Splat(float v) { return Lanes{v, v, v, v}; }
inline Lanes Max(Lanes a, Lanes b) { return a > b ? a : b; }
inline Lanes Min(Lanes a, Lanes b) { return a < b ? a : b; }

// The integral over the column piece (per unit width) of max(0, z - e) for
// an edge e spread evenly over [0, spread]; inverse = 1 / (2 spread), or 0
// for a flat edge (spread 0).
inline Lanes Phi(Lanes z, Lanes spread, Lanes inverse) {
  const Lanes zero = Splat(0.0f);
  const Lanes inside = Min(Max(z, zero), spread);
  return inside * inside * inverse + Max(z - spread, zero);
}

inline float PhiScalar(float z, float spread, float inverse) {
  const float inside = std::min(std::max(z, 0.0f), spread);
  return inside * inside * inverse + std::max(z - spread, 0.0f);
}

}  // namespace

ThinBandPainter::ThinBandPainter(std::uint8_t* firstRow, std::int32_t stride, const agg::rect_i& box,
                                 const agg::rgba8& colour, double halfWidth)
    : firstRow_(firstRow),
      stride_(stride),
      box_(box),
      halfWidth_(std::min(halfWidth, kMaxHalfWidth)),
      colourRB_((std::uint32_t(colour.r) << 16) | std::uint32_t(colour.b)),
      colourG_(colour.g),
      colourA_(colour.a),
      opaque_(0xFF000000u | (std::uint32_t(colour.r) << 16) | (std::uint32_t(colour.g) << 8) | std::uint32_t(colour.b)),
      drawable_(firstRow != nullptr && colour.a != 0 && box.x1 <= box.x2 && box.y1 <= box.y2 && halfWidth > 0.0 &&
                std::isfinite(halfWidth)) {}

inline void ThinBandPainter::blend(std::uint8_t* p, unsigned cover) const {
  // PlainAlphaBlender's arithmetic, red and blue side by side in one word.
  const std::uint32_t alpha = (colourA_ * (cover + 1)) >> 8;
  if (alpha == 0) return;
  if (alpha == 255) {
    std::memcpy(p, &opaque_, 4);
    return;
  }
  std::uint32_t d;
  std::memcpy(&d, p, 4);
  const std::uint32_t keep = 256 - alpha;
  const std::uint32_t rb = (((d & 0x00FF00FFu) * keep + colourRB_ * alpha) >> 8) & 0x00FF00FFu;
  const std::uint32_t g = ((((d >> 8) & 0xFFu) * keep + colourG_ * alpha) >> 8) & 0xFFu;
  const std::uint32_t a = d >> 24;
  const std::uint32_t na = alpha + a - ((alpha * a + 255) >> 8);
  d = rb | (g << 8) | (na << 24);
  std::memcpy(p, &d, 4);
}

void ThinBandPainter::segment(double ax, double ay, double bx, double by) {
  if (!drawable_) return;
  if (!(std::isfinite(ax) && std::isfinite(ay) && std::isfinite(bx) && std::isfinite(by))) return;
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
  double cFrom = std::max(std::floor(u0), double(cMin)), cTo = std::min(std::ceil(u1) - 1.0, double(cMax));
  if (slope != 0.0) {
    // The columns where the band can reach the box's rows.
    const double ua = u0 + (double(rMin) - half - 1.0 - v0) / slope;
    const double ub = u0 + (double(rMax) + 2.0 + half - v0) / slope;
    cFrom = std::max(cFrom, std::floor(std::min(ua, ub)));
    cTo = std::min(cTo, std::ceil(std::max(ua, ub)));
  } else if (v0 + half < double(rMin) || v0 - half > double(rMax) + 1.0) {
    return;
  }
  if (!(cFrom <= cTo)) return;

  const double rise = std::fabs(slope);
  const float fullInverse = rise > kFlat ? float(0.5 / rise) : 0.0f;
  const Lanes thickLanes = Splat(float(thick));
  const Lanes steps = {1.0f, 2.0f, 3.0f, 4.0f};
  const std::ptrdiff_t majorStep = steep ? std::ptrdiff_t(stride_) : 4;
  const std::ptrdiff_t minorStep = steep ? 4 : std::ptrdiff_t(stride_);
  const int last = int(cTo);
  for (int c = int(cFrom); c <= last; ++c) {
    const double ua = std::max(u0, double(c)), ub = std::min(u1, double(c) + 1.0), w = ub - ua;
    if (!(w > 0.0)) continue;
    const double va = v0 + (ua - u0) * slope;
    // The band's upper edge runs over [top, top + spread] in this column.
    const double top = (slope >= 0.0 ? va : va + slope * w) - half;
    const double spread = rise * w;
    const double rowTop = std::floor(top);
    const double frac = top - rowTop;
    // Rows rowTop + k for k in kLo..kHi, inside the box.
    const double kLoD = std::max(0.0, double(rMin) - rowTop);
    const double kHiD = std::min(std::floor(frac + spread + thick), double(rMax) - rowTop);
    if (!(kLoD <= kHiD)) continue;
    const int kLo = int(kLoD), kHi = int(kHiD);
    const int r0 = int(rowTop);
    const float spreadF = spread > kFlat ? float(spread) : 0.0f;
    const float inverse = spreadF > 0.0f ? (w == 1.0 ? fullInverse : 0.5f / spreadF) : 0.0f;
    const float width = float(w), fracF = float(frac);
    const Lanes spreadLanes = Splat(spreadF), inverseLanes = Splat(inverse);
    std::uint8_t* column = firstRow_ + std::ptrdiff_t(c) * majorStep;
    // Area of the band above the row line k - frac below top, for the row
    // lines below each of four rows; the covers are the differences.
    float before = 0.0f;
    if (kLo > 0) {
      const float z = float(kLo) - fracF;
      before = width * (PhiScalar(z, spreadF, inverse) - PhiScalar(z - float(thick), spreadF, inverse));
    }
    for (int k = kLo; k <= kHi; k += 4) {
      const Lanes z = steps + Splat(float(k) - fracF);
      const Lanes above =
          Splat(width) * (Phi(z, spreadLanes, inverseLanes) - Phi(z - thickLanes, spreadLanes, inverseLanes));
      const Lanes previous = {before, above[0], above[1], above[2]};
      before = above[3];
      const IntLanes covers = __builtin_convertvector((above - previous) * Splat(256.0f) + Splat(0.5f), IntLanes);
      const int n = std::min(4, kHi - k + 1);
      std::uint8_t* p = column + std::ptrdiff_t(r0 + k) * minorStep;
      for (int i = 0; i < n; ++i, p += minorStep) {
        const int cover = covers[i];
        if (cover >= 1) blend(p, unsigned(std::min(cover, 255)));
      }
    }
  }
}
