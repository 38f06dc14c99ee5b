// Column coverage against the scanline rasteriser: the x-monotonic shapes it
// takes (envelopes, curves, ribbons, bars) and its hairline strokes give the
// picture the scanline rasteriser gives within a cover step or two per pixel,
// with the same clipping; what it does not take is drawn as before. Front to
// back it gives the picture of drawing back to front.
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/tests/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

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
  int pixelsOver8 = 0;     // pixels with a channel more than 8 apart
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
      if (m > 8) ++d.pixelsOver8;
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
// translucent middle, even-odd as the path painter does.
void Envelope(Graphics2D& g, double top, double bottom) {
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
  g.resetPath();
  g.moveTo(10, ys[0][0]);
  for (int i = 0; i < count; ++i) g.lineTo(10 + i, ys[0][i]);
  for (int i = count - 1; i >= 0; --i) g.lineTo(10 + i, ys[1][i]);
  g.closePolygon();
  g.fillLinearGradient3(10, top, 10, bottom, rgba(230, 120, 20, 255), rgba(230, 120, 20, 30), rgba(230, 120, 20, 255));
}

// A ribbon between two jagged rows, the nearer one lower and to the left (as
// the waterfall's), whose rows cross where the nearer one peaks.
void Ribbon(Graphics2D& g, double shift, double depth, Noise& n) {
  double ya[80], yb[80];
  for (int c = 0; c < 80; ++c) {
    ya[c] = 60 + c * 0.4 - 30 * n.next() * n.next() - depth;
    yb[c] = 64 + c * 0.4 - 35 * n.next() * n.next() * n.next() - depth;
  }
  g.setEvenOddFill(true);
  g.resetPath();
  g.moveTo(20 + shift, ya[0]);
  for (int c = 1; c < 79; ++c) g.lineTo(20 + shift + c * 2.7, ya[c]);
  g.lineTo(20 + shift + 79 * 2.7, 110 - depth);
  g.lineTo(14 + shift + 79 * 2.7, 114 - depth);
  for (int c = 79; c >= 0; --c) g.lineTo(14 + shift + c * 2.7, yb[c]);
  g.lineTo(20 + shift, ya[0]);
}

TEST(ColumnCoverage, MatchesTheScanlineRasteriser) {
  struct Case {
    const char* name;
    int w, h;
    std::function<void(Graphics2D&)> scene;
    Px background = {0, 0, 0, 0};
  } cases[] = {
      {"envelope with a three-colour gradient", 200, 120,
       [](Graphics2D& g) {
         Envelope(g, 10, 110);
         g.drawPath(kPathFill);
       }},
      {"envelope over an opaque background, outlined 2 px wide (the scanline rasteriser's stroke)",
       200,
       120,
       [](Graphics2D& g) {
         Envelope(g, 10, 110);
         g.setLineWidth(2.0);
         g.setLineColor(rgba(230, 120, 20, 255));
         g.drawPath(kPathFillAndStroke);
       },
       {30, 60, 90, 255}},
      {"spectrum curve down to its baseline, a vertical gradient to transparent", 220, 100,
       [](Graphics2D& g) {
         Noise n;
         g.resetPath();
         g.moveTo(10, 95);
         for (int x = 0; x < 200; ++x) g.lineTo(10 + x, 90 - 80 * std::pow(n.next(), 3.0) - 5 * std::sin(x * 0.1));
         g.lineTo(210, 95);
         g.fillLinearGradient(10, 5, 10, 95, rgba(120, 140, 200, 255), rgba(120, 140, 200, 0), 1.0);
         g.drawPath(kPathFill);
       }},
      {"ribbon with a slanted gradient, its rows crossing", 260, 140,
       [](Graphics2D& g) {
         Noise n;
         Ribbon(g, 0, 0, n);
         g.fillLinearGradient3(30, 120, 70, 20, rgba(20, 200, 40, 255), rgba(250, 220, 0, 255), rgba(200, 30, 10, 255));
         g.drawPath(kPathFill);
       }},
      {"bars on fractional edges, translucent",
       120,
       60,
       [](Graphics2D& g) {
         g.noLine();
         for (int k = 0; k < 9; ++k) {
           g.setFillColor(rgba(200, 100 + 10 * k, 50, 90 + 18 * k));
           g.rectangle(3.5 + 12.7 * k, 55.5 - 5.3 * k, 13.2 + 12.7 * k, 58.5);
         }
       },
       {10, 20, 30, 255}},
      {"fractional clip box, band reaching far beyond it", 120, 90,
       [](Graphics2D& g) {
         g.setClipBox(10.5, 7.25, 90.75, 63.5);
         g.setFillColor(rgba(255, 255, 255, 180));
         g.noLine();
         g.resetPath();
         g.moveTo(-1.0e6, 30.3);
         g.lineTo(60.4, -5.0e5);
         g.lineTo(1.0e6, 45.9);
         g.lineTo(55.5, 1.0e6);
         g.closePolygon();
         g.drawPath(kPathFill);
       }},
      {"rotated world", 150, 100,
       [](Graphics2D& g) {
         agg::trans_affine t = agg::trans_affine_rotation(0.3) * agg::trans_affine_scaling(1.2, 0.9);
         t *= agg::trans_affine_translation(25, -10);
         ASSERT_TRUE(g.setWorldTransform(t));
         Envelope(g, 10, 80);
         g.drawPath(kPathFill);
       }},
      // Not x-monotonic, or not plain alpha blending: drawn as before.
      {"self-crossing star", 100, 100,
       [](Graphics2D& g) {
         g.setEvenOddFill(false);
         g.setFillColor(rgba(40, 200, 90, 200));
         g.setLineColor(rgba(255, 255, 255, 255));
         g.setLineWidth(0.5);
         g.resetPath();
         for (int k = 0; k < 7; ++k) {
           const double a = k * 2 * 3.14159265 * 3 / 7;
           if (k == 0)
             g.moveTo(50 + 43.3 * std::cos(a), 51.7 + 41.1 * std::sin(a));
           else
             g.lineTo(50 + 43.3 * std::cos(a), 51.7 + 41.1 * std::sin(a));
         }
         g.closePolygon();
         g.drawPath(kPathFillAndStroke);
       }},
      {"additive blend mode", 100, 60,
       [](Graphics2D& g) {
         g.setBlendMode(kCompOpPlus);
         g.setFillColor(rgba(200, 100, 50, 128));
         g.noLine();
         for (int k = 0; k < 2; ++k) g.rectangle(5 + k * 20, 5.3, 70.6 + k * 20, 55.7);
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

// Hairline strokes of x-monotonic polylines and outlines (the envelope's,
// a spectrum curve's, the ribbons', grid lines) are thin bands: each column
// away from the joins carries the ink of the stroked outline and nothing
// strays from the line (the clip: Strokes.ColumnHairlinesHoldTheClip).
TEST(ColumnCoverage, HairlinesCarryTheInkOfTheStrokedOutline) {
  struct Case {
    const char* name;
    int w, h;
    std::function<void(Graphics2D&)> path;
    double width;
    int percentOver8 = 1;  // pixels a channel more than 8 apart, percent
  } cases[] = {
      // Sharp spikes: where the outline meets itself the bands add up.
      {"envelope outline", 200, 120, [](Graphics2D& g) { Envelope(g, 10, 110); }, 0.4, 10},
      {"ribbon outline", 260, 140,
       [](Graphics2D& g) {
         Noise n;
         Ribbon(g, 0, 0, n);
       },
       0.5, 2},
      {"open polyline, shallow and steep", 100, 40,
       [](Graphics2D& g) {
         g.resetPath();
         g.moveTo(4.3, 30.2);
         g.lineTo(40.7, 24.6);
         g.lineTo(43.1, 4.4);
         g.lineTo(70.2, 31.8);
         g.lineTo(96.5, 30.9);
       },
       1.0},
      {"grid lines across and along the columns", 100, 60,
       [](Graphics2D& g) {
         g.resetPath();
         for (int k = 0; k < 5; ++k) {
           g.moveTo(5, 10.5 + 10 * k);
           g.lineTo(95, 10.5 + 10 * k);
           g.moveTo(15.25 + 17 * k, 3);
           g.lineTo(15.25 + 17 * k, 57);
         }
       },
       0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface exact(c.w, c.h), bands(c.w, c.h);
    for (Surface* s : {&exact, &bands}) {
      s->g.setColumnCoverage(s == &bands);
      s->g.setHairlineStrokes(s == &bands);
      s->g.setLineColor(rgba(255, 255, 255, 135));
      s->g.setLineWidth(c.width);
      c.path(s->g);
      s->g.drawPath(kPathStroke);
    }
    const Difference d = Compare(exact, bands);
    EXPECT_GT(d.inkA, 0);
    // Columns differ where joins and ends meet and where a steep piece's
    // band lies in its own column.
    EXPECT_NEAR(d.inkB, d.inkA, d.inkA / 15 + 50);
    EXPECT_LE(d.pixelsOver8, c.w * c.h * c.percentOver8 / 100);
    // Nothing a pixel and a half away from the stroked outline.
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        if (bands.pixel(x, y).a == 0) continue;
        bool near = false;
        for (int dy = -1; dy <= 1 && !near; ++dy)
          for (int dx = -1; dx <= 1 && !near; ++dx) {
            const int nx = x + dx, ny = y + dy;
            near = nx >= 0 && ny >= 0 && nx < c.w && ny < c.h && exact.pixel(nx, ny).a != 0;
          }
        ASSERT_TRUE(near) << x << "," << y;
      }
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
      {"zero-width path", {0, 0, 100, 50}, {{20.5, 10}, {20.5, 30}, {20.5, 40}, {20.5, 12}}},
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

TEST(ColumnCoverage, ExactAreaOnPixelEdges) {
  // A rectangle on pixel edges is solid inside and nothing outside; one on
  // half pixels covers its edge pixels by half, its corners by a quarter.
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
  // Attaching a surface turns column coverage off.
  s.g.attach(s.mem.data(), 40, 30, 40 * 4);
  EXPECT_FALSE(s.g.columnCoverage());
}

// A small surface plot as the waterfall draws one: rows of a jagged
// landscape, farther back higher up and further right, the ribbons between
// neighbouring rows filled with gradients of their own and outlined, a
// translucent curtain through some of them. Drawn farthest first, each only
// above the horizon FloatingHorizon finds for it walking the rows nearest
// first, the picture is the one of drawing each whole, but where two nearer
// ribbons meet inside a pixel (what lies behind both shows there a little
// when it is drawn).
TEST(ColumnCoverage, RowsDrawnAboveTheirHorizonMakeThePictureOfWholeRows) {
  constexpr int W = 320, H = 180, kRows = 13, kColumns = 61;
  double levels[kRows][kColumns];
  Noise n;
  for (auto& row : levels)
    for (double& v : row) v = 1.0 - 0.9 * std::pow(n.next(), 4.0);
  // Frequency position u (0 .. 1), level v (0 top, 1 floor), depth s (1 back).
  auto point = [](double u, double v, double s) {
    return std::pair<double, double>{20 + 200 * u + 70 * s, 40 + 90 * v + 20 * (1 + u) - 40 * s};
  };
  auto depth = [](int k) { return 1.0 - double(k) / (kRows - 1); };
  // Ribbon k's outline: row k's line, the right corners, row k + 1's line
  // back (or the front floor).
  auto outline = [&](int k) {
    const double sA = depth(k), sB = k + 1 < kRows ? depth(k + 1) : 0.0;
    std::vector<std::pair<double, double>> p;
    for (int c = 0; c < kColumns; ++c) p.push_back(point(double(c) / (kColumns - 1), levels[k][c], sA));
    p.push_back(point(1, 1, sA));
    p.push_back(point(1, 1, sB));
    if (k + 1 < kRows) {
      for (int c = kColumns - 1; c >= 0; --c) p.push_back(point(double(c) / (kColumns - 1), levels[k + 1][c], sB));
    } else {
      p.push_back(point(0, 1, sB));
    }
    return p;
  };
  auto ribbon = [&](Graphics2D& g, int k) {
    const auto p = outline(k);
    g.resetPath();
    g.moveTo(p[0].first, p[0].second);
    for (size_t i = 1; i < p.size(); ++i) g.lineTo(p[i].first, p[i].second);
    g.closePolygon();
    const auto a = point(0, 1, depth(k)), b = point(0.3, 0, depth(k));
    g.fillLinearGradient3(a.first, a.second, b.first, b.second, rgba(20, 200, 40, 255), rgba(250, 220, 15 * k, 255),
                          rgba(200, 30, 10, 255));
    g.setLineColor(rgba(0, 0, 0, 135));
    g.setLineWidth(0.5);
    g.drawPath(kPathFillAndStroke);
  };
  auto curtain = [&](Graphics2D& g, int k) {
    const double sA = depth(k), sB = depth(k + 1);
    g.setFillColor(rgba(220, 220, 255, 235));
    g.setLineColor(rgba(220, 220, 255, 235));
    g.setLineWidth(0.5);
    g.resetPath();
    const std::pair<double, double> corners[4] = {point(0.6, 0, sA), point(0.6, 1, sA), point(0.6, 1, sB),
                                                  point(0.6, 0, sB)};
    g.moveTo(corners[0].first, corners[0].second);
    for (int i = 1; i < 4; ++i) g.lineTo(corners[i].first, corners[i].second);
    g.closePolygon();
    g.drawPath(kPathFillAndStroke);
  };
  // The horizons, nearest first: ribbon k's is what the ribbons in front of
  // it hide.
  FloatingHorizon horizon;
  horizon.begin(0, W);
  std::vector<std::vector<int32_t>> hidden(kRows);
  int hiddenColumns = 0;
  for (int k = kRows - 1; k >= 0; --k) {
    hidden[size_t(k)].assign(horizon.rows(), horizon.rows() + W);
    for (int32_t r : hidden[size_t(k)]) hiddenColumns += r < H;
    const auto p = outline(k);
    std::vector<double> xy;
    for (const auto& q : p) xy.insert(xy.end(), {q.first, q.second});
    std::vector<double> upper, lower;
    ASSERT_TRUE(ColumnSpanRenderer::splitMonotone(xy.data(), int(p.size()), upper, lower));
    horizon.add({upper.data(), int(upper.size() / 2)});
  }
  EXPECT_GT(hiddenColumns, W * kRows / 2);
  Surface whole(W, H), culled(W, H);
  for (Surface* s : {&whole, &culled}) {
    s->fillAll({40, 30, 20, 255});
    s->g.setColumnCoverage(true);
    s->g.setHairlineStrokes(true);
    s->g.setClipBox(2.5, 3, 310, 175.5);
    for (int k = 0; k < kRows; ++k) {
      if (s == &culled) s->g.setHiddenRows(hidden[size_t(k)].data(), 0, W);
      ribbon(s->g, k);
      if (k % 3 == 1) curtain(s->g, k);
    }
  }
  const Difference d = Compare(whole, culled);
  EXPECT_LE(d.maxChannel, 48);
  EXPECT_LE(d.pixelsOver8, W * H / 100);
  EXPECT_LE(d.pixelsOver1, W * H / 20);
  EXPECT_EQ(d.inkA, d.inkB);
}

TEST(ColumnCoverage, RowsWithAHorizonBelowTheClipStayInsideTheClip) {
  // A band reaching below the clip, in columns whose hidden rows begin below
  // the clip too (or in the clip, or not at all): the rows below the clip
  // keep what they were, and the rows inside get what the scanline
  // rasteriser gives them.
  constexpr int W = 60, H = 60;
  const struct Case {
    const char* name;
    int32_t hiddenFrom;
  } cases[] = {{"horizon below the clip", 50},
               {"horizon on the clip's edge", 40},
               {"horizon inside the clip", 30},
               {"no horizon", FloatingHorizon::kNone}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<int32_t> hidden(W, c.hiddenFrom);
    Surface scan(W, H), columns(W, H);
    for (Surface* s : {&scan, &columns}) {
      s->fillAll({40, 30, 20, 255});
      s->g.setColumnCoverage(s == &columns);
      if (s == &columns) s->g.setHiddenRows(hidden.data(), 0, W);
      s->g.setClipBox(0, 0, W, 40);
      s->g.setFillColor(rgba(250, 250, 250, 255));
      s->g.noLine();
      s->g.resetPath();
      s->g.moveTo(5, 10.5);
      s->g.lineTo(55, 12.5);
      s->g.lineTo(55, 56.5);
      s->g.lineTo(5, 58.5);
      s->g.closePolygon();
      s->g.drawPath(kPathFill);
    }
    for (int y = 40; y < H; ++y)
      for (int x = 0; x < W; ++x) ASSERT_EQ(columns.pixel(x, y), (Px{40, 30, 20, 255})) << x << ", " << y;
    const int lastShown = std::min(40, c.hiddenFrom);
    for (int y = 14; y < lastShown; ++y)
      for (int x = 6; x < 55; ++x) ASSERT_EQ(columns.pixel(x, y), scan.pixel(x, y)) << x << ", " << y;
  }
}

TEST(ColumnCoverage, AnOutlinesTwoChainsDrawnWithoutAPathMakeThePathsPicture) {
  // A waterfall ribbon's outline, its two chains, and the same outline as a
  // path: filled with a gradient and stroked, both ways, over the same
  // background and under the same clip.
  constexpr int W = 260, H = 140;
  Noise n;
  std::vector<double> xy;
  for (int c = 0; c < 60; ++c) xy.insert(xy.end(), {12.3 + c * 3.7, 50 + c * 0.4 - 35 * n.next() * n.next()});
  xy.insert(xy.end(), {12.3 + 59 * 3.7 + 2.5, 112.2});
  for (int c = 59; c >= 0; --c) xy.insert(xy.end(), {6.8 + c * 3.7, 56 + c * 0.4 - 30 * n.next() * n.next()});
  const int count = int(xy.size() / 2);
  std::vector<double> upper, lower;
  ASSERT_TRUE(ColumnSpanRenderer::splitMonotone(xy.data(), count, upper, lower));
  const ColumnSpanRenderer::Chain a{upper.data(), int(upper.size() / 2)}, b{lower.data(), int(lower.size() / 2)};
  std::vector<int32_t> hidden(W);
  for (int x = 0; x < W; ++x) hidden[size_t(x)] = 60 + (x * 7) % 40;
  struct Case {
    const char* name;
    double lineWidth;
    bool fill;     // false: a transparent plain fill in place of the gradient
    double scale;  // of the world transform
    bool hideRows;
    bool taken;  // false: refused, nothing drawn
  } cases[] = {
      {"hairline", 0.5, true, 1.0, false, true},
      {"thin hairline above hidden rows", 0.1, true, 1.0, true, true},
      {"a stroke wider than a pixel", 1.5, true, 1.0, false, false},
      {"a world transform", 0.5, true, 2.0, false, false},
      {"no fill", 0.5, false, 1.0, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Surface byPath(W, H), byChains(W, H);
    for (Surface* s : {&byPath, &byChains}) {
      s->fillAll({40, 30, 20, 255});
      s->g.setColumnCoverage(true);
      s->g.setHairlineStrokes(true);
      s->g.setClipBox(3, 2.5, 250, 131);
      if (k.hideRows) s->g.setHiddenRows(hidden.data(), 0, W);
      if (k.scale != 1.0) {
        ASSERT_TRUE(s->g.setWorldTransform(agg::trans_affine_scaling(k.scale)));
      }
      s->g.setLineColor(rgba(0, 0, 0, 135));
      s->g.setLineWidth(k.lineWidth);
      s->g.setEvenOddFill(true);
      s->g.fillLinearGradient3(10, 110, 200, 20, rgba(20, 200, 40, 255), rgba(250, 220, 15, 255),
                               rgba(200, 30, 10, 255));
      if (!k.fill) s->g.setFillColor(rgba(90, 90, 90, 0));
    }
    byPath.g.resetPath();
    byPath.g.moveTo(xy[0], xy[1]);
    for (int i = 1; i < count; ++i) byPath.g.lineTo(xy[size_t(2 * i)], xy[size_t(2 * i + 1)]);
    byPath.g.lineTo(xy[0], xy[1]);
    byPath.g.drawPath(kPathFillAndStroke);
    EXPECT_EQ(byChains.g.fillAndStrokeChains(a, b), k.taken);
    if (!k.taken) {
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(byChains.pixel(x, y), Px({40, 30, 20, 255}));
      continue;
    }
    Surface untouched(W, H);
    untouched.fillAll({40, 30, 20, 255});
    EXPECT_GT(Compare(untouched, byPath).pixelsOver8, 1000);  // the path drew the ribbon
    EXPECT_EQ(Compare(byPath, byChains).maxChannel, 0);
  }
}

}  // namespace
