// The draw context: offsets, styles, clipping, drawing modes and text boxes
// over a frame's surface.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/tests/ContextTarget.h"

using namespace Gui;
using GuiTest::Target;
using Bytes = std::vector<uint8_t>;

TEST(DrawContext, ShapesAreOffsetAndStyled) {
  Target t(40, 40);
  CDrawContext& c = t.context;
  c.offset = ViewPoint(5, 5);
  c.setFillColor(ColorRGBA(0, 255, 0, 255));
  c.drawRect(ViewRect(0, 0, 10, 10), kShapeFill);
  EXPECT_TRUE(t.ink(5, 5));
  EXPECT_TRUE(t.ink(14, 14));
  EXPECT_FALSE(t.ink(4, 5));
  EXPECT_FALSE(t.ink(15, 14));
  // After a fill-only shape the line colour is "no line": a line shows nothing
  // until the frame colour is set again.
  const Bytes before = t.pixels;
  c.drawLine(20, 20, 30, 20);
  EXPECT_EQ(t.pixels, before);
  c.setFrameColor(ColorRGBA(255, 255, 255, 255));
  c.drawLine(20, 20.5, 30, 20.5);
  EXPECT_TRUE(t.ink(30, 25));
  // A point lands one row above its y.
  c.offset = ViewPoint(0, 0);
  c.drawPoint(2, 30, ColorRGBA(255, 0, 0, 255));
  EXPECT_TRUE(t.ink(2, 29));
  EXPECT_FALSE(t.ink(2, 30));
}

// The context's point plotter lands where drawPoint lands: offset, row
// above, clip (fractional offsets included).
TEST(DrawContext, PointPlotterLandsWhereDrawPointLands) {
  const ViewPoint offsets[] = {{0, 0}, {5, 7}, {2.5, 0.75}, {-3, -2}};
  for (const ViewPoint& offset : offsets) {
    Target byPoint(24, 24), byPlotter(24, 24);
    for (Target* t : {&byPoint, &byPlotter}) {
      t->context.offset = offset;
      t->context.setClipRect(ViewRect(1, 2, 15, 16));
    }
    const ColorRGBA colour(255, 164, 27, 80);
    const PixelPlotter plotter = byPlotter.context.pointPlotter(colour);
    for (double y = -4.0; y < 22.0; y += 0.75)
      for (double x = -4.0; x < 22.0; x += 1.25) {
        byPoint.context.drawPoint(x, y, colour);
        plotter.plot(x, y);
      }
    EXPECT_EQ(byPlotter.pixels, byPoint.pixels) << offset.x << "," << offset.y;
  }
}

TEST(DrawContext, ModesClipsAndOwnSurface) {
  Target t(40, 40);
  t.context.setDrawMode(kDrawModeAdditive);
  EXPECT_EQ(t.g.getBlendMode(), kBlendAdd);
  t.context.setDrawMode(3);
  EXPECT_EQ(t.g.getBlendMode(), kBlendAlpha);

  CDrawContext own(nullptr, nullptr, nullptr);
  ASSERT_NE(own.getGraphics(), nullptr);
  EXPECT_EQ(own.getGraphics()->width(), 1000u);
  EXPECT_EQ(own.getGraphics()->height(), 1000u);
  const ViewRect clip = own.getClipRect();
  EXPECT_EQ(clip.right, 1000);
  EXPECT_EQ(clip.bottom, 1000);
}

TEST(DrawContext, StringsAreClippedToTheirBoxAndCentred) {
  Target t(200, 60);
  CDrawContext& c = t.context;
  c.setFontColor(ColorRGBA(255, 255, 255, 255));
  c.drawString("Hello", ViewRect(10, 10, 100, 11), true, 1);  // one row high: nothing
  int first, last;
  EXPECT_EQ(t.inkRows(first, last), 0);

  // Centring uses the whole rect even when the clip cuts it.
  Target full(200, 60), cut(200, 60);
  full.context.drawString("Centre", ViewRect(0, 10, 200, 40), true, 1);
  cut.context.setClipRect(ViewRect(100, 0, 200, 60));
  cut.context.drawString("Centre", ViewRect(0, 10, 200, 40), true, 1);
  for (int y = 0; y < 60; ++y)
    for (int x = 100; x < 200; ++x) ASSERT_EQ(cut.ink(x, y), full.ink(x, y)) << x << "," << y;
  EXPECT_EQ(cut.context.getClipRect().left, 100);  // clip as before

  // Three lines at a height of 12: 30 rows fit two, from the top; 40 rows fit
  // all three, centred.
  Target two(60, 60), three(60, 60);
  two.context.setFont(DefaultFont(), 12.0, 0);
  three.context.setFont(DefaultFont(), 12.0, 0);
  two.context.drawMultiLineString("a\nb\nc", ViewRect(0, 0, 60, 30), true, 0);
  three.context.drawMultiLineString("a\nb\nc", ViewRect(0, 0, 60, 40), true, 0);
  int f2, l2, f3, l3;
  two.inkRows(f2, l2);
  three.inkRows(f3, l3);
  EXPECT_LT(l2, 28);
  EXPECT_GT(l3, l2 + 6);
}

TEST(DrawContext, FontSizeZeroKeepsTheSizeSetLast) {
  Target a(20, 20), b(20, 20);
  a.context.setFont(DefaultFont(), 16.0, 0);
  b.context.setFont(DefaultFont(), 0.0, 0);
  EXPECT_EQ(b.context.getFontSize(), 16.0);
  EXPECT_EQ(b.g.fontHeight(), 16.0);
  DefaultFont()->setSize(12.0);
}
