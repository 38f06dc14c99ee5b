/*
 * Runs routines on POSIX threads whose handle is a reference-counted ThreadRecord. Start fills the
 * record and passes it to Trampoline, which sets up the new thread, gives up its share and only
 * then calls the routine. The owner's share lasts until ThreadRelease, which has to be the last
 * use of the handle. Join and release agree through joinLock and joined on who ends the pthread
 * handle.
 */
#include "platform/Thread.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <new>

#include "platform/ModuleHold.h"

namespace Platform {

struct ThreadRecord {
  pthread_t id{};
  ThreadRoutine routine = nullptr;
  void* context = nullptr;
  int priority = 0;
  bool holdModule = false;
  void* moduleReference = nullptr;  // handed from the creator to the thread
  std::atomic<int> references{2};   // the owner's handle and the running thread
  pthread_mutex_t joinLock = PTHREAD_MUTEX_INITIALIZER;
  bool joined = false;
};

namespace {

std::atomic<bool> gFailStarts{false};

void Drop(ThreadRecord* record) {
  // acq_rel makes the other side's last accesses visible before the final holder deletes the
  // record.
  if (record->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    pthread_mutex_destroy(&record->joinLock);
    delete record;
  }
}

// Nice values for the priority levels; only the thread itself is changed.
int NiceFor(int priority) {
  // Lower nice values mean higher priority. Level 0 does not get here, since Trampoline skips the
  // call; -2 and other values fall through to 10.
  if (priority >= 1) return -5;
  if (priority == -1) return 5;
  return 10;
}

void* Trampoline(void* arg) {
  auto* record = static_cast<ThreadRecord*>(arg);
  if (record->holdModule) HoldModuleUntilThreadEnds(record->moduleReference);
  if (record->priority != 0) {
    const pid_t tid = pid_t(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, id_t(tid), NiceFor(record->priority));  // refusal leaves normal priority
  }
  // Copied out first, because after Drop the record may be gone if the owner has already released
  // it.
  const ThreadRoutine routine = record->routine;
  void* context = record->context;
  Drop(record);
  routine(context);
  return nullptr;
}

ThreadRecord* Start(ThreadRoutine routine, void* context, int priority, bool holdModule) {
  if (!routine || gFailStarts.load()) return nullptr;
  auto* record = new (std::nothrow) ThreadRecord();
  if (!record) return nullptr;
  record->routine = routine;
  record->context = context;
  record->priority = priority;
  record->holdModule = holdModule;
  // Taken before the thread exists, so there is no gap in which the module could be unloaded under
  // a thread that is just starting.
  if (holdModule) record->moduleReference = TakeModuleReference();
  // On failure no second holder exists, so the record is deleted directly and not through Drop.
  if (pthread_create(&record->id, nullptr, Trampoline, record) != 0) {
    DropModuleReference(record->moduleReference);
    pthread_mutex_destroy(&record->joinLock);
    delete record;
    return nullptr;
  }
  return record;
}

}  // namespace

ThreadRecord* ThreadStart(ThreadRoutine routine, void* context, int priority) {
  return Start(routine, context, priority, false);
}

ThreadRecord* ThreadStartHoldingModule(ThreadRoutine routine, void* context, int priority) {
  return Start(routine, context, priority, true);
}

int ThreadJoin(ThreadRecord* thread) {
  if (!thread) return EINVAL;
  if (pthread_equal(thread->id, pthread_self())) return EDEADLK;
  // Held during the join: a second caller waits here, then finds joined set and returns 0.
  pthread_mutex_lock(&thread->joinLock);
  int result = 0;
  if (!thread->joined) {
    result = pthread_join(thread->id, nullptr);
    if (result == 0) thread->joined = true;
  }
  pthread_mutex_unlock(&thread->joinLock);
  return result;
}

void ThreadRelease(ThreadRecord* thread) {
  if (!thread) return;
  pthread_mutex_lock(&thread->joinLock);
  if (!thread->joined) {
    pthread_detach(thread->id);
    thread->joined = true;  // detached: never joined afterwards
  }
  // Unlocked before Drop, which may destroy this mutex.
  pthread_mutex_unlock(&thread->joinLock);
  Drop(thread);
}

void SleepMilliseconds(uint32_t ms) {
  // 1500 ms becomes 1 s and 500000000 ns. After a signal, nanosleep has put the remaining time
  // into left, so the loop sleeps only the rest.
  timespec left{time_t(ms / 1000), long(ms % 1000) * 1000000L};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {}
}

void YieldThread() { sched_yield(); }

void FailThreadStartsForTesting(bool fail) { gFailStarts.store(fail); }

}  // namespace Platform
