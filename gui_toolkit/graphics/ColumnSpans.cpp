// ColumnSpans: x-monotonic fills and hairline strokes, column by column, and
// the floating horizon.
#include "gui_toolkit/graphics/ColumnSpans.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "gui_toolkit/graphics/Blenders.h"
#include "gui_toolkit/graphics/ColumnRasterizer.h"

namespace {

using Blender = Gui::Blend::PlainAlphaBlender;

using ColumnCells::CoverOf;
using ColumnCells::Floor;

// Coordinates beyond this many pixels are refused: every row and column
// number made from them fits an int with room to spare.
constexpr double kCoordinateLimit = 1.0e7;

inline bool Usable(double v) { return v > -kCoordinateLimit && v < kCoordinateLimit; }

// A pixel under the fill colour f at cover cf and over that the line
// colour l at cover cl (both non-zero), as two plain alpha blends make it
// (within the rounding of one step): each channel d (256 - wf) (256 - wl) +
// f wf (256 - wl) + l wl 256, over 65536, w being a colour's weight (its
// alpha with the cover, 256 for 255); the alpha as the two blends give it.
inline void BlendTwo(uint8_t* p, uint32_t f, unsigned cf, uint32_t l, unsigned cl) {
  const uint32_t af = ((f >> 24) * (cf + 1)) >> 8, al = ((l >> 24) * (cl + 1)) >> 8;
  if (af == 0) {
    Blender::blendPacked(p, l, cl);
    return;
  }
  if (al == 0) {
    Blender::blendPacked(p, f, cf);
    return;
  }
  const uint32_t wf = af == 255 ? 256 : af, wl = al == 255 ? 256 : al;
  const uint32_t keep = (256 - wf) * (256 - wl), kf = wf * (256 - wl), kl = wl * 256;
  uint32_t d;
  std::memcpy(&d, p, 4);
  auto channel = [&](int shift) {
    return (((d >> shift) & 0xFFu) * keep + ((f >> shift) & 0xFFu) * kf + ((l >> shift) & 0xFFu) * kl) >> 16;
  };
  const uint32_t da = d >> 24;
  const uint32_t a1 = (af + da) - ((af * da + 255) >> 8);
  const uint32_t a2 = ((al + a1) - ((al * a1 + 255) >> 8)) & 0xFFu;
  const uint32_t out = channel(0) | channel(8) << 8 | channel(16) << 16 | a2 << 24;
  std::memcpy(p, &out, 4);
}

// The ramp entry of a ramp index (also for one that is not a number).
inline int RampIndex(double v) { return v >= 255.0 ? 255 : v >= 0.0 ? int(v) : 0; }

}  // namespace

bool ColumnSpanRenderer::isChain(const Chain& chain) {
  if (chain.xy == nullptr || chain.count < 2) return false;
  double last = -kCoordinateLimit;
  for (int i = 0; i < chain.count; ++i) {
    const double x = chain.xy[2 * i], y = chain.xy[2 * i + 1];
    if (!Usable(x) || !Usable(y) || x < last) return false;
    last = x;
  }
  return true;
}

bool ColumnSpanRenderer::splitMonotone(const double* xy, int n, std::vector<double>& first,
                                       std::vector<double>& second) {
  first.clear();
  second.clear();
  if (xy == nullptr || n < 3) return false;
  // A closing point equal to the first adds nothing.
  if (xy[2 * (n - 1)] == xy[0] && xy[2 * (n - 1) + 1] == xy[1]) --n;
  if (n < 3) return false;
  int left = 0, right = 0;
  for (int i = 0; i < n; ++i) {
    const double x = xy[2 * i];
    if (!Usable(x) || !Usable(xy[2 * i + 1])) return false;
    if (x < xy[2 * left]) left = i;
    if (x > xy[2 * right]) right = i;
  }
  if (xy[2 * right] == xy[2 * left]) return false;  // no width
  // Along the outline from the leftmost point to the rightmost, then against
  // it: each must keep x from decreasing.
  auto walk = [&](int step, std::vector<double>& out) {
    for (int i = left;; i = (i + step + n) % n) {
      const double x = xy[2 * i], y = xy[2 * i + 1];
      if (!out.empty() && x < out[out.size() - 2]) return false;
      out.push_back(x);
      out.push_back(y);
      if (i == right) return true;
    }
  };
  return walk(1, first) && walk(-1, second);
}

void ColumnSpanRenderer::setTarget(uint8_t* firstRow, int32_t stride, const agg::rect_i& box) {
  firstRow_ = firstRow;
  stride_ = stride;
  box_ = box;
  hidden_ = nullptr;
  setClip(double(box.x1), double(box.y1), double(box.x2) + 1.0, double(box.y2) + 1.0);
}

void ColumnSpanRenderer::setClip(double x1, double y1, double x2, double y2) {
  empty_ = !ColumnCells::ClipToBox(box_, x1, y1, x2, y2) || firstRow_ == nullptr;
  clipX1_ = x1;
  clipY1_ = y1;
  clipX2_ = x2;
  clipY2_ = y2;
  if (empty_) return;
  rowTop_ = int(Floor(clipY1_));
  rowCount_ = int(Floor(clipY2_)) + 2 - rowTop_;
  const size_t rows = size_t(rowCount_) + 1;
  if (fillDelta_.size() < rows) {
    fillDelta_.resize(rows, 0.0f);
    lineCover_.resize(rows, 0.0f);
  }
}

void ColumnSpanRenderer::setHidden(const int32_t* rows, int x0, int count) {
  hidden_ = count > 0 ? rows : nullptr;
  hiddenX0_ = x0;
  hiddenCount_ = count;
}

bool ColumnSpanRenderer::columnsOf(double minX, double maxX, int& first, int& last) const {
  const double lo = std::max(minX, clipX1_), hi = std::min(maxX, clipX2_);
  if (!(lo < hi)) return false;
  first = int(Floor(lo));
  last = int(-Floor(-hi)) - 1;
  return first <= last;
}

void ColumnSpanRenderer::addAreaInside(float* cell, double w, double y0, double y1, float sign, Zone& zone) {
  const double lo = std::min(y0, y1), hi = std::max(y0, y1);
  if (int(Floor(lo)) >= rowLimit_) return;  // only rows nothing needs
  int first, last;
  ColumnCells::AddLine(cell, rowTop_, w, lo, hi, sign, first, last);
  zone.min = std::min(zone.min, first);
  zone.max = std::max(zone.max, last);
}

void ColumnSpanRenderer::addArea(float* cell, double w, double ya, double yb, float sign, Zone& zone) {
  if (!(w > 0.0)) return;
  if (ya >= clipY1_ && ya <= clipY2_ && yb >= clipY1_ && yb <= clipY2_) {
    addAreaInside(cell, w, ya, yb, sign, zone);
    return;
  }
  // Above the clip a line still covers the rows below it in full, and below
  // the clip it covers nothing that shows: both are the line held at the
  // clip, which is exact for the rows inside. The line is cut where it
  // crosses the clip's top and bottom, so that each part is straight.
  double cuts[4] = {0.0, 0.0, 0.0, w};
  int count = 1;
  const double bounds[2] = {clipY1_, clipY2_};
  for (double yc : bounds)
    if ((ya < yc && yb > yc) || (ya > yc && yb < yc)) {
      const double xc = (yc - ya) / (yb - ya) * w;
      if (xc > 0.0 && xc < w) cuts[count++] = xc;
    }
  if (count == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  cuts[count] = w;
  const double s = (yb - ya) / w;
  for (int k = 0; k < count; ++k) {
    const double pa = cuts[k], pb = cuts[k + 1];
    if (!(pa < pb)) continue;
    const double qa = k == 0 ? ya : ya + pa * s;
    const double qb = k + 1 == count ? yb : ya + pb * s;
    addAreaInside(cell, pb - pa, std::clamp(qa, clipY1_, clipY2_), std::clamp(qb, clipY1_, clipY2_), sign, zone);
  }
}

void ColumnSpanRenderer::measureSegments(const Chain& chain, double hw, std::vector<Segment>& out) {
  // Per segment what every column it crosses needs: its slope, and for a
  // stroke how far its band reaches above and below it (shallow) or its
  // band's area per row it passes (steep).
  const int n = chain.count;
  out.resize(size_t(std::max(n - 1, 0)));
  for (int j = 0; j + 1 < n; ++j) {
    const double dx = chain.xy[2 * j + 2] - chain.xy[2 * j], dy = chain.xy[2 * j + 3] - chain.xy[2 * j + 1];
    Segment& s = out[size_t(j)];
    s.slope = dx > 0.0 ? dy / dx : 0.0;
    s.steep = std::fabs(dy) > dx;
    s.size = s.steep ? 2.0 * hw * std::sqrt(1.0 + (dx * dx) / (dy * dy)) : hw * std::sqrt(1.0 + s.slope * s.slope);
  }
}

void ColumnSpanRenderer::addBand(double top, double bottom, double density, Zone& zone) {
  // Its area per unit of height over every row it spans (in the clip, above
  // the hidden rows).
  top = std::max(top, clipY1_);
  bottom = std::min(bottom, std::min(clipY2_, double(rowLimit_)));
  if (!(bottom > top) || !(density > 0.0)) return;
  const int r0 = int(Floor(top)), r1 = int(Floor(bottom));
  float* cover = lineCover_.data() - rowTop_;
  if (r0 == r1) {
    cover[r0] += float(density * (bottom - top));
  } else {
    cover[r0] += float(density * (double(r0) + 1.0 - top));
    for (int r = r0 + 1; r < r1; ++r) cover[r] += float(density);
    cover[r1] += float(density * (bottom - double(r1)));
  }
  zone.min = std::min(zone.min, r0 - rowTop_);
  zone.max = std::max(zone.max, r1 - rowTop_);
}

void ColumnSpanRenderer::walk(Cursor& cursor, const Segment* segments, double x0, double x1, float sign, bool filled,
                              double hw, Zone& zone) {
  // The chain's pieces in the column, each adding its area below to the
  // fill and its band to the stroke. A vertical step's band reaches hw into
  // the columns beside it.
  const double* p = cursor.xy;
  const int n = cursor.count;
  const bool stroked = hw > 0.0;
  const double limit = double(rowLimit_);
  while (cursor.k < n - 2 && p[2 * (cursor.k + 1)] < x0 - hw) ++cursor.k;
  for (int j = cursor.k; j < n - 1; ++j) {
    const double xa = p[2 * j];
    if (xa > x1 + hw || (!stroked && xa >= x1)) break;
    const double xb = p[2 * j + 2], ya = p[2 * j + 1], yb = p[2 * j + 3];
    if (!(xb > xa)) {
      if (!stroked) continue;  // no area
      const double w = std::min(x1, xa + hw) - std::max(x0, xa - hw);
      if (w > 0.0) addBand(std::min(ya, yb), std::max(ya, yb), w, zone);
      continue;
    }
    const double sa = std::max(xa, x0), sb = std::min(xb, x1);
    if (!(sb > sa)) continue;
    const Segment& s = segments[j];
    const double qa = sa == xa ? ya : ya + (sa - xa) * s.slope;
    const double qb = sb == xb ? yb : ya + (sb - xa) * s.slope;
    const double lo = std::min(qa, qb), hi = std::max(qa, qb);
    // A piece below the clip counts as held at the clip's bottom, where it
    // ends the fill: left out, the fill would run on below the clip.
    if (filled && std::min(lo, clipY2_) < limit) addArea(fillDelta_.data(), sb - sa, qa, qb, sign, zone);
    if (!stroked) continue;
    if (s.steep)
      addBand(lo, hi, s.size, zone);
    else if (lo - s.size < limit)
      addBand(lo - s.size, hi + s.size, 2.0 * s.size * (sb - sa) / (hi - lo + 2.0 * s.size), zone);
  }
}

void ColumnSpanRenderer::paintRows(int x, int first, int last, const Paint& fill, const Paint& line) {
  // Sweeps the rows' fill deltas into covers (clearing them and the stroke
  // covers) and blends the fill and over it the stroke, row by row.
  float* fd = fillDelta_.data();
  float* lc = lineCover_.data();
  float fillSum = fillSum_;
  uint8_t* p = firstRow_ + ptrdiff_t(first + rowTop_) * stride_ + 4 * ptrdiff_t(x);
  const bool filled = mode_ != kStrokeOnly, stroked = mode_ != kNoStroke;
  const bool ramp = fill.ramp != nullptr;
  const bool fillEvenOdd = fill.evenOdd, lineEvenOdd = line.evenOdd;
  double v = fill.a0 + fill.ax * (double(x) + 0.5) + fill.ay * (double(first + rowTop_) + 0.5);
  for (int r = first; r <= last; ++r, p += stride_, v += fill.ay) {
    fillSum += fd[r];
    fd[r] = 0.0f;
    const unsigned cf = filled ? CoverOf(fillSum, fillEvenOdd) : 0;
    unsigned cl = 0;
    if (stroked) {
      cl = CoverOf(lc[r], lineEvenOdd);
      lc[r] = 0.0f;
    }
    if (cf == 0 && cl == 0) continue;
    const uint32_t colour = ramp ? fill.ramp[RampIndex(v)] : fill.colour;
    if (cl == 0)
      Blender::blendPacked(p, colour, cf);
    else if (cf == 0)
      Blender::blendPacked(p, line.colour, cl);
    else
      BlendTwo(p, colour, cf, line.colour, cl);
  }
  fillSum_ = fillSum;
}

void ColumnSpanRenderer::paintRun(int x, int first, int last, unsigned cover, const Paint& fill) {
  uint8_t* p = firstRow_ + ptrdiff_t(first + rowTop_) * stride_ + 4 * ptrdiff_t(x);
  if (fill.ramp == nullptr) {
    const uint32_t colour = fill.colour;
    if (cover == 255 && (colour >> 24) == 255) {
      for (int r = first; r <= last; ++r, p += stride_) std::memcpy(p, &colour, 4);
    } else {
      for (int r = first; r <= last; ++r, p += stride_) Blender::blendPacked(p, colour, cover);
    }
    return;
  }
  double v = fill.a0 + fill.ax * (double(x) + 0.5) + fill.ay * (double(first + rowTop_) + 0.5);
  for (int r = first; r <= last; ++r, p += stride_, v += fill.ay)
    Blender::blendPacked(p, fill.ramp[RampIndex(v)], cover);
}

void ColumnSpanRenderer::emitColumn(int x, Zone a, Zone b, const Paint& fill, const Paint& line) {
  // The deltas are zero outside the rows the two chains' pieces touched:
  // between those zones every row has the same coverage, and so has every
  // row below them down to the hidden ones, where a lower edge that lies
  // there added nothing.
  Zone zones[2];
  int n = 0;
  if (a.min <= a.max) zones[n++] = a;
  if (b.min <= b.max) zones[n++] = b;
  if (n == 0) return;
  if (n == 2) {
    if (zones[1].min < zones[0].min) std::swap(zones[0], zones[1]);
    if (zones[1].min <= zones[0].max + 1) {
      zones[0].max = std::max(zones[0].max, zones[1].max);
      n = 1;
    }
  }
  const bool cut = rowLimit_ != INT_MAX;
  const int limit = cut ? std::min(rowLimit_ - rowTop_, rowCount_) : rowCount_;
  fillSum_ = 0.0f;
  for (int k = 0; k < n; ++k) {
    const int from = zones[k].min, to = std::min(zones[k].max, limit - 1);
    if (from <= to) paintRows(x, from, to, fill, line);
    // Rows of hidden pieces were written but not swept.
    const int clearFrom = std::max(from, to + 1);
    if (clearFrom <= zones[k].max)
      std::fill(fillDelta_.begin() + clearFrom, fillDelta_.begin() + zones[k].max + 1, 0.0f);
    const bool lastZone = k + 1 == n;
    if ((lastZone && !cut) || mode_ == kStrokeOnly) continue;
    const int runFrom = zones[k].max + 1, runTo = std::min(lastZone ? limit - 1 : zones[k + 1].min - 1, limit - 1);
    if (runFrom > runTo) continue;
    const unsigned fc = CoverOf(fillSum_, fill.evenOdd);
    if (fc != 0) paintRun(x, runFrom, runTo, fc, fill);
  }
}

bool ColumnSpanRenderer::draw(const Chain& a, const Chain* b, const Paint& fill, double halfWidth, const Paint& line,
                              int mode) {
  const bool filled = mode != kStrokeOnly, stroked = mode != kNoStroke;
  if (!isChain(a)) return false;
  const double minX = a.xy[0], maxX = a.xy[2 * (a.count - 1)];
  if (filled && (b == nullptr || !isChain(*b) || b->xy[0] != minX || b->xy[2 * (b->count - 1)] != maxX)) return false;
  if (stroked && !(halfWidth > 0.0 && std::isfinite(halfWidth))) return false;
  const double hw = stroked ? std::min(halfWidth, kMaxHalfWidth) : 0.0;
  int first, last;
  if (empty_ || (!stroked && !(maxX > minX)) || !columnsOf(minX - hw, maxX + hw, first, last)) return true;
  mode_ = mode;
  measureSegments(a, hw, segmentsA_);
  if (b != nullptr) measureSegments(*b, hw, segmentsB_);
  Cursor ca{a.xy, a.count}, cb{b ? b->xy : nullptr, b ? b->count : 0};
  const double strokeB = mode == kFillAndStroke ? hw : 0.0;
  for (int c = first; c <= last; ++c) {
    const double x0 = std::max(double(c), clipX1_), x1 = std::min(double(c) + 1.0, clipX2_);
    if (!(x1 > x0)) continue;
    rowLimit_ = INT_MAX;
    if (hidden_ != nullptr && unsigned(c - hiddenX0_) < unsigned(hiddenCount_)) {
      rowLimit_ = hidden_[c - hiddenX0_];
      if (rowLimit_ <= rowTop_) continue;  // the whole column is hidden
    }
    Zone za{rowCount_, -1}, zb{rowCount_, -1};
    walk(ca, segmentsA_.data(), x0, x1, 1.0f, filled, hw, za);
    if (b != nullptr) walk(cb, segmentsB_.data(), x0, x1, -1.0f, filled, strokeB, zb);
    emitColumn(c, za, zb, fill, line);
  }
  return true;
}

bool ColumnSpanRenderer::fill(const Chain& a, const Chain& b, const Paint& paint) {
  return draw(a, &b, paint, 0.0, paint, kNoStroke);
}

bool ColumnSpanRenderer::stroke(const Chain& chain, double halfWidth, const Paint& paint) {
  return draw(chain, nullptr, paint, halfWidth, paint, kStrokeOnly);
}

bool ColumnSpanRenderer::fillAndStroke(const Chain& a, const Chain& b, const Paint& fill, double halfWidth,
                                       const Paint& line) {
  return draw(a, &b, fill, halfWidth, line, kFillAndStroke);
}

// ------------------------------------------------------------ the horizon

void FloatingHorizon::begin(int x0, int count) {
  x0_ = x0;
  rows_.assign(size_t(std::max(count, 0)), kNone);
}

void FloatingHorizon::add(const ColumnSpanRenderer::Chain& upper) {
  if (!ColumnSpanRenderer::isChain(upper) || rows_.empty()) return;
  const double* p = upper.xy;
  const int n = upper.count;
  // The columns the band spans whole.
  const int first = std::max(x0_, int(-Floor(-p[0])));
  const int last = std::min(x0_ + int(rows_.size()) - 1, int(Floor(p[2 * (n - 1)])) - 1);
  // The chain's y at x, on segment k (the larger end of a vertical step).
  auto at = [&](int k, double x) {
    const double xa = p[2 * k], xb = p[2 * k + 2], ya = p[2 * k + 1], yb = p[2 * k + 3];
    if (!(xb > xa)) return std::max(ya, yb);
    return ya + (x - xa) * (yb - ya) / (xb - xa);
  };
  int k = 0;
  for (int c = first; c <= last; ++c) {
    const double left = double(c), right = left + 1.0;
    while (k < n - 2 && p[2 * (k + 1)] <= left) ++k;
    double lowest = at(k, left);
    int j = k;
    while (j < n - 2 && p[2 * (j + 1)] < right) {
      lowest = std::max(lowest, p[2 * (j + 1) + 1]);
      ++j;
    }
    lowest = std::max(lowest, at(j, right));
    int32_t& row = rows_[size_t(c - x0_)];
    row = std::min(row, int32_t(Floor(lowest)) + 1);
  }
}
