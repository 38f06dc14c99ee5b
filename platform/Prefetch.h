#pragma once
// Fetching cache lines ahead of use.

#include <cstddef>
#include <cstdint>

namespace Platform {

// Fetches the line holding p for writing: a line another core has written
// comes over in one trip, owned, instead of shared first and then claimed
// by the write. A hint only (PREFETCHW; processors without it treat the
// instruction as a no-op).
[[gnu::always_inline]] inline void PrefetchForWrite(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
  __builtin_prefetch(p, 1);
#endif
}

// Fetches the lines of bytes from p (for writing, or for reading). Always
// inlined: the audio thread's code keeps to its own section.
[[gnu::always_inline]] inline void PrefetchRange(const void* p, size_t bytes, bool forWrite) {
  if (p == nullptr || bytes == 0) return;
  const char* at = static_cast<const char*>(p);
  const char* end = at + bytes;
  // From the line holding the first byte to the one holding the last.
  at -= reinterpret_cast<uintptr_t>(at) & 63u;
  for (; at < end; at += 64) {
    if (forWrite)
      PrefetchForWrite(at);
    else
      __builtin_prefetch(at, 0);
  }
}

// The lines of count values of a ring of length values from index start on
// (wrapping at the end).
inline void PrefetchRing(const float* ring, int32_t length, int32_t start, int32_t count, bool forWrite) {
  if (ring == nullptr || length <= 0 || count <= 0 || start < 0 || start >= length) return;
  const int32_t n = count < length ? count : length;
  const int32_t first = n < length - start ? n : length - start;
  PrefetchRange(ring + start, sizeof(float) * static_cast<size_t>(first), forWrite);
  if (n > first) PrefetchRange(ring, sizeof(float) * static_cast<size_t>(n - first), forWrite);
}

}  // namespace Platform
