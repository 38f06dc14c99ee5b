// ColumnRasterizer: anti-aliased polygon coverage gathered per pixel column.
//
// Every edge of the outline adds its exact area coverage into a buffer laid
// out column by column over the outline's clipped bounding box: inside one
// pixel column an edge piece adds, for each row it passes through, the
// covered part of that row's pixel, and its full width to every row below
// (stored as differences, so one running sum down the column gives the
// signed coverage of each pixel). Sweeping a column top to bottom then
// yields vertical spans of covers. There is no cell list and no sorting:
// the cost is the pixels the edges pass through plus the pixels between a
// column's first and last edge, which makes long jagged bands (an envelope,
// a spectrum ribbon, the outline of a long polyline) far cheaper than a
// scanline rasteriser that sorts one cell per crossed pixel.
//
// Coverage is the exact covered area of each pixel (the general rasteriser
// quantises coordinates to 1/256 pixel first, so the two differ by a cover
// step or so); covers are the area times 256, rounded, limited to 255,
// after the winding rule (non-zero: absolute value limited to one; even-odd:
// folded by two). The clip box is geometric like the general rasteriser's:
// nothing of the outline outside it adds coverage.
//
// Memory: the vertex list, the coverage buffer and the per-column row ranges
// keep their capacity between outlines; the buffer is left all zero after a
// sweep. An outline whose clipped box needs more than kMaxCells cells is
// refused (rasterize returns false) so that the caller takes the general
// rasteriser.
//
// Thread contract: one thread at a time; no locks.
#pragma once

#include <agg_basics.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

// The coverage cells both column renderers share: a column of float cells
// holds, per row, the change of the signed covered area from the row above.
namespace ColumnCells {

// floor for coordinates well inside int, without a call.
inline double Floor(double v) {
  const double t = double(int(v));
  return t > v ? t - 1.0 : t;
}

// Adds a line piece of width w crossing the column from row position lo to
// hi (lo <= hi, sign +1 or -1) to the cells of the column whose first row is
// rowTop. e(r), the part of w that row r's pixel keeps above the line, is
// stored as e(r) - e(r - 1); every row below the line gets all of w. With the
// line's rows lo..hi and k = w / (hi - lo): e(r) = k (r + 1 - lo)^2 / 2 in
// its first row, k (r - lo + 1/2) in the rows it crosses from top to bottom
// (a constant step k apart), and w (r + 1 - (lo + hi) / 2) - k (r - lo)^2 / 2
// in its last row. first and last are the cells it changed (relative to
// rowTop).
inline void AddLine(float* cell, int rowTop, double w, double lo, double hi, float sign, int& first, int& last) {
  const double rowLo = Floor(lo), rowHi = Floor(hi);
  const int r0 = int(rowLo) - rowTop;
  const int r1 = int(rowHi) - rowTop;
  double end;
  if (r0 == r1) {
    end = w * (rowLo + 1.0 - 0.5 * (lo + hi));
    cell[r0] += sign * float(end);
  } else {
    const double k = w / (hi - lo);
    const double d = rowLo + 1.0 - lo;
    const double top = 0.5 * k * d * d;
    cell[r0] += sign * float(top);
    double prev = top;
    if (r1 > r0 + 1) {
      const double second = k * (d + 0.5);
      cell[r0 + 1] += sign * float(second - top);
      const float step = sign * float(k);
      for (int r = r0 + 2; r < r1; ++r) cell[r] += step;
      prev = k * (d + double(r1 - r0) - 1.5);
    }
    const double t = rowHi - lo;
    end = w * (rowHi + 1.0 - 0.5 * (lo + hi)) - 0.5 * k * t * t;
    cell[r1] += sign * float(end - prev);
  }
  cell[r1 + 1] += sign * float(w - end);
  first = r0;
  last = r1 + 1;
}

// The cover of a pixel from its summed coverage after the winding rule
// (non-zero: |sum| at most one whole pixel; even-odd: |sum| folded by two),
// as 0..255 (area x 256, rounded).
inline unsigned CoverOf(float sum, bool evenOdd) {
  float a = std::fabs(sum);
  if (a > 1.0f) {
    if (evenOdd) {
      a = std::fmod(a, 2.0f);
      if (a > 1.0f) a = 2.0f - a;
    } else {
      a = 1.0f;
    }
  }
  return unsigned(std::min(255, int(a * 256.0f + 0.5f)));
}

// A clip rectangle in pixels (corners in any order) put in order and cut to
// the box of pixels that may be written (inclusive): false when nothing of
// it is left (also for a corner that is not a number).
inline bool ClipToBox(const agg::rect_i& box, double& x1, double& y1, double& x2, double& y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, double(box.x1));
  y1 = std::max(y1, double(box.y1));
  x2 = std::min(x2, double(box.x2) + 1.0);
  y2 = std::min(y2, double(box.y2) + 1.0);
  return box.x1 <= box.x2 && box.y1 <= box.y2 && x1 < x2 && y1 < y2;
}

}  // namespace ColumnCells

class ColumnRasterizer {
 public:
  static constexpr size_t kMaxCells = size_t(4) << 20;

  // Starts an empty outline clipped to x1..x2, y1..y2 (pixels; any order).
  void reset(double x1, double y1, double x2, double y2);
  // Gathers only the pixel columns x1 .. x2 - 1 of the next outline (until
  // the next reset), each with the covers it gets without the limit: the
  // clip box still decides the outline's geometry.
  void limitColumns(int x1, int x2) {
    limitX1_ = x1;
    limitX2_ = x2;
  }
  void moveTo(double x, double y) {
    if (vertexCount_ == 0) {
      minX_ = maxX_ = x;
      minY_ = maxY_ = y;
    }
    append(x, y, true);
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }
  void lineTo(double x, double y) {
    if (vertexCount_ == 0) {
      moveTo(x, y);
      return;
    }
    append(x, y, false);
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }
  // Adds the contours of an AGG vertex source (each one closed).
  template <class VertexSource>
  void addPath(VertexSource& vs) {
    vs.rewind(0);
    double x, y;
    unsigned cmd;
    while (!agg::is_stop(cmd = vs.vertex(&x, &y))) {
      if (agg::is_move_to(cmd))
        moveTo(x, y);
      else if (agg::is_vertex(cmd))
        lineTo(x, y);
    }
  }

  // Accumulates the outline's coverage. False only when the outline needs
  // too large a buffer (nothing is accumulated then); an outline of which
  // nothing can show is done at once and its sweep emits nothing.
  bool rasterize();

  // Emits every run of non-zero covers, column by column from the left and
  // top to bottom inside a column: sink(x, y, length, covers). The buffer is
  // cleared on the way.
  template <class Sink>
  void sweep(bool evenOdd, Sink&& sink) {
    sweepColumns(evenOdd, [&](int x, int y, int length, const agg::int8u* covers) {
      for (int i = 0; i < length;) {
        while (i < length && covers[i] == 0) ++i;
        const int start = i;
        while (i < length && covers[i] != 0) ++i;
        if (i > start) sink(x, y + start, i - start, covers + start);
      }
    });
  }

  // The same covers, but each column's rows from its first to its last
  // touched row in one call, zero covers included: sink(x, y, length,
  // covers). The buffer is cleared on the way.
  template <class Sink>
  void sweepColumns(bool evenOdd, Sink&& sink) {
    if (!ready_) return;
    ready_ = false;
    for (int c = 0; c < width_; ++c) {
      const int r0 = rowMin_[size_t(c)];
      const int r1 = rowMax_[size_t(c)];
      if (r0 > r1) continue;
      float* cell = &cells_[size_t(c) * size_t(height_)];
      agg::int8u* covers = &covers_[size_t(r0)];
      float sum = 0.0f;
      if (evenOdd) {
        for (int r = r0; r <= r1; ++r) {
          sum += cell[r];
          cell[r] = 0.0f;
          covers[r - r0] = agg::int8u(ColumnCells::CoverOf(sum, true));
        }
      } else {
        for (int r = r0; r <= r1; ++r) {
          sum += cell[r];
          cell[r] = 0.0f;
          covers[r - r0] = agg::int8u(ColumnCells::CoverOf(sum, false));
        }
      }
      sink(x0_ + c, y0_ + r0, r1 + 1 - r0, covers);
    }
  }

 private:
  struct Vertex {
    double x, y;
    bool move;
  };
  void append(double x, double y, bool move) {
    if (vertexCount_ == vertices_.size()) grow();
    vertices_[vertexCount_++] = {x, y, move};
  }
  void grow();
  void addEdge(double x0, double y0, double x1, double y1);
  void addPiece(double xa, double ya, double xb, double yb, float sign);
  void addCell(int column, double w, double y0, double y1, float sign);

  std::vector<Vertex> vertices_;  // the first vertexCount_ are the outline's
  size_t vertexCount_ = 0;
  std::vector<float> cells_;  // width_ columns of height_ rows, all zero between outlines
  std::vector<int> rowMin_;
  std::vector<int> rowMax_;
  std::vector<agg::int8u> covers_;
  double clipX1_ = 0.0, clipY1_ = 0.0, clipX2_ = 0.0, clipY2_ = 0.0;
  double minX_ = 0.0, minY_ = 0.0, maxX_ = 0.0, maxY_ = 0.0;
  double yLow_ = 0.0, yHigh_ = 0.0;  // the rows the buffer holds, in pixels
  int x0_ = 0, y0_ = 0;              // pixel of buffer column 0, row 0
  int limitX1_ = INT32_MIN, limitX2_ = INT32_MAX;
  int width_ = 0, height_ = 0;
  bool ready_ = false;
};
