/*
 * A re-entrant pthread lock that tries a set number of times before it blocks. init must have
 * returned true before lock, tryLock or unlock is called, as none of them checks it.
 */
#include "platform/Mutex.h"

#include <sched.h>

namespace Platform {

bool RecursiveMutex::init(unsigned spinCount) {
  pthread_mutexattr_t attr;
  if (pthread_mutexattr_init(&attr) != 0) return false;
  bool ok = pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE) == 0;
  // Priority inheritance is wanted but not essential: a system without it
  // still gets a working re-entrant lock.
  if (ok && pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_INHERIT) != 0) {
    pthread_mutexattr_setprotocol(&attr, PTHREAD_PRIO_NONE);
  }
  ok = ok && pthread_mutex_init(&mutex_, &attr) == 0;
  pthread_mutexattr_destroy(&attr);
  spinCount_ = spinCount;
  initialised_ = ok;
  return ok;
}

void RecursiveMutex::lock() {
  // With a spin count of 0 the loop is skipped and the call blocks at once.
  for (unsigned i = 0; i < spinCount_; ++i) {
    if (pthread_mutex_trylock(&mutex_) == 0) return;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  pthread_mutex_lock(&mutex_);
}

bool RecursiveMutex::tryLock() { return pthread_mutex_trylock(&mutex_) == 0; }

void RecursiveMutex::unlock() { pthread_mutex_unlock(&mutex_); }

void RecursiveMutex::destroy() {
  // The flag makes destroy do nothing after a failed init or on a second call.
  if (initialised_) pthread_mutex_destroy(&mutex_);
  initialised_ = false;
}

}  // namespace Platform
