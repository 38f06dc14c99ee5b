/*
 * Draws short strings with a real font onto a small black surface and inspects the pixels, after
 * first testing the UTF-8 decoding by itself. Most text tests build a Surface, which attaches the
 * buffer, selects the font and sets white colours, then set alignment, angle, clip or blending
 * before calling drawText. Expected images mostly come from a second drawing made another way and
 * compared byte for byte, so few depend on exact glyph shapes. The engine's glyph cache and its
 * reuse between font selections are checked through its counters and text widths.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gui_toolkit/graphics/GlyphEngine.h"
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/graphics/Utf8Decoder.h"

namespace {

// The bytes are read on first use and live until the program ends, so the pointers handed to
// setFont stay valid for every Surface.
const std::vector<uint8_t>& Face() {
  static const std::vector<uint8_t> bytes = [] {
    std::vector<uint8_t> b;
    Gui::ReadFileBytes("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", b);
    return b;
  }();
  return bytes;
}

// A 120 x 60 surface, black with every alpha byte at 77 (so that writes to
// alpha show).
struct Surface {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(120 * 60 * 4, 0);
  Graphics2D g;
  explicit Surface(int mode, double size = 12.0) {
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 77;
    // attach comes before the font and colours because it resets the drawing state.
    g.attach(pixels.data(), 120, 60, 120 * 4);
    g.setFont("LiberationSans-Regular.ttf", Face().data(), int32_t(Face().size()), size, mode, 0.0);
    g.setFillColorRGBA(255, 255, 255, 255);
    g.setLineColorRGBA(255, 255, 255, 255);
  }
  const uint8_t* at(int x, int y) const { return &pixels[size_t(y * 120 + x) * 4]; }
  // Alpha is left out on purpose: it is 77 on blank pixels too.
  bool inkAt(int x, int y) const { return at(x, y)[0] + at(x, y)[1] + at(x, y)[2] > 0; }
  // Rows and columns that hold ink: {left, top, right, bottom}, or -1s.
  std::vector<int> inkBox() const {
    // The start values lie outside the surface, so the first ink pixel replaces all four. A blank
    // surface gives {999, 999, -1, -1}, and a width worked out from that is negative.
    int l = 999, t = 999, r = -1, b = -1;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 120; ++x)
        if (inkAt(x, y)) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    return {l, t, r, b};
  }
};

// The decoder moves text forward itself and returns false at the terminator, which is what ends
// the loop.
std::vector<uint32_t> Decode(const char* text) {
  std::vector<uint32_t> out;
  uint32_t cp;
  while (Gui::NextUtf8CodePoint(text, cp)) out.push_back(cp);
  return out;
}

}  // namespace

TEST(Utf8Decoder, DecodesAndNeverReadsPastTheTerminator) {
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;  // the terminator is added
    // A lead byte gives its low bits and each following byte its low six: C3 A9 is (3 << 6) + 0x29
    // = 0xE9. Since following bytes are not checked, C3 41 becomes 0xC0 + 1 = 0xC1 and swallows
    // the letter.
    std::vector<uint32_t> expected;
  } cases[] = {
      {"two-byte", {0xC3, 0xA9}, {0xE9}},
      {"three-byte", {0xE2, 0x82, 0xAC}, {0x20AC}},
      {"four-byte", {0xF0, 0x9F, 0x98, 0x80}, {0x1F600}},
      {"stray continuation bytes skipped", {0x80, 0x80, 0x41}, {0x41}},
      {"lead byte cut by the terminator", {0x41, 0xC3}, {0x41}},
      {"long lead cut by the terminator", {0xFF, 0x80, 0x80}, {}},
      {"following bytes are not checked", {0xC3, 0x41, 0x42}, {0xC1, 0x42}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) {
    // Exactly sized on the heap, so that a read past the zero byte is caught
    // by the sanitizer build.
    std::unique_ptr<char[]> text(new char[c.bytes.size() + 1]);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (!c.bytes.empty()) std::memcpy(text.get(), c.bytes.data(), c.bytes.size());
    text[c.bytes.size()] = 0;
    EXPECT_EQ(Decode(text.get()), c.expected) << c.what;
  }
  const char after[] = "ab\0cd";
  EXPECT_EQ(Decode(after), (std::vector<uint32_t>{'a', 'b'}));
}

TEST(TextDrawing, WidthIsTheSumOfAdvancesWithoutKerning) {
  for (int mode : {0, 1, 2, 3}) {
    Surface s(mode);
    EXPECT_EQ(s.g.textWidth(""), 0.0) << mode;
    // A and V are a pair that fonts commonly kern, so a width that included kerning would tend to
    // differ from the sum.
    EXPECT_DOUBLE_EQ(s.g.textWidth("AV"), s.g.textWidth("A") + s.g.textWidth("V")) << mode;
    EXPECT_GT(s.g.textWidth("AV"), 10.0) << mode;
  }
  // Mode 2, identity transform: advances in 1/15 pixel, then the world length
  // rule (sqrt 2 x 0.7071068, a hair above 1).
  Surface s(2);
  GlyphEngine* e = s.g.glyphEngine();
  // advanceX reports on the glyph prepared last, so this call has to come before it is read.
  ASSERT_TRUE(e->prepareGlyph('H'));
  EXPECT_DOUBLE_EQ(s.g.textWidth("H"), e->advanceX() / 15.0 * std::sqrt(2.0) * 0.7071068);
}

TEST(TextDrawing, EmptyTextAndMissingFaceDrawNothing) {
  Surface s(1);
  const std::vector<uint8_t> before = s.pixels;
  s.g.drawText(10, 30, "", false, 0, 0);
  s.g.drawText(10, 30, nullptr, false, 0, 0);
  EXPECT_EQ(s.pixels, before);
  const uint8_t junk[8] = {};
  // Eight zero bytes are no font. The failed selection must not leave the earlier face in use, or
  // the width below would not be 0.
  s.g.setFont("junk.ttf", junk, sizeof(junk), 12.0, 1, 0.0);
  EXPECT_EQ(s.g.textWidth("Text"), 0.0);
  s.g.drawText(10, 30, "Text", false, 0, 0);
  EXPECT_EQ(s.pixels, before);
}

TEST(TextDrawing, AlignmentPlacesTheTextAsItsMeasuresSay) {
  // Right alignment with round-off: the start is truncated toward zero.
  Surface right(1), left(1);
  const double w = right.g.textWidth("Hi");
  right.g.setTextAlignment(1, 0);
  right.g.drawText(60.7, 40, "Hi", true, 0.0, 0.0);
  left.g.setTextAlignment(0, 0);
  // The expected start is worked out by hand and drawn left-aligned without round-off. Only x
  // needs truncating, because y is already the whole number 40.
  left.g.drawText(std::trunc(60.7 - w), 40, "Hi", false, 0.0, 0.0);
  EXPECT_EQ(right.pixels, left.pixels);

  // Centre in y: the baseline lies half the height of the H below y, so a
  // capital letter is centred on y.
  Surface centred(1), baseline(1);
  GlyphEngine* e = centred.g.glyphEngine();
  ASSERT_TRUE(e->prepareGlyph('H'));
  // The bounds belong to the H prepared just above, so they are read before any other text is
  // drawn.
  const double hHeight = e->bounds().y2 - e->bounds().y1;
  centred.g.setTextAlignment(0, 2);
  centred.g.drawText(10, 30, "H", false, 0, 0);
  // Vertical alignment has to be set here, since attach leaves it at 1, which is top and not
  // baseline.
  baseline.g.setTextAlignment(0, 0);
  baseline.g.drawText(10, 30 + hHeight * 0.5, "H", false, 0, 0);
  EXPECT_EQ(centred.pixels, baseline.pixels);
  const std::vector<int> box = centred.inkBox();
  // The ink rows are inclusive, so 1 is added to reach the lower edge: rows 26 to 34 would give a
  // centre of 30.5.
  EXPECT_NEAR((box[1] + box[3] + 1) * 0.5, 30.0, 1.0);

  // Top alignment: the H hangs below y.
  Surface top(1);
  top.g.setTextAlignment(0, 1);
  top.g.drawText(10, 20, "H", false, 0, 0);
  EXPECT_NEAR(top.inkBox()[1], 20, 1);
}

TEST(TextDrawing, OnlyVectorTextTurnsAndOnlyAboveTheThreshold) {
  auto draw = [](int mode, double angle) {
    auto s = std::make_unique<Surface>(mode, 14.0);
    // The constructor has already selected the font at angle 0; this second selection differs from
    // it only in the angle.
    s->g.setFont("LiberationSans-Regular.ttf", Face().data(), int32_t(Face().size()), 14.0, mode, angle);
    s->g.setTextAlignment(0, 0);
    s->g.drawText(20, 40, "Tilt", false, 0, 0);
    return s->pixels;
  };
  // 0.005 is too small to count, and a negative angle is treated as no turn at all, however large.
  // The 0.5 case then shows that mode 3 does turn.
  EXPECT_EQ(draw(3, 0.005), draw(3, 0.0));
  EXPECT_EQ(draw(3, -0.5), draw(3, 0.0));
  EXPECT_NE(draw(3, 0.5), draw(3, 0.0));
  EXPECT_EQ(draw(1, 0.5), draw(1, 0.0));
  EXPECT_EQ(draw(2, 0.5), draw(2, 0.0));
}

TEST(TextDrawing, GlyphsAreMadeOncePerSignature) {
  Surface s(2);
  s.g.drawText(5, 30, "Spectrum 12", false, 0, 0);
  const uint64_t made = s.g.glyphEngine()->preparedGlyphs();
  s.g.drawText(5, 50, "Spectrum 12", false, 0, 0);
  // The second drawing is at another height but uses the same glyphs, so each is found in the
  // cache and the count stands still.
  EXPECT_EQ(s.g.glyphEngine()->preparedGlyphs(), made);
  // A code point above 0xFFFF shares the cache entry of its low 16 bits.
  Surface a(1), b(1);
  a.g.drawText(10, 30, "A", false, 0, 0);
  a.g.drawText(40, 30, "A", false, 0, 0);
  b.g.drawText(10, 30, "A", false, 0, 0);
  // 0x10041 has the low 16 bits 0x41, the code of A. The A drawn just before has filled that cache
  // entry, so the same shape comes out.
  b.g.drawText(40, 30, "\xF0\x90\x81\x81", false, 0, 0);  // U+10041, after "A"
  EXPECT_EQ(a.pixels, b.pixels);
  // The -1 can never equal a width, so the check fails rather than passing on 0 == 0 if A has no
  // width.
  EXPECT_EQ(s.g.textWidth("\xF0\x90\x81\x81"), s.g.textWidth("A") > 0 ? s.g.textWidth("A") : -1);
}

TEST(TextDrawing, SubpixelTextPaintsColourChannelsOnly) {
  // White on black: covered channels rise, alpha bytes stay as they were.
  Surface s(2);
  s.g.drawText(10, 30, "Wm", false, 0, 0);
  bool ink = false;
  for (size_t i = 0; i < s.pixels.size(); i += 4) {
    EXPECT_EQ(s.pixels[i + 3], 77);
    ink |= s.pixels[i] + s.pixels[i + 1] + s.pixels[i + 2] > 0;
  }
  EXPECT_TRUE(ink);
  // Colour fringes: some pixel has unequal channels.
  bool fringe = false;
  // Bytes 0 and 2 are blue and red. White text drawn with whole-pixel coverage would raise them
  // equally, so a difference shows that each channel has its own coverage.
  for (size_t i = 0; i < s.pixels.size(); i += 4) fringe |= s.pixels[i] != s.pixels[i + 2];
  EXPECT_TRUE(fringe);

  // Alpha 0 paints nothing.
  Surface clear(2);
  clear.g.setFillColorRGBA(255, 255, 255, 0);
  const std::vector<uint8_t> before = clear.pixels;
  clear.g.drawText(10, 30, "Wm", false, 0, 0);
  EXPECT_EQ(clear.pixels, before);

  // Red on white: red stays, green and blue fall.
  Surface red(2);
  std::fill(red.pixels.begin(), red.pixels.end(), 255);
  red.g.setFillColorRGBA(255, 0, 0, 255);
  red.g.drawText(10, 30, "Wm", false, 0, 0);
  bool fell = false;
  for (size_t i = 0; i < red.pixels.size(); i += 4) {
    // Blending red 255 onto red 255 must give exactly 255 at any coverage; a rounding loss would
    // show here.
    EXPECT_EQ(red.pixels[i + 2], 255);
    fell |= red.pixels[i] < 255;
  }
  EXPECT_TRUE(fell);
}

TEST(TextDrawing, SubpixelTextLeavesTheClipBoxsLastColumn) {
  Surface s(2, 20.0);
  s.g.setClipBox(0, 0, 30, 59);
  // The box counts in thirds of a pixel, so dividing by 3 gives the whole column.
  const int lastColumn = s.g.subpixelClipBox().x2 / 3;
  s.g.drawText(2, 40, "WWWW", false, 0, 0);
  bool inkBefore = false;
  for (int y = 0; y < 60; ++y) {
    EXPECT_FALSE(s.inkAt(lastColumn, y)) << y;
    EXPECT_FALSE(s.inkAt(lastColumn + 1, y)) << y;
    // The four wide letters run well past the clip edge, so ink one column earlier proves that the
    // text was cut there and did not simply end.
    inkBefore |= s.inkAt(lastColumn - 1, y);
  }
  EXPECT_TRUE(inkBefore);
}

TEST(TextDrawing, MonochromeAndVectorTextDraw) {
  for (int mode : {0, 3}) {
    Surface s(mode, 16.0);
    s.g.setTextAlignment(0, 0);
    s.g.drawText(10, 40, "Hm", false, 0, 0);
    const std::vector<int> box = s.inkBox();
    EXPECT_GE(box[0], 9) << mode;
    EXPECT_LE(box[3], 40) << mode;
    // A blank surface would satisfy both checks above, but its box width is negative and fails
    // here.
    EXPECT_GT(box[2] - box[0], 15) << mode;
  }
}

TEST(TextDrawing, AntiAliasedTextTakesTheFillGradientAndBlendMode) {
  Surface s(1, 20.0);
  s.g.fillLinearGradient(10, 0, 110, 0, ColorRGBA(255, 0, 0, 255), ColorRGBA(0, 0, 255, 255), 1.0);
  s.g.setTextAlignment(0, 0);
  s.g.drawText(10, 40, "MMMMMM", false, 0, 0);
  // The gradient runs from x = 10 to 110, so at x = 40 it is still only 30 percent blue. Left of
  // that red must win, and over the wider right part blue does.
  long redLeft = 0, blueLeft = 0, redRight = 0, blueRight = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 120; ++x) {
      const uint8_t* p = s.at(x, y);
      (x < 40 ? redLeft : redRight) += p[2];
      (x < 40 ? blueLeft : blueRight) += p[0];
    }
  EXPECT_GT(redLeft, blueLeft);
  EXPECT_GT(blueRight, redRight);

  // Additive blending adds onto what is there.
  Surface add(1), plain(1);
  // Byte 2 is red. The text colour has none, so adding leaves the 100 untouched while plain
  // blending pulls it down.
  for (Surface* t : {&add, &plain})
    for (size_t i = 0; i < t->pixels.size(); i += 4) t->pixels[i + 2] = 100;
  add.g.setBlendMode(kBlendAdd);
  add.g.setFillColorRGBA(0, 0, 120, 255);
  plain.g.setFillColorRGBA(0, 0, 120, 255);
  add.g.drawText(10, 30, "I", false, 0, 0);
  plain.g.drawText(10, 30, "I", false, 0, 0);
  bool kept = false;
  // Blue above 100 out of 120 picks out pixels that are almost fully covered, where the plain
  // version must have lost red.
  for (size_t i = 0; i < add.pixels.size(); i += 4)
    if (add.pixels[i] > 100) kept |= add.pixels[i + 2] == 100 && plain.pixels[i + 2] < 100;
  EXPECT_TRUE(kept);
}

TEST(TextDrawing, SelectingTheSameFontAgainKeepsTheEngineAndAnyChangeTakesEffect) {
  Surface s(1, 12.0);
  const double w12 = s.g.textWidth("Spectrum");
  const int stamp = s.g.glyphEngine()->changeStamp();
  auto select = [&](double size, int mode) {
    s.g.setFont("LiberationSans-Regular.ttf", Face().data(), int32_t(Face().size()), size, mode, 0.0);
  };
  select(12.0, 1);
  // An unchanged stamp means that selecting the same font again left the engine as it was.
  EXPECT_EQ(s.g.glyphEngine()->changeStamp(), stamp);
  select(20.0, 1);
  // Going from 12 to 20 should widen the text by about 1.67; the bound of 1.5 leaves room for
  // rounded advances.
  EXPECT_GT(s.g.textWidth("Spectrum"), w12 * 1.5);
  select(12.0, 1);
  EXPECT_DOUBLE_EQ(s.g.textWidth("Spectrum"), w12);
  // The world transform scales the device height: the same call selects
  // another size then.
  ASSERT_TRUE(s.g.setWorldTransform(agg::trans_affine_scaling(2)));
  select(12.0, 1);
  // The engine keeps its height in 1/64 pixel, so 12 at scale 2 should be close to 1536.
  EXPECT_NEAR(s.g.glyphEngine()->height() / 64.0, 24.0, 0.05);
  ASSERT_TRUE(s.g.setWorldTransform(agg::trans_affine()));
  // A change made on the engine itself is undone by the next selection.
  select(12.0, 1);
  // This goes round setFont, so comparing the next call's arguments with those of the last one
  // would find no change. The selection has to notice the engine's own height.
  s.g.glyphEngine()->setHeight(30.0);
  select(12.0, 1);
  EXPECT_DOUBLE_EQ(s.g.textWidth("Spectrum"), w12);
}
