#include "core/TextConversion.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Core {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes bytes [p, p + n) as UTF-8 and calls sink(code point) for each
// character; ill-formed input gives U+FFFD per maximal subpart (the Unicode
// Standard's substitution practice). With stopAtZero a zero byte ends the
// text and is never consumed as part of a sequence; otherwise it yields a
// zero code point like any ASCII byte. sink returns false to stop early.
template <class Sink>
void DecodeUtf8(const unsigned char* p, size_t n, bool stopAtZero, Sink&& sink) {
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = p[i];
    if (lead == 0 && stopAtZero) return;
    if (lead < 0x80) {
      if (!sink(char32_t(lead))) return;
      ++i;
      continue;
    }
    int extra = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the first continuation byte
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) lo = 0xA0;
      if (lead == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) lo = 0x90;
      if (lead == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      if (!sink(kReplacement)) return;
      ++i;
      continue;
    }
    int taken = 1;
    bool ok = true;
    for (int k = 0; k < extra; ++k) {
      const size_t at = i + 1 + k;
      if (at >= n) {
        ok = false;
        break;
      }
      const unsigned char c = p[at];
      const unsigned char l = k == 0 ? lo : 0x80;
      const unsigned char h = k == 0 ? hi : 0xBF;
      if (c < l || c > h) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
      ++taken;
    }
    if (!sink(ok ? cp : kReplacement)) return;
    i += taken;
  }
}

size_t UnitsOf(char32_t cp) { return cp > 0xFFFF ? 2 : 1; }

size_t Utf8BytesOf(char32_t cp) {
  if (cp < 0x80) return 1;
  if (cp < 0x800) return 2;
  if (cp < 0x10000) return 3;
  return 4;
}

// Walks UTF-16 units and calls sink(code point); unpaired surrogates become
// U+FFFD. Stops at the zero unit (not passed to the sink).
template <class Sink>
void DecodeUtf16(const char16_t* s, Sink&& sink) {
  for (size_t i = 0; s[i] != 0;) {
    char32_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((u - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
      if (!sink(cp)) return;
      i += 2;
      continue;
    }
    if (u >= 0xD800 && u <= 0xDFFF) u = kReplacement;
    if (!sink(u)) return;
    ++i;
  }
}

struct WideSource {
  const unsigned char* bytes;
  size_t count;  // bytes to decode
  bool stopAtZero;
};

WideSource ChooseWideSource(const char* text, int byteLength) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const size_t len = std::strlen(text);
  bool ascii = true;
  for (size_t i = 0; i < len; ++i) {
    if (bytes[i] & 0x80) {
      ascii = false;
      break;
    }
  }
  if (!ascii) return {bytes, len, true};
  const size_t count = byteLength < 0 ? len + 1 : size_t(byteLength);
  return {bytes, count, false};
}

}  // namespace

size_t Utf8ToWideLength(const char* text) {
  if (!text) return 0;
  size_t units = 0;
  DecodeUtf8(reinterpret_cast<const unsigned char*>(text), std::strlen(text), true, [&](char32_t cp) {
    units += UnitsOf(cp);
    return true;
  });
  return units;
}

char16_t* Utf8ToWide(const char* text, OutWide out, int byteLength) {
  if (!text) text = "";
  const WideSource src = ChooseWideSource(text, byteLength);

  char16_t* dst = out.data;
  size_t room = out.capacity;  // units we may write, terminator included
  if (!dst) {
    size_t needed = 0;
    DecodeUtf8(src.bytes, src.count, src.stopAtZero, [&](char32_t cp) {
      needed += UnitsOf(cp);
      return true;
    });
    room = needed + 1 + 2;
    dst = static_cast<char16_t*>(std::malloc(room * sizeof(char16_t)));
    if (!dst) return nullptr;
  }
  if (room == 0) return dst;

  size_t n = 0;
  bool lastWasZero = false;
  DecodeUtf8(src.bytes, src.count, src.stopAtZero, [&](char32_t cp) {
    const size_t units = UnitsOf(cp);
    if (n + units > room - 1) return false;  // keep room for the terminator
    if (units == 2) {
      const char32_t v = cp - 0x10000;
      dst[n++] = char16_t(0xD800 + (v >> 10));
      dst[n++] = char16_t(0xDC00 + (v & 0x3FF));
    } else {
      dst[n++] = char16_t(cp);
    }
    lastWasZero = cp == 0;
    return true;
  });
  if (!lastWasZero || n == 0) dst[n] = 0;
  return dst;
}

char* WideToUtf8(const char16_t* text, OutText out) {
  static const char16_t kEmpty[1] = {0};
  if (!text) text = kEmpty;
  char* dst = out.data;
  size_t room = out.capacity;
  if (!dst) {
    size_t needed = 0;
    DecodeUtf16(text, [&](char32_t cp) {
      needed += Utf8BytesOf(cp);
      return true;
    });
    room = needed + 1 + 2;
    dst = static_cast<char*>(std::malloc(room));
    if (!dst) return nullptr;
  }
  if (room == 0) return dst;

  size_t n = 0;
  DecodeUtf16(text, [&](char32_t cp) {
    const size_t bytes = Utf8BytesOf(cp);
    if (n + bytes > room - 1) return false;
    auto* d = reinterpret_cast<unsigned char*>(dst + n);
    switch (bytes) {
      case 1: d[0] = static_cast<unsigned char>(cp); break;
      case 2:
        d[0] = 0xC0 | (cp >> 6);
        d[1] = 0x80 | (cp & 0x3F);
        break;
      case 3:
        d[0] = 0xE0 | (cp >> 12);
        d[1] = 0x80 | ((cp >> 6) & 0x3F);
        d[2] = 0x80 | (cp & 0x3F);
        break;
      default:
        d[0] = 0xF0 | (cp >> 18);
        d[1] = 0x80 | ((cp >> 12) & 0x3F);
        d[2] = 0x80 | ((cp >> 6) & 0x3F);
        d[3] = 0x80 | (cp & 0x3F);
        break;
    }
    n += bytes;
    return true;
  });
  dst[n] = 0;
  return dst;
}

void FreeConvertedText(void* converted) { std::free(converted); }

}  // namespace Core
