#include "platform/TickClock.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace Platform {
namespace {

#if defined(__x86_64__) || defined(__i386__)
// The counter runs at one rate whatever the core's speed and sleep state
// (CPUID 0x80000007, EDX bit 8); the kernel keeps the cores' counters in step
// or does not use them itself.
bool InvariantCounter() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(0x80000000u, &a, &b, &c, &d) || a < 0x80000007u) return false;
  if (!__get_cpuid(0x80000007u, &a, &b, &c, &d)) return false;
  return (d & (1u << 8)) != 0;
}

// One (counter, ns) pair, read close together: the tightest of a few tries
// (a pre-emption between the two reads would skew it).
void ReadPair(int64_t& counter, int64_t& ns) {
  int64_t best = INT64_MAX;
  for (int i = 0; i < 5; ++i) {
    const int64_t before = static_cast<int64_t>(__rdtsc());
    const int64_t t = TickClock::monotonicNs();
    const int64_t after = static_cast<int64_t>(__rdtsc());
    if (after - before < best) {
      best = after - before;
      counter = before + (after - before) / 2;
      ns = t;
    }
  }
}
#endif

}  // namespace

class TickClockCalibration {
 public:
  static TickClock measure() {
    TickClock clock;
#if defined(__x86_64__) || defined(__i386__)
    if (!InvariantCounter()) return clock;
    int64_t c0 = 0, n0 = 0, c1 = 0, n1 = 0;
    ReadPair(c0, n0);
    // A millisecond gives the rate within a few parts per million (the
    // reads themselves take tens of nanoseconds).
    while (TickClock::monotonicNs() - n0 < 1000000) {}
    ReadPair(c1, n1);
    const double rate = static_cast<double>(c1 - c0) * 1e9 / static_cast<double>(std::max<int64_t>(1, n1 - n0));
    // A counter that does not move (or runs absurdly) is not used.
    if (!(rate > 1e6 && rate < 1e11)) return clock;
    clock.counter_ = true;
    clock.ticksPerSecond_ = rate;
#endif
    return clock;
  }
};

const TickClock& TickClock::system() {
  static const TickClock clock = TickClockCalibration::measure();
  return clock;
}

}  // namespace Platform
