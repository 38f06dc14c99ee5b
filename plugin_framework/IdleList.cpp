/*
 * Calls idle on the open editors in its list each time a tick arrives. Adding an editor starts the
 * tick source, and a tick that finds the list empty stops it. Public methods call startTimer and
 * stopTimer while holding the lock, and those take it again, so the lock must be one its owner can
 * re-enter.
 */
#include "plugin_framework/IdleList.h"

namespace Framework {

IdleList& IdleList::instance() {
  static IdleList list;
  return list;
}

IdleList::IdleList() { lock_.init(Core::LockRank::kIdleList); }

IdleList::~IdleList() {
  stopTimer();
  entries_.clear();
  lock_.destroy();
}

void IdleList::startTimer() {
  Core::ScopedLock guard(lock_);
  // Without a source, or when it refuses, timerId_ stays 0 and the next add tries again.
  if (timerId_ == 0 && tickSource_ && tickSource_->startTicks(interval_)) timerId_ = 1;
}

void IdleList::stopTimer() {
  Core::ScopedLock guard(lock_);
  if (timerId_ != 0 && tickSource_) tickSource_->stopTicks();
  timerId_ = 0;
}

void IdleList::add(IIdleEditor* editor) {
  Core::ScopedLock guard(lock_);
  entries_.push_back({editor, false});
  if (timerId_ == 0) startTimer();
}

void IdleList::remove(IIdleEditor* editor) {
  Core::ScopedLock guard(lock_);
  for (IdleEntry& entry : entries_)
    if (entry.editor == editor) entry.removed = true;
}

void IdleList::setInterval(int32_t milliseconds) {
  Core::ScopedLock guard(lock_);
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  if (timerId_ != 0) {
    // The source learns the interval only in startTicks, so a running timer has to be restarted.
    stopTimer();
    startTimer();
  }
}

void IdleList::onTimer(void*, uint32_t, uintptr_t, uint32_t) {
  if (!lock_.tryEnter()) return;
  if (entries_.empty()) {
    lock_.leave();
    stopTimer();
    return;
  }
  // The tick that purges the last entry leaves the timer running; the next one stops it.
  entries_.remove_if([](const IdleEntry& entry) { return entry.removed; });
  // Entries added during an idle call are appended and keep the iterator
  // valid; removals during the walk only mark.
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    IIdleEditor* editor = it->editor;
    if (editor && !it->removed && editor->isOpen()) editor->idle();
  }
  lock_.leave();
}

void IdleList::setTickSource(IIdleTickSource* source) {
  Core::ScopedLock guard(lock_);
  if (source == tickSource_) return;
  // This must precede the assignment below, because stopTimer calls stopTicks through tickSource_.
  if (timerId_ != 0) stopTimer();
  tickSource_ = source;
  if (!entries_.empty()) startTimer();
}

void IdleList::clearTickSource(IIdleTickSource* source) {
  Core::ScopedLock guard(lock_);
  if (source != tickSource_) return;
  stopTimer();
  tickSource_ = nullptr;
}

bool IdleList::timerRunning() {
  Core::ScopedLock guard(lock_);
  return timerId_ != 0;
}

int32_t IdleList::getInterval() {
  Core::ScopedLock guard(lock_);
  return interval_;
}

int32_t IdleList::entryCount() {
  Core::ScopedLock guard(lock_);
  return static_cast<int32_t>(entries_.size());
}

}  // namespace Framework
