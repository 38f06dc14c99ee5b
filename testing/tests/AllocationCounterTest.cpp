// The counter sees every form of operator new it replaces, so a test that
// finds no allocation on a path has really watched it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>

#include "testing/AllocationCounter.h"

namespace {

TEST(AllocationCounter, CountsEveryReplacedFormOnEveryThread) {
  const ZovTest::AllocationCounter counter;
  EXPECT_EQ(counter.count(), 0);
  int* volatile one = new int(1);
  int* volatile many = new int[8];
  int* volatile quiet = new (std::nothrow) int(2);
  int* volatile quietMany = new (std::nothrow) int[8];
  delete one;
  delete[] many;
  delete quiet;
  delete[] quietMany;
  EXPECT_EQ(counter.count(), 4);

  // Over-aligned objects come through the aligned forms.
  struct alignas(64) Wide {
    float lanes[16];
  };
  Wide* volatile wide = new Wide();
  Wide* volatile wideMany = new Wide[3];
  Wide* volatile wideQuiet = new (std::nothrow) Wide();
  Wide* volatile wideQuietMany = new (std::nothrow) Wide[3];
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(wideMany) % 64, 0u);
  delete wide;
  delete[] wideMany;
  delete wideQuiet;
  delete[] wideQuietMany;
  EXPECT_EQ(counter.count(), 8);

  // An allocation on another thread, made once the counter below exists.
  std::atomic<bool> go{false};
  std::thread worker([&] {
    while (!go.load()) std::this_thread::yield();
    int* volatile elsewhere = new int(3);
    delete elsewhere;
  });
  const ZovTest::AllocationCounter other;
  const ZovTest::ThreadAllocationCounter mine;
  go.store(true);
  worker.join();
  EXPECT_EQ(other.count(), 1);
  // The thread counter sees only its own thread.
  EXPECT_EQ(mine.count(), 0);
}

// The C allocator counts as well in the plain build (the vector library
// allocates through it); operator new counts once, not again in malloc.
TEST(AllocationCounter, CountsTheCAllocatorOnce) {
  if (!ZovTest::CountsCAllocator()) GTEST_SKIP() << "the sanitizer's allocator is not replaced";
  const ZovTest::ThreadAllocationCounter counter;
  void* volatile a = std::malloc(24);
  void* volatile b = std::calloc(3, 8);
  void* volatile c = std::realloc(nullptr, 40);
  void* volatile d = std::aligned_alloc(64, 128);
  void* e = nullptr;
  ASSERT_EQ(posix_memalign(&e, 32, 96), 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(d) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(e) % 32, 0u);
  std::free(a);
  std::free(b);
  std::free(c);
  std::free(d);
  std::free(e);
  EXPECT_EQ(counter.count(), 5);
  int* volatile one = new int(4);
  delete one;
  EXPECT_EQ(counter.count(), 6);
}

}  // namespace
