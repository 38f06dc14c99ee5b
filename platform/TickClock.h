#pragma once
// A monotonic clock that costs the audio thread one instruction: the CPU's
// time-stamp counter where it runs at a constant rate on every core, the
// monotonic clock in nanoseconds elsewhere. Reading the system clock from a
// thread that has slept touches the kernel's time pages (often a
// microsecond when they have gone cold); the counter touches no memory.
//
// TickClock::system() measures the counter's rate once per process (about a
// millisecond, at first use): call it outside the audio thread, keep the
// copy, and read ticks through the copy.

#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace Platform {

class TickClock {
 public:
  // Nanoseconds of the monotonic clock (ticksPerSecond 1e9) until a copy of
  // system() is taken.
  TickClock() = default;
  static const TickClock& system();

  int64_t now() const {
#if defined(__x86_64__) || defined(__i386__)
    if (counter_) return static_cast<int64_t>(__rdtsc());
#endif
    return monotonicNs();
  }
  // The monotonic clock, in nanoseconds.
  static int64_t monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  double ticksPerSecond() const { return ticksPerSecond_; }
  double seconds(int64_t ticks) const { return static_cast<double>(ticks) / ticksPerSecond_; }
  int64_t ticks(double seconds) const { return static_cast<int64_t>(seconds * ticksPerSecond_); }
  bool usesCounter() const { return counter_; }

 private:
  friend class TickClockCalibration;
  bool counter_ = false;
  double ticksPerSecond_ = 1e9;
};

}  // namespace Platform
