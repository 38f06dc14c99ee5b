#include "testing/AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZOV_COUNT_C_ALLOCATOR 0
#else
#define ZOV_COUNT_C_ALLOCATOR 1
#endif

#if ZOV_COUNT_C_ALLOCATOR
// glibc's own entry points, under the replaced names.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}
#endif

namespace {

std::atomic<long> gAllocations{0};
// Static TLS of the executable: reading it allocates nothing, so the C
// allocator's replacements may use it.
thread_local long tAllocations = 0;

void Count() {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
}

// Uncounted raw allocation for operator new (counted there once).
void* RawAllocate(size_t size) {
#if ZOV_COUNT_C_ALLOCATOR
  return __libc_malloc(size);
#else
  return std::malloc(size);
#endif
}

void* RawAllocateAligned(size_t align, size_t size) {
#if ZOV_COUNT_C_ALLOCATOR
  return __libc_memalign(align, size);
#else
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
#endif
}

}  // namespace

namespace ZovTest {
long AllocationCount() { return gAllocations.load(); }
long ThreadAllocationCount() { return tAllocations; }
bool CountsCAllocator() { return ZOV_COUNT_C_ALLOCATOR != 0; }
}  // namespace ZovTest

// The replacements pair operator new with malloc and operator delete with
// free on purpose; the compiler cannot see that once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  Count();
  if (void* p = RawAllocate(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  Count();
  return RawAllocate(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
// The over-aligned forms (a type with alignas above 16) count too: a path
// that allocates such an object allocates all the same.
void* operator new(size_t size, std::align_val_t align) {
  if (void* p = operator new(size, align, std::nothrow)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size, std::align_val_t align) { return operator new(size, align); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
  Count();
  const size_t a = static_cast<size_t>(align);
  if (size > SIZE_MAX - a) return nullptr;
  return RawAllocateAligned(a, size ? size : a);
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t& t) noexcept {
  return operator new(size, align, t);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

#if ZOV_COUNT_C_ALLOCATOR
extern "C" {
void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size) {
  Count();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t size) {
  Count();
  return __libc_realloc(p, size);
}
void* aligned_alloc(size_t align, size_t size) {
  Count();
  return __libc_memalign(align, size);
}
void* memalign(size_t align, size_t size) {
  Count();
  return __libc_memalign(align, size);
}
int posix_memalign(void** out, size_t align, size_t size) {
  Count();
  // A power of two and a multiple of the pointer size, as the C library asks.
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  void* p = __libc_memalign(align, size);
  if (!p) return ENOMEM;
  *out = p;
  return 0;
}
}
#endif
