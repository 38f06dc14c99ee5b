// Compositing: every blend mode on chosen pixel pairs, at full and at half
// coverage, pinned to the 8-bit formulas; plus a check of each mode against
// the floating-point definition of the operation, so that a swapped or
// mistyped operation cannot hide behind its own rounding.
#include "gui_toolkit/graphics/Blenders.h"
#include "gui_toolkit/graphics/tests/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

struct ModeCase {
  int mode;
  int cover;
  Px expected;
};

struct PairCase {
  Px dst;
  ColorRGBA src;
  std::vector<ModeCase> modes;
};

// Expected results (bytes blue, green, red, alpha). The source colour is
// plain; it is premultiplied as (c * a + 255) >> 8 before the operation.
const PairCase kPairs[] = {
    {{40, 120, 200, 220},
     {100, 50, 250, 180},
     {
         {0, 255, {0, 0, 0, 0}},          {1, 255, {176, 36, 71, 180}},    {2, 255, {40, 120, 200, 220}},
         {3, 255, {188, 72, 130, 245}},   {4, 255, {65, 125, 210, 245}},   {5, 255, {152, 31, 62, 155}},
         {6, 255, {29, 85, 141, 155}},    {7, 255, {25, 5, 10, 25}},       {8, 255, {11, 35, 58, 64}},
         {9, 255, {163, 67, 120, 220}},   {10, 255, {53, 90, 151, 180}},   {11, 255, {36, 41, 69, 90}},
         {12, 255, {216, 156, 255, 255}}, {13, 255, {0, 84, 129, 245}},    {14, 255, {64, 57, 124, 245}},
         {15, 255, {188, 139, 215, 245}}, {16, 255, {90, 83, 206, 245}},   {17, 255, {64, 72, 130, 245}},
         {18, 255, {188, 125, 209, 245}}, {19, 255, {191, 146, 223, 245}}, {20, 255, {62, 40, 188, 245}},
         {21, 255, {185, 73, 179, 245}},  {22, 255, {100, 102, 207, 245}}, {23, 255, {159, 94, 148, 245}},
         {24, 255, {161, 122, 160, 245}}, {25, 255, {0, 115, 186, 220}},   {26, 255, {139, 107, 74, 245}},
         {27, 255, {136, 51, 65, 245}},
     }},
    {{40, 120, 200, 220},
     {100, 50, 250, 180},
     {
         {0, 128, {20, 60, 100, 110}},    {1, 128, {108, 78, 136, 200}},   {2, 128, {40, 120, 200, 220}},
         {3, 128, {114, 96, 165, 232}},   {4, 128, {53, 123, 205, 232}},   {5, 128, {96, 76, 131, 188}},
         {6, 128, {34, 102, 170, 187}},   {7, 128, {33, 63, 105, 123}},    {8, 128, {25, 77, 128, 141}},
         {9, 128, {102, 93, 160, 220}},   {10, 128, {47, 105, 176, 200}},  {11, 128, {38, 80, 134, 155}},
         {12, 128, {128, 138, 236, 255}}, {13, 128, {0, 102, 164, 232}},   {14, 128, {52, 89, 162, 232}},
         {15, 128, {114, 129, 207, 232}}, {16, 128, {65, 101, 203, 232}},  {17, 128, {52, 96, 165, 232}},
         {18, 128, {114, 122, 205, 232}}, {19, 128, {116, 132, 212, 232}}, {20, 128, {51, 79, 194, 232}},
         {21, 128, {113, 96, 190, 232}},  {22, 128, {70, 111, 204, 232}},  {23, 128, {99, 107, 174, 232}},
         {24, 128, {100, 121, 179, 232}}, {25, 128, {16, 117, 193, 220}},  {26, 128, {90, 114, 137, 232}},
         {27, 128, {88, 86, 132, 232}},
     }},
    {{200, 10, 90, 255},
     {30, 220, 140, 100},
     {
         {0, 255, {0, 0, 0, 0}},         {1, 255, {55, 86, 12, 100}},   {2, 255, {200, 10, 90, 255}},
         {3, 255, {177, 93, 67, 255}},   {4, 255, {200, 10, 90, 255}},  {5, 255, {55, 86, 12, 100}},
         {6, 255, {79, 4, 36, 100}},     {7, 255, {0, 0, 0, 0}},        {8, 255, {121, 6, 54, 154}},
         {9, 255, {176, 92, 67, 255}},   {10, 255, {79, 4, 36, 100}},   {11, 255, {122, 7, 55, 155}},
         {12, 255, {255, 96, 102, 255}}, {13, 255, {145, 0, 78, 255}},  {14, 255, {165, 10, 59, 255}},
         {15, 255, {212, 92, 97, 255}},  {16, 255, {202, 12, 62, 255}}, {17, 255, {176, 10, 67, 255}},
         {18, 255, {200, 92, 90, 255}},  {19, 255, {221, 35, 95, 255}}, {20, 255, {182, 6, 54, 255}},
         {21, 255, {202, 79, 62, 255}},  {22, 255, {201, 17, 73, 255}}, {23, 255, {145, 88, 78, 255}},
         {24, 255, {169, 89, 94, 255}},  {25, 255, {202, 0, 101, 255}}, {26, 255, {144, 103, 120, 255}},
         {27, 255, {134, 90, 63, 255}},
     }},
    {{200, 10, 90, 255},
     {30, 220, 140, 100},
     {
         {0, 128, {100, 5, 45, 127}},   {1, 128, {128, 48, 51, 177}},  {2, 128, {200, 10, 90, 255}},
         {3, 128, {189, 52, 79, 255}},  {4, 128, {200, 10, 90, 255}},  {5, 128, {128, 48, 51, 177}},
         {6, 128, {139, 7, 63, 177}},   {7, 128, {100, 5, 45, 127}},   {8, 128, {160, 8, 72, 204}},
         {9, 128, {189, 51, 79, 255}},  {10, 128, {140, 7, 63, 177}},  {11, 128, {161, 9, 73, 205}},
         {12, 128, {228, 53, 96, 255}}, {13, 128, {172, 0, 84, 255}},  {14, 128, {183, 10, 75, 255}},
         {15, 128, {206, 51, 93, 255}}, {16, 128, {201, 11, 76, 255}}, {17, 128, {189, 10, 79, 255}},
         {18, 128, {200, 51, 90, 255}}, {19, 128, {210, 23, 93, 255}}, {20, 128, {191, 8, 72, 255}},
         {21, 128, {201, 45, 76, 255}}, {22, 128, {201, 14, 81, 255}}, {23, 128, {172, 49, 84, 255}},
         {24, 128, {184, 50, 92, 255}}, {25, 128, {201, 0, 95, 255}},  {26, 128, {172, 57, 106, 255}},
         {27, 128, {168, 51, 77, 255}},
     }},
};
// A 1 x 1 surface whose pixel is covered fully (cover 255) or by the left
// half (cover 128).
Px composite(Px dst, ColorRGBA src, int mode, int cover) {
  Surface s(1, 1);
  s.set(0, 0, dst);
  s.g.setBlendMode(mode);
  s.paintRect(0, 0, cover == 255 ? 1.0 : 0.5, 1, src);
  return s.pixel(0, 0);
}

}  // namespace

TEST(Compositing, EveryModeOnChosenPairsAtFullAndHalfCover) {
  for (const auto& pair : kPairs)
    for (const auto& m : pair.modes)
      EXPECT_EQ(composite(pair.dst, pair.src, m.mode, m.cover), m.expected)
          << "mode " << m.mode << " cover " << m.cover << " dst " << pair.dst;
}

TEST(Compositing, HalfPixelRectangleGivesCover128) {
  // The table above relies on this: under plain alpha, cover 128 on alpha
  // 255 gives alpha (255 * 129) >> 8 = 128.
  const Px p = composite({0, 0, 0, 255}, ColorRGBA(0, 0, 255, 255), kBlendAlpha, 128);
  EXPECT_EQ(p, (Px{((255 - 0) * 128 + 0) >> 8, 0, 0, 255}));
}

namespace {

// The operations' definitions on premultiplied values in 0..1, as a second
// implementation.
struct F {
  double c, a;  // one channel Dca or Sca, and the alpha
};

double reference(int op, double s, double sa, double d, double da, double* outA) {
  const double ua = sa + da - sa * da;
  *outA = ua;
  switch (op) {
    case 0: *outA = 0; return 0;
    case 1: *outA = sa; return s;
    case 2: *outA = da; return d;
    case 3: return s + d * (1 - sa);
    case 4: return d + s * (1 - da);
    case 5: *outA = sa * da; return s * da;
    case 6: *outA = sa * da; return d * sa;
    case 7: *outA = sa * (1 - da); return s * (1 - da);
    case 8: *outA = da * (1 - sa); return d * (1 - sa);
    case 9: *outA = da; return s * da + d * (1 - sa);
    case 10: *outA = sa; return d * sa + s * (1 - da);
    case 11: *outA = sa + da - 2 * sa * da; return s * (1 - da) + d * (1 - sa);
    case 12: *outA = std::min(1.0, sa + da); return std::min(1.0, s + d);
    case 13: return std::max(0.0, d - s);
    case 14: return s * d + s * (1 - da) + d * (1 - sa);
    case 15: return s + d - s * d;
    case 16: return (2 * d < da ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s)) + s * (1 - da) + d * (1 - sa);
    case 17: return std::min(s * da, d * sa) + s * (1 - da) + d * (1 - sa);
    case 18: return std::max(s * da, d * sa) + s * (1 - da) + d * (1 - sa);
    case 19:
      if (s * da + d * sa >= sa * da) return sa * da + s * (1 - da) + d * (1 - sa);
      return d * sa / (1 - s / sa) + s * (1 - da) + d * (1 - sa);
    case 20:
      if (s * da + d * sa <= sa * da) return s * (1 - da) + d * (1 - sa);
      return sa * (s * da + d * sa - sa * da) / s + s * (1 - da) + d * (1 - sa);
    case 21: return (2 * s < sa ? 2 * s * d : sa * da - 2 * (da - d) * (sa - s)) + s * (1 - da) + d * (1 - sa);
    case 22: {
      const double m = d / da;
      double v;
      if (2 * s < sa)
        v = d * (sa + (1 - m) * (2 * s - sa));
      else if (8 * d <= da)
        v = d * (sa + (1 - m) * (2 * s - sa) * (3 - 8 * m));
      else
        v = d * sa + (std::sqrt(m) * da - d) * (2 * s - sa);
      return v + s * (1 - da) + d * (1 - sa);
    }
    case 23: return s + d - 2 * std::min(s * da, d * sa);
    case 24: return s * da + d * sa - 2 * s * d + s * (1 - da) + d * (1 - sa);
    case 26: return (da - d) * sa + d * (1 - sa);
    case 27: return (da - d) * s + d * (1 - sa);
    default: *outA = da; return d;
  }
}

}  // namespace

TEST(Compositing, EveryModeAgreesWithItsDefinition) {
  // Premultiplied pairs spread over the range; full coverage. The 8-bit
  // formulas may differ from the exact value by their roundings only.
  const int alphas[] = {40, 128, 200, 255};
  const int levels[] = {0, 30, 100, 170, 255};
  for (int op = 0; op < 28; ++op) {
    if (op == 25) continue;  // contrast has no compositing definition to compare with
    for (int sa : alphas)
      for (int da : alphas)
        for (int sl : levels)
          for (int dl : levels) {
            const int s = sl * sa / 255;  // premultiplied source channel
            const int d = dl * da / 255;
            uint8_t p[4] = {uint8_t(d), uint8_t(d), uint8_t(d), uint8_t(da)};
            Gui::Blend::kCompOpTable[op](p, unsigned(s), unsigned(s), unsigned(s), unsigned(sa), 255);
            double ra;
            const double rc = reference(op, s / 255.0, sa / 255.0, d / 255.0, da / 255.0, &ra);
            EXPECT_NEAR(p[Gui::Blend::kR], rc * 255.0, 2.6)
                << "op " << op << " s " << s << "/" << sa << " d " << d << "/" << da;
            EXPECT_NEAR(p[Gui::Blend::kA], ra * 255.0, 2.6) << "op " << op;
          }
  }
}

namespace {

// A destination pixel and a source colour for grid values d and s; the
// channels differ from each other so that a swapped lane shows.
struct PackedPattern {
  PackedPattern(unsigned d, unsigned s)
      : dst{uint8_t(d), uint8_t(255 - d), uint8_t(d ^ 0x5A), uint8_t(255 - (d >> 1))}, r(s), g(255 - s), b(s ^ 0xA5) {}
  uint8_t dst[4];
  unsigned r, g, b;
};

}  // namespace

// The packed plain-alpha blend of column gradient fills against blend_pix,
// on a grid of destinations, colours and covers.
TEST(Compositing, PackedPlainAlphaBlendIsBlendPixBitForBit) {
  using Gui::Blend::PlainAlphaBlender;
  const unsigned values[] = {0, 1, 2, 63, 127, 128, 129, 200, 254, 255};
  int mismatches = 0;
  for (unsigned d : values)
    for (unsigned s : values)
      for (unsigned a : values)
        for (unsigned cover : values) {
          const PackedPattern c(d, s);
          const unsigned r = c.r, g = c.g, b = c.b;
          uint8_t expected[4], got[4];
          std::copy(c.dst, c.dst + 4, expected);
          std::copy(c.dst, c.dst + 4, got);
          if (a != 0) PlainAlphaBlender::blend_pix(expected, r, g, b, a, cover);
          PlainAlphaBlender::blendPacked(got, PlainAlphaBlender::packColor(r, g, b, a), cover);
          if (!std::equal(expected, expected + 4, got) && mismatches++ < 5)
            ADD_FAILURE() << "dst " << d << " src " << s << " alpha " << a << " cover " << cover;
        }
  EXPECT_EQ(mismatches, 0);
}

TEST(Compositing, OpaquePackedBlendIsBlendPixBitForBit) {
  using Gui::Blend::PlainAlphaBlender;
  const unsigned values[] = {0, 1, 2, 63, 127, 128, 129, 200, 254, 255};
  int mismatches = 0;
  for (unsigned d : values)
    for (unsigned s : values)
      for (unsigned cover = 0; cover < 256; ++cover) {
        const PackedPattern c(d, s);
        const unsigned r = c.r, g = c.g, b = c.b;
        uint8_t expected[4], got[4];
        std::copy(c.dst, c.dst + 4, expected);
        std::copy(c.dst, c.dst + 4, got);
        PlainAlphaBlender::blend_pix(expected, r, g, b, 255, cover);
        PlainAlphaBlender::blendOpaquePacked(got, PlainAlphaBlender::packColor(r, g, b, 255), cover);
        if (!std::equal(expected, expected + 4, got) && mismatches++ < 5)
          ADD_FAILURE() << "dst " << d << " src " << s << " cover " << cover;
      }
  EXPECT_EQ(mismatches, 0);
}

TEST(Compositing, BlendModeOutsideTheTableIsPlainAlpha) {
  struct Case {
    int set, got;
  } cases[] = {{-1, kBlendAlpha}, {29, kBlendAlpha}, {1000, kBlendAlpha}, {12, 12}, {0, 0}, {28, 28}};
  for (auto c : cases) {
    Surface s(2, 2);
    s.g.setBlendMode(c.set);
    EXPECT_EQ(s.g.getBlendMode(), c.got) << c.set;
    s.paintRect(0, 0, 2, 2, ColorRGBA(10, 20, 30, 255));
    if (c.got == kBlendAlpha) {
      EXPECT_EQ(s.pixel(1, 1), (Px{30, 20, 10, 255}));
    }
  }
}

TEST(Compositing, SourceWithInconsistentAlphaNeverFaults) {
  // Plain-alpha destinations hold colour above alpha; colour burn and dodge
  // divide by source values. Every mode over every such pixel must finish.
  for (int op = 0; op < 28; ++op)
    for (int d : {0, 255})
      for (int da : {0, 1, 255})
        for (int s : {0, 1, 255})
          for (int sa : {0, 1, 255}) {
            uint8_t p[4] = {uint8_t(d), uint8_t(d), uint8_t(d), uint8_t(da)};
            for (int cover : {0, 1, 128, 255})
              Gui::Blend::kCompOpTable[op](p, unsigned(s), unsigned(s), unsigned(s), unsigned(sa), unsigned(cover));
          }
  SUCCEED();
}

TEST(Compositing, TransparentSourceLeavesTheDestinationAlone) {
  // Where the source alpha after coverage is 0, every mode whose definition
  // then reduces to Dca' = Dca, Da' = Da keeps the pixel exactly: a
  // transparent source pixel (alpha 0) at full cover, and an opaque one at
  // cover 0. Overlay's 2.Dca < Da branch and colour burn's first branch
  // used to lose a level in each channel here.
  const int modes[] = {3, 4, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27};
  const Px dsts[] = {{40, 120, 200, 220}, {1, 2, 3, 255}, {90, 10, 200, 255}, {0, 0, 0, 0}, {255, 255, 255, 255}};
  struct Source {
    unsigned s, sa, cover;
  } sources[] = {{0, 0, 255}, {0, 0, 128}, {200, 255, 0}, {30, 100, 0}};
  for (int op : modes)
    for (const Px& d : dsts)
      for (const Source& src : sources) {
        uint8_t p[4] = {uint8_t(d.b), uint8_t(d.g), uint8_t(d.r), uint8_t(d.a)};
        Gui::Blend::kCompOpTable[op](p, src.s, src.s, src.s, src.sa, src.cover);
        EXPECT_EQ((Px{p[0], p[1], p[2], p[3]}), d)
            << "op " << op << " source " << src.s << "/" << src.sa << " cover " << src.cover;
      }

  // The same through the image path: a transparent image pixel drawn in
  // overlay and in colour burn over a pixel whose channels sit below half
  // its alpha (the branches in question).
  for (int mode : {kCompOpOverlay, kCompOpColorBurn}) {
    Surface img(1, 1);
    Surface s(1, 1);
    s.set(0, 0, {40, 60, 80, 220});
    s.g.setBlendMode(mode);
    s.g.blendImage(img.buffer(), 0, 0, 0, 0, 0, 0, 255);
    EXPECT_EQ(s.pixel(0, 0), (Px{40, 60, 80, 220})) << "mode " << mode;
  }
}
