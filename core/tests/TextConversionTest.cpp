#include "core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string Wide(const char* text, int byteLength = -1) {
  char16_t* w = Core::Utf8ToWide(text, nullptr, byteLength);
  std::u16string s(w);
  Core::FreeConvertedText(w);
  return s;
}

struct DecodeCase {
  const char* name;
  const char* utf8;
  std::u16string expected;
};

// Decoding: well-formed sequences, surrogate pairs, and one U+FFFD per
// maximal ill-formed subpart, decoding resuming at the first byte that is
// not part of that subpart.
TEST(Utf8ToWide, DecodesAndReplacesIllFormedSubparts) {
  const std::vector<DecodeCase> cases = {
      {"two-byte", "\xC3\xBC", u"\u00FC"},
      {"three-byte", "\xE2\x82\xAC", u"\u20AC"},
      {"four-byte gives a surrogate pair", "\xF0\x9F\x8E\xB5", u"\xD83C\xDFB5"},
      {"stray continuation",
       "a\xA9"
       "b",
       u"a\uFFFD"
       "b"},
      {"truncated at the end", "\xE2\x82", u"\uFFFD"},
      {"truncated before ASCII",
       "\xE2\x82"
       "a",
       u"\uFFFD"
       "a"},
      {"C0 and C1 are never valid", "\xC0\xAF\xC1", u"\uFFFD\uFFFD\uFFFD"},
      {"overlong three-byte", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"F5 and above", "\xF5\xFF", u"\uFFFD\uFFFD"},
      {"lead then lead", "\xC3\xC3\xBC", u"\uFFFD\u00FC"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Wide(c.utf8), c.expected) << c.name;
}

// The byte length applies to ASCII text only; non-ASCII text is taken whole.
TEST(Utf8ToWide, ByteLengthAppliesToAsciiOnly) {
  EXPECT_EQ(Wide("abcdef", 3), u"abc");
  EXPECT_EQ(Wide("abcdef", -1), u"abcdef");
  EXPECT_EQ(Wide("abcdef", 0), u"");
  EXPECT_EQ(Wide("\xC3\xBC"
                 "abcd",
                 3),
            u"\u00FC"
            "abcd");
}

// A filter list with embedded zeros converts exactly its byte length.
TEST(Utf8ToWide, ExplicitLengthKeepsEmbeddedZeros) {
  const char filter[] = "Presets\0*.fxp\0";
  char16_t out[32];
  std::fill(std::begin(out), std::end(out), u'#');
  Core::Utf8ToWide(filter, out, int(sizeof(filter)));
  const std::u16string got(out, sizeof(filter));
  EXPECT_EQ(got, std::u16string(u"Presets\0*.fxp\0\0", sizeof(filter)));
}

// A given buffer is never written past its capacity and never receives half
// a surrogate pair; the result is always terminated.
TEST(Utf8ToWide, RespectsCapacity) {
  char16_t out[6];
  std::fill(std::begin(out), std::end(out), u'#');
  Core::Utf8ToWide("abc\xF0\x9F\x8E\xB5", Core::OutWide{out, 5});
  EXPECT_EQ(std::u16string(out), u"abc");  // the pair would need units 3 and 4, the terminator unit 5
  EXPECT_EQ(out[5], u'#');

  char16_t one[1] = {u'#'};
  Core::Utf8ToWide("xyz", one);
  EXPECT_EQ(one[0], 0);
}

TEST(WideToUtf8, EncodesAndRespectsCapacity) {
  char* u = Core::WideToUtf8(u"\u00FC", nullptr);
  EXPECT_STREQ(u, "\xC3\xBC");
  Core::FreeConvertedText(u);
  u = Core::WideToUtf8(u"", nullptr);
  EXPECT_STREQ(u, "");
  Core::FreeConvertedText(u);
  u = Core::WideToUtf8(u"\xD83C\xDFB5|\xD800x", nullptr);  // pair, then an unpaired surrogate
  EXPECT_STREQ(u, "\xF0\x9F\x8E\xB5|\xEF\xBF\xBDx");
  Core::FreeConvertedText(u);

  char out[5];
  std::fill(std::begin(out), std::end(out), '#');
  Core::WideToUtf8(u"ab\u20AC", Core::OutText{out, 4});  // the euro needs 3 bytes: only "ab" fits
  EXPECT_STREQ(out, "ab");
  EXPECT_EQ(out[4], '#');
}

TEST(TextConversion, RoundTripThroughBothConverters) {
  const char* text = "Grüße, 音楽 \xF0\x9F\x8E\xB5 ok";
  char16_t wide[64];
  char back[128];
  Core::Utf8ToWide(text, wide);
  Core::WideToUtf8(wide, back);
  EXPECT_STREQ(back, text);
  EXPECT_EQ(Core::Utf8ToWideLength(text), std::u16string(wide).size());
}

}  // namespace
