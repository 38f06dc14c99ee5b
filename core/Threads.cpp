#include "core/Threads.h"

namespace Core {

ThreadHandle StartThread(ThreadRoutine routine, void* context, int priority) {
  return Platform::ThreadStart(routine, context, priority);
}

ThreadHandle StartThreadHoldingModule(ThreadRoutine routine, void* context, int priority) {
  return Platform::ThreadStartHoldingModule(routine, context, priority);
}

bool KillThread(ThreadHandle thread) {
  if (!thread) return false;
  Platform::ThreadJoin(thread);
  Platform::ThreadRelease(thread);
  return true;
}

void CloseThreadHandle(ThreadHandle thread) {
  if (thread) Platform::ThreadRelease(thread);
}

int WaitForThread(ThreadHandle thread) { return Platform::ThreadJoin(thread); }

void SleepMs(uint32_t milliseconds) { Platform::SleepMilliseconds(milliseconds); }

namespace Threads {

void ThreadEvent::wait() {
  // One sleep until the event is set: an idle waiter costs no wake-ups.
  if (!signalled_.load(std::memory_order_acquire)) event_.wait(Platform::Event::kInfinite);
  if (autoReset_.load(std::memory_order_relaxed)) signalled_.store(false, std::memory_order_release);
}

bool ThreadEvent::nap(uint32_t microseconds) {
  if (signalled_.load(std::memory_order_acquire)) return true;
  return event_.nap(microseconds) == Platform::Event::kSignalled;
}

bool ThreadEvent::reset() {
  signalled_.exchange(false, std::memory_order_acq_rel);
  return event_.reset();
}

CPersistentThread::CPersistentThread(IPersistentThreadCallback* callback) : callback_(callback) {
  lock_.init();
  thread_ = StartThread(&CPersistentThread::threadMain, this, 1);
}

CPersistentThread::~CPersistentThread() {
  stop();
  lock_.destroy();
}

bool CPersistentThread::nap(uint32_t microseconds) {
  if (stopRequested_.load(std::memory_order_acquire)) return false;
  if (!event_.nap(microseconds)) return false;
  // A stop leaves the event set, so that the main loop sees it.
  if (stopRequested_.load(std::memory_order_acquire)) return false;
  event_.reset();
  if (stopRequested_.load(std::memory_order_acquire)) {
    event_.set(true);  // the stop's wake-up, reset just now
    return false;
  }
  return true;
}

void CPersistentThread::stop() {
  if (!thread_) return;
  stopRequested_.store(true, std::memory_order_release);
  event_.set(true);  // wakes a napping worker as well
  WaitForThread(thread_);
  CloseThreadHandle(thread_);
  thread_ = nullptr;
  lock_.enter();
  lock_.leave();
}

uint32_t CPersistentThread::threadMain(void* context) {
  auto* self = static_cast<CPersistentThread*>(context);
  self->lock_.enter();
  for (;;) {
    self->event_.wait();
    // Reset before reading the argument: every trigger from here on either
    // is read by the coming call or leaves the event set for one more.
    self->event_.reset();
    if (self->stopRequested_.load(std::memory_order_acquire)) break;
    const uint32_t argument = self->argument_.load(std::memory_order_acquire);
    if (self->callback_) self->callback_->onThreadWork(argument);
  }
  self->lock_.leave();
  return 0;
}

}  // namespace Threads
}  // namespace Core
