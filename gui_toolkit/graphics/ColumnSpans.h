// ColumnSpans: anti-aliased drawing of x-monotonic shapes one pixel column
// at a time, and the floating horizon of a surface plot.
//
// Nearly everything that moves on the analyser's displays is x-monotonic: a
// scope envelope is the band between its maxima and its minima, a spectrum
// curve the band between the curve and its baseline, a waterfall ribbon the
// band between two rows of the landscape, a bar a rectangle. Such a shape is
// given by its two edges, polylines whose x never decreases (chains). In a
// pixel column the pieces of the two chains give the exact area of each
// pixel between them, so a column is one span: the rows the first chain
// passes (anti-aliased by their exact coverage), the rows between (whole),
// the rows the second chain passes. There is no cell list, no sorting and no
// buffer the size of the shape: the cost is the pixels written.
//
// A stroke of a chain is drawn the same way, as the task of hairlines (a
// pixel wide or less) asks: in each column, each segment's piece is a span
// of rows, from the piece's y-range widened by the band's half thickness
// across it (nothing for a steep piece, which is cut square at its ends),
// holding the band's exact area in the column spread evenly over its rows,
// so that the ends of the span are anti-aliased; a vertical step gives the
// columns its band reaches their share. The covers of the spans in a pixel
// add up, under the winding rule as the scanline rasteriser applies it. The
// ink of each column is that of the stroked outline; joins and ends are flat.
//
// Paint: a plain colour or a 256-entry ramp whose index is an affine function
// of the pixel centre, blended with plain alpha exactly as
// Gui::Blend::PlainAlphaBlender blends.
//
// Hidden rows: per column the first row from which on nothing is drawn (the
// rows that shapes drawn later cover whole and opaquely). FloatingHorizon
// finds them for the rows of a surface plot, walking them nearest first; the
// plot is then drawn farthest first, each row only above its horizon, so
// that what the rows in front hide costs nothing.
//
// Coordinates are device pixels; x grows to the right and y downwards, pixel
// (x, y) covers (x, y)..(x + 1, y + 1). The clip is geometric (nothing outside
// it adds coverage) and inside the pixel box.
//
// Thread contract: one thread at a time per object; no locks. The row
// buffers keep their capacity: nothing allocates while drawing once they
// have the height of the clip.
#pragma once

#include <agg_basics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class ColumnSpanRenderer {
 public:
  // A polyline of count points (x, y pairs) whose x never decreases.
  struct Chain {
    const double* xy = nullptr;
    int count = 0;
  };

  // A plain colour (packed as Gui::Blend::PlainAlphaBlender::packColor, not
  // premultiplied) or, with a ramp of 256 such colours, the ramp entry
  // floor(a0 + ax (x + 0.5) + ay (y + 0.5)) limited to 0..255 for pixel
  // (x, y). The winding rule turns a pixel's summed coverage into its cover
  // as the scanline rasteriser's does: non-zero limits it to one pixel,
  // even-odd folds it by two.
  struct Paint {
    uint32_t colour = 0;
    const uint32_t* ramp = nullptr;
    double ax = 0.0, ay = 0.0, a0 = 0.0;
    bool evenOdd = false;
  };

  // The pixels (row 0 at firstRow, rows stride bytes apart) and the box of
  // pixels that may be written (inclusive, inside the memory). The clip is
  // the box's until setClip; no rows are hidden.
  void setTarget(uint8_t* firstRow, int32_t stride, const agg::rect_i& box);
  // The geometric clip in pixels (any order), cut to the box.
  void setClip(double x1, double y1, double x2, double y2);
  // Rows from rows[c] down are left alone in column x0 + c (for count
  // columns; the others draw as usual). The memory stays the caller's while
  // it is set.
  void setHidden(const int32_t* rows, int x0, int count);
  void clearHidden() { hidden_ = nullptr; }

  // Fills the region between chains a and b, which must start at the same x
  // and end at the same x (the two edges of one x-monotonic polygon, in any
  // order; where they cross, the part between them on either side is
  // filled). False, with nothing drawn, when they do not qualify: fewer than
  // two points, x decreasing, the ends apart, a coordinate not a number.
  bool fill(const Chain& a, const Chain& b, const Paint& paint);
  // Strokes a chain with a thin band of halfWidth pixels to each side (at
  // most kMaxHalfWidth); false, with nothing drawn, when the chain does not
  // qualify or the half width is not a positive number.
  bool stroke(const Chain& chain, double halfWidth, const Paint& paint);
  // fill, then the strokes of both chains over it, in one walk over the
  // columns (the picture of the three calls, the strokes' bands adding up as
  // in one stroke).
  bool fillAndStroke(const Chain& a, const Chain& b, const Paint& fill, double halfWidth, const Paint& line);

  // Whether a chain qualifies: at least two finite points, x never
  // decreasing.
  static bool isChain(const Chain& chain);
  // The two chains of a closed polygon of n points (x, y pairs; the last
  // point joins the first) when it is x-monotonic: both run from a point of
  // least x to a point of greatest x, one along the outline and one against
  // it. False when it is not x-monotonic or has fewer than three points.
  static bool splitMonotone(const double* xy, int n, std::vector<double>& first, std::vector<double>& second);

  static constexpr double kMaxHalfWidth = 4.0;

 private:
  // The pieces of a chain column by column.
  struct Cursor {
    const double* xy;
    int count;
    int k = 0;  // the segment from point k to point k + 1
  };
  // What the columns a segment crosses take from it.
  struct Segment {
    double slope;  // dy / dx (0 for a vertical step)
    double size;   // the stroke's band: shallow, how far it reaches above and below; steep, its area per row
    bool steep;    // steeper than 45 degrees, or a vertical step
  };
  // The rows (relative to rowTop_) a column's pieces touched.
  struct Zone {
    int min, max;
  };

  enum : int { kNoStroke = 0, kStrokeOnly = 1, kFillAndStroke = 2 };
  bool draw(const Chain& a, const Chain* b, const Paint& fill, double halfWidth, const Paint& line, int mode);
  bool columnsOf(double minX, double maxX, int& first, int& last) const;
  static void measureSegments(const Chain& chain, double halfWidth, std::vector<Segment>& out);
  // Adds sign x the area of each row's pixel that lies below the line of
  // width w from y0 to y1 to the deltas d (the rows held inside the clip);
  // the running sum of the deltas from the top is each row's coverage.
  void addArea(float* d, double w, double y0, double y1, float sign, Zone& zone);
  void addAreaInside(float* d, double w, double y0, double y1, float sign, Zone& zone);
  // A stroke piece's band: rows top .. bottom, density of its area per unit
  // of height.
  void addBand(double top, double bottom, double density, Zone& zone);
  // The pieces of a chain in the column x0 .. x1: their areas below into
  // the fill (filled, with sign), their bands into the stroke (hw > 0).
  void walk(Cursor& cursor, const Segment* segments, double x0, double x1, float sign, bool filled, double hw,
            Zone& zone);
  // Sweeps and paints the rows the two chains' pieces touched and the rows
  // of equal coverage between and below them.
  void emitColumn(int x, Zone a, Zone b, const Paint& fill, const Paint& line);
  void paintRows(int x, int first, int last, const Paint& fill, const Paint& line);
  void paintRun(int x, int first, int last, unsigned cover, const Paint& fill);

  uint8_t* firstRow_ = nullptr;
  int32_t stride_ = 0;
  agg::rect_i box_{1, 1, 0, 0};
  int mode_ = kNoStroke;
  float fillSum_ = 0.0f;  // the fill's running coverage down the column
  double clipX1_ = 0.0, clipY1_ = 0.0, clipX2_ = 0.0, clipY2_ = 0.0;
  bool empty_ = true;
  int rowTop_ = 0, rowCount_ = 0;  // the rows the buffers hold: rowTop_ .. rowTop_ + rowCount_ - 1
  int rowLimit_ = 0;               // this column's first hidden row (absolute)
  const int32_t* hidden_ = nullptr;
  int hiddenX0_ = 0, hiddenCount_ = 0;
  // Per row of the column: the fill's deltas, the stroke's coverage.
  std::vector<float> fillDelta_, lineCover_;
  std::vector<Segment> segmentsA_, segmentsB_;
};

// The floating horizon of a surface plot: which rows of each pixel column the
// plot's rows hide, walked nearest first. Each row given is an opaque band
// whose upper edge is the chain given and which covers, with the rows given
// before it, everything from that edge down (as the rows of a surface plot
// do, farther back higher up); in each column it spans whole it hides the
// rows below the lowest point of its edge there.
class FloatingHorizon {
 public:
  // Columns x0 .. x0 + count - 1, nothing hidden.
  void begin(int x0, int count);
  void add(const ColumnSpanRenderer::Chain& upper);
  // Per column the first row hidden by the rows added so far (a large
  // number where none is).
  const int32_t* rows() const { return rows_.data(); }
  int x0() const { return x0_; }
  int count() const { return int(rows_.size()); }

  static constexpr int32_t kNone = 1 << 30;

 private:
  int x0_ = 0;
  std::vector<int32_t> rows_;
};
