// Column coverage against the scanline rasteriser: the same paths drawn
// both ways must give the same picture within a cover step or two per
// pixel, with the same clipping, winding rules, gradients and blend modes.
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/tests/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

namespace {

ColorRGBA rgba(int r, int g, int b, int a) { return ColorRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)); }

// A fixed pseudo-random sequence in [0, 1).
struct Noise {
  uint32_t state = 12345;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  }
};

struct Difference {
  int maxChannel = 0;      // largest difference of one channel of one pixel
  int pixelsOver1 = 0;     // pixels with a channel more than 1 apart
  int inkA = 0, inkB = 0;  // sum of alpha over the surface
  int worstColumnInk = 0;  // largest difference of one column's alpha sum, less 2 % of that sum
};

Difference Compare(Surface& a, Surface& b) {
  Difference d;
  for (int x = 0; x < a.w; ++x) {
    int columnA = 0, columnB = 0;
    for (int y = 0; y < a.h; ++y) {
      const Px p = a.pixel(x, y), q = b.pixel(x, y);
      const int m = std::max({std::abs(p.b - q.b), std::abs(p.g - q.g), std::abs(p.r - q.r), std::abs(p.a - q.a)});
      d.maxChannel = std::max(d.maxChannel, m);
      if (m > 1) ++d.pixelsOver1;
      columnA += p.a;
      columnB += q.a;
    }
    d.inkA += columnA;
    d.inkB += columnB;
    d.worstColumnInk = std::max(d.worstColumnInk, std::abs(columnA - columnB) - columnA / 50);
  }
  return d;
}

// Draws the same scene once through each rasteriser and compares.
Difference DrawBothWays(int w, int h, const std::function<void(Graphics2D&)>& scene, Px background = {0, 0, 0, 0}) {
  Surface scan(w, h), columns(w, h);
  scan.fillAll(background);
  columns.fillAll(background);
  columns.g.setColumnCoverage(true);
  scene(scan.g);
  scene(columns.g);
  return Compare(scan, columns);
}

// The analyser's envelope: a jagged band between two polylines on whole
// columns and pixel-centre rows, filled with a three-colour gradient with
// translucent middle and outlined thinly, even-odd as the path painter does.
void Envelope(Graphics2D& g, double top, double bottom, double lineWidth) {
  Noise n;
  const int count = 180;
  double ys[2][180];
  for (int i = 0; i < count; ++i) {
    const double centre = (top + bottom) / 2, half = (bottom - top) / 2;
    const double v = std::sin(i * 0.21) * 0.6 + (n.next() - 0.5) * 0.8;
    ys[0][i] = std::trunc(centre - std::clamp(v + 0.2, -1.0, 1.0) * half) + 0.5;
    ys[1][i] = std::trunc(centre - std::clamp(v - 0.3, -1.0, 1.0) * half) + 0.5;
  }
  g.setEvenOddFill(true);
  g.setLineWidth(lineWidth);
  g.setLineColor(rgba(230, 120, 20, 255));
  g.resetPath();
  g.moveTo(10, ys[0][0]);
  for (int i = 0; i < count; ++i) g.lineTo(10 + i, ys[0][i]);
  for (int i = count - 1; i >= 0; --i) g.lineTo(10 + i, ys[1][i]);
  g.closePolygon();
  g.fillLinearGradient3(10, top, 10, bottom, rgba(230, 120, 20, 255), rgba(230, 120, 20, 30), rgba(230, 120, 20, 255));
  g.drawPath(kPathFillAndStroke);
}

TEST(ColumnCoverage, MatchesTheScanlineRasteriser) {
  struct Case {
    const char* name;
    int w, h;
    std::function<void(Graphics2D&)> scene;
    Px background = {0, 0, 0, 0};
  } cases[] = {
      {"envelope, gradient fill and 0.4 px outline", 200, 120, [](Graphics2D& g) { Envelope(g, 10, 110, 0.4); }},
      {"envelope, 2 px outline", 200, 120, [](Graphics2D& g) { Envelope(g, 10, 110, 2.0); }},
      {"self-crossing star, non-zero", 100, 100,
       [](Graphics2D& g) {
         g.setEvenOddFill(false);
         g.setFillColor(rgba(40, 200, 90, 200));
         g.noLine();
         g.resetPath();
         for (int k = 0; k < 7; ++k) {
           const double a = k * 2 * 3.14159265 * 3 / 7;
           if (k == 0)
             g.moveTo(50 + 43.3 * std::cos(a), 51.7 + 41.1 * std::sin(a));
           else
             g.lineTo(50 + 43.3 * std::cos(a), 51.7 + 41.1 * std::sin(a));
         }
         g.closePolygon();
         g.drawPath(kPathFill);
       }},
      {"self-crossing star, even-odd, over an opaque background",
       100,
       100,
       [](Graphics2D& g) {
         g.setEvenOddFill(true);
         g.setFillColor(rgba(250, 20, 90, 255));
         g.noLine();
         g.resetPath();
         for (int k = 0; k < 7; ++k) {
           const double a = k * 2 * 3.14159265 * 3 / 7 + 0.1;
           if (k == 0)
             g.moveTo(50.2 + 47 * std::cos(a), 50 + 45.5 * std::sin(a));
           else
             g.lineTo(50.2 + 47 * std::cos(a), 50 + 45.5 * std::sin(a));
         }
         g.closePolygon();
         g.drawPath(kPathFill);
       },
       {30, 60, 90, 255}},
      {"ribbon with a slanted three-colour gradient and a hairline-wide outline", 260, 140,
       [](Graphics2D& g) {
         Noise n;
         g.setEvenOddFill(true);
         g.setLineWidth(0.5);
         g.setLineColor(rgba(0, 0, 0, 135));
         g.resetPath();
         double ya[80], yb[80];
         for (int c = 0; c < 80; ++c) {
           ya[c] = 60 + c * 0.4 - 30 * n.next() * n.next();
           yb[c] = 78 + c * 0.4 - 25 * n.next() * n.next();
         }
         g.moveTo(20, ya[0]);
         for (int c = 1; c < 79; ++c) g.lineTo(20 + c * 2.7, ya[c]);
         g.lineTo(20 + 79 * 2.7, 110);
         g.lineTo(5 + 79 * 2.7, 125);
         for (int c = 79; c >= 0; --c) g.lineTo(5 + c * 2.7, yb[c]);
         g.lineTo(20, ya[0]);
         g.fillLinearGradient3(30, 120, 70, 20, rgba(20, 200, 40, 255), rgba(250, 220, 0, 255), rgba(200, 30, 10, 255));
         g.drawPath(kPathFillAndStroke);
       }},
      {"fractional clip box, path reaching far beyond it", 120, 90,
       [](Graphics2D& g) {
         g.setClipBox(10.5, 7.25, 90.75, 63.5);
         g.setFillColor(rgba(255, 255, 255, 180));
         g.setLineColor(rgba(255, 0, 0, 255));
         g.setLineWidth(1.5);
         g.resetPath();
         g.moveTo(-1.0e6, 30.3);
         g.lineTo(60.4, -5.0e5);
         g.lineTo(1.0e6, 45.9);
         g.lineTo(55.5, 40.2);
         g.lineTo(70.1, 1.0e6);
         g.closePolygon();
         g.drawPath(kPathFillAndStroke);
       }},
      {"additive blend mode", 100, 60,
       [](Graphics2D& g) {
         g.setBlendMode(kCompOpPlus);
         g.setFillColor(rgba(200, 100, 50, 128));
         g.noLine();
         for (int k = 0; k < 2; ++k) {
           g.resetPath();
           g.moveTo(5 + k * 20, 5.3);
           g.lineTo(70.6 + k * 20, 20.2);
           g.lineTo(30.1 + k * 20, 55.7);
           g.closePolygon();
           g.drawPath(kPathFill);
         }
       }},
      {"rounded rectangle and ellipse (curves)", 100, 60,
       [](Graphics2D& g) {
         g.setFillColor(rgba(90, 90, 250, 255));
         g.setLineColor(rgba(255, 255, 255, 200));
         g.setLineWidth(1.0);
         g.roundedRect(4.5, 6.2, 60.3, 50.8, 9);
         g.ellipse(70.2, 30.4, 22.3, 17.7);
       }},
  };
  for (const Case& c : cases) {
    const Difference d = DrawBothWays(c.w, c.h, c.scene, c.background);
    SCOPED_TRACE(c.name);
    EXPECT_GT(d.inkA, 0);
    EXPECT_LE(d.maxChannel, 3);
    EXPECT_LE(d.pixelsOver1, c.w * c.h / 100);
    EXPECT_LE(d.worstColumnInk, 12);
    EXPECT_NEAR(d.inkB, d.inkA, d.inkA / 500 + 50);
  }
}

// Gradient fills in plain alpha blending take a pass of their own (one
// column at a time, the ramp index followed down the column). Against the
// scanline rasteriser's gradient spans they stay within the usual cover
// step. Where a pixel and its neighbours are fully covered and the ramp is
// opaque they must show exactly the colour the other column path (source
// copy, the same covers and ramp index through the gradient span
// arithmetic) puts there; a hard two-colour step shows any ramp index that
// is one off. (The scanline spans interpolate the gradient coordinate
// along a row, so their index may be a step off on their own.)
TEST(ColumnCoverage, GradientFillsMatchTheOtherPaths) {
  struct Case {
    const char* name;
    std::function<void(Graphics2D&)> setup;  // clip, transform, blend mode
    std::function<void(Graphics2D&)> paint;  // the gradient
    bool opaqueRamp = true;
    Px background = {0, 0, 0, 0};
  };
  const auto none = [](Graphics2D&) {};
  // A hard step from red to blue in the middle of the axis.
  const auto step = [](double x1, double y1, double x2, double y2) {
    return
        [=](Graphics2D& g) { g.fillLinearGradient(x1, y1, x2, y2, rgba(250, 0, 0, 255), rgba(0, 0, 250, 255), 0.0); };
  };
  const auto three = [](Graphics2D& g) {
    g.fillLinearGradient3(15, 110, 190, 20, rgba(20, 200, 40, 255), rgba(250, 220, 0, 255), rgba(200, 30, 10, 255));
  };
  const Case cases[] = {
      {"index rising down the columns", none, step(20, 20, 120, 100)},
      {"index falling down the columns", none, step(30, 110, 150, 15)},
      {"axis along the columns", none, step(0, 20, 0, 100)},
      {"axis across the columns", none, step(30, 0, 170, 0)},
      {"short axis, many ramp steps a row", none, step(90, 58, 91, 61)},
      {"three opaque colours over an opaque background", none, three, true, {30, 60, 90, 255}},
      {"translucent and transparent ramp entries over a translucent background",
       none,
       [](Graphics2D& g) {
         g.fillLinearGradient3(10, 100, 180, 30, rgba(250, 20, 20, 0), rgba(20, 250, 20, 128), rgba(20, 20, 250, 255));
       },
       false,
       {200, 100, 50, 120}},
      {"fractional clip box cutting the columns", [](Graphics2D& g) { g.setClipBox(22.5, 31.25, 151.75, 88.5); },
       step(20, 20, 150, 100)},
      {"rotated and scaled world",
       [](Graphics2D& g) {
         agg::trans_affine t = agg::trans_affine_rotation(0.3) * agg::trans_affine_scaling(1.2, 0.9);
         t *= agg::trans_affine_translation(25, -10);
         ASSERT_TRUE(g.setWorldTransform(t));
       },
       step(20, 20, 130, 90)},
      {"additive blend mode", [](Graphics2D& g) { g.setBlendMode(kCompOpPlus); }, three, false, {40, 40, 40, 255}},
  };
  // A jagged ribbon over whole columns (as the waterfall's) and a triangle
  // with a large inside, even-odd as the path painter fills.
  const auto path = [](Graphics2D& g) {
    Noise n;
    g.setEvenOddFill(true);
    g.resetPath();
    double ya[60], yb[60];
    for (int c = 0; c < 60; ++c) {
      ya[c] = 30 + c * 0.5 - 20 * n.next() * n.next();
      yb[c] = 36 + c * 0.5 - 15 * n.next() * n.next();
    }
    g.moveTo(10, ya[0]);
    for (int c = 1; c < 60; ++c) g.lineTo(10 + c * 3.1, ya[c]);
    for (int c = 59; c >= 0; --c) g.lineTo(6 + c * 3.1, yb[c]);
    g.closePolygon();
    g.moveTo(40.3, 60.2);
    g.lineTo(185.6, 70.7);
    g.lineTo(95.1, 116.4);
    g.closePolygon();
  };
  constexpr int w = 200, h = 120;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface scan(w, h), columns(w, h), copied(w, h), mask(w, h);
    for (Surface* s : {&scan, &columns, &copied}) {
      s->fillAll(c.background);
      s->g.setColumnCoverage(s != &scan);
      c.setup(s->g);
      if (s == &copied) s->g.setBlendMode(kCompOpSrc);
      path(s->g);
      c.paint(s->g);
      s->g.drawPath(kPathFill);
    }
    const Difference d = Compare(scan, columns);
    EXPECT_GT(d.inkA, 0);
    EXPECT_LE(d.maxChannel, 3);
    EXPECT_LE(d.pixelsOver1, w * h / 100);
    if (!c.opaqueRamp) continue;
    // Where the path covers a pixel and its four neighbours fully.
    c.setup(mask.g);
    path(mask.g);
    mask.g.setFillColor(rgba(255, 255, 255, 255));
    mask.g.drawPath(kPathFill);
    int inside = 0, differing = 0;
    for (int y = 1; y < h - 1; ++y)
      for (int x = 1; x < w - 1; ++x) {
        if (mask.pixel(x, y).a != 255 || mask.pixel(x - 1, y).a != 255 || mask.pixel(x + 1, y).a != 255 ||
            mask.pixel(x, y - 1).a != 255 || mask.pixel(x, y + 1).a != 255)
          continue;
        ++inside;
        if (!(copied.pixel(x, y) == columns.pixel(x, y)) && differing++ < 3)
          ADD_FAILURE() << x << "," << y << ": " << copied.pixel(x, y) << " vs " << columns.pixel(x, y);
      }
    EXPECT_GT(inside, 1000);
    EXPECT_EQ(differing, 0);
  }
}

TEST(ColumnCoverage, DrawsNothingWhereTheScanlineRasteriserDrawsNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* name;
    double clip[4];
    double points[4][2];
  } cases[] = {
      {"zero-width clip", {30, 0, 30, 50}, {{10, 10}, {50, 12}, {45, 40}, {12, 35}}},
      {"clip given the other way round, path outside it", {50, 40, 20, 10}, {{60, 10}, {90, 12}, {85, 40}, {62, 35}}},
      {"path left of the surface", {0, 0, 100, 50}, {{-90, 10}, {-50, 12}, {-45, 40}, {-88, 35}}},
      {"path below the surface", {0, 0, 100, 50}, {{10, 60}, {50, 62}, {45, 90}, {12, 85}}},
      {"a NaN vertex", {0, 0, 100, 50}, {{10, 10}, {nan, 12}, {45, 40}, {12, 35}}},
      {"an infinite vertex", {0, 0, 100, 50}, {{10, 10}, {50, inf}, {45, 40}, {12, 35}}},
      {"zero-height path", {0, 0, 100, 50}, {{10, 20.5}, {50, 20.5}, {80, 20.5}, {12, 20.5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Difference d = DrawBothWays(100, 50, [&](Graphics2D& g) {
      g.setClipBox(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
      g.setFillColor(rgba(255, 255, 255, 255));
      g.noLine();
      g.resetPath();
      g.moveTo(c.points[0][0], c.points[0][1]);
      for (int i = 1; i < 4; ++i) g.lineTo(c.points[i][0], c.points[i][1]);
      g.closePolygon();
      g.drawPath(kPathFill);
    });
    EXPECT_EQ(d.inkA, 0);
    EXPECT_EQ(d.inkB, 0);
  }
}

TEST(ColumnCoverage, ExactAreaOnPixelEdgesAndAnOversizedOutlineIsRefused) {
  // A rectangle on pixel edges is solid inside and nothing outside; one on
  // half pixels covers its edge pixels by half.
  Surface s(40, 30);
  s.g.setColumnCoverage(true);
  s.g.setFillColor(rgba(255, 255, 255, 255));
  s.g.noLine();
  s.g.rectangle(5, 5, 20, 12);
  s.g.rectangle(25.5, 5.5, 35.5, 20.5);
  EXPECT_EQ(s.pixel(5, 5).a, 255);
  EXPECT_EQ(s.pixel(19, 11).a, 255);
  EXPECT_EQ(s.pixel(4, 8).a, 0);
  EXPECT_EQ(s.pixel(20, 8).a, 0);
  EXPECT_EQ(s.pixel(12, 12).a, 0);
  EXPECT_NEAR(s.pixel(25, 10).a, 128, 1);
  EXPECT_NEAR(s.pixel(30, 20).a, 128, 1);
  EXPECT_NEAR(s.pixel(25, 20).a, 64, 1);
  EXPECT_EQ(s.pixel(30, 10).a, 255);

  // More cells than the buffer may hold: refused, and nothing is left over
  // for the next outline.
  ColumnRasterizer r;
  r.reset(0, 0, 4000, 4000);
  r.moveTo(0, 0);
  r.lineTo(4000, 0);
  r.lineTo(0, 4000);
  EXPECT_FALSE(r.rasterize());
  r.reset(0, 0, 10, 10);
  r.moveTo(1, 1);
  r.lineTo(3, 1);
  r.lineTo(3, 3);
  r.lineTo(1, 3);
  ASSERT_TRUE(r.rasterize());
  int pixels = 0;
  r.sweep(false, [&](int, int, int len, const agg::int8u* covers) {
    for (int i = 0; i < len; ++i) pixels += covers[i] == 255;
  });
  EXPECT_EQ(pixels, 4);

  // Attaching a surface turns column coverage off.
  s.g.attach(s.mem.data(), 40, 30, 40 * 4);
  EXPECT_FALSE(s.g.columnCoverage());
}

}  // namespace

// A scene drawn through several Graphics2D objects over one surface, each
// with a column window of its own (the windows side by side), is the scene
// one object draws, pixel for pixel: fills by the column and the scanline
// rasterisers, gradients, exact thin bands (shallow, steep and vertical)
// and AGG's hairlines, solid and translucent, under a fractional clip, with
// window edges inside the clip, on its edges and beyond it.
TEST(ColumnCoverage, ColumnWindowsSideBySideMakeThePictureOfOne) {
  constexpr int W = 120, H = 80;
  auto scene = [](Graphics2D& g) {
    g.setClipBox(3.4, 2.6, 111.7, 77.2);
    for (int pass = 0; pass < 2; ++pass) {
      g.setColumnCoverage(pass == 0);
      g.setHairlineStrokes(true);
      g.setEvenOddFill(pass == 1);
      g.resetPath();
      g.moveTo(-5.3, 70.2);
      for (int i = 0; i <= 60; ++i) g.lineTo(2.1 * i - 3.0, 40.0 + 25.0 * std::sin(i * 0.7) + (i % 7) * 1.3);
      g.lineTo(130.0, 75.5);
      g.closePolygon();
      g.fillLinearGradient3(0.0, 10.0, 40.0, 70.0, ColorRGBA(200, 30, 20, 255), ColorRGBA(20, 200, 40, 255),
                            ColorRGBA(10, 20, 220, 255));
      g.setLineColorRGBA(0, 0, 0, 135);
      g.setLineWidth(pass == 0 ? 0.9 : 1.0);
      g.drawPath(kPathFillAndStroke);
      g.setFillColorRGBA(250, 240, 230, 200);
      g.setLineColorRGBA(255, 255, 255, 235);
      g.setLineWidth(0.5);
      g.resetPath();
      g.moveTo(57.3, 5.0);
      g.lineTo(57.3, 60.0);
      g.lineTo(66.8, 71.0);
      g.lineTo(66.8, 12.5);
      g.closePolygon();
      g.drawPath(kPathFillAndStroke);
      g.line(10.0, 8.25, 100.5, 8.25);
      g.line(20.5, 75.0, 29.0, 3.0);
      g.line(95.2, 3.0, 96.1, 70.0);
      g.setLineWidth(2.5);  // an outline stroke
      g.line(5.0, 30.0, 115.0, 50.0);
    }
  };
  Surface one(W, H);
  one.fillAll(Px{30, 24, 20, 255});
  scene(one.g);
  const int splits[][4] = {{60, 60, 60, 60}, {3, 57, 58, 112}, {4, 33, 95, 96}, {57, 58, 66, 67}, {-10, 0, 120, 200}};
  for (const auto& cut : splits) {
    Surface many(W, H);
    many.fillAll(Px{30, 24, 20, 255});
    const int edges[6] = {-100000, cut[0], cut[1], cut[2], cut[3], 100000};
    for (int j = 0; j < 5; ++j) {
      Graphics2D g;
      g.shareSurfaceOf(many.g);
      g.setColumnWindow(edges[j], edges[j + 1]);
      scene(g);
    }
    int differ = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) differ += !(one.pixel(x, y) == many.pixel(x, y));
    EXPECT_EQ(differ, 0) << cut[0] << " " << cut[1] << " " << cut[2] << " " << cut[3];
  }
}
