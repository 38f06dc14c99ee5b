#pragma once
// The UTF-8 walk of text measuring and drawing: one code point per call until
// the terminating zero byte, and never a byte beyond it.
//
// A lead byte 0xC0..0xFF starts a sequence of as many bytes as it has leading
// one bits (0xFF counts 8); its low bits and the low six bits of each
// following byte make the code point, in 32-bit arithmetic. Following bytes
// are not checked to be continuation bytes, and overlong forms, surrogates and
// values past the Unicode range pass unchanged (the glyph engine shows its
// missing glyph). A stray continuation byte where a character should begin is
// skipped together with the continuation bytes after it. A sequence cut short
// by the terminator yields nothing: decoding ends at that zero byte.
#include <cstdint>

namespace Gui {

// Advances text past the next character and stores its code point; false at
// the end of the text (text then points at the terminator).
inline bool NextUtf8CodePoint(const char*& text, uint32_t& codePoint) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  for (;;) {
    const unsigned lead = *p;
    if (lead == 0) {
      text = reinterpret_cast<const char*>(p);
      return false;
    }
    if (lead < 0x80) {
      codePoint = lead;
      text = reinterpret_cast<const char*>(p + 1);
      return true;
    }
    if (lead < 0xC0) {
      while (*p >= 0x80 && *p < 0xC0) ++p;
      continue;
    }
    int n = 0;
    for (unsigned bit = 0x80; bit != 0 && (lead & bit); bit >>= 1) ++n;
    uint32_t cp = lead & (0x3Fu >> (n - 1));
    ++p;
    for (int i = 1; i < n; ++i, ++p) {
      if (*p == 0) {
        text = reinterpret_cast<const char*>(p);
        return false;
      }
      cp = (cp << 6) | (*p & 0x3Fu);
    }
    codePoint = cp;
    text = reinterpret_cast<const char*>(p);
    return true;
  }
}

}  // namespace Gui
