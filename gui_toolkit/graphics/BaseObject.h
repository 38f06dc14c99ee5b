#pragma once
// The reference-counted base of every toolkit object shared by pointer
// (views, bitmaps, draw contexts, font descriptors, menu items).
//
// Ownership: the creator holds the first reference (count 1); retain adds one,
// release removes one and deletes the object once the count drops below 1.
// retain and release are atomic and may run on any thread; everything else of
// a derived class is the GUI thread's unless that class says otherwise.
#include <atomic>
#include <cstdint>

namespace Gui {

class CView;

// Receiver of view messages; messages are global text pointers compared by
// identity, never by their characters.
class IMessageResponder {
 public:
  virtual int notify(CView* sender, const char* message) = 0;

 protected:
  ~IMessageResponder() = default;
};

class CBaseObject : public IMessageResponder {
 public:
  CBaseObject() = default;
  CBaseObject(const CBaseObject&) : count_(1) {}
  CBaseObject& operator=(const CBaseObject&) { return *this; }

  int notify(CView*, const char*) override { return 0; }
  virtual ~CBaseObject() = default;
  virtual void release() {
    // The decision to delete is taken from this one atomic operation's result.
    if (count_.fetch_sub(1, std::memory_order_acq_rel) - 1 < 1) delete this;
  }
  virtual void retain() { count_.fetch_add(1, std::memory_order_relaxed); }

  int32_t getNbReference() const { return count_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int32_t> count_{1};
};

}  // namespace Gui
