/*
 * Plays the host's side of the plug-in interfaces, so that a plug-in can be driven without a full
 * host application. Streams, parameter changes and events are plain containers that one side fills
 * and the other reads back, while the component handler records the calls it receives for later
 * inspection. The frame doubles as the run loop: registering a handler or timer only stores it,
 * and callbacks happen solely inside PlugFrame::run, on the thread that called it.
 */
#include "platform/vst3/Vst3HostObjects.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cstring>

#include "platform/vst3/Vst3Effect.h"
#include "platform/vst3/Vst3Strings.h"

namespace Vst3 {

namespace {

// Serves classes with a single interface. The classes with two interfaces write out their own
// queries, because each identifier there needs a cast to a different base.
template <typename I>
tresult answerOne(const char* iid16, I* self, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, I::iid)) {
    self->addRef();
    *obj = self;
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

}  // namespace

// The monotonic clock does not jump when the wall clock is set, so differences between two calls
// are usable as waiting times. 2 s and 345678901 ns give 2345; widening before the multiplication
// avoids overflow where seconds are 32-bit.
int64_t monotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// ---- MemoryStream -------------------------------------------------------

tresult MemoryStream::queryInterface(const char* iid16, void** obj) { return answerOne<IBStream>(iid16, this, obj); }

tresult MemoryStream::read(void* buffer, int32_t numBytes, int32_t* numBytesRead) {
  // Cleared before the checks, so a refused call reports zero bytes.
  if (numBytesRead != nullptr) *numBytesRead = 0;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
  // seek() may leave the position beyond the data, where the unsigned subtraction would wrap to a
  // huge number. With 10 bytes and position 8, a request for 5 reads 2; the next one reads 0 and
  // still returns kResultOk, so the end shows only in the count.
  const size_t available = pos_ < data_.size() ? data_.size() - pos_ : 0;
  const size_t n = std::min(available, static_cast<size_t>(numBytes));
  if (n > 0) std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  if (numBytesRead != nullptr) *numBytesRead = static_cast<int32_t>(n);
  return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) {
  if (numBytesWritten != nullptr) *numBytesWritten = 0;
  if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) return kInvalidArgument;
  // A write that would pass the limit stores nothing and leaves the position alone; there are no
  // partial writes.
  if (pos_ + static_cast<size_t>(numBytes) > writeLimit_) return kResultFalse;
  // The data only grows, so overwriting in the middle keeps the tail. Writing 2 bytes at position
  // 6 of a 4-byte stream gives size 8, with bytes 4 and 5 filled with zero.
  if (pos_ + static_cast<size_t>(numBytes) > data_.size()) data_.resize(pos_ + static_cast<size_t>(numBytes));
  if (numBytes > 0) std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(numBytes));
  pos_ += static_cast<size_t>(numBytes);
  if (numBytesWritten != nullptr) *numBytesWritten = numBytes;
  return kResultOk;
}

tresult MemoryStream::seek(int64_t pos, int32_t mode, int64_t* result) {
  int64_t base = 0;
  if (mode == kIBSeekCur) {
    base = static_cast<int64_t>(pos_);
  } else if (mode == kIBSeekEnd) {
    base = static_cast<int64_t>(data_.size());
  } else if (mode != kIBSeekSet) {
    return kInvalidArgument;
  }
  // An offset of -4 from the end of 10 bytes gives 6. A target past the end is allowed and does
  // not resize the data; a negative one is refused with the position unchanged.
  const int64_t target = base + pos;
  if (target < 0) return kInvalidArgument;
  pos_ = static_cast<size_t>(target);
  if (result != nullptr) *result = target;
  return kResultOk;
}

tresult MemoryStream::tell(int64_t* pos) {
  if (pos == nullptr) return kInvalidArgument;
  *pos = static_cast<int64_t>(pos_);
  return kResultOk;
}

// ---- Parameter changes --------------------------------------------------

tresult ParamValueQueue::queryInterface(const char* iid16, void** obj) {
  return answerOne<IParamValueQueue>(iid16, this, obj);
}

tresult ParamValueQueue::getPoint(int32_t index, int32_t* sampleOffset, ParamValue* value) {
  if (index < 0 || static_cast<size_t>(index) >= points_.size() || sampleOffset == nullptr || value == nullptr) {
    return kInvalidArgument;
  }
  *sampleOffset = points_[static_cast<size_t>(index)].offset;
  *value = points_[static_cast<size_t>(index)].value;
  return kResultOk;
}

// Points keep the order in which they are added, with no sorting by offset and no merging of equal
// offsets, so the caller must add them in the order the reader expects.
tresult ParamValueQueue::addPoint(int32_t sampleOffset, ParamValue value, int32_t* index) {
  points_.push_back(Point{sampleOffset, value});
  if (index != nullptr) *index = static_cast<int32_t>(points_.size()) - 1;
  return kResultOk;
}

tresult ParameterChanges::queryInterface(const char* iid16, void** obj) {
  return answerOne<IParameterChanges>(iid16, this, obj);
}

// The queue belongs to this object and is returned without an added reference, so the caller must
// not release it.
IParamValueQueue* ParameterChanges::getParameterData(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= queues_.size()) return nullptr;
  return &queues_[static_cast<size_t>(index)];
}

IParamValueQueue* ParameterChanges::addParameterData(const ParamID* id, int32_t* index) {
  if (id == nullptr) return nullptr;
  // Keeps one queue per parameter: a second request for the same id returns the existing queue and
  // its index instead of appending another.
  for (size_t i = 0; i < queues_.size(); ++i) {
    if (queues_[i].getParameterId() == *id) {
      if (index != nullptr) *index = static_cast<int32_t>(i);
      return &queues_[i];
    }
  }
  queues_.emplace_back(*id);
  if (index != nullptr) *index = static_cast<int32_t>(queues_.size()) - 1;
  return &queues_.back();
}

void ParameterChanges::add(ParamID id, int32_t offset, ParamValue value) {
  addParameterData(&id, nullptr)->addPoint(offset, value, nullptr);
}

// Leaves a queue that has no points unless the parameter already had some, which lets a plug-in be
// tried with an empty change list.
void ParameterChanges::addEmpty(ParamID id) { addParameterData(&id, nullptr); }

// ---- Events -------------------------------------------------------------

tresult EventList::queryInterface(const char* iid16, void** obj) { return answerOne<IEventList>(iid16, this, obj); }

tresult EventList::getEvent(int32_t index, Event* e) {
  if (e == nullptr || index < 0 || static_cast<size_t>(index) >= events_.size()) return kInvalidArgument;
  *e = events_[static_cast<size_t>(index)];
  return kResultOk;
}

tresult EventList::addEvent(Event* e) {
  if (e == nullptr) return kInvalidArgument;
  // The event is copied, so the caller can reuse its own structure for the next one. Events keep
  // the order of the calls.
  events_.push_back(*e);
  return kResultOk;
}

// ---- Host application ---------------------------------------------------

HostApplication::HostApplication(const char* name) : name_(name) {}

tresult HostApplication::queryInterface(const char* iid16, void** obj) {
  return answerOne<IHostApplication>(iid16, this, obj);
}

tresult HostApplication::getName(char16_t* name) {
  if (name == nullptr) return kInvalidArgument;
  // The caller's buffer must have room for 128 UTF-16 units, as the interface gives no length.
  copyUtf8ToUtf16(name_.c_str(), name, 128);
  return kResultOk;
}

tresult HostApplication::createInstance(char*, char*, void** obj) {
  if (obj != nullptr) *obj = nullptr;
  return kNoInterface;
}

// ---- Component handler --------------------------------------------------

tresult ComponentHandler::queryInterface(const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, IComponentHandler::iid)) {
    addRef();
    *obj = static_cast<IComponentHandler*>(this);
    return kResultOk;
  }
  // The unit handler is offered only when the switch is set, so the same object can stand for a
  // host with or without that interface.
  if (answerUnitHandler && uidEquals(iid16, IUnitHandler::iid)) {
    addRef();
    *obj = static_cast<IUnitHandler*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult ComponentHandler::beginEdit(ParamID id) {
  // The letters b, p and e mark begin, perform and end in one shared list, so the order of the
  // three calls can be checked afterwards. The 0.0 in begin and end entries is only a filler.
  edits.push_back(Edit{'b', id, 0.0});
  return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized) {
  edits.push_back(Edit{'p', id, valueNormalized});
  return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id) {
  edits.push_back(Edit{'e', id, 0.0});
  return kResultOk;
}

tresult ComponentHandler::restartComponent(int32_t flags) {
  restarts.push_back(flags);
  return kResultOk;
}

tresult ComponentHandler::notifyUnitSelection(int32_t) { return kResultOk; }

tresult ComponentHandler::notifyProgramListChange(int32_t listId, int32_t programIndex) {
  programListChanges.emplace_back(listId, programIndex);
  return kResultOk;
}

// ---- Frame and run loop -------------------------------------------------

tresult PlugFrame::queryInterface(const char* iid16, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  if (uidEquals(iid16, FUnknown::iid) || uidEquals(iid16, IPlugFrame::iid)) {
    addRef();
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  // A view on Linux obtains its run loop by querying the frame, so both are answered by this one
  // object.
  if (uidEquals(iid16, IRunLoop::iid)) {
    addRef();
    *obj = static_cast<IRunLoop*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PlugFrame::resizeView(IPlugView* view, ViewRect* newSize) {
  if (view == nullptr || newSize == nullptr) return kInvalidArgument;
  // Counted before the view is called, so a resize the view refuses is counted as well. onSize
  // runs inside this call, and the view must be ready for it while its own request is still
  // pending.
  ++resizeRequests;
  return view->onSize(newSize);
}

tresult PlugFrame::registerEventHandler(IEventHandler* handler, int fd) {
  if (handler == nullptr || fd < 0) return kInvalidArgument;
  // Only the pointer is stored, without a reference, so the handler must stay alive until it is
  // unregistered. One handler may watch several descriptors.
  handlers_.push_back(Handler{handler, fd});
  return kResultOk;
}

tresult PlugFrame::unregisterEventHandler(IEventHandler* handler) {
  const auto before = handlers_.size();
  // Removes every registration of the handler, whatever its descriptor; an unchanged size means
  // that it was not registered.
  std::erase_if(handlers_, [handler](const Handler& h) { return h.handler == handler; });
  return handlers_.size() != before ? kResultOk : kInvalidArgument;
}

tresult PlugFrame::registerTimer(ITimerHandler* handler, uint64_t milliseconds) {
  // Zero intervals are refused, as some hosts do.
  if (handler == nullptr || milliseconds == 0) return kInvalidArgument;
  // The first call comes one full interval after registration, not at once.
  timers_.push_back(Timer{handler, milliseconds, monotonicMs() + static_cast<int64_t>(milliseconds)});
  return kResultOk;
}

tresult PlugFrame::unregisterTimer(ITimerHandler* handler) {
  const auto before = timers_.size();
  std::erase_if(timers_, [handler](const Timer& t) { return t.handler == handler; });
  return timers_.size() != before ? kResultOk : kInvalidArgument;
}

// Repeats waiting, serving descriptors and firing timers until the time is up, and returns the
// number of callbacks made. The end is tested last, so even 0 milliseconds gives one full round.
int PlugFrame::run(int milliseconds) {
  int calls = 0;
  const int64_t end = monotonicMs() + milliseconds;
  for (;;) {
    const int64_t now = monotonicMs();
    int64_t wait = end - now;
    // The wait is cut to the nearest due time: with 500 ms left and a timer due in 20, it is 20.
    // An overdue timer makes it negative, which is raised to 0 because poll would take a negative
    // timeout as waiting without end.
    for (const Timer& t : timers_) wait = std::min(wait, t.dueMs - now);
    if (wait < 0) wait = 0;
    // Built anew in each round, so handlers registered or removed during a callback count from the
    // next round on.
    std::vector<pollfd> fds;
    for (const Handler& h : handlers_) fds.push_back(pollfd{h.fd, POLLIN, 0});
    const int ready = poll(fds.data(), fds.size(), static_cast<int>(wait));
    if (ready > 0) {
      // Handlers may unregister themselves: call from a copy.
      const std::vector<Handler> copy = handlers_;
      // Both lists were taken from handlers_ with no callback in between, so equal indices mean
      // the same registration.
      for (size_t i = 0; i < fds.size() && i < copy.size(); ++i) {
        if ((fds[i].revents & POLLIN) != 0) {
          copy[i].handler->onFDIsSet(copy[i].fd);
          ++calls;
        }
      }
    }
    const int64_t after = monotonicMs();
    // Callbacks may add or remove timers, which would invalidate a loop running over timers_
    // itself.
    const std::vector<Timer> due = timers_;
    for (const Timer& t : due) {
      if (t.dueMs <= after) {
        // The next due time is set in the live list before the callback and counts from now, so
        // missed ticks are not made up: a 10 ms timer that is 35 ms late fires once and is next
        // due 10 ms later.
        for (Timer& live : timers_) {
          if (live.handler == t.handler) live.dueMs = after + static_cast<int64_t>(live.intervalMs);
        }
        t.handler->onTimer();
        ++calls;
      }
    }
    if (after >= end) break;
  }
  return calls;
}

}  // namespace Vst3
