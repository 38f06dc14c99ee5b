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

bool Event::set() {
  if (state_.exchange(1, std::memory_order_acq_rel) == 0) Futex(Word(state_), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr);
  return true;
}

bool Event::reset() {
  // A read-modify-write, so that a reset that comes after a set in the
  // word's order also sees everything written before that set (a worker
  // resetting its wake-up event then reads the stop flag or argument that
  // the setter stored first; a plain store could pass that read).
  state_.exchange(0, std::memory_order_acq_rel);
  return true;
}

Event::WaitResult Event::wait(uint32_t timeoutMs) {
  const int64_t deadline = NowNs() + int64_t(timeoutMs) * 1000000LL;
  for (;;) {
    if (state_.load(std::memory_order_acquire) != 0) return kSignalled;
    const int64_t left = deadline - NowNs();
    if (left <= 0) return kTimedOut;
    const timespec rel{time_t(left / 1000000000LL), long(left % 1000000000LL)};
    if (Futex(Word(state_), FUTEX_WAIT_PRIVATE, 0, &rel) != 0) {
      if (errno == ETIMEDOUT) return state_.load(std::memory_order_acquire) ? kSignalled : kTimedOut;
      if (errno != EAGAIN && errno != EINTR) return kFailed;
    }
  }
}

}  // namespace Platform
