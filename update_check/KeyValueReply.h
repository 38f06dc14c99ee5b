#pragma once
// Reads "KEY=value" lines, as the update service answers them and as the
// product page cache stores them.
//
// A key is found only at the start of a line (the buffer's start, or after
// CR or LF) and only when '=' or a space follows it, so "URL" never matches
// inside "PRODUCT_PAGE=host/URLs/x". The value starts after every '=' and
// space that follow the key and runs to the first NUL, CR or LF, or to the
// end of the buffer. The first matching line wins.

#include <cstddef>
#include <string>

namespace Update {

class CKeyValueReply {
 public:
  // Neither copied nor owned; the buffer must outlive the reader.
  CKeyValueReply(const char* buffer, size_t length) : buffer_(buffer), length_(buffer ? length : 0) {}

  // The value, empty when the key is missing; valid until the next call.
  const char* getValue(const char* key);
  // True when the value is exactly "1".
  bool getFlag(const char* key);

 private:
  std::string value_;
  const char* buffer_;
  size_t length_;
};

}  // namespace Update
