// Editing in the field's model: typing over the selection, deleting,
// caret movement and Shift-selection over multi-byte characters, the
// character limit and hostile UTF-8.
#include "gui_toolkit/views/TextFieldModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Gui {
namespace {

// Drives a TextFieldModel through editing calls and checks its text, caret and selection.
// Positions are byte offsets, while the length limit counts characters, so multi-byte texts tell
// the two apart. Setting a text selects all of it, so a test that wants a plain caret must first
// collapse the selection with home, end or setCaret.
TEST(TextFieldModel, EditingSequences) {
  using Step = std::function<void(TextFieldModel&)>;
  struct Case {
    const char* name;
    const char* start;
    // Run in order on one model; an empty list checks the state that setText itself leaves.
    std::vector<Step> steps;
    const char* text;
    // Start is the lower offset whichever way the selection was made, and equal values mean a bare
    // caret. Shift-left over the three-byte character after "x" goes from 4 back to 1 and reads as
    // 1 and 4.
    size_t selStart, selEnd;
  } cases[] = {
      {"opens all selected", "100", {}, "100", 0, 3},
      {"typing replaces the selection", "100", {[](auto& m) { m.type("250"); }}, "250", 3, 3},
      {"backspace deletes the selection", "100", {[](auto& m) { m.backspace(); }}, "", 0, 0},
      {"backspace over a two-byte character",
       "a\xC3\xA9",
       {[](auto& m) { m.end(false); }, [](auto& m) { m.backspace(); }},
       "a",
       1,
       1},
      {"delete at the caret", "abc", {[](auto& m) { m.home(false); }, [](auto& m) { m.deleteForward(); }}, "bc", 0, 0},
      {"delete at the end does nothing",
       "abc",
       {[](auto& m) { m.end(false); }, [](auto& m) { m.deleteForward(); }},
       "abc",
       3,
       3},
      {"left collapses a selection to its start", "abc", {[](auto& m) { m.left(false); }}, "abc", 0, 0},
      {"right collapses a selection to its end", "abc", {[](auto& m) { m.right(false); }}, "abc", 3, 3},
      {"shift-left from the end selects a whole character",
       "x\xE2\x82\xAC",
       {[](auto& m) { m.end(false); }, [](auto& m) { m.left(true); }},
       "x\xE2\x82\xAC",
       1,
       4},
      {"shift-home selects to the start",
       "abcd",
       {[](auto& m) { m.setCaret(2, false); }, [](auto& m) { m.home(true); }},
       "abcd",
       0,
       2},
      {"shift-end then typing",
       "abcd",
       {[](auto& m) { m.setCaret(1, false); }, [](auto& m) { m.end(true); }, [](auto& m) { m.type("Z"); }},
       "aZ",
       2,
       2},
      {"caret inside a character moves to its start",
       "\xC3\xA9\xC3\xA9",
       {[](auto& m) { m.setCaret(3, false); }},
       "\xC3\xA9\xC3\xA9",
       2,
       2},
      {"control characters are not typed",
       "",
       {[](auto& m) {
         // The literal is split after \x7F because a hex escape takes in every hex digit that
         // follows, and "c" is one.
         m.type(
             "a\tb\x7F"
             "c\n");
       }},
       "abc",
       3,
       3},
      {"invalid UTF-8 is dropped",
       "",
       {[](auto& m) { m.type("\xC3(\xE0\x80\x80\xED\xA0\x80ok\xF4\x90\x80\x80"); }},
       "(ok",
       3,
       3},
  };
  for (const Case& c : cases) {
    TextFieldModel m;
    m.setText(c.start);
    for (const Step& s : c.steps) s(m);
    // In the invalid UTF-8 case a lead byte without its continuation is dropped alone, so the "("
    // after it survives; the overlong, surrogate and out-of-range sequences vanish whole.
    EXPECT_EQ(m.text(), c.text) << c.name;
    EXPECT_EQ(m.selectionStart(), c.selStart) << c.name;
    EXPECT_EQ(m.selectionEnd(), c.selEnd) << c.name;
  }
}

// Delete and Right take a whole character of two, three or four bytes,
// never a part of one.
TEST(TextFieldModel, DeleteAndRightOverMultiByteCharacters) {
  struct Case {
    const char* name;
    std::string character;
  } cases[] = {{"e acute", "\xC3\xA9"}, {"euro", "\xE2\x82\xAC"}, {"grinning face", "\xF0\x9F\x98\x80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = "a" + c.character + "b";
    TextFieldModel m;
    m.setText(text);
    // Collapses the selection left by setText; otherwise right would jump to the end of the text
    // and deleteForward would find nothing to delete.
    m.home(false);
    m.right(false);
    m.deleteForward();
    EXPECT_EQ(m.text(), "ab");
    EXPECT_EQ(m.caret(), 1u);

    m.setText(text);
    m.home(false);
    m.right(false);
    m.right(false);
    // For the three-byte character the caret goes from 1 to 4, and the next step reaches 5, the
    // end.
    EXPECT_EQ(m.caret(), 1 + c.character.size());
    m.right(false);
    EXPECT_EQ(m.caret(), text.size());

    m.setText(text);
    m.setCaret(1, false);
    m.right(true);
    EXPECT_EQ(m.selectionStart(), 1u);
    EXPECT_EQ(m.selectionEnd(), 1 + c.character.size());
    m.type("x");
    EXPECT_EQ(m.text(), "axb");
  }
}

TEST(TextFieldModel, KeepsAtMostTheLimitOfCharacters) {
  TextFieldModel m(5);
  m.setText("abcdefg");  // a longer text handed in is cut too
  EXPECT_EQ(m.text(), "abcde");
  // Without this the "x" would replace the selected text instead of meeting the full limit.
  m.end(false);
  m.type("x");
  EXPECT_EQ(m.text(), "abcde");
  // Frees one place, leaving "abcd", so that the next call fits in part.
  m.backspace();
  m.type("\xC3\xA9\xC3\xA9");  // one of two two-byte characters fits
  EXPECT_EQ(m.text(), "abcd\xC3\xA9");
  // Five characters, although the text now takes six bytes.
  EXPECT_EQ(m.characterCount(), 5u);
}

}  // namespace
}  // namespace Gui
