/*
 * Stands in for a real window by holding size, position, mouse and cursor state in memory and
 * logging requests made of it. CreatePlatformFrame picks an installed factory first and this class
 * otherwise. One non-recursive mutex guards the state and records, so calls into the frame, and
 * from one locking method to another, are made after the lock is dropped.
 */
#include "gui_toolkit/views/NullPlatformFrame.h"

#include <atomic>

#include "gui_toolkit/views/Frame.h"

namespace Gui {

namespace {
std::atomic<IPlatformFrameFactory*> gFactory{nullptr};

template <typename T>
void pushBounded(std::vector<T>& records, const T& value) {
  // The member functions call this with mutex_ held. A full list ignores further entries, so it
  // keeps the earliest ones.
  if (records.size() < CNullPlatformFrame::kMaxRecords) records.push_back(value);
}
}  // namespace

// Release here pairs with the acquire in GetPlatformFrameFactory, so a thread that sees the
// pointer also sees the factory's construction. The pointer is not owned: the factory must stay
// alive while installed.
void SetPlatformFrameFactory(IPlatformFrameFactory* factory) { gFactory.store(factory, std::memory_order_release); }

IPlatformFrameFactory* GetPlatformFrameFactory() { return gFactory.load(std::memory_order_acquire); }

IFrame* CreatePlatformFrame(CFrame* frame, const ViewRect& size, void* systemWindow) {
  // The factory's answer is returned as it comes, null included; there is no fallback to the
  // headless frame then.
  if (IPlatformFrameFactory* factory = GetPlatformFrameFactory())
    return factory->createPlatformFrame(frame, size, systemWindow);
  return new CNullPlatformFrame(frame, size, systemWindow);
}

CNullPlatformFrame::CNullPlatformFrame(CFrame* frame, const ViewRect& size, void* systemWindow)
    : frame_(frame), parentWindow_(systemWindow), size_(size) {}

CNullPlatformFrame::~CNullPlatformFrame() = default;

bool CNullPlatformFrame::getPosition(ViewPoint& out) {
  std::lock_guard<std::mutex> guard(mutex_);
  out = position_;
  return true;
}

bool CNullPlatformFrame::setSize(const ViewRect& r) {
  {
    // The inner scope ends before invalidRect, which locks the same mutex; still holding it there
    // could deadlock.
    std::lock_guard<std::mutex> guard(mutex_);
    size_ = r;
    pushBounded(sizeRequests_, r);
  }
  return invalidRect(r);
}

bool CNullPlatformFrame::getSize(ViewRect& out) {
  std::lock_guard<std::mutex> guard(mutex_);
  out = size_;
  return true;
}

bool CNullPlatformFrame::getCurrentMousePosition(ViewPoint& out) {
  std::lock_guard<std::mutex> guard(mutex_);
  out = mousePosition_;
  return true;
}

bool CNullPlatformFrame::getCurrentMouseButtons(MouseButtons& out) {
  std::lock_guard<std::mutex> guard(mutex_);
  // out keeps its old value on this path.
  if (!answersButtons_) return false;
  out = mouseButtons_;
  return true;
}

bool CNullPlatformFrame::setMouseCursor(int32_t cursor) {
  std::lock_guard<std::mutex> guard(mutex_);
  cursor_ = cursor;
  pushBounded(cursors_, cursor);
  return true;
}

bool CNullPlatformFrame::invalidRect(const ViewRect& r) {
  std::lock_guard<std::mutex> guard(mutex_);
  // Counts on past the list's bound: 5000 calls give a count of 5000 but 4096 rectangles.
  ++invalidationCount_;
  pushBounded(invalidations_, r);
  return true;
}

void CNullPlatformFrame::update() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    ++updateCount_;
  }
  // Rendered unlocked, since drawing may come back through invalidRect or another locking method.
  if (frame_ != nullptr) frame_->renderWithNewContext();
}

void CNullPlatformFrame::setLiveMouse(const ViewPoint& position, MouseButtons buttons) {
  std::lock_guard<std::mutex> guard(mutex_);
  mousePosition_ = position;
  mouseButtons_ = buttons;
}

bool CNullPlatformFrame::isShowing() {
  std::lock_guard<std::mutex> guard(mutex_);
  return showing_;
}

void CNullPlatformFrame::setShowing(bool showing) {
  bool again = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // True only on the step from hidden to showing; repeating true does not dirty the frame again.
    again = showing && !showing_;
    showing_ = showing;
  }
  if (again && frame_ != nullptr) frame_->setDirty(true);
}

void CNullPlatformFrame::setAnswersMouseButtons(bool answers) {
  std::lock_guard<std::mutex> guard(mutex_);
  answersButtons_ = answers;
}

void CNullPlatformFrame::setPosition(const ViewPoint& p) {
  std::lock_guard<std::mutex> guard(mutex_);
  position_ = p;
}

std::vector<ViewRect> CNullPlatformFrame::invalidations() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return invalidations_;
}

int64_t CNullPlatformFrame::invalidationCount() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return invalidationCount_;
}

std::vector<int32_t> CNullPlatformFrame::cursors() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return cursors_;
}

std::vector<ViewRect> CNullPlatformFrame::sizeRequests() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return sizeRequests_;
}

int64_t CNullPlatformFrame::updateCount() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return updateCount_;
}

int32_t CNullPlatformFrame::currentCursor() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return cursor_;
}

void CNullPlatformFrame::clearRecords() {
  // Only the logs and counters are reset; size, position, current cursor, mouse and showing state
  // stay.
  std::lock_guard<std::mutex> guard(mutex_);
  invalidations_.clear();
  invalidationCount_ = 0;
  cursors_.clear();
  sizeRequests_.clear();
  updateCount_ = 0;
}

}  // namespace Gui
