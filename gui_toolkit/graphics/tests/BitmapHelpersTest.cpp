// The platform bitmap's block layout and copies, and the drawing helpers.
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/OSBitmap.h"
#include "gui_toolkit/graphics/tests/Surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Reads a little-endian value at any alignment. The top byte is widened to unsigned first, since
// shifting an int of 128 or more by 24 would reach its sign bit.
uint32_t u32At(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
}  // namespace

TEST(PlatformBitmap, CreateSizesHeaderAndZeroPixels) {
  struct Case {
    uint32_t w, h, ew, eh;
  } cases[] = {{0, 0, 1, 1}, {3, 2, 3, 2}, {1100, 730, 1100, 730}, {0, 5, 1, 5}};
  // A zero width or height is raised to 1, each side on its own: 0 x 5 becomes 1 x 5. Rows carry
  // no padding, so the stride is the width times 4.
  for (auto c : cases) {
    Gui::CPlatformBitmap bmp;
    ASSERT_TRUE(bmp.create(c.w, c.h));
    EXPECT_EQ(bmp.getWidth(), c.ew);
    EXPECT_EQ(bmp.getHeight(), c.eh);
    EXPECT_EQ(bmp.getStride(), c.ew * 4);
    EXPECT_EQ(bmp.getByteSize(), c.ew * 4 * c.eh);
    EXPECT_EQ(bmp.getBitsPerPixel(), 32);
    // The block opens with a 40-byte header laid out like the Windows BITMAPINFOHEADER: its own
    // size, width, height, one plane, 32 bits, no compression and the byte size of the pixels,
    // which follow directly. The positive height means that rows are stored bottom-up.
    const uint8_t* h = bmp.getBlock();
    EXPECT_EQ(u32At(h), 40u);
    EXPECT_EQ(u32At(h + 4), c.ew);
    EXPECT_EQ(u32At(h + 8), c.eh);
    EXPECT_EQ(h[12] | (h[13] << 8), 1);
    EXPECT_EQ(h[14] | (h[15] << 8), 32);
    EXPECT_EQ(u32At(h + 16), 0u);
    EXPECT_EQ(u32At(h + 20), bmp.getByteSize());
    EXPECT_EQ(bmp.getPixels(), h + 40);
    for (uint32_t i = 0; i < bmp.getByteSize(); ++i) ASSERT_EQ(bmp.getPixels()[i], 0);
  }
}

TEST(PlatformBitmap, OversizeRequestsFailInsteadOfUnderAllocating) {
  // 0x40000001 x 4 wraps a 32-bit product to 4 bytes.
  const uint32_t sizes[][2] = {{0x40000001u, 1}, {65536, 65536}, {kMaxSurfaceDimension + 1, 1}};
  // 65536 x 65536 x 4 is 2^34, which wraps to 0 in 32 bits, so the size must be checked before it
  // is cut down. The last entry fails on the dimension limit alone.
  for (auto s : sizes) {
    Gui::CPlatformBitmap bmp;
    EXPECT_FALSE(bmp.create(s[0], s[1]));
    EXPECT_EQ(bmp.getPixels(), nullptr);
    EXPECT_EQ(bmp.getByteSize(), 0u);
    // With no pixels to copy, draw has to return before it uses the device pointer.
    bmp.draw(nullptr, nullptr, nullptr);
  }
}

TEST(PlatformBitmap, RecreateReleasesAndClearsAndFreeKeepsSizes) {
  Gui::CPlatformBitmap bmp;
  ASSERT_TRUE(bmp.create(4, 4));
  std::memset(bmp.getPixels(), 0x7F, bmp.getByteSize());
  // Both sizes take 64 bytes, so a block that was reused without clearing would still show 0x7F.
  ASSERT_TRUE(bmp.create(8, 2));
  for (uint32_t i = 0; i < bmp.getByteSize(); ++i) ASSERT_EQ(bmp.getPixels()[i], 0);
  bmp.free();
  EXPECT_EQ(bmp.getPixels(), nullptr);
  EXPECT_EQ(bmp.getWidth(), 8u);
}

TEST(PlatformBitmap, GraphicsRowZeroIsTheTopRowStoredLast) {
  Gui::CPlatformBitmap bmp;
  ASSERT_TRUE(bmp.create(2, 3));
  Graphics2D g;
  // The negative stride makes row 0 the last one in memory, here 2 x 8 = 16 bytes in. The same
  // address must come back from topDownBuffer.
  g.attach(bmp.getPixels(), 2, 3, -int32_t(bmp.getStride()));
  g.blendPixel(0, 0, ColorRGBA(1, 2, 3, 255));
  const uint8_t* lastRowInMemory = bmp.getPixels() + 2 * bmp.getStride();
  EXPECT_EQ(lastRowInMemory[0], 3);
  EXPECT_EQ(lastRowInMemory[2], 1);
  EXPECT_EQ(bmp.topDownBuffer().firstRow, lastRowInMemory);
}

TEST(PlatformBitmap, AdoptedPixelsAreTopDownAndUnfitBuffersAreRefused) {
  std::vector<uint8_t> memory(size_t(3) * 2 * 4 + 8, 0);
  Gui::CPlatformBitmap bmp;
  // Rows 16 bytes apart (4 bytes of padding), the top row first.
  ASSERT_TRUE(bmp.adopt(PixelBuffer::make(memory.data(), 3, 2, 16)));
  EXPECT_TRUE(bmp.adopted());
  EXPECT_EQ(bmp.getBlock(), nullptr);
  const PixelBuffer top = bmp.topDownBuffer();
  EXPECT_EQ(top.firstRow, memory.data());
  EXPECT_EQ(top.stride, 16);
  Graphics2D g;
  g.attachImage(top);
  g.blendPixel(2, 1, ColorRGBA(1, 2, 3, 255));
  // Row 1 starts at byte 16 and pixel 2 lies 8 bytes further. The colour went in as red 1, green
  // 2, blue 3 and is stored blue first.
  EXPECT_EQ(memory[16 + 8], 3);  // blue of (2, 1)
  Surface screen(3, 2);
  PixelBuffer dc = screen.buffer();
  bmp.draw(&dc, nullptr, nullptr);
  EXPECT_EQ(screen.pixel(2, 1), (Px{3, 2, 1, 255}));
  bmp.free();
  EXPECT_FALSE(bmp.adopted());
  EXPECT_EQ(bmp.getPixels(), nullptr);
  EXPECT_EQ(memory[16 + 8], 3) << "free leaves the owner's memory alone";

  const PixelBuffer unfit[] = {
      PixelBuffer::make(nullptr, 3, 2, 12),                                    // no memory
      PixelBuffer::make(memory.data(), 3, 2, 8),                               // rows overlap
      PixelBuffer::make(memory.data(), 3, 2, -12),                             // bottom-up
      PixelBuffer::make(memory.data(), kMaxSurfaceDimension + 1, 1, 1 << 20),  // too wide
      PixelBuffer::make(memory.data(), 1, kMaxSurfaceDimension, 1 << 30),      // size past 32 bits
  };
  // The vector holds only 32 bytes while some entries claim far more, so adopt has to refuse from
  // the numbers alone, without reading a pixel. A refusal leaves the bitmap empty.
  for (const PixelBuffer& b : unfit) {
    EXPECT_FALSE(bmp.adopt(b));
    EXPECT_EQ(bmp.getPixels(), nullptr);
    EXPECT_FALSE(bmp.adopted());
  }
}

TEST(PlatformBitmap, DrawCopiesUnscaledOrScalesAndClips) {
  Gui::CPlatformBitmap bmp;
  ASSERT_TRUE(bmp.create(4, 2));
  Graphics2D g;
  PixelBuffer top = bmp.topDownBuffer();
  g.attachImage(top);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) g.blendPixel(x, y, ColorRGBA(uint8_t(x * 60), uint8_t(y * 100), 0, 255));

  Surface screen(8, 4);
  PixelBuffer dc = screen.buffer();
  bmp.draw(&dc, nullptr, nullptr);
  // Px lists blue, green, red, alpha, so source pixel (3, 1) with red 180 and green 100 reads {0,
  // 100, 180, 255}.
  EXPECT_EQ(screen.pixel(3, 1), (Px{0, 100, 180, 255}));
  EXPECT_EQ(screen.pixel(4, 0).a, 0);

  // A part, moved.
  Surface part(8, 4);
  PixelBuffer pdc = part.buffer();
  const ViewRect src(1, 0, 3, 2), dst(5, 2, 7, 4);
  // The destination comes before the source. Both are 2 x 2, so nothing is scaled: (5, 2) gets
  // source (1, 0) and (6, 3) gets source (2, 1).
  bmp.draw(&pdc, &dst, &src);
  EXPECT_EQ(part.pixel(5, 2), (Px{0, 0, 60, 255}));
  EXPECT_EQ(part.pixel(6, 3), (Px{0, 100, 120, 255}));
  EXPECT_EQ(part.pixel(4, 2).a, 0);

  // Twice as large: each source pixel fills a 2 x 2 block.
  Surface big(8, 4);
  PixelBuffer bdc = big.buffer();
  const ViewRect whole(0, 0, 8, 4);
  bmp.draw(&bdc, &whole, nullptr);
  EXPECT_EQ(big.pixel(6, 2), (Px{0, 100, 180, 255}));
  EXPECT_EQ(big.pixel(7, 3), (Px{0, 100, 180, 255}));
  // Half as large: a 2 x 2 average.
  Surface small(2, 1);
  PixelBuffer sdc = small.buffer();
  const ViewRect half(0, 0, 2, 1);
  bmp.draw(&sdc, &half, nullptr);
  // The mean of source columns 0 and 1 over both rows: red (0 + 60 + 0 + 60) / 4 = 30, green (0 +
  // 0 + 100 + 100) / 4 = 50.
  EXPECT_EQ(small.pixel(0, 0), (Px{0, 50, 30, 255}));
  // Destinations partly or wholly outside the device are cut.
  const ViewRect off(-3, -1, 1, 1), far(1e12, 0, 2e12, 4), nan(NAN, 0, 4, 4);
  // Only the bottom right source pixel falls on the device here, at (0, 0). Converting 1e12 or NaN
  // to a 32-bit int is undefined, so the next two must be sorted out while still floating point.
  bmp.draw(&dc, &off, nullptr);
  bmp.draw(&dc, &far, nullptr);
  bmp.draw(&dc, &nan, nullptr);
}

TEST(DrawingHelpers, ElapsedFractionSteps) {
  struct Case {
    uint32_t last, now;
    float t, expected;
  } cases[] = {
      {1000, 1180, 6, 0.5f}, {1000, 2000, 6, 1.0f},
      {1180, 1180, 6, 0.0f}, {4294967290u, 10, 1, 16.0f / 60.0f},  // across the counter's wrap
      {2000, 1000, 6, 0.0f},                                       // clock went back
      {5, 5, 0, 0.0f},
  };
  // The fraction is the elapsed milliseconds over 60 * t, capped at 1: 180 / 360 gives 0.5. Across
  // the wrap, 4294967290 to 10 is 16 ms. The stored time moves to now in each case, even when the
  // clock went back, so the next step starts from there.
  for (auto c : cases) {
    uint32_t last = c.last;
    EXPECT_FLOAT_EQ(ElapsedFractionAt(&last, c.t, c.now), c.expected) << c.last << " -> " << c.now;
    EXPECT_EQ(last, c.now);
  }
  uint32_t last = GetTickCountMs();
  // A t of 1000 stands for 60000 ms, so the bound of 0.01 leaves the two clock readings up to 600
  // ms apart.
  const float f = ElapsedFraction(&last, 1000);
  EXPECT_GE(f, 0.0f);
  EXPECT_LT(f, 0.01f);
}

TEST(DrawingHelpers, SkewCurve) {
  struct Case {
    float x, k, expected;
  } cases[] = {{0.5f, 0, 0.5f}, {0.5f, 1, 0.33333331f}, {0.5f, -1, 0.66666669f}, {0, 3, 0}, {1, 3, 1},
               {0, -3, 0},      {1, -0.5f, 1},          {0.25f, 0, 0.25f}};
  // The ends 0 and 1 stay put for either sign of k, and k 0 changes nothing. A positive k pulls
  // the middle down, a negative one lifts it by as much: 1/3 against 2/3.
  for (auto c : cases) EXPECT_FLOAT_EQ(ApplySkew(c.x, c.k), c.expected) << c.x << " " << c.k;
}

TEST(DrawingHelpers, PremultiplyToOpaque) {
  struct Case {
    ColorRGBA in, out;
  } cases[] = {{{200, 100, 50, 128}, {100, 50, 25, 255}},
               {{255, 255, 255, 0}, {0, 0, 0, 255}},
               {{10, 20, 30, 255}, {10, 20, 30, 255}}};
  // Full alpha must keep 10 as 10, where a plain * 255 >> 8 would give 9.
  for (auto c : cases) {
    ColorRGBA out;
    EXPECT_EQ(PremultiplyToOpaque(&out, &c.in), &out);
    EXPECT_EQ(out, c.out);
    ColorRGBA same = c.in;
    // Input and output may be the same object, so the alpha has to be used before it is
    // overwritten with 255.
    PremultiplyToOpaque(&same, &same);
    EXPECT_EQ(same, c.out);
  }
}

TEST(PathPainter, OffsetsNarrowingSharedPathAndFillRule) {
  Surface s(40, 40);
  PathPainter p(s.g, 10, 20);
  p.moveTo(0, 0);
  p.lineToPoint(ViewPoint(0.1, 5));
  double x, y;
  s.g.path().vertex(1, &x, &y);
  // The coordinate is narrowed to float before the offset is added, so the expected value is built
  // from 0.1f, not 0.1.
  EXPECT_EQ(x, double(0.1f) + 10);
  EXPECT_EQ(y, 25);

  // A second painter resets the first one's outline.
  PathPainter q(s.g, 0, 0);
  // The outline lives in the graphics object, not in the painter, so two painters on one surface
  // cannot build outlines side by side.
  EXPECT_EQ(s.g.path().total_vertices(), 0u);

  // Even-odd while drawing, the previous rule afterwards.
  for (bool before : {false, true}) {
    Surface t(30, 30);
    t.g.setEvenOddFill(before);
    PathPainter r(t.g, 0, 0);
    r.setFillColor(kColorWhite);
    r.setLineColor(ColorRGBA(0, 0, 0, 0));
    for (float o : {0.0f, 10.0f}) {
      r.moveTo(2 + o, 2 + o);
      r.lineTo(18 + o, 2 + o);
      r.lineTo(18 + o, 18 + o);
      r.lineTo(2 + o, 18 + o);
      r.closePath();
    }
    r.draw(kShapeFill);
    // The squares 2..18 and 12..28 overlap in 12..18. Pixel (15, 15) is covered twice, which
    // even-odd leaves empty, whatever rule was set before.
    EXPECT_EQ(t.pixel(15, 15).a, 0);
    EXPECT_EQ(t.g.isEvenOddFill(), before);
    // The outline stays for a stroke.
    r.setLineColor(kColorRed);
    r.setLineWidth(2);
    r.draw(kShapeStroke);
    // The top edge of the first square lies at y 2; two pixels wide, it covers rows 1 and 2 fully.
    EXPECT_EQ(t.pixel(10, 2), (Px{0, 0, 255, 255}));
  }
}

TEST(PathPainter, GradientInContextCoordinates) {
  Surface s(20, 10);
  PathPainter p(s.g, 10, 0);
  // The painter's offset moves the gradient to surface x 10..20 and the outline below to 0..20.
  // Pixel 19 is then about 95 % of the way to white.
  p.setLinearGradient(ViewPoint(0, 0), ViewPoint(10, 0), kColorBlack, kColorWhite, 1.0f);
  EXPECT_TRUE(s.g.isGradientFill());
  p.moveTo(-10, 0);
  p.lineTo(10, 0);
  p.lineTo(10, 10);
  p.lineTo(-10, 10);
  p.closePath();
  p.draw(kShapeFill);
  EXPECT_EQ(s.pixel(5, 5), (Px{0, 0, 0, 255}));  // before the start at x 10
  EXPECT_EQ(s.pixel(19, 5).r > 230, true);       // near the end
}

TEST(PathPainter, TakesTheDrawContextsOffsetAndGraphics) {
  Gui::CDrawContext context(nullptr, nullptr, nullptr);
  ASSERT_NE(context.getGraphics(), nullptr);
  // Set before the painter is built from the context, so that (1, 2) lands at (6, 9).
  context.offset = ViewPoint(5, 7);
  PathPainter p(context);
  p.moveTo(1, 2);
  double x, y;
  context.getGraphics()->path().vertex(0, &x, &y);
  EXPECT_EQ(x, 6);
  EXPECT_EQ(y, 9);
}
