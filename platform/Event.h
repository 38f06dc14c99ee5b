#pragma once
// Manual-reset event on a futex word. set() never blocks and never
// allocates (an atomic exchange, plus a wake-up system call only when a
// waiter sleeps on the event), so the audio thread may call it.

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

  bool set();
  bool reset();
  bool isSet() const { return state_.load(std::memory_order_acquire) == kSet; }
  // Waits until the event is set or the time has passed.
  WaitResult wait(uint32_t timeoutMs);

  // Wake-up system calls set() has made, and the times a waiter came back
  // from sleeping in the kernel (woken, timed out or interrupted).
  uint64_t wakeCalls() const { return wakeCalls_.load(std::memory_order_relaxed); }
  uint64_t wakeUps() const { return wakeUps_.load(std::memory_order_relaxed); }

 private:
  // kClear, kSet, or kWaiting: clear, and a waiter is (about to be) asleep
  // in the kernel, so the next set() must wake it.
  enum State : uint32_t { kClear = 0, kSet = 1, kWaiting = 2 };
  std::atomic<uint32_t> state_{kClear};
  std::atomic<uint64_t> wakeCalls_{0};
  std::atomic<uint64_t> wakeUps_{0};
};

}  // namespace Platform
