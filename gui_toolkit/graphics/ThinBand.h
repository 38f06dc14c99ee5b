// ThinBandPainter: the exact thin band of line segments, blended straight
// into 32-bit pixel memory.
//
// The band of a segment is the strip between its two offset lines: along
// the major axis u (x, or y for a segment steeper than 45 degrees) it runs
// from one end to the other and is cut off square to that axis (flat ends,
// no caps, no joins); across it, on the minor axis v, it is the line width
// over the cosine of the slope thick. Each pixel gets the band's exact area
// inside it as its cover (area x 256, rounded, at most 255), blended with
// plain alpha exactly as Gui::Blend::PlainAlphaBlender does. Two segments
// meeting in a pixel blend it twice.
//
// Per pixel column (row, for a steep segment) the covers of the rows the
// band touches come from one closed form: with the band's upper edge
// spread over [top, top + s] inside the column piece of width w, the area
// of the band above a row line at distance z below top is
// w (phi(z) - phi(z - t)), phi(z) = min(max(z, 0), s)^2 / (2 s) + max(z - s, 0),
// t being the band's thickness across v. Four rows are evaluated at once.
//
// Clipping: only pixels inside the box are written, and only the columns
// and rows of the segment that can reach the box are walked, so a far-away
// end costs nothing. A column limit narrows the pixels written further
// without moving the box: the pixels written are the same. A segment with a non-finite end, no length along its
// major axis, or a half width that is not a positive finite number draws
// nothing.
//
// Thread contract: one thread at a time per painter; the memory is the
// caller's. Nothing allocates.
#pragma once

#include <agg_basics.h>
#include <agg_color_rgba.h>

#include <cstddef>
#include <cstdint>

#include <emmintrin.h>

class ThinBandPainter {
 public:
  // firstRow: address of pixel row 0, rows stride bytes apart; box: the
  // inclusive pixel box that may be written (inside the memory); colour:
  // plain (non-premultiplied); halfWidth: half the line width in pixels.
  ThinBandPainter(uint8_t* firstRow, int32_t stride, const agg::rect_i& box, const agg::rgba8& colour,
                  double halfWidth);

  // Writes only the pixel columns x1 .. x2 (inclusive; none when x1 > x2)
  // of the box, each with the value it gets without this limit.
  void limitColumns(int x1, int x2) {
    windowed_ = true;
    windowX1_ = x1;
    windowX2_ = x2;
  }

  void segment(double ax, double ay, double bx, double by);

 private:
  // The rows of one pixel column (row, for a steep segment) of a segment.
  struct Column {
    const ThinBandPainter* painter;
    ptrdiff_t majorStep, minorStep;
    int rMin, rMax;
    bool inside;  // every row the segment can reach is inside the box
    bool mask;    // rows outside wMin .. wMax are not written
    int wMin, wMax;
    double thick;
    __m128 thickLanes;
    uint8_t* spare;  // three pixels nobody sees
    // top: the band's upper edge at its least v in the column; spread: how
    // far it runs from there; inverse: 1 / (2 spread), or 0 for none.
    void draw(int c, double top, float spread, float inverse, float width) const;
    __m128i covers(double frac, int kLo, float spread, float inverse, float width) const;
  };

  void blend(uint8_t* p, unsigned cover) const;
  void blend4(uint8_t* const* p, __m128i covers) const;
  // Blends rows 0 .. n - 1 (n 1..4) of covers, step bytes apart from p.
  void blendRows(uint8_t* p, ptrdiff_t step, int n, __m128i covers);

  uint8_t* firstRow_;
  int32_t stride_;
  agg::rect_i box_;
  double halfWidth_;
  __m128i colour16_;     // blue, green, red, 0 for two pixels in 16-bit lanes
  __m128i colourAlpha_;  // the colour's alpha in four 32-bit lanes
  __m128i alphaLanes_;   // the alpha channel's 16-bit lanes of two pixels
  uint32_t colourRB_;    // red and blue in the pixel's lanes (bits 16-23, 0-7)
  uint32_t colourG_;
  uint32_t colourA_;
  bool drawable_;
  bool windowed_ = false;
  int windowX1_ = 0, windowX2_ = -1;
  alignas(16) uint8_t spare_[12] = {};
};
