/*
 * Converts text between UTF-8 and UTF-16 and reads numbers out of UTF-16. Both conversions go
 * through single code points: one side decodes, the other encodes, and whatever cannot be decoded
 * has already become the replacement character by then. Readers of UTF-16 measure the text first,
 * so their loops stop at the limit or the first zero. No state is kept between calls.
 */
#include "platform/vst3/Vst3Strings.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace Vst3 {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 character at s (bounded by the terminator); advances s.
char32_t decodeUtf8(const unsigned char*& s) {
  // The caller must not pass the terminator, since this byte is consumed before it is examined.
  const unsigned char c = *s++;
  if (c < 0x80) return c;
  int extra;
  char32_t cp;
  char32_t minimum;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
    minimum = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
    minimum = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
    minimum = 0x10000;
  } else {
    return kReplacement;
  }
  for (int i = 0; i < extra; ++i) {
    // The offending byte is left unread and starts the next character: C3 28 gives U+FFFD and then
    // an opening parenthesis.
    if ((*s & 0xC0) != 0x80) return kReplacement;  // also stops at the terminator
    cp = (cp << 6) | (*s++ & 0x3F);
  }
  // The minimum catches overlong forms: C0 AF decodes to 0x2F, which is below the 0x80 a two-byte
  // sequence must reach.
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  return cp;
}

void appendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

void copyUtf8ToUtf16(const char* src, char16_t* dst, size_t capacity) {
  if (dst == nullptr || capacity == 0) return;
  size_t n = 0;
  if (src != nullptr) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(src);
    while (*s != 0) {
      const char32_t cp = decodeUtf8(s);
      const size_t units = cp >= 0x10000 ? 2 : 1;
      // One unit stays free for the terminator: with capacity 3 a pair fits at n = 0 (2 < 3) but
      // not at n = 1 (3 >= 3). Stopping here, not skipping, keeps the result a prefix of the
      // source.
      if (n + units >= capacity) break;
      if (units == 2) {
        const char32_t v = cp - 0x10000;
        dst[n++] = static_cast<char16_t>(0xD800 + (v >> 10));
        dst[n++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
      } else {
        dst[n++] = static_cast<char16_t>(cp);
      }
    }
  }
  for (size_t i = n; i < capacity; ++i) dst[i] = 0;
}

void copyText8(const char* src, char* dst, size_t capacity) {
  if (dst == nullptr || capacity == 0) return;
  size_t n = 0;
  if (src != nullptr) {
    while (n + 1 < capacity && src[n] != 0) {
      dst[n] = src[n];
      ++n;
    }
  }
  std::memset(dst + n, 0, capacity - n);
}

bool parseLeadingNumber(const char16_t* src, size_t maxUnits, double& value) {
  const size_t n = utf16Length(src, maxUnits);
  size_t i = 0;
  while (i < n && (src[i] == u' ' || src[i] == u'\t')) ++i;
  if (i < n && src[i] == u'+') ++i;
  // Only ASCII can be part of a number: copy until the first other unit.
  char text[130];
  size_t m = 0;
  while (i < n && m + 1 < sizeof text && src[i] < 0x80) text[m++] = static_cast<char>(src[i++]);
  text[m] = 0;
  double v = 0.0;
  // from_chars takes neither leading blanks nor a plus sign, hence the skipping above. It does
  // take "inf" and "nan", which the isfinite test turns down; value stays untouched on failure.
  const auto result = std::from_chars(text, text + m, v, std::chars_format::general);
  if (result.ec != std::errc() || result.ptr == text || !std::isfinite(v)) return false;
  value = v;
  return true;
}

size_t utf16Length(const char16_t* src, size_t maxUnits) {
  if (src == nullptr) return 0;
  size_t n = 0;
  while (n < maxUnits && src[n] != 0) ++n;
  return n;
}

std::string utf16ToUtf8(const char16_t* src, size_t maxUnits) {
  std::string out;
  const size_t n = utf16Length(src, maxUnits);
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = src[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      // The low half must lie below n too, so a pair cut by maxUnits becomes one U+FFFD.
      if (i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = kReplacement;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace Vst3
