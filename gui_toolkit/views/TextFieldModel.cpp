/*
 * Edits one UTF-8 string through two byte offsets, the caret and the anchor. Incoming text goes
 * through SanitiseUtf8 before it is stored, so the boundary searches can find character starts by
 * skipping continuation bytes, without decoding again. Text changes first remove a selection if
 * there is one, then work at the caret and leave both offsets together. Caret moves go through
 * setCaret, except that a plain left or right with a selection just collapses it.
 */
#include "gui_toolkit/views/TextFieldModel.h"

#include <algorithm>

namespace Gui {
namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid sequence at s[i], or 0.
size_t sequenceLength(const std::string& s, size_t i) {
  // i must be below s.size(). A zero byte counts as invalid here, so it never reaches the stored
  // text.
  const auto c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t cp = 0;
  if (c == 0) return 0;
  if (c < 0x80) return 1;
  if ((c & 0xE0) == 0xC0) {
    n = 2;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is refused before its missing bytes are read.
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto d = static_cast<unsigned char>(s[i + k]);
    if (!isContinuation(d)) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // Smallest code point that needs n bytes, indexed by n. The bytes C1 81 decode to 0x41 with n =
  // 2, which is below 0x80, so this overlong form is refused.
  static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

std::string SanitiseUtf8(const std::string& in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size();) {
    const size_t n = sequenceLength(in, i);
    // Only one byte is skipped, so a good character right after a broken one survives: E2 41 loses
    // E2 and keeps 41.
    if (n == 0) {
      ++i;
      continue;
    }
    out.append(in, i, n);
    i += n;
  }
  return out;
}

size_t TextFieldModel::characterCount() const {
  size_t n = 0;
  for (unsigned char c : text_) n += !isContinuation(c);
  return n;
}

size_t TextFieldModel::previousBoundary(size_t offset) const {
  offset = std::min(offset, text_.size());
  if (offset == 0) return 0;
  --offset;
  while (offset > 0 && isContinuation(static_cast<unsigned char>(text_[offset]))) --offset;
  return offset;
}

size_t TextFieldModel::nextBoundary(size_t offset) const {
  if (offset >= text_.size()) return text_.size();
  ++offset;
  while (offset < text_.size() && isContinuation(static_cast<unsigned char>(text_[offset]))) ++offset;
  return offset;
}

void TextFieldModel::setText(const std::string& utf8) {
  text_.clear();
  // Both offsets must be zero before type runs, because it inserts at caret_, and an offset past
  // the end of the emptied string would make insert throw.
  caret_ = anchor_ = 0;
  type(SanitiseUtf8(utf8));
  selectAll();
}

void TextFieldModel::selectAll() {
  anchor_ = 0;
  caret_ = text_.size();
}

void TextFieldModel::eraseSelection() {
  if (!hasSelection()) return;
  const size_t a = selectionStart(), b = selectionEnd();
  text_.erase(a, b - a);
  caret_ = anchor_ = a;
}

void TextFieldModel::type(const std::string& utf8) {
  const std::string clean = SanitiseUtf8(utf8);
  eraseSelection();
  // Counted after the selection is gone, so replaced characters free their room: with a limit of 5
  // and 2 of 5 characters selected, 2 can be typed. The comparison keeps the unsigned subtraction
  // from wrapping.
  size_t room = characterCount() < maxChars_ ? maxChars_ - characterCount() : 0;
  std::string add;
  for (size_t i = 0; i < clean.size() && room > 0;) {
    const size_t n = sequenceLength(clean, i);
    const auto c = static_cast<unsigned char>(clean[i]);
    // Skipped control characters do not use up room.
    if (!(n == 1 && (c < 0x20 || c == 0x7F))) {
      add.append(clean, i, n);
      --room;
    }
    i += n;
  }
  text_.insert(caret_, add);
  caret_ += add.size();
  anchor_ = caret_;
}

void TextFieldModel::backspace() {
  if (hasSelection()) {
    eraseSelection();
    return;
  }
  // At the start of the text p equals caret_, so the erase removes nothing.
  const size_t p = previousBoundary(caret_);
  text_.erase(p, caret_ - p);
  caret_ = anchor_ = p;
}

void TextFieldModel::deleteForward() {
  if (hasSelection()) {
    eraseSelection();
    return;
  }
  const size_t n = nextBoundary(caret_);
  text_.erase(caret_, n - caret_);
  anchor_ = caret_;
}

void TextFieldModel::left(bool extend) {
  if (!extend && hasSelection()) {
    caret_ = anchor_ = selectionStart();
    return;
  }
  setCaret(previousBoundary(caret_), extend);
}

void TextFieldModel::right(bool extend) {
  if (!extend && hasSelection()) {
    caret_ = anchor_ = selectionEnd();
    return;
  }
  setCaret(nextBoundary(caret_), extend);
}

void TextFieldModel::home(bool extend) { setCaret(0, extend); }
void TextFieldModel::end(bool extend) { setCaret(text_.size(), extend); }

// An offset inside a character moves back to its first byte: in the bytes 61 C3 A9, offset 2
// becomes 1. The end of the text is a valid position and is not inspected.
void TextFieldModel::setCaret(size_t offset, bool extend) {
  offset = std::min(offset, text_.size());
  while (offset > 0 && offset < text_.size() && isContinuation(static_cast<unsigned char>(text_[offset]))) --offset;
  caret_ = offset;
  if (!extend) anchor_ = caret_;
}

// Writes no terminating zero; the caller must use the returned length. 0xE9 takes the two-byte
// branch: 0xC0 | 3 gives C3, and 0x80 | 0x29 gives A9.
int EncodeUtf8(uint32_t cp, char* out) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  if (cp < 0x80) {
    out[0] = char(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = char(0xC0 | (cp >> 6));
    out[1] = char(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = char(0xE0 | (cp >> 12));
    out[1] = char(0x80 | ((cp >> 6) & 0x3F));
    out[2] = char(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = char(0xF0 | (cp >> 18));
  out[1] = char(0x80 | ((cp >> 12) & 0x3F));
  out[2] = char(0x80 | ((cp >> 6) & 0x3F));
  out[3] = char(0x80 | (cp & 0x3F));
  return 4;
}

}  // namespace Gui
