/*
 * Passes drawing and input down a tree of child views and invalid rectangles back up it, shifting
 * coordinates by the container's top-left corner at each level. Both draw entry points end in
 * drawArea, which walks children_ from the front, while hit tests and input walk it from the back,
 * so the view painted last is asked first. The links to the pressed, hovered and drag target
 * children are plain pointers without a reference, so removing a child also clears them. Children
 * added before the container is attached are only listed; attached later passes the frame down to
 * them.
 */
#include "gui_toolkit/views/ViewContainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/views/Frame.h"

namespace Gui {

const char* const kMsgCheckIfViewContainer = "kMsgCheckIfViewContainer";

CViewContainer::CViewContainer(const ViewRect& size, CFrame* frame, CBitmap* background)
    : CView(size, nullptr), backgroundColor_(kColorBlack) {
  // The base was given a null frame, so the frame is set here. Virtual calls made in a constructor
  // stop at this class: a subclass's own setFrame or setBackground is not reached from here.
  setFrame(frame);
  setBackground(background);
}

CViewContainer::CViewContainer(const CViewContainer& other)
    : CView(other),
      backgroundColor_(other.backgroundColor_),
      backgroundOffset_(other.backgroundOffset_),
      containerOption_(other.containerOption_) {
  // The copy is detached, so addView only appends each clone and attaches nothing. Going through
  // the list in order keeps the drawing order, and a clone that addView refuses is still owned
  // here and has to be released.
  for (CView* child : other.children_) {
    CView* copy = child->clone();
    if (copy == nullptr) continue;
    if (!addView(copy)) copy->release();
  }
}

// The list is swapped into a local first, so a child's removed handler that calls back finds an
// empty container instead of a list being walked. Each child is told before its release, because
// that release may destroy it.
CViewContainer::~CViewContainer() {
  std::vector<CView*> children;
  children.swap(children_);
  for (CView* child : children) {
    if (isAttached_) child->removed(this);
    child->release();
  }
  mouseOverView_ = mouseDownView_ = dragOverView_ = nullptr;
}

// The view enters the list before attached runs, so its handler already finds itself among the
// children. setDirty comes last because listing the rectangle needs the frame that attaching
// supplies. On false the caller still owns its reference.
bool CViewContainer::addView(CView* view) {
  if (view == nullptr || view->isAttached()) return false;
  children_.push_back(view);
  if (isAttached_) {
    view->attached(this);
    view->setDirty(true);
  }
  return true;
}

// The place in the list sets both depth and event order. With children A, B and `before` = B the
// list becomes A, view, B: the new view paints over A and under B, and is asked for events after
// B.
bool CViewContainer::addViewBefore(CView* view, CView* before) {
  if (view == nullptr || view->isAttached()) return false;
  auto it = std::find(children_.begin(), children_.end(), before);
  children_.insert(it, view);
  if (isAttached_) {
    view->attached(this);
    view->setDirty(true);
  }
  return true;
}

// A refused view keeps its old mouse settings. The area is in this container's interior
// coordinates, like the view's rectangle.
bool CViewContainer::addViewWithArea(CView* view, const ViewRect& mouseArea, bool mouseEnabled) {
  if (!addView(view)) return false;
  view->setMouseEnabled(mouseEnabled);
  view->setMouseArea(mouseArea);
  return true;
}

// The links go first so that no later event reaches a view that may be destroyed here. Without
// withRelease the container's reference passes to the caller. On false no reference has changed
// hands.
bool CViewContainer::removeView(CView* view, const bool& withRelease) {
  if (view == mouseOverView_) mouseOverView_ = nullptr;
  if (view == mouseDownView_) mouseDownView_ = nullptr;
  if (view == dragOverView_) dragOverView_ = nullptr;
  auto it = std::find(children_.begin(), children_.end(), view);
  if (it == children_.end()) return false;
  children_.erase(it);
  if (isAttached_) view->removed(this);
  if (withRelease) view->release();
  return true;
}

// Emptied by a swap for the same reason as in the destructor: removed handlers may call back into
// this container while the loop runs.
bool CViewContainer::removeAll(const bool& withRelease) {
  std::vector<CView*> children;
  children.swap(children_);
  mouseOverView_ = mouseDownView_ = dragOverView_ = nullptr;
  for (CView* child : children) {
    if (isAttached_) child->removed(this);
    if (withRelease) child->release();
  }
  return true;
}

bool CViewContainer::isChild(CView* view) const {
  return std::find(children_.begin(), children_.end(), view) != children_.end();
}

CView* CViewContainer::getView(int32_t index) const {
  if (index < 0 || size_t(index) >= children_.size()) return nullptr;
  return children_[size_t(index)];
}

// `where` is in the parent's coordinates, so a nested container is handed `local`, which is its
// parent's interior. With this container at left 100 and a nested one at left 20, x = 130 becomes
// 30 here and 10 there. A deep search that enters a container and finds no child under the point
// answers null, not that container.
CView* CViewContainer::getViewAt(const ViewPoint& where, bool deep) const {
  if (frame_ == nullptr || !isVisible()) return nullptr;
  const ViewPoint local = toLocal(where);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CView* child = *it;
    if (child->isEffectivelyVisible() && child->hitTest(local, -1)) {
      if (deep && child->isTypeOf("CViewContainer")) return static_cast<CViewContainer*>(child)->getViewAt(local, true);
      return child;
    }
  }
  return nullptr;
}

// Compares the mouse area directly, edges included, so a subclass's hitTest has no say here. The
// topmost child under the point decides: a container is searched further when deep is set, any
// other child ends the search with this container. Null comes back only when a container has no
// frame.
CViewContainer* CViewContainer::getContainerAt(const ViewPoint& where, bool deep) {
  if (frame_ == nullptr) return nullptr;
  const ViewPoint local = toLocal(where);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    CView* child = *it;
    const ViewRect& a = child->getMouseArea();
    if (child->isEffectivelyVisible() && a.left <= local.x && local.x <= a.right && a.top <= local.y &&
        local.y <= a.bottom) {
      if (deep && child->isTypeOf("CViewContainer"))
        return static_cast<CViewContainer*>(child)->getContainerAt(local, true);
      return this;
    }
  }
  return this;
}

void CViewContainer::setBackgroundColor(ColorRGBA colour) {
  backgroundColor_ = colour;
  setDirty(true);
}

// The bitmap's destination is the whole interior even for a partial redraw, and the clip limits
// what is painted. That keeps the picture anchored to the container's corner, so separately
// repainted parts join up. Without a bitmap, a transparent container paints nothing.
void CViewContainer::drawBackgroundRect(CDrawContext* context, const ViewRect& rect) {
  if (background_ != nullptr) {
    const ViewRect saved = context->getClipRect();
    ViewRect c = rect;
    c.bound(saved);
    context->setClipRect(c);
    const ViewRect destination(0, 0, viewSize_.getWidth(), viewSize_.getHeight());
    if (transparency_)
      background_->drawDefault(context, destination, backgroundOffset_);
    else
      background_->draw(context, destination, backgroundOffset_);
    context->setClipRect(saved);
  } else if (!transparency_) {
    context->setFillColor(backgroundColor_);
    context->setFrameColor(backgroundColor_);
    context->drawRect(rect, kShapeFillAndStroke);
  }
}

// `from` is looked for among the direct children only, and the search starts behind it; null
// starts at the end of the list that the direction begins with. With A, B, C and from = B, forward
// tries C and reverse tries A. A nested container is searched from its own start. False lets the
// caller carry on elsewhere.
bool CViewContainer::advanceFocus(CView* from, bool reverse) {
  bool passed = from == nullptr;
  const size_t n = children_.size();
  for (size_t k = 0; k < n; ++k) {
    // Index each step: a focus handler may change the list.
    const size_t i = reverse ? n - 1 - k : k;
    if (i >= children_.size()) break;
    CView* child = children_[i];
    if (!passed) {
      if (child == from) passed = true;
      continue;
    }
    if (child->wantsFocus()) {
      if (frame_ != nullptr) frame_->setFocusView(child);
      return true;
    }
    if (child->isTypeOf("CViewContainer") && static_cast<CViewContainer*>(child)->advanceFocus(nullptr, reverse))
      return true;
  }
  return false;
}

// The rectangle goes straight to the parent because viewSize_ is already in the parent's interior
// coordinates; this class's own invalidRect expects its interior coordinates instead.
void CViewContainer::invalidateAll() {
  if (!isVisible()) return;
  if (parent_ != nullptr)
    parent_->invalidRect(viewSize_);
  else if (frame_ != nullptr)
    frame_->invalidRect(viewSize_);
}

// When the container's own mark is set, its whole rectangle is invalidated and the children need
// no pass of their own. Otherwise nested containers sort out their own children, and a plain child
// lists its visible rectangle again through setDirty(true).
bool CViewContainer::invalidateDirtyChildren() {
  if (!isVisible()) return true;
  if (dirty_.load(std::memory_order_acquire)) {
    if (parent_ != nullptr)
      parent_->invalidRect(viewSize_);
    else if (frame_ != nullptr)
      frame_->invalidRect(viewSize_);
    return true;
  }
  for (CView* child : children_) {
    if (!child->isDirty() || !child->isEffectivelyVisible()) continue;
    if (child->isTypeOf("CViewContainer"))
      static_cast<CViewContainer*>(child)->invalidateDirtyChildren();
    else
      child->setDirty(true);
  }
  return true;
}

// Calls the base version on purpose: this class's setVisible would pass the flag to the children
// even when recursive is false.
void CViewContainer::setVisibleRecursive(bool visible, bool recursive) {
  if (recursive)
    for (CView* child : children_) child->setVisible(visible);
  CView::setVisible(visible);
}

void CViewContainer::setChildrenVisible(bool visible) {
  for (CView* child : children_) child->setVisible(visible);
}

// Shifts the rectangle into the parent's coordinates, cuts it, lets the ancestors cut it further,
// then shifts it back. For a container at (100, 50, 200, 150), the child rectangle (80, 0, 150,
// 20) becomes (180, 50, 250, 70), is cut to (180, 50, 200, 70) and returns as (80, 0, 100, 20).
// childRect is a copy, which is why `out` can be passed as both arguments. The climb ends at the
// frame.
ViewRect& CViewContainer::clipChildRect(ViewRect& out, ViewRect childRect) const {
  out = childRect;
  out.offset(viewSize_.getTopLeft());
  out.bound(viewSize_);
  if (static_cast<const CView*>(frame_) != this) {
    if (parent_ != nullptr && parent_->isTypeOf("CViewContainer"))
      static_cast<CViewContainer*>(parent_)->clipChildRect(out, out);
    else if (frame_ != nullptr)
      frame_->clipChildRect(out, out);
  }
  out.offset(ViewPoint(-viewSize_.left, -viewSize_.top));
  return out;
}

// A child that only touches rect passes this test, since touching edges overlap; drawArea drops
// such a child afterwards by its empty clip.
bool CViewContainer::isChildVisibleIn(CView* child, const ViewRect& rect) const {
  return child->overlapsRect(rect) && child->isEffectivelyVisible();
}

// An empty r is refused, as nothing would be drawn in it. Each child is tested alone: two children
// that cover r only together do not count.
CView* CViewContainer::childCovering(const ViewRect& r) const {
  if (!(r.getWidth() > 0 && r.getHeight() > 0)) return nullptr;
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if (isChildVisibleIn(*it, r) && (*it)->coversRect(r)) return *it;
  return nullptr;
}

// The container's own background does not count as cover, even when it is a solid colour; one
// child has to cover the whole part.
bool CViewContainer::coversRect(const ViewRect& r) const {
  if (!viewSize_.contains(r)) return false;
  ViewRect inner = r;
  inner.offset(ViewPoint(-viewSize_.left, -viewSize_.top));
  return childCovering(inner) != nullptr;
}

// Recursion runs before the own background is drawn, so the outermost one is painted first. It has
// to be called during this container's draw, because the parent sets beneathSkipped_ just before
// drawRect and clears it right after.
void CViewContainer::drawBackgroundsUnder(CDrawContext* context, const ViewRect& rect) {
  // The same offsets as drawArea's on the way down: the parent's interior
  // starts at this container's floored corner.
  if (beneathSkipped_ && parent_ != nullptr && parent_->isTypeOf("CViewContainer")) {
    const ViewPoint saved = context->offset;
    context->offset.x -= std::floor(viewSize_.left);
    context->offset.y -= std::floor(viewSize_.top);
    ViewRect outer = rect;
    outer.offset(viewSize_.getTopLeft());
    static_cast<CViewContainer*>(parent_)->drawBackgroundsUnder(context, outer);
    context->offset = saved;
  }
  drawBackgroundRect(context, rect);
}

// Only the mouse flag and the hit count here; hidden or disabled children are not filtered out.
bool CViewContainer::hitTestSubViews(const ViewPoint& where, int32_t buttons) {
  const ViewPoint local = toLocal(where);
  for (auto it = children_.rbegin(); it != children_.rend(); ++it)
    if ((*it)->getMouseEnabled() && (*it)->hitTest(local, buttons)) return true;
  return false;
}

// The check message is answered here and never reaches the children. Others go through the list in
// drawing order until a child answers 1; otherwise the last child's answer is returned, or 0
// without children.
int CViewContainer::notify(CView* sender, const char* message) {
  if (message == kMsgCheckIfViewContainer) return 1;
  int result = 0;
  for (size_t i = 0; i < children_.size(); ++i) {
    result = children_[i]->notify(sender, message);
    if (result == 1) return 1;
  }
  return result;
}

void CViewContainer::drawArea(CDrawContext* context, const ViewRect& area) {
  const ViewPoint savedOffset = context->offset;
  const ViewPoint savedGlobal = context->globalOffset;
  // The corner is floored so the interior starts at a whole coordinate: a left edge of 10.6 moves
  // the offset by 10. drawBackgroundsUnder has to subtract the same floored values.
  const double dx = std::floor(viewSize_.left), dy = std::floor(viewSize_.top);
  context->offset.x += dx;
  context->offset.y += dy;
  context->globalOffset.x += dx;
  context->globalOffset.y += dy;
  // Read after the offset has moved and put back before the offset is restored, so both calls work
  // under the same offset.
  const ViewRect localClip = context->getClipRect();
  ViewRect r = area;
  r.bound(localClip);
  context->setClipRect(r);
  // Under a child that paints all of r itself the background would only be
  // painted over: it is left out, and the child told so.
  CView* const cover = childCovering(r);
  // Only the background is left out. Children lying under the covering one are still drawn.
  if (cover == nullptr) drawBackgroundRect(context, area);
  for (size_t i = 0; i < children_.size(); ++i) {
    CView* child = children_[i];
    if (!isChildVisibleIn(child, area)) continue;
    // Each child is clipped to the part of its rectangle inside r, so it cannot paint over its
    // siblings' areas. It gets r as the update rectangle because this interior is its parent
    // coordinate system.
    ViewRect cr = child->getViewSize();
    cr.bound(r);
    if (cr.getWidth() <= 0 || cr.getHeight() <= 0) continue;
    context->setClipRect(cr);
    child->beneathSkipped_ = child == cover;
    child->drawRect(context, r);
    child->beneathSkipped_ = false;
  }
  context->setClipRect(localClip);
  context->offset = savedOffset;
  context->globalOffset = savedGlobal;
}

// Redraws the whole interior, whatever part was invalid, and clears the mark through the virtual
// setDirty; drawRect writes the flag directly.
void CViewContainer::draw(CDrawContext* context) {
  drawArea(context, ViewRect(0, 0, viewSize_.getWidth(), viewSize_.getHeight()));
  setDirty(false);
}

void CViewContainer::drawRect(CDrawContext* context, const ViewRect& update) {
  ViewRect area = update;
  area.offset(ViewPoint(-viewSize_.left, -viewSize_.top));
  drawArea(context, area);
  // Its own mark was listed with the frame when it was set; the children
  // clear their own marks when they draw.
  dirty_.store(false, std::memory_order_release);
}

// A child's mark counts only when the child is effectively visible and has a positive area inside
// the interior. In an interior 100 wide, a dirty child spanning 100 to 140 is cut to width 0 and
// ignored.
bool CViewContainer::isDirty() const {
  if (dirty_.load(std::memory_order_acquire)) return true;
  const ViewRect bounds(0, 0, viewSize_.getWidth(), viewSize_.getHeight());
  for (CView* child : children_) {
    if (!child->isDirty() || !child->isEffectivelyVisible()) continue;
    ViewRect r = child->getViewSize();
    r.bound(bounds);
    if (r.getWidth() > 0 && r.getHeight() > 0) return true;
  }
  return false;
}

// r arrives in interior coordinates and is passed on in the parent's, cut to this rectangle, so
// each level narrows it. The frame comparison stops a container that is its own frame from calling
// itself.
void CViewContainer::invalidRect(ViewRect r) {
  if (!isVisible()) return;
  r.offset(viewSize_.getTopLeft());
  r.bound(viewSize_);
  if (r.isEmpty()) return;
  if (parent_ != nullptr)
    parent_->invalidRect(r);
  else if (frame_ != nullptr && static_cast<CView*>(frame_) != this)
    frame_->invalidRect(r);
}

// Overwrites the children's own flags: a child hidden separately becomes visible again when the
// container is shown. Use setVisibleRecursive with recursive false to leave them alone.
void CViewContainer::setVisible(bool visible) {
  for (CView* child : children_) child->setVisible(visible);
  CView::setVisible(visible);
}

int32_t CViewContainer::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  if (children_.empty()) return kMouseDownNotHandled;
  ViewPoint local = toLocal(where);
  for (size_t k = children_.size(); k-- > 0;) {
    // A handler may have removed children, so the index is checked again before each use.
    if (k >= children_.size()) continue;
    CView* child = children_[k];
    if (!child->isEffectivelyVisible() || !child->getMouseEnabled() || !child->hitTest(local, buttons) ||
        !child->getEnabled())
      continue;
    // The consumed click answers 1 upwards without setting mouseDownView_, so the container above
    // tracks this one while this one tracks no child.
    if ((buttons & kModifierMask) != 0 && child->isTypeOf("CControl") && child->onModifierClick(buttons) != 0) return 1;
    const int32_t result = child->onMouseDown(local, buttons);
    // Each level stores just its direct child; together these links form the path that later moves
    // and the release follow.
    if (result == kMouseDownHandled) {
      mouseDownView_ = child;
      return kMouseDownHandled;
    }
    if (result == kMouseDownHandledNoTracking) return kMouseDownHandledNoTracking;
    // The handler took `local` by reference and may have changed it, so the next child gets a
    // fresh point.
    local = toLocal(where);
  }
  return kMouseDownNotHandled;
}

// The release goes to the tracked child even when the mouse has left it. With none tracked, the
// topmost effectively visible child under the point gets it. The answer is 1 once a target was
// found, whatever that target returned.
int32_t CViewContainer::onMouseUp(ViewPoint& where, MouseButtons& buttons) {
  ViewPoint local = toLocal(where);
  CView* target = mouseDownView_;
  if (target == nullptr && frame_ != nullptr && isVisible()) {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
      if ((*it)->isEffectivelyVisible() && (*it)->hitTest(local, -1)) {
        target = *it;
        break;
      }
  }
  if (target == nullptr) return kMouseDownNotHandled;
  target->onMouseUp(local, buttons);
  mouseDownView_ = nullptr;
  return 1;
}

int32_t CViewContainer::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  int32_t result = kMouseDownNotHandled;
  ViewPoint local = toLocal(where);
  // The tracked child comes first, wherever the mouse is. Unless it answers 1, the move is offered
  // to the children under the point, which can include the tracked child again.
  if (mouseDownView_ != nullptr) result = mouseDownView_->onMouseMoved(local, buttons);
  if (result != 1) {
    for (size_t k = children_.size(); k-- > 0;) {
      if (k >= children_.size()) continue;
      CView* child = children_[k];
      local = toLocal(where);
      if (child->isEffectivelyVisible() && child->getMouseEnabled() && child->hitTest(local, buttons) &&
          child->getEnabled() && child->onMouseMoved(local, buttons) == 1) {
        result = 1;
        break;
      }
    }
  }
  // Hover is updated whatever the result above, so entered and exited also happen during a drag.
  // The old child is told to exit before the new one is entered.
  CView* hit = getViewAt(where, false);
  if (hit != mouseOverView_) {
    local = toLocal(where);
    if (mouseOverView_ != nullptr) mouseOverView_->onMouseExited(local, buttons);
    mouseOverView_ = nullptr;
    if (hit != nullptr) {
      local = toLocal(where);
      hit->onMouseEntered(local, buttons);
      mouseOverView_ = hit;
    }
  }
  return result;
}

// Looks for the child under the mouse at once, so entering a container also enters that child
// without waiting for a move.
int32_t CViewContainer::onMouseEntered(ViewPoint& where, MouseButtons& buttons) {
  CView* hit = getViewAt(where, false);
  if (hit != mouseOverView_) {
    ViewPoint local = toLocal(where);
    if (mouseOverView_ != nullptr) mouseOverView_->onMouseExited(local, buttons);
    mouseOverView_ = nullptr;
    if (hit != nullptr) {
      local = toLocal(where);
      hit->onMouseEntered(local, buttons);
      mouseOverView_ = hit;
    }
  }
  return 1;
}

int32_t CViewContainer::onMouseExited(ViewPoint& where, MouseButtons& buttons) {
  if (mouseOverView_ != nullptr) {
    CView* over = mouseOverView_;
    // Cleared before the call, so the handler already sees no hovered child.
    mouseOverView_ = nullptr;
    over->onMouseExited(where, buttons);
  }
  return 0;
}

// Treated as axis 1. The base onWheelAxis calls onWheel, so this class needs its own override of
// both; with only this one they would call each other without end.
bool CViewContainer::onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) {
  return onWheelAxis(where, 1, distance, buttons);
}

bool CViewContainer::onWheelAxis(const ViewPoint& where, const int32_t& axis, float& distance, MouseButtons& buttons) {
  const ViewPoint local = toLocal(where);
  for (size_t k = children_.size(); k-- > 0;) {
    if (k >= children_.size()) continue;
    CView* child = children_[k];
    if (child->isEffectivelyVisible() && child->getMouseEnabled() && child->hitTest(local, buttons) &&
        child->getEnabled() && child->getWantsWheel() && child->onWheelAxis(local, axis, distance, buttons)) {
      mouseDownView_ = child;
      return true;
    }
  }
  return false;
}

void CViewContainer::onDragEnter(CDragContainer* drag, const ViewPoint& where) {
  if (frame_ == nullptr) return;
  const ViewPoint local = toLocal(where);
  if (dragOverView_ != nullptr) dragOverView_->onDragLeave(drag, local);
  CView* target = getViewAt(where, false);
  dragOverView_ = target;
  if (target != nullptr) target->onDragEnter(drag, local);
}

// When the target changes, the old child gets a leave and the new one an enter, but no move for
// this event; moves start with the next call on the same target.
void CViewContainer::onDragMove(CDragContainer* drag, const ViewPoint& where) {
  if (frame_ == nullptr) return;
  const ViewPoint local = toLocal(where);
  CView* target = getViewAt(where, false);
  if (target == dragOverView_) {
    if (target != nullptr) target->onDragMove(drag, local);
    return;
  }
  if (dragOverView_ != nullptr) dragOverView_->onDragLeave(drag, local);
  if (target != nullptr) target->onDragEnter(drag, local);
  dragOverView_ = target;
}

void CViewContainer::onDragLeave(CDragContainer* drag, const ViewPoint& where) {
  if (frame_ == nullptr) return;
  const ViewPoint local = toLocal(where);
  if (dragOverView_ != nullptr) dragOverView_->onDragLeave(drag, local);
  dragOverView_ = nullptr;
}

bool CViewContainer::onDrop(CDragContainer* drag, const ViewPoint& where) {
  if (frame_ == nullptr) return false;
  const ViewPoint local = toLocal(where);
  CView* target = getViewAt(where, false);
  if (target != dragOverView_) {
    if (dragOverView_ != nullptr) dragOverView_->onDragLeave(drag, local);
    dragOverView_ = target;
  }
  bool result = false;
  if (dragOverView_ != nullptr) {
    result = dragOverView_->onDrop(drag, local);
    // The target gets a leave after the drop whether it accepted or not, so a view can end its
    // drag display in onDragLeave alone.
    dragOverView_->onDragLeave(drag, local);
  }
  dragOverView_ = nullptr;
  return result;
}

// Any answer but -1 ends the search and is returned as is. Visibility and enabled flags are not
// tested here.
int32_t CViewContainer::onKeyDown(KeyRecord& key) {
  for (size_t k = children_.size(); k-- > 0;) {
    if (k >= children_.size()) continue;
    const int32_t r = children_[k]->onKeyDown(key);
    if (r != kKeyNotHandled) return r;
  }
  return kKeyNotHandled;
}

int32_t CViewContainer::onKeyUp(KeyRecord& key) {
  for (size_t k = children_.size(); k-- > 0;) {
    if (k >= children_.size()) continue;
    const int32_t r = children_[k]->onKeyUp(key);
    if (r != kKeyNotHandled) return r;
  }
  return kKeyNotHandled;
}

// The new size is stored first, so children reading it in parentSizeChanged see the new value.
// Their own rectangles are not adjusted here.
void CViewContainer::setViewSize(const ViewRect& r, bool invalidate) {
  CView::setViewSize(r, invalidate);
  parentSizeChanged();
}

void CViewContainer::parentSizeChanged() {
  for (CView* child : children_) child->parentSizeChanged();
}

// Each level subtracts its own corner, and since these are plain subtractions the order does not
// matter. With corners at 20 here and 100 in the parent, x = 130 becomes 110, then 10.
// localToFrame adds the same corners back.
ViewPoint& CViewContainer::frameToLocal(ViewPoint& p) const {
  p.x -= viewSize_.left;
  p.y -= viewSize_.top;
  if (parent_ != nullptr && parent_->isTypeOf("CViewContainer")) return parent_->frameToLocal(p);
  return p;
}

ViewPoint& CViewContainer::localToFrame(ViewPoint& p) const {
  p.x += viewSize_.left;
  p.y += viewSize_.top;
  if (parent_ != nullptr && parent_->isTypeOf("CViewContainer")) return parent_->localToFrame(p);
  return p;
}

void CViewContainer::looseFocus() {
  for (CView* child : children_) child->looseFocus();
}

void CViewContainer::takeFocus() {
  for (CView* child : children_) child->takeFocus();
}

// Children are told first, before the base call changes this container's own state.
bool CViewContainer::removed(CView* parent) {
  for (CView* child : children_) child->removed(this);
  return CView::removed(parent);
}

bool CViewContainer::attached(CView* parent) {
  // Has to come before the loop: a nested container takes its frame from its parent's getFrame.
  setFrame(parent != nullptr ? parent->getFrame() : nullptr);
  for (CView* child : children_) child->attached(this);
  return CView::attached(parent);
}

// The static_casts to CViewContainer in this class rest on this answer, so only classes derived
// from it may answer true to that name. The text is compared, not the pointer, and a null name
// gives false.
bool CViewContainer::isTypeOf(const char* name) const {
  return name != nullptr && (std::strcmp(name, "CViewContainer") == 0 || CView::isTypeOf(name));
}

}  // namespace Gui
