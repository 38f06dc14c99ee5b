// Slope filters on several threads share one design table and design its
// slots on first use concurrently: every thread sees the same designs.
#include "analysis/SlopeFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(SlopeDesignSharing, ConcurrentFirstUseGivesEveryThreadTheSameDesigns) {
  const double rate = 50000.0;  // a rate no other test uses: every slot starts empty
  const int threads = 4;
  std::vector<std::vector<double>> seen(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&seen, t, rate] {
      auto f = std::make_unique<CSlopeFilter>(8);
      f->setSampleRate(rate);
      f->setSlope(48);
      // Each thread walks the cutoffs from its own starting point.
      for (int i = 0; i < 3000; ++i) {
        const int hz = 10 + ((i * 7 + t * 1111) % 21991);
        f->setCutoff(hz);
        seen[t].push_back(f->firstPass().a1()[0] + f->firstPass().b0()[1] + f->allPass().b1()[1]);
      }
    });
  }
  for (auto& w : workers) w.join();
  // Thread t's i-th cutoff is thread 0's cutoff at a shifted index; compare
  // by designing again on this thread, now from the table.
  auto f = std::make_unique<CSlopeFilter>(8);
  f->setSampleRate(rate);
  f->setSlope(48);
  for (int t = 0; t < threads; ++t) {
    for (int i = 0; i < 3000; ++i) {
      f->setCutoff(10 + ((i * 7 + t * 1111) % 21991));
      ASSERT_EQ(seen[t][i], f->firstPass().a1()[0] + f->firstPass().b0()[1] + f->allPass().b1()[1]) << t << " " << i;
    }
  }
}

}  // namespace
