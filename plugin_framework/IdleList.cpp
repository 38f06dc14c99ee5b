#include "plugin_framework/IdleList.h"

namespace Framework {

IdleList& IdleList::instance() {
  static IdleList list;
  return list;
}

IdleList::IdleList() { lock.init(); }

IdleList::~IdleList() {
  stopTimer();
  entries.clear();
  lock.destroy();
}

void IdleList::startTimer() {
  Core::ScopedLock guard(lock);
  if (timerId == 0 && tickSource && tickSource->startTicks(interval)) timerId = 1;
}

void IdleList::stopTimer() {
  Core::ScopedLock guard(lock);
  if (timerId != 0 && tickSource) tickSource->stopTicks();
  timerId = 0;
}

void IdleList::add(IIdleEditor* editor) {
  Core::ScopedLock guard(lock);
  entries.push_back({editor, false});
  if (timerId == 0) startTimer();
}

void IdleList::remove(IIdleEditor* editor) {
  Core::ScopedLock guard(lock);
  for (IdleEntry& entry : entries)
    if (entry.editor == editor) entry.removed = true;
}

void IdleList::setInterval(int32_t milliseconds) {
  Core::ScopedLock guard(lock);
  if (milliseconds == interval) return;
  interval = milliseconds;
  if (timerId != 0) {
    stopTimer();
    startTimer();
  }
}

void IdleList::onTimer(void*, uint32_t, uintptr_t, uint32_t) {
  if (!lock.tryEnter()) return;
  if (entries.empty()) {
    lock.leave();
    stopTimer();
    return;
  }
  entries.remove_if([](const IdleEntry& entry) { return entry.removed; });
  // Entries added during an idle call are appended and keep the iterator
  // valid; removals during the walk only mark.
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    IIdleEditor* editor = it->editor;
    if (editor && !it->removed && editor->isOpen()) editor->idle();
  }
  lock.leave();
}

void IdleList::setTickSource(IIdleTickSource* source) {
  Core::ScopedLock guard(lock);
  if (source == tickSource) return;
  if (timerId != 0) stopTimer();
  tickSource = source;
  if (!entries.empty()) startTimer();
}

void IdleList::clearTickSource(IIdleTickSource* source) {
  Core::ScopedLock guard(lock);
  if (source != tickSource) return;
  stopTimer();
  tickSource = nullptr;
}

bool IdleList::timerRunning() {
  Core::ScopedLock guard(lock);
  return timerId != 0;
}

int32_t IdleList::getInterval() {
  Core::ScopedLock guard(lock);
  return interval;
}

int32_t IdleList::entryCount() {
  Core::ScopedLock guard(lock);
  return static_cast<int32_t>(entries.size());
}

}  // namespace Framework
