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
//   2. The editor's idle calls idle(): the platform frame's update runs the
//      render pass draw(context) on the GUI thread.
//   3. The pass draws each dirty rectangle through the tree, clipped to it,
//      into the offscreen bitmap, then invalidates the whole frame rectangle
//      on the window (only when something was drawn).
//   4. The window's paint copies the bitmap. Painting never draws views.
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
//   - Lock order: idle-list lock, editor lock, frame list lock.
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

namespace Doruv {
class IPluginParameter;
}

namespace Zazod {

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

class CFrame : public CViewContainer {
 public:
  // size: left = top = 0 as the editor makes it. Creates the platform frame
  // (CreatePlatformFrame), the offscreen bitmap and its Graphics2D; the new
  // frame is dirty.
  CFrame(const ViewRect& size, void* systemWindow, CZudoduzaEditor* editor);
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
  // The platform frame's update.
  virtual void idle();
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
  CWin32Bitmap* getOffscreenBitmap() const { return bitmap_; }
  // Dirty-list inspection (takes the list lock).
  int32_t getDirtyRectCount() const;
  ViewRect getDirtyRect(int32_t index) const;
  bool isFrameDirtyFlagSet() const;
  // Render passes that drew something and the pixels they drew (the areas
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
  virtual void beginEdit(Doruv::IPluginParameter* parameter);
  virtual void endEdit(Doruv::IPluginParameter* parameter);
  virtual void automate(Doruv::IPluginParameter* parameter);
  virtual void showHint(const char* text);
  int notify(CView* sender, const char* message) override;
  CZudoduzaEditor* getEditor() const override { return editor_; }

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
  CZudoduzaEditor* editor_;
  CView* modalView_ = nullptr;
  CView* focusView_ = nullptr;
  Graphics2D* graphics_ = nullptr;
  CWin32Bitmap* bitmap_ = nullptr;
  CDirtyRectHelper* dirtyList_;
  CDirtyRectHelper* renderList_;
  IFrame* platformFrame_ = nullptr;
  ViewPoint lastMouseLocation_{-1.0, -1.0};
  MouseButtons lastMouseButtons_ = 0;
  std::atomic<int64_t> presents_{0};
  std::atomic<double> drawnPixels_{0.0};
  mutable Core::CriticalSectionLock lock_;  // the dirty list, render list copy and the dirty flag
};

}  // namespace Zazod
