// RenderPool: a few threads that help one drawing thread draw parts of a
// picture at the same time (disjoint pixel columns of one surface, say).
//
// One pool serves the process. Its threads run only while somebody holds a
// lease: the first lease starts them, the last one stops and joins them, so
// nothing of the pool runs after the last editor closes and the library can
// be unloaded. The number of helpers is min(kMaxHelpers, usable cores - 1);
// a single core, or threads that fail to start, leave none, and run() then
// does all the work on the calling thread.
//
// run(count, task) calls task(i) once for every i in 0 .. count - 1, the
// parts being taken in order by the helpers and the calling thread alike,
// and returns when all are done. Everything the caller wrote before run()
// is visible to the tasks, and everything the tasks wrote is visible to the
// caller afterwards. Only one run() is served at a time: a second drawing
// thread calling meanwhile does its parts itself. An exception out of a
// task is passed on to run()'s caller once every part is done.
//
// Threads: lease and run from any thread (drawing threads: they wait for the
// helpers). The helpers have normal scheduling and are named "zov-render".
// Nothing allocates per run.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

class RenderPool {
 public:
  static constexpr int kMaxHelpers = 6;

  // While one exists, the pool's threads run.
  class Lease {
   public:
    Lease();
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
  };

  static RenderPool& instance();

  // Helper threads now running (0 without a lease).
  int helpers() const;
  // Parts that can be drawn at once: the helpers and the calling thread.
  int concurrency() const { return helpers() + 1; }

  template <class Task>
  void run(int count, Task&& task) {
    runParts(
        count, [](void* t, int i) { (*static_cast<Task*>(t))(i); }, &task);
  }

  // The CPU time the helper threads have used since they started (seconds).
  double helperCpuSeconds() const;
  // Helper counts for tests: the next threads started take at most this
  // many (-1: as many as the machine has room for).
  void limitHelpersForTesting(int helpers);

  ~RenderPool();

 private:
  using Call = void (*)(void*, int);
  RenderPool() = default;
  void acquire();
  void release();
  // Stops and joins the helpers (lifeMutex_ held).
  void stopHelpers();
  void runParts(int count, Call call, void* context);
  void helperLoop();
  // Takes and does parts of the current run until none are left.
  void work();

  mutable std::mutex lifeMutex_;  // leases, starting and stopping
  int leases_ = 0;
  int limit_ = -1;
  std::vector<std::thread> threads_;
  std::vector<pthread_t> handles_;

  std::mutex runMutex_;  // one run at a time
  std::mutex mutex_;     // the fields below
  std::condition_variable wake_;
  std::condition_variable done_;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  Call call_ = nullptr;
  void* context_ = nullptr;
  int count_ = 0;
  int next_ = 0;
  int finished_ = 0;
  int busy_ = 0;  // helpers inside the current run
  std::exception_ptr error_;
};
