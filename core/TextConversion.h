#pragma once
// Conversion between the program's 8-bit text (UTF-8) and the 16-bit "wide"
// text (UTF-16 in char16_t; wchar_t is 4 bytes on this platform) that the
// platform layers and protocol interfaces use.
//
// Both converters write into the caller's buffer when one is given (never
// more than its capacity, terminator included, and never half a character),
// and otherwise allocate the result, which the caller releases with
// Core::FreeConvertedText. Neither allocates when given a buffer.

#include "core/OutBuffer.h"

namespace Core {

// byteLength -1 converts the whole text with its terminator. A text whose
// bytes up to its first zero are all ASCII converts exactly byteLength bytes
// (zero bytes among them become zero units, as in a file-dialog filter list);
// any other text is decoded up to its first zero and byteLength is not used.
// Ill-formed UTF-8 yields one U+FFFD per maximal ill-formed subpart. The
// result always ends with a zero unit (when the buffer has room for one).
char16_t* Utf8ToWide(const char* text, OutWide out, int byteLength = -1);

// Converts the whole text with its terminator. An unpaired surrogate is
// written as U+FFFD.
char* WideToUtf8(const char16_t* text, OutText out);

// Number of UTF-16 units the text takes (terminator not counted), as
// Utf8ToWide would produce it with byteLength -1.
size_t Utf8ToWideLength(const char* text);

// Releases a result that one of the converters allocated. Null is allowed.
void FreeConvertedText(void* converted);

}  // namespace Core
