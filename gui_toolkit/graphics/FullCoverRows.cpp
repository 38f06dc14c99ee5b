#include "gui_toolkit/graphics/FullCoverRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui_toolkit/graphics/Geometry.h"

namespace {

// How far an edge is taken to reach past the rows it spans: well above the
// rasterisers' rounding of coordinates.
constexpr double kMargin = 0.01;
// Coordinates beyond this are not looked at (no column is crossed).
constexpr double kLimit = 1.0e6;
// A pair that touches every row.
constexpr int32_t kAllFirst = std::numeric_limits<int32_t>::min() / 2;
constexpr int32_t kAllLast = std::numeric_limits<int32_t>::max() / 2;

}  // namespace

void FullCoverRows::begin(int x0, int count, double clipX1, double clipY1, double clipX2, double clipY2) {
  x0_ = x0;
  count_ = std::max(count, 0);
  if (clipX1 > clipX2) std::swap(clipX1, clipX2);
  if (clipY1 > clipY2) std::swap(clipY1, clipY2);
  // Not a number leaves nothing inside.
  if (!(clipX1 < clipX2 && clipY1 < clipY2)) clipX1 = clipX2 = clipY1 = clipY2 = 0.0;
  rowFirst_ = int(std::ceil(std::clamp(clipY1, -kLimit, kLimit)));
  rowEnd_ = int(std::floor(std::clamp(clipY2, -kLimit, kLimit)));
  columnFirst_ = std::max(x0_, int(std::ceil(std::clamp(clipX1, -kLimit, kLimit))));
  columnEnd_ = std::min(x0_ + count_, int(std::floor(std::clamp(clipX2, -kLimit, kLimit))));
}

void FullCoverRows::trace(const float* xy, int n, double ox, double oy, int32_t* rows) const {
  for (int i = 0; i < count_; ++i) {
    rows[2 * i] = kAllFirst;
    rows[2 * i + 1] = kAllLast;
  }
  if (n < 2 || columnFirst_ >= columnEnd_) return;
  // The columns wholly between the first and the last point.
  const double xFirst = double(xy[0]) + ox, xLast = double(xy[2 * n - 2]) + ox;
  const int cFirst = std::max(columnFirst_, -FloorToInt(-xFirst)), cEnd = std::min(columnEnd_, FloorToInt(xLast));
  if (cFirst >= cEnd) return;
  // Each column's least and greatest y over the segments crossing it: the
  // line's y at the column's sides and at the points between.
  auto px = [&](int k) { return double(xy[2 * k]) + ox; };
  auto py = [&](int k) { return double(xy[2 * k + 1]) + oy; };
  // The segment holding cFirst: px(k) <= cFirst < px(k + 1).
  int k = 0;
  for (int hi = n - 2; k < hi;) {
    const int mid = (k + hi + 1) / 2;
    if (px(mid) <= double(cFirst))
      k = mid;
    else
      hi = mid - 1;
  }
  double xa = px(k), ya = py(k), xb = px(k + 1), yb = py(k + 1), slope = (yb - ya) / (xb - xa);
  double yLeft = ya + (double(cFirst) - xa) * slope;
  int32_t* out = rows + 2 * (cFirst - x0_);
  for (int c = cFirst; c < cEnd; ++c, out += 2) {
    const double right = double(c) + 1.0;
    double lo = yLeft, hi = yLeft;
    while (xb < right) {
      lo = std::min(lo, yb);
      hi = std::max(hi, yb);
      ++k;
      xa = xb;
      ya = yb;
      xb = px(k + 1);
      yb = py(k + 1);
      slope = (yb - ya) / (xb - xa);
    }
    const double yRight = xb == right ? yb : ya + (right - xa) * slope;
    lo = std::min(lo, yRight);
    hi = std::max(hi, yRight);
    out[0] = FloorToInt(lo - kMargin);
    out[1] = FloorToInt(hi + kMargin);
    yLeft = yRight;
  }
}

bool FullCoverRows::traceable(const float* xy, int n, double ox, double oy) {
  if (n < 2) return false;
  for (int k = 0; k < n; ++k) {
    const double x = double(xy[2 * k]) + ox, y = double(xy[2 * k + 1]) + oy;
    if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) return false;  // not a number, or too far
    if (k > 0 && !(x > double(xy[2 * k - 2]) + ox)) return false;
  }
  return true;
}

void FullCoverRows::addBetween(const int32_t* a, const int32_t* b, int32_t* acc) const {
  for (int i = 0; i < count_; ++i) {
    int32_t t = 0, u = 0;
    if (a[2 * i + 1] < b[2 * i]) {
      t = a[2 * i + 1] + 1;
      u = b[2 * i];
    } else if (b[2 * i + 1] < a[2 * i]) {
      t = b[2 * i + 1] + 1;
      u = a[2 * i];
    } else {
      continue;
    }
    t = std::max(t, rowFirst_);
    u = std::min(u, rowEnd_);
    if (t >= u) continue;
    // The union when the two meet, otherwise the taller.
    int32_t& at = acc[2 * i];
    int32_t& ab = acc[2 * i + 1];
    if (at >= ab) {
      at = t;
      ab = u;
    } else if (t <= ab && at <= u) {
      at = std::min(at, t);
      ab = std::max(ab, u);
    } else if (u - t > ab - at) {
      at = t;
      ab = u;
    }
  }
}
