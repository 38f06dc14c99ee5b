#pragma once
// TimerService and CTimerObject: periodic calls for views that need them
// (dials, the spectrum display, the information panel).
//
// One timer runs at the base interval, the smallest interval registered when
// it was (re)started; each registered object is called every (its interval /
// base) ticks (at least every tick) with the milliseconds since its previous
// call. Registering an interval below all listed ones restarts the timer with
// it as the base and restarts every object's countdown. An interval <= 0 is
// refused (registerTimer answers false and lists nothing).
//
// Where ticks come from (ITimerTickSource): by default a polled source; the
// editor base polls the process-wide service from its idle pass, so the
// host's idle ticks (VST 3 run loop, VST 2 editor idle, AAX timer, through
// the framework's idle list) drive it. Tests install a manual source and a
// manual clock (ITimerClock) and call onTick themselves.
//
// Threads and locks: registration and ticks on the GUI thread. The service
// lock stands alone (recursive): onTick only tries it and drops the tick
// when it is held; objects may register or unregister (themselves or
// others) from onTimer; the walk goes by index, skips entries marked
// removed and ends when an unregistration empties the service.
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/CriticalSectionLock.h"

namespace Gui {

class TimerService;

// A periodic callee; its destructor unregisters it from the service it was
// registered with.
class CTimerObject {
 public:
  CTimerObject() = default;
  virtual ~CTimerObject();
  CTimerObject(const CTimerObject&) = delete;
  CTimerObject& operator=(const CTimerObject&) = delete;
  // elapsed: milliseconds since the previous call (0 for a callNow call).
  virtual void onTimer(uint32_t elapsedMs) { (void)elapsedMs; }

 private:
  friend class TimerService;
  uint32_t lastCallTick_ = 0;
  TimerService* service_ = nullptr;
};

// Millisecond tick count (wraps at 2^32).
class ITimerClock {
 public:
  virtual uint32_t nowMs() = 0;

 protected:
  ~ITimerClock() = default;
};

// The platform timer: calls TimerService::onTick about every intervalMs.
class ITimerTickSource {
 public:
  // false when no timer can be had.
  virtual bool startTimer(int32_t intervalMs) = 0;
  virtual void stopTimer() = 0;

 protected:
  ~ITimerTickSource() = default;
};

// The default source: remembers the interval; poll() ticks the service once
// when at least one interval has passed since the last tick (or the start).
class CPolledTimerSource : public ITimerTickSource {
 public:
  CPolledTimerSource(TimerService& service, ITimerClock& clock) : service_(service), clock_(clock) {}
  bool startTimer(int32_t intervalMs) override;
  void stopTimer() override;
  void poll();

 private:
  TimerService& service_;
  ITimerClock& clock_;
  std::atomic<int32_t> interval_{0};  // 0: not running
  uint32_t lastTick_ = 0;
};

class TimerService {
 public:
  // The process-wide service (polled source, system clock).
  static TimerService& instance();

  // Null source / clock: the polled source and the system clock.
  explicit TimerService(ITimerTickSource* source = nullptr, ITimerClock* clock = nullptr);
  ~TimerService();
  TimerService(const TimerService&) = delete;
  TimerService& operator=(const TimerService&) = delete;

  // Registers object or changes its interval (revives a removed entry in its
  // place). With callNow, onTimer(0) at once. Answers whether a timer runs.
  bool registerTimer(CTimerObject* object, int32_t intervalMs, bool callNow);
  // Stops calling object; always true.
  bool unregisterTimer(CTimerObject* object);
  // One timer tick.
  void onTick();
  // The polled source's poll (nothing when another source is installed).
  void poll();

  bool isRunning();
  int32_t getBaseInterval();
  // Entries, removed ones included until a tick purges them.
  int32_t getCount();

 private:
  struct TimerEntry {
    CTimerObject* object;
    int32_t interval;
    int32_t countdown;
    int32_t reload;
    bool removed;
  };
  class SystemClock : public ITimerClock {
   public:
    uint32_t nowMs() override;
  };

  SystemClock systemClock_;
  ITimerClock* clock_;
  CPolledTimerSource polled_;
  ITimerTickSource* source_;
  bool running_ = false;
  int32_t baseInterval_ = 0;
  Core::CriticalSectionLock lock_;
  std::vector<TimerEntry> entries_;
};

}  // namespace Gui
