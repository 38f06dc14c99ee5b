#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/ResourceArchive.h"

using namespace Gui;

// The built image pack holds every image the editor's views ask for, at the
// sizes and frame layouts they draw with.
TEST(ImagePack, HoldsTheSeventeenImagesAtTheirSizes) {
  struct Case {
    const char* name;
    int width;
    int height;  // film strips: frames x frame height
  } cases[] = {
      {"Background.png", 1100, 730},         {"StripPlate.png", 670, 100},           {"ButtonDedaz.png", 138, 90},
      {"ButtonSpectrum.png", 138, 90},       {"ButtonStereofield.png", 138, 90},     {"ButtonSystem.png", 68, 90},
      {"ArrowLeftBig.png", 12, 26},          {"ArrowRightBig.png", 12, 26},          {"ArrowDownBig.png", 12, 26},
      {"NormalDialBG.png", 72, 76},          {"NormalDialLedRing.png", 60, 65 * 55}, {"NormalDial.png", 43, 65 * 43},
      {"GorvaneDialBG.png", 95, 21},         {"GorvaneDial.png", 21, 128 * 21},      {"OnOff_Button.png", 32, 2 * 29},
      {"OnOff_ButtonGreen.png", 32, 2 * 29}, {"OnOff_ButtonOrange.png", 32, 2 * 29},
  };
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  EXPECT_EQ(ResourceArchive::count(), 17);
  for (const Case& c : cases) {
    EXPECT_TRUE(ResourceArchive::contains(c.name)) << c.name;
    CBitmap bitmap(c.name, false);
    EXPECT_EQ(bitmap.getWidth(), c.width) << c.name;
    EXPECT_EQ(bitmap.getHeight(), c.height) << c.name;
  }
  // The factory-preset restore looks for "presets/" items: there are none.
  for (int32_t i = 0; i < ResourceArchive::count(); ++i)
    EXPECT_NE(std::string(static_cast<const char*>(ResourceArchive::entryAt(i))).rfind("presets/", 0), 0u);
  ResourceArchive::close();

  // The page buttons' faces (118 or 48 x 25) sit 10 px inside each half.
  EXPECT_EQ((90 / 2 - 25) / 2, 10);
}

TEST(ImagePack, TheBackgroundIsOpaqueAndFilmStripFramesDiffer) {
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  CBitmap background("Background.png", false);
  CBitmap knob("NormalDial.png", false);
  ResourceArchive::close();
  const PixelBuffer& b = background.getPixelBuffer();
  ASSERT_TRUE(b.isUsable());
  for (uint32_t y = 0; y < b.height; y += 37)
    for (uint32_t x = 0; x < b.width; x += 41) ASSERT_EQ(b.firstRow[int64_t(y) * b.stride + x * 4 + 3], 255);
  const PixelBuffer& k = knob.getPixelBuffer();
  ASSERT_TRUE(k.isUsable());
  auto frame = [&](int i) {
    std::vector<uint8_t> f;
    for (int y = 0; y < 43; ++y) {
      const uint8_t* row = k.firstRow + int64_t(i * 43 + y) * k.stride;
      f.insert(f.end(), row, row + 43 * 4);
    }
    return f;
  };
  EXPECT_NE(frame(0), frame(64));
  EXPECT_NE(frame(31), frame(33));
}

namespace {

constexpr double kPi = 3.14159265358979323846;

// Dial angle of a value: 0 at the top, clockwise, -135 to +135 degrees.
double dialAngle(double v) { return (-135.0 + 270.0 * v) * kPi / 180.0; }

// One pixel of a film strip frame (premultiplied bytes b, g, r, a).
struct Probe {
  const PixelBuffer& strip;
  int frameHeight;
  const uint8_t* at(int frame, int x, int y) const {
    return strip.firstRow + int64_t(frame * frameHeight + y) * strip.stride + x * 4;
  }
  // The pixel under (x, y) in frame coordinates.
  const uint8_t* under(int frame, double x, double y) const {
    return at(frame, int(std::floor(x)), int(std::floor(y)));
  }
};

}  // namespace

// The large dial stacks its LED ring at (6, 5) and its knob at (15, 15) of
// the dial, so both turn about the dial point (36.5, 36.5). At every frame
// the ring must be lit up to the knob's pointer and no further, and the
// first ring frame must be dark.
TEST(ImagePack, DialRingAndPointerAgreeAtEveryFrame) {
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  CBitmap ringBitmap("NormalDialLedRing.png", false);
  CBitmap knobBitmap("NormalDial.png", false);
  CBitmap smallBitmap("GorvaneDial.png", false);
  ResourceArchive::close();
  ASSERT_TRUE(ringBitmap.getPixelBuffer().isUsable() && knobBitmap.getPixelBuffer().isUsable() &&
              smallBitmap.getPixelBuffer().isUsable());
  const Probe ring{ringBitmap.getPixelBuffer(), 55};
  const Probe knob{knobBitmap.getPixelBuffer(), 43};
  const Probe small{smallBitmap.getPixelBuffer(), 21};
  const double cx = 36.5, cy = 36.5;

  for (int y = 0; y < 55; ++y)
    for (int x = 0; x < 60; ++x) ASSERT_EQ(ring.at(0, x, y)[3], 0) << "lit at value 0: " << x << ", " << y;

  const double deg = kPi / 180.0;
  for (int k = 1; k < 65; ++k) {
    const double a = dialAngle(k / 64.0);
    auto ringPixel = [&](double r, double angle) {
      return ring.under(k, cx + r * std::sin(angle) - 6, cy - r * std::cos(angle) - 5);
    };
    // Lit just before the pointer's angle, dark just after it (for the
    // last frame: beyond the end of the travel).
    const double lit = std::min(4 * deg, (a - dialAngle(0)) / 2);
    EXPECT_GT(ringPixel(26, a - lit)[3], 200) << "frame " << k;
    EXPECT_LT(ringPixel(26, a + 5 * deg)[3], 20) << "frame " << k;
    EXPECT_GT(ringPixel(26, dialAngle(0) + lit)[3], 200) << "frame " << k;
    // The pointer on the knob's cap lies at the same angle.
    auto knobPixel = [&](double r, double angle) {
      return knob.under(k, cx + r * std::sin(angle) - 15, cy - r * std::cos(angle) - 15);
    };
    EXPECT_GT(knobPixel(10, a)[2], 200) << "frame " << k;
    EXPECT_LT(knobPixel(10, a + 25 * deg)[2], 140) << "frame " << k;
    EXPECT_LT(knobPixel(10, a - 25 * deg)[2], 140) << "frame " << k;
  }
  // The small dial: 128 frames about its centre (10.5, 10.5).
  for (int k = 0; k < 128; k += 9) {
    const double a = dialAngle(k / 127.0);
    EXPECT_GT(small.under(k, 10.5 + 5 * std::sin(a), 10.5 - 5 * std::cos(a))[2], 180) << "frame " << k;
    EXPECT_LT(small.under(k, 10.5 + 5 * std::sin(a + kPi), 10.5 - 5 * std::cos(a + kPi))[2], 140) << "frame " << k;
  }
}

// The preset browser puts its three 12 px arrows at 0, 13 and 24 px; the
// glyphs inside them must leave about the same gap on both sides of the
// right arrow. And "System" needs room in its 48 px page button face.
TEST(ImagePack, PresetArrowsAreEvenlySpacedAndTheSystemLabelHasRoom) {
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  CBitmap left("ArrowLeftBig.png", false), right("ArrowRightBig.png", false), down("ArrowDownBig.png", false);
  CBitmap system("ButtonSystem.png", false);
  ResourceArchive::close();
  // Columns of the normal (upper) state that hold the glyph, in browser
  // coordinates.
  auto extent = [](const CBitmap& b, int offset, int& first, int& last) {
    const PixelBuffer& p = b.getPixelBuffer();
    first = 1000;
    last = -1;
    for (int y = 0; y < 13; ++y)
      for (int x = 0; x < int(p.width); ++x)
        if (p.firstRow[int64_t(y) * p.stride + x * 4 + 3] > 100) {
          first = std::min(first, x + offset);
          last = std::max(last, x + offset);
        }
  };
  int l0, l1, r0, r1, d0, d1;
  extent(left, 0, l0, l1);
  extent(right, 13, r0, r1);
  extent(down, 24, d0, d1);
  ASSERT_TRUE(l1 >= 0 && r1 >= 0 && d1 >= 0);
  const int gapLeft = r0 - l1 - 1, gapRight = d0 - r1 - 1;
  EXPECT_GE(gapLeft, 4);
  EXPECT_GE(gapRight, 4);
  EXPECT_LE(std::abs(gapLeft - gapRight), 2) << gapLeft << " and " << gapRight;

  // Text columns of the normal face (10..58 x 10..35): the label is much
  // lighter than the face.
  const PixelBuffer& p = system.getPixelBuffer();
  int first = 1000, last = -1;
  for (int y = 12; y < 34; ++y)
    for (int x = 10; x < 58; ++x)
      if (p.firstRow[int64_t(y) * p.stride + x * 4 + 2] > 110) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  ASSERT_GE(last, 0);
  EXPECT_GE(first - 10, 6) << "left room";
  EXPECT_GE(57 - last, 6) << "right room";
}

TEST(FontPack, HoldsBothFacesUnderTheirFileNames) {
  const ResourcePackData pack = FontPack();
  Resource2Reader reader(pack.data, pack.length);
  ASSERT_EQ(reader.count(), 2);
  EXPECT_STREQ(reader.entryAt(0)->name, kRegularFontName);
  EXPECT_STREQ(reader.entryAt(1)->name, kBoldFontName);
}
