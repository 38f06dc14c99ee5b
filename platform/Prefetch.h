#pragma once
// Fetching a cache line ahead of use.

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

}  // namespace Platform
