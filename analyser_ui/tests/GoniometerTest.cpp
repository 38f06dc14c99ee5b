#include "analyser_ui/Goniometer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <thread>
#include <vector>

#include "gui_toolkit/graphics/Bitmap.h"

namespace {

using namespace Gui;
using Analysis::GoniometerModel;
using Analysis::GoniometerPlot;
using Analysis::GoniometerPlotScalar;

struct Owned {
  explicit Owned(CGoniometer* g) : view(g) {}
  ~Owned() { view->release(); }
  CGoniometer* operator->() { return view; }
  CGoniometer* view;
};

CGoniometer* Make(double side = 302) { return new CGoniometer(ViewRect(0, 0, side, side), nullptr, nullptr, nullptr); }

TEST(Goniometer, CapacityAndAlphaFollowTheRate) {
  struct Case {
    float rate;
    int32_t capacity;
    int32_t alpha;
  } cases[] = {{44100, 4096, 80}, {48000, 4458, 79},   {96000, 8916, 69}, {192000, 17832, 50},
               {22050, 2048, 80}, {384000, 35665, 50}, {10, 0, 80}};
  for (const Case& c : cases) {
    EXPECT_EQ(GoniometerModel::CapacityFor(c.rate), c.capacity) << c.rate;
    EXPECT_EQ(CGoniometer::PointAlpha(c.rate), c.alpha) << c.rate;
  }
  Owned g(Make());
  EXPECT_EQ(g->model().capacity(), 4096);
  g->setSampleRate(96000);
  EXPECT_EQ(g->model().capacity(), 8916);
  g->setSampleRate(0.5f);  // counts as 1 Hz: nothing to draw, nothing taken
  EXPECT_EQ(g->model().capacity(), 0);
  std::vector<float> s(64, 0.5f);
  EXPECT_FALSE(g->model().handOver(s.data(), s.data(), 64, 0.5f, 0.5f));
}

TEST(Goniometer, PlotIsACentredSquare) {
  auto* raw = new CGoniometer(ViewRect(0, 0, 202, 102), nullptr, nullptr, nullptr);
  Owned g(raw);
  const ViewRect& p = g->plotSquare();
  EXPECT_DOUBLE_EQ(p.right - p.left, 0.98 * 100);
  EXPECT_DOUBLE_EQ(p.bottom - p.top, 0.98 * 100);
  EXPECT_DOUBLE_EQ((p.left + p.right) / 2, 101);
}

// Chunks shift the ring and append; a long chunk is decimated.
TEST(Goniometer, HandOverShiftsAndAppends) {
  Owned g(Make());
  std::vector<float> quiet(1000, 0.0f), loud(5000, 0.5f);
  ASSERT_TRUE(g->model().handOver(loud.data(), loud.data(), 5000, 0.5f, 0.5f));  // step 2: 2500 new points at 0..2499
  std::vector<GoniometerPoint> p = g->model().points();
  const double hw = (g->plotSquare().right - g->plotSquare().left) / 2;
  const double hh = hw;
  EXPECT_DOUBLE_EQ(p[0].x, hw);                   // mono: no side
  EXPECT_DOUBLE_EQ(p[0].y, hh - 0.5 * 0.9 * hh);  // gain 0.9 below full scale
  EXPECT_DOUBLE_EQ(p[2499].y, p[0].y);
  EXPECT_DOUBLE_EQ(p[2500].y, 0.0);  // past the new points: as before
  ASSERT_TRUE(g->model().handOver(quiet.data(), quiet.data(), 1000, 0.0f, 0.0f));
  p = g->model().points();
  EXPECT_DOUBLE_EQ(p[1499].y, hh - 0.5 * 0.9 * hh);  // old point 2499 moved 1000 to the front
  EXPECT_DOUBLE_EQ(p[1500].y, 0.0);                  // old 2500
  EXPECT_DOUBLE_EQ(p[3096].y, hh);                   // new silent points from 3096 on
  EXPECT_DOUBLE_EQ(p[4095].x, hw);
}

// The vector form of the plot gives the scalar form's bits, samples that
// are not finite, zeros of both signs, denormals and far-over-scale values
// included, at every count (the tails too) and several gains; it writes
// nothing past the count.
TEST(Goniometer, PlotVectorFormGivesTheScalarBits) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  const float values[] = {0.0f,    -0.0f, 0.5f, -0.25f, 1.0f,   -1.0f, 3.5f,  -300.0f,   1e-40f,
                          -1e-42f, inf,   -inf, nan,    0.999f, 2.0f,  -0.7f, 0.123456f, -1.5f};
  const int32_t kValues = static_cast<int32_t>(std::size(values));
  for (double g : {0.9, 1.0, 1.0 / 3.5, 0.0}) {
    for (int32_t count = 0; count <= 15; ++count) {
      for (int32_t offset = 0; offset < kValues; offset += 5) {
        std::vector<float> l(static_cast<size_t>(count)), r(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
          l[i] = values[(offset + i) % kValues];
          r[i] = values[(offset + 3 * i + 1) % kValues];
        }
        std::vector<GoniometerPoint> expected(static_cast<size_t>(count) + 1, {-7.0, -7.0});
        std::vector<GoniometerPoint> got(expected);
        GoniometerPlotScalar(l.data(), r.data(), count, g, 150.0, 149.5, expected.data());
        GoniometerPlot(l.data(), r.data(), count, g, 150.0, 149.5, got.data());
        ASSERT_EQ(std::memcmp(expected.data(), got.data(), sizeof(GoniometerPoint) * expected.size()), 0)
            << "g " << g << " count " << count << " offset " << offset;
        EXPECT_EQ(got[static_cast<size_t>(count)].x, -7.0);
      }
    }
  }
}

// Chunks of every length up to the buffer's: the buffer holds the newest
// points in order, wherever its head stands (runs end at its end).
TEST(Goniometer, HandOverKeepsTheNewestPointsInOrder) {
  Owned g(Make());
  const int32_t n = g->model().capacity();
  const double hw = (g->plotSquare().right - g->plotSquare().left) / 2;
  const double hh = (g->plotSquare().bottom - g->plotSquare().top) / 2;
  std::vector<GoniometerPoint> history;
  int32_t at = 0;
  for (int32_t frames : {n, 37, 48, 1000, 5, n - 1, 48, 333, 1, 2047}) {
    std::vector<float> l(static_cast<size_t>(frames)), r(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i, ++at) {
      l[i] = 0.9f * std::sin(0.01f * static_cast<float>(at));
      r[i] = 0.7f * std::cos(0.023f * static_cast<float>(at));
    }
    ASSERT_TRUE(g->model().handOver(l.data(), r.data(), frames, 0.9f, 0.7f));
    std::vector<GoniometerPoint> fresh(static_cast<size_t>(frames));
    GoniometerPlotScalar(l.data(), r.data(), frames, 0.9, hw, hh, fresh.data());
    history.insert(history.end(), fresh.begin(), fresh.end());
    const std::vector<GoniometerPoint> p = g->model().points();
    ASSERT_EQ(static_cast<int32_t>(p.size()), n);
    for (int32_t k = 0; k < n; ++k) {
      const GoniometerPoint& want = history[history.size() - static_cast<size_t>(n - k)];
      ASSERT_EQ(p[k].x, want.x) << frames << " " << k;
      ASSERT_EQ(p[k].y, want.y) << frames << " " << k;
    }
  }
}

TEST(Goniometer, ChannelsLandOnTheirDiagonalsAndPeaksScale) {
  Owned g(Make());
  std::vector<float> one(100, 1.0f), zero(100, 0.0f), two(100, 2.0f), minus(100, -2.0f);
  const double hw = (g->plotSquare().right - g->plotSquare().left) / 2;
  g->model().handOver(one.data(), zero.data(), 100, 1.0f, 0.0f);  // left only: up and to the left
  GoniometerPoint p = g->model().points().back();
  EXPECT_DOUBLE_EQ(p.x, hw - 0.5 * hw);
  EXPECT_DOUBLE_EQ(p.y, hw - 0.5 * hw);
  g->model().handOver(zero.data(), one.data(), 100, 0.0f, 1.0f);  // right only: up and to the right
  p = g->model().points().back();
  EXPECT_DOUBLE_EQ(p.x, hw + 0.5 * hw);
  g->model().handOver(two.data(), minus.data(), 100, 2.0f, 2.0f);  // peak 2: gain 0.5, on the plot's edge
  p = g->model().points().back();
  EXPECT_DOUBLE_EQ(p.x, 0.0);
  EXPECT_DOUBLE_EQ(p.y, hw);
  std::vector<float> nan(100, NAN);
  g->model().handOver(nan.data(), nan.data(), 100, NAN, NAN);
  p = g->model().points().back();
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(Goniometer, BusyDrawMakesTheHandOverSkip) {
  Owned g(Make());
  std::vector<float> s(64, 0.5f);
  g->model().lock().enter();
  bool taken = true;
  std::thread analysis([&] { taken = g->model().handOver(s.data(), s.data(), 64, 0.5f, 0.5f); });
  analysis.join();
  g->model().lock().leave();
  EXPECT_FALSE(taken);
}

// The goniometer without its axes and labels: a picture of the points and
// the outline alone.
class PointsOnly : public CGoniometer {
 public:
  using CGoniometer::CGoniometer;
  void drawAxes(CDrawContext*) override {}
};

std::vector<uint8_t> Picture(CGoniometer* g, CBitmap& surface) {
  surface.getDrawContext()->clear();
  g->draw(surface.getDrawContext());
  const PixelBuffer& px = surface.getPixelBuffer();
  std::vector<uint8_t> bytes;
  for (uint32_t y = 0; y < px.height; ++y)
    bytes.insert(bytes.end(), px.firstRow + ptrdiff_t(y) * px.stride,
                 px.firstRow + ptrdiff_t(y) * px.stride + 4 * px.width);
  return bytes;
}

// A ring of one repeated pair puts all its pixels (eight per point) on one
// pixel, the row above the point: the centre, the diagonals and the plot's
// four edges (plot (4, 4) .. (298, 298)). That pixel alone changes, to the
// colour 4096 x 8 blends of the points' colour give it; nothing else of the
// plot or around it is written.
TEST(Goniometer, OnePairLandsOnItsPixelWithTheBlendedColour) {
  struct Case {
    float left, right, peak;
    int x, y;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 151, 150},    // silence: the centre
      {1.0f, 0.0f, 1.0f, 77, 76},      // left only: up the left diagonal, half way
      {0.0f, 1.0f, 1.0f, 224, 76},     // right only
      {2.0f, -2.0f, 2.0f, 4, 150},     // all side, to the left edge
      {-2.0f, 2.0f, 2.0f, 298, 150},   // to the right edge
      {2.0f, 2.0f, 2.0f, 151, 3},      // full mid: the top edge, a row above the plot
      {-2.0f, -2.0f, 2.0f, 151, 297},  // the bottom edge
  };
  // The expected colour: the same blends through single pixels.
  std::vector<uint8_t> one(4, 0);
  Graphics2D reference;
  reference.attach(one.data(), 1, 1, 4);
  for (int i = 0; i < 4096 * 8; ++i) reference.blendPixel(0.5, 0.5, ColorRGBA(255, 164, 27, 80));

  CBitmap surface;
  surface.create(310, 310);
  Owned blank(new PointsOnly(ViewRect(0, 0, 302, 302), nullptr, nullptr, nullptr));
  blank->setSampleRate(5.0f);  // no points
  const std::vector<uint8_t> without = Picture(blank.view, surface);
  for (const Case& c : cases) {
    Owned g(new PointsOnly(ViewRect(0, 0, 302, 302), nullptr, nullptr, nullptr));
    std::vector<float> l(4096, c.left), r(4096, c.right);
    ASSERT_TRUE(g->model().handOver(l.data(), r.data(), 4096, c.peak, c.peak));
    const std::vector<uint8_t> with = Picture(g.view, surface);
    const size_t at = (size_t(c.y) * 310 + size_t(c.x)) * 4;
    for (size_t i = 0; i < with.size(); ++i)
      if (i / 4 != at / 4) {
        ASSERT_EQ(with[i], without[i]) << c.left << "," << c.right << ": pixel " << (i / 4) % 310 << ","
                                       << (i / 4) / 310;
      }
    for (size_t k = 0; k < 4; ++k) EXPECT_EQ(with[at + k], one[k]) << c.left << "," << c.right << " byte " << k;
  }
}

// A clip through the plot: outside it no point is written, inside it the
// points are those of the unclipped picture. Single pixels take the clip's
// right and bottom edge columns as inside, as every pixel drawn alone does.
TEST(Goniometer, ClipCutsThePointsAndNothingElse) {
  Owned g(new PointsOnly(ViewRect(0, 0, 302, 302), nullptr, nullptr, nullptr));
  std::vector<float> l(4096), r(4096);
  for (int i = 0; i < 4096; ++i) {
    l[size_t(i)] = 0.9f * float(std::sin(i * 0.07));
    r[size_t(i)] = 0.8f * float(std::sin(i * 0.05 + 1.0));
  }
  ASSERT_TRUE(g->model().handOver(l.data(), r.data(), 4096, 0.9f, 0.8f));
  CBitmap surface;
  surface.create(302, 302);
  const std::vector<uint8_t> whole = Picture(g.view, surface);
  const ViewRect clip(60, 40, 200, 170);
  CDrawContext* context = surface.getDrawContext();
  context->clear();
  context->setClipRect(clip);
  g->draw(context);
  context->resetClipRect();
  const PixelBuffer& px = surface.getPixelBuffer();
  int inked = 0;
  for (int y = 0; y < 302; ++y)
    for (int x = 0; x < 302; ++x) {
      const uint8_t* p = px.firstRow + ptrdiff_t(y) * px.stride + 4 * x;
      const bool inside = x >= 60 && x <= 200 && y >= 40 && y <= 170;
      for (int k = 0; k < 4; ++k) {
        const uint8_t want = inside ? whole[(size_t(y) * 302 + size_t(x)) * 4 + size_t(k)] : 0;
        ASSERT_EQ(p[k], want) << x << "," << y;
      }
      inked += inside && p[3] != 0;
    }
  EXPECT_GT(inked, 500);
}

// A mono signal draws a vertical line: the centre column gets the points'
// colour added along its length, columns away from it stay dark.
TEST(Goniometer, MonoDrawsAVerticalLine) {
  CBitmap surface;
  surface.create(302, 302);
  Owned g(Make());
  std::vector<float> sine(4096);
  for (int i = 0; i < 4096; ++i) sine[size_t(i)] = 0.9f * float(std::sin(i * 0.05));
  g->model().handOver(sine.data(), sine.data(), 4096, 0.9f, 0.9f);
  surface.getDrawContext()->clear();
  g->draw(surface.getDrawContext());
  const PixelBuffer& px = surface.getPixelBuffer();
  auto red = [&](int x, int y) { return px.firstRow[ptrdiff_t(y) * px.stride + 4 * x + 2]; };
  const int cx = int((g->plotSquare().left + g->plotSquare().right) / 2);
  int lit = 0;
  for (int y = 40; y < 260; y += 10) lit += red(cx, y) > 150 || red(cx - 1, y) > 150;
  EXPECT_GE(lit, 20);
  // Away from the axes and the diagonals (50 pixels from the centre).
  for (int y = 40; y < 260; y += 10)
    if (std::abs(y - cx) > 3) {
      EXPECT_LT(red(cx - 70, y), 20) << y;
    }
}

}  // namespace
