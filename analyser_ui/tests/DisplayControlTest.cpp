/*
 * Builds display controls without a frame or parent and calls their layout, mouse and draw methods
 * directly, so the tests need no window. Geometry and colour choice are checked through returned
 * numbers, while drawing is checked by reading bytes back from an off-screen bitmap. The tests
 * hold the controls by raw pointer and end each one with release() rather than delete.
 */
#include "analyser_ui/DisplayControl.h"

#include <gtest/gtest.h>

#include "gui_toolkit/graphics/Bitmap.h"

namespace {

using namespace Gui;

TEST(DisplayControl, LayoutFollowsTheTitleRow) {
  auto* meter = new CCorrelationMeter(ViewRect(10, 20, 210, 70), nullptr, nullptr, nullptr);
  // The inner rectangle keeps the view's own coordinates, inset by one pixel: left 10 + 1, bottom
  // 70 - 1. Showing the title later takes ten more rows off the bottom, 69 to 59.
  EXPECT_EQ(meter->innerRect().left, 11);
  EXPECT_EQ(meter->innerRect().bottom, 69);
  EXPECT_EQ(meter->titleRect().top, 58);
  EXPECT_STREQ(meter->title(), "Label");
  meter->setShowTitle(true);
  EXPECT_EQ(meter->innerRect().bottom, 69);  // only after the next layout
  meter->updateLayout();
  EXPECT_EQ(meter->innerRect().bottom, 59);
  meter->release();
}

// The readout slot runs for a pointer on the inner rectangle's edges and not
// one pixel outside; leaving the view hides it.
class ReadoutProbe : public IDisplayControl {
 public:
  ReadoutProbe() : IDisplayControl(ViewRect(0, 0, 100, 50), nullptr, nullptr, nullptr) {}
  void drawMouseReadout(CDrawContext*, const ViewPoint&) override { ++readouts; }
  int readouts = 0;
};

TEST(DisplayControl, ReadoutInsideTheDrawingAreaOnly) {
  CBitmap surface;
  surface.create(100, 50);
  struct Case {
    double x, y;
    // Right and bottom edges count as inside, and positions are compared unrounded: y = 49.5
    // already misses the bottom edge at 49.
    int readouts;
  } cases[] = {{1, 1, 1}, {99, 49, 1}, {50, 25, 1}, {0, 25, 0}, {100, 25, 0}, {50, 49.5, 0}};
  for (const Case& c : cases) {
    auto* probe = new ReadoutProbe;
    ViewPoint p(c.x, c.y);
    MouseButtons b;
    probe->onMouseMoved(p, b);
    probe->draw(surface.getDrawContext());
    EXPECT_EQ(probe->readouts, c.readouts) << c.x << "," << c.y;
    probe->onMouseExited(p, b);
    probe->draw(surface.getDrawContext());
    // The counter is cumulative, so an equal count after the second draw means that draw added no
    // readout.
    EXPECT_EQ(probe->readouts, c.readouts);
    probe->release();
  }
}

TEST(CorrelationMeter, BarColoursAndExtent) {
  struct Case {
    float v;
    // The middle colour ends just before 0.15 on either side; the limit itself takes the outer
    // colour.
    int colour;
  } colours[] = {{0.0f, kSchemeLevelMid},  {0.149f, kSchemeLevelMid},  {-0.149f, kSchemeLevelMid},
                 {0.15f, kSchemeLevelLow}, {-0.15f, kSchemeLevelHigh}, {1.0f, kSchemeLevelLow},
                 {-1.0f, kSchemeLevelHigh}};
  for (const Case& c : colours) EXPECT_EQ(CCorrelationMeter::BarColorIndex(c.v), c.colour) << c.v;
  const ViewRect bar(10, 0, 210, 10);
  double l, r;
  CCorrelationMeter::BarExtent(bar, 0.0f, l, r);
  EXPECT_EQ(l, 110);
  EXPECT_EQ(r, 111);  // a 1-pixel bar right of the centre
  CCorrelationMeter::BarExtent(bar, 1.0f, l, r);
  // The centre is (10 + 210) / 2 = 110; a full bar reaches one pixel past it to the other side.
  EXPECT_EQ(l, 109);
  EXPECT_EQ(r, 210);
  CCorrelationMeter::BarExtent(bar, -1.0f, l, r);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(r, 111);
}

// In-phase, anti-phase and uncorrelated values move the bar (pixel probes).
TEST(CorrelationMeter, DrawnBarFollowsTheValue) {
  CBitmap surface;
  surface.create(220, 40);
  auto* owned = new CCorrelationMeter(ViewRect(0, 0, 220, 40), nullptr, nullptr, nullptr);
  CCorrelationMeter& meter = *owned;
  meter.setBarRect(ViewRect(10, 5, 210, 20));
  auto alphaAt = [&](int x, int y) {
    const PixelBuffer& p = surface.getPixelBuffer();
    // Four bytes per pixel, with green at offset 1 and alpha at 3; stride counts bytes.
    return p.firstRow[ptrdiff_t(y) * p.stride + 4 * x + 3];
  };
  auto greenAt = [&](int x, int y) {
    const PixelBuffer& p = surface.getPixelBuffer();
    return p.firstRow[ptrdiff_t(y) * p.stride + 4 * x + 1];
  };
  meter.model().setValue(1.0f);
  // Without clearing, the previous bar's pixels would still be there and the zero-alpha probes
  // would fail.
  surface.getDrawContext()->clear();
  meter.draw(surface.getDrawContext());
  EXPECT_GT(alphaAt(200, 12), 0);
  EXPECT_EQ(alphaAt(20, 12), 0);
  EXPECT_GT(greenAt(200, 12), 100);  // green for positive correlation
  meter.model().setValue(-1.0f);
  surface.getDrawContext()->clear();
  meter.draw(surface.getDrawContext());
  EXPECT_GT(alphaAt(20, 12), 0);
  EXPECT_EQ(alphaAt(200, 12), 0);
  meter.model().setValue(0.02f);
  surface.getDrawContext()->clear();
  meter.draw(surface.getDrawContext());
  EXPECT_EQ(alphaAt(20, 12), 0);
  EXPECT_EQ(alphaAt(200, 12), 0);
  EXPECT_GT(alphaAt(110, 12), 0);
  // The model holds 0.02 here, so reading 0 shows that NaN resets the value instead of being
  // ignored.
  meter.model().setValue(NAN);
  EXPECT_EQ(meter.model().value(), 0.0f);
  meter.model().setValue(7.0f);
  EXPECT_EQ(meter.model().value(), 1.0f);
  owned->release();
}

}  // namespace
