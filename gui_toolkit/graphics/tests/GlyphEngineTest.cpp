#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/GlyphEngine.h"
#include "gui_toolkit/graphics/PngEncoder.h"

namespace {

const char kRegular[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

const std::vector<uint8_t>& RegularBytes() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b;
    Zazod::ReadFileBytes(kRegular, b);
    return b;
  }();
  return bytes;
}

bool Load(GlyphEngine& e, const char* name, int mode) {
  const auto& b = RegularBytes();
  return e.loadFont(name, 0, mode, b.data(), int32_t(b.size()));
}

// The set-up Graphics2D makes for a 12-pixel font in the given mode.
void Select(GlyphEngine& e, int mode, double px = 12.0) {
  ASSERT_TRUE(Load(e, "LiberationSans-Regular.ttf", mode));
  e.setHinting(1);
  e.setHeight(px);
  e.setWidth(mode == 2 ? px * 3.0 * GlyphEngine::lcdOversampling : 0.0);
}

const char kIdentity[] = ",00010000,00000000,00000000,00010000,00000000,00000000";

}  // namespace

TEST(GlyphEngine, SignatureNamesFaceModeSizeHintingFlipAndTransform) {
  ASSERT_FALSE(RegularBytes().empty());
  GlyphEngine e(32);
  e.setFlipY(true);
  Select(e, 2);
  const std::string expected =
      std::string("LiberationSans-Regular.ttf,0,0,2,0:768x11520,1,1") + kIdentity + ",0.000000,0.000000,1.000000";
  EXPECT_EQ(e.fontSignature(), expected);
  const int stamp = e.changeStamp();
  e.setHinting(2);
  std::string changed = expected;
  changed.replace(changed.find(":768x11520,1,1") + 11, 1, "2");
  EXPECT_EQ(e.fontSignature(), changed);
  EXPECT_EQ(e.changeStamp(), stamp + 1);
}

TEST(GlyphEngine, SignatureIgnoresTheLocale) {
  const char* before = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = before ? before : "C";
  // A locale with a decimal comma, when the machine has one.
  const bool comma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
  GlyphEngine e(4);
  Select(e, 1);
  std::setlocale(LC_NUMERIC, saved.c_str());
  const std::string sig = e.fontSignature();
  EXPECT_NE(sig.find(",0.000000,0.000000,1.000000"), std::string::npos) << sig << (comma ? "" : " (no comma locale)");
}

TEST(GlyphEngine, FaceCacheOpensOnceAndDropsTheOldestWhenFull) {
  GlyphEngine e(2);
  ASSERT_TRUE(Load(e, "a", 1));
  const int stamp = e.changeStamp();
  ASSERT_TRUE(Load(e, "a", 1));
  EXPECT_EQ(e.faceCount(), 1u);
  EXPECT_EQ(e.changeStamp(), stamp + 1);
  ASSERT_TRUE(Load(e, "b", 1));
  ASSERT_TRUE(Load(e, "a", 1));  // a hit does not move "a" to the back
  ASSERT_TRUE(Load(e, "c", 1));  // full: "a", opened first, goes
  EXPECT_EQ(e.faceCount(), 2u);
  EXPECT_STREQ(e.currentName(), "c");
  // A failed open after a full cache: one face fewer, and no current face.
  const uint8_t junk[16] = {};
  EXPECT_FALSE(e.loadFont("junk", 0, 1, junk, sizeof(junk)));
  EXPECT_NE(e.lastError(), 0);
  EXPECT_EQ(e.faceCount(), 1u);
  EXPECT_FALSE(e.hasFace());
  EXPECT_FALSE(e.setHeight(12.0));
  EXPECT_EQ(e.ascender(), 0.0);
  EXPECT_FALSE(e.prepareGlyph('A'));
  double x = 1, y = 2;
  EXPECT_FALSE(e.addKerning(36, 57, &x, &y));
}

TEST(GlyphEngine, SizesAreStoredIn26Dot6) {
  GlyphEngine e(1);
  Select(e, 1);
  EXPECT_TRUE(e.setHeight(12.7));
  EXPECT_EQ(e.height(), 812);
  EXPECT_TRUE(e.setHeight(1e30));  // clamped, no overflow
  EXPECT_EQ(e.height(), INT32_MAX);
  EXPECT_TRUE(e.setHeight(12.0));
  // Ascender of Liberation Sans: 1854 of a 2355-unit line at 12 px.
  EXPECT_NEAR(e.ascender(), 1854.0 * 12.0 / 2355.0, 0.05);
}

TEST(GlyphEngine, SpaceHasAnAdvanceButNoCoverage) {
  for (int mode : {0, 1, 2, 3}) {
    GlyphEngine e(1);
    Select(e, mode);
    ASSERT_TRUE(e.prepareGlyph(' ')) << mode;
    EXPECT_GT(e.advanceX(), 0.0) << mode;
    if (mode == 3) {
      EXPECT_EQ(e.dataSize(), 0u);
      EXPECT_EQ(e.bounds().x1, 0);
      EXPECT_EQ(e.bounds().x2, 0);
      continue;
    }
    EXPECT_EQ(e.dataSize(), 16u) << mode;
    EXPECT_EQ(e.bounds().x1, INT_MAX) << mode;
    EXPECT_EQ(e.bounds().y1, INT_MAX) << mode;
    // Empty storage bounds + 1 (this AGG starts its maxima at INT_MIN).
    EXPECT_EQ(e.bounds().x2, INT_MIN + 1) << mode;
    EXPECT_EQ(e.bounds().y2, INT_MIN + 1) << mode;
  }
}

TEST(GlyphEngine, ModesDeliverPixelsSubpixelsOrOutlines) {
  GlyphEngine hinted(1), lcd(1), outline(1), mono(1), unhinted(1);
  Select(hinted, 1);
  Select(lcd, 2);
  Select(outline, 3);
  Select(mono, 0);
  Select(unhinted, 1);
  unhinted.setHinting(0);
  for (GlyphEngine* e : {&hinted, &lcd, &outline, &mono, &unhinted}) ASSERT_TRUE(e->prepareGlyph('H'));

  // Mode 1: whole hinted pixels; mode 2: 15 x the unhinted advance.
  EXPECT_EQ(hinted.advanceX(), std::floor(hinted.advanceX()));
  const double unhintedPixels = 1479.0 * 12.0 / 2048.0;  // H advance: 1479 of 2048 units
  EXPECT_NEAR(lcd.advanceX(), 15.0 * unhintedPixels, 0.2);
  EXPECT_EQ(hinted.dataType(), 2u);
  EXPECT_EQ(lcd.dataType(), 2u);
  EXPECT_EQ(mono.dataType(), 1u);
  EXPECT_EQ(outline.dataType(), 3u);

  // Widths: pixels in modes 0 and 1, three samples per pixel in mode 2 (plus
  // the filter's spread), outline in whole pixels around the path.
  const int w1 = hinted.bounds().x2 - hinted.bounds().x1;
  const int w2 = lcd.bounds().x2 - lcd.bounds().x1;
  EXPECT_NEAR(w2, 3 * w1, 6);
  EXPECT_NEAR(mono.bounds().x2 - mono.bounds().x1, w1, 1);
  EXPECT_EQ(outline.dataSize() % 8, 0u);
  EXPECT_GT(outline.dataSize(), 8u * 8u);
  // Without flip, y grows upwards: the H stands above the baseline.
  EXPECT_LE(outline.bounds().y1, 0);
  EXPECT_GT(outline.bounds().y2, 7);
  std::vector<uint8_t> data(outline.dataSize());
  outline.writeGlyphTo(data.data());
  outline.writeGlyphTo(nullptr);  // nothing written, no crash

  // Flip on turns rows over: now the glyph lies above y = 0 in device rows.
  GlyphEngine flipped(1);
  flipped.setFlipY(true);
  Select(flipped, 1);
  ASSERT_TRUE(flipped.prepareGlyph('H'));
  EXPECT_LT(flipped.bounds().y1, -7);
  EXPECT_LE(flipped.bounds().y2, 1);
}

TEST(GlyphEngine, KerningNeedsTwoRealGlyphs) {
  GlyphEngine e(1);
  Select(e, 1);
  double x = 3.0, y = 4.0;
  EXPECT_FALSE(e.addKerning(0, 57, &x, &y));
  EXPECT_FALSE(e.addKerning(36, 0, &x, &y));
  EXPECT_EQ(x, 3.0);
  EXPECT_EQ(y, 4.0);
  // The face's own pair A-V (glyphs 36 and 57) pulls V closer, grid-fitted to
  // whole pixels (at 12 px it rounds away to nothing).
  Select(e, 1, 48.0);
  EXPECT_TRUE(e.addKerning(36, 57, &x, &y));
  EXPECT_LE(x, 2.0);
  EXPECT_EQ(x, std::floor(x));
  EXPECT_EQ(y, 4.0);
}

TEST(GlyphEngine, UnmappedCharacterGetsTheMissingGlyphAndBadModesFail) {
  GlyphEngine e(1);
  Select(e, 1);
  ASSERT_TRUE(e.prepareGlyph(0x10FFFD));
  EXPECT_EQ(e.glyphIndex(), 0u);
  GlyphEngine bad(1);
  Select(bad, 7);
  EXPECT_FALSE(bad.prepareGlyph('A'));
}
