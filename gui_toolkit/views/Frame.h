#pragma once
// CFrame: the root of an editor's view tree, a container that fills the
// editor window. It owns what turns the tree into pixels: an offscreen
// 32-bit bitmap of its size with a Graphics2D on it, the dirty list the
// views report to, and the platform frame (IFrame) that shows the bitmap and
// delivers events. It keeps the frame-wide input state (modal view, focus
// view, last mouse location and buttons) and passes edits, hints and
// messages from the views to the editor.
//
// Rendering, deferred and incremental:
//   1. A changed view calls setDirty(true): its visible rectangle, in frame
//      coordinates, goes to addDirtyRect. Nothing is drawn.
//   2. The editor's idle pass calls presentIfDue(): when something is
//      dirty and the present pacer allows it, idle() has the platform
//      frame's update run the render pass draw(context) on the GUI thread.
//      idle() itself presents at once (when something is dirty).
//   3. The pass draws each dirty rectangle through the tree, clipped to it,
//      into the offscreen bitmap, then invalidates on the window what it
//      drew: the drawn rectangles inside the frame, overlapping ones joined
//      into their bounding rectangle (the whole frame after a whole draw).
//   4. The window's paint copies the bitmap. Painting never draws views.
//
// Pacing: the host ticks the editor every millisecond, the pictures change
// with every analysed block, but a screen shows at most 60 frames a second.
// Presents run at most once per present interval (1/60 s) on a grid of
// slots: a change after a quiet spell is presented at the very next tick;
// changes that keep coming are presented at each slot, what arrived during
// the wait at the next one. A tick with nothing dirty only reads two atomic
// flags. While the platform frame says its window cannot be seen
// (IFrame::isShowing: the host hid it, or it is fully covered) nothing is
// rendered or presented; the marks wait, and when the window is seen again
// the whole frame is drawn at the next present.
//
// Dirty list: at most 64 rectangles, never merged; a rectangle equal to or
// inside a listed one is dropped; one more than 64 sets the frame's dirty
// flag instead (next pass draws the whole frame once). Rectangles added
// while a pass draws land in the list for the next pass; none is lost.
//
// Threads and locks:
//   - addDirtyRect / setDirty: any thread (audio, analysis, host). They take
//     the frame's list lock only for the list itself; the render pass copies
//     the list under that lock and draws outside it, so marking dirty never
//     waits for drawing. Drawing is the GUI thread's alone: a view must not
//     change state it draws from on another thread without its own hand-over.
//   - Everything else: GUI thread.
//   - The list lock's place in the lock order: core/LockRanks.h.
//
// Input (mouse, wheel, keys, focus, Tab, modal view): a modal view (a direct
// child) gets all mouse input and keys right after the focus view;
// control+left arrives as a middle click; a mouse-down outside the focus
// view drops the focus; Tab/Shift+Tab advance the focus.
#include <atomic>
#include <cstdint>

#include "core/CriticalSectionLock.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/OSBitmap.h"
#include "gui_toolkit/views/PlatformFrame.h"
#include "gui_toolkit/views/ViewContainer.h"

namespace Framework {
class IPluginParameter;
}

namespace Gui {

// A bounded array of rectangles; storage allocated once.
class CDirtyRectHelper {
 public:
  static constexpr int32_t kDefaultCapacity = 64;

  explicit CDirtyRectHelper(int32_t capacity = kDefaultCapacity);
  virtual ~CDirtyRectHelper();
  CDirtyRectHelper(const CDirtyRectHelper&) = delete;
  CDirtyRectHelper& operator=(const CDirtyRectHelper&) = delete;

  // Appends when there is room; a rectangle offered to a full list is dropped.
  void add(const ViewRect& r);
  void clear() { count_ = 0; }
  // Removes the i-th rectangle; the last one takes its place.
  void removeAt(int32_t i) {
    if (i >= 0 && i < count_) rects_[i] = rects_[--count_];
  }
  // Grows the storage when the other's capacity is larger (allocates).
  void copyFrom(const CDirtyRectHelper& other);
  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  // All zero outside 0 .. count-1.
  ViewRect at(int32_t i) const;

 private:
  ViewRect* rects_;
  int32_t capacity_;
  int32_t count_ = 0;
};

// Microseconds of a monotonic clock: when presents may happen. Tests give a
// frame a clock of their own.
class IPresentClock {
 public:
  virtual int64_t nowMicroseconds() = 0;

 protected:
  ~IPresentClock() = default;
};

// Present pacing: at most one present per interval. Slots lie one interval
// apart; a present on time (less than one interval after its slot) books
// the next slot of the grid, a present after a longer quiet spell starts a
// new grid at its own time. So a change is never held back by more than one
// interval, and presents never outrun the interval on average.
class CPresentPacer {
 public:
  static constexpr int64_t kDefaultIntervalUs = 16667;  // 60 a second

  explicit CPresentPacer(int64_t intervalUs = kDefaultIntervalUs) : interval_(intervalUs > 0 ? intervalUs : 0) {}
  // Whether a present may run at now.
  bool due(int64_t nowUs) const { return !started_ || nowUs >= next_; }
  // A present ran at now (a due one).
  void presented(int64_t nowUs) {
    next_ = started_ && nowUs - next_ < interval_ ? next_ + interval_ : nowUs + interval_;
    started_ = true;
  }
  // 0: no pacing (every tick may present). The booked slot moves with the
  // interval.
  void setInterval(int64_t intervalUs) {
    const int64_t interval = intervalUs > 0 ? intervalUs : 0;
    next_ += interval - interval_;
    interval_ = interval;
  }
  int64_t interval() const { return interval_; }
  // The earliest time of the next present (meaningful once one ran).
  int64_t nextSlot() const { return next_; }

 private:
  int64_t interval_;
  int64_t next_ = 0;
  bool started_ = false;
};

class CFrame : public CViewContainer {
 public:
  // size: left = top = 0 as the editor makes it. Creates the platform frame
  // (CreatePlatformFrame), the offscreen bitmap and its Graphics2D; the new
  // frame is dirty.
  CFrame(const ViewRect& size, void* systemWindow, EditorBase* editor);
  ~CFrame() override;
  CFrame(const CFrame&) = delete;
  CFrame& operator=(const CFrame&) = delete;

  // --- rendering
  // rect in frame coordinates; any thread, never waits for a render pass.
  void addDirtyRect(const ViewRect& rect);
  // rect in the coordinates of view's parent, converted in place.
  void localRectToFrame(const CView* view, ViewRect& rect) const;
  // The render pass (GUI thread). The context draws into the offscreen bitmap.
  void draw(CDrawContext* context) override;
  // One rectangle (frame coordinates) of the tree, clipped to it; no list,
  // no window invalidation.
  void drawRect(CDrawContext* context, const ViewRect& rect) override;
  // The platform frame's update, when something is dirty (a tick with
  // nothing dirty makes no draw context).
  virtual void idle();
  // The editor's idle pass: idle() when something is dirty and the pacer
  // allows a present now; true when it presented (GUI thread).
  bool presentIfDue();
  // Something is listed or the whole frame is marked (any thread; two
  // atomic reads).
  bool needsRender() const;
  // Whether the window can be seen now (the platform frame's isShowing;
  // true without one). Views whose timers only prepare what they draw skip
  // that work while it says no (GUI thread).
  bool windowShowing();
  // Null: the steady clock. The clock must outlive the frame or be reset.
  void setPresentClock(IPresentClock* clock) { clock_ = clock; }
  CPresentPacer& presentPacer() { return pacer_; }
  // Makes a context on the offscreen bitmap, runs draw, releases it. What a
  // platform frame's update calls.
  void renderWithNewContext();
  // A new context (count 1) on the offscreen bitmap; the caller releases it.
  // A CDrawContext(frame, ...) made elsewhere gets the same surface.
  CDrawContext* makeDrawContext();
  CDrawContext::FrameSurface getFrameSurface() const;
  // Frame's own dirty flag (whole frame next pass); any thread.
  void setDirty(bool dirty = true) override;
  bool isDirty() const override;
  // Repaints that part of the window from the bitmap; renders nothing.
  void invalidRect(ViewRect rect) override;
  void invalidateAll() override;

  Graphics2D* getGraphics() const { return graphics_; }
  CPlatformBitmap* getOffscreenBitmap() const { return bitmap_; }
  // Dirty-list inspection (takes the list lock).
  int32_t getDirtyRectCount() const;
  ViewRect getDirtyRect(int32_t index) const;
  bool isFrameDirtyFlagSet() const;
  // Render passes that presented something and the pixels they drew (the areas
  // of the drawn rectangles, inside the frame), since construction.
  int64_t presentCount() const { return presents_.load(std::memory_order_relaxed); }
  double drawnPixelCount() const { return drawnPixels_.load(std::memory_order_relaxed); }

  // --- geometry
  void setViewSize(const ViewRect& rect, bool invalidate = true) override;
  // The window only; marks the whole frame dirty; false without a platform
  // frame.
  virtual bool setSize(double width, double height);
  virtual bool getPosition(double& x, double& y) const;
  virtual bool getSize(ViewRect& out) const;
  virtual bool getPlatformSize(ViewRect& out) const;
  IFrame* getPlatformFrame() const { return platformFrame_; }
  void* getSystemWindow() const { return systemWindow_; }
  ViewPoint& windowToFramePoint(ViewPoint& out, ViewPoint& in) const;
  virtual uint32_t getTicks() const;

  // --- input
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseExited(ViewPoint& where, MouseButtons& buttons) override;
  bool onWheelAxis(const ViewPoint& where, const int32_t& axis, float& distance, MouseButtons& buttons) override;
  int32_t onKeyDown(KeyRecord& key) override;
  int32_t onKeyUp(KeyRecord& key) override;
  virtual ViewPoint& getMouseLocation(ViewPoint& out) const;
  // The last stored location (not the live cursor); true.
  virtual bool getCurrentMouseLocation(ViewPoint& out) const;
  // The platform frame's live buttons, else the last stored ones.
  virtual MouseButtons getCurrentMouseButtons() const;
  virtual void setCursor(int32_t cursor);

  // --- focus and modal view
  virtual bool setModalView(CView* view);
  virtual CView* getModalView() const { return modalView_; }
  virtual void setFocusView(CView* view);
  virtual CView* getFocusView() const { return focusView_; }
  bool advanceFocus(CView* from, bool reverse) override;
  virtual void onViewRemoved(CView* view);
  bool removeView(CView* view, const bool& withRelease = true) override;
  bool removeAll(const bool& withRelease = true) override;

  // --- editor pass-through
  virtual void beginEdit(Framework::IPluginParameter* parameter);
  virtual void endEdit(Framework::IPluginParameter* parameter);
  virtual void automate(Framework::IPluginParameter* parameter);
  virtual void showHint(const char* text);
  int notify(CView* sender, const char* message) override;
  EditorBase* getEditor() const override { return editor_; }

  // --- platform factories (null without a platform frame)
  virtual IOSOptionMenu* createOptionMenu();
  virtual IOSTextEdit* createTextEdit(ITextEditCallback* callback, CView* control);

  bool isTypeOf(const char* name) const override;
  // A frame is never cloned: its graphics, bitmap, lists and lock are its own.
  CView* clone() const override { return nullptr; }
  const char* getClassName() const override { return "CFrame"; }

 private:
  void drawOneRect(CDrawContext* context, const ViewRect& r);

  void* systemWindow_;
  EditorBase* editor_;
  CView* modalView_ = nullptr;
  CView* focusView_ = nullptr;
  Graphics2D* graphics_ = nullptr;
  CPlatformBitmap* bitmap_ = nullptr;
  CDirtyRectHelper* dirtyList_;
  CDirtyRectHelper* renderList_;
  IFrame* platformFrame_ = nullptr;
  ViewPoint lastMouseLocation_{-1.0, -1.0};
  MouseButtons lastMouseButtons_ = 0;
  int64_t nowMicroseconds();
  void invalidateDrawn();

  CDirtyRectHelper* presentList_;    // what a pass drew, joined, for the window
  std::atomic<bool> listed_{false};  // the dirty list is not empty
  CPresentPacer pacer_;
  IPresentClock* clock_ = nullptr;
  std::atomic<int64_t> presents_{0};
  std::atomic<double> drawnPixels_{0.0};
  mutable Core::CriticalSectionLock lock_;  // the dirty list, render list copy and the dirty flag
};

}  // namespace Gui
