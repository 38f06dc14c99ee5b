/*
 * Takes a CBitmap from PNG bytes in a resource pack to pixels on a surface, and through the ways a
 * load can fail. RampPng encodes each pixel's position in its colour, so a copy from the wrong
 * place shows as a wrong value, and Premul turns a source channel into the value expected after
 * drawing. The pack is opened only while the bitmaps are constructed and closed before they are
 * drawn.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <vector>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/tests/ContextTarget.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/graphics/ResourceArchive.h"
#include "gui_toolkit/graphics/ResourcePackWriter.h"

using namespace Gui;
using Bytes = std::vector<uint8_t>;
using GuiTest::Target;

namespace {

// An opaque 16 x 80 PNG whose pixel (x, y) is red x * 10, green y * 3.
Bytes RampPng() {
  PngRawImage s;
  s.width = 16;
  s.height = 80;
  s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (uint32_t y = 0; y < s.height; ++y)
    for (uint32_t x = 0; x < s.width; ++x) s.rows.insert(s.rows.end(), {uint8_t(x * 10), uint8_t(y * 3), 0, 255});
  Bytes png;
  EXPECT_TRUE(EncodePngRaw(s, png));
  return png;
}

// Scaling by 255 / 256 and rounding down takes one off any value but 0: 30 becomes 29.
uint8_t Premul(uint8_t c) { return uint8_t((c * 255) >> 8); }

}  // namespace

TEST(Bitmap, LoadsFromThePackAndCopiesTheAskedPart) {
  Bytes pack;
  std::string error;
  ASSERT_TRUE(ResourcePackWriter::Build({{"Ramp.png", RampPng()}}, pack, error));
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  CBitmap* bitmap = new CBitmap("ramp.png", false);
  CBitmap missing("Absent.png", false);
  ResourceArchive::close();
  ASSERT_EQ(bitmap->getWidth(), 16);
  ASSERT_EQ(bitmap->getHeight(), 80);
  EXPECT_EQ(missing.getWidth(), 0);

  Target t(40, 40);
  // The source point (0, 40) meets the top left corner of the rectangle, so the 10 x 20 pixels
  // shown come from source rows 40 to 59.
  bitmap->draw(&t.context, ViewRect(5, 5, 15, 25), ViewPoint(0, 40));
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) {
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
  // Half size in both directions. The settings above are deliberately not plain ones, so a
  // drawScaled that reset them instead of restoring them would be noticed.
  bitmap->drawScaled(&u.context, ViewRect(0, 0, 16, 80), ViewRect(0, 0, 8, 40), 200);
  EXPECT_EQ(u.g.getImageFilter(), kImageFilterHermite);
  EXPECT_EQ(u.g.getImageResample(), kResampleOnZoomOut);
  EXPECT_EQ(u.g.getBlendMode(), kCompOpScreen);
  EXPECT_EQ(u.g.getImageBlendColor().alpha, 4);
  EXPECT_TRUE(u.ink(3, 20));
  // The bitmap came from new and is given up through release, not delete.
  bitmap->release();
}

TEST(Bitmap, CreateAndFailedLoads) {
  CBitmap b;
  b.create(0, 0);
  EXPECT_EQ(b.getWidth(), 0);
  EXPECT_EQ(b.getHeight(), 0);
  // An empty bitmap still has a buffer one pixel wide behind its reported size of 0.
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
  // The flipped byte sits just ahead of the closing IEND chunk, late enough for rows to have been
  // decoded already.
  png[png.size() - 20] ^= 0x5A;
  PNGMemoryStream damaged(png.data(), uint32_t(png.size()));
  EXPECT_FALSE(b.loadFromStream(&damaged));
  EXPECT_EQ(b.getWidth(), 0);
  EXPECT_EQ(b.getPixelBuffer().pixels, nullptr);
  EXPECT_FALSE(b.loadFromStream(nullptr));
  EXPECT_FALSE(b.loadFromFile("/nonexistent.png"));
  Target t(20, 20);
  // Drawing the bitmap after its failed loads must leave the surface blank.
  b.draw(&t.context, ViewRect(0, 0, 20, 20), ViewPoint(0, 0));
  int first, last;
  EXPECT_EQ(t.inkRows(first, last), 0);
}
