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

namespace Core {

template <class T>
struct OutBuffer {
  T* data = nullptr;
  std::size_t capacity = 0;

  constexpr OutBuffer() = default;
  constexpr OutBuffer(std::nullptr_t) {}
  constexpr OutBuffer(T* buffer, std::size_t size) : data(buffer), capacity(buffer ? size : 0) {}
  template <std::size_t N>
  constexpr OutBuffer(T (&array)[N]) : data(array), capacity(N) {}

  constexpr bool isNull() const { return data == nullptr; }
};

using OutText = OutBuffer<char>;
using OutWide = OutBuffer<char16_t>;

}  // namespace Core
