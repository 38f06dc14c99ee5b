/*
 * Pins down how the fixed-capacity text class and the free functions on character buffers behave
 * at their limits: full, empty or null input, and results longer than the room. A capacity counts
 * the terminator, so a buffer of 8 holds 7 characters. Expected results are literals, often in
 * tables of cases, and bytes filled with '#' beforehand reveal writes outside the permitted range.
 */
#include "core/String.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(CString, SetCutsAtCapacityAndStaysTerminated) {
  Core::CStringBuffer<8> s;
  EXPECT_STREQ(s.get(), "");
  s.set("1234567");
  EXPECT_STREQ(s.get(), "1234567");
  s.set("12345678");
  EXPECT_STREQ(s.get(), "1234567");
  s.set("ab");
  EXPECT_STREQ(s.get(), "ab");
  s.set(nullptr);
  EXPECT_STREQ(s.get(), "");
}

// The class works over a caller's buffer and must never write outside it.
TEST(CString, NeverWritesPastCallersBuffer) {
  char raw[10];
  std::memset(raw, '#', sizeof(raw));
  // The object is told of 6 of the 10 bytes, so bytes 6 to 9 are guards. After "xy" three more
  // characters fit, which cuts 12345-zzzz to 123.
  Core::CString s(raw, 6);
  s.set("a much longer text");
  EXPECT_STREQ(s.get(), "a muc");
  s.set("xy");
  s.appendFormat("%d-%s", 12345, "zzzz");
  EXPECT_STREQ(s.get(), "xy123");
  s.replaceAll("x", "xxxxxxxx");
  EXPECT_STREQ(s.get(), "xxxxx");
  for (int i = 6; i < 10; ++i) EXPECT_EQ(raw[i], '#') << i;
}

TEST(CString, AppendFormatAppendsWhatFits) {
  Core::CStringBuffer<16> s;
  s.set("Gain");
  // The return value counts the characters really added. Now 12 of 15 places are taken, so the ten
  // digits below yield 3, and the full buffer after that yields 0.
  EXPECT_EQ(s.appendFormat(" %.1f dB", -3.25), 8);
  EXPECT_STREQ(s.get(), "Gain -3.2 dB");
  EXPECT_EQ(s.appendFormat("%s", "0123456789"), 3);
  EXPECT_STREQ(s.get(), "Gain -3.2 dB012");
  EXPECT_EQ(s.appendFormat("x"), 0);
}

TEST(CString, CompareOverCapacityMinusOne) {
  Core::CStringBuffer<4> s;
  s.set("abc");
  EXPECT_EQ(s.compare("abc"), 0);
  EXPECT_EQ(s.compare("abcdef"), 0);  // agrees over the first 3 characters
  EXPECT_LT(s.compare("abd"), 0);
  EXPECT_GT(s.compare("ab"), 0);
  Core::CStringBuffer<8> u;
  u.set("\xC3");
  EXPECT_GT(u.compare("a"), 0);  // bytes compare unsigned
}

TEST(CString, CopyToWritesExactlyCapacityMinusOne) {
  Core::CStringBuffer<6> s;
  s.set("ab");
  char out[8];
  std::memset(out, '#', sizeof(out));
  s.copyTo(out);
  // Compared by length, because the zeros that pad the short text would end a C string comparison
  // early.
  EXPECT_EQ(std::string(out, 5), std::string("ab\0\0\0", 5));
  EXPECT_EQ(out[5], '#');
  s.set("abcde");
  s.copyTo(out);
  EXPECT_EQ(std::string(out, 6), "abcde#");  // full text: no terminator among the 5 bytes
}

TEST(CString, CaseMappingTouchesAsciiOnly) {
  Core::CStringBuffer<32> s;
  s.set("Bypass \xC3\xA4 x");
  s.toUpper();
  EXPECT_STREQ(s.get(), "BYPASS \xC3\xA4 X");
  s.toLower();
  EXPECT_STREQ(s.get(), "bypass \xC3\xA4 x");
}

TEST(CString, FindRemembersLastSearch) {
  Core::CStringBuffer<32> s;
  s.set("Spectrum FFT");
  const char* what = "FFT";
  EXPECT_EQ(s.find(what), s.get() + 9);
  // This compares addresses: the object hands back the very pointer it was given, not a copy of
  // the text.
  EXPECT_EQ(s.lastSearchText(), what);
  EXPECT_EQ(s.find(""), s.get());
  EXPECT_EQ(s.find("zz"), nullptr);
  EXPECT_EQ(s.lastSearchHit(), nullptr);
}

TEST(CStringBuffer, CopyOwnsItsText) {
  auto original = std::make_unique<Core::CStringBuffer<64>>("Input Gain");
  Core::CStringBuffer<64> copy(*original);
  Core::CStringBuffer<64> assigned;
  assigned = *original;
  // Destroying the source first exposes a copy that still points into it.
  original.reset();
  EXPECT_STREQ(copy.get(), "Input Gain");
  EXPECT_STREQ(assigned.get(), "Input Gain");
  copy.set("changed");
  EXPECT_STREQ(assigned.get(), "Input Gain");
}

struct ReplaceCase {
  const char* text;
  const char* search;
  const char* replacement;
  int capacity;
  const char* expected;
};

// Restart-from-the-start rule, bounded results, and texts that would loop
// for ever under that rule (they must end).
TEST(ReplaceAllInBuffer, CasesIncludingOnesThatMustEnd) {
  // After a replacement the search starts again at the front, so "bba" goes through baab and aabab
  // to aaaabb. A replacement that contains the search text would never finish that way; "ab" with
  // a to aa has to stop at aab. With capacity 8 the second ___ is cut to two characters.
  const std::vector<ReplaceCase> cases = {
      {"Input Gain Left", " ", "_", 64, "Input_Gain_Left"},
      {"aaaa", "aa", "a", 64, "a"},
      {"same", "m", "m", 64, "same"},
      {"abc", "", "x", 64, "abc"},
      {"ab", "a", "aa", 64, "aab"},
      {"a.a", "a", "xax", 64, "xax.xax"},
      {"a b c", " ", "___", 8, "a___b__"},
      {"x", "x", "yyyyyyyyyyyy", 5, "yyyy"},
      {"abc", "b", "", 64, "ac"},
      {"bba", "ba", "aab", 64, "aaaabb"},
  };
  for (const auto& c : cases) {
    char buffer[64] = {};
    std::strcpy(buffer, c.text);
    Core::ReplaceAllInBuffer(buffer, c.search, c.replacement, c.capacity);
    EXPECT_STREQ(buffer, c.expected) << c.text << " / " << c.search << " -> " << c.replacement;
  }
}

TEST(ReplaceAllInBuffer, CapacityZeroStoresNothing) {
  char buffer[8] = "abc";
  Core::ReplaceAllInBuffer(buffer, "b", "x", 0);
  EXPECT_STREQ(buffer, "abc");
}

struct ShortenCase {
  const char* text;
  uint32_t maxLength;
  const char* expected;
};

TEST(ShortenInBuffer, DropsBlanksAndLowerVowelsInListOrder) {
  // Removal stops once the text fits: "Hello World" at 8 loses e, o and o but keeps its blank.
  // "Input Gain" at 4 still ends with six characters, because capitals and consonants are not
  // dropped.
  const std::vector<ShortenCase> cases = {
      {"Hello World", 8, "Hll Wrld"},
      {"Input Gain", 4, "InptGn"},
      {"ABCDEFGHIJ", 4, "ABCDEFGHIJ"},
      {"Input Gain", 24, "Input Gain"},
      {"aeiou", 0, ""},
      {"a e", 1, " "},
  };
  for (const auto& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.text);
    Core::ShortenInBuffer(buffer, c.maxLength);
    EXPECT_STREQ(buffer, c.expected) << c.text << " max " << c.maxLength;
  }
  Core::CStringBuffer<32> s("Spectrum Update Speed");
  for (uint32_t limit : {24u, 16u, 12u, 8u, 4u}) s.shorten(limit);
  EXPECT_STREQ(s.get(), "SpctrmUpdtSpd");
}

struct RunsCase {
  const char* a;
  const char* b;
  bool noCase;
  int expected;
};

TEST(CompareTextRuns, NaturalOrder) {
  // Digit runs compare by value, so x2 comes before x10 and x010 equals x10. A digit run sorts
  // before a letter, and the result is exactly -1, 0 or 1.
  const std::vector<RunsCase> cases = {
      {"", "", true, 0},          {"", "x", true, -1},      {"x", "", true, 1},
      {"x2", "x10", true, -1},    {"x010", "x10", true, 0}, {"b", "10", true, 1},
      {"A", "a", false, -1},      {"ABC", "abc", true, 0},  {"file9", "file10", false, -1},
      {"a01", "a1", false, 0},    {"ab", "abc", true, -1},  {"x00", "x", true, 1},
      {"\xC3\xA4", "z", true, 1},
  };
  for (const auto& c : cases) {
    const int got = c.noCase ? Core::CompareTextRunsNoCaseCStr(c.a, c.b) : Core::CompareTextRunsCStr(c.a, c.b);
    EXPECT_EQ(got, c.expected) << c.a << " vs " << c.b;
  }
}

TEST(IndexOfText, FindsFirstExactEntry) {
  const char* list[] = {"FFT", "RMS", "FFT"};
  EXPECT_EQ(Core::IndexOfText("FFT", list, 3), 0);
  EXPECT_EQ(Core::IndexOfText("RMS", list, 3), 1);
  EXPECT_EQ(Core::IndexOfText("rms", list, 3), -1);
  // The count limits the search: RMS is at index 1, outside a list of one.
  EXPECT_EQ(Core::IndexOfText("RMS", list, 1), -1);
  EXPECT_EQ(Core::IndexOfText("FFT", list, 0), -1);
}

}  // namespace
