#pragma once
// CView: the base of everything drawn in an editor window.
//
// A view is a rectangle (`viewSize`) in its parent's interior coordinates,
// a mouse area in the same coordinates (hit tests include the right and
// bottom edges), flags, an optional background bitmap, a tag, a frame and a
// parent. Containers (CViewContainer) and the frame (CFrame) draw it, feed
// it events and read its flags; subclasses override draw and the event
// slots. Each slot's body here is the default a subclass gets from the base.
//
// Event results: mouse-down 1 = handled and tracked (the view then gets the
// moves and the release), 2 = not handled, 3 = handled without tracking; key
// handlers answer -1 when not handled, 1 when handled; wheel handlers a bool.
//
// Ownership: reference counted (CBaseObject). A container takes over its
// creator's reference when the view is added (adding does not retain) and
// releases it on removal with release requested or when it is destroyed.
// A view retains its background bitmap and its frame (not when the frame is
// the view itself); the parent link is not counted.
//
// Rendering is deferred: a view that changes calls setDirty(true), which
// lists its visible rectangle in the frame's dirty list; the frame draws it
// in its next render pass (CFrame::draw). draw() clears the dirty mark.
//
// Threads: everything is the GUI thread's, except
//   - retain/release (atomic), isDirty/setDirty/isEffectivelyVisible,
//     invalidRect and the visible flag: any thread (the analysis and host
//     threads mark views dirty). setDirty never waits for a render pass.
//   - Those cross-thread calls read the parent chain and the sizes of the
//     ancestors; the caller must make sure the tree is not restructured
//     (add/remove/resize) on the GUI thread meanwhile, e.g. by a hand-over
//     lock that the editor holds while it builds or drops its views.
#include <atomic>
#include <cstdint>

#include "gui_toolkit/graphics/BaseObject.h"
#include "gui_toolkit/graphics/Geometry.h"

namespace Framework {
class IPluginParameter;
}

namespace Gui {

class CBitmap;
class CDrawContext;
class CDragContainer;
class CFrame;
class EditorBase;

// A view attribute: id, size and owned bytes. Nothing adds one today; the
// copy constructor copies the list and the destructor frees it.
struct CViewAttributeEntry {
  uint32_t id = 0;
  int32_t size = 0;
  uint8_t* data = nullptr;
  CViewAttributeEntry* next = nullptr;
};

enum : int32_t { kMouseDownHandled = 1, kMouseDownNotHandled = 2, kMouseDownHandledNoTracking = 3 };
enum : int32_t { kKeyNotHandled = -1, kKeyHandled = 1 };

class CView : public CBaseObject {
 public:
  // count 1; viewSize = mouseArea = size; the frame is retained unless it is
  // null or the view itself.
  CView(const ViewRect& size, CFrame* frame = nullptr);
  // Copies sizes, mouse and focus flags, transparency, wheel flag, tag, the
  // background (retained) and the attributes; the copy is clean, detached,
  // visible and enabled, without frame or parent.
  CView(const CView& other);
  CView& operator=(const CView&) = delete;
  ~CView() override;

  virtual void setTag(int32_t tag) { tag_ = tag; }
  virtual int32_t getTag() const { return tag_; }

  // Background bitmap (drawDefault with transparency, else draw), then clean.
  virtual void draw(CDrawContext* context);
  // Calls draw; the update rectangle (parent coordinates) is ignored here.
  virtual void drawRect(CDrawContext* context, const ViewRect& update);
  // Touching edges overlap.
  virtual bool overlapsRect(const ViewRect& r) const;
  virtual bool isDirty() const { return dirty_.load(std::memory_order_acquire); }
  // true lists the visible rectangle in the frame's dirty list. Any thread.
  virtual void setDirty(bool dirty = true);
  // When attached and visible: r (parent coordinates) to the parent's
  // invalidRect, or to the frame's without a parent. Repaints the window
  // from the offscreen bitmap; renders nothing.
  virtual void invalidRect(ViewRect r);
  // Both store, then setDirty(true) whether or not the value changed.
  virtual void setVisible(bool visible);
  bool isVisible() const { return visible_.load(std::memory_order_acquire); }
  virtual void setEnabled(bool enabled);
  bool getEnabled() const { return enabled_; }

  virtual int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons);
  virtual int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons);
  virtual int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons);
  virtual int32_t onMouseEntered(ViewPoint& where, MouseButtons& buttons);
  virtual int32_t onMouseExited(ViewPoint& where, MouseButtons& buttons);
  // Edges inclusive; buttons ignored.
  virtual bool hitTest(const ViewPoint& where, int32_t buttons = -1);
  // Axis 0 calls onWheel with the distance negated, any other axis as is.
  virtual bool onWheelAxis(const ViewPoint& where, const int32_t& axis, float& distance, MouseButtons& buttons);
  virtual bool onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons);
  virtual void setWantsWheel(bool wants) { wheelWanted_ = wants; }
  virtual bool getWantsWheel() const { return wheelWanted_; }
  virtual void setMouseEnabled(bool enabled) { mouseEnabled_ = enabled; }
  virtual bool getMouseEnabled() const { return mouseEnabled_; }
  virtual void setMouseArea(const ViewRect& area) { mouseArea_ = area; }
  virtual ViewRect& getMouseArea() { return mouseArea_; }
  virtual ViewRect& getMouseAreaInto(ViewRect& out) const {
    out = mouseArea_;
    return out;
  }

  virtual bool onDrop(CDragContainer* drag, const ViewPoint& where);
  virtual void onDragEnter(CDragContainer* drag, const ViewPoint& where);
  virtual void onDragLeave(CDragContainer* drag, const ViewPoint& where);
  virtual void onDragMove(CDragContainer* drag, const ViewPoint& where);

  virtual int32_t onKeyDown(KeyRecord& key);
  virtual int32_t onKeyUp(KeyRecord& key);

  // With invalidate: the old visible area and then the new one are listed.
  // The mouse area is not moved.
  virtual void setViewSize(const ViewRect& r, bool invalidate = true);
  virtual const ViewRect& getViewSize() const { return viewSize_; }
  virtual ViewRect& getViewSizeInto(ViewRect& out) const {
    out = viewSize_;
    return out;
  }
  // The part of viewSize shown through all ancestors, parent coordinates;
  // (0, 0, 0, 0) without a container parent and without a frame.
  virtual ViewRect& getVisibleSize(ViewRect& out) const;
  virtual void parentSizeChanged() {}
  // Frame point to local (the parent's interior) and back, in place.
  virtual ViewPoint& frameToLocal(ViewPoint& p) const;
  virtual ViewPoint& localToFrame(ViewPoint& p) const;

  virtual void looseFocus() {}
  virtual void takeFocus() {}
  virtual bool wantsFocus() const { return focusWanted_; }
  virtual void setWantsFocus(bool wants) { focusWanted_ = wants; }

  // Releases the old bitmap, retains the new one (null allowed), dirty.
  virtual void setBackground(CBitmap* background);
  virtual CBitmap* getBackground() const { return background_; }
  virtual void setTransparency(bool transparent) { transparency_ = transparent; }
  virtual bool getTransparency() const { return transparency_; }

  // An opaque view paints every pixel of its rectangle on each draw, what
  // lay under it included, so its container need not draw its background
  // there first. When a container skips its background under such a view it
  // says so for that draw (beneathSkipped): the view then paints what the
  // skipped backgrounds would have shown itself. No by default.
  virtual bool isOpaque() const { return false; }
  // Whether this view paints every pixel of r (parent coordinates) whatever
  // lies under it: opaque and r inside its rectangle. Containers ask their
  // children.
  virtual bool coversRect(const ViewRect& r) const;
  bool beneathSkipped() const { return beneathSkipped_; }

  // Tree membership; true when the state changed.
  virtual bool removed(CView* parent);
  virtual bool attached(CView* parent);
  virtual void setParentView(CView* parent) { parent_ = parent; }
  CView* getParentView() const { return parent_; }
  virtual void setFrame(CFrame* frame);
  CFrame* getFrame() const { return frame_; }
  bool isAttached() const { return isAttached_; }
  virtual EditorBase* getEditor() const;

  // True for the class's own name and its bases' ("CView" here).
  virtual bool isTypeOf(const char* name) const;
  virtual CView* clone() const { return new CView(*this); }
  virtual const char* getClassName() const { return "CView"; }

  // The editor calls it for each control bound to a changed parameter.
  virtual void onParameterChanged(Framework::IPluginParameter*) {}

  // Asked by a container before a mouse-down with a modifier (buttons &
  // 0xF0) is handed to this view; non-zero consumes the click (result 1, the
  // view does not get onMouseDown and is not tracked). CControl answers its
  // listener's controlModifierClicked; other views answer 0.
  virtual int32_t onModifierClick(MouseButtons& buttons) {
    (void)buttons;
    return 0;
  }

  // Visible and showing inside every ancestor (not at an edge only).
  bool isEffectivelyVisible() const;

 protected:
  friend class CViewContainer;
  friend class CFrame;

  // Lists r (parent coordinates) with the frame, as setDirty does.
  void reportRectToFrame(ViewRect r) const;

  ViewRect viewSize_;
  ViewRect mouseArea_;
  std::atomic<bool> dirty_{false};
  bool mouseEnabled_ = true;
  bool transparency_ = false;
  bool focusWanted_ = false;
  bool isAttached_ = false;
  std::atomic<bool> visible_{true};
  bool enabled_ = true;
  bool wheelWanted_ = true;
  // Set by the parent for the length of one draw: it left out its
  // background under this view (see isOpaque).
  bool beneathSkipped_ = false;
  CBitmap* background_ = nullptr;
  CViewAttributeEntry* attributes_ = nullptr;
  int32_t tag_ = 0;
  CFrame* frame_ = nullptr;
  CView* parent_ = nullptr;
};

}  // namespace Gui
