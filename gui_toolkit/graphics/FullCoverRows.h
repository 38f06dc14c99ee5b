// FullCoverRows: the rows of each pixel column that a filled band between
// two polylines is sure to cover whole, found from the polylines alone.
//
// The column rasteriser gives a pixel the signed widths of the edge pieces
// above it in its column (after the winding rule); a row that no edge piece
// of the column reaches gets exactly that sum. In a column that two
// polylines running left to right each cross from side to side, and that
// no other edge of the outline reaches, the rows between the rows the two
// touch have one whole crossing above them: winding one, cover 255 under
// either rule. Rows next to an edge and columns or rows the clip box cuts
// are left out (the scanline rasteriser's 1/256-pixel grid moves an edge
// far less than the margin kept here), so the result may miss rows that
// are covered but never holds one that is not.
//
// Nothing allocates; the caller owns the rows. Thread contract: one thread
// at a time per object.
#pragma once

#include <cstdint>

class FullCoverRows {
 public:
  // Sets the columns x0 .. x0 + count - 1 asked about and the clip box the
  // rasteriser takes (pixels): only columns and rows wholly inside it count.
  void begin(int x0, int count, double clipX1, double clipY1, double clipX2, double clipY2);

  // The rows polyline xy (n points, x, y pairs, ox, oy added to each) touches
  // in each column it crosses from side to side, as first, last row pairs
  // (rows[2 c], rows[2 c + 1], c counted from x0); a column it does not
  // cross whole, or one the clip cuts, gets a pair that touches every row.
  // The polyline must be traceable (see below).
  void trace(const float* xy, int n, double ox, double oy, int32_t* rows) const;
  // Whether polyline xy (offset by ox, oy) can be traced: at least two
  // points, finite and not too far, its x growing from point to point.
  static bool traceable(const float* xy, int n, double ox, double oy);

  // Widens the runs acc (rows acc[2 c] .. acc[2 c + 1] - 1; empty when the
  // first is not less) by the rows between two traced polylines that the
  // band they bound is sure to cover whole, when nothing else of its
  // outline reaches the columns: to their union where the two meet,
  // otherwise to the taller of the two.
  void addBetween(const int32_t* a, const int32_t* b, int32_t* acc) const;

  int count() const { return count_; }

 private:
  int x0_ = 0, count_ = 0;
  int rowFirst_ = 0, rowEnd_ = 0;        // rows wholly inside the clip
  int columnFirst_ = 0, columnEnd_ = 0;  // columns wholly inside the clip and asked about
};
