// Timer service: base interval, per-object cadence, elapsed times, and
// registration changes made from inside onTimer.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "testing/ViewFixtures.h"

namespace {

using Gui::CTimerObject;
using Gui::TimerService;
using ZovTest::CManualClock;
using ZovTest::CManualTimerSource;

// Test double that stores the elapsed time of each call and then runs an optional hook, which lets
// a test change registrations while the service is still inside its tick.
struct Recorder : CTimerObject {
  void onTimer(uint32_t elapsed) override {
    calls.push_back(elapsed);
    // Runs after the push, so a hook that reads calls.size() already sees the current call: 1
    // during the first one.
    if (then) then(*this);
  }
  std::vector<uint32_t> calls;
  std::function<void(Recorder&)> then;
};

struct TimerFixture : ::testing::Test {
  // Runs n ticks of the running base interval; answers the tick numbers
  // (1-based) at which each recorder was called.
  void run(int n) {
    for (int i = 1; i <= n; ++i) {
      // The interval is read again on each round, so the clock keeps in step if a registration
      // made during a tick changes the base.
      clock.advance(uint32_t(source.interval));
      ++tick;
      service.onTick();
    }
  }
  CManualClock clock;
  CManualTimerSource source;
  // Declared after the clock and the source it points to: members are destroyed in reverse order,
  // so both still exist while the service shuts down.
  TimerService service{&source, &clock};
  int tick = 0;
};

TEST_F(TimerFixture, CadenceFollowsTheSmallestInterval) {
  struct Case {
    const char* name;
    std::vector<int32_t> intervals;  // registered in this order
    int32_t base;
    // Whole base ticks that fit in the interval set the cadence: 250 / 25 = 10 gives 2 calls in 20
    // ticks, and 60 / 25 rounds down to 2, which gives 10.
    std::vector<size_t> callsIn20Ticks;
  };
  const Case cases[] = {
      {"250 then 25 restarts at 25", {250, 25}, 25, {2, 20}},
      {"25 then 250 keeps 25", {25, 250}, 25, {20, 2}},
      {"60 on 25 rounds down to every 2nd tick", {25, 60}, 25, {20, 10}},
      {"equal intervals share the base", {40, 40}, 40, {20, 20}},
      {"one at 100", {100}, 100, {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CManualClock caseClock;
    CManualTimerSource caseSource;
    TimerService s(&caseSource, &caseClock);
    std::vector<Recorder> recorders(c.intervals.size());
    // With false as the last argument there is no immediate call, so the counts below come from
    // ticks alone.
    for (size_t i = 0; i < c.intervals.size(); ++i) EXPECT_TRUE(s.registerTimer(&recorders[i], c.intervals[i], false));
    EXPECT_EQ(s.getBaseInterval(), c.base);
    EXPECT_EQ(caseSource.interval, c.base);
    for (int t = 0; t < 20; ++t) {
      caseClock.advance(uint32_t(c.base));
      s.onTick();
    }
    for (size_t i = 0; i < recorders.size(); ++i) EXPECT_EQ(recorders[i].calls.size(), c.callsIn20Ticks[i]) << i;
    for (Recorder& r : recorders) s.unregisterTimer(&r);
  }
}

// slow is called at once at time 0 and fast joins at 7. Ten ticks of 25 bring the clock to 257,
// when slow is next due. Its elapsed time runs from its last call, not from the restart of the
// base, hence 257; the following round is a plain 250.
TEST_F(TimerFixture, ElapsedTimeCountsFromTheLastCallOrTheRegistration) {
  Recorder slow, fast;
  service.registerTimer(&slow, 250, true);
  EXPECT_EQ(slow.calls, (std::vector<uint32_t>{0}));
  clock.advance(7);
  service.registerTimer(&fast, 25, true);  // restarts at 25: slow's count restarts too
  EXPECT_EQ(fast.calls, (std::vector<uint32_t>{0}));
  run(10);
  // One immediate call at registration plus ten ticks.
  ASSERT_EQ(fast.calls.size(), 11u);
  EXPECT_EQ(fast.calls[1], 25u);
  EXPECT_EQ(fast.calls[10], 25u);
  EXPECT_EQ(slow.calls, (std::vector<uint32_t>{0, 257}));
  run(10);
  EXPECT_EQ(slow.calls.back(), 250u);
}

TEST_F(TimerFixture, ElapsedTimeSurvivesTheTickCounterWrap) {
  Recorder r;
  // Sixteen below the 32-bit wrap: advancing by 25 leaves the clock at 9, and the unsigned
  // difference 9 - 0xFFFFFFF0 is still 25.
  clock.now = 0xFFFFFFF0u;
  service.registerTimer(&r, 25, false);
  run(1);
  ASSERT_EQ(r.calls.size(), 1u);
  EXPECT_EQ(r.calls[0], 25u);
}

TEST_F(TimerFixture, UnregisteringStopsCallsAndTheTimerOnlyWithTheLastOne) {
  Recorder a, b, stranger;
  service.registerTimer(&a, 25, false);
  service.registerTimer(&b, 25, false);
  // An object that was never registered is no error: the answer is true and the count stays as it
  // was.
  EXPECT_TRUE(service.unregisterTimer(&stranger));
  EXPECT_EQ(service.getCount(), 2);
  EXPECT_TRUE(service.unregisterTimer(&a));
  EXPECT_EQ(service.getCount(), 2) << "only marked";
  // The first tick drops the marked entry without calling it, while b keeps its cadence.
  run(3);
  EXPECT_TRUE(a.calls.empty());
  EXPECT_EQ(b.calls.size(), 3u);
  EXPECT_EQ(service.getCount(), 1) << "purged by the tick";
  EXPECT_TRUE(source.running);

  // With no live entry left there is no wait for a tick to purge: the list empties and the source
  // stops at once.
  service.unregisterTimer(&b);
  EXPECT_EQ(service.getCount(), 0);
  EXPECT_FALSE(source.running);
  EXPECT_FALSE(service.isRunning());
}

TEST_F(TimerFixture, ReRegisteringUpdatesInPlaceAndRevivesAMarkedEntry) {
  Recorder a, b;
  service.registerTimer(&a, 25, false);
  service.registerTimer(&b, 25, false);
  service.unregisterTimer(&a);
  // The marked entry of a is used again, so the count stays 2 rather than growing to 3. The new
  // interval applies: 50 / 25 = 2, so a is called on 2 of the 4 ticks.
  service.registerTimer(&a, 50, false);
  EXPECT_EQ(service.getCount(), 2);
  run(4);
  EXPECT_EQ(a.calls.size(), 2u);
  EXPECT_EQ(b.calls.size(), 4u);
}

TEST_F(TimerFixture, IntervalOfZeroOrLessIsRefused) {
  Recorder r;
  for (int32_t interval : {0, -25}) {
    // An immediate call is asked for too, which shows that the refusal comes before the call, the
    // listing and the start of the source.
    EXPECT_FALSE(service.registerTimer(&r, interval, true)) << interval;
    EXPECT_EQ(service.getCount(), 0);
    EXPECT_TRUE(r.calls.empty());
    EXPECT_EQ(source.starts, 0);
  }
}

TEST_F(TimerFixture, FailedStartKeepsTheEntryForALaterRegistration) {
  Recorder a, b;
  source.failStart = true;
  EXPECT_FALSE(service.registerTimer(&a, 100, false));
  EXPECT_EQ(service.getCount(), 1);
  source.failStart = false;
  EXPECT_TRUE(service.registerTimer(&b, 200, false));
  // The start that succeeds takes its base from b's 200, although the entry kept for a asks for
  // 100.
  EXPECT_EQ(service.getBaseInterval(), 200);
  run(2);
  EXPECT_EQ(a.calls.size(), 2u);  // reload 100 / 200 = 0: every tick
  EXPECT_EQ(b.calls.size(), 2u);
}

TEST_F(TimerFixture, ObjectsMayUnregisterThemselvesFromOnTimer) {
  Recorder a, b, c;
  // b sits between a and c, so its removal in mid-walk must neither skip c in that tick nor
  // disturb the later ones.
  b.then = [&](Recorder& self) { service.unregisterTimer(&self); };
  for (Recorder* r : {&a, &b, &c}) service.registerTimer(r, 25, false);
  run(3);
  EXPECT_EQ(a.calls.size(), 3u);
  EXPECT_EQ(b.calls.size(), 1u);
  EXPECT_EQ(c.calls.size(), 3u);
}

TEST_F(TimerFixture, TheLastObjectUnregisteringItselfEndsTheWalk) {
  Recorder only;
  // The list becomes empty while the tick is still walking it, so the walk has to end without
  // touching the entry it just called.
  only.then = [&](Recorder& self) { service.unregisterTimer(&self); };
  service.registerTimer(&only, 25, false);
  run(1);
  EXPECT_EQ(only.calls.size(), 1u);
  EXPECT_EQ(service.getCount(), 0);
  EXPECT_FALSE(source.running);
  service.onTick();  // a stray tick on an empty service
  EXPECT_EQ(only.calls.size(), 1u);
}

TEST_F(TimerFixture, RegisteringAndUnregisteringOthersDuringTheWalk) {
  Recorder a, b, late;
  a.then = [&](Recorder&) {
    // Acts in the first call only. b is listed after a, so it is unregistered before its turn in
    // the same tick and is never called.
    if (a.calls.size() == 1) {
      service.unregisterTimer(&b);
      service.registerTimer(&late, 25, false);
    }
  };
  service.registerTimer(&a, 25, false);
  service.registerTimer(&b, 25, false);
  run(2);
  EXPECT_TRUE(b.calls.empty());
  EXPECT_EQ(a.calls.size(), 2u);
  // A lower bound only: the test leaves open whether an object added during a tick is already
  // called in that tick.
  EXPECT_GE(late.calls.size(), 1u);
}

TEST_F(TimerFixture, DestroyingATimerObjectUnregistersIt) {
  Recorder keeper;
  service.registerTimer(&keeper, 25, false);
  {
    Recorder shortLived;
    service.registerTimer(&shortLived, 25, false);
  }
  run(2);  // would call the destroyed object if it were still listed
  EXPECT_EQ(keeper.calls.size(), 2u);
  EXPECT_EQ(service.getCount(), 1);
}

// An object destroyed before any tick purged its entry: the service's own
// end must not reach it (the address sanitizer build sees it).
TEST(TimerServiceEnd, ObjectsGoneBeforeTheServiceAreNotTouched) {
  CManualClock clock;
  CManualTimerSource source;
  Recorder keeper;
  {
    // The inner scope ends the service while keeper is still registered and alive; keeper's own
    // destructor runs only after the service is gone.
    TimerService service(&source, &clock);
    service.registerTimer(&keeper, 25, false);
    auto* shortLived = new Recorder;
    service.registerTimer(shortLived, 25, false);
    delete shortLived;
  }
  EXPECT_TRUE(keeper.calls.empty());
}

TEST(TimerServicePolled, PollTicksOncePerIntervalOnTheClock) {
  CManualClock clock;
  // Without a timer source nothing ticks by itself; poll compares the clock with the interval and
  // ticks when it is due.
  TimerService service(nullptr, &clock);
  Recorder r;
  service.registerTimer(&r, 25, false);
  service.poll();
  EXPECT_TRUE(r.calls.empty());
  clock.advance(24);
  service.poll();
  EXPECT_TRUE(r.calls.empty());
  // 24 + 1 reaches the interval of 25. The first poll ticks and the second, at the same clock
  // time, finds nothing due.
  clock.advance(1);
  service.poll();
  service.poll();
  EXPECT_EQ(r.calls.size(), 1u);
  clock.advance(100);  // a late poll ticks once, not four times
  service.poll();
  EXPECT_EQ(r.calls.size(), 2u);
  service.unregisterTimer(&r);
  clock.advance(100);
  service.poll();
  EXPECT_EQ(r.calls.size(), 2u);
}

}  // namespace
