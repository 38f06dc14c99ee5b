// Shapes, strokes and linear gradients: the ramps' arithmetic, gradient
// geometry on pixels, stroke widths and joins, rectangles, rounded
// rectangles and ellipses, and shapes fed with hostile numbers.
#include "gui_toolkit/graphics/tests/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

ColorRGBA rgba(int r, int g, int b, int a) { return ColorRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)); }
}  // namespace

TEST(GradientRamp, TwoColourEntries) {
  struct Entry {
    unsigned i;
    ColorRGBA c;
  };
  struct Case {
    double profile;
    double master;
    ColorRGBA c1, c2;
    std::vector<Entry> entries;
  } cases[] = {
      {1.0,
       1.0,
       rgba(255, 0, 0, 255),
       rgba(0, 0, 255, 255),
       {{0, rgba(255, 0, 0, 255)},
        {1, rgba(255, 0, 0, 255)},
        {2, rgba(254, 0, 0, 255)},
        {128, rgba(127, 0, 127, 255)},
        {254, rgba(0, 0, 254, 255)},
        {255, rgba(0, 0, 255, 255)}}},
      // hard edge in the middle
      {0.0,
       1.0,
       rgba(255, 0, 0, 255),
       rgba(0, 0, 255, 255),
       {{0, rgba(255, 0, 0, 255)}, {128, rgba(255, 0, 0, 255)}, {129, rgba(0, 0, 255, 255)}}},
      // h = 63: blend over 65..190
      {0.5,
       1.0,
       rgba(0, 0, 0, 255),
       rgba(255, 255, 255, 255),
       {{64, rgba(0, 0, 0, 255)}, {65, rgba(0, 0, 0, 255)}, {66, rgba(1, 1, 1, 255)}, {191, rgba(255, 255, 255, 255)}}},
      // both alphas scaled before the ramp is built
      {1.0, 0.5, rgba(255, 0, 0, 255), rgba(0, 0, 255, 255), {{0, rgba(255, 0, 0, 127)}, {255, rgba(0, 0, 255, 127)}}},
      // negative profile: one blend entry at 128 - h (above 128)
      {-0.5,
       1.0,
       rgba(0, 0, 0, 255),
       rgba(200, 200, 200, 255),
       {{191, rgba(0, 0, 0, 255)}, {192, rgba(200, 200, 200, 255)}}},
      // out of range: taken as the nearest end of -1..1; NaN as 1.0
      {5.0, 1.0, rgba(255, 0, 0, 255), rgba(0, 0, 255, 255), {{2, rgba(254, 0, 0, 255)}, {255, rgba(0, 0, 255, 255)}}},
      {kNaN,
       1.0,
       rgba(255, 0, 0, 255),
       rgba(0, 0, 255, 255),
       {{2, rgba(254, 0, 0, 255)}, {128, rgba(127, 0, 127, 255)}}},
      {-7.0, 1.0, rgba(255, 0, 0, 255), rgba(0, 0, 255, 255), {{0, rgba(255, 0, 0, 255)}, {255, rgba(255, 0, 0, 255)}}},
  };
  for (const auto& c : cases) {
    Graphics2D g;
    g.setMasterAlpha(c.master);
    g.fillLinearGradient(0, 0, 100, 0, c.c1, c.c2, c.profile);
    EXPECT_TRUE(g.isGradientFill());
    EXPECT_EQ(g.getFillColor(), rgba(0, 0, 0, 255)) << "unscaled, so that the fill test lets it through";
    for (const auto& e : c.entries) {
      const ColorRGBA got = g.getFillRampEntry(e.i);
      EXPECT_EQ(got, e.c) << "profile " << c.profile << " entry " << e.i << " got " << int(got.red) << ","
                          << int(got.green) << "," << int(got.blue) << "," << int(got.alpha);
    }
  }
}

TEST(GradientRamp, ThreeColourEntries) {
  Graphics2D g;
  g.fillLinearGradient3(0, 0, 10, 0, rgba(255, 0, 0, 255), rgba(0, 255, 0, 255), rgba(0, 0, 255, 255));
  struct Entry {
    unsigned i;
    ColorRGBA c;
  } entries[] = {
      {0, rgba(255, 0, 0, 255)},   {1, rgba(253, 1, 0, 255)},   {64, rgba(126, 128, 0, 255)},
      {127, rgba(0, 255, 0, 255)}, {128, rgba(0, 255, 0, 255)}, {129, rgba(0, 253, 1, 255)},
      {255, rgba(0, 0, 255, 255)},
  };
  for (const auto& e : entries) {
    const ColorRGBA got = g.getFillRampEntry(e.i);
    EXPECT_EQ(got, e.c) << e.i << " got " << int(got.red) << "," << int(got.green) << "," << int(got.blue);
  }
  g.setMasterAlpha(0.5);
  g.fillLinearGradient3(0, 0, 10, 0, rgba(255, 0, 0, 255), rgba(0, 255, 0, 255), rgba(0, 0, 255, 255));
  for (unsigned i = 0; i < 256; ++i) ASSERT_EQ(g.getFillRampEntry(i).alpha, 127) << i;
}

// A three-colour ramp asked for again with the same colours is kept; any
// other ramp in between, or a change of the colours, builds it anew, and
// column fills draw the ramp in force.
TEST(GradientRamp, RepeatedThreeColourRampFollowsTheRampsBetween) {
  Surface s(64, 4);
  s.g.setColumnCoverage(true);
  s.g.noLine();
  const auto three = [&](ColorRGBA middle) {
    s.g.fillLinearGradient3(0, 0, 64, 0, rgba(255, 0, 0, 255), middle, rgba(0, 0, 255, 255));
    s.g.rectangle(0, 0, 64, 4);
  };
  const auto row = [&] {
    std::vector<Px> r;
    for (int x = 0; x < 64; ++x) r.push_back(s.pixel(x, 2));
    return r;
  };
  three(rgba(0, 255, 0, 255));
  const std::vector<Px> first = row();
  EXPECT_GT(first[32].g, 240);
  EXPECT_LT(first[32].r, 10);
  s.g.fillLinearGradient(0, 0, 64, 0, rgba(10, 10, 10, 255), rgba(200, 200, 200, 255), 1.0);
  s.g.rectangle(0, 0, 64, 4);
  EXPECT_NE(row(), first);
  three(rgba(0, 255, 0, 255));
  EXPECT_EQ(row(), first);
  three(rgba(255, 255, 255, 255));
  EXPECT_GT(s.pixel(32, 2).r, 240);
  EXPECT_EQ(s.g.getFillRampEntry(128), rgba(255, 255, 255, 255));
}

TEST(GradientFill, VerticalAxisIndexesRowsAndClampsBeyondTheEnds) {
  Surface s(10, 120);
  s.g.fillLinearGradient(0, 0, 0, 100, rgba(0, 0, 0, 255), rgba(255, 255, 255, 255), 1.0);
  s.g.noLine();
  s.g.rectangle(0, 0, 10, 120);
  EXPECT_DOUBLE_EQ(s.g.gradientD2(), 100.0);
  // Row 0's centre is t = 8 (1/16 pixel): entry 8 * 256 / 1600 = 1.
  struct Case {
    int row;
    unsigned entry;
  } cases[] = {{0, 1}, {1, 3}, {50, 129}, {99, 254}, {100, 255}, {119, 255}};
  for (auto c : cases) {
    const ColorRGBA e = s.g.getFillRampEntry(c.entry);
    for (int x = 0; x < 10; ++x) ASSERT_EQ(s.pixel(x, c.row), (Px{e.blue, e.green, e.red, 255})) << "row " << c.row;
  }
}

TEST(GradientFill, ZeroLengthAxisAndHostileEndPoints) {
  {
    Surface s(20, 4);
    s.g.fillLinearGradient(10, 0, 10, 0, rgba(255, 0, 0, 255), rgba(0, 0, 255, 255), 1.0);
    s.g.noLine();
    s.g.rectangle(0, 0, 20, 4);
    EXPECT_EQ(s.pixel(9, 1), (Px{0, 0, 255, 255}));   // left of the point: entry 0
    EXPECT_EQ(s.pixel(10, 1), (Px{255, 0, 0, 255}));  // centre 10.5: entry 255
  }
  const double bad[][4] = {{kNaN, 0, 10, 0}, {0, 0, kInf, 0}, {-1e300, 5, 1e300, 5}, {0, 0, 1e9, 1e9}};
  for (const auto& b : bad) {
    Surface s(16, 16);
    s.g.fillLinearGradient(b[0], b[1], b[2], b[3], rgba(255, 0, 0, 255), rgba(0, 0, 255, 255), 1.0);
    s.g.noLine();
    s.g.rectangle(0, 0, 16, 16);
    EXPECT_EQ(s.pixel(8, 8).a, 255);  // drawn, from valid ramp entries
  }
}

TEST(GradientFill, FillColourSetterEndsTheGradient) {
  Surface s(4, 4);
  s.g.fillLinearGradient(0, 0, 4, 0, rgba(255, 0, 0, 255), rgba(0, 0, 255, 255), 1.0);
  s.g.setFillColor(kColorGreen);
  EXPECT_FALSE(s.g.isGradientFill());
  s.g.noLine();
  s.g.rectangle(0, 0, 4, 4);
  EXPECT_EQ(s.pixel(0, 0), (Px{0, 255, 0, 255}));
}

TEST(Strokes, WidthsCoverTheRowsTheyShould) {
  // A horizontal line from x 10 to 50 at height y; coverage of the rows in
  // column 30 (red channel of white over transparent black, >> 8 rule).
  struct Case {
    double y, width;
    std::vector<std::pair<int, int>> rows;  // row, red
  } cases[] = {
      {20.5, 1.0, {{19, 0}, {20, 255}, {21, 0}}},
      {20.0, 1.0, {{18, 0}, {19, 127}, {20, 127}, {21, 0}}},
      {20.0, 4.0, {{17, 0}, {18, 255}, {21, 255}, {22, 0}}},
      {20.0, 3.0, {{18, 127}, {19, 255}, {20, 255}, {21, 127}, {22, 0}}},
      {20.5, 0.5, {{20, 127}, {19, 0}}},
  };
  for (const auto& c : cases) {
    Surface s(60, 40);
    s.g.setLineColor(kColorWhite);
    s.g.setLineWidth(c.width);
    s.g.line(10, c.y, 50, c.y);
    for (auto [row, red] : c.rows) EXPECT_NEAR(s.pixel(30, row).r, red, 1) << "width " << c.width << " row " << row;
  }
}

TEST(Strokes, RoundCapsAndRoundJoins) {
  Surface s(60, 60);
  s.g.setLineColor(kColorWhite);
  s.g.setLineWidth(6);
  s.g.noFill();
  s.g.resetPath();
  s.g.moveTo(10, 10);
  s.g.lineTo(30, 10);
  s.g.lineTo(30, 30);
  s.g.drawPath(kPathStroke);
  // Outer corner of the join at (30, 10): a miter would fill pixel (32, 7)
  // (centre 3.54 from the corner); the round join of radius 3 only grazes
  // its inner corner.
  EXPECT_LT(s.pixel(32, 7).a, 16);
  EXPECT_EQ(s.pixel(31, 8).a, 255);
  // Round cap at the start (10, 10): pixel (8, 9) is inside the radius,
  // pixel (7, 7) only grazed.
  EXPECT_EQ(s.pixel(8, 9).a, 255);
  EXPECT_LT(s.pixel(7, 7).a, 16);
  // No stroke from an open polyline's missing closing edge.
  EXPECT_EQ(s.pixel(20, 20).a, 0);
}

// A polyline of shallow, steep and diagonal segments stroked once as the
// filled outline and once as a hairline: each column (or, for the steep
// segment, each row) holds the same amount of ink within a small margin.
TEST(Strokes, HairlinesCarryTheInkOfTheFilledOutline) {
  const double points[][2] = {{4.3, 30.2}, {40.7, 24.6}, {43.1, 4.4}, {70.2, 31.8}, {96.5, 30.9}};
  auto draw = [&](Surface& s, bool hairlines, double width) {
    s.g.setHairlineStrokes(hairlines);
    s.g.setLineColor(rgba(255, 255, 255, 135));
    s.g.setLineWidth(width);
    s.g.noFill();
    s.g.resetPath();
    s.g.moveTo(points[0][0], points[0][1]);
    for (int i = 1; i < 5; ++i) s.g.lineTo(points[i][0], points[i][1]);
    s.g.drawPath(kPathStroke);
  };
  for (double width : {0.5, 1.0})
    for (bool columns : {false, true}) {
      SCOPED_TRACE(columns ? "thin bands through column coverage" : "line profile");
      Surface exact(100, 40), fast(100, 40);
      draw(exact, false, width);
      fast.g.setColumnCoverage(columns);
      draw(fast, true, width);
      auto columnInk = [](Surface& s, int x, int y0, int y1) {
        int sum = 0;
        for (int y = y0; y < y1; ++y) sum += s.pixel(x, y).a;
        return sum;
      };
      // Columns along the shallow segments, away from the joins.
      for (int x : {10, 20, 30, 76, 85, 92}) {
        const int a = columnInk(exact, x, 0, 40), b = columnInk(fast, x, 0, 40);
        EXPECT_GT(a, 0) << x;
        // The thin bands are the exact coverage away from the joins.
        EXPECT_NEAR(b, a, columns ? a / 30 + 4 : a / 5 + 8) << "width " << width << " column " << x;
      }
      // Rows across the steep segment.
      for (int y : {8, 14, 20}) {
        int a = 0, b = 0;
        for (int x = 38; x < 48; ++x) a += exact.pixel(x, y).a, b += fast.pixel(x, y).a;
        EXPECT_NEAR(b, a, columns ? a / 30 + 4 : a / 5 + 8) << "width " << width << " row " << y;
      }
      // Nothing strays far from the line.
      EXPECT_EQ(fast.pixel(20, 35).a, 0);
      EXPECT_EQ(fast.pixel(60, 5).a, 0);
    }
}

// Hairlines under column coverage keep to the clip box, also for vertices far
// outside the surface, and a zero-length segment draws nothing.
TEST(Strokes, ColumnHairlinesHoldTheClip) {
  Surface c(60, 40);
  c.g.setHairlineStrokes(true);
  c.g.setColumnCoverage(true);
  c.g.setClipBox(10, 10, 30, 30);
  c.g.setLineColor(kColorWhite);
  c.g.setLineWidth(0.5);
  c.g.line(-1.0e6, 20.5, 1.0e6, 20.5);
  c.g.line(20.5, -1.0e6, 20.5, 1.0e6);
  c.g.line(45.5, 5.5, 45.5, 5.5);
  EXPECT_NEAR(c.pixel(15, 20).a, 128, 2);
  EXPECT_NEAR(c.pixel(20, 25).a, 128, 2);
  for (int x = 0; x < 60; ++x)
    for (int y = 0; y < 40; ++y)
      if (x < 10 || x > 30 || y < 10 || y > 30) {
        ASSERT_EQ(c.pixel(x, y).a, 0) << x << "," << y;
      }
}

// Column hairlines follow the world transform and a path's curves: a
// translated polyline matches the same polyline moved by hand, and an arc is
// drawn along its flattened curve.
TEST(Strokes, ColumnHairlinesFollowTransformAndCurves) {
  auto draw = [](Surface& s, double dx, double dy) {
    s.g.setHairlineStrokes(true);
    s.g.setColumnCoverage(true);
    s.g.setLineColor(kColorWhite);
    s.g.setLineWidth(0.5);
    s.g.resetPath();
    s.g.moveTo(5.3 + dx, 30.1 + dy);
    s.g.lineTo(21.7 + dx, 8.4 + dy);
    s.g.lineTo(40.2 + dx, 26.9 + dy);
    s.g.drawPath(kPathStroke);
  };
  Surface moved(60, 40), transformed(60, 40);
  draw(moved, 7.0, 3.0);
  agg::trans_affine shift;
  shift.translate(7.0, 3.0);
  ASSERT_TRUE(transformed.g.setWorldTransform(shift));
  draw(transformed, 0.0, 0.0);
  EXPECT_EQ(moved.mem, transformed.mem);

  auto arc = [](Surface& s, double dx) {
    s.g.setHairlineStrokes(true);
    s.g.setColumnCoverage(true);
    s.g.setLineColor(kColorWhite);
    s.g.setLineWidth(0.5);
    s.g.resetPath();
    s.g.moveTo(10 + dx, 20);
    s.g.arcTo(15, 15, 0, false, true, 40 + dx, 20);  // the upper half circle around (25 + dx, 20)
    s.g.drawPath(kPathStroke);
  };
  Surface plain(60, 40), shifted(60, 40);
  arc(plain, 1.0);
  agg::trans_affine one;
  one.translate(1.0, 0.0);
  ASSERT_TRUE(shifted.g.setWorldTransform(one));
  arc(shifted, 0.0);
  int worst = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) worst = std::max(worst, std::abs(plain.pixel(x, y).a - shifted.pixel(x, y).a));
  EXPECT_LE(worst, 2);
  EXPECT_GT(plain.pixel(26, 5).a, 0);   // the top of the arc
  EXPECT_EQ(plain.pixel(26, 20).a, 0);  // no chord
}

TEST(Strokes, HairlinesLeaveWideLinesClipsAndNewSurfacesAlone) {
  // A 2 px line is stroked as before with hairlines on.
  Surface a(60, 40), b(60, 40);
  for (Surface* s : {&a, &b}) {
    s->g.setHairlineStrokes(s == &b);
    s->g.setLineColor(kColorWhite);
    s->g.setLineWidth(2.0);
    s->g.line(5.3, 7.1, 50.2, 33.6);
  }
  EXPECT_EQ(a.mem, b.mem);
  // The clip box holds, also for a vertex far outside the surface.
  Surface c(60, 40);
  c.g.setHairlineStrokes(true);
  c.g.setClipBox(10, 10, 30, 30);
  c.g.setLineColor(kColorWhite);
  c.g.setLineWidth(0.5);
  c.g.line(-1.0e6, 20.5, 1.0e6, 20.5);
  EXPECT_GT(c.pixel(20, 20).a, 0);
  EXPECT_EQ(c.pixel(5, 20).a, 0);
  EXPECT_EQ(c.pixel(40, 20).a, 0);
  // Attaching a surface turns hairlines off again.
  c.g.attach(c.mem.data(), 60, 40, 60 * 4);
  EXPECT_FALSE(c.g.hairlineStrokes());
}

TEST(Shapes, RectangleOutlineHalfPixelsUnlessAligned) {
  Surface s(30, 30);
  s.g.noFill();
  s.g.setLineColor(kColorWhite);
  s.g.rectangle(10, 10, 20, 20);
  EXPECT_NEAR(s.pixel(9, 15).r, 127, 1);
  EXPECT_NEAR(s.pixel(10, 15).r, 127, 1);
  EXPECT_NEAR(s.pixel(20, 15).r, 127, 1);
  EXPECT_EQ(s.pixel(15, 15).a, 0);

  Surface t(30, 30);
  t.g.noFill();
  t.g.setLineColor(kColorWhite);
  double x1 = 10, y1 = 10, x2 = 19.9, y2 = 19.9;
  t.g.alignPoint(x1, y1);
  t.g.alignPoint(x2, y2);
  t.g.rectangle(x1, y1, x2, y2);
  EXPECT_EQ(t.pixel(10, 15).r, 255);
  EXPECT_EQ(t.pixel(19, 15).r, 255);
  EXPECT_EQ(t.pixel(9, 15).a, 0);
  EXPECT_EQ(t.pixel(11, 15).a, 0);
}

TEST(Shapes, RoundedRectangles) {
  struct Case {
    double x1, y1, x2, y2, r;
    std::vector<std::pair<std::pair<int, int>, int>> pixels;  // (x, y) -> alpha
  } cases[] = {
      // corner pixel outside the arc, inner pixels and edges covered
      {10, 10, 50, 30, 5, {{{10, 10}, 0}, {{12, 12}, 255}, {{30, 10}, 255}, {{49, 29}, 0}, {{15, 29}, 255}}},
      // corners given the other way round are normalised
      {50, 30, 10, 10, 5, {{{10, 10}, 0}, {{12, 12}, 255}}},
      // a radius too large for the sides becomes a stadium (radius 10)
      {0, 0, 40, 20, 100, {{{0, 0}, 0}, {{20, 0}, 255}, {{1, 10}, 255}, {{1, 1}, 0}, {{3, 3}, 255}, {{39, 19}, 0}}},
      // zero radius: a plain rectangle
      {2, 2, 6, 6, 0, {{{2, 2}, 255}, {{5, 5}, 255}, {{6, 6}, 0}}},
  };
  for (const auto& c : cases) {
    Surface s(60, 40);
    s.g.setFillColor(kColorWhite);
    s.g.noLine();
    s.g.roundedRect(c.x1, c.y1, c.x2, c.y2, c.r);
    for (auto [p, a] : c.pixels)
      EXPECT_EQ(s.pixel(p.first, p.second).a, a) << c.r << " at " << p.first << "," << p.second;
  }
}

TEST(Shapes, EllipsesAndTheirArea) {
  Surface s(100, 100);
  s.g.setFillColor(kColorWhite);
  s.g.noLine();
  s.g.ellipse(50, 50, 20, 10);
  EXPECT_EQ(s.pixel(50, 50).a, 255);
  EXPECT_EQ(s.pixel(68, 50).a, 255);
  EXPECT_EQ(s.pixel(71, 50).a, 0);
  EXPECT_EQ(s.pixel(50, 61).a, 0);
  EXPECT_EQ(s.pixel(50, 41).a, 255);
  double area = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) area += s.pixel(x, y).a / 255.0;
  EXPECT_NEAR(area, M_PI * 20 * 10, M_PI * 20 * 10 * 0.01);

  // The ellipse stays the path: drawing it again blends it again.
  Surface t(20, 20);
  t.g.setFillColor(rgba(255, 255, 255, 128));
  t.g.noLine();
  t.g.ellipse(10, 10, 8, 8);
  const int once = t.pixel(10, 10).a;
  t.g.drawPath(kPathFill);
  EXPECT_GT(t.pixel(10, 10).a, once);
}

TEST(Shapes, HostileNumbersDrawNothingAndFinish) {
  const double bad[] = {kNaN, kInf, -kInf};
  for (double v : bad) {
    Surface s(16, 16);
    s.g.setFillColor(kColorWhite);
    s.g.setLineColor(kColorWhite);
    s.g.roundedRect(0, 0, 16, 16, v);
    s.g.roundedRect(v, 0, 16, 16, 2);
    s.g.ellipse(8, 8, v, 4);
    s.g.ellipse(v, 8, 4, 4);
    s.g.rectangle(0, 0, v, 16);
    s.g.line(v, v, 8, 8);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(s.pixel(x, y).a, 0);
  }
  // Huge finite values are clamped and finish in reasonable time.
  Surface s(16, 16);
  s.g.setFillColor(kColorWhite);
  s.g.noLine();
  s.g.roundedRect(-1e300, -1e300, 1e300, 1e300, 1e300);
  EXPECT_EQ(s.pixel(8, 8).a, 255);
  s.g.ellipse(8, 8, 1e300, 1e300);
}
