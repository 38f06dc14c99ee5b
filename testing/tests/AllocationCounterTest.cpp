// The counter sees every form of operator new it replaces, so a test that
// finds no allocation on a path has really watched it.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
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
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wide) % 64, 0u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(wideMany) % 64, 0u);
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
  go.store(true);
  worker.join();
  EXPECT_EQ(other.count(), 1);
}

}  // namespace
