// Thin bands against the exact band: every pixel's cover is the area of the
// band's parallelogram inside it, found here by clipping the parallelogram
// to the pixel square.
#include "gui_toolkit/graphics/ThinBand.h"

#include "gui_toolkit/graphics/Blenders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct Point {
  double x, y;
};

// Area of a convex polygon clipped to the square [x, x + 1] x [y, y + 1].
double AreaInPixel(std::vector<Point> poly, int px, int py) {
  auto clip = [&](auto inside, auto cross) {
    std::vector<Point> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const Point a = poly[i], b = poly[(i + 1) % poly.size()];
      if (inside(b)) {
        if (!inside(a)) out.push_back(cross(a, b));
        out.push_back(b);
      } else if (inside(a)) {
        out.push_back(cross(a, b));
      }
    }
    poly = out;
  };
  auto atX = [](double x) {
    return [x](Point a, Point b) { return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  auto atY = [](double y) {
    return [y](Point a, Point b) { return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  clip([&](Point p) { return p.x >= px; }, atX(px));
  clip([&](Point p) { return p.x <= px + 1; }, atX(px + 1));
  clip([&](Point p) { return p.y >= py; }, atY(py));
  clip([&](Point p) { return p.y <= py + 1; }, atY(py + 1));
  double area = 0.0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Point a = poly[i], b = poly[(i + 1) % poly.size()];
    area += a.x * b.y - b.x * a.y;
  }
  return std::fabs(area) / 2.0;
}

// The band: cut square to the major axis, as wide across the minor axis as
// the line's width over the cosine of its slope.
std::vector<Point> Band(double ax, double ay, double bx, double by, double half) {
  const bool steep = std::fabs(by - ay) > std::fabs(bx - ax);
  if (!steep) {
    const double h = half * std::sqrt(1.0 + std::pow((by - ay) / (bx - ax), 2));
    return {{ax, ay - h}, {bx, by - h}, {bx, by + h}, {ax, ay + h}};
  }
  const double h = half * std::sqrt(1.0 + std::pow((bx - ax) / (by - ay), 2));
  return {{ax - h, ay}, {bx - h, by}, {bx + h, by}, {ax + h, ay}};
}

struct Canvas {
  static constexpr int kW = 40, kH = 30;
  std::vector<uint8_t> mem = std::vector<uint8_t>(kW * kH * 4, 0);
  uint8_t* at(int x, int y) { return mem.data() + (y * kW + x) * 4; }
  ThinBandPainter painter(const agg::rect_i& box, const agg::rgba8& colour, double half) {
    return ThinBandPainter(mem.data(), kW * 4, box, colour, half);
  }
};

const agg::rect_i kWhole(0, 0, Canvas::kW - 1, Canvas::kH - 1);

// White at full alpha over transparent black leaves each pixel's alpha
// equal to its cover.
void ExpectExactBand(Canvas& c, double ax, double ay, double bx, double by, double half, const agg::rect_i& box) {
  const std::vector<Point> band = Band(ax, ay, bx, by, half);
  int checked = 0;
  for (int y = 0; y < Canvas::kH; ++y)
    for (int x = 0; x < Canvas::kW; ++x) {
      int expected = 0;
      if (x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2) {
        const double cover = AreaInPixel(band, x, y) * 256.0 + 0.5;
        expected = cover >= 1.0 ? std::min(255, int(cover)) : 0;
      }
      checked += expected > 0;
      ASSERT_NEAR(int(c.at(x, y)[3]), expected, 1) << "pixel " << x << "," << y;
    }
  EXPECT_GT(checked, 0);
}

TEST(ThinBand, CoversAreTheExactBandAreas) {
  struct Case {
    double ax, ay, bx, by, half;
  } cases[] = {
      {3.0, 10.5, 35.0, 10.5, 0.25},   // horizontal, centred on a row
      {3.3, 10.0, 35.6, 10.0, 0.25},   // horizontal on a row line, ends inside pixels
      {12.5, 2.2, 12.5, 27.9, 0.25},   // vertical
      {12.25, 27.9, 12.25, 2.2, 0.5},  // vertical, drawn upwards, straddling
      {2.1, 3.3, 26.7, 27.9, 0.25},    // 45 degrees
      {2.4, 20.7, 37.2, 14.1, 0.25},   // shallow, rising
      {5.6, 2.3, 9.9, 28.4, 0.25},     // steep
      {30.9, 26.2, 28.1, 1.7, 0.5},    // steep, leaning the other way
      {10.2, 10.3, 10.8, 10.6, 0.25},  // inside one pixel
      {10.9, 12.1, 13.1, 14.6, 0.25},  // a few pixels, steeper than 45 degrees
      {4.5, 8.25, 36.5, 13.75, 1.5},   // wide: more than four rows a column
      {6.0, 25.0, 34.0, 5.0, 0.5},     // whole-pixel ends
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ax << "," << k.ay << " - " << k.bx << "," << k.by << " half " << k.half);
    Canvas c;
    c.painter(kWhole, agg::rgba8(255, 255, 255, 255), k.half).segment(k.ax, k.ay, k.bx, k.by);
    ExpectExactBand(c, k.ax, k.ay, k.bx, k.by, k.half, kWhole);
  }
}

// Bands just thin enough for the four-row kernel (thickness across the
// minor axis plus the rise under three rows), so that many columns, whole and
// end ones, reach a fourth row.
TEST(ThinBand, FourRowColumnsAreExact) {
  struct Case {
    double ax, ay, bx, by, half;
  } cases[] = {
      {2.3, 8.1, 37.7, 18.72, 0.95},  // shallow, rise 0.3
      {37.6, 6.2, 2.4, 13.24, 1.2},   // shallow, falling, rise 0.2
      {8.1, 1.3, 17.6, 28.6, 0.95},   // steep
      {29.7, 27.4, 24.2, 2.1, 1.2},   // steep, leaning the other way
      {3.7, 14.2, 6.1, 14.9, 1.2},    // a few columns, all ends
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ax << "," << k.ay << " - " << k.bx << "," << k.by << " half " << k.half);
    Canvas c;
    c.painter(kWhole, agg::rgba8(255, 255, 255, 255), k.half).segment(k.ax, k.ay, k.bx, k.by);
    ExpectExactBand(c, k.ax, k.ay, k.bx, k.by, k.half, kWhole);
  }
}

// Only the box is written, and what is inside it is the band's exact part;
// ends far outside (as a path clamps them) are walked only where they reach.
TEST(ThinBand, TheBoxHoldsAndFarEndsCostNothingOutsideIt) {
  const agg::rect_i box(8, 5, 29, 21);
  struct Case {
    double ax, ay, bx, by;
  } cases[] = {
      {2.3, 13.4, 37.7, 16.9},      // across the left and right edges
      {15.2, 1.1, 19.8, 28.6},      // across the top and bottom
      {3.1, 2.2, 36.4, 27.3},       // through two corners
      {-1.0e6, 12.3, 1.0e6, 14.7},  // far ends, shallow
      {18.6, -1.0e6, 20.1, 1.0e6},  // far ends, steep
      {8.1, 5.2, 8.9, 21.7},        // along the left edge
      {4.0, 21.5, 35.0, 21.5},      // along the bottom edge
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ax << "," << k.ay << " - " << k.bx << "," << k.by);
    Canvas c;
    c.painter(box, agg::rgba8(255, 255, 255, 255), 0.5).segment(k.ax, k.ay, k.bx, k.by);
    ExpectExactBand(c, k.ax, k.ay, k.bx, k.by, 0.5, box);
  }
  // A segment wholly outside the box, or a box outside the memory's rows
  // the painter is told about, draws nothing.
  Canvas c;
  c.painter(box, agg::rgba8(255, 255, 255, 255), 0.5).segment(31.0, 2.0, 39.0, 28.0);
  c.painter(agg::rect_i(1, 1, 0, 0), agg::rgba8(255, 255, 255, 255), 0.5).segment(2.0, 2.0, 30.0, 20.0);
  EXPECT_TRUE(std::all_of(c.mem.begin(), c.mem.end(), [](uint8_t v) { return v == 0; }));
}

TEST(ThinBand, HostileInputDrawsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  struct Case {
    double ax, ay, bx, by, half;
    int alpha;
  } cases[] = {
      {nan, 10.0, 30.0, 12.0, 0.5, 255}, {5.0, nan, 30.0, 12.0, 0.5, 255},   {5.0, 10.0, inf, 12.0, 0.5, 255},
      {5.0, 10.0, 30.0, -inf, 0.5, 255}, {-inf, 10.0, inf, 10.0, 0.5, 255},  {-1e308, 3.0, 1e308, 20.0, 0.5, 255},
      {5.0, 10.0, 30.0, 12.0, nan, 255}, {5.0, 10.0, 30.0, 12.0, -0.5, 255}, {5.0, 10.0, 30.0, 12.0, 0.0, 255},
      {5.0, 10.0, 30.0, 12.0, inf, 255}, {5.0, 10.0, 30.0, 12.0, 0.5, 0},    {7.5, 9.5, 7.5, 9.5, 0.5, 255},
  };
  for (const Case& k : cases) {
    Canvas c;
    c.painter(kWhole, agg::rgba8(255, 255, 255, k.alpha), k.half).segment(k.ax, k.ay, k.bx, k.by);
    EXPECT_TRUE(std::all_of(c.mem.begin(), c.mem.end(), [](uint8_t v) { return v == 0; }))
        << k.ax << "," << k.ay << " - " << k.bx << "," << k.by << " half " << k.half << " alpha " << k.alpha;
  }
}

// Pixels are blended as the plain alpha blender blends them, four at a
// time: rows fully covered (cover 255) and rows half covered (cover 128)
// over different backgrounds, with colours of every alpha.
TEST(ThinBand, BlendsAsThePlainAlphaBlender) {
  const uint8_t backgrounds[][4] = {{0, 0, 0, 0}, {20, 24, 30, 255}, {250, 3, 128, 77}, {255, 255, 255, 255}};
  std::vector<agg::rgba8> colours = {agg::rgba8(255, 255, 255, 235), agg::rgba8(17, 200, 96, 255)};
  for (int a = 0; a < 256; ++a) colours.push_back(agg::rgba8(190, 40, 7, a));
  for (const auto& bg : backgrounds)
    for (const agg::rgba8& colour : colours) {
      Canvas c;
      for (int i = 0; i < Canvas::kW * Canvas::kH; ++i) std::copy(bg, bg + 4, c.mem.data() + 4 * i);
      // Horizontal: row 5 fully covered; rows 14 and 15 half each. Vertical:
      // column 30 fully covered.
      ThinBandPainter p = c.painter(kWhole, colour, 0.5);
      p.segment(2.0, 5.5, 20.0, 5.5);
      p.segment(2.0, 15.0, 20.0, 15.0);
      p.segment(30.5, 18.0, 30.5, 28.0);
      auto expected = [&](unsigned cover) {
        uint8_t px[4] = {bg[0], bg[1], bg[2], bg[3]};
        Gui::Blend::PlainAlphaBlender::blend_pix(px, colour.r, colour.g, colour.b, colour.a, cover);
        return std::vector<uint8_t>(px, px + 4);
      };
      auto pixel = [&](int x, int y) { return std::vector<uint8_t>(c.at(x, y), c.at(x, y) + 4); };
      EXPECT_EQ(pixel(10, 5), expected(255));
      EXPECT_EQ(pixel(10, 14), expected(128));
      EXPECT_EQ(pixel(10, 15), expected(128));
      EXPECT_EQ(pixel(30, 22), expected(255));
      EXPECT_EQ(pixel(10, 6), std::vector<uint8_t>(bg, bg + 4));
    }
}

}  // namespace
