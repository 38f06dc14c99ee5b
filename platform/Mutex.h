#pragma once
// Re-entrant POSIX mutex with priority inheritance: a low-priority thread
// holding it while the audio thread waits is boosted, so the audio thread is
// not held up by threads of middle priority. A contended lock spins briefly
// (try-locks) before it sleeps, for the short hand-overs of the audio thread.

#include <pthread.h>

namespace Platform {

class RecursiveMutex {
 public:
  RecursiveMutex() = default;
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  // False when the platform refuses the mutex; it must not be used then.
  bool init(unsigned spinCount);
  void lock();
  bool tryLock();
  void unlock();
  void destroy();

 private:
  pthread_mutex_t mutex_{};
  unsigned spinCount_ = 0;
  bool initialised_ = false;
};

}  // namespace Platform
