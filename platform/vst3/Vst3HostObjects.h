#pragma once
// Host-side objects of the VST 3 protocol: what a host hands to a plug-in
// (state stream, parameter changes, event list, host application,
// component handler, editor frame with its run loop). Our host tool and the
// adapter tests use them.
//
// These objects belong to whoever created them: addRef and release only
// count (so tests can see that the plug-in gives back every reference it
// took) and never delete, as in hosts that keep such objects on the stack.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"

namespace Vst3 {

// Counting FUnknown part shared by the host objects.
class HostCounted {
 public:
  uint32_t referenceCount() const { return refs_.load(); }

 protected:
  uint32_t countUp() { return ++refs_; }
  uint32_t countDown() { return --refs_; }

 private:
  std::atomic<uint32_t> refs_{1};
};

// A growable byte stream in memory.
class MemoryStream : public IBStream, public HostCounted {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override { return countUp(); }
  uint32_t release() override { return countDown(); }
  tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) override;
  tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) override;
  tresult seek(int64_t pos, int32_t mode, int64_t* result) override;
  tresult tell(int64_t* pos) override;

  const std::vector<uint8_t>& bytes() const { return data_; }
  void rewind() { pos_ = 0; }
  // Writes beyond this many bytes in total are refused (tests of a full disk).
  void setWriteLimit(size_t limit) { writeLimit_ = limit; }

 private:
  std::vector<uint8_t> data_;
  size_t pos_ = 0;
  size_t writeLimit_ = SIZE_MAX;
};

class ParamValueQueue final : public IParamValueQueue {
 public:
  explicit ParamValueQueue(ParamID id) : id_(id) {}
  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override { return 1; }
  uint32_t release() override { return 1; }
  ParamID getParameterId() override { return id_; }
  int32_t getPointCount() override { return static_cast<int32_t>(points_.size()); }
  tresult getPoint(int32_t index, int32_t* sampleOffset, ParamValue* value) override;
  tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t* index) override;

 private:
  struct Point {
    int32_t offset;
    ParamValue value;
  };
  ParamID id_;
  std::vector<Point> points_;
};

class ParameterChanges : public IParameterChanges, public HostCounted {
 public:
  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override { return countUp(); }
  uint32_t release() override { return countDown(); }
  int32_t getParameterCount() override { return static_cast<int32_t>(queues_.size()); }
  IParamValueQueue* getParameterData(int32_t index) override;
  IParamValueQueue* addParameterData(const ParamID* id, int32_t* index) override;

  // Host convenience: one point for a parameter.
  void add(ParamID id, int32_t offset, ParamValue value);
  // A queue that carries no point at all.
  void addEmpty(ParamID id);
  void clear() { queues_.clear(); }

 private:
  std::vector<ParamValueQueue> queues_;
};

class EventList : public IEventList, public HostCounted {
 public:
  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override { return countUp(); }
  uint32_t release() override { return countDown(); }
  int32_t getEventCount() override { return static_cast<int32_t>(events_.size()); }
  tresult getEvent(int32_t index, Event* e) override;
  tresult addEvent(Event* e) override;
  void clear() { events_.clear(); }

 private:
  std::vector<Event> events_;
};

class HostApplication : public IHostApplication, public HostCounted {
 public:
  explicit HostApplication(const char* name = "ZOV Host");
  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override { return countUp(); }
  uint32_t release() override { return countDown(); }
  tresult getName(char16_t* name) override;
  tresult createInstance(char* cid, char* iid16, void** obj) override;

 private:
  std::string name_;
};

// Records what the plug-in tells its host. Also answers IUnitHandler, as a
// host's component handler may.
class ComponentHandler : public IComponentHandler, public IUnitHandler, public HostCounted {
 public:
  struct Edit {
    char kind;  // 'b' begin, 'p' perform, 'e' end
    ParamID id;
    ParamValue value;
  };
  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override { return countUp(); }
  uint32_t release() override { return countDown(); }
  tresult beginEdit(ParamID id) override;
  tresult performEdit(ParamID id, ParamValue valueNormalized) override;
  tresult endEdit(ParamID id) override;
  tresult restartComponent(int32_t flags) override;
  tresult notifyUnitSelection(int32_t unitId) override;
  tresult notifyProgramListChange(int32_t listId, int32_t programIndex) override;

  std::vector<Edit> edits;
  std::vector<int32_t> restarts;
  std::vector<std::pair<int32_t, int32_t>> programListChanges;
  bool answerUnitHandler = true;
};

// An editor frame that also serves the Linux run loop, as hosts do: the
// plug-in queries IRunLoop on the frame it gets in setFrame.
class PlugFrame : public IPlugFrame, public IRunLoop, public HostCounted {
 public:
  tresult queryInterface(const char* iid16, void** obj) override;
  uint32_t addRef() override { return countUp(); }
  uint32_t release() override { return countDown(); }
  tresult resizeView(IPlugView* view, ViewRect* newSize) override;
  tresult registerEventHandler(IEventHandler* handler, int fd) override;
  tresult unregisterEventHandler(IEventHandler* handler) override;
  tresult registerTimer(ITimerHandler* handler, uint64_t milliseconds) override;
  tresult unregisterTimer(ITimerHandler* handler) override;

  // Runs the loop for about `milliseconds`: ready descriptors call their
  // handlers, due timers fire. Returns the number of callbacks made.
  int run(int milliseconds);
  size_t timerCount() const { return timers_.size(); }
  size_t eventHandlerCount() const { return handlers_.size(); }
  int resizeRequests = 0;

 private:
  struct Timer {
    ITimerHandler* handler;
    uint64_t intervalMs;
    int64_t dueMs;
  };
  struct Handler {
    IEventHandler* handler;
    int fd;
  };
  std::vector<Timer> timers_;
  std::vector<Handler> handlers_;
};

// Milliseconds of a monotonic clock.
int64_t monotonicMs();

}  // namespace Vst3
