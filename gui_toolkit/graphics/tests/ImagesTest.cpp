// Image drawing: the unscaled blit with its cover and clipping, and the
// filtered, transformed drawing with each filter, resample mode and the
// image blend colour.
#include "gui_toolkit/graphics/Blenders.h"
#include "gui_toolkit/graphics/tests/Surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A premultiplied image whose pixels encode their position.
std::unique_ptr<Surface> positionImage(int w, int h) {
  auto img = std::make_unique<Surface>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) img->set(x, y, {x * 10, y * 10, 100, 255});
  return img;
}
}  // namespace

TEST(BlendImage, OpaqueSourceIsCopiedAtItsOffset) {
  auto imgHolder = positionImage(4, 3);
  Surface& img = *imgHolder;
  Surface s(10, 10);
  s.g.blendImage(img.buffer(), 1, 1, 3, 2, 5, 6, 255);
  // Source (1..3, 1..2) lands on (5..7, 6..7).
  EXPECT_EQ(s.pixel(5, 6), (Px{10, 10, 100, 255}));
  EXPECT_EQ(s.pixel(7, 7), (Px{30, 20, 100, 255}));
  EXPECT_EQ(s.pixel(4, 6).a, 0);
  EXPECT_EQ(s.pixel(8, 6).a, 0);
  EXPECT_EQ(s.pixel(5, 8).a, 0);
  // Fractional destinations are truncated toward zero.
  Surface t(10, 10);
  t.g.blendImage(img.buffer(), 0, 0, 0, 0, 2.9, -0.7, 255);
  EXPECT_EQ(t.pixel(2, 0), (Px{0, 0, 100, 255}));
}

TEST(BlendImage, CoverFromAlphaAndMasterAlpha) {
  struct Case {
    uint32_t alpha;
    double master;
    Px expected;
  } cases[] = {
      // cover 127 over opaque black: (c * (255 - a') + c_src * (cover + 1)) >> 8,
      // a' = (255 * 128) >> 8 = 127
      {255, 0.5, {0, 0, 100, 255}},
      {255, 1.0, {0, 0, 200, 255}},
      {0, 1.0, {0, 0, 0, 255}},
      {256 + 128, 1.0, {0, 0, 100, 255}},  // taken modulo 256
  };
  for (const auto& c : cases) {
    Surface img(1, 1);
    img.set(0, 0, {0, 0, 200, 255});
    Surface s(2, 2);
    s.fillAll({0, 0, 0, 255});
    s.g.setMasterAlpha(c.master);
    s.g.blendImage(img.buffer(), 0, 0, 0, 0, 0, 0, c.alpha);
    EXPECT_EQ(s.pixel(0, 0), c.expected) << c.alpha << " " << c.master;
  }
}

TEST(BlendImage, RowsWithTranslucentPixelsBlendWhileOpaqueRowsCopy) {
  // Row 0 opaque throughout; row 1 holds a transparent and a half-covered
  // premultiplied pixel among opaque ones, and must blend each of them.
  Surface img(3, 2);
  img.set(0, 0, {10, 20, 30, 255});
  img.set(1, 0, {40, 50, 60, 255});
  img.set(2, 0, {70, 80, 90, 255});
  img.set(0, 1, {0, 0, 0, 0});
  img.set(1, 1, {100, 0, 50, 128});
  img.set(2, 1, {1, 2, 3, 255});
  Surface s(4, 3);
  s.fillAll({200, 200, 200, 255});
  s.g.blendImage(img.buffer(), 0, 0, 2, 1, 1, 1, 255);
  EXPECT_EQ(s.pixel(0, 1), (Px{200, 200, 200, 255}));
  EXPECT_EQ(s.pixel(1, 1), (Px{10, 20, 30, 255}));
  EXPECT_EQ(s.pixel(3, 1), (Px{70, 80, 90, 255}));
  EXPECT_EQ(s.pixel(1, 2), (Px{200, 200, 200, 255}));
  // (200 * 127) >> 8 + c
  EXPECT_EQ(s.pixel(2, 2), (Px{199, 99, 149, 255}));
  EXPECT_EQ(s.pixel(3, 2), (Px{1, 2, 3, 255}));
}

TEST(BlendImage, LongRowsBlendEachTranslucentPixelWhereverItSits) {
  // Rows longer than the copied runs, with holes at a run's first and last
  // pixel, across a run boundary, in the tail and not at all; drawn at an
  // odd offset and clipped so that the runs start mid-row.
  struct Case {
    int width;
    std::set<int> holes;
  } cases[] = {{100, {}}, {100, {0}}, {100, {31, 32}}, {100, {63}}, {100, {99}}, {64, {40}}, {7, {3}}, {33, {32}}};
  for (const auto& c : cases) {
    Surface img(c.width, 1);
    for (int x = 0; x < c.width; ++x)
      img.set(x, 0, c.holes.count(x) ? Px{x % 2 ? 0 : 100, 0, 50, x % 2 ? 0 : 128} : Px{x, 7, 9, 255});
    Surface s(c.width + 4, 1);
    s.fillAll({200, 200, 200, 255});
    s.g.setClipBox(2, 0, c.width + 2, 0);
    s.g.blendImage(img.buffer(), 0, 0, c.width - 1, 0, 1, 0, 255);
    EXPECT_EQ(s.pixel(1, 0), (Px{200, 200, 200, 255})) << c.width;
    for (int x = 1; x < c.width; ++x) {
      const Px got = s.pixel(x + 1, 0);
      if (!c.holes.count(x))
        EXPECT_EQ(got, (Px{x, 7, 9, 255})) << c.width << " at " << x;
      else if (x % 2)
        EXPECT_EQ(got, (Px{200, 200, 200, 255})) << c.width << " at " << x;
      else
        EXPECT_EQ(got, (Px{199, 99, 149, 255})) << c.width << " at " << x;
    }
  }
}

TEST(BlendImage, RowsDrawnWholeMatchTheirPixelsDrawnOneByOne) {
  // Opaque, transparent and translucent stretches of every length around
  // the copied runs, at full and partial cover: a row drawn in one call
  // equals the row drawn one pixel per call.
  struct Case {
    int width, from, to;  // [from, to) transparent, the rest opaque
    uint32_t alpha;
  } cases[] = {{100, 0, 0, 128},  {100, 32, 96, 255}, {100, 32, 96, 128}, {100, 0, 100, 128},
               {100, 5, 70, 255}, {70, 64, 70, 77},   {31, 0, 31, 255},   {97, 1, 96, 128}};
  for (const auto& c : cases) {
    Surface img(c.width, 2);
    for (int x = 0; x < c.width; ++x) {
      const bool clear = x >= c.from && x < c.to;
      img.set(x, 0, clear ? Px{0, 0, 0, 0} : Px{x, 7, 9, 255});
      // Row 1: the same with every seventh pixel translucent.
      img.set(x, 1, x % 7 == 3 ? Px{40, 20, 10, 90} : img.pixel(x, 0));
    }
    Surface whole(c.width + 4, 2), single(c.width + 4, 2);
    for (Surface* s : {&whole, &single}) {
      for (int y = 0; y < 2; ++y)
        for (int x = 0; x < c.width + 4; ++x) s->set(x, y, {(x * 5) % 256, 100, 200, x % 3 ? 255 : 60});
      s->g.setClipBox(2, 0, c.width + 2, 1);
    }
    whole.g.blendImage(img.buffer(), 0, 0, c.width - 1, 1, 1, 0, c.alpha);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < c.width; ++x) single.g.blendImage(img.buffer(), x, y, x, y, x + 1, y, c.alpha);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < c.width + 4; ++x)
        ASSERT_EQ(whole.pixel(x, y), single.pixel(x, y)) << c.width << " " << c.from << " " << c.alpha << " at " << x;
  }
}

TEST(BlendImage, FullCoverBlendsEachPixelAsThePremultipliedBlender) {
  // Every alpha, colours above their alpha (whose sums wrap within their
  // byte) and destinations of every alpha: each pixel as the blender makes
  // it from that pixel alone (transparent left, opaque copied).
  constexpr int kW = 300;
  Surface img(kW, 1), s(kW, 1), reference(kW, 1);
  uint32_t state = 99;
  auto next = [&]() {
    state = state * 1664525u + 1013904223u;
    return int(state >> 24);
  };
  for (int x = 0; x < kW; ++x) {
    const int a = x < 256 ? x : (x % 2 ? 255 : 0);
    img.set(x, 0, {next(), next(), next(), a});
    s.set(x, 0, {next(), next(), next(), next()});
  }
  reference.mem = s.mem;
  s.g.blendImage(img.buffer(), 0, 0, kW - 1, 0, 0, 0, 255);
  for (int x = 0; x < kW; ++x) {
    const Px c = img.pixel(x, 0);
    uint8_t* p = reference.at(x, 0);
    if (c.a == 255)
      std::memcpy(p, img.at(x, 0), 4);
    else if (c.a != 0)
      Gui::Blend::PremultipliedBlender::blend_pix(p, unsigned(c.r), unsigned(c.g), unsigned(c.b), unsigned(c.a));
    ASSERT_EQ(s.pixel(x, 0), reference.pixel(x, 0)) << x;
  }
}

TEST(BlendImage, ClippedToImageAndClipBoxAndSafeForAnyRectangle) {
  auto imgHolder = positionImage(4, 4);
  Surface& img = *imgHolder;
  Surface s(8, 8);
  s.g.setClipBox(2, 2, 5, 5);
  s.g.blendImage(img.buffer(), -2, -2, 9, 9, 0, 0, 255);
  // Source pixel (sx, sy) lands on (sx + 2, sy + 2); inside the clip only.
  EXPECT_EQ(s.pixel(2, 2), (Px{0, 0, 100, 255}));
  EXPECT_EQ(s.pixel(5, 5), (Px{30, 30, 100, 255}));
  EXPECT_EQ(s.pixel(1, 2).a, 0);
  EXPECT_EQ(s.pixel(6, 5).a, 0);
  const int32_t big = std::numeric_limits<int32_t>::max();
  const int32_t small = std::numeric_limits<int32_t>::min();
  s.g.blendImage(img.buffer(), small, small, big, big, 0, 0, 255);
  s.g.blendImage(img.buffer(), 0, 0, 3, 3, 1e300, kNaN, 255);
  s.g.blendImage(img.buffer(), big, big, small, small, -1e9, 1e9, 255);
  s.g.blendImage(PixelBuffer{}, 0, 0, 3, 3, 0, 0, 255);
}

TEST(BlendImage, TransformMovesThePointOnlyAndOverlappingCopiesReadFirst) {
  auto imgHolder = positionImage(2, 2);
  Surface& img = *imgHolder;
  Surface s(10, 10);
  ASSERT_TRUE(s.g.setWorldTransform(agg::trans_affine_scaling(2)));
  s.g.blendImage(img.buffer(), 0, 0, 1, 1, 2, 3, 255);
  EXPECT_EQ(s.pixel(4, 6), (Px{0, 0, 100, 255}));
  EXPECT_EQ(s.pixel(5, 7), (Px{10, 10, 100, 255}));
  EXPECT_EQ(s.pixel(6, 6).a, 0);

  // Copy a row of a surface onto itself one pixel to the right.
  Surface t(6, 1);
  for (int x = 0; x < 6; ++x) t.set(x, 0, {x, 0, 0, 255});
  t.g.blendImage(t.buffer(), 0, 0, 4, 0, 1, 0, 255);
  for (int x = 1; x < 6; ++x) EXPECT_EQ(t.pixel(x, 0).b, x - 1);
}

TEST(BlendImage, CompositingModesApplyToImages) {
  Surface img(1, 1);
  img.set(0, 0, {0, 0, 200, 255});
  Surface s(1, 1);
  s.set(0, 0, {0, 100, 100, 255});
  s.g.setBlendMode(kBlendAdd);
  s.g.blendImage(img.buffer(), 0, 0, 0, 0, 0, 0, 255);
  EXPECT_EQ(s.pixel(0, 0), (Px{0, 100, 255, 255}));
}

TEST(TransformImage, BlendColourAlphaScalesEveryPixel) {
  Surface img(4, 4);
  img.fillAll({50, 100, 200, 255});
  struct Case {
    ColorRGBA blend;
    Px expected;
  } cases[] = {
      {{255, 255, 255, 255}, {50, 100, 200, 255}},
      {{0, 0, 0, 128}, {25, 50, 100, 127}},  // (c * 128) >> 8
      {{9, 9, 9, 254}, {49, 99, 198, 253}},  // a shift, not a division by 255
      {{0, 0, 0, 0}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    Surface s(4, 4);
    s.g.setImageBlendColor(c.blend);
    s.g.setBlendMode(kCompOpSrc);  // shows the generated pixel itself
    s.g.transformImage(img.buffer(), 0, 0, 4, 4, 0, 0, 4, 4);
    EXPECT_EQ(s.pixel(1, 1), c.expected);
  }
  // Default blend colour in mode 28: the surface stays as it was.
  Surface s(4, 4);
  s.fillAll({1, 2, 3, 4});
  Graphics2D fresh;
  fresh.attach(s.mem.data(), 4, 4, 16);
  fresh.setImageBlendColor(ColorRGBA(0, 0, 0, 0));
  fresh.transformImage(img.buffer(), 0, 0, 4, 4, 0, 0, 4, 4);
  EXPECT_EQ(s.pixel(2, 2), (Px{1, 2, 3, 4}));
}

namespace {

// Draws an image scaled into a surface with the given filter and resample
// mode (blend colour white, source mode so that values show directly).
std::unique_ptr<Surface> drawScaled(Surface& img, int filter, int resample, double dw, double dh) {
  auto s = std::make_unique<Surface>(int(std::ceil(dw)), int(std::ceil(dh)));
  s->g.setImageBlendColor(ColorRGBA(255, 255, 255, 255));
  s->g.setImageFilter(filter);
  s->g.setImageResample(resample);
  s->g.setBlendMode(kCompOpSrc);
  s->g.transformImage(img.buffer(), 0, 0, img.w, img.h, 0, 0, dw, dh);
  return s;
}

}  // namespace

TEST(TransformImage, FilterTablesHaveTheirDiameters) {
  struct Case {
    int filter;
    double radius;
    unsigned diameter;
  } cases[] = {{1, 1.0, 2}, {2, 1.0, 2}, {3, 1.0, 2}, {4, 1.5, 4}, {5, 2.0, 4},
               {6, 2.0, 4}, {7, 2.0, 4}, {8, 3.0, 6}, {9, 6.0, 12}};
  Graphics2D g;
  for (auto c : cases) {
    g.setImageFilter(c.filter);
    EXPECT_EQ(g.getImageFilter(), c.filter);
    EXPECT_DOUBLE_EQ(g.imageFilterTable().radius(), c.radius) << c.filter;
    EXPECT_EQ(g.imageFilterTable().diameter(), c.diameter) << c.filter;
  }
  // 0 and unknown values are stored and keep the table.
  g.setImageFilter(12);
  EXPECT_EQ(g.getImageFilter(), 12);
  EXPECT_EQ(g.imageFilterTable().diameter(), 12u);
  g.setImageFilter(0);
  EXPECT_EQ(g.imageFilterTable().diameter(), 12u);
}

TEST(TransformImage, EveryFilterAndResampleKeepsAFlatImageFlat) {
  Surface img(16, 16);
  img.fillAll({40, 80, 160, 255});
  for (int filter = 0; filter <= 9; ++filter)
    for (int resample = 0; resample <= 2; ++resample)
      for (double scale : {0.5, 1.0, 1.7}) {
        auto s = drawScaled(img, filter, resample, 16 * scale, 16 * scale);
        // Interior pixels, away from the black border beyond the image.
        // The general table filters' fixed-point sums may end one
        // below the exact value.
        const int c = int(8 * scale);
        const Px p = s->pixel(c, c);
        const Px want{40, 80, 160, 255};
        const int slack = 0;
        EXPECT_TRUE(std::abs(p.b - want.b) <= slack && std::abs(p.g - want.g) <= slack &&
                    std::abs(p.r - want.r) <= slack && std::abs(p.a - want.a) <= slack)
            << p << " filter " << filter << " resample " << resample << " scale " << scale;
      }
}

TEST(TransformImage, FilterChoosesNearestBilinearOrTable) {
  // A 2 x 1 image, black and white, drawn 16 times wider: nearest neighbour
  // leaves only the two values, the other filters make a ramp.
  Surface img(2, 1);
  img.set(0, 0, {0, 0, 0, 255});
  img.set(1, 0, {255, 255, 255, 255});
  struct Case {
    int filter, resample;
    bool hardEdge;
  } cases[] = {{0, 0, true}, {0, 1, true}, {1, 0, false}, {2, 0, false}, {5, 0, false}, {1, 1, false}};
  for (auto c : cases) {
    auto s = drawScaled(img, c.filter, c.resample, 32, 1);
    std::set<int> values;
    for (int x = 4; x < 28; ++x) values.insert(s->pixel(x, 0).r);
    EXPECT_EQ(values.size() == 2, c.hardEdge) << "filter " << c.filter << " resample " << c.resample;
  }
  // Identity drawing reproduces the image with the interpolating filters.
  auto posHolder = positionImage(8, 8);
  Surface& pos = *posHolder;
  for (int filter : {0, 1, 2, 3, 6}) {
    auto s = drawScaled(pos, filter, 0, 8, 8);
    for (int y = 1; y < 7; ++y)
      for (int x = 1; x < 7; ++x) ASSERT_EQ(s->pixel(x, y), pos.pixel(x, y)) << "filter " << filter;
  }
}

TEST(TransformImage, ResampleOnZoomOutAboveTheThreshold) {
  Surface img(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) img.set(x, y, ((x + y) & 1) ? Px{255, 255, 255, 255} : Px{0, 0, 0, 255});
  auto same = [](Surface& a, Surface& b) { return a.mem == b.mem; };
  // Exactly 1/1.125 of the size: mode 2 does not resample.
  {
    auto never = drawScaled(img, 1, 0, 64 / 1.125, 64 / 1.125);
    auto onZoomOut = drawScaled(img, 1, 2, 64 / 1.125, 64 / 1.125);
    EXPECT_TRUE(same(*never, *onZoomOut));
  }
  // Smaller: it does, like mode 1.
  {
    auto never = drawScaled(img, 1, 0, 50, 50);
    auto onZoomOut = drawScaled(img, 1, 2, 50, 50);
    auto always = drawScaled(img, 1, 1, 50, 50);
    EXPECT_FALSE(same(*never, *onZoomOut));
    EXPECT_TRUE(same(*always, *onZoomOut));
  }
}

TEST(TransformImage, OutsideTheImageReadsOpaqueBlack) {
  Surface img(2, 2);
  img.fillAll({255, 255, 255, 255});
  auto s = std::make_unique<Surface>(4, 4);
  s->g.setImageBlendColor(ColorRGBA(255, 255, 255, 255));
  s->g.setImageFilter(0);
  s->g.setBlendMode(kCompOpSrc);
  s->g.transformImage(img.buffer(), 0, 0, 4, 4, 0, 0, 4, 4);
  EXPECT_EQ(s->pixel(1, 1), (Px{255, 255, 255, 255}));
  EXPECT_EQ(s->pixel(3, 3), (Px{0, 0, 0, 255}));
  EXPECT_EQ(s->pixel(3, 0), (Px{0, 0, 0, 255}));
}

TEST(TransformImage, MirroringAndTheRectangleStaysThePath) {
  auto posHolder = positionImage(4, 1);
  Surface& pos = *posHolder;
  Surface s(4, 1);
  s.g.setImageBlendColor(ColorRGBA(255, 255, 255, 255));
  s.g.setImageFilter(0);
  s.g.transformImage(pos.buffer(), 0, 0, 4, 1, 4, 0, 0, 1);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(s.pixel(x, 0).b, (3 - x) * 10);
  EXPECT_EQ(s.g.path().total_vertices(), 5u);
}

TEST(TransformImage, SingularMappingsDrawNothingAndFinish) {
  Surface img(4, 4);
  img.fillAll({255, 255, 255, 255});
  struct Case {
    int x1, y1, x2, y2;
    double dx1, dy1, dx2, dy2;
  } cases[] = {
      {0, 0, 0, 4, 0, 0, 8, 8},          // zero-width source
      {0, 0, 4, 4, 2, 2, 2, 6},          // zero-width destination
      {0, 0, 4, 4, 0, 0, kNaN, 8},       // not a number
      {0, 0, 4, 4, 0, 0, 1e-12, 1e-12},  // maps the surface far outside any int
      {0, 0, 4, 4, -1e300, -1e300, 1e300, 1e300},
  };
  for (auto c : cases) {
    Surface s(8, 8);
    s.g.setImageBlendColor(ColorRGBA(255, 255, 255, 255));
    for (int filter : {0, 1, 9})
      for (int resample : {0, 1}) {
        s.g.setImageFilter(filter);
        s.g.setImageResample(resample);
        s.g.transformImage(img.buffer(), c.x1, c.y1, c.x2, c.y2, c.dx1, c.dy1, c.dx2, c.dy2);
      }
    if (c.dx2 - c.dx1 < 1e3) {
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(s.pixel(x, y).a, 0);
    }
  }
}

namespace {

struct RoundingCase {
  const char* what;
  int filter, resample;
  int size;            // the image is size x size
  double shift;        // destination rectangle moved by this in x and y
  Px probeSource[16];  // image rows, top to bottom (only size * size used)
  int probe;           // destination pixel (probe, probe)
  int expectedRed;
};

// Each case samples a pixel whose taps have simple weights; the weighted sum
// has a fraction of at least one half, so a sum that starts at half the
// filter scale rounds up where a sum starting at 0 would be truncated.
const RoundingCase kRoundingCases[] = {
    // Hermite (2 x 2 table), sampled midway between four pixels: four taps of
    // weight 4096 (of 16384). Sum 4096 * (10 + 11 + 11 + 11) = 10.75 * 16384.
    {"2x2 table",
     kImageFilterHermite,
     kResampleNever,
     2,
     -0.5,
     {{0, 0, 10, 255}, {0, 0, 11, 255}, {0, 0, 11, 255}, {0, 0, 11, 255}},
     0,
     11},
    // Catmull-Rom (general table, diameter 4), moved by -127/256 so that the
    // taps fall at distances 1.5, 0.5, 0.5, 1.5 on each axis: one-axis
    // weights -1024, 9216, 9216, -1024, two-axis weights 5184 (inner four),
    // -576 and 64. Red is 10 everywhere but 11 at (1, 1) and (2, 2):
    // 10 * 16384 + 2 * 5184 = 10.63 * 16384.
    {"general table",
     kImageFilterCatrom,
     kResampleNever,
     4,
     -127.0 / 256.0,
     {{0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 11, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 11, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255},
      {0, 0, 10, 255}},
     1,
     11},
    // Resampling with the bilinear table at scale 1 (how bitmaps draw),
    // midway between four pixels: one-axis weights 8128 and 8256, two-axis
    // weights 4032, 4096, 4096, 4160 (total 16384).
    // Sum 40320 + 45056 + 45056 + 45760 = 10.75 * 16384.
    {"affine resampling",
     kImageFilterBilinear,
     kResampleAlways,
     2,
     -0.5,
     {{0, 0, 10, 255}, {0, 0, 11, 255}, {0, 0, 11, 255}, {0, 0, 11, 255}},
     0,
     11},
};

}  // namespace

TEST(TransformImage, TableFiltersAndResamplingRoundTheirSums) {
  for (const RoundingCase& c : kRoundingCases) {
    Surface img(c.size, c.size);
    for (int y = 0; y < c.size; ++y)
      for (int x = 0; x < c.size; ++x) img.set(x, y, c.probeSource[y * c.size + x]);
    Surface s(c.size, c.size);
    s.g.setImageBlendColor(ColorRGBA(255, 255, 255, 255));
    s.g.setImageFilter(c.filter);
    s.g.setImageResample(c.resample);
    s.g.setBlendMode(kCompOpSrc);
    s.g.transformImage(img.buffer(), 0, 0, c.size, c.size, c.shift, c.shift, c.size + c.shift, c.size + c.shift);
    EXPECT_EQ(s.pixel(c.probe, c.probe), (Px{0, 0, c.expectedRed, 255})) << c.what;
  }
}
