// Counts calls of the global allocation functions, for tests that show a
// path allocates nothing (the audio thread's, for one).
//
// Linking zov_test_support replaces operator new / new[] (plain and
// nothrow, each also over-aligned) and the matching operator delete forms
// for the whole program,
// so only a test executable of its own should link it. Every thread's
// allocations count.
#pragma once

namespace ZovTest {

// Allocations through operator new since the program started.
long AllocationCount();

// Allocations since the counter was made.
class AllocationCounter {
 public:
  AllocationCounter() : start_(AllocationCount()) {}
  long count() const { return AllocationCount() - start_; }

 private:
  long start_;
};

}  // namespace ZovTest
