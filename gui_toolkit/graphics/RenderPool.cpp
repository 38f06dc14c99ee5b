/*
 * Shares the numbered parts of one drawing job between the calling thread and sleeping helpers.
 * Leases are counted under lifeMutex_, and the first and last of them start and join the threads.
 * runParts publishes a job under mutex_, raises generation_ to wake the helpers, takes parts
 * itself through work(), then waits until every part is finished and no helper is still inside the
 * job.
 */
#include "gui_toolkit/graphics/RenderPool.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <algorithm>

namespace {

// The cores this process may run on (its affinity), or the machine's.
int UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Fails when the kernel's CPU mask is larger than cpu_set_t; the machine's core count then
  // serves, and 1 if that is unknown.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? int(n) : 1;
}

}  // namespace

RenderPool::Lease::Lease() { RenderPool::instance().acquire(); }

RenderPool::Lease::~Lease() { RenderPool::instance().release(); }

RenderPool& RenderPool::instance() {
  static RenderPool pool;
  return pool;
}

RenderPool::~RenderPool() {
  // A lease nobody gave back: the threads still stop before the process
  // ends.
  std::lock_guard<std::mutex> life(lifeMutex_);
  stopHelpers();
}

void RenderPool::stopHelpers() {
  if (threads_.empty()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under mutex_ so that a helper about to sleep cannot miss it. The lock is dropped before
    // join, since the helpers need it to wake and leave.
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  handles_.clear();
  std::lock_guard<std::mutex> lock(mutex_);
  stopping_ = false;
}

int RenderPool::helpers() const {
  std::lock_guard<std::mutex> life(lifeMutex_);
  return int(threads_.size());
}

void RenderPool::limitHelpersForTesting(int helpers) {
  std::lock_guard<std::mutex> life(lifeMutex_);
  limit_ = helpers;
}

void RenderPool::acquire() {
  std::lock_guard<std::mutex> life(lifeMutex_);
  if (leases_++ > 0) return;
  // One core is left to the calling thread: 4 usable cores give 3 helpers, 16 give 6, and 1 gives
  // none.
  int n = std::min(kMaxHelpers, UsableCores() - 1);
  if (limit_ >= 0) n = std::min(n, limit_);
  if (n <= 0) return;
  try {
    threads_.reserve(size_t(n));
    handles_.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
      threads_.emplace_back([this] { helperLoop(); });
      handles_.push_back(threads_.back().native_handle());
      pthread_setname_np(handles_.back(), "zov-render");
    }
  } catch (...) {
    // Fewer helpers (or none): the parts they would take are drawn by the
    // threads that are there.
  }
  handles_.resize(threads_.size());
}

void RenderPool::release() {
  std::lock_guard<std::mutex> life(lifeMutex_);
  if (leases_ == 0 || --leases_ > 0) return;
  stopHelpers();
}

double RenderPool::helperCpuSeconds() const {
  // Holding lifeMutex_ keeps the threads from being joined while their handles are in use.
  std::lock_guard<std::mutex> life(lifeMutex_);
  double seconds = 0.0;
  for (pthread_t h : handles_) {
    clockid_t id;
    timespec ts{};
    if (pthread_getcpuclockid(h, &id) == 0 && clock_gettime(id, &ts) == 0)
      seconds += double(ts.tv_sec) + 1e-9 * double(ts.tv_nsec);
  }
  return seconds;
}

void RenderPool::runParts(int count, Call call, void* context) {
  if (count <= 0) return;
  std::unique_lock<std::mutex> one(runMutex_, std::try_to_lock);
  if (!one.owns_lock() || count == 1 || helpers() == 0) {
    std::exception_ptr error;
    for (int i = 0; i < count; ++i) {
      try {
        call(context, i);
      } catch (...) {
        // Keeps the first exception and carries on, so the remaining parts are still done, as in a
        // shared run.
        if (!error) error = std::current_exception();
      }
    }
    if (error) std::rethrow_exception(error);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    call_ = call;
    context_ = context;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    error_ = nullptr;
    ++generation_;
  }
  wake_.notify_all();
  // The caller takes parts too, so the run completes even if no helper wakes in time.
  work();
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The wait tests its condition before sleeping, so no signal is needed when the caller itself
    // finishes last.
    done_.wait(lock, [this] { return finished_ == count_ && busy_ == 0; });
    call_ = nullptr;
    context_ = nullptr;
    count_ = 0;
    next_ = 0;
    finished_ = 0;
    std::swap(error, error_);
  }
  if (error) std::rethrow_exception(error);
}

void RenderPool::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (next_ < count_) {
    // Taking the index under the lock gives each part to one thread; the lock is released for the
    // call so that parts can overlap.
    const int i = next_++;
    const Call call = call_;
    void* const context = context_;
    lock.unlock();
    std::exception_ptr error;
    try {
      call(context, i);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !error_) error_ = error;
    ++finished_;
  }
}

void RenderPool::helperLoop() {
  uint64_t seen = 0;
  std::unique_lock<std::mutex> lock(mutex_);
  seen = generation_;
  for (;;) {
    wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
    if (stopping_) return;
    // Remembering the generation makes a helper join a run once. One that wakes after the run has
    // ended finds count_ 0 and goes back to sleep.
    seen = generation_;
    ++busy_;
    lock.unlock();
    work();
    lock.lock();
    --busy_;
    if (finished_ == count_ && busy_ == 0) done_.notify_all();
  }
}
