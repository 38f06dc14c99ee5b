/*
 * Draws through contexts and bitmaps into plain memory and reads the pixels back. Target owns a
 * zeroed buffer, attaches a Graphics2D to it and lends that to a CDrawContext, so what a test
 * draws shows up as ink in the buffer. For the bitmap tests RampPng makes a picture whose colours
 * give away their position, which travels through a resource pack into a CBitmap and from there
 * onto a Target. The default font and the resource archive outlive a single test, so a test that
 * changes them has to leave them fit for the next.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/graphics/ResourceArchive.h"
#include "gui_toolkit/graphics/ResourcePackWriter.h"

using namespace Zazod;
using Bytes = std::vector<uint8_t>;

namespace {

// A surface lent to a context as a frame would lend its own.
struct Target {
  uint32_t w, h;
  Bytes pixels;
  Graphics2D g;
  // Must stay the last member: its initialiser calls Surface(this), which attaches g to pixels,
  // and members are built in the order they are declared. The lent surface points at this object's
  // own g, so a Target must not be copied or moved.
  CDrawContext context;
  Target(uint32_t width, uint32_t height)
      : w(width), h(height), pixels(size_t(width) * height * 4, 0), context(nullptr, Surface(this), nullptr, nullptr) {}
  static CDrawContext::FrameSurface Surface(Target* t) {
    t->g.attach(t->pixels.data(), t->w, t->h, int32_t(t->w * 4));
    return {ViewRect(0, 0, t->w, t->h), &t->g, nullptr, ViewPoint()};
  }
  // Four bytes a pixel in the order blue, green, red, alpha, rows from the top. The coordinates
  // are not checked against the surface.
  const uint8_t* at(int x, int y) const { return &pixels[size_t(y * int(w) + x) * 4]; }
  bool ink(int x, int y) const { return at(x, y)[3] != 0 || at(x, y)[0] || at(x, y)[1] || at(x, y)[2]; }
  // Returns how many rows hold ink, gaps not counted, and the first and last such row, or -1 for
  // both when the surface is blank.
  int inkRows(int& first, int& last) const {
    int n = 0;
    first = -1;
    last = -1;
    for (int y = 0; y < int(h); ++y) {
      bool any = false;
      for (int x = 0; x < int(w); ++x) any |= ink(x, y);
      if (any) {
        if (first < 0) first = y;
        last = y;
        ++n;
      }
    }
    return n;
  }
};

// An opaque 16 x 80 PNG whose pixel (x, y) is red x * 10, green y * 3.
Bytes RampPng() {
  PngRawImage s;
  s.width = 16;
  s.height = 80;
  s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x) s.rows.insert(s.rows.end(), {uint8_t(x * 10), uint8_t(y * 3), 0, 255});
  Bytes png;
  // EXPECT rather than ASSERT, because a gtest ASSERT can only stand in a function that returns
  // void.
  EXPECT_TRUE(EncodePngRaw(s, png));
  return png;
}

// What an opaque channel becomes once drawn: 150 * 255 >> 8 is 149, so any value but 0 comes out
// one lower.
uint8_t Premul(uint8_t c) { return uint8_t((c * 255) >> 8); }

}  // namespace

TEST(DrawContext, ShapesAreOffsetAndStyled) {
  Target t(40, 40);
  CDrawContext& c = t.context;
  c.offset = ViewPoint(5, 5);
  c.setFillColor(ColorRGBA(0, 255, 0, 255));
  // With the offset of 5 the rectangle covers 5 to 15 both ways. Its right and bottom edges are
  // exclusive, so 14 is the last inked column and row.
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
  // The offset brings y to 25.5, the middle of row 25, and x to 25..35, so pixel (30, 25) lies
  // halfway along the line.
  c.drawLine(20, 20.5, 30, 20.5);
  EXPECT_TRUE(t.ink(30, 25));
  // A point lands one row above its y.
  c.offset = ViewPoint(0, 0);
  c.drawPoint(2, 30, ColorRGBA(255, 0, 0, 255));
  EXPECT_TRUE(t.ink(2, 29));
  EXPECT_FALSE(t.ink(2, 30));
}

TEST(DrawContext, ModesClipsAndOwnSurface) {
  Target t(40, 40);
  t.context.setDrawMode(kDrawModeAdditive);
  EXPECT_EQ(t.g.getBlendMode(), kBlendAdd);
  t.context.setDrawMode(3);
  EXPECT_EQ(t.g.getBlendMode(), kBlendAlpha);

  // With no frame surface lent to it, the context makes one of its own, 1000 x 1000, with a clip
  // that covers all of it.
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
  // Only the columns inside the cut clip are compared. Had the text been centred in the visible
  // half, it would sit further right and the ink would differ.
  for (int y = 0; y < 60; ++y)
    for (int x = 100; x < 200; ++x) ASSERT_EQ(cut.ink(x, y), full.ink(x, y)) << x << "," << y;
  EXPECT_EQ(cut.context.getClipRect().left, 100);  // clip as before

  // Three lines at a height of 12: 30 rows fit two, from the top; 40 rows fit
  // all three, centred.
  Target two(60, 60), three(60, 60);
  two.context.setFont(DefaultFont(), 12.0, 0);
  three.context.setFont(DefaultFont(), 12.0, 0);
  // Three lines need 36 rows. In 30 rows only the first two are drawn, ending near row 24; in 40
  // rows the block starts about 2 rows down and the third line ends near row 38.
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
  // This context was never given a size. It gets 16 because the size is kept in the font object
  // that both contexts share.
  b.context.setFont(DefaultFont(), 0.0, 0);
  EXPECT_EQ(b.context.getFontSize(), 16.0);
  EXPECT_EQ(b.g.fontHeight(), 16.0);
  // Leaves the shared font at 12 instead of 16 for the tests that run after this one.
  DefaultFont()->setSize(12.0);
}

TEST(Bitmap, LoadsFromThePackAndCopiesTheAskedPart) {
  Bytes pack;
  std::string error;
  ASSERT_TRUE(ResourcePackWriter::Build({{"Ramp.png", RampPng()}}, pack, error));
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  // Stored as "Ramp.png" and asked for as "ramp.png", so the lookup must ignore case. The archive
  // is closed before the bitmap is used, which therefore has to hold its own pixels.
  CBitmap* bitmap = new CBitmap("ramp.png", false);
  CBitmap missing("Absent.png", false);
  ResourceArchive::close();
  ASSERT_EQ(bitmap->getWidth(), 16);
  ASSERT_EQ(bitmap->getHeight(), 80);
  EXPECT_EQ(missing.getWidth(), 0);

  Target t(40, 40);
  bitmap->draw(&t.context, ViewRect(5, 5, 15, 25), ViewPoint(0, 40));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) {
      // Target pixel (5 + x, 5 + y) shows source pixel (x, 40 + y). For x 3, y 2 that is red 30
      // and green 126, stored as 29 and 125.
      const uint8_t* p = t.at(5 + x, 5 + y);
      ASSERT_EQ(p[2], Premul(uint8_t(x * 10))) << x << "," << y;
      ASSERT_EQ(p[1], Premul(uint8_t((40 + y) * 3))) << x << "," << y;
    }
  EXPECT_FALSE(t.ink(15, 5));
  EXPECT_FALSE(t.ink(5, 25));

  // An empty narrowed clip draws nothing and keeps the clip.
  Target u(40, 40);
  u.context.setClipRect(ViewRect(10, 10, 11, 30));
  bitmap->draw(&u.context, ViewRect(0, 0, 16, 40), ViewPoint(0, 0));
  int first, last;
  EXPECT_EQ(u.inkRows(first, last), 0);
  EXPECT_EQ(u.context.getClipRect().right, 11);

  // Scaled drawing puts every image setting back.
  u.g.setImageFilter(kImageFilterHermite);
  u.g.setImageResample(kResampleOnZoomOut);
  u.g.setBlendMode(kCompOpScreen);
  u.g.setImageBlendColor(ColorRGBA(1, 2, 3, 4));
  u.context.setClipRect(ViewRect(0, 0, 40, 40));
  bitmap->drawScaled(&u.context, ViewRect(0, 0, 16, 80), ViewRect(0, 0, 8, 40), 200);
  EXPECT_EQ(u.g.getImageFilter(), kImageFilterHermite);
  EXPECT_EQ(u.g.getImageResample(), kResampleOnZoomOut);
  EXPECT_EQ(u.g.getBlendMode(), kCompOpScreen);
  EXPECT_EQ(u.g.getImageBlendColor().alpha, 4);
  EXPECT_TRUE(u.ink(3, 20));
  bitmap->release();
}

TEST(Bitmap, CreateAndFailedLoads) {
  CBitmap b;
  b.create(0, 0);
  EXPECT_EQ(b.getWidth(), 0);
  EXPECT_EQ(b.getHeight(), 0);
  // The reported size stays 0, but the buffer behind it is one pixel wide.
  EXPECT_EQ(b.getPixelBuffer().width, 1u);
  b.create(30, 20);
  EXPECT_EQ(b.getWidth(), 30);
  EXPECT_EQ(b.getPixelBuffer().height, 20u);
  // Drawing into the bitmap reaches its pixels.
  b.getDrawContext()->setFillColor(ColorRGBA(255, 255, 255, 255));
  b.getDrawContext()->drawRect(ViewRect(0, 0, 30, 20), kShapeFill);
  EXPECT_EQ(b.getPixelBuffer().firstRow[3], 255);

  // A damaged PNG: false, and the bitmap is left empty, not half decoded.
  Bytes png = RampPng();
  // A PNG ends with a 12-byte IEND chunk, so this byte belongs to the chunk before it, and a
  // decoder may have produced rows by the time it meets the damage.
  png[png.size() - 20] ^= 0x5A;
  PNGMemoryStream damaged(png.data(), uint32_t(png.size()));
  EXPECT_FALSE(b.loadFromStream(&damaged));
  // The 30 x 20 picture held before the failed load must be gone as well.
  EXPECT_EQ(b.getWidth(), 0);
  EXPECT_EQ(b.getPixelBuffer().pixels, nullptr);
  EXPECT_FALSE(b.loadFromStream(nullptr));
  EXPECT_FALSE(b.loadFromFile("/nonexistent.png"));
  Target t(20, 20);
  b.draw(&t.context, ViewRect(0, 0, 20, 20), ViewPoint(0, 0));
  int first, last;
  EXPECT_EQ(t.inkRows(first, last), 0);
}
