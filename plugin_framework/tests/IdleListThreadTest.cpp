// A tick that arrives on another thread while the GUI thread's tick holds
// the idle list does nothing (it never waits), and the following tick works
// normally; runs under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "plugin_framework/IdleList.h"
#include "plugin_framework/tests/QuietIdleEditor.h"

namespace {

struct Ticks : Framework::IIdleTickSource {
  bool startTicks(int32_t) override { return true; }
  void stopTicks() override {}
};

struct Editor : ZovTest::QuietIdleEditor {
  void idle() override {
    const int n = idles.fetch_add(1) + 1;
    if (onFirst && n == 1) onFirst();
  }
  std::atomic<int> idles{0};
  std::function<void()> onFirst;
};

TEST(IdleListThreads, TickMeetingABusyListDoesNothing) {
  Ticks ticks;
  Framework::IdleList list;
  list.setTickSource(&ticks);
  Editor outer, inner;
  std::atomic<int> otherTicks{0};
  outer.onFirst = [&] {
    std::thread other([&] {
      list.onTimer();
      otherTicks.fetch_add(1);
    });
    other.join();
  };
  list.add(&outer);
  list.add(&inner);
  list.onTimer();
  EXPECT_EQ(otherTicks.load(), 1);
  EXPECT_EQ(outer.idles.load(), 1);
  EXPECT_EQ(inner.idles.load(), 1);
  list.onTimer();
  EXPECT_EQ(outer.idles.load(), 2);
  EXPECT_EQ(inner.idles.load(), 2);
}

}  // namespace
