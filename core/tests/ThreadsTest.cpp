#include "core/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "platform/TickClock.h"
#include "testing/AllocationCounter.h"

namespace {

using namespace std::chrono_literals;

// A callback whose calls can be held at a gate, recording every argument.
class Recorder : public Core::Threads::IPersistentThreadCallback {
 public:
  void onThreadWork(uint32_t argument) override {
    std::unique_lock<std::mutex> l(m_);
    args_.push_back(argument);
    running_ = true;
    cv_.notify_all();
    cv_.wait(l, [&] { return !holding_; });
    running_ = false;
    finished_ = args_.size();
    cv_.notify_all();
  }
  void hold() {
    std::lock_guard<std::mutex> l(m_);
    holding_ = true;
  }
  void release() {
    std::lock_guard<std::mutex> l(m_);
    holding_ = false;
    cv_.notify_all();
  }
  bool waitForCalls(size_t n, std::chrono::milliseconds timeout = 5s) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, timeout, [&] { return args_.size() >= n; });
  }
  bool waitFinished(size_t n) {
    std::unique_lock<std::mutex> l(m_);
    return cv_.wait_for(l, 5s, [&] { return finished_ >= n; });
  }
  std::vector<uint32_t> args() {
    std::lock_guard<std::mutex> l(m_);
    return args_;
  }
  size_t finished() {
    std::lock_guard<std::mutex> l(m_);
    return finished_;
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<uint32_t> args_;
  bool holding_ = false;
  bool running_ = false;
  size_t finished_ = 0;
};

// Folding rule: any number of triggers during a run cause exactly one
// further call, with the latest argument.
TEST(PersistentThread, TriggersDuringARunFoldIntoOneCallWithLatestArgument) {
  Recorder r;
  Core::Threads::CPersistentThread worker(&r);
  ASSERT_TRUE(worker.isRunning());
  r.hold();
  worker.trigger(1);
  ASSERT_TRUE(r.waitForCalls(1));
  worker.trigger(2);
  worker.trigger(3);
  worker.trigger(4);
  r.release();
  ASSERT_TRUE(r.waitFinished(2));
  std::this_thread::sleep_for(100ms);  // room for a wrong third call to show
  worker.stop();
  EXPECT_EQ(r.args(), (std::vector<uint32_t>{1, 4}));
}

TEST(PersistentThread, StopRightAfterConstructionMakesNoCall) {
  Recorder r;
  Core::Threads::CPersistentThread worker(&r);
  worker.stop();
  EXPECT_FALSE(worker.isRunning());
  EXPECT_TRUE(r.args().empty());
}

// stop during a long call returns only after that call has returned, and
// nothing runs afterwards: neither a pending trigger nor a later one.
TEST(PersistentThread, StopWaitsForRunningCallAndEndsEverything) {
  Recorder r;
  Core::Threads::CPersistentThread worker(&r);
  r.hold();
  worker.trigger(7);
  ASSERT_TRUE(r.waitForCalls(1));
  worker.trigger(8);  // pending when stop comes
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    worker.stop();
    stopped = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(stopped.load());
  r.release();
  stopper.join();
  EXPECT_EQ(r.finished(), 1u);
  worker.trigger(9);
  worker.stop();  // second stop does nothing
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(r.args(), (std::vector<uint32_t>{7}));
}

TEST(PersistentThread, FailedStartIsReportedAndInert) {
  Recorder r;
  Platform::FailThreadStartsForTesting(true);
  {
    Core::Threads::CPersistentThread worker(&r);
    Platform::FailThreadStartsForTesting(false);
    EXPECT_FALSE(worker.isRunning());
    worker.trigger(5);
    worker.stop();
  }
  EXPECT_TRUE(r.args().empty());
}

class Counter : public Core::Threads::IPersistentThreadCallback {
 public:
  void onThreadWork(uint32_t argument) override {
    last.store(argument);
    calls.fetch_add(1);
    if (calls.load() % 7 == 0) std::this_thread::yield();
  }
  std::atomic<uint32_t> last{0};
  std::atomic<int> calls{0};
};

// The audio-thread pattern under load: the last trigger is always served,
// trigger never allocates, and stop ends cleanly (run under TSan).
TEST(PersistentThread, LastTriggerIsAlwaysServedAndTriggerDoesNotAllocate) {
  for (int round = 0; round < 20; ++round) {
    Counter c;
    Core::Threads::CPersistentThread worker(&c);
    long allocations = 0;
    std::thread audio([&] {
      const ZovTest::ThreadAllocationCounter counter;
      for (uint32_t i = 1; i <= 2000; ++i) worker.trigger(i);
      allocations = counter.count();
    });
    audio.join();
    EXPECT_EQ(allocations, 0);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (c.last.load() != 2000 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(c.last.load(), 2000u);
    worker.stop();  // the call that stored the last argument has counted itself
    EXPECT_GE(c.calls.load(), 1);
    EXPECT_LE(c.calls.load(), 2000);
  }
}

TEST(ThreadEvent, WaitSetResetAndAutoReset) {
  Core::Threads::ThreadEvent e;
  e.set();
  e.wait();  // returns at once
  e.reset();
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    e.wait();
    woke = true;
  });
  std::this_thread::sleep_for(80ms);  // beyond one 50 ms step
  EXPECT_FALSE(woke.load());
  e.set();
  waiter.join();
  EXPECT_TRUE(woke.load());

  Core::Threads::ThreadEvent a;
  a.setAutoReset(true);
  a.set();
  a.wait();
  EXPECT_FALSE(a.isSignalled());
  a.wait();  // the platform event stays set
  a.reset();
  a.markSignalled();
  a.wait();  // the flag alone lets it through
}

uint32_t SetFlag(void* context) {
  static_cast<std::atomic<int>*>(context)->fetch_add(1);
  return 0;
}

TEST(ThreadPrimitives, JoinOrDetachExactlyOnce) {
  std::atomic<int> ran{0};
  for (int priority : {0, 1, -1, -2}) {
    Core::ThreadHandle t = Core::StartThread(SetFlag, &ran, priority);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Core::WaitForThread(t), 0);
    EXPECT_EQ(Core::WaitForThread(t), 0);  // a second wait returns at once
    Core::CloseThreadHandle(t);
  }
  EXPECT_EQ(ran.load(), 4);

  // Closing without waiting detaches; the thread still runs to its end.
  Core::ThreadHandle d = Core::StartThread(SetFlag, &ran, 0);
  ASSERT_NE(d, nullptr);
  Core::CloseThreadHandle(d);
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (ran.load() != 5 && std::chrono::steady_clock::now() < deadline) Core::SleepMs(1);
  EXPECT_EQ(ran.load(), 5);

  Core::ThreadHandle k = Core::StartThread(SetFlag, &ran, 0);
  EXPECT_TRUE(Core::KillThread(k));
  EXPECT_EQ(ran.load(), 6);
  EXPECT_FALSE(Core::KillThread(nullptr));
  Core::CloseThreadHandle(nullptr);
  EXPECT_EQ(Core::StartThread(nullptr, nullptr, 0), nullptr);
}

// An idle worker sleeps without waking; a trigger wakes a sleeping worker
// with one system call, and triggers that find it awake make none.
TEST(PersistentThread, WakesOnlyWhenTriggeredAndOnlyCallsTheKernelForASleeper) {
  Recorder r;
  Core::Threads::CPersistentThread worker(&r);
  std::this_thread::sleep_for(200ms);  // settles into its wait
  EXPECT_EQ(worker.wakeUps(), 0u);
  EXPECT_EQ(worker.wakeCalls(), 0u);

  r.hold();
  worker.trigger(1);
  ASSERT_TRUE(r.waitForCalls(1));
  EXPECT_EQ(worker.wakeCalls(), 1u);
  EXPECT_EQ(worker.wakeUps(), 1u);
  for (uint32_t i = 2; i <= 5; ++i) worker.trigger(i);  // the worker is running
  EXPECT_EQ(worker.wakeCalls(), 1u);
  r.release();
  ASSERT_TRUE(r.waitFinished(2));  // one folded call for the four
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(worker.wakeUps(), 1u);  // the folded call needed no sleep in between
  EXPECT_EQ(r.args().size(), 2u);
}

// A callback that naps after each call, the way a worker that expects its
// next trigger soon does: what each nap returned, and how long it took.
class Napper : public Core::Threads::IPersistentThreadCallback {
 public:
  Core::Threads::CPersistentThread* worker = nullptr;
  void onThreadWork(uint32_t) override {
    for (;;) {
      const auto start = std::chrono::steady_clock::now();
      const bool triggered = worker->nap(150000);  // 150 ms
      const auto took = std::chrono::steady_clock::now() - start;
      std::lock_guard<std::mutex> l(m);
      naps.push_back({triggered, std::chrono::duration_cast<std::chrono::milliseconds>(took).count()});
      cv.notify_all();
      if (!triggered) return;
    }
  }
  bool waitForNaps(size_t n) {
    std::unique_lock<std::mutex> l(m);
    return cv.wait_for(l, 5s, [&] { return naps.size() >= n; });
  }
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::pair<bool, long>> naps;
};

// A plain trigger during a nap makes no system call and lets the nap run its
// time; an urgent one ends it at once (one call); a nap without a trigger
// ends the callback, and the worker then sleeps until the next trigger.
TEST(PersistentThread, NapsEndOnTimeOrOnAnUrgentTrigger) {
  Napper n;
  Core::Threads::CPersistentThread worker(&n);
  n.worker = &worker;
  worker.trigger(1);  // starts the call, which naps
  std::this_thread::sleep_for(30ms);
  const uint64_t calls = worker.wakeCalls();
  worker.trigger(2);  // plain, during the first nap
  EXPECT_EQ(worker.wakeCalls(), calls);
  ASSERT_TRUE(n.waitForNaps(1));
  std::this_thread::sleep_for(30ms);
  worker.trigger(3, true);        // urgent, during the second nap
  ASSERT_TRUE(n.waitForNaps(3));  // the second nap ends early, the third times out
  std::lock_guard<std::mutex> l(n.m);
  EXPECT_TRUE(n.naps[0].first);
  EXPECT_GE(n.naps[0].second, 140);  // ran its time although triggered
  EXPECT_TRUE(n.naps[1].first);
  EXPECT_LT(n.naps[1].second, 120);  // cut short
  EXPECT_EQ(worker.wakeCalls(), calls + 1);
  EXPECT_FALSE(n.naps[2].first);
  EXPECT_GE(n.naps[2].second, 140);
}

// A stop while the callback naps ends the nap and the worker.
TEST(PersistentThread, StopEndsANap) {
  Napper n;
  auto worker = std::make_unique<Core::Threads::CPersistentThread>(&n);
  n.worker = worker.get();
  worker->trigger(1);
  std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  worker->stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);  // the 150 ms nap did not run out
  EXPECT_FALSE(worker->isRunning());
}

}  // namespace

// The hand-over's clock counts the monotonic clock's time: a wrong rate
// would misplace the worker's naps and misjudge a host that runs ahead. Each
// end of the interval is read between two reads of the monotonic clock, so
// a pre-emption widens the bounds instead of skewing the check.
TEST(TickClock, TicksCountTheMonotonicClocksTime) {
  const Platform::TickClock& clock = Platform::TickClock::system();
  using Steady = std::chrono::steady_clock;
  const Steady::time_point before0 = Steady::now();
  const int64_t tick0 = clock.now();
  const Steady::time_point after0 = Steady::now();
  std::this_thread::sleep_for(100ms);
  const Steady::time_point before1 = Steady::now();
  const int64_t tick1 = clock.now();
  const Steady::time_point after1 = Steady::now();
  const double shortest = std::chrono::duration<double>(before1 - after0).count();
  const double longest = std::chrono::duration<double>(after1 - before0).count();
  const double counted = clock.seconds(tick1 - tick0);
  EXPECT_GE(counted, shortest * 0.99);
  EXPECT_LE(counted, longest * 1.01);
  EXPECT_NEAR(clock.seconds(clock.ticks(0.25)), 0.25, 1e-6);
}
