#include "analyser_ui/DedazRenderer.h"

#include <gtest/gtest.h>

#include <vector>

#include "analysis/DedazDataProvider.h"

namespace {

using namespace Zazod;

// A provider whose layers the test writes directly; busy makes tryLock fail.
class FakeProvider : public IDedazDataProvider {
 public:
  explicit FakeProvider(int layers) : data(std::size_t(layers)) {}
  int32_t getLayerCount() override { return int32_t(data.size()); }
  bool tryLock() override { return !busy; }
  void unlock() override {}
  void clearLayer(int32_t layer) override {
    cleared.push_back(layer);
    std::fill(data[std::size_t(layer)].begin(), data[std::size_t(layer)].end(), 0.0f);
  }
  void setPointCount(int32_t points) override {
    for (auto& d : data) d.assign(std::size_t(points) * 2, 0.0f);
  }
  bool getLayerData(int32_t layer, float* out, int32_t count) override {
    std::copy(data[std::size_t(layer)].begin(), data[std::size_t(layer)].begin() + 2 * count, out);
    return true;
  }
  void fill(int layer, float minimum, float maximum) {
    for (std::size_t i = 0; i < data[std::size_t(layer)].size(); i += 2) {
      data[std::size_t(layer)][i] = minimum;
      data[std::size_t(layer)][i + 1] = maximum;
    }
  }
  std::vector<std::vector<float>> data;
  std::vector<int32_t> cleared;
  bool busy = false;
};

struct Pixel {
  uint8_t b, g, r, a;
};

class RendererTest : public ::testing::Test {
 protected:
  static constexpr int kW = 200, kH = 100;
  RendererTest() : provider(6) {
    surface.create(kW, kH);
    renderer.setDataProvider(&provider, kW);
    DedazLayerStyle solid;
    solid.fillMode = 3;
    solid.colors[0] = {255, 0, 0, 255};
    solid.colors[1] = {0, 0, 255, 255};
    for (int i = 0; i < 6; ++i) renderer.setLayerStyle(i, solid);
  }
  void render() {
    surface.getDrawContext()->clear();
    renderer.draw(surface.getDrawContext(), ViewRect(0, 0, kW, kH));
  }
  Pixel at(int x, int y) {
    const PixelBuffer& p = surface.getPixelBuffer();
    const uint8_t* px = p.firstRow + std::ptrdiff_t(y) * p.stride + 4 * x;
    return {px[0], px[1], px[2], px[3]};
  }
  FakeProvider provider;
  CStereoDedazRenderer renderer;
  CBitmap surface;
};

TEST_F(RendererTest, SingleTraceFillsBetweenMinimumAndMaximum) {
  renderer.setLayerVisible(0, true);
  provider.fill(0, -0.5f, 0.5f);
  render();
  EXPECT_GT(at(100, 40).b, 200);  // inside the envelope: solid fill
  EXPECT_EQ(at(100, 10).a, 0);    // above it: nothing
  EXPECT_EQ(at(100, 90).a, 0);    // below it
  // Values beyond +-1 stop at the plot's edges.
  provider.fill(0, -7.0f, 9.0f);
  render();
  EXPECT_GT(at(100, 1).a, 0);
  EXPECT_GT(at(100, 98).a, 0);
}

TEST_F(RendererTest, BusyProviderDrawsThePreviousPicture) {
  renderer.setLayerVisible(0, true);
  renderer.setLayerVisible(3, true);
  provider.fill(0, -0.2f, 0.2f);
  provider.data[3][2 * 50 + 1] = 1.0f;  // a transient at column 50
  render();
  std::vector<Pixel> before;
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 7) before.push_back(at(x, y));
  provider.busy = true;
  provider.fill(0, -0.9f, 0.9f);
  provider.fill(3, 0.0f, 0.0f);
  render();
  EXPECT_FALSE(renderer.lastPullSucceeded());
  std::size_t k = 0;
  for (int y = 0; y < kH; y += 3)
    for (int x = 0; x < kW; x += 7, ++k) {
      const Pixel now = at(x, y);
      ASSERT_TRUE(before[k].a == now.a && before[k].b == now.b && before[k].g == now.g && before[k].r == now.r)
          << x << "," << y;
    }
}

// Left & Right: layer 1 in the upper half, layer 2 in the lower half,
// transient markers in the outer quarters, 'Ess' in the middle half, layer 5
// in 5-pixel strips at top and bottom.
TEST_F(RendererTest, TwoTraceLayout) {
  for (int i = 1; i < 6; ++i) renderer.setLayerVisible(i, true);
  provider.fill(1, -0.3f, 0.3f);  // centred on y = 25
  provider.fill(2, -0.3f, 0.3f);  // centred on y = 75
  render();
  EXPECT_GT(at(100, 25).a, 0);
  EXPECT_GT(at(100, 75).a, 0);
  EXPECT_EQ(at(100, 50).a, 0);  // between the traces
  EXPECT_EQ(at(100, 5).a, 0);

  provider.fill(1, 0, 0);
  provider.fill(2, 0, 0);
  provider.data[3][2 * 20 + 1] = 1.0f;   // transient at column 20
  provider.data[4][2 * 100 + 1] = 1.0f;  // 'Ess' at column 100
  provider.data[5][2 * 150 + 1] = 1.0f;  // layer 5 at column 150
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
  renderer.setLayerVisible(0, true);
  for (int i = 3; i < 6; ++i) renderer.setLayerVisible(i, true);
  provider.data[3][2 * 20 + 1] = 1.0f;
  provider.data[4][2 * 100 + 1] = 1.0f;
  provider.data[5][2 * 150 + 1] = 1.0f;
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
  renderer.setLayerVisible(4, true);
  render();
  CBitmap* ramp = renderer.rampBitmap();
  ASSERT_EQ(ramp->getWidth(), 256.0);
  ASSERT_EQ(ramp->getHeight(), 101.0);
  const PixelBuffer& p = ramp->getPixelBuffer();
  for (int x : {0, 64, 127, 255}) EXPECT_NEAR(p.firstRow[p.stride * 50 + 4 * x + 3], x, 1) << x;
}

TEST_F(RendererTest, ShowingALayerStartsItEmpty) {
  renderer.setLayerVisible(0, true);
  provider.fill(0, -0.5f, 0.5f);
  render();
  renderer.setLayerVisible(0, false);
  EXPECT_TRUE(provider.cleared == std::vector<int32_t>{0});
  renderer.setLayerVisible(0, true);
  renderer.setLayerVisible(0, true);
  EXPECT_EQ(provider.cleared.size(), 3u);
  EXPECT_EQ(renderer.layer(0)->buffer[1], 0.0f);
  renderer.setLayerVisible(6, true);  // outside: ignored
  renderer.setLayerVisible(-1, true);
  EXPECT_EQ(provider.cleared.size(), 3u);
}

TEST(Renderer, WithoutProviderDrawsNothing) {
  CStereoDedazRenderer renderer;
  CBitmap surface;
  surface.create(50, 50);
  renderer.draw(surface.getDrawContext(), ViewRect(0, 0, 50, 50));
  EXPECT_EQ(renderer.layerCount(), 0);
  renderer.setLayerStyle(0, DedazLayerStyle());
  renderer.setLayerVisible(0, true);
}

// The real provider, held by the analysis: same picture, no waiting.
TEST(Renderer, RealProviderHeldByTheAnalysis) {
  CMultiLayerDedazDataProvider provider;
  CStereoDedazRenderer renderer;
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
