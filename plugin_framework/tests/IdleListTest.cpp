// The idle list over a test tick source: when the timer starts and stops,
// purging, closed editors, duplicates, the interval, removal during an idle
// call and a tick that meets a busy list.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "plugin_framework/IdleList.h"
#include "plugin_framework/tests/QuietIdleEditor.h"

namespace {

using Framework::IdleList;

struct TestTicks : Framework::IIdleTickSource {
  bool startTicks(int32_t ms) override {
    starts.push_back(ms);
    return available;
  }
  void stopTicks() override { ++stops; }
  std::vector<int32_t> starts;
  int stops = 0;
  bool available = true;
};

struct Editor : ZovTest::QuietIdleEditor {
  void open(void*) override { opened = true; }
  void close() override { opened = false; }
  bool isOpen() override { return opened; }
  void idle() override {
    ++idles;
    if (action) action();
  }
  bool opened = true;
  int idles = 0;
  std::function<void()> action;
};

TEST(IdleList, TimerStartsWithTheFirstEditorAndStopsWhenEmpty) {
  TestTicks ticks;
  IdleList list;
  list.setTickSource(&ticks);
  Editor a, b;
  list.add(&a);
  list.add(&b);
  EXPECT_EQ(ticks.starts, std::vector<int32_t>{25});
  EXPECT_TRUE(list.timerRunning());
  list.onTimer();
  EXPECT_EQ(a.idles, 1);
  EXPECT_EQ(b.idles, 1);
  list.remove(&a);
  list.remove(&b);
  EXPECT_EQ(list.entryCount(), 2);  // marked until the next tick
  list.onTimer();                   // purges, idles nothing
  EXPECT_EQ(a.idles + b.idles, 2);
  EXPECT_EQ(list.entryCount(), 0);
  EXPECT_TRUE(list.timerRunning());
  list.onTimer();  // finds the list empty: stops
  EXPECT_FALSE(list.timerRunning());
  EXPECT_EQ(ticks.stops, 1);
  list.add(&a);
  EXPECT_EQ(ticks.starts.size(), 2u);
}

TEST(IdleList, ClosedRemovedAndDuplicateEditors) {
  TestTicks ticks;
  IdleList list;
  list.setTickSource(&ticks);
  Editor never, closed, twice;
  list.add(&never);
  list.remove(&never);  // added and removed before any tick
  closed.opened = false;
  list.add(&closed);
  list.add(&twice);
  list.add(&twice);
  list.onTimer();
  list.onTimer();
  EXPECT_EQ(never.idles, 0);
  EXPECT_EQ(closed.idles, 0);
  EXPECT_EQ(twice.idles, 4);
  EXPECT_EQ(list.entryCount(), 3);  // the closed editor stays listed
  list.remove(&twice);              // marks both entries
  list.onTimer();
  EXPECT_EQ(twice.idles, 4);
  EXPECT_EQ(list.entryCount(), 1);
}

TEST(IdleList, IntervalRestartsOnlyARunningTimer) {
  TestTicks ticks;
  IdleList list;
  list.setTickSource(&ticks);
  list.setInterval(25);  // the current one: nothing
  list.setInterval(10);  // no timer runs: only stored
  EXPECT_TRUE(ticks.starts.empty());
  Editor a;
  list.add(&a);
  EXPECT_EQ(ticks.starts, std::vector<int32_t>{10});
  list.setInterval(1);
  EXPECT_EQ(ticks.starts, (std::vector<int32_t>{10, 1}));
  EXPECT_EQ(ticks.stops, 1);
  EXPECT_EQ(list.getInterval(), 1);
}

TEST(IdleList, NoTicksUntilASourceCanStart) {
  IdleList list;
  Editor a;
  list.add(&a);  // no source yet
  EXPECT_FALSE(list.timerRunning());
  TestTicks refusing;
  refusing.available = false;
  list.setTickSource(&refusing);
  EXPECT_FALSE(list.timerRunning());
  Editor b;
  list.add(&b);  // tries again
  EXPECT_EQ(refusing.starts.size(), 2u);
  TestTicks ticks;
  list.setTickSource(&ticks);  // editors listed: starts at once
  EXPECT_TRUE(list.timerRunning());
  list.clearTickSource(&refusing);  // not the current source: ignored
  EXPECT_TRUE(list.timerRunning());
  list.clearTickSource(&ticks);
  EXPECT_FALSE(list.timerRunning());
  EXPECT_EQ(ticks.stops, 1);
}

TEST(IdleList, EditorsMayRemoveEditorsDuringIdle) {
  TestTicks ticks;
  IdleList list;
  list.setTickSource(&ticks);
  Editor first, second, third;
  first.action = [&] {
    list.remove(&first);
    list.remove(&second);
  };
  list.add(&first);
  list.add(&second);
  list.add(&third);
  list.onTimer();
  EXPECT_EQ(first.idles, 1);
  EXPECT_EQ(second.idles, 0);  // removed before its turn
  EXPECT_EQ(third.idles, 1);
  list.onTimer();
  EXPECT_EQ(first.idles, 1);
  EXPECT_EQ(third.idles, 2);
  EXPECT_EQ(list.entryCount(), 1);
}

TEST(IdleList, OneProcessWideInstance) {
  EXPECT_EQ(&IdleList::instance(), &IdleList::instance());
  EXPECT_EQ(IdleList::instance().getInterval(), IdleList::kDefaultInterval);
}

}  // namespace
