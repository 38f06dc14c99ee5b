#include "gui_toolkit/graphics/ColumnRasterizer.h"

#include <utility>

using ColumnCells::Floor;

void ColumnRasterizer::reset(double x1, double y1, double x2, double y2) {
  clipX1_ = std::min(x1, x2);
  clipX2_ = std::max(x1, x2);
  clipY1_ = std::min(y1, y2);
  clipY2_ = std::max(y1, y2);
  limitX1_ = INT32_MIN;
  limitX2_ = INT32_MAX;
  vertexCount_ = 0;
  ready_ = false;
}

void ColumnRasterizer::grow() { vertices_.resize(std::max<size_t>(64, 2 * vertices_.size())); }

bool ColumnRasterizer::rasterize() {
  ready_ = false;
  if (vertexCount_ < 3) {
    vertexCount_ = 0;
    return true;
  }
  const double xl = std::max(minX_, clipX1_), xr = std::min(maxX_, clipX2_);
  const double yl = std::max(minY_, clipY1_), yr = std::min(maxY_, clipY2_);
  // Not a number anywhere makes these comparisons false as well.
  if (!(xl < xr && yl < yr)) {
    vertexCount_ = 0;
    return true;
  }
  x0_ = int(std::floor(xl));
  y0_ = int(std::floor(yl));
  width_ = int(std::ceil(xr)) - x0_;
  height_ = int(std::floor(yr)) + 2 - y0_;  // one row more for the last rows' totals
  // The size test is made without a column limit, so that a limit does not
  // change which rasteriser an outline gets.
  if (width_ > 0 && height_ > 0 && size_t(width_) * size_t(height_) > kMaxCells) {
    vertexCount_ = 0;
    return false;
  }
  if (limitX1_ > x0_) {
    width_ -= limitX1_ - x0_;
    x0_ = limitX1_;
  }
  width_ = int(std::min<int64_t>(width_, int64_t(limitX2_) - x0_));
  const size_t cells = size_t(std::max(width_, 0)) * size_t(std::max(height_, 0));
  if (width_ <= 0 || height_ <= 0) {
    vertexCount_ = 0;
    return true;
  }
  if (cells_.size() < cells) cells_.resize(cells, 0.0f);
  if (covers_.size() < size_t(height_)) covers_.resize(size_t(height_));
  rowMin_.assign(size_t(width_), height_);
  rowMax_.assign(size_t(width_), -1);
  yLow_ = yl;
  yHigh_ = yr;

  size_t start = 0;
  const size_t n = vertexCount_;
  for (size_t i = 0; i < n; ++i) {
    const bool last = i + 1 == n || vertices_[i + 1].move;
    const Vertex& a = vertices_[i];
    const Vertex& b = last ? vertices_[start] : vertices_[i + 1];
    addEdge(a.x, a.y, b.x, b.y);
    if (last) start = i + 1;
  }
  vertexCount_ = 0;
  ready_ = true;
  return true;
}

void ColumnRasterizer::addEdge(double x0, double y0, double x1, double y1) {
  // A vertical edge covers no width of any column.
  if (!(x0 != x1)) return;
  const float sign = x1 > x0 ? 1.0f : -1.0f;
  if (x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (x1 <= clipX1_ || x0 >= clipX2_) return;
  // An edge adds only to the columns it spans.
  if (x1 <= double(limitX1_) || x0 >= double(limitX2_)) return;
  const double slope = (y1 - y0) / (x1 - x0);
  double xa = x0, ya = y0, xb = x1, yb = y1;
  if (xa < clipX1_) {
    ya = y0 + (clipX1_ - x0) * slope;
    xa = clipX1_;
  }
  if (xb > clipX2_) {
    yb = y0 + (clipX2_ - x0) * slope;
    xb = clipX2_;
  }
  if (!(xa < xb)) return;
  // Inside the box's rows (the usual case) the edge is one piece.
  if (ya >= clipY1_ && ya <= clipY2_ && yb >= clipY1_ && yb <= clipY2_) {
    addPiece(xa, ya, xb, yb, sign);
    return;
  }
  // Above the clip box an edge still covers the rows below it in full and
  // below the box it covers nothing that shows: both are the edge with its
  // y held at the box, which is exact for the rows inside. The edge is cut
  // where it crosses the box's top and bottom, so each piece is straight.
  double cuts[4] = {xa, xa, xa, xb};
  int count = 1;
  const double bounds[2] = {clipY1_, clipY2_};
  for (double yc : bounds) {
    if ((ya < yc && yb > yc) || (ya > yc && yb < yc)) {
      const double xc = xa + (yc - ya) / (yb - ya) * (xb - xa);
      if (xc > xa && xc < xb) cuts[count++] = xc;
    }
  }
  if (count == 3 && cuts[1] > cuts[2]) std::swap(cuts[1], cuts[2]);
  cuts[count] = xb;
  const double s = (yb - ya) / (xb - xa);
  for (int k = 0; k < count; ++k) {
    const double pa = cuts[k], pb = cuts[k + 1];
    if (!(pa < pb)) continue;
    const double qa = k == 0 ? ya : ya + (pa - xa) * s;
    const double qb = k + 1 == count ? yb : ya + (pb - xa) * s;
    addPiece(pa, std::clamp(qa, clipY1_, clipY2_), pb, std::clamp(qb, clipY1_, clipY2_), sign);
  }
}

void ColumnRasterizer::addPiece(double xa, double ya, double xb, double yb, float sign) {
  const int c0 = int(Floor(xa));
  const int c1 = int(-Floor(-xb)) - 1;
  if (c0 >= c1) {
    addCell(c0, xb - xa, ya, yb, sign);
    return;
  }
  // Column by column; a column whose part of the piece stays inside one
  // row (the usual case for long bands) is added here, with addCell's
  // arithmetic, and the rest goes through addCell.
  const double slope = (yb - ya) / (xb - xa);
  // Columns outside the buffer (left of the clip, or outside a column
  // limit) are skipped; a column's values depend only on where it lies.
  const int cFirst = std::max(c0, x0_), cLast = std::min(c1, x0_ + width_ - 1);
  if (cFirst > cLast) return;
  double xl = xa, yl = std::clamp(ya, yLow_, yHigh_);
  if (cFirst > c0) {
    xl = double(cFirst);
    yl = std::clamp(ya + (xl - xa) * slope, yLow_, yHigh_);
  }
  double rowL = Floor(yl);
  // Every column walked lies inside the buffer: the column's cells and row
  // range are followed by pointer.
  const size_t height = size_t(height_);
  float* cell = &cells_[size_t(cFirst - x0_) * height];
  int* rowMin = &rowMin_[size_t(cFirst - x0_)];
  int* rowMax = &rowMax_[size_t(cFirst - x0_)];
  for (int c = cFirst; c <= cLast; ++c, cell += height, ++rowMin, ++rowMax) {
    const bool end = c == c1;
    const double xr = end ? xb : double(c + 1);
    const double yr = std::clamp(end ? yb : ya + (xr - xa) * slope, yLow_, yHigh_);
    const double rowR = Floor(yr);
    if (rowL == rowR) {
      const double w = xr - xl;
      const int r = int(rowL) - y0_;
      const double last = w * (rowL + 1.0 - 0.5 * (std::min(yl, yr) + std::max(yl, yr)));
      cell[r] += sign * float(last);
      cell[r + 1] += sign * float(w - last);
      *rowMin = std::min(*rowMin, r);
      *rowMax = std::max(*rowMax, r + 1);
    } else {
      addCell(c, xr - xl, yl, yr, sign);
    }
    xl = xr;
    yl = yr;
    rowL = rowR;
  }
}

void ColumnRasterizer::addCell(int column, double w, double y0, double y1, float sign) {
  const int c = column - x0_;
  if (!(w > 0.0) || c < 0 || c >= width_) return;
  // Interpolated values may stray a rounding step outside the box.
  y0 = std::clamp(y0, yLow_, yHigh_);
  y1 = std::clamp(y1, yLow_, yHigh_);
  int first, last;
  ColumnCells::AddLine(&cells_[size_t(c) * size_t(height_)], y0_, w, std::min(y0, y1), std::max(y0, y1), sign, first,
                       last);
  rowMin_[size_t(c)] = std::min(rowMin_[size_t(c)], first);
  rowMax_[size_t(c)] = std::max(rowMax_[size_t(c)], last);
}
