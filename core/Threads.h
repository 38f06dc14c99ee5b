#pragma once
// Threads, events and the persistent worker thread.
//
// Thread primitives: StartThread gives a handle (null when the thread could
// not be created); the owner either waits for the thread (WaitForThread,
// KillThread) and then closes the handle, or just closes it (the thread then
// runs on, detached). Every thread is joined or detached exactly once.
//
// CPersistentThread: a worker that sleeps on a ThreadEvent and calls
// onThreadWork once per wake-up with the argument of the latest trigger.
// Any number of triggers that arrive while a call runs cause exactly one
// further call, with the latest argument.
//
// Thread contract:
//   trigger   - any thread, the audio thread included: an atomic store and an
//               event set; it never blocks and never allocates.
//   stop, destructor - the owner's thread, never from inside onThreadWork.
//   onThreadWork - the worker thread only, with the worker's lock held: the
//               worker lock comes before every lock the callback takes.

#include <atomic>
#include <cstdint>

#include "core/CriticalSectionLock.h"
#include "platform/Event.h"
#include "platform/Prefetch.h"
#include "platform/Thread.h"

namespace Core {

using ThreadRoutine = Platform::ThreadRoutine;  // uint32_t (*)(void* context)
using ThreadHandle = Platform::ThreadRecord*;

// priority: 0 normal, 1 above normal, -1 below normal, -2 lowest.
ThreadHandle StartThread(ThreadRoutine routine, void* context, int priority);
// For a thread that its owner may leave to end by itself: it keeps the
// plug-in's module loaded until it has ended (platform/ModuleHold.h).
ThreadHandle StartThreadHoldingModule(ThreadRoutine routine, void* context, int priority);
// Waits until the thread has ended, then closes its handle. The owner has
// made the routine return first (its stop flag set, its event set).
bool KillThread(ThreadHandle thread);
void CloseThreadHandle(ThreadHandle thread);
// 0 once the thread has ended; an error number otherwise.
int WaitForThread(ThreadHandle thread);
void SleepMs(uint32_t milliseconds);

namespace Threads {

// A manual-reset event with a signalled flag. wait() returns at once while
// the flag is set; otherwise it sleeps on the event until the event is set
// (no periodic wake-ups while nothing sets it).
class ThreadEvent {
 public:
  ThreadEvent() = default;
  virtual ~ThreadEvent() = default;
  ThreadEvent(const ThreadEvent&) = delete;
  ThreadEvent& operator=(const ThreadEvent&) = delete;

  void wait();
  // urgent: also wake a thread that naps on the event.
  bool set(bool urgent = false) {
    // A plain store: the event's exchange just after it orders it (and what
    // came before) for whoever sees the event set, and that exchange is what
    // a sleeper waits on. One locked instruction per set, not two.
    signalled_.store(true, std::memory_order_release);
    return event_.set(urgent);
  }
  // Sleeps for the given time unless the event is set; a plain set() does
  // not end the nap early (see Platform::Event). True when the event is set.
  bool nap(uint32_t microseconds);
  bool reset();
  void markSignalled() { signalled_.store(true, std::memory_order_release); }
  void setAutoReset(bool on) { autoReset_.store(on, std::memory_order_relaxed); }
  bool isSignalled() const { return signalled_.load(std::memory_order_acquire); }
  // Wake-up system calls made by set(), and returns of waiters from sleep.
  uint64_t wakeCalls() const { return event_.wakeCalls(); }
  uint64_t wakeUps() const { return event_.wakeUps(); }

 private:
  Platform::Event event_;
  std::atomic<bool> signalled_{false};
  std::atomic<bool> autoReset_{false};
};

class IPersistentThreadCallback {
 public:
  virtual ~IPersistentThreadCallback() = default;
  virtual void onThreadWork(uint32_t argument) = 0;
};

class CPersistentThread {
 public:
  explicit CPersistentThread(IPersistentThreadCallback* callback);
  virtual ~CPersistentThread();
  CPersistentThread(const CPersistentThread&) = delete;
  CPersistentThread& operator=(const CPersistentThread&) = delete;

  // urgent: wake the worker even from a nap (a system call when it naps).
  void trigger(uint32_t argument, bool urgent = false) {
    // The argument is stored before the event announces it.
    argument_.store(argument, std::memory_order_release);
    event_.set(urgent);
  }
  // Starts fetching what trigger() touches (for a caller that will trigger
  // soon and wants the memory traffic overlapped with other work).
  void prefetchTrigger() const {
    Platform::PrefetchForWrite(&argument_);
    Platform::PrefetchForWrite(&event_);
  }
  // Worker thread, inside onThreadWork: sleeps for the given time, for a
  // worker that expects its next trigger within it. True when a trigger came
  // (before or during the nap; it is taken, as if a new call had started),
  // false when the time passed without one or a stop is under way. A plain
  // trigger does not end the nap early, so it makes no system call.
  bool nap(uint32_t microseconds);
  // Lets a running call end, then ends the worker; no call starts after it.
  // A second stop does nothing.
  void stop();
  // False when the worker could not be started (the owner then does the
  // work inline) and after stop.
  bool isRunning() const { return thread_ != nullptr; }
  // Wake-up system calls trigger() has made (none while the worker is
  // awake), and the times the worker came back from sleeping.
  uint64_t wakeCalls() const { return event_.wakeCalls(); }
  uint64_t wakeUps() const { return event_.wakeUps(); }

 private:
  static uint32_t threadMain(void* context);

  IPersistentThreadCallback* callback_;
  ThreadHandle thread_ = nullptr;
  ThreadEvent event_;
  std::atomic<uint32_t> argument_{0};
  std::atomic<bool> stopRequested_{false};
  CriticalSectionLock lock_;
};

}  // namespace Threads
}  // namespace Core
