#pragma once
// A caller's output buffer together with its capacity (in elements, the
// terminator included). Every Core function that writes text into a caller's
// buffer takes one of these, so that nothing is written past the buffer.
//
// It converts implicitly from a fixed-size array (the capacity is the array's
// size) and from nullptr (meaning "no buffer": the function then allocates or
// uses its per-thread result buffer, as it documents). A bare pointer must be
// given together with its capacity: Core::OutText{ptr, size}.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace Core {

template <class T>
struct OutBuffer {
  T* data = nullptr;
  size_t capacity = 0;

  constexpr OutBuffer() = default;
  constexpr OutBuffer(std::nullptr_t) {}
  constexpr OutBuffer(T* buffer, size_t size) : data(buffer), capacity(buffer ? size : 0) {}
  template <size_t N>
  constexpr OutBuffer(T (&array)[N]) : data(array), capacity(N) {}

  constexpr bool isNull() const { return data == nullptr; }
};

using OutText = OutBuffer<char>;
using OutWide = OutBuffer<char16_t>;

// Copies text into out, terminated, cut to the capacity without splitting a
// UTF-8 character. Returns the terminator written (null for no buffer).
inline char* CopyTextOut(OutText out, std::string_view text) {
  if (!out.data || out.capacity == 0) return out.data;
  size_t n = text.size() < out.capacity - 1 ? text.size() : out.capacity - 1;
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  if (n) std::memmove(out.data, text.data(), n);
  out.data[n] = 0;
  return out.data + n;
}

}  // namespace Core
