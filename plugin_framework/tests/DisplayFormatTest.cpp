// Value texts and typed-text reading of every display type, the name, unit
// and short-form flags, the text makers, and the bounds of every write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "core/String.h"
#include "plugin_framework/ParameterProperty.h"

namespace {

using Framework::ParameterProperty;

// The 'x' fill keeps a text that was never written from passing as an empty string.
std::string Format(ParameterProperty& p, float value, int32_t flags = 0) {
  char text[Framework::kParameterTextSize];
  std::memset(text, 'x', sizeof text);
  p.formatValue(value, text, flags);
  return text;
}

void Configure(ParameterProperty& p, int32_t type, float min, float max) {
  p.min = min;
  p.max = max;
  p.setDisplayType(type);
}

// The flags are bits that combine: 1 adds the unit, 2 puts the name in front, 4 asks for the short
// form. So 5 turns 12.25 into "12%".
TEST(DisplayFormat, TextsOfEveryDisplayType) {
  struct Case {
    int32_t type;
    float min, max, value;
    int32_t flags;
    const char* text;
  };
  // Percent is taken of the range end on the value's own side: with -2 to 1, -0.5 is a quarter of
  // -2 and gives -25. Decibels are 20 * log10(gain), so 0.5 gives -6.02, and a gain a hair below 1
  // must read "+0.00", not "-0.00". Note 60 is "C 3", which puts note 0 at "C -2". Notes and
  // integers step up just short of the next whole number: 2.98 reads 3, but 2.97 reads 2.
  const Case cases[] = {
      // 1: percent of the range end
      {1, 0, 1, 0.65f, 0, "65.00"},
      {1, 0, 1, 0.65f, 1, "65.00%"},
      {1, 0, 1, 0.65f, 4, "65"},
      {1, -1, 1, 0.5f, 0, "+50.00"},
      {1, -1, 1, 0.5f, 4, "+50"},
      {1, -2, 1, -0.5f, 0, "-25.00"},
      {1, -2, 1, -0.5f, 4, "-25"},
      // 3: decibels of a linear gain
      {3, 0, 4, 1.0f, 0, "+0.00"},
      {3, 0, 4, 1.0f, 1, "+0.00dB"},
      {3, 0, 4, 0.99999994f, 0, "+0.00"},
      {3, 0, 4, 0.99999994f, 4, "+ 0"},
      {3, 0, 4, 0.999f, 0, "-0.01"},
      {3, 0, 4, 0.5f, 0, "-6.02"},
      {3, 0, 4, 0.5f, 4, "-6"},
      {3, 0, 4, 2.0f, 4, "+ 6"},
      {3, 0, 4, 0.0f, 0, "-oo"},
      {3, 0, 4, 0.00001f, 0, "-oo"},
      {3, -1, 4, -0.5f, 0, "-oo"},
      // 6: bipolar percent
      {6, -2, 2, 1.0f, 0, "+50.00%"},
      {6, -2, 2, 1.0f, 4, "+50%"},
      {6, -2, 2, -1.0f, 0, "-50.00%"},
      {6, -2, 2, -1.0f, 4, "-50%"},
      {6, 0, 2, 0.0f, 0, "0.00%"},
      // 7: pan
      {7, -1, 1, 0.5f, 0, "Right 50"},
      {7, -1, 1, 0.0f, 0, "Center"},
      {7, -1, 1, -0.25f, 0, "Left 25"},
      // 8: switch
      {8, 0, 1, 0.5f, 0, "On"},
      {8, 0, 1, 0.49f, 1, "Off"},
      // 9: semitones and cents
      {9, -24, 24, 2.5f, 0, "+2 +50 cent"},
      {9, -24, 24, -1.5f, 0, "-1 -50 cent"},
      {9, -24, 24, 0.0f, 0, "0 0 cent"},
      // 12: note names
      {12, 0, 127, 60, 0, "C 3"},
      {12, 0, 127, 61, 0, "C#3"},
      {12, 0, 127, 69, 0, "A 3"},
      {12, 0, 127, 0, 0, "C -2"},
      {12, 0, 127, 110, 0, "D 7"},
      {12, 0, 127, 60.99f, 0, "C#3"},
      {12, -24, 127, -1, 0, "B -3"},
      // 13: integer
      {13, 0, 10, 2.98f, 0, "3"},
      {13, 0, 10, 2.97f, 0, "2"},
      {13, -10, 10, -2.98f, 0, "-3"},
      // 14: ratio
      {14, 1, 20, 4, 0, " 1 : 4.00"},
      {14, 1, 20, 10, 0, " 1 : inf"},
      // plain numbers
      {0, 0, 1000, 500, 0, "500.0"},
      {0, 0, 1000, 500, 1, "500.0ms"},
      {5, 0, 1000, 500, 1, "500.0Hz"},
      {15, 0, 1000, 500, 1, "500.0"},
      {2, 0, 100, 12.25f, 5, "12%"},
      {4, -20, 20, -3.5f, 1, "-3.5dB"},
      {10, 0, 10, 7.25f, 0, "7.2"},
  };
  for (const Case& c : cases) {
    ParameterProperty p;
    Configure(p, c.type, c.min, c.max);
    EXPECT_EQ(Format(p, c.value, c.flags), c.text) << "type " << c.type << " value " << c.value;
  }
}

TEST(DisplayFormat, NamePrefixAndValueToString) {
  ParameterProperty p;
  Configure(p, 1, 0, 1);
  p.setName("Rotate");
  EXPECT_EQ(Format(p, 0.5f, 2), "Rotate: 50.00");
  EXPECT_EQ(Format(p, 0.5f, 3), "Rotate: 50.00%");
  Core::CStringBuffer<64> text;
  // Both string forms give the text of flags 0, without name or unit.
  p.valueToString(0.25, text);
  EXPECT_STREQ(text.get(), "25.00");
  p.valueToDisplayString(0.75, text, 12);
  EXPECT_STREQ(text.get(), "75.00");
}

TEST(DisplayFormat, TextMakersReplaceTheDisplayTypeAndGetNoUnit) {
  ParameterProperty p;
  Configure(p, 3, 0, 4);
  p.setName("Gain");
  // The maker echoes its last argument, which shows that it receives the unit flag alone: flags 2
  // reaches it as 0, and the name is put in front outside the maker.
  p.valueFormatter = [](float v, char* text, int32_t withUnit) {
    std::snprintf(text, Framework::kParameterTextSize, "v%.1f/%d", static_cast<double>(v), withUnit);
  };
  EXPECT_EQ(Format(p, 1.0f, 1), "v1.0/1");
  EXPECT_EQ(Format(p, 1.0f, 2), "Gain: v1.0/0");
  // Cleared so that the next texts can come only from parameterFormatter, which also receives the
  // parameter itself and its userData.
  p.valueFormatter = nullptr;
  p.userData = 77;
  p.parameterFormatter = [](Framework::IPluginParameter* self, float v, char* text, int32_t withUnit, uintptr_t data) {
    std::snprintf(text, Framework::kParameterTextSize, "%s %.0f %d %lu", self->getName(), static_cast<double>(v),
                  withUnit, static_cast<unsigned long>(data));
  };
  EXPECT_EQ(Format(p, 2.0f, 1), "Gain 2 1 77");
  // A maker that fills its whole buffer cannot push the name-prefixed text
  // past the caller's buffer.
  p.parameterFormatter = [](Framework::IPluginParameter*, float, char* text, int32_t, uintptr_t) {
    // Every byte is filled and no terminator is left, so only the code that calls the maker can
    // bound the text.
    std::memset(text, 'z', Framework::kParameterTextSize);
  };
  p.setName(std::string(127, 'n').c_str());
  char buffer[Framework::kParameterTextSize + 8];
  std::memset(buffer, 'x', sizeof buffer);
  p.formatValue(1.0f, buffer, 2);
  // The text is cut to fill the buffer exactly, with the terminator in its last byte. The 'x' just
  // behind it must survive.
  EXPECT_EQ(std::strlen(buffer), static_cast<size_t>(Framework::kParameterTextSize - 1));
  EXPECT_EQ(buffer[Framework::kParameterTextSize], 'x');
}

// Type 11 shows and edits characters held outside the parameter: userData carries their address
// and userTextSize bounds both reading and writing.
TEST(DisplayFormat, FixedTextStaysInsideItsBuffer) {
  char held[8] = "abc";
  ParameterProperty p;
  Configure(p, 11, 0, 1);
  EXPECT_EQ(Format(p, 0), "");  // no buffer known: nothing
  p.userData = reinterpret_cast<uintptr_t>(held);
  p.userTextSize = sizeof held;
  EXPECT_EQ(Format(p, 0), "abc");
  p.setValueFromText("a text much longer than eight bytes");
  // Eight bytes hold seven characters and the terminator. The typed text goes into the buffer
  // only, so the numeric value stays 0.
  EXPECT_STREQ(held, "a text ");
  EXPECT_EQ(p.getValue(), 0.0f);
  std::memset(held, 'q', sizeof held);  // no terminator in the buffer
  // Without a terminator, reading stops at userTextSize and gives exactly eight characters.
  EXPECT_EQ(Format(p, 0), std::string(8, 'q'));
}

TEST(DisplayFormat, ReadingTypedText) {
  struct Case {
    int32_t type;
    float min, max;
    const char* text;
    float stored;
  };
  // A note name is stored 0.02 above its number, while a bare "5" is stored as it is. A missing
  // octave counts as 0, so "G#" is 24 + 8 = 32. Typed decibels become a gain: -6 gives 10^(-6/20),
  // about 0.501. Values beyond the range are clamped, as 5000 is to 1000.
  const Case cases[] = {
      {12, 0, 127, "C#3", 61.02f},
      {12, 0, 127, "A 3", 69.02f},
      {12, 0, 127, "c3", 60.02f},
      {12, 0, 127, "C-1", 12.02f},
      {12, 0, 127, "5", 5.0f},
      {12, 0, 127, "G#", 32.02f},
      {3, 0, 4, "-6", 0.5011872f},
      {3, 0, 4, "  +6 dB", 1.9952623f},
      {1, 0, 1, "65", 0.65f},
      {9, -1, 1, "50", 0.5f},
      {14, 1, 20, " 1 : inf", 20.0f},
      {14, 1, 20, " 1 : -inf", 1.0f},
      {14, 1, 20, "1:4", 4.0f},
      {14, 1, 20, " 1 : 2.5", 2.5f},
      {14, 1, 20, "7", 7.0f},
      {0, 0, 1000, "  250.5ms", 250.5f},
      {0, 0, 1000, "5000", 1000.0f},
      {5, 20, 20000, "1e3", 1000.0f},
      // Without a number the value stays where it was (the range's top).
      {0, 0, 1000, "no number", 1000.0f},
      {3, 0, 4, "abc", 4.0f},
      {1, 0, 1, "", 1.0f},
      {14, 1, 20, " 1 : x", 20.0f},
      {14, 1, 20, "1:", 20.0f},
      {12, 0, 127, "x", 127.0f},
  };
  for (const Case& c : cases) {
    ParameterProperty p;
    Configure(p, c.type, c.min, c.max);
    // Starting at the top makes text without a number distinguishable from text read as zero.
    p.setPlain(c.max);
    p.setValueFromText(c.text);
    // The tolerance is far below 0.02, so the offset of the note names is checked too.
    EXPECT_NEAR(p.getValue(), c.stored, 1e-4) << "type " << c.type << " text '" << c.text << "'";
  }
}

TEST(DisplayFormat, NullTextChangesNothingAndStringFormIsTheSame) {
  ParameterProperty p;
  Configure(p, 0, 0, 100);
  p.setPlain(42);
  p.setValueFromText(nullptr);
  EXPECT_EQ(p.getValue(), 42.0f);
  Core::CStringBuffer<64> text("12.5");
  // The string form goes through the same reading and replaces the 42 that the null text left
  // alone.
  p.setValueFromString(text);
  EXPECT_EQ(p.getValue(), 12.5f);
}

// Combines the longest inputs: all three flags, a 127-character name and numbers that take 39
// digits when written out in full.
TEST(DisplayFormat, HostileValuesGiveBoundedTexts) {
  const float values[] = {std::nanf(""), INFINITY, -INFINITY, 3e38f, -3e38f};
  for (int32_t type = 0; type <= 15; ++type) {
    for (float v : values) {
      ParameterProperty p;
      // The width of this range, 6e38, is itself beyond what a float can hold, so scaling by it
      // can overflow even for finite values.
      Configure(p, type, -3e38f, 3e38f);
      p.setName(std::string(127, 'n').c_str());
      char text[Framework::kParameterTextSize + 1];
      // The byte just past the allowed size catches a write that is one too long, such as a
      // misplaced terminator.
      text[Framework::kParameterTextSize] = '!';
      p.formatValue(v, text, 7);
      EXPECT_LT(std::strlen(text), static_cast<size_t>(Framework::kParameterTextSize)) << type;
      EXPECT_EQ(text[Framework::kParameterTextSize], '!');
    }
  }
}

}  // namespace
