// The rows found wholly covered between two polylines against what both
// rasterisers draw, and fills leaving hidden rows alone.
#include "gui_toolkit/graphics/FullCoverRows.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/tests/Surface.h"

namespace {

struct Noise {
  uint32_t state = 777;
  double next() {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  }
};

// A jagged line from x0 to x1, steps of about 3 px with jumps of up to
// `jump` px around y (fractional coordinates throughout).
std::vector<float> Line(Noise& n, double x0, double x1, double y, double jump) {
  std::vector<float> xy;
  for (double x = x0; x < x1; x += 1.3 + 3.0 * n.next()) {
    xy.push_back(float(x));
    xy.push_back(float(y + (n.next() - 0.5) * jump));
  }
  xy.push_back(float(x1));
  xy.push_back(float(y));
  return xy;
}

void Band(Graphics2D& g, const std::vector<float>& a, const std::vector<float>& b) {
  g.resetPath();
  g.moveTo(a[0], a[1]);
  for (size_t k = 2; k < a.size(); k += 2) g.lineTo(a[k], a[k + 1]);
  for (size_t k = b.size(); k >= 2; k -= 2) g.lineTo(b[k - 2], b[k - 1]);
  g.closePolygon();
}

}  // namespace

// Every row claimed is drawn at full cover by the column and the scanline
// rasteriser, under either winding rule, for bands that cross each other,
// with whole and fractional clips; and most of the rows that are drawn at
// full cover away from the ends are claimed.
TEST(FullCoverRows, ClaimsOnlyRowsBothRasterisersCoverWhole) {
  struct Case {
    const char* name;
    double jumpA, jumpB, gap;  // the lines' jumps and how far apart their centres lie
    double clip[4];
    bool evenOdd;
  } cases[] = {
      {"apart, whole clip", 20, 20, 50, {0, 0, 220, 160}, true},
      {"crossing each other", 90, 90, 10, {0, 0, 220, 160}, true},
      {"crossing, non-zero", 90, 90, 10, {0, 0, 220, 160}, false},
      {"fractional clip", 40, 60, 30, {20.4, 30.7, 150.2, 120.6}, true},
  };
  for (const Case& c : cases) {
    for (bool columns : {true, false}) {
      Noise n;
      const std::vector<float> a = Line(n, 5.3, 194.6, 70 - c.gap / 2, c.jumpA);
      const std::vector<float> b = Line(n, 7.9, 190.2, 70 + c.gap / 2, c.jumpB);
      Surface s(220, 160);
      s.fillAll({0, 0, 0, 255});
      s.g.setClipBox(c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
      s.g.setColumnCoverage(columns);
      s.g.setEvenOddFill(c.evenOdd);
      s.g.noLine();
      s.g.setFillColor(ColorRGBA(255, 255, 255, 255));
      Band(s.g, a, b);
      s.g.drawPath(kPathFill);

      double x1, y1, x2, y2;
      ASSERT_TRUE(s.g.columnClip(x1, y1, x2, y2));
      FullCoverRows finder;
      finder.begin(0, s.w, x1, y1, x2, y2);
      ASSERT_TRUE(FullCoverRows::traceable(a.data(), int(a.size() / 2), 0.0, 0.0));
      ASSERT_TRUE(FullCoverRows::traceable(b.data(), int(b.size() / 2), 0.0, 0.0));
      std::vector<int32_t> ra(2 * size_t(s.w)), rb(ra.size()), rows(ra.size(), 0);
      finder.trace(a.data(), int(a.size() / 2), 0.0, 0.0, ra.data());
      finder.trace(b.data(), int(b.size() / 2), 0.0, 0.0, rb.data());
      finder.addBetween(ra.data(), rb.data(), rows.data());
      int claimed = 0, full = 0, wrong = 0;
      for (int x = 0; x < s.w; ++x) {
        const int top = rows[2 * size_t(x)], bottom = rows[2 * size_t(x) + 1];
        for (int y = 0; y < s.h; ++y) {
          const bool white = s.pixel(x, y) == Px{255, 255, 255, 255};
          const bool inside = y >= top && y < bottom;
          claimed += inside;
          wrong += inside && !white;
          full += white && x >= 12 && x < 186;
        }
      }
      EXPECT_EQ(wrong, 0) << c.name << (columns ? ", columns" : ", scanlines");
      EXPECT_GT(claimed, full / 2) << c.name << (columns ? ", columns" : ", scanlines");
    }
  }
}

// A gradient fill leaves the hidden rows of its columns as they were and
// draws every other pixel as without them.
TEST(FullCoverRows, GradientFillsLeaveHiddenRowsAlone) {
  Noise n;
  const std::vector<float> a = Line(n, 5.3, 194.6, 40, 40), b = Line(n, 7.9, 190.2, 100, 40);
  auto draw = [&](Surface& s, const int32_t* hidden) {
    s.fillAll({40, 30, 20, 255});
    s.g.setColumnCoverage(true);
    s.g.setEvenOddFill(true);
    s.g.noLine();
    if (hidden) s.g.setHiddenRows(hidden, 10, 150);
    Band(s.g, a, b);
    s.g.fillLinearGradient3(0, 0, 200, 140, ColorRGBA(250, 10, 10, 255), ColorRGBA(10, 250, 10, 255),
                            ColorRGBA(10, 10, 250, 255));
    s.g.drawPath(kPathFill);
  };
  std::vector<int32_t> hidden(2 * 150);
  for (int i = 0; i < 150; ++i) {
    hidden[2 * size_t(i)] = 20 + i % 37;
    hidden[2 * size_t(i) + 1] = 60 + (i * 7) % 53;
  }
  Surface plain(220, 140), culled(220, 140);
  draw(plain, nullptr);
  draw(culled, hidden.data());
  int kept = 0, differ = 0;
  for (int x = 0; x < 220; ++x)
    for (int y = 0; y < 140; ++y) {
      const int i = x - 10;
      const bool inside = i >= 0 && i < 150 && y >= hidden[2 * size_t(i)] && y < hidden[2 * size_t(i) + 1];
      if (inside)
        kept += culled.pixel(x, y) == Px{40, 30, 20, 255};
      else
        differ += !(culled.pixel(x, y) == plain.pixel(x, y));
    }
  EXPECT_EQ(differ, 0);
  int hiddenPixels = 0;
  for (int i = 0; i < 150; ++i) hiddenPixels += std::max(0, hidden[2 * size_t(i) + 1] - hidden[2 * size_t(i)]);
  EXPECT_EQ(kept, hiddenPixels);
  EXPECT_GT(culled.g.takeHiddenPixelCount(), 0u);
}
