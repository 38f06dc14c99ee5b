// The pure translation tables of the window layer: key symbols, modifiers,
// buttons, wheel, double-click synthesis, UTF-8 and dropped URI lists.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_toolkit/x11/X11Dnd.h"
#include "gui_toolkit/x11/X11Input.h"

namespace Gui::X11 {
namespace {

TEST(KeyTable, MapsKeySymbolsToLibraryCodes) {
  // The codes are written as numbers, so renumbering the library's constants fails here. Keypad
  // digits run from 24, so KP_9 is 24 + 9 = 33, and function keys from 40, so F12 is 40 + 11 = 51.
  // A result of 0 means there is no library key.
  struct Case {
    unsigned long keysym;
    int virt;
  } cases[] = {
      {XK_BackSpace, 1},
      {XK_Tab, 2},
      {XK_ISO_Left_Tab, 2},
      {XK_Clear, 3},
      {XK_Return, 4},
      {XK_KP_Enter, 4},
      {XK_Pause, 5},
      {XK_Escape, 6},
      {XK_space, 7},
      {XK_End, 9},
      {XK_Home, 10},
      {XK_Left, 11},
      {XK_Up, 12},
      {XK_Right, 13},
      {XK_Down, 14},
      {XK_Prior, 15},
      {XK_Next, 16},
      {XK_Select, 17},
      {XK_Print, 20},
      {XK_Insert, 21},
      {XK_Delete, 22},
      {XK_Help, 23},
      {XK_KP_0, 24},
      {XK_KP_9, 33},
      {XK_KP_Multiply, 34},
      {XK_KP_Add, 35},
      {XK_KP_Separator, 36},
      {XK_KP_Subtract, 37},
      {XK_KP_Decimal, 38},
      {XK_KP_Divide, 39},
      {XK_F1, 40},
      {XK_F12, 51},
      {XK_Num_Lock, 52},
      {XK_Scroll_Lock, 53},
      {XK_Shift_L, 54},
      {XK_Control_R, 55},
      {XK_Alt_L, 56},
      {XK_9, 57},
      // No library key: the digit 8, letters, F13, other symbols.
      {XK_8, 0},
      {XK_a, 0},
      {XK_A, 0},
      {XK_F13, 0},
      {XK_eacute, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(LibraryKeyForKeysym(c.keysym), c.virt) << std::hex << c.keysym;
}

TEST(KeyTable, ModifiersAndButtonsFromTheStateMask) {
  EXPECT_EQ(KeyModifiersFromState(kStateShift), 1);
  EXPECT_EQ(KeyModifiersFromState(kStateMod1), 2);
  EXPECT_EQ(KeyModifiersFromState(kStateControl), 8);
  // Bits combine by or: 1 for Shift, 2 for Mod1 and 8 for Control give 11, and Lock adds nothing.
  EXPECT_EQ(KeyModifiersFromState(kStateShift | kStateControl | kStateMod1 | kStateLock), 11);
  EXPECT_EQ(ButtonsFromState(kStateButton1 | kStateShift), kLButton | kShift);
  EXPECT_EQ(ButtonsFromState(kStateButton2 | kStateButton3 | kStateControl | kStateMod1),
            kMButton | kRButton | kControl | kAlt);
  // Button 4 in the state mask is a wheel step, so it does not count as a held button.
  EXPECT_EQ(ButtonsFromState(kStateButton4 | kStateLock), 0);
  // The button number decides between the two results: 4 and 5 give a distance but no bit, 8 and 9
  // give the bits of the extra buttons, and 6 gives neither.
  struct {
    unsigned button;
    MouseButtons bit;
    float wheel;
  } buttons[] = {{1, kLButton, 0}, {2, kMButton, 0}, {3, kRButton, 0}, {4, 0, 1.0f},
                 {5, 0, -1.0f},    {6, 0, 0},        {8, kButton4, 0}, {9, kButton5, 0}};
  for (const auto& b : buttons) {
    EXPECT_EQ(ButtonBit(b.button), b.bit) << b.button;
    EXPECT_EQ(WheelDistance(b.button), b.wheel) << b.button;
  }
}

TEST(ClickTracker, SameButtonWithin500MsAnd2PixelsIsADoubleClick) {
  struct Press {
    unsigned button;
    int x, y;
    uint32_t t;
    MouseButtons want;
  };
  // The limits are inclusive: 500 ms with offsets of 2 and -2 pixels still pairs, 501 ms or 3
  // pixels does not. A pair is used up once reported, so a third press starts afresh. Time
  // differences are taken modulo 2^32: from 0xFFFFFF00 to 0x10 is 0x110, or 272 ms.
  struct Case {
    const char* name;
    std::vector<Press> presses;
  } cases[] = {
      {"quick second", {{1, 10, 10, 1000, 0}, {1, 12, 8, 1500, kDoubleClick}}},
      {"too slow", {{1, 10, 10, 1000, 0}, {1, 10, 10, 1501, 0}}},
      {"too far", {{1, 10, 10, 1000, 0}, {1, 13, 10, 1100, 0}}},
      {"other button", {{1, 10, 10, 1000, 0}, {3, 10, 10, 1100, 0}}},
      {"third is single", {{1, 10, 10, 1000, 0}, {1, 10, 10, 1100, kDoubleClick}, {1, 10, 10, 1200, 0}}},
      {"fourth pairs again",
       {{1, 10, 10, 1000, 0}, {1, 10, 10, 1100, kDoubleClick}, {1, 10, 10, 1200, 0}, {1, 10, 10, 1300, kDoubleClick}}},
      {"across the clock wrap", {{2, 0, 0, 0xFFFFFF00u, 0}, {2, 0, 0, 0x00000010u, kDoubleClick}}},
  };
  for (const Case& c : cases) {
    // Each case gets its own tracker, so the last press of one cannot pair with the first of the
    // next.
    ClickTracker t;
    for (size_t i = 0; i < c.presses.size(); ++i) {
      const Press& p = c.presses[i];
      EXPECT_EQ(t.press(p.button, p.x, p.y, p.t), p.want) << c.name << " press " << i;
    }
  }
}

TEST(TextInput, KeySymbolsToCodePointsAndUtf8) {
  EXPECT_EQ(CodePointForKeysym(XK_a), uint32_t('a'));
  EXPECT_EQ(CodePointForKeysym(XK_eacute), 0xE9u);
  // Key symbols from 0x01000000 up carry a Unicode code point in their low 24 bits, so this one is
  // 0x20AC.
  EXPECT_EQ(CodePointForKeysym(0x010020ACUL), 0x20ACu);
  EXPECT_EQ(CodePointForKeysym(XK_KP_5), uint32_t('5'));
  EXPECT_EQ(CodePointForKeysym(XK_Return), 0u);
  EXPECT_EQ(CodePointForKeysym(0x0100D800UL), 0u);  // a surrogate is no character
  // The first four cases cover each UTF-8 length from one to four bytes; the last two are no valid
  // characters, one being a surrogate and the other lying just past 0x10FFFF.
  struct {
    uint32_t cp;
    std::string utf8;
  } cases[] = {{'A', "A"},   {0xE9, "\xC3\xA9"}, {0x20AC, "\xE2\x82\xAC"}, {0x1F600, "\xF0\x9F\x98\x80"},
               {0xD800, ""}, {0x110000, ""}};
  for (const auto& c : cases) {
    // Four bytes for the longest sequence and one spare.
    char out[5] = {};
    const int n = EncodeUtf8(c.cp, out);
    EXPECT_EQ(std::string(out, size_t(n)), c.utf8) << std::hex << c.cp;
  }
}

TEST(DroppedUris, LocalFileUrisBecomePaths) {
  // Four lines survive. The comment, the other host, the http address, the cut-off escape %2 and
  // the encoded zero byte are each dropped without stopping the lines after them. A file URI may
  // name no host or localhost, and the last line counts although no line break follows it.
  const std::string list =
      "# a comment\r\n"
      "file:///home/u/My%20Song.wav\r\n"
      "file://localhost/tmp/a.txt\r\n"
      "file://otherhost/tmp/b.txt\r\n"
      "http://example.com/c\r\n"
      "file:/tmp/short\r\n"
      "file:///tmp/bad%2\r\n"
      "file:///tmp/zero%00byte\r\n"
      "file:///tmp/%C3%A9t%C3%A9";
  // Escapes decode to raw bytes: %20 becomes a space, and %C3%A9 the two UTF-8 bytes of one
  // letter.
  EXPECT_EQ(DropTarget::PathsFromUriList(list),
            (std::vector<std::string>{"/home/u/My Song.wav", "/tmp/a.txt", "/tmp/short", "/tmp/\xC3\xA9t\xC3\xA9"}));
  EXPECT_TRUE(DropTarget::PathsFromUriList("").empty());
}

}  // namespace
}  // namespace Gui::X11
