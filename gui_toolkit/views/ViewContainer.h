#pragma once
// CViewContainer: a view that holds child views, draws them in list order
// (first drawn first, last drawn last) clipped to its interior, and passes
// mouse, wheel, key, drag and focus events to them topmost (last added)
// first. Children's rectangles are relative to the container's top-left
// corner; every point passed down has that corner subtracted.
//
// Ownership: addView takes over the caller's reference (no retain);
// removeView/removeAll with release requested and the destructor release
// the children. A null or already attached view is refused by addView.
//
// Mouse tracking: a child that answers 1 to onMouseDown (or handles a wheel
// event) becomes the mouse-down view and gets the following moves and the
// release; mouseOverView follows the mouse for entered/exited.
//
// Threads: GUI thread only, except clipChildRect, which a view's
// setDirty(true) reaches from other threads (it only reads sizes and parent
// links).
#include <vector>

#include "gui_toolkit/views/View.h"

namespace Gui {

// Message answered 1 by every container; compared by pointer.
extern const char* const kMsgCheckIfViewContainer;

class CViewContainer : public CView {
 public:
  // The frame is set and the background set (which marks the container
  // dirty) after construction.
  CViewContainer(const ViewRect& size, CFrame* frame = nullptr, CBitmap* background = nullptr);
  // Clones every child (null and attached clones skipped); owns the clones.
  CViewContainer(const CViewContainer& other);
  ~CViewContainer() override;

  // Inserts before `before`, or at the end when it is not a child. Attaches
  // and marks the view dirty like addView when the container is attached.
  virtual bool addViewBefore(CView* view, CView* before);
  virtual bool addViewWithArea(CView* view, const ViewRect& mouseArea, bool mouseEnabled = true);
  virtual bool addView(CView* view);
  virtual bool removeView(CView* view, const bool& withRelease = true);
  virtual bool removeAll(const bool& withRelease = true);
  virtual bool isChild(CView* view) const;
  virtual int32_t getViewCount() const { return int32_t(children_.size()); }
  virtual CView* getView(int32_t index) const;
  // Topmost effectively visible hit child (mouse/enabled flags not tested);
  // deep descends into containers. Null without frame or when hidden.
  virtual CView* getViewAt(const ViewPoint& where, bool deep = false) const;
  virtual CViewContainer* getContainerAt(const ViewPoint& where, bool deep = false);
  virtual void setBackgroundColor(ColorRGBA colour);
  virtual ColorRGBA getBackgroundColor() const { return backgroundColor_; }
  virtual void setBackgroundOffset(const ViewPoint& offset) { backgroundOffset_ = offset; }
  virtual const ViewPoint& getBackgroundOffset() const { return backgroundOffset_; }
  // rect in the container's interior coordinates.
  virtual void drawBackgroundRect(CDrawContext* context, const ViewRect& rect);
  virtual void setContainerOption(bool option) { containerOption_ = option; }
  // Tab traversal within this container; false at the end of the list.
  virtual bool advanceFocus(CView* from, bool reverse);
  virtual void invalidateAll();
  virtual bool invalidateDirtyChildren();
  virtual void setVisibleRecursive(bool visible, bool recursive);
  virtual void setChildrenVisible(bool visible);
  // childRect (interior coordinates) cut to what shows through this
  // container and its ancestors, in interior coordinates.
  virtual ViewRect& clipChildRect(ViewRect& out, ViewRect childRect) const;
  virtual bool isChildVisibleIn(CView* child, const ViewRect& rect) const;
  virtual bool hitTestSubViews(const ViewPoint& where, int32_t buttons = -1);
  // A visible child that paints every pixel of r (interior coordinates)
  // whatever lies under it, or null: drawing r then needs no background.
  CView* childCovering(const ViewRect& r) const;
  // Draws the backgrounds of this container and of the ancestors that left
  // theirs out under it (beneathSkipped), outermost first, clipped to rect
  // (interior coordinates): what an opaque child shows under itself.
  void drawBackgroundsUnder(CDrawContext* context, const ViewRect& rect);

  int notify(CView* sender, const char* message) override;
  void draw(CDrawContext* context) override;
  // update is in the parent's coordinates.
  void drawRect(CDrawContext* context, const ViewRect& update) override;
  bool isDirty() const override;
  // Inside its rectangle, with a child that covers the part.
  bool coversRect(const ViewRect& r) const override;
  void invalidRect(ViewRect r) override;
  void setVisible(bool visible) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseEntered(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseExited(ViewPoint& where, MouseButtons& buttons) override;
  bool onWheelAxis(const ViewPoint& where, const int32_t& axis, float& distance, MouseButtons& buttons) override;
  bool onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) override;
  bool onDrop(CDragContainer* drag, const ViewPoint& where) override;
  void onDragEnter(CDragContainer* drag, const ViewPoint& where) override;
  void onDragLeave(CDragContainer* drag, const ViewPoint& where) override;
  void onDragMove(CDragContainer* drag, const ViewPoint& where) override;
  int32_t onKeyDown(KeyRecord& key) override;
  int32_t onKeyUp(KeyRecord& key) override;
  void setViewSize(const ViewRect& r, bool invalidate = true) override;
  void parentSizeChanged() override;
  // For a container, local means its interior (its children's coordinates).
  ViewPoint& frameToLocal(ViewPoint& p) const override;
  ViewPoint& localToFrame(ViewPoint& p) const override;
  void looseFocus() override;
  void takeFocus() override;
  bool removed(CView* parent) override;
  bool attached(CView* parent) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new CViewContainer(*this); }
  const char* getClassName() const override { return "CViewContainer"; }

  CView* getMouseDownView() const { return mouseDownView_; }
  CView* getMouseOverView() const { return mouseOverView_; }

 protected:
  friend class CFrame;

  ViewPoint toLocal(const ViewPoint& where) const {
    return ViewPoint(where.x - viewSize_.left, where.y - viewSize_.top);
  }
  // The shared body of draw and drawRect; area in interior coordinates.
  void drawArea(CDrawContext* context, const ViewRect& area);

  std::vector<CView*> children_;
  CView* mouseOverView_ = nullptr;
  ColorRGBA backgroundColor_;
  ViewPoint backgroundOffset_;
  bool containerOption_ = false;
  CView* dragOverView_ = nullptr;
  CView* mouseDownView_ = nullptr;
};

}  // namespace Gui
