// Counts calls of the allocation functions, for tests that show a path
// allocates nothing (the audio thread's, for one).
//
// Linking zov_test_support replaces operator new / new[] (plain and nothrow,
// each also over-aligned) and the matching operator delete forms for the
// whole program, and in the plain build also the C allocator (malloc,
// calloc, realloc, aligned_alloc, posix_memalign, memalign: the vector
// library allocates through it; sanitizer builds keep their runtime's own).
// So only a test executable of its own should link it.
#pragma once

namespace ZovTest {

// Allocations since the program started, on every thread.
long AllocationCount();
// Allocations since the thread started, on the calling thread.
long ThreadAllocationCount();
// Whether calls of the C allocator count as well (not in sanitizer builds).
bool CountsCAllocator();

// Allocations on every thread since the counter was made.
class AllocationCounter {
 public:
  AllocationCounter() : start_(AllocationCount()) {}
  long count() const { return AllocationCount() - start_; }

 private:
  long start_;
};

// Allocations on the calling thread since the counter was made there (read
// it on the same thread): what a worker running meanwhile allocates does not
// count.
class ThreadAllocationCounter {
 public:
  ThreadAllocationCounter() : start_(ThreadAllocationCount()) {}
  long count() const { return ThreadAllocationCount() - start_; }

 private:
  long start_;
};

}  // namespace ZovTest
