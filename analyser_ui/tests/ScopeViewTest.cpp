#include "analyser_ui/ScopeView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "analysis/ScopeDataProvider.h"
#include "gui_toolkit/graphics/Bitmap.h"
#include "testing/ViewFixtures.h"

namespace {

using namespace Gui;

TEST(ScopeGrids, NoteValueGridAt120BpmAnd2000Ms) {
  int32_t m;
  float fade;
  CScopeDisplay::BeatGridStep(120.0f, 2000.0f, 843.0f, m, fade);
  EXPECT_EQ(m, 2);
  EXPECT_FLOAT_EQ(fade, 1.0f);
  const char* expected[] = {"1/16", "1/8", "3/16", "1", "1/16"};
  for (int k = 0; k < 5; ++k) {
    char text[CScopeDisplay::kBeatLabelSize];
    CScopeDisplay::BeatLabel((k + 1) * m, m, text);
    EXPECT_STREQ(text, expected[k]) << k;
  }
  char text[CScopeDisplay::kBeatLabelSize];
  CScopeDisplay::BeatLabel(16, 2, text);
  EXPECT_STREQ(text, "2");
  // A 1/32 note wide enough: m = 1 with threshold 50.
  CScopeDisplay::BeatGridStep(120.0f, 500.0f, 843.0f, m, fade);
  EXPECT_EQ(m, 1);
  // An empty plot ends the doubling.
  CScopeDisplay::BeatGridStep(120.0f, 2000.0f, 0.0f, m, fade);
  EXPECT_GT(m, 1);
}

TEST(ScopeGrids, MillisecondGridSteps) {
  struct Case {
    float ms, width;
    int32_t step;
    float fade;
  } cases[] = {{5000, 843, 250, 0.68f}, {33, 843, 1, 0.0f}, {100000, 843, 4000, 0.32f}, {2000, 843, 125, 1.0f}};
  for (const Case& c : cases) {
    int32_t step;
    float fade;
    CScopeDisplay::TimeGridStep(c.ms, c.width, step, fade);
    EXPECT_EQ(step, c.step) << c.ms;
    EXPECT_NEAR(fade, c.fade, 1e-3) << c.ms;
  }
}

TEST(ScopeSync, CommitArithmetic) {
  float offset = 0.0f, phase = 100.0f;
  // Line at the right edge with offset 0: about minus the visible time, kept.
  ScopeSyncCommit(2000.0f, 2000.0f, offset, phase, 48000.0f, 48.0, 843);
  EXPECT_FLOAT_EQ(offset, -2000.0f);
  EXPECT_FLOAT_EQ(phase, std::fmod(100.0f + 2000.0f, 843.0f));
  offset = -1500.0f;
  phase = 0.0f;
  ScopeSyncCommit(1000.0f, 2000.0f, offset, phase, 48000.0f, 48.0, 843);
  EXPECT_FLOAT_EQ(offset, -500.0f);  // -2500 raised by one visible time
  EXPECT_FLOAT_EQ(phase, 1000.0f - 843.0f);
}

class RecordingSync : public IScopeSyncTarget {
 public:
  void commitSyncLine(float d, float ms) override {
    lastD = d;
    lastMs = ms;
    ++commits;
  }
  float lastD = 0, lastMs = 0;
  int commits = 0;
};

struct ScopeFixture : ::testing::Test {
  ScopeFixture() {
    provider.setLayerCount(6);  // as the processor sets it
    view = new CScopeDisplay(ViewRect(0, 0, 845, 375), nullptr, nullptr, nullptr, &provider, &sync);
    view->setVisibleTime(2000.0f);
    surface.create(845, 375);
  }
  ~ScopeFixture() override { view->release(); }
  Analysis::CMultiLayerScopeDataProvider provider;
  RecordingSync sync;
  CScopeDisplay* view;
  CBitmap surface;
};

TEST_F(ScopeFixture, RuriPageGeometry) {
  EXPECT_EQ(view->plotRect().left, 1);
  EXPECT_EQ(view->plotRect().top, 13);
  EXPECT_EQ(view->plotRect().right, 844);
  EXPECT_EQ(view->plotRect().bottom, 362);
  EXPECT_EQ(view->renderer().pointCount(), 843);
  EXPECT_EQ(view->syncBadgeRect().left, 6);
  EXPECT_EQ(view->syncBadgeRect().bottom, 30);
  ASSERT_EQ(view->renderer().layerCount(), 6);
  EXPECT_TRUE(view->renderer().layer(5)->visible);
  EXPECT_FALSE(view->renderer().layer(0)->visible);
  EXPECT_EQ(view->renderer().layer(3)->style.colors[1].toWord(), kColorLevelGreen.toWord());
}

// At 5000 ms and 120 bpm the last lines of both grids fall on the plot's
// right edge: their labels ("10", "5000") show whole inside the row, as
// wide as the four-digit label before them, not cut by the edge.
TEST_F(ScopeFixture, LabelsAtTheRightEdgeShowWhole) {
  view->setVisibleTime(5000.0f);
  // Text is drawn with sub-pixel coverage into the colour channels: on an
  // opaque black ground, as in the editor.
  CDrawContext* dc = surface.getDrawContext();
  dc->setFillColor(ColorRGBA(0, 0, 0, 255));
  dc->drawRect(ViewRect(0, 0, 845, 375), kShapeFill);
  view->draw(dc);
  const PixelBuffer& p = surface.getPixelBuffer();
  const ViewRect& in = view->innerRect();
  // Runs of inked columns in a label row, separated by gaps of 3 px or more.
  auto clusters = [&](int top, int bottom) {
    std::vector<std::pair<int, int>> runs;
    int gap = 99;
    for (int x = int(in.left) + 1; x < int(in.right); ++x) {
      bool ink = false;
      for (int y = top; y < bottom; ++y) {
        const uint8_t* px = p.firstRow + ptrdiff_t(y) * p.stride + 4 * x;
        ink = ink || px[0] + px[1] + px[2] > 150;
      }
      if (ink) {
        if (gap >= 3) runs.push_back({x, x});
        runs.back().second = x;
        gap = 0;
      } else {
        ++gap;
      }
    }
    return runs;
  };
  const auto upper = clusters(int(in.top), int(in.top) + 11);
  const auto lower = clusters(int(in.bottom) - 11, int(in.bottom));
  ASSERT_GE(upper.size(), 2u);
  ASSERT_GE(lower.size(), 2u);
  EXPECT_LE(upper.back().second, int(in.right) - 3);
  EXPECT_LE(lower.back().second, int(in.right) - 3);
  const auto& last = lower[lower.size() - 1];
  const auto& before = lower[lower.size() - 2];
  EXPECT_GE(last.second - last.first, before.second - before.first - 1);
}

TEST_F(ScopeFixture, SyncLineSnapsWithinTenPixelsAndCommits) {
  view->draw(surface.getDrawContext());  // lays out the marker positions
  ASSERT_GT(view->upperMarkerCount(), 3);
  const float p = view->upperMarker(2);
  ViewPoint badge(10, 20);
  MouseButtons left(2);
  view->onMouseDown(badge, left);
  ASSERT_TRUE(view->syncDragActive());
  MouseButtons none;
  ViewPoint near(p + 9, 30);  // inside the upper band, 9 pixels off a line
  view->onMouseMoved(near, none);
  EXPECT_FLOAT_EQ(view->syncDragX(), p);
  ViewPoint free(p + 9.7, 200);  // outside the bands: free, pixel-centred
  view->onMouseMoved(free, none);
  EXPECT_FLOAT_EQ(view->syncDragX(), std::floor(p + 9.7f) + 0.5f);
  ViewPoint outside(5000, 200);
  view->onMouseMoved(outside, none);
  EXPECT_FLOAT_EQ(view->syncDragX(), 844.5f);
  // A right click on the badge while dragging commits.
  MouseButtons right(8);
  view->onMouseDown(badge, right);
  EXPECT_FALSE(view->syncDragActive());
  ASSERT_EQ(sync.commits, 1);
  EXPECT_NEAR(sync.lastD, 844.5f / 843.0f * 2000.0f, 1e-3);
  EXPECT_FLOAT_EQ(sync.lastMs, 2000.0f);
  // A second left click on the badge cancels without a commit.
  view->onMouseDown(badge, left);
  view->onMouseDown(badge, left);
  EXPECT_EQ(sync.commits, 1);
}

TEST_F(ScopeFixture, ReadoutLevelsAndTheCentre) {
  const double c = (view->plotRect().top + view->plotRect().bottom) / 2;
  EXPECT_FLOAT_EQ(view->readoutLevel(float(c)), -96.0f);
  EXPECT_NEAR(view->readoutLevel(float(view->plotRect().top)), 0.0f, 1e-5);
  const double half = (view->plotRect().bottom - view->plotRect().top) / 2;
  EXPECT_NEAR(view->readoutLevel(float(c - half / 2)), -6.02f, 0.01f);
  // Left & Right: the same distance from either half's centre reads the same.
  view->setLastChannelMode(0);
  const double q = half / 2;
  EXPECT_FLOAT_EQ(view->readoutLevel(float(view->plotRect().top + q - 20)),
                  view->readoutLevel(float(view->plotRect().top + 3 * q - 20)));
}

TEST(ScopeWheel, ZoomStepsInOneGesture) {
  ZovTest::CFakeHostCallback host;
  ZovTest::CFakePlugin plugin{&host};
  ZovTest::CFakeParameter visible(7, 1.0f, 20000.0f, 1000.0f);
  ZovTest::CFakeParameter multiplier(8, 0.0f, 10.0f, 3.0f);
  multiplier.setDisplayType(13);
  struct Editor : EditorBase {
    using EditorBase::EditorBase;
    void createViews(CFrame* frame) override {
      scope = new CScopeDisplay(ViewRect(0, 0, 845, 375), nullptr, frame, nullptr);
      frame->addView(scope);
    }
    CScopeDisplay* scope = nullptr;
  } editor(&plugin);
  editor.setSize(845, 375);
  editor.open(nullptr);
  CScopeDisplay* scope = editor.scope;
  ViewPoint p(100, 100);
  MouseButtons b;
  float down = -1.0f, up = 1.0f;
  EXPECT_FALSE(scope->onWheel(p, down, b));  // no zoom parameter: not handled
  scope->setZoomParameter(&visible);
  EXPECT_TRUE(scope->onWheel(p, down, b));
  EXPECT_NEAR(visible.getValue(), 1200.0f, 0.01f);
  EXPECT_TRUE(scope->onWheel(p, up, b));
  EXPECT_NEAR(visible.getValue(), 1000.0f, 0.01f);
  scope->setZoomParameter(&multiplier);
  scope->onWheel(p, down, b);
  EXPECT_FLOAT_EQ(multiplier.getValue(), 4.0f);
  const std::vector<std::string> log = host.entries();
  ASSERT_EQ(log.size(), 9u);
  EXPECT_EQ(log[0], "begin 7");
  EXPECT_EQ(log[2], "end 7");
  EXPECT_EQ(log[6], "begin 8");
  editor.close();
}

TEST(ScopeGrids, EmptyPlotDrawsWithoutLooping) {
  auto* view = new CScopeDisplay(ViewRect(0, 0, 2, 30), nullptr, nullptr, nullptr);
  CBitmap surface;
  surface.create(10, 40);
  view->draw(surface.getDrawContext());
  EXPECT_EQ(view->upperMarkerCount(), 0);
  EXPECT_EQ(view->lowerMarkerCount(), 0);
  view->release();
}

}  // namespace
