#pragma once
// Manual-reset event on a futex word. set() never blocks and never
// allocates (an atomic exchange, plus a wake-up system call only when a
// waiter sleeps on the event), so the audio thread may call it.
//
// Two ways to sleep on it: wait() until it is set (every set() wakes the
// waiter), and nap() for a while (a plain set() leaves a napper asleep
// until its time is up, only set(true) wakes it early): a thread that
// expects the event to be set within its nap costs the setter no system
// call.

#include <atomic>
#include <cstdint>

namespace Platform {

class Event {
 public:
  enum WaitResult { kSignalled = 0, kTimedOut = 1, kFailed = 2 };
  // A timeout that never ends: the waiter sleeps until the event is set.
  static constexpr uint32_t kInfinite = 0xFFFFFFFFu;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  // urgent: wake a napper too. Inline: the setter (the audio thread) runs
  // one atomic exchange here and calls out only to wake a sleeper.
  bool set(bool urgent = false) {
    const uint32_t old = state_.exchange(kSet, std::memory_order_acq_rel);
    if (old == kWaiting || (urgent && old == kNapping)) wake();
    return true;
  }
  bool reset();
  bool isSet() const { return state_.load(std::memory_order_acquire) == kSet; }
  // Waits until the event is set or the time has passed.
  WaitResult wait(uint32_t timeoutMs);
  // Sleeps for the given time (kSignalled at once when the event is set);
  // then kSignalled when the event has been set meanwhile, else kTimedOut.
  WaitResult nap(uint32_t microseconds);

  // Wake-up system calls set() has made, and the times a waiter came back
  // from sleeping in the kernel (woken, timed out or interrupted).
  uint64_t wakeCalls() const { return wakeCalls_.load(std::memory_order_relaxed); }
  uint64_t wakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }

 private:
  void wake();
  // kClear, kSet; kWaiting: clear, and a waiter is (about to be) asleep in
  // the kernel, so the next set() must wake it; kNapping: clear, and a
  // napper sleeps that only an urgent set() wakes.
  enum State : uint32_t { kClear = 0, kSet = 1, kWaiting = 2, kNapping = 3 };
  std::atomic<uint32_t> state_{kClear};
  std::atomic<uint64_t> wakeCalls_{0};
  std::atomic<uint64_t> wakeUps_{0};
};

}  // namespace Platform
