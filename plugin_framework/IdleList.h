// Framework::IdleList: drives every open editor of the process from one tick.
//
// The editor base adds itself when its window opens and removes itself when
// the window closes or the editor is destroyed; on each tick the list calls
// idle (slot 14) of every open editor. There is one process-wide list,
// IdleList::instance(), shared by all plug-in instances.
//
// Ticks come from the host's GUI thread through a tick source: the VST 3
// view's run-loop timer, the VST 2 editor-idle call, or a test loop. The list
// asks its source to start ticking when the first editor is added and to
// stop when a tick finds the list empty; the source then calls onTimer at
// (about) the interval. A source that cannot be started or stopped (VST 2
// editor idle) just answers true and calls onTimer whenever the host idles.
//
// Threads and locks: add, remove and ticks happen on the GUI thread, under
// the list's lock. onTimer only try-locks and skips the tick when another
// thread holds the lock. Editors' idle calls run inside the lock, which is
// the outermost of the chain idle-list lock, editor lock, frame lock; an
// editor that removes itself or another editor during idle only marks the
// entry, which the next tick takes out.
#pragma once

#include <cstdint>
#include <list>

#include "core/CriticalSectionLock.h"
#include "plugin_framework/PluginInterfaces.h"

namespace Framework {

class IIdleTickSource {
 public:
  // Start calling IdleList::onTimer about every intervalMs milliseconds on
  // the GUI thread; false when no ticks can be had.
  virtual bool startTicks(int32_t intervalMs) = 0;
  virtual void stopTicks() = 0;

 protected:
  ~IIdleTickSource() = default;
};

struct IdleEntry {
  IIdleEditor* editor;
  bool removed;
};

class IdleList {
 public:
  static constexpr int32_t kDefaultInterval = 25;

  // The process-wide list (built on first use, torn down at unload).
  static IdleList& instance();

  IdleList();
  virtual ~IdleList();
  IdleList(const IdleList&) = delete;
  IdleList& operator=(const IdleList&) = delete;

  void add(IIdleEditor* editor);
  void remove(IIdleEditor* editor);
  void setInterval(int32_t milliseconds);
  // The tick; the arguments of a platform timer procedure are not used.
  void onTimer(void* window = nullptr, uint32_t message = 0, uintptr_t identifier = 0, uint32_t time = 0);

  // The source of ticks. Setting one while editors are listed and no timer
  // runs starts it. clearTickSource forgets the source only when it is the
  // one set (a view that goes away clears its own source, never another's).
  void setTickSource(IIdleTickSource* source);
  void clearTickSource(IIdleTickSource* source);

  bool timerRunning();
  int32_t getInterval();
  // Entries, removed ones included until a tick purges them.
  int32_t entryCount();

 private:
  void startTimer();
  void stopTimer();

  std::list<IdleEntry> entries_;
  Core::CriticalSectionLock lock_;
  int32_t interval_ = kDefaultInterval;
  // 0 while no timer runs, 1 while the tick source ticks.
  uint32_t timerId_ = 0;
  IIdleTickSource* tickSource_ = nullptr;
};

}  // namespace Framework
