#include "core/CriticalSectionLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct LockFixture : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(lock.init()); }
  void TearDown() override { lock.destroy(); }
  bool tryFromOtherThread() {
    bool got = false;
    std::thread t([&] {
      got = lock.tryEnter();
      if (got) lock.leave();
    });
    t.join();
    return got;
  }
  Core::CriticalSectionLock lock;
};

// Re-entry is counted: the lock is free for others only after as many leaves
// as enters (tryEnter included).
TEST_F(LockFixture, ReentryIsCounted) {
  lock.enter();
  EXPECT_TRUE(lock.tryEnter());
  lock.leave();
  EXPECT_FALSE(tryFromOtherThread());
  lock.leave();
  EXPECT_TRUE(tryFromOtherThread());
  lock.enter();
  lock.enter();
  lock.leave();
  lock.leave();
  EXPECT_TRUE(tryFromOtherThread());
}

TEST_F(LockFixture, BlockedEnterContinuesAfterLastLeave) {
  std::atomic<int> stage{0};
  lock.enter();
  lock.enter();
  std::thread waiter([&] {
    stage = 1;
    lock.enter();
    stage = 2;
    lock.leave();
  });
  while (stage.load() == 0) std::this_thread::yield();
  lock.leave();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(stage.load(), 1);  // still held once
  lock.leave();
  waiter.join();
  EXPECT_EQ(stage.load(), 2);
}

TEST_F(LockFixture, GuardsSharedCounter) {
  int counter = 0;
  auto work = [&] {
    for (int i = 0; i < 20000; ++i) {
      Core::ScopedLock guard(lock);
      Core::ScopedLock again(lock);
      ++counter;
    }
  };
  std::thread a(work), b(work), c(work);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(counter, 60000);
}

TEST(CriticalSectionLock, UninitialisedRecordIsInert) {
  Core::CriticalSectionLock lock;
  lock.enter();
  lock.leave();
  EXPECT_FALSE(lock.tryEnter());
  lock.destroy();
  ASSERT_TRUE(lock.init());
  lock.destroy();
  lock.destroy();  // a second destroy does nothing
}

}  // namespace
