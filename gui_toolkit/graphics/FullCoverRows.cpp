#include "gui_toolkit/graphics/FullCoverRows.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// How far an edge is taken to reach past the rows it spans: well above the
// rasterisers' rounding of coordinates.
constexpr double kMargin = 0.01;
// Coordinates beyond this are not looked at (no column is crossed).
constexpr double kLimit = 1.0e6;
// A pair that touches every row.
constexpr std::int32_t kAllFirst = std::numeric_limits<std::int32_t>::min() / 2;
constexpr std::int32_t kAllLast = std::numeric_limits<std::int32_t>::max() / 2;

// floor of a value well inside the int range, without a library call.
inline int FloorToInt(double v) {
  const int t = int(v);
  return double(t) > v ? t - 1 : t;
}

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

void FullCoverRows::trace(const float* xy, int n, double ox, double oy, std::int32_t* rows) const {
  for (int i = 0; i < count_; ++i) {
    rows[2 * i] = kAllFirst;
    rows[2 * i + 1] = kAllLast;
  }
  if (n < 2 || columnFirst_ >= columnEnd_) return;
  for (int k = 0; k < n; ++k) {
    const double x = double(xy[2 * k]) + ox, y = double(xy[2 * k + 1]) + oy;
    if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit)) return;  // not a number, or too far
    if (k > 0 && !(x > double(xy[2 * k - 2]) + ox)) return;
  }
  // The columns wholly between the first and the last point.
  const double xFirst = double(xy[0]) + ox, xLast = double(xy[2 * n - 2]) + ox;
  const int cFirst = std::max(columnFirst_, -FloorToInt(-xFirst)), cEnd = std::min(columnEnd_, FloorToInt(xLast));
  if (cFirst >= cEnd) return;
  // Each column's least and greatest y over the segments crossing it: the
  // line's y at the column's sides and at the points between.
  auto px = [&](int k) { return double(xy[2 * k]) + ox; };
  auto py = [&](int k) { return double(xy[2 * k + 1]) + oy; };
  auto at = [&](int k, double x) { return py(k) + (x - px(k)) * ((py(k + 1) - py(k)) / (px(k + 1) - px(k))); };
  int k = 0;
  while (px(k + 1) <= double(cFirst)) ++k;
  double yLeft = at(k, double(cFirst));
  for (int c = cFirst; c < cEnd; ++c) {
    const double right = double(c) + 1.0;
    double lo = yLeft, hi = yLeft;
    while (px(k + 1) < right) {
      ++k;
      lo = std::min(lo, py(k));
      hi = std::max(hi, py(k));
    }
    const double yRight = px(k + 1) == right ? py(k + 1) : at(k, right);
    lo = std::min(lo, yRight);
    hi = std::max(hi, yRight);
    const int i = c - x0_;
    rows[2 * i] = FloorToInt(lo - kMargin);
    rows[2 * i + 1] = FloorToInt(hi + kMargin);
    yLeft = yRight;
  }
}

void FullCoverRows::between(const std::int32_t* a, const std::int32_t* b, std::int32_t* out) const {
  for (int i = 0; i < count_; ++i) {
    std::int32_t top = 0, bottom = 0;
    if (a[2 * i + 1] < b[2 * i]) {
      top = a[2 * i + 1] + 1;
      bottom = b[2 * i];
    } else if (b[2 * i + 1] < a[2 * i]) {
      top = b[2 * i + 1] + 1;
      bottom = a[2 * i];
    }
    top = std::max(top, rowFirst_);
    bottom = std::min(bottom, rowEnd_);
    out[2 * i] = top < bottom ? top : 0;
    out[2 * i + 1] = top < bottom ? bottom : 0;
  }
}

void FullCoverRows::merge(std::int32_t* acc, const std::int32_t* add) const {
  for (int i = 0; i < count_; ++i) {
    const std::int32_t t = add[2 * i], b = add[2 * i + 1];
    if (t >= b) continue;
    std::int32_t& at = acc[2 * i];
    std::int32_t& ab = acc[2 * i + 1];
    if (at >= ab) {
      at = t;
      ab = b;
    } else if (t <= ab && at <= b) {
      at = std::min(at, t);
      ab = std::max(ab, b);
    } else if (b - t > ab - at) {
      at = t;
      ab = b;
    }
  }
}
