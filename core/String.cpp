/*
 * Edits text in place in fixed-size character buffers and compares texts in natural order. CString
 * works through a borrowed pointer and a capacity, and leaves replacing and shortening to free
 * functions that change a std::string copy and write it back. The comparison functions share one
 * routine, which splits both texts into runs of digits and of other characters and stops at the
 * first pair of runs that differs.
 */
#include "core/String.h"

#include <cstdarg>
#include <cstdio>

namespace Core {

// A null buffer forces the capacity to 0, the one value the methods test before they touch
// buffer_.
CString::CString(char* buffer, uint32_t capacity) : buffer_(buffer), capacity_(buffer ? capacity : 0) {}

void CString::set(const char* text) {
  if (capacity_ == 0) return;
  if (!text) text = "";
  const uint32_t room = capacity_ - 1;
  uint32_t i = 0;
  for (; i < room && text[i] != 0; ++i) buffer_[i] = text[i];
  // Clears the whole rest of the buffer, not just one terminator, so nothing of a longer earlier
  // text remains.
  for (; i < capacity_; ++i) buffer_[i] = 0;
}

const char* CString::get() { return capacity_ ? buffer_ : ""; }

int CString::appendFormat(const char* format, ...) {
  if (capacity_ == 0 || !format) return 0;
  const size_t len = length();
  // Also catches a buffer without a terminator, where length() equals the capacity and no room
  // would be left.
  if (len >= capacity_ - 1) return 0;
  const size_t room = capacity_ - len;  // terminator included
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer_ + len, room, format, args);
  va_end(args);
  if (wanted < 0) {
    buffer_[len] = 0;
    return 0;
  }
  // Returns the characters stored, not those wanted. With capacity 8 and "abcde" in place, room is
  // 3; appending "xyz" stores "xy" and returns 2.
  return int(size_t(wanted) < room ? size_t(wanted) : room - 1);
}

void CString::clear() {
  if (capacity_) buffer_[0] = 0;
}

int CString::compare(const char* text) const {
  if (!text) text = "";
  const char* own = get();
  // Compares at most capacity - 1 characters, as much as the buffer can hold. With capacity 4, a
  // stored "abc" therefore equals "abcd".
  for (uint32_t i = 0; i + 1 < capacity_; ++i) {
    const unsigned char a = static_cast<unsigned char>(own[i]);
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (a != b) return a < b ? -1 : 1;
    if (a == 0) return 0;
  }
  return 0;
}

void CString::copyTo(char* destination) const {
  if (!destination || capacity_ == 0) return;
  const size_t len = length();
  const size_t n = capacity_ - 1;
  // A text that fills the buffer is written without a terminator: with capacity 4, "abc" gives
  // three bytes and no zero.
  std::memcpy(destination, buffer_, len < n ? len : n);
  if (len < n) std::memset(destination + len, 0, n - len);
}

void CString::toUpper() {
  for (uint32_t i = 0; i < capacity_ && buffer_[i]; ++i)
    if (buffer_[i] >= 'a' && buffer_[i] <= 'z') buffer_[i] = char(buffer_[i] - 'a' + 'A');
}

void CString::toLower() {
  for (uint32_t i = 0; i < capacity_ && buffer_[i]; ++i)
    if (buffer_[i] >= 'A' && buffer_[i] <= 'Z') buffer_[i] = char(buffer_[i] - 'A' + 'a');
}

char* CString::find(const char* text) {
  // Keeps the caller's pointer, not a copy, so lastSearchText() is usable only while that text
  // lives.
  lastSearch_ = text;
  lastHit_ = (text && capacity_) ? std::strstr(buffer_, text) : nullptr;
  return lastHit_;
}

void CString::replaceAll(const char* search, const char* replacement) {
  if (capacity_ == 0) return;
  // The capacity is clamped because a large one could turn negative as an int, and a negative
  // capacity tells the function not to bound the result.
  ReplaceAllInBuffer(buffer_, search, replacement, capacity_ > 0x7FFFFFFFu ? 0x7FFFFFFF : int(capacity_));
}

void CString::shorten(uint32_t maxLength) {
  if (capacity_ == 0) return;
  ShortenInBuffer(buffer_, maxLength);
}

int IndexOfText(const char* text, const char* const* list, int count) {
  if (!text || !list) return -1;
  for (int i = 0; i < count; ++i)
    if (list[i] && std::strcmp(list[i], text) == 0) return i;
  return -1;
}

namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
unsigned char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; }

std::string TakeRun(const std::string& s, size_t& i, bool noCase) {
  // Reads s[i] before any bounds check, so the caller must make sure that i is inside the text.
  const bool digits = IsDigit(static_cast<unsigned char>(s[i]));
  std::string run;
  while (i < s.size() && IsDigit(static_cast<unsigned char>(s[i])) == digits) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    run.push_back(char(noCase ? Lower(c) : c));
    ++i;
  }
  return run;
}

int CompareRuns(const std::string& a, const std::string& b, bool noCase) {
  size_t i = 0, j = 0;
  for (;;) {
    if (i >= a.size() || j >= b.size()) {
      if (i >= a.size() && j >= b.size()) return 0;
      return i >= a.size() ? -1 : 1;
    }
    std::string ra = TakeRun(a, i, noCase);
    std::string rb = TakeRun(b, j, noCase);
    if (IsDigit(static_cast<unsigned char>(ra[0])) && IsDigit(static_cast<unsigned char>(rb[0]))) {
      // Without leading zeros, the run with more digits is the larger number, so numbers of any
      // length compare without overflow. "item12" comes after "item9" because 12 has two digits. A
      // run of zeros becomes empty, which makes "0" and "00" equal.
      ra.erase(0, ra.find_first_not_of('0') == std::string::npos ? ra.size() : ra.find_first_not_of('0'));
      rb.erase(0, rb.find_first_not_of('0') == std::string::npos ? rb.size() : rb.find_first_not_of('0'));
      if (ra.size() != rb.size()) return ra.size() < rb.size() ? -1 : 1;
    }
    const size_t n = ra.size() < rb.size() ? ra.size() : rb.size();
    for (size_t k = 0; k < n; ++k) {
      const unsigned char x = static_cast<unsigned char>(ra[k]);
      const unsigned char y = static_cast<unsigned char>(rb[k]);
      if (x != y) return x < y ? -1 : 1;
    }
    // Reached when one run is the beginning of the other: the shorter sorts first, as "ab" before
    // "abc".
    if (ra.size() != rb.size()) return ra.size() < rb.size() ? -1 : 1;
  }
}

}  // namespace

int CompareTextRunsNoCase(const std::string& a, const std::string& b) { return CompareRuns(a, b, true); }
int CompareTextRuns(const std::string& a, const std::string& b) { return CompareRuns(a, b, false); }
int CompareTextRunsNoCaseCStr(const char* a, const char* b) { return CompareRuns(a ? a : "", b ? b : "", true); }
int CompareTextRunsCStr(const char* a, const char* b) { return CompareRuns(a ? a : "", b ? b : "", false); }

void ReplaceAllInBuffer(char* buffer, const char* search, const char* replacement, int capacity) {
  if (!buffer || !search || !replacement) return;
  if (search[0] == 0 || std::strcmp(search, replacement) == 0) return;
  std::string work = capacity > 0 ? std::string(buffer, strnlen(buffer, size_t(capacity))) : std::string(buffer);
  const size_t oldLength = work.size();
  const std::string what(search), with(replacement);

  if (with.find(what) != std::string::npos) {
    // Restarting from the start would never end: replace each occurrence of
    // the original text once, left to right.
    for (size_t at = work.find(what); at != std::string::npos; at = work.find(what, at + with.size()))
      work.replace(at, what.size(), with);
  } else {
    // Restart from the start after each replacement. A growing rewrite could
    // in principle go on for ever, so stop once the text is far beyond what
    // the buffer can hold.
    const size_t limit = (capacity > 0 ? size_t(capacity) : oldLength + 1) * 4 + 4096;
    // Growth without end is possible even when the replacement lacks the search text. With "ab"
    // replaced by "bbaa", "aab" becomes "abbaa" and then "bbaabaa", which contains "aab" again.
    for (size_t at = work.find(what); at != std::string::npos && work.size() <= limit; at = work.find(what))
      work.replace(at, what.size(), with);
  }

  if (capacity > 0) {
    // work is a separate copy, so the buffer can be cleared in full before the bounded result goes
    // back.
    std::memset(buffer, 0, size_t(capacity));
    const size_t n = work.size() < size_t(capacity) - 1 ? work.size() : size_t(capacity) - 1;
    std::memcpy(buffer, work.data(), n);
  } else if (capacity < 0) {
    std::memset(buffer, 0, oldLength + 1);
    std::memcpy(buffer, work.c_str(), work.size() + 1);
  }
}

void ShortenInBuffer(char* buffer, uint32_t maxLength) {
  if (!buffer) return;
  static const char kRemovable[] = " aeiou";
  std::string work(buffer);
  for (size_t pos = 0; pos < work.size() && work.size() > maxLength; ++pos) {
    // After an erase the next character slides into pos and is tested only against the letters
    // still to come. "each" with maxLength 2 loses its "e", but the "a" that follows has missed
    // its turn, so "ach" remains.
    for (const char* c = kRemovable; *c && work.size() > maxLength && pos < work.size(); ++c) {
      if (work[pos] == *c) work.erase(pos, 1);
    }
  }
  // The text can only have become shorter, so it fits where it came from, terminator included.
  std::memcpy(buffer, work.c_str(), work.size() + 1);
}

}  // namespace Core
