#pragma once
// Text helpers for the VST 3 records: the protocol's wide texts are UTF-16
// (char16_t) in fixed arrays; ours are UTF-8. Every writer here is bounded
// by the destination's capacity, always terminates and zero-fills the rest,
// so a host that reads a field with a plain string scan never runs past it.

#include <cstddef>
#include <string>

namespace Vst3 {

// UTF-8 into a UTF-16 array of `capacity` units (including the terminator).
// Malformed input becomes U+FFFD; a character that would not fit whole is
// dropped rather than split.
void copyUtf8ToUtf16(const char* src, char16_t* dst, size_t capacity);

// Bounded 8-bit copy into a fixed field: at most capacity - 1 bytes, the
// rest zero.
void copyText8(const char* src, char* dst, size_t capacity);

// UTF-16 text of at most `maxUnits` units (stops at the first zero) to UTF-8.
// Unpaired surrogates become U+FFFD.
std::string utf16ToUtf8(const char16_t* src, size_t maxUnits);

// Reads a decimal number from the start of a UTF-16 text (leading blanks
// and one '+' allowed), independent of the process locale. False when no
// finite number begins the text.
bool parseLeadingNumber(const char16_t* src, size_t maxUnits, double& value);

// Length of a UTF-16 text, at most maxUnits.
size_t utf16Length(const char16_t* src, size_t maxUnits);

}  // namespace Vst3
