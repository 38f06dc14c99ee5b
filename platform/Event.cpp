#include "platform/Event.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <ctime>

namespace Platform {
namespace {

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t), "futex word must be a plain 32-bit word");

uint32_t* Word(std::atomic<uint32_t>& a) { return reinterpret_cast<uint32_t*>(&a); }

long Futex(uint32_t* word, int op, uint32_t value, const timespec* timeout) {
  return syscall(SYS_futex, word, op, value, timeout, nullptr, 0);
}

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

void Event::wake() {
  wakeCalls_.fetch_add(1, std::memory_order_relaxed);
  Futex(Word(state_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
}

bool Event::reset() {
  // A read-modify-write, so that a reset that comes after a set in the
  // word's order also sees everything written before that set (a worker
  // resetting its wake-up event then reads the stop flag or argument that
  // the setter stored first; a plain load could pass that read). Only a
  // set event is cleared: a waiter's mark stays, or the next set would not
  // wake it.
  uint32_t expected = kSet;
  if (!state_.compare_exchange_strong(expected, kClear, std::memory_order_acq_rel, std::memory_order_acquire))
    state_.fetch_or(0, std::memory_order_acq_rel);
  return true;
}

Event::WaitResult Event::wait(uint32_t timeoutMs) {
  const bool forever = timeoutMs == kInfinite;
  const int64_t deadline = forever ? 0 : NowNs() + int64_t(timeoutMs) * 1000000LL;
  for (;;) {
    uint32_t s = state_.load(std::memory_order_acquire);
    if (s == kSet) return kSignalled;
    if (s != kWaiting && !state_.compare_exchange_weak(s, kWaiting, std::memory_order_acq_rel)) continue;
    timespec rel{};
    if (!forever) {
      const int64_t left = deadline - NowNs();
      if (left <= 0) return kTimedOut;
      rel = timespec{time_t(left / 1000000000LL), long(left % 1000000000LL)};
    }
    const long r = Futex(Word(state_), FUTEX_WAIT_PRIVATE, kWaiting, forever ? nullptr : &rel);
    const int error = errno;
    if (r == 0 || error != EAGAIN) wakeUps_.fetch_add(1, std::memory_order_relaxed);
    if (r != 0) {
      if (error == ETIMEDOUT) return state_.load(std::memory_order_acquire) == kSet ? kSignalled : kTimedOut;
      if (error != EAGAIN && error != EINTR) return kFailed;
    }
  }
}

Event::WaitResult Event::nap(uint32_t microseconds) {
  const int64_t deadline = NowNs() + int64_t(microseconds) * 1000LL;
  for (;;) {
    uint32_t s = state_.load(std::memory_order_acquire);
    if (s == kSet) return kSignalled;
    if (s == kClear) {
      if (!state_.compare_exchange_weak(s, kNapping, std::memory_order_acq_rel)) continue;
      s = kNapping;
    }
    const int64_t left = deadline - NowNs();
    if (left <= 0) {
      // Time is up: the napper's mark goes (a set in between wins).
      uint32_t napping = kNapping;
      state_.compare_exchange_strong(napping, kClear, std::memory_order_acq_rel);
      return state_.load(std::memory_order_acquire) == kSet ? kSignalled : kTimedOut;
    }
    const timespec rel{time_t(left / 1000000000LL), long(left % 1000000000LL)};
    const long r = Futex(Word(state_), FUTEX_WAIT_PRIVATE, s, &rel);
    const int error = errno;
    if (r == 0 || error != EAGAIN) wakeUps_.fetch_add(1, std::memory_order_relaxed);
    if (r != 0 && error != ETIMEDOUT && error != EAGAIN && error != EINTR) return kFailed;
  }
}

}  // namespace Platform
