// The surface: attaching, clipping, clearing, master alpha, plain alpha
// blending of single pixels and paths, fill rules, and hostile coordinates.
#include "gui_toolkit/graphics/tests/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kInff = std::numeric_limits<float>::infinity();
constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();
}  // namespace

TEST(Graphics2DState, FreshObjectDrawsNothingAndHasDocumentedDefaults) {
  Graphics2D g;
  EXPECT_EQ(g.width(), 0u);
  EXPECT_EQ(g.getBlendMode(), kBlendAlpha);
  EXPECT_EQ(g.getFillColor(), ColorRGBA(255, 255, 255, 255));
  EXPECT_EQ(g.getLineColor(), ColorRGBA(0, 0, 0, 255));
  EXPECT_EQ(g.getImageBlendColor(), ColorRGBA(0, 0, 0, 0));
  EXPECT_EQ(g.getImageFilter(), kImageFilterNone);
  EXPECT_EQ(g.gradientD2(), 100.0);
  const agg::rect_i cb = g.rendererClipBox();
  EXPECT_GT(cb.x1, cb.x2);  // empty
  // Without an attached buffer these three calls have nowhere to draw. Nothing is asserted after
  // them; the test passes if they return.
  g.rectangle(0, 0, 10, 10);
  g.blendPixel(0, 0, kColorRed);
  g.clearAll(1, 2, 3, 4);
}

TEST(Graphics2DState, AttachResetsDrawingStateButKeepsPathAndFillRule) {
  Surface s(8, 4);
  s.g.setMasterAlpha(0.5);
  s.g.setBlendMode(kBlendAdd);
  s.g.setLineWidth(3);
  s.g.setEvenOddFill(true);
  s.g.moveTo(1, 1);
  s.g.lineTo(2, 2);
  s.g.setImageBlendColor(ColorRGBA(1, 2, 3, 4));
  // The second attach uses the same memory and size, so the differences checked below come from
  // the reset alone. The stride is 8 pixels * 4 bytes = 32.
  s.g.attach(s.mem.data(), 8, 4, 32);
  // Colours are scaled with the master alpha in force when attach starts.
  EXPECT_EQ(s.g.getFillColor(), ColorRGBA(255, 255, 255, 127));
  EXPECT_EQ(s.g.getLineColor(), ColorRGBA(0, 0, 0, 127));
  EXPECT_EQ(s.g.getMasterAlpha(), 1.0);
  EXPECT_EQ(s.g.getBlendMode(), kBlendAlpha);
  EXPECT_EQ(s.g.getLineWidth(), 1.0);
  EXPECT_EQ(s.g.getImageFilter(), kImageFilterBilinear);
  EXPECT_EQ(s.g.getImageResample(), kResampleNever);
  EXPECT_EQ(s.g.getImageBlendColor(), ColorRGBA(1, 2, 3, 4));
  EXPECT_TRUE(s.g.isEvenOddFill());
  EXPECT_EQ(s.g.path().total_vertices(), 2u);
  EXPECT_TRUE(s.g.flipsGlyphOutlines());
  EXPECT_EQ(s.g.textState().alignV, 1);
  double x1, y1, x2, y2;
  s.g.getClipBox(x1, y1, x2, y2);
  EXPECT_EQ(x2, 8.0);
  EXPECT_EQ(y2, 4.0);
  // This box counts in thirds of a pixel: the last column is 7, and 7 * 3 = 21.
  EXPECT_EQ(s.g.subpixelClipBox().x2, 21);
}

TEST(Graphics2DState, NegativeStrideMakesRowZeroTheLastRowInMemory) {
  std::vector<uint8_t> mem(4 * 3 * 4, 0);
  Graphics2D g;
  // The pointer is still the start of the block, not the start of row 0. With three rows of 16
  // bytes, attach has to place row 0 at byte 32 itself.
  g.attach(mem.data(), 4, 3, -16);
  g.blendPixel(1, 0, ColorRGBA(10, 20, 30, 255));
  // Row 0 begins at 2 * 16 and pixel 1 is 4 bytes further on. The bytes there read blue, green,
  // red, alpha, hence 30, 20, 10, 255.
  const uint8_t* p = mem.data() + 2 * 16 + 4;
  EXPECT_EQ(p[0], 30);
  EXPECT_EQ(p[1], 20);
  EXPECT_EQ(p[2], 10);
  EXPECT_EQ(p[3], 255);
}

TEST(Graphics2DState, UnusableBuffersAreAttachedAsEmpty) {
  // The 64 bytes are just enough for a 4 x 4 surface. The 0xAA pattern shows up a stray write,
  // including the zeros that clearAll would store.
  std::vector<uint8_t> mem(64, 0xAA);
  struct Case {
    uint8_t* px;
    uint32_t w, h;
    // A 4 pixel row needs 16 bytes, so a stride of 8 overlaps. For the 20000 pixel row 80000 is
    // the matching stride, which leaves the width as the only reason to refuse it.
    int32_t stride;
  } cases[] = {
      {nullptr, 4, 4, 16},
      {mem.data(), 4, 4, 8},          // rows overlap
      {mem.data(), 20000, 1, 80000},  // beyond the size cap
      {mem.data(), 0, 4, 16},
  };
  for (const auto& c : cases) {
    Graphics2D g;
    g.attach(c.px, c.w, c.h, c.stride);
    EXPECT_EQ(g.width(), 0u);
    g.clearAll(0, 0, 0, 0);
    g.rectangle(0, 0, 4, 4);
    g.blendPixel(0, 0, kColorRed);
  }
  for (uint8_t b : mem) EXPECT_EQ(b, 0xAA);
}

TEST(Graphics2DState, ClearAllScalesAlphaOnceAndIgnoresClip) {
  Surface s(5, 3);
  // This box leaves out most of the surface, so a clearAll that obeyed it would fail at the
  // corners.
  s.g.setClipBox(1, 1, 2, 2);
  s.g.setMasterAlpha(0.5);
  // Only alpha is scaled: 40 * 0.5 = 20, while the colours are stored as given. Scaling twice
  // would leave 10.
  s.g.clearAll(10, 20, 30, 40);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(s.pixel(x, y), (Px{30, 20, 10, 20}));
  // 0x128 is 296, whose low 8 bits are 40, and the master alpha then makes it 20. Masking has to
  // come before scaling, since 296 * 0.5 would give 148.
  s.g.clearAll(0x10A, 0x114, 0x11E, 0x128);  // low 8 bits of each
  EXPECT_EQ(s.pixel(4, 2), (Px{30, 20, 10, 20}));
}

TEST(Graphics2DState, MasterAlphaScalesColoursWhenGiven) {
  struct Case {
    double master;
    int a;
    // The product is cut, not rounded: 255 * 0.5 is stored as 127. In the 2.0 case 200 * 2 = 400,
    // and 400 - 256 = 144. A NaN or infinite product is stored as 0.
    int stored;
  } cases[] = {
      {0.5, 255, 127}, {1.0, 255, 255}, {0.0, 255, 0},
      {0.25, 100, 25}, {2.0, 200, 144},  // 400 with its low 8 bits kept
      {kNaN, 255, 0},  {kInf, 10, 0},
  };
  for (auto c : cases) {
    Graphics2D g;
    g.setMasterAlpha(c.master);
    g.setFillColorRGBA(255, 0, 0, uint32_t(c.a));
    g.setLineColor(ColorRGBA(0, 0, 255, uint8_t(c.a)));
    EXPECT_EQ(g.getFillColor().alpha, c.stored) << c.master;
    EXPECT_EQ(g.getLineColor().alpha, c.stored) << c.master;
    // The scaling happens once, inside the colour setter. A later change of master alpha leaves
    // stored colours alone, so callers must set the master alpha before the colours it is meant to
    // affect.
    g.setMasterAlpha(1.0);
    EXPECT_EQ(g.getFillColor().alpha, c.stored);
  }
  Graphics2D g;
  g.setMasterAlpha(0.5);
  g.noFill();
  g.noLine();
  EXPECT_EQ(g.getFillColor(), ColorRGBA(0, 0, 0, 0));
  EXPECT_EQ(g.getLineColor(), ColorRGBA(0, 0, 0, 0));
}

TEST(Graphics2DState, ClipBoxTruncatesForRenderersAndCutsGeometryExactly) {
  Surface s(32, 24);
  // One call yields two clips. Renderers get whole pixels, cut to (10, 5, 20, 15) with both ends
  // included, while path geometry is cut at the fractional edges and leaves partly covered border
  // pixels.
  s.g.setClipBox(10.7, 5.2, 20.9, 15.0);
  const agg::rect_i cb = s.g.rendererClipBox();
  EXPECT_EQ(cb.x1, 10);
  EXPECT_EQ(cb.y1, 5);
  EXPECT_EQ(cb.x2, 20);
  EXPECT_EQ(cb.y2, 15);
  s.paintRect(0, 0, 32, 24, ColorRGBA(255, 255, 255, 255));
  // Plain alpha over transparent black: red = 255 * coverage (>> 8 rule).
  struct Case {
    int x, y;
    // Column 10 is covered from 10.7 to 11, so 0.3 * 255 is about 76. Column 20 is covered up to
    // 20.9, giving about 230, and row 5 from 5.2, giving 204. Row 15 gets nothing because the
    // geometry ends at exactly 15.0.
    int r;
  } cases[] = {
      {9, 10, 0}, {10, 10, 76}, {11, 10, 255}, {20, 10, 230}, {21, 10, 0},
      {15, 4, 0}, {15, 5, 204}, {15, 14, 255}, {15, 15, 0},
  };
  for (auto c : cases) EXPECT_NEAR(s.pixel(c.x, c.y).r, c.r, 1) << c.x << "," << c.y;
  // Single pixels pass on column 20 and row 15 (inclusive box).
  s.g.blendPixel(20.5, 15.5, ColorRGBA(0, 0, 255, 255));
  EXPECT_EQ(s.pixel(20, 15), (Px{255, 0, 0, 255}));
  s.g.blendPixel(21.5, 15.5, ColorRGBA(0, 0, 255, 255));
  EXPECT_EQ(s.pixel(21, 15), (Px{0, 0, 0, 0}));
}

TEST(Graphics2DState, ClipBoxIsNormalisedAndOutsideBoxesLetNothingThrough) {
  Surface s(16, 16);
  // The corners are given in reverse and come back sorted, 4 before 12.
  s.g.setClipBox(12, 12, 4, 4);
  const agg::rect_i cb = s.g.rendererClipBox();
  EXPECT_EQ(cb.x1, 4);
  EXPECT_EQ(cb.x2, 12);
  struct Case {
    double x1, y1, x2, y2;
  } outside[] = {{20, 20, 30, 30}, {-10, -10, -1, -1}, {kNaN, kNaN, kNaN, kNaN}, {-kInf, 30, kInf, 40}};
  for (auto c : outside) {
    // Each box starts from an empty surface, so ink from one case cannot be blamed on the next.
    s.fillAll({0, 0, 0, 0});
    s.g.setClipBox(c.x1, c.y1, c.x2, c.y2);
    // The rectangle overhangs the surface on each side, so only the clip box can keep it from
    // painting.
    s.paintRect(-5, -5, 40, 40, kColorWhite);
    // The inclusive box (0, 0, 0, 0) still admits pixel (0, 0), so the probe goes to (1, 1), which
    // it shuts out.
    s.g.blendPixel(1, 1, kColorWhite);  // a NaN box counts as (0, 0, 0, 0)
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(s.pixel(x, y).a, 0) << c.x1;
  }
}

TEST(Graphics2DState, BlendPixelPlainAlphaRule) {
  struct Case {
    Px dst;
    // Here the order is red, green, blue, alpha, whereas dst and expected are in memory order. In
    // the first case red already matches the white destination and stays 255, while blue and green
    // move by (-255 * 25) >> 8 = -25 to 230.
    ColorRGBA c;
    double master;
    double x, y;
    int px, py;
    Px expected;
  } cases[] = {
      // alpha counts twice: cover 80, effective (80 * 81) >> 8 = 25
      {{255, 255, 255, 255}, {255, 0, 0, 80}, 1.0, 0.5, 0.5, 0, 0, {230, 230, 255, 255}},
      // alpha 255 replaces the pixel
      {{1, 2, 3, 4}, {9, 8, 7, 255}, 1.0, 1.2, 0.0, 1, 0, {7, 8, 9, 255}},
      // truncation toward zero: (-0.5, 3.9) lands on (0, 3)
      {{0, 0, 0, 0}, {0, 0, 255, 255}, 1.0, -0.5, 3.9, 0, 3, {255, 0, 0, 255}},
      // master alpha 0.5: cover 127, effective (255 * 128) >> 8 = 127, then
      // 255 * 127 >> 8 = 126 (a shift, not a division by 255)
      {{0, 0, 0, 255}, {0, 255, 0, 255}, 0.5, 2, 2, 2, 2, {0, 126, 0, 255}},
      // alpha 0: nothing
      {{5, 6, 7, 8}, {255, 255, 255, 0}, 1.0, 3, 3, 3, 3, {5, 6, 7, 8}},
      // alpha 128 twice: effective (128 * 129) >> 8 = 64; destination alpha 64 + 0 - 0
      {{0, 0, 0, 0}, {255, 255, 255, 128}, 1.0, 1, 1, 1, 1, {63, 63, 63, 64}},
  };
  for (const auto& c : cases) {
    Surface s(4, 4);
    s.set(c.px, c.py, c.dst);
    // blendPixel takes its colour as an argument, so the master alpha is applied during the call.
    // That is why alpha 255 at master 0.5 no longer replaces the pixel but blends with cover 127.
    s.g.setMasterAlpha(c.master);
    s.g.setBlendMode(kBlendAdd);  // single pixels always blend plain alpha
    s.g.blendPixel(c.x, c.y, c.c);
    EXPECT_EQ(s.pixel(c.px, c.py), c.expected) << c.x << "," << c.y;
  }
}

TEST(Graphics2DState, BlendPixelDropsNonFiniteAndHugePositions) {
  Surface s(4, 4);
  // Finite values are here too because they do not fit a 32-bit int. 4294967296 is 2^32, which
  // would wrap round to 0 and hit a real pixel if it were simply narrowed.
  const double bad[] = {kNaN, kInf, -kInf, 1e300, -3e9, 4294967296.0};
  for (double v : bad) {
    // Each value is tried once as x and once as y, with the other coordinate on the surface, so
    // both need their own check.
    s.g.blendPixel(v, 1, kColorWhite);
    s.g.blendPixel(1, v, kColorWhite);
  }
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(s.pixel(x, y).a, 0);
}

// The plotter gives blendPixel's bits, one point at a time and in runs:
// positions at and across the clip's edges, truncation toward zero,
// positions no int holds, repeated hits on one pixel, partly transparent
// destinations, master alpha, colours the rule treats apart (alpha 0 and
// 255), empty and partial clip boxes and rows stored bottom up.
TEST(Graphics2DState, PixelPlotterBlendsWhatBlendPixelBlends) {
  // Each of the 29 values is paired with each other one and with itself, which makes 841 points
  // per surface. The repeated 2.5 and the values that truncate alike give several hits on one
  // pixel.
  const float positions[] = {-3.0f, -1.0f, -0.999f, -0.5f, -0.0f, 0.0f,   0.25f, 0.9999f, 1.0f,  1.5f,
                             2.0f,  2.5f,  2.999f,  3.0f,  3.5f,  4.999f, 5.0f,  5.5f,    6.99f, 7.0f,
                             7.5f,  1e10f, -3e9f,   kNaNf, kInff, -kInff, 2.5f,  2.5f,    0.0f};
  struct Box {
    // In turn: the whole surface, a part of it, a box wholly outside, and one with its corners
    // reversed.
    double x1, y1, x2, y2;
  } boxes[] = {{0, 0, 7, 5}, {2, 1, 5, 4}, {20, 20, 30, 30}, {5, 4, 3, 2}};
  const ColorRGBA colours[] = {{255, 164, 27, 80}, {9, 8, 7, 255}, {1, 2, 3, 0}, {200, 100, 50, 128}};
  for (int32_t stride : {28, -28})
    for (double master : {1.0, 0.5})
      for (const Box& box : boxes)
        for (ColorRGBA c : colours) {
          std::vector<uint8_t> want(7 * 5 * 4), one(want.size()), runs(want.size());
          // The pattern gives neighbouring bytes, alpha included, different values, so a write to
          // the wrong pixel or channel is likely to show.
          for (size_t i = 0; i < want.size(); ++i) want[i] = uint8_t(i * 37 % 251);
          // All three buffers must start out equal, since the final comparison covers every byte
          // and not just the pixels hit.
          one = runs = want;
          auto surface = [&](std::vector<uint8_t>& mem, Graphics2D& g) {
            g.attach(mem.data(), 7, 5, stride);
            g.setMasterAlpha(master);
            // The clip box and master alpha are set before the plotters are made, so the plotters
            // are built from the same state that blendPixel works with.
            g.setClipBox(box.x1, box.y1, box.x2, box.y2);
          };
          Graphics2D gw, g1, gr;
          surface(want, gw);
          surface(one, g1);
          surface(runs, gr);
          const PixelPlotter single = g1.pixelPlotter(c), run = gr.pixelPlotter(c);
          std::vector<float> xs, ys;
          for (float y : positions)
            for (float x : positions) {
              // The order of points matters because each blend reads the result of the one before.
              // All three routes therefore take x within y, and widening a float to double changes
              // no position.
              gw.blendPixel(double(x), double(y), c);
              single.plot(double(x), double(y));
              xs.push_back(x);
              ys.push_back(y);
            }
          // The whole list goes in as one call, so the points outside the clip and the NaNs sit in
          // the middle of the run.
          run.plotPoints(xs.data(), ys.data(), int32_t(xs.size()));
          const std::string where = "stride " + std::to_string(stride) + " master " + std::to_string(master) + " box " +
                                    std::to_string(box.x1) + " alpha " + std::to_string(c.alpha);
          ASSERT_EQ(one, want) << where;
          ASSERT_EQ(runs, want) << where;
        }
}

TEST(Graphics2DState, AlignPointMovesToPixelCentres) {
  struct Case {
    // The result is floor(v) + 0.5, not truncation: -0.2 lies in pixel -1, whose centre is -0.5,
    // and -3.0 gives -2.5. A value already on a centre, such as 5.5, stays put.
    double x, y, ex, ey;
  } cases[] = {{3.2, 7.9, 3.5, 7.5}, {-0.2, 0.0, -0.5, 0.5}, {5.5, 5.5, 5.5, 5.5}, {10.0, -3.0, 10.5, -2.5}};
  Surface s(2, 2);
  for (auto c : cases) {
    double x = c.x, y = c.y;
    s.g.alignPoint(x, y);
    EXPECT_DOUBLE_EQ(x, c.ex);
    EXPECT_DOUBLE_EQ(y, c.ey);
  }
}

TEST(Graphics2DPath, DrawModesAndTheirTests) {
  struct Case {
    int mode;
    // kPathFillWithLineColor draws the centre with the fill turned off, so it depends on the line
    // colour alone. Modes 5 and -1 match no draw mode and paint nothing, even with both colours
    // on.
    bool fillOn, lineOn;
    double width;
    bool centreDrawn, edgeDrawn;
  } cases[] = {
      {kPathFill, true, true, 2, true, true},  // the fill reaches the edge pixel halfway
      {kPathFill, false, true, 2, false, false},
      {kPathStroke, true, true, 2, false, true},
      {kPathStroke, true, true, 0, false, false},
      {kPathStroke, true, true, kNaN, false, false},
      {kPathStroke, true, false, 2, false, false},
      {kPathFillAndStroke, true, true, 2, true, true},
      {kPathFillWithLineColor, false, true, 2, true, true},
      {5, true, true, 2, false, false},
      {-1, true, true, 2, false, false},
  };
  for (auto c : cases) {
    Surface s(20, 20);
    if (c.fillOn)
      s.g.setFillColor(kColorRed);
    else
      s.g.noFill();
    if (c.lineOn)
      s.g.setLineColor(kColorBlue);
    else
      s.g.noLine();
    // A width of 2 on the edge y = 4 covers y from 3 to 5, which takes in row 4. A width of 0 or
    // NaN gives no stroke at all.
    s.g.setLineWidth(c.width);
    s.g.resetPath();
    s.g.moveTo(4, 4);
    s.g.lineTo(16, 4);
    s.g.lineTo(16, 16);
    s.g.lineTo(4, 16);
    s.g.closePolygon();
    s.g.drawPath(c.mode);
    EXPECT_EQ(s.pixel(10, 10).a != 0, c.centreDrawn) << "mode " << c.mode;
    EXPECT_EQ(s.pixel(10, 4).a != 0, c.edgeDrawn) << "mode " << c.mode;
    // One move, three lines and the closing command make five, and drawPath removes none of them.
    EXPECT_EQ(s.g.path().total_vertices(), 5u);  // the path stays
  }
}

TEST(Graphics2DPath, StrokeIsCompositedOverTheFill) {
  Surface s(20, 20);
  s.g.setFillColor(kColorRed);
  s.g.setLineColor(kColorBlue);
  s.g.setLineWidth(2);
  s.g.rectangle(4, 4, 16, 16);
  EXPECT_EQ(s.pixel(10, 4), (Px{255, 0, 0, 255}));   // outline row, inner half over the fill
  EXPECT_EQ(s.pixel(10, 10), (Px{0, 0, 255, 255}));  // fill
}

TEST(Graphics2DPath, DrawingTwiceBlendsTwice) {
  Surface s(4, 4);
  s.g.setFillColor(ColorRGBA(255, 255, 255, 128));
  s.g.noLine();
  s.g.rectangle(0, 0, 4, 4);
  // Path alpha counts once, unlike in blendPixel: (255 * 128) >> 8 = 127, and the destination
  // alpha becomes 128 rather than 64.
  const Px once = s.pixel(1, 1);
  // rectangle leaves its path in place, so this paints the same shape again: 127 + ((128 * 128) >>
  // 8) = 191, and alpha goes from 128 to 192.
  s.g.drawPath(kPathFill);
  EXPECT_EQ(once, (Px{127, 127, 127, 128}));
  EXPECT_EQ(s.pixel(1, 1), (Px{191, 191, 191, 192}));
}

TEST(Graphics2DPath, ClosePolygonOnlyAfterAVertex) {
  Graphics2D g;
  // With no vertex there is nothing to close, so the path stays empty.
  g.closePolygon();
  EXPECT_EQ(g.path().total_vertices(), 0u);
  g.moveTo(0, 0);
  g.lineTo(1, 0);
  g.lineTo(1, 1);
  g.closePolygon();
  // The path already ends in a close, so this adds nothing: three vertices plus one closing
  // command make 4.
  g.closePolygon();
  EXPECT_EQ(g.path().total_vertices(), 4u);
}

TEST(Graphics2DPath, FillRules) {
  // Two overlapping squares wound the same way.
  auto draw = [](bool evenOdd) {
    // Returning the pointer hands over the same Surface object, so g stays attached to its own
    // mem.
    auto s = std::make_unique<Surface>(30, 30);
    s->g.setEvenOddFill(evenOdd);
    s->g.setFillColor(kColorWhite);
    s->g.noLine();
    for (double o : {0.0, 10.0}) {
      s->g.moveTo(2 + o, 2 + o);
      s->g.lineTo(18 + o, 2 + o);
      s->g.lineTo(18 + o, 18 + o);
      s->g.lineTo(2 + o, 18 + o);
      s->g.closePolygon();
    }
    // Both squares are in one path and are filled in one call, so their windings add up. They
    // overlap from 12 to 18, where the winding is 2: non-zero fills it, even-odd leaves a hole.
    s->g.drawPath(kPathFill);
    return s;
  };
  auto nonZero = draw(false);
  auto evenOdd = draw(true);
  EXPECT_EQ(nonZero->pixel(15, 15).a, 255);
  EXPECT_EQ(evenOdd->pixel(15, 15).a, 0);
  EXPECT_EQ(evenOdd->pixel(5, 5).a, 255);
  EXPECT_EQ(evenOdd->pixel(25, 25).a, 255);
}

TEST(Graphics2DPath, NonFiniteVertexDrawsNothingHugeOnesAreClamped) {
  const double bad[] = {kNaN, kInf, -kInf};
  for (double v : bad) {
    Surface s(10, 10);
    s.g.setFillColor(kColorWhite);
    s.g.setLineColor(kColorWhite);
    s.g.moveTo(0, 0);
    s.g.lineTo(10, 0);
    // One bad vertex is enough to drop the whole path, including the edge between the two finite
    // points.
    s.g.lineTo(v, 10);
    s.g.drawPath(kPathFillAndStroke);
    s.g.line(0, 5, v, 5);
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 10; ++x) ASSERT_EQ(s.pixel(x, y).a, 0);
  }
  // A triangle reaching 1e300 covers the whole surface once clamped.
  Surface s(10, 10);
  s.g.setFillColor(kColorWhite);
  s.g.noLine();
  s.g.moveTo(0, 0);
  s.g.lineTo(1e300, 0);
  s.g.lineTo(0, 1e300);
  s.g.drawPath(kPathFill);
  EXPECT_EQ(s.pixel(9, 9), (Px{255, 255, 255, 255}));
  // An enormous line width is clamped, not turned into endless joins.
  s.g.setLineColor(kColorRed);
  s.g.setLineWidth(1e200);
  s.g.line(1, 1, 2, 2);
  // This pixel is well off the short diagonal line, so only the widened stroke can have turned it
  // from white to red.
  EXPECT_EQ(s.pixel(9, 0), (Px{0, 0, 255, 255}));
}

TEST(Graphics2DPath, ArcToFollowsTheEllipse) {
  Surface s(40, 40);
  s.g.setFillColor(kColorWhite);
  s.g.noLine();
  s.g.moveTo(10, 20);
  s.g.arcTo(10, 10, 0, false, true, 30, 20);  // upper half circle, centre (20, 20)
  s.g.closePolygon();
  s.g.drawPath(kPathFill);
  // The arc rises to y = 10 in the middle, so row 12 is inside it. Row 25 lies below the closing
  // chord at y = 20.
  EXPECT_EQ(s.pixel(20, 12).a, 255);
  EXPECT_EQ(s.pixel(20, 25).a, 0);
  // About 12 from the centre, so outside the radius of 10 although inside the bounding square. A
  // straight-sided shape would fail here.
  EXPECT_EQ(s.pixel(11, 11).a, 0);
  // Arc on an empty path is a move-to; zero radius is a line-to.
  Graphics2D g;
  g.arcTo(5, 5, 0, false, true, 3, 4);
  EXPECT_EQ(g.path().total_vertices(), 1u);
  g.arcTo(0, 5, 0, false, true, 6, 4);
  EXPECT_EQ(g.path().total_vertices(), 2u);
  // Nothing is expected of the path afterwards; the call only has to return.
  g.arcTo(kNaN, kNaN, kNaN, true, true, kNaN, 1);
}

TEST(Graphics2DPath, WorldTransformIsCheckedAndApplied) {
  Surface s(20, 20);
  EXPECT_FALSE(s.g.setWorldTransform(agg::trans_affine(kNaN, 0, 0, 1, 0, 0)));
  EXPECT_FALSE(s.g.setWorldTransform(agg::trans_affine(1, 1, 1, 1, 0, 0)));  // singular
  // This matrix is finite and invertible, so it is refused for the size of its scale.
  EXPECT_FALSE(s.g.setWorldTransform(agg::trans_affine_scaling(1e6)));
  EXPECT_TRUE(s.g.setWorldTransform(agg::trans_affine_scaling(2)));
  // At scale 2 the square from 1 to 3 lands on device pixels 2 to 5, so pixel 5 is filled and
  // pixel 6 is not.
  s.paintRect(1, 1, 3, 3, kColorWhite);
  EXPECT_EQ(s.pixel(5, 5).a, 255);
  EXPECT_EQ(s.pixel(6, 6).a, 0);
  double x = 1.3, y = 1.3;
  s.g.alignPoint(x, y);
  EXPECT_DOUBLE_EQ(x, 1.25);  // device 2.6 -> 2.5 -> world 1.25
}
