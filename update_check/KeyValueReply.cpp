/*
 * Finds a key by scanning the buffer line by line and copies the first match's value into value_,
 * which each lookup overwrites.
 */
#include "update_check/KeyValueReply.h"

#include <cstring>

namespace Update {

const char* CKeyValueReply::getValue(const char* key) {
  value_.clear();
  const size_t keyLength = key ? std::strlen(key) : 0;
  if (!buffer_ || keyLength == 0) return value_.c_str();
  size_t line = 0;
  while (line < length_) {
    size_t end = line;
    while (end < length_ && buffer_[end] != '\n' && buffer_[end] != '\r' && buffer_[end] != '\0') ++end;
    // The strict comparison keeps the separator at line + keyLength inside the line, so a line
    // holding only the key does not match.
    if (end - line > keyLength && std::memcmp(buffer_ + line, key, keyLength) == 0 &&
        (buffer_[line + keyLength] == '=' || buffer_[line + keyLength] == ' ')) {
      size_t v = line + keyLength;
      while (v < end && (buffer_[v] == '=' || buffer_[v] == ' ')) ++v;
      value_.assign(buffer_ + v, end - v);
      return value_.c_str();
    }
    if (end < length_ && buffer_[end] == '\0') break;  // text ends at its first NUL
    line = end + 1;
  }
  return value_.c_str();
}

bool CKeyValueReply::getFlag(const char* key) { return std::strcmp(getValue(key), "1") == 0; }

}  // namespace Update
