#include "analyser_ui/ScopeRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "analysis/ScopeDataProvider.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"

namespace {

using namespace Gui;

// A provider whose layers the test writes directly; busy makes tryLock fail.
class FakeProvider : public Analysis::IScopeDataProvider {
 public:
  explicit FakeProvider(int layers) : data(size_t(layers)) {}
  int32_t getLayerCount() override { return int32_t(data.size()); }
  bool tryLock() override { return !busy; }
  void unlock() override {}
  void clearLayer(int32_t layer) override {
    cleared.push_back(layer);
    std::fill(data[size_t(layer)].begin(), data[size_t(layer)].end(), 0.0f);
  }
  void setPointCount(int32_t points) override {
    for (auto& d : data) d.assign(size_t(points) * 2, 0.0f);
  }
  bool getLayerData(int32_t layer, float* out, int32_t count) override {
    std::copy(data[size_t(layer)].begin(), data[size_t(layer)].begin() + 2 * count, out);
    return true;
  }
  void fill(int layer, float minimum, float maximum) {
    for (size_t i = 0; i < data[size_t(layer)].size(); i += 2) {
      data[size_t(layer)][i] = minimum;
      data[size_t(layer)][i + 1] = maximum;
    }
  }
  std::vector<std::vector<float>> data;
  std::vector<int32_t> cleared;
  bool busy = false;
};

struct Pixel {
  uint8_t b, g, r, a;
};

// The scope's own trace style: a gradient fill with a translucent middle
// and a 0.4 px outline.
ScopeLayerStyle TraceStyle() {
  ScopeLayerStyle trace;
  trace.colors[0] = {150, 160, 220, 255};
  trace.colors[2] = {150, 160, 220, 255};
  trace.colors[3] = {150, 160, 220, 30};
  trace.colors[4] = {150, 160, 220, 255};
  trace.lineWidth = 0.4f;
  trace.fillMode = 2;
  return trace;
}

class RendererTest : public ::testing::Test {
 protected:
  static constexpr int kW = 200, kH = 100;
  RendererTest() : provider_(6) {
    surface_.create(kW, kH);
    renderer_.setDataProvider(&provider_, kW);
    ScopeLayerStyle solid;
    solid.fillMode = 3;
    solid.colors[0] = {255, 0, 0, 255};
    solid.colors[1] = {0, 0, 255, 255};
    for (int i = 0; i < 6; ++i) renderer_.setLayerStyle(i, solid);
  }
  void render() {
    surface_.getDrawContext()->clear();
    renderer_.draw(surface_.getDrawContext(), ViewRect(0, 0, kW, kH));
  }
  Pixel at(int x, int y) {
    const PixelBuffer& p = surface_.getPixelBuffer();
    const uint8_t* px = p.firstRow + ptrdiff_t(y) * p.stride + 4 * x;
    return {px[0], px[1], px[2], px[3]};
  }
  FakeProvider provider_;
  CStereoScopeRenderer renderer_;
  CBitmap surface_;
};

TEST_F(RendererTest, SingleTraceFillsBetweenMinimumAndMaximum) {
  renderer_.setLayerVisible(0, true);
  provider_.fill(0, -0.5f, 0.5f);
  render();
  EXPECT_GT(at(100, 40).b, 200);  // inside the envelope: solid fill
  EXPECT_EQ(at(100, 10).a, 0);    // above it: nothing
  EXPECT_EQ(at(100, 90).a, 0);    // below it
  // Values beyond +-1 stop at the plot's edges.
  provider_.fill(0, -7.0f, 9.0f);
  render();
  EXPECT_GT(at(100, 1).a, 0);
  EXPECT_GT(at(100, 98).a, 0);
}

TEST_F(RendererTest, BusyProviderDrawsThePreviousPicture) {
  renderer_.setLayerVisible(0, true);
  renderer_.setLayerVisible(3, true);
  provider_.fill(0, -0.2f, 0.2f);
  provider_.data[3][2 * 50 + 1] = 1.0f;  // a transient at column 50
  render();
  std::vector<Pixel> before;
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 7) before.push_back(at(x, y));
  provider_.busy = true;
  provider_.fill(0, -0.9f, 0.9f);
  provider_.fill(3, 0.0f, 0.0f);
  render();
  EXPECT_FALSE(renderer_.lastPullSucceeded());
  size_t k = 0;
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 7, ++k) {
      const Pixel now = at(x, y);
      ASSERT_TRUE(before[k].a == now.a && before[k].b == now.b && before[k].g == now.g && before[k].r == now.r)
          << x << "," << y;
    }
}

// The envelope, drawn with the scope's own trace style (gradient fill with
// a translucent middle and a 0.4 px outline) from jagged data with values
// beyond +-1, NaN and infinities, inside a clip smaller than the plot: the
// same picture, column by column, as the envelope path drawn through the
// general scanline rasteriser (with the zero line), and nothing outside the
// clip.
TEST_F(RendererTest, EnvelopeMatchesTheGeneralRasteriser) {
  const ScopeLayerStyle trace = TraceStyle();
  renderer_.setLayerStyle(0, trace);
  renderer_.setLayerVisible(0, true);
  std::vector<float>& d = provider_.data[0];
  for (int i = 0; i < kW; ++i) {
    const float v = 0.6f * std::sin(float(i) * 0.37f) + 0.3f * std::sin(float(i) * 2.1f);
    d[size_t(2 * i)] = v - 0.25f - 0.2f * float(i % 3);
    d[size_t(2 * i + 1)] = v + 0.2f + 0.15f * float(i % 4);
  }
  d[2 * 40 + 1] = 3.0f;
  d[2 * 41] = -5.0f;
  d[2 * 90] = std::numeric_limits<float>::quiet_NaN();
  d[2 * 91 + 1] = std::numeric_limits<float>::infinity();
  d[2 * 92] = -std::numeric_limits<float>::infinity();
  const ViewRect clip(15, 8, 180, 93);
  CDrawContext* context = surface_.getDrawContext();
  context->clear();
  context->setClipRect(clip);
  renderer_.draw(context, ViewRect(0, 0, kW, kH));

  // The reference: the same polygon, mapped as the renderer maps a column.
  CBitmap reference;
  reference.create(kW, kH);
  CDrawContext* rc = reference.getDrawContext();
  rc->clear();
  rc->setClipRect(clip);
  auto y = [](float v) {
    if (!std::isfinite(v)) v = 0.0f;
    return std::trunc(50.0f - std::clamp(v, -1.0f, 1.0f) * 50.0f) + 0.5f;
  };
  ASSERT_FALSE(rc->getGraphics()->columnCoverage());
  PathPainter path(*rc);
  path.setLineWidth(trace.lineWidth);
  path.setLineColor(trace.colors[0]);
  path.moveTo(0, y(d[1]));
  for (int i = 0; i < kW; ++i) path.lineTo(float(i), y(d[size_t(2 * i + 1)]));
  rc->getGraphics()->fillLinearGradient3(0, 0, 0, kH, trace.colors[2], trace.colors[3], trace.colors[4]);
  for (int i = kW - 1; i >= 0; --i) path.lineTo(float(i), y(d[size_t(2 * i)]));
  path.closePath();
  path.draw(kShapeFillAndStroke);
  rc->setLineWidth(trace.lineWidth);  // and the zero line
  rc->setFrameColor(ColorRGBA(150, 160, 220, 65));
  rc->drawLine(0, 50, kW, 50);

  const PixelBuffer& p = reference.getPixelBuffer();
  int inkTotal = 0;
  for (int x = 0; x < kW; ++x) {
    int ink = 0, inkReference = 0;
    for (int yy = 0; yy < kH; ++yy) {
      const Pixel a = at(x, yy);
      const uint8_t* b = p.firstRow + ptrdiff_t(yy) * p.stride + 4 * x;
      ASSERT_LE(std::abs(int(a.a) - int(b[3])), 3) << x << "," << yy;
      ASSERT_LE(std::abs(int(a.b) - int(b[0])), 3) << x << "," << yy;
      if (!clip.pointInside(ViewPoint(x + 0.5, yy + 0.5))) {
        ASSERT_EQ(a.a, 0) << x << "," << yy;
      }
      ink += a.a;
      inkReference += b[3];
    }
    EXPECT_NEAR(ink, inkReference, 8 + inkReference / 50) << "column " << x;
    inkTotal += ink;
  }
  EXPECT_GT(inkTotal, 100 * 255);
}

// The envelopes are kept as pictures between frames and only the columns
// that changed are drawn again: frame after frame, as the columns move left
// (by one, several or many columns), change in place or all at once, and as
// the style changes, the frame is the one a renderer drawing the same data
// for the first time makes.
TEST_F(RendererTest, EnvelopesMovedWithTheirColumnsMatchOnesDrawnAfresh) {
  const ScopeLayerStyle trace = TraceStyle();
  float phase = 0.0f;
  // The value pair of a new column.
  auto column = [&](float* pair) {
    phase += 1.0f;
    const float v = 0.6f * std::sin(phase * 0.37f) + 0.3f * std::sin(phase * 2.1f);
    pair[0] = v - 0.25f - 0.2f * std::fmod(phase, 3.0f);
    pair[1] = v + 0.2f + 0.15f * std::fmod(phase, 4.0f);
  };
  auto move = [&](std::vector<float>& d, int by) {
    std::copy(d.begin() + 2 * by, d.end(), d.begin());
    for (int i = kW - by; i < kW; ++i) column(&d[size_t(2 * i)]);
  };
  const struct Step {
    const char* name;
    std::function<void(std::vector<float>&, ScopeLayerStyle&)> change;
  } steps[] = {
      {"first frame", [&](std::vector<float>& d, ScopeLayerStyle&) { move(d, kW); }},
      {"nothing new", [](std::vector<float>&, ScopeLayerStyle&) {}},
      {"one column", [&](std::vector<float>& d, ScopeLayerStyle&) { move(d, 1); }},
      {"seven columns", [&](std::vector<float>& d, ScopeLayerStyle&) { move(d, 7); }},
      {"three columns in place",
       [&](std::vector<float>& d, ScopeLayerStyle&) {
         for (int i : {60, 61, 130}) column(&d[size_t(2 * i)]);
       }},
      {"sixty columns", [&](std::vector<float>& d, ScopeLayerStyle&) { move(d, 60); }},
      {"beyond the plot and not numbers",
       [&](std::vector<float>& d, ScopeLayerStyle&) {
         move(d, 3);
         d[2 * (kW - 1) + 1] = 4.0f;
         d[2 * (kW - 2)] = std::numeric_limits<float>::quiet_NaN();
         d[2 * (kW - 3) + 1] = std::numeric_limits<float>::infinity();
       }},
      {"another style",
       [&](std::vector<float>& d, ScopeLayerStyle& style) {
         move(d, 2);
         style.colors[3] = {90, 200, 120, 80};
       }},
      {"all new", [&](std::vector<float>& d, ScopeLayerStyle&) { move(d, kW); }},
  };
  const struct Layout {
    const char* name;
    std::vector<int> layers;
  } layouts[] = {{"one trace", {0}}, {"left and right", {1, 2}}};
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    CStereoScopeRenderer kept;
    FakeProvider provider(6);
    kept.setDataProvider(&provider, kW);
    ScopeLayerStyle style = trace;
    for (int l : layout.layers) kept.setLayerVisible(l, true);
    for (const Step& step : steps) {
      SCOPED_TRACE(step.name);
      for (int l : layout.layers) step.change(provider.data[size_t(l)], style);
      for (int l : layout.layers) kept.setLayerStyle(l, style);
      // The same data through a renderer that has drawn nothing yet.
      CStereoScopeRenderer fresh;
      FakeProvider copy(6);
      fresh.setDataProvider(&copy, kW);
      for (int l : layout.layers) {
        fresh.setLayerStyle(l, style);
        fresh.setLayerVisible(l, true);
      }
      copy.data = provider.data;
      CBitmap a, b;
      a.create(kW + 20, kH + 20);
      b.create(kW + 20, kH + 20);
      for (CBitmap* s : {&a, &b}) s->getDrawContext()->getGraphics()->clearAll(20, 30, 40, 255);
      // An odd height: the lower trace begins half way down a row.
      kept.draw(a.getDrawContext(), ViewRect(10, 10, 10 + kW, 9 + kH));
      fresh.draw(b.getDrawContext(), ViewRect(10, 10, 10 + kW, 9 + kH));
      const PixelBuffer& pa = a.getPixelBuffer();
      const PixelBuffer& pb = b.getPixelBuffer();
      int ink = 0;
      for (uint32_t y = 0; y < pa.height; ++y)
        for (uint32_t x = 0; x < pa.width; ++x) {
          const uint8_t* p = pa.firstRow + ptrdiff_t(y) * pa.stride + 4 * x;
          const uint8_t* q = pb.firstRow + ptrdiff_t(y) * pb.stride + 4 * x;
          ASSERT_EQ(std::memcmp(p, q, 4), 0) << x << "," << y;
          ink += p[0] != 40;
        }
      EXPECT_GT(ink, kW * 10);
    }
  }
}

// Left & Right: layer 1 in the upper half, layer 2 in the lower half,
// transient markers in the outer quarters, 'Ess' in the middle half, layer 5
// in 5-pixel strips at top and bottom.
TEST_F(RendererTest, TwoTraceLayout) {
  for (int i = 1; i < 6; ++i) renderer_.setLayerVisible(i, true);
  provider_.fill(1, -0.3f, 0.3f);  // centred on y = 25
  provider_.fill(2, -0.3f, 0.3f);  // centred on y = 75
  render();
  EXPECT_GT(at(100, 25).a, 0);
  EXPECT_GT(at(100, 75).a, 0);
  EXPECT_EQ(at(100, 50).a, 0);  // between the traces
  EXPECT_EQ(at(100, 5).a, 0);

  provider_.fill(1, 0, 0);
  provider_.fill(2, 0, 0);
  provider_.data[3][2 * 20 + 1] = 1.0f;   // transient at column 20
  provider_.data[4][2 * 100 + 1] = 1.0f;  // 'Ess' at column 100
  provider_.data[5][2 * 150 + 1] = 1.0f;  // layer 5 at column 150
  render();
  EXPECT_GT(at(25, 10).a, 0);   // upper quarter, fading to the right of column 20
  EXPECT_GT(at(25, 90).a, 0);   // lower quarter
  EXPECT_EQ(at(25, 50).a, 0);   // not in the middle
  EXPECT_EQ(at(40, 10).a, 0);   // the band is 12 pixels wide
  EXPECT_GT(at(100, 50).a, 0);  // 'Ess' in the middle half
  EXPECT_EQ(at(100, 10).a, 0);
  EXPECT_GT(at(150, 2).a, 0);  // strips
  EXPECT_GT(at(150, 97).a, 0);
  EXPECT_EQ(at(150, 50).a, 0);
}

TEST_F(RendererTest, SingleTraceLayoutOfTheMarkers) {
  renderer_.setLayerVisible(0, true);
  for (int i = 3; i < 6; ++i) renderer_.setLayerVisible(i, true);
  provider_.data[3][2 * 20 + 1] = 1.0f;
  provider_.data[4][2 * 100 + 1] = 1.0f;
  provider_.data[5][2 * 150 + 1] = 1.0f;
  render();
  EXPECT_GT(at(22, 40).a, 0);  // transients: the upper half
  EXPECT_EQ(at(22, 60).a, 0);
  EXPECT_GT(at(100, 75).a, 0);  // 'Ess': the lower half
  EXPECT_EQ(at(100, 30).a, 0);
  EXPECT_GT(at(150, 2).a, 0);  // layer 5: only the top strip
  EXPECT_EQ(at(150, 97).a, 0);
}

TEST_F(RendererTest, MarkerAlphaAndRamp) {
  EXPECT_EQ(MarkerAlpha(0.5f), 127);
  EXPECT_EQ(MarkerAlpha(1.0f), 255);
  EXPECT_EQ(MarkerAlpha(2.0f), 255);
  EXPECT_EQ(MarkerAlpha(0.9f / 255.0f), 0);
  EXPECT_EQ(MarkerAlpha(-1.0f), 0);
  renderer_.setLayerVisible(4, true);
  render();
  CBitmap* ramp = renderer_.rampBitmap();
  ASSERT_EQ(ramp->getWidth(), 256.0);
  ASSERT_EQ(ramp->getHeight(), 101.0);
  const PixelBuffer& p = ramp->getPixelBuffer();
  for (int x : {0, 64, 127, 255}) EXPECT_NEAR(p.firstRow[p.stride * 50 + 4 * x + 3], x, 1) << x;
}

TEST_F(RendererTest, ShowingALayerStartsItEmpty) {
  renderer_.setLayerVisible(0, true);
  provider_.fill(0, -0.5f, 0.5f);
  render();
  renderer_.setLayerVisible(0, false);
  EXPECT_TRUE(provider_.cleared == std::vector<int32_t>{0});
  renderer_.setLayerVisible(0, true);
  renderer_.setLayerVisible(0, true);
  EXPECT_EQ(provider_.cleared.size(), 3u);
  EXPECT_EQ(renderer_.layer(0)->buffer[1], 0.0f);
  renderer_.setLayerVisible(6, true);  // outside: ignored
  renderer_.setLayerVisible(-1, true);
  EXPECT_EQ(provider_.cleared.size(), 3u);
}

TEST(Renderer, WithoutProviderDrawsNothing) {
  CStereoScopeRenderer renderer;
  CBitmap surface;
  surface.create(50, 50);
  renderer.draw(surface.getDrawContext(), ViewRect(0, 0, 50, 50));
  EXPECT_EQ(renderer.layerCount(), 0);
  renderer.setLayerStyle(0, ScopeLayerStyle());
  renderer.setLayerVisible(0, true);
}

// The real provider, held by the analysis: same picture, no waiting.
TEST(Renderer, RealProviderHeldByTheAnalysis) {
  Analysis::CMultiLayerScopeDataProvider provider;
  CStereoScopeRenderer renderer;
  renderer.setDataProvider(&provider, 100);
  EXPECT_EQ(renderer.layerCount(), provider.getLayerCount());
  CBitmap surface;
  surface.create(100, 60);
  ASSERT_TRUE(provider.tryLock());
  renderer.draw(surface.getDrawContext(), ViewRect(0, 0, 100, 60));
  provider.unlock();
  SUCCEED();
}

}  // namespace
