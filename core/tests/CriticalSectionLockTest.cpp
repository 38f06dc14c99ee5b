/*
 * Checks the lock's re-entry counting, its blocking between threads, its behaviour outside init
 * and destroy, and the rank order that some builds enforce. The fixture initialises one unranked
 * lock per test and probes it from a second thread, since the holding thread could always
 * re-enter. The order test walks a table of lock sequences, each of which either runs through or
 * must stop the program with a given message.
 */
#include "core/CriticalSectionLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

struct LockFixture : ::testing::Test {
  void SetUp() override { ASSERT_TRUE(lock.init()); }
  void TearDown() override { lock.destroy(); }
  bool tryFromOtherThread() {
    bool got = false;
    // The join makes the result safe to read here, and a successful probe leaves the lock again,
    // so its state is unchanged.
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
  // Two enters and one leave: still held once, so another thread is refused.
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
  // 1 means the waiter is about to enter, 2 that it got the lock.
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
  // Gives the waiter time to get through, should one leave out of two wrongly free the lock.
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
      // The inner guard re-enters the lock and is released first, so the plain int is incremented
      // with the lock held twice. Three threads of 20000 rounds give 60000; a lost update would
      // give less.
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

// In the builds that check the lock order, a wait for a lock of a rank no
// later than one the thread holds stops the program, naming both locks. A
// re-entry, a try-lock, an unranked lock and locks left in another order
// than taken are no such wait.
TEST(LockOrder, AWaitAgainstTheOrderStopsTheProgram) {
#if !defined(ZOV_CHECK_LOCK_ORDER)
  GTEST_SKIP() << "this build does not check the lock order";
#else
  // This style runs the death test in a freshly executed copy of the test program instead of
  // continuing in a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using Core::LockRank;
  Core::CriticalSectionLock analysis, views, display, other, unranked;
  ASSERT_TRUE(analysis.init(LockRank::kAnalysis));
  ASSERT_TRUE(views.init(LockRank::kEditorViews));
  ASSERT_TRUE(display.init(LockRank::kDisplay));
  // Shares its rank with display, for the case of two locks of one rank.
  ASSERT_TRUE(other.init(LockRank::kDisplay));
  ASSERT_TRUE(unranked.init());
  struct Case {
    const char* what;
    std::function<void()> steps;
    const char* stop;  // null: runs through
  };
  const Case cases[] = {
      {"in order, re-entered",
       [&] {
         analysis.enter();
         views.enter();
         views.enter();
         display.enter();
         // Analysis ranks before display, but this thread already holds it, so the enter cannot
         // wait.
         analysis.enter();
         analysis.leave();
         display.leave();
         views.leave();
         views.leave();
         analysis.leave();
       },
       nullptr},
      {"a try against the order, an unranked lock",
       [&] {
         display.enter();
         EXPECT_TRUE(analysis.tryEnter());
         unranked.enter();
         unranked.leave();
         analysis.leave();
         display.leave();
         unranked.enter();
         analysis.enter();
         analysis.leave();
         unranked.leave();
       },
       nullptr},
      {"left in another order than taken",
       [&] {
         analysis.enter();
         views.enter();
         // Views stays held after this leave, and display still comes after it in the order.
         analysis.leave();
         display.enter();
         display.leave();
         views.leave();
         display.enter();
         display.leave();
       },
       nullptr},
      {"an outer lock waited for",
       [&] {
         display.enter();
         analysis.enter();
       },
       "waiting for the analysis lock while holding the display lock"},
      {"one tried, then an outer one waited for",
       [&] {
         // A lock taken by a try counts as held for later waits, although the try itself is not
         // checked.
         if (views.tryEnter()) analysis.enter();
       },
       "waiting for the analysis lock while holding the editor views lock"},
      {"still held after another's leave",
       [&] {
         analysis.enter();
         views.enter();
         // The leave must drop analysis from the held locks, not the latest one taken: views
         // remains, so entering analysis again is a wait against the order.
         analysis.leave();
         analysis.enter();
       },
       "waiting for the analysis lock while holding the editor views lock"},
      {"two of one rank",
       [&] {
         display.enter();
         other.enter();
       },
       "waiting for the display lock while holding the display lock"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that stops runs in a child process, so the locks it leaves held there stay free here
    // for the next case and for destroy.
    if (c.stop)
      EXPECT_DEATH(c.steps(), c.stop);
    else
      c.steps();
  }
  for (Core::CriticalSectionLock* lock : {&analysis, &views, &display, &other, &unranked}) lock->destroy();
#endif
}

}  // namespace
