// The text, caret and selection of an edit field, in UTF-8: what the keys
// and clicks of the native field do to them, with no window involved.
//
// Positions are byte offsets that always sit on character boundaries; the
// selection runs between the anchor and the caret (empty when they meet).
// Typing replaces the selection; at most maxChars characters are kept
// (what does not fit of a typed text is dropped, a whole character at a
// time). Text handed in from outside (the control's value, the input method)
// is taken as UTF-8; invalid bytes are dropped rather than stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Gui {

class TextFieldModel {
 public:
  explicit TextFieldModel(size_t maxChars = 255) : maxChars_(maxChars) {}

  // Replaces the text (cut to maxChars characters) and selects all of it.
  void setText(const std::string& utf8);
  const std::string& text() const { return text_; }
  size_t caret() const { return caret_; }
  size_t anchor() const { return anchor_; }
  bool hasSelection() const { return caret_ != anchor_; }
  size_t selectionStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t selectionEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  size_t characterCount() const;

  void selectAll();
  // Typed text: replaces the selection; characters beyond the limit are
  // dropped. Control characters are not typed.
  void type(const std::string& utf8);
  void backspace();
  void deleteForward();
  // extend: keep the anchor (Shift held).
  void left(bool extend);
  void right(bool extend);
  void home(bool extend);
  void end(bool extend);
  // Places the caret at a byte offset (moved back onto a character start).
  void setCaret(size_t offset, bool extend);

  // The offset of the character boundary before / after offset.
  size_t previousBoundary(size_t offset) const;
  size_t nextBoundary(size_t offset) const;

 private:
  void eraseSelection();
  size_t maxChars_;
  std::string text_;
  size_t caret_ = 0;
  size_t anchor_ = 0;
};

// Writes the UTF-8 form of a code point (1-4 bytes) to out, which holds at
// least 5 bytes; returns the number of bytes written (0 for an invalid
// code point: above 0x10FFFF or a surrogate).
int EncodeUtf8(uint32_t codePoint, char* out);

// Drops invalid UTF-8 (bad sequences, overlong forms, surrogates, code
// points above 0x10FFFF) and zero bytes.
std::string SanitiseUtf8(const std::string& in);

}  // namespace Gui
