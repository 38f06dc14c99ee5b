// Test helper: bytes the process's heap holds for the program now (all
// threads), for tests that show a path returns what it allocated. In the
// sanitizer builds the sanitizer's allocator answers, otherwise glibc's.
#pragma once

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer runtime's count of the bytes its allocator hands out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace ZovTest {

inline size_t HeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
#endif
}

// What the heap may grow by between two equal moments of an editor's life:
// the glyph caches keep every glyph drawn so far (new figures in changing
// texts add some), Xlib keeps its locale data. A leaked frame, view tree or
// offscreen bitmap per opening is far more.
inline constexpr size_t kHeapSlack = 96 * 1024;

}  // namespace ZovTest
