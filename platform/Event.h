#pragma once
// Manual-reset event on a futex word. set() never blocks and never
// allocates (an atomic exchange, plus a wake-up system call only when the
// event was not already set), so the audio thread may call it.

#include <atomic>
#include <cstdint>

namespace Platform {

class Event {
 public:
  enum WaitResult { kSignalled = 0, kTimedOut = 1, kFailed = 2 };

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  bool set();
  bool reset();
  bool isSet() const { return state_.load(std::memory_order_acquire) != 0; }
  // Waits until the event is set or the time has passed.
  WaitResult wait(uint32_t timeoutMs);

 private:
  std::atomic<uint32_t> state_{0};
};

}  // namespace Platform
