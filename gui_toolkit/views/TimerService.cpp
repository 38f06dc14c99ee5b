/*
 * Calls a list of objects periodically from a single tick source. registerTimer turns each
 * interval into a number of base ticks and starts the source; the source calls onTick, which
 * purges removed entries, counts the rest down and calls those that are due. Unregistering the
 * sole entry stops the source. Each object points back to its service, and whichever of the two is
 * destroyed first clears that link.
 */
#include "gui_toolkit/views/TimerService.h"

#include "gui_toolkit/graphics/DrawingHelpers.h"

namespace Gui {

CTimerObject::~CTimerObject() {
  if (service_ != nullptr) service_->unregisterTimer(this);
}

bool CPolledTimerSource::startTimer(int32_t intervalMs) {
  // Written before the release store, so a poll that sees the new interval also sees this start
  // time.
  lastTick_ = clock_.nowMs();
  // Raised to at least 1 because 0 means stopped.
  interval_.store(intervalMs > 0 ? intervalMs : 1, std::memory_order_release);
  return true;
}

void CPolledTimerSource::stopTimer() { interval_.store(0, std::memory_order_release); }

void CPolledTimerSource::poll() {
  const int32_t interval = interval_.load(std::memory_order_acquire);
  if (interval <= 0) return;
  const uint32_t now = clock_.nowMs();
  // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32 ms.
  if (now - lastTick_ < uint32_t(interval)) return;
  // Set to now rather than advanced by one interval, so a late poll gives one tick and not a
  // burst.
  lastTick_ = now;
  service_.onTick();
}

uint32_t TimerService::SystemClock::nowMs() { return GetTickCountMs(); }

TimerService& TimerService::instance() {
  static TimerService service;
  return service;
}

// The initialisers rely on the declaration order in the class: clock_ must be set before polled_
// binds to *clock_.
TimerService::TimerService(ITimerTickSource* source, ITimerClock* clock)
    : clock_(clock != nullptr ? clock : &systemClock_),
      polled_(*this, *clock_),
      source_(source != nullptr ? source : &polled_) {
  lock_.init(Core::LockRank::kTimerService);
}

TimerService::~TimerService() {
  lock_.enter();
  if (running_) source_->stopTimer();
  running_ = false;
  // Entries marked removed may name objects that are gone; the others are
  // alive (their destructors would have unregistered them).
  for (TimerEntry& e : entries_)
    if (!e.removed && e.object != nullptr && e.object->service_ == this) e.object->service_ = nullptr;
  entries_.clear();
  lock_.leave();
  lock_.destroy();
}

bool TimerService::registerTimer(CTimerObject* object, int32_t intervalMs, bool callNow) {
  // The base interval divides every count: a zero or negative one is no
  // registration at all.
  if (object == nullptr || intervalMs <= 0) return false;
  Core::ScopedLock guard(lock_);
  // Stays 0 for an empty list; the first registration then starts the source through the !running_
  // test.
  int32_t smallest = 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (i == 0 || entries_[i].interval < smallest) smallest = entries_[i].interval;
  if (intervalMs < smallest || !running_) {
    if (running_) source_->stopTimer();
    running_ = false;
    baseInterval_ = intervalMs;
    // Integer division rounds down: with a base of 20 ms, an interval of 50 gives 2 ticks, about
    // 40 ms. A result of 0 still means a call on every tick, since onTick calls once the count is
    // no longer above 0.
    for (TimerEntry& e : entries_) e.countdown = e.reload = e.interval / baseInterval_;
    running_ = source_->startTimer(baseInterval_);
  }
  const int32_t reload = intervalMs / baseInterval_;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].object != object) continue;
    TimerEntry& e = entries_[i];
    e.interval = intervalMs;
    e.countdown = e.reload = reload;
    e.removed = false;
    object->service_ = this;
    // e must not be used after this call: onTimer may register another object, and the vector may
    // then move its entries.
    if (callNow) object->onTimer(0);
    object->lastCallTick_ = clock_->nowMs();
    return running_;
  }
  object->service_ = this;
  if (callNow) object->onTimer(0);
  object->lastCallTick_ = clock_->nowMs();
  entries_.push_back({object, intervalMs, reload, reload, false});
  return running_;
}

bool TimerService::unregisterTimer(CTimerObject* object) {
  Core::ScopedLock guard(lock_);
  // A sole entry is dropped at once. With two or more they are only marked, because onTick may be
  // in the middle of its walk and erasing would shift the indexes under it.
  if (entries_.size() == 1 && entries_[0].object == object) {
    if (running_) source_->stopTimer();
    running_ = false;
    entries_.clear();
  } else if (entries_.size() >= 2) {
    for (TimerEntry& e : entries_)
      if (e.object == object) e.removed = true;
  }
  if (object != nullptr && object->service_ == this) object->service_ = nullptr;
  return true;
}

void TimerService::onTick() {
  if (!lock_.tryEnter()) return;
  if (entries_.empty()) {
    lock_.leave();
    return;
  }
  // Compacted before the walk starts, so positions hold still while callbacks run.
  size_t kept = 0;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].removed) entries_[kept++] = entries_[i];
  entries_.resize(kept);
  const uint32_t now = clock_->nowMs();
  // By index: onTimer may register (append) or unregister (mark) entries.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].removed) continue;
    // A reload of 3 counts 2, 1, 0 and calls on the third tick.
    if (--entries_[i].countdown > 0) continue;
    CTimerObject* object = entries_[i].object;
    object->onTimer(now - object->lastCallTick_);
    if (entries_.empty()) break;
    // The entry is looked up again because the callback may have changed the list. The object is
    // touched only if its entry is still there and not removed, as it may have been destroyed in
    // onTimer.
    if (i < entries_.size() && entries_[i].object == object && !entries_[i].removed) {
      // Uses the time read at the start of the tick, so time spent in callbacks counts towards the
      // next elapsed value.
      object->lastCallTick_ = now;
      entries_[i].countdown = entries_[i].reload;
    }
  }
  lock_.leave();
}

void TimerService::poll() {
  if (source_ == &polled_) polled_.poll();
}

bool TimerService::isRunning() {
  Core::ScopedLock guard(lock_);
  return running_;
}

int32_t TimerService::getBaseInterval() {
  Core::ScopedLock guard(lock_);
  return baseInterval_;
}

int32_t TimerService::getCount() {
  Core::ScopedLock guard(lock_);
  return int32_t(entries_.size());
}

}  // namespace Gui
