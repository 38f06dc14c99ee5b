#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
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
    Gui::ReadFileBytes(kRegular, b);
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
  changed[changed.find(":768x11520,1,1") + 11] = '2';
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

TEST(GlyphEngine, HintingModesOutsideOneAndTwoLoadUnhinted) {
  auto glyph = [](int hinting) {
    GlyphEngine e(1);
    Select(e, 1, 11.0);
    e.setHinting(hinting);
    EXPECT_TRUE(e.prepareGlyph('g'));
    std::vector<uint8_t> data(e.dataSize());
    e.writeGlyphTo(data.data());
    data.push_back(uint8_t(e.advanceX() * 16));
    return data;
  };
  const auto unhinted = glyph(0);
  EXPECT_EQ(glyph(3), unhinted);
  EXPECT_EQ(glyph(-1), unhinted);
  EXPECT_NE(glyph(1), unhinted);
}

// Hand-made outlines: the walk follows FreeType's rules, and the shapes it
// cannot walk fail without losing what came before.
TEST(GlyphEngine, OutlineDecomposition) {
  struct Case {
    const char* what;
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    bool ok;
    unsigned vertices;  // stored in the path
  };
  const char on = FT_CURVE_TAG_ON, conic = FT_CURVE_TAG_CONIC, cubic = FT_CURVE_TAG_CUBIC;
  std::vector<Case> cases = {
      {"triangle: move, two lines, closing line", {{0, 0}, {640, 0}, {0, 640}}, {on, on, on}, true, 4},
      {"two conics: implied midpoint", {{0, 0}, {640, 0}, {640, 640}, {0, 640}}, {on, conic, conic, on}, true, 6},
      {"starts on a conic after an on point", {{64, 0}, {640, 0}, {0, 640}}, {conic, on, on}, true, 4},
      {"cubic pair", {{0, 0}, {640, 0}, {640, 640}, {0, 640}}, {on, cubic, cubic, on}, true, 5},
      {"starts on a cubic", {{0, 0}, {640, 0}, {0, 640}}, {cubic, on, on}, false, 0},
      {"cubic after a conic", {{0, 0}, {640, 0}, {640, 640}, {0, 640}}, {on, conic, cubic, on}, false, 1},
      {"lone cubic", {{0, 0}, {640, 0}, {0, 640}}, {on, on, cubic}, false, 2},
  };
  GlyphEngine e(1);
  for (Case& c : cases) {
    FT_Outline o{};
    short last = short(c.points.size() - 1);
    o.n_points = short(c.points.size());
    o.n_contours = 1;
    o.points = c.points.data();
    o.tags = c.tags.data();
    o.contours = &last;
    GlyphEngine::GlyphPath path;
    EXPECT_EQ(e.decomposeOutline(o, false, agg::trans_affine(), path), c.ok) << c.what;
    EXPECT_EQ(path.size(), c.vertices) << c.what;
  }
}

// Face bytes come out of a pack, which is outside input: cut or damaged faces
// either fail to open or give glyphs, but never read outside their bytes.
TEST(GlyphEngine, DamagedFaceBytes) {
  const auto& full = RegularBytes();
  std::vector<std::vector<uint8_t>> faces;
  for (size_t cut : {size_t(12), size_t(200), size_t(4096), full.size() / 3, full.size() - 1})
    faces.emplace_back(full.begin(), full.begin() + long(cut));
  std::vector<uint8_t> flipped = full;
  for (size_t i = 1000; i < flipped.size(); i += 997) flipped[i] ^= 0xA5;
  faces.push_back(flipped);
  for (size_t f = 0; f < faces.size(); ++f) {
    for (int mode : {0, 1, 2, 3}) {
      GlyphEngine e(2);
      // Exactly sized copy, so that a read past the end is caught.
      std::unique_ptr<uint8_t[]> bytes(new uint8_t[faces[f].size()]);
      std::memcpy(bytes.get(), faces[f].data(), faces[f].size());
      if (!e.loadFont("damaged", 0, mode, bytes.get(), int32_t(faces[f].size()))) continue;
      e.setHinting(1);
      e.setHeight(12.0);
      e.setWidth(mode == 2 ? 180.0 : 0.0);
      for (uint32_t code : {uint32_t('A'), uint32_t('g'), uint32_t(' '), uint32_t(0x20AC)}) {
        if (!e.prepareGlyph(code)) continue;
        std::vector<uint8_t> data(e.dataSize() + 1);
        e.writeGlyphTo(data.data());
      }
    }
  }
}
