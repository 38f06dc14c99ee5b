#include "gui_toolkit/graphics/RenderPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// The pool's threads this process has now (they are named "zov-render").
int RenderThreads() {
  int n = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name) && name == "zov-render") ++n;
  }
  return n;
}

// Parts written by the pool's threads are seen by the caller, each part is
// done once, and the helpers stop with the last lease (threads joined).
TEST(RenderPool, PartsAreDoneOnceAndHelpersLiveOnlyWhileLeased) {
  RenderPool& pool = RenderPool::instance();
  EXPECT_EQ(pool.helpers(), 0);
  EXPECT_EQ(RenderThreads(), 0);
  {
    RenderPool::Lease outer;
    const int helpers = pool.helpers();
    EXPECT_LE(helpers, RenderPool::kMaxHelpers);
    EXPECT_EQ(RenderThreads(), helpers);
    {
      RenderPool::Lease inner;  // a second user: the same threads
      EXPECT_EQ(pool.helpers(), helpers);
    }
    EXPECT_EQ(pool.helpers(), helpers);
    std::vector<int> written(64, 0);
    std::set<std::thread::id> threads;
    std::mutex m;
    for (int round = 0; round < 50; ++round) {
      pool.run(int(written.size()), [&](int i) {
        written[size_t(i)] += i + 1;  // plain writes, read by the caller below
        std::lock_guard<std::mutex> lock(m);
        threads.insert(std::this_thread::get_id());
      });
    }
    for (int i = 0; i < int(written.size()); ++i) EXPECT_EQ(written[size_t(i)], 50 * (i + 1)) << i;
    EXPECT_LE(int(threads.size()), helpers + 1);
  }
  EXPECT_EQ(pool.helpers(), 0);
  // The threads have ended. A joined thread's task can stay listed for a
  // moment after its exit, so this waits (briefly) for the list to empty.
  for (int i = 0; i < 2000 && RenderThreads() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(RenderThreads(), 0);
  // Without a lease (or helpers) the caller does every part itself.
  std::vector<std::thread::id> ids(5);
  pool.run(5, [&](int i) { ids[size_t(i)] = std::this_thread::get_id(); });
  for (const auto& id : ids) EXPECT_EQ(id, std::this_thread::get_id());
}

// A throwing part: the others are still done and the exception reaches the
// caller after them; two drawing threads calling at once both finish.
TEST(RenderPool, ErrorsReachTheCallerAndConcurrentCallersFinish) {
  RenderPool& pool = RenderPool::instance();
  RenderPool::Lease lease;
  std::atomic<int> done{0};
  EXPECT_THROW(pool.run(12,
                        [&](int i) {
                          if (i == 3) throw std::runtime_error("part 3");
                          ++done;
                        }),
               std::runtime_error);
  EXPECT_EQ(done.load(), 11);

  std::atomic<int> a{0}, b{0};
  std::thread other([&] {
    for (int r = 0; r < 200; ++r) pool.run(6, [&](int) { ++b; });
  });
  for (int r = 0; r < 200; ++r) pool.run(6, [&](int) { ++a; });
  other.join();
  EXPECT_EQ(a.load(), 1200);
  EXPECT_EQ(b.load(), 1200);
}

// No helpers (one core, or threads that cannot start): the caller does it
// all.
TEST(RenderPool, WithoutHelpersTheCallerDrawsEveryPart) {
  RenderPool& pool = RenderPool::instance();
  pool.limitHelpersForTesting(0);
  {
    RenderPool::Lease lease;
    EXPECT_EQ(pool.helpers(), 0);
    EXPECT_EQ(pool.concurrency(), 1);
    std::vector<std::thread::id> ids(4);
    pool.run(4, [&](int i) { ids[size_t(i)] = std::this_thread::get_id(); });
    for (const auto& id : ids) EXPECT_EQ(id, std::this_thread::get_id());
  }
  pool.limitHelpersForTesting(-1);
}

}  // namespace
