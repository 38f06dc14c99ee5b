#pragma once
// Bounded 8-bit text objects.
//
// Core::CString works over a character buffer of fixed capacity that it does
// not own; its text never holds more than capacity - 1 characters and is
// always terminated. Core::CStringBuffer<N> carries its own buffer of N
// bytes; a copy holds its text in its own buffer. None of the member
// operations allocates, except the working copies of replaceAll and shorten.
//
// Thread contract: no locking; one thread uses a text object at a time.

#include <cstdint>
#include <cstring>
#include <string>

namespace Core {

class IString {
 public:
  virtual void set(const char* text) = 0;
  virtual const char* get() = 0;

 protected:
  ~IString() = default;
};

class CString : public IString {
 public:
  CString(char* buffer, uint32_t capacity);

  void set(const char* text) override;
  const char* get() override;
  const char* get() const { return capacity_ ? buffer_ : ""; }

  int appendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void clear();
  int compare(const char* text) const;
  // Writes exactly capacity - 1 bytes: the text, then zero bytes.
  void copyTo(char* destination) const;
  void toUpper();
  void toLower();
  char* find(const char* text);
  void replaceAll(const char* search, const char* replacement);
  void shorten(uint32_t maxLength);

  uint32_t capacity() const { return capacity_; }
  size_t length() const { return capacity_ ? strnlen(buffer_, capacity_) : 0; }
  const char* lastSearchText() const { return lastSearch_; }
  char* lastSearchHit() const { return lastHit_; }

 protected:
  // Used by CStringBuffer to point a copy at its own array.
  void rebind(char* buffer, uint32_t capacity) {
    buffer_ = buffer;
    capacity_ = capacity;
    lastSearch_ = nullptr;
    lastHit_ = nullptr;
  }

 private:
  char* buffer_;
  uint32_t capacity_;
  const char* lastSearch_ = nullptr;
  char* lastHit_ = nullptr;
};

template <uint32_t N>
class CStringBuffer final : public CString {
  static_assert(N >= 1, "a text buffer needs room for its terminator");

 public:
  CStringBuffer() : CString(storage_, N) { std::memset(storage_, 0, N); }
  explicit CStringBuffer(const char* text) : CStringBuffer() { set(text); }
  CStringBuffer(const CStringBuffer& other) : CString(storage_, N) { std::memcpy(storage_, other.storage_, N); }
  CStringBuffer& operator=(const CStringBuffer& other) {
    if (this != &other) {
      std::memcpy(storage_, other.storage_, N);
      rebind(storage_, N);
    }
    return *this;
  }

 private:
  char storage_[N];
};

// Index of the first of count entries equal to text, -1 when none is.
int IndexOfText(const char* text, const char* const* list, int count);

// Natural-order comparison: runs of digits compare by value (leading zeros
// ignored), other runs byte by byte. Results are -1, 0 or 1.
int CompareTextRunsNoCase(const std::string& a, const std::string& b);
int CompareTextRunsNoCaseCStr(const char* a, const char* b);
int CompareTextRuns(const std::string& a, const std::string& b);
int CompareTextRunsCStr(const char* a, const char* b);

// Replaces every occurrence of search, restarting the search from the start
// of the text after each replacement ('aaaa' with 'aa' -> 'a' gives 'a').
// Always ends: an empty search text changes nothing, and a replacement that
// contains the search text is applied in a single left-to-right pass. A
// positive capacity bounds the result to capacity - 1 characters; a negative
// one means the caller guarantees room; 0 stores nothing.
void ReplaceAllInBuffer(char* buffer, const char* search, const char* replacement, int capacity);

// Drops blanks and lower-case vowels (in the order " aeiou" per position)
// until the text is no longer than maxLength; never cuts otherwise.
void ShortenInBuffer(char* buffer, uint32_t maxLength);

}  // namespace Core
