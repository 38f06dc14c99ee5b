/*
 * Gives views their default behaviour: geometry, background, attributes, and the links to parent
 * and frame. Most state setters store the new value and call setDirty(true), which clips the
 * view's rectangle through its parent or frame, converts it to frame coordinates and adds it to
 * the frame's dirty area. attached sets the parent and frame links and removed clears them again.
 * The frame and background are held by reference count, while the parent is a plain pointer. The
 * default mouse, key and drop handlers report nothing handled.
 */
#include "gui_toolkit/views/View.h"

#include <cstring>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"

namespace Gui {

CView::CView(const ViewRect& size, CFrame* frame) : viewSize_(size), mouseArea_(size) {
  frame_ = frame;
  // A frame is itself a view and may be its own frame_. It takes no reference to itself, since
  // that would keep its count from reaching zero. The destructor and setFrame make the same
  // exception.
  if (frame_ != nullptr && static_cast<CView*>(frame_) != this) frame_->retain();
}

// Frame, parent and attached state are not copied, so the copy has to be attached on its own. The
// background is shared and gets its own reference; attribute data is duplicated, because each
// destructor deletes its own list.
CView::CView(const CView& other)
    : CBaseObject(other),
      viewSize_(other.viewSize_),
      mouseArea_(other.mouseArea_),
      mouseEnabled_(other.mouseEnabled_),
      transparency_(other.transparency_),
      focusWanted_(other.focusWanted_),
      wheelWanted_(other.wheelWanted_),
      background_(other.background_),
      tag_(other.tag_) {
  if (background_ != nullptr) background_->retain();
  // tail points at the link to fill next, which keeps the attributes in their order and needs no
  // special case for the first one.
  CViewAttributeEntry** tail = &attributes_;
  for (const CViewAttributeEntry* e = other.attributes_; e != nullptr; e = e->next) {
    auto* copy = new CViewAttributeEntry{e->id, e->size, nullptr, nullptr};
    if (e->data != nullptr && e->size > 0) {
      copy->data = new uint8_t[size_t(e->size)];
      std::memcpy(copy->data, e->data, size_t(e->size));
    }
    *tail = copy;
    tail = &copy->next;
  }
}

CView::~CView() {
  if (background_ != nullptr) background_->release();
  background_ = nullptr;
  while (attributes_ != nullptr) {
    // Read before the entry is deleted.
    CViewAttributeEntry* next = attributes_->next;
    delete[] attributes_->data;
    delete attributes_;
    attributes_ = next;
  }
  if (frame_ != nullptr && static_cast<CView*>(frame_) != this) frame_->release();
  frame_ = nullptr;
}

void CView::draw(CDrawContext* context) {
  if (background_ != nullptr) {
    if (transparency_)
      background_->drawDefault(context, viewSize_, ViewPoint(0, 0));
    else
      background_->draw(context, viewSize_, ViewPoint(0, 0));
  }
  // Passing false only clears the flag; it reports no rectangle, so drawing does not ask for
  // another redraw.
  setDirty(false);
}

void CView::drawRect(CDrawContext* context, const ViewRect&) { draw(context); }

// The comparisons include the edges: rectangles spanning 0 to 10 and 10 to 20 overlap.
bool CView::overlapsRect(const ViewRect& r) const {
  return viewSize_.left <= r.right && r.left <= viewSize_.right && viewSize_.top <= r.bottom &&
         r.top <= viewSize_.bottom;
}

bool CView::coversRect(const ViewRect& r) const { return isOpaque() && viewSize_.contains(r); }

void CView::reportRectToFrame(ViewRect r) const {
  CFrame* frame = frame_;
  if (frame == nullptr) return;
  frame->localRectToFrame(this, r);
  frame->addDirtyRect(r);
}

void CView::setDirty(bool dirty) {
  // The flag is stored even without a frame; only the report to the frame is skipped then.
  dirty_.store(dirty, std::memory_order_release);
  if (!dirty || frame_ == nullptr) return;
  ViewRect r;
  getVisibleSize(r);
  reportRectToFrame(r);
}

// Passes the rectangle up without converting it and leaves the dirty flag alone. A detached or
// hidden view drops the request.
void CView::invalidRect(ViewRect r) {
  if (!isAttached_ || !isVisible()) return;
  if (parent_ != nullptr)
    parent_->invalidRect(r);
  else if (frame_ != nullptr)
    frame_->invalidRect(r);
}

void CView::setVisible(bool visible) {
  visible_.store(visible, std::memory_order_release);
  // Also needed when hiding, so that the area is redrawn without the view. setDirty does not test
  // visibility, whereas invalidRect would drop the request.
  setDirty(true);
}

void CView::setEnabled(bool enabled) {
  enabled_ = enabled;
  setDirty(true);
}

int32_t CView::onMouseDown(ViewPoint&, MouseButtons&) { return 0; }
int32_t CView::onMouseUp(ViewPoint&, MouseButtons&) { return 0; }
int32_t CView::onMouseMoved(ViewPoint&, MouseButtons&) { return 0; }
int32_t CView::onMouseEntered(ViewPoint&, MouseButtons&) { return 0; }
int32_t CView::onMouseExited(ViewPoint&, MouseButtons&) { return 0; }

// Tests mouseArea_, not viewSize_, with the edges included, so a point on an edge shared by two
// areas hits both.
bool CView::hitTest(const ViewPoint& where, int32_t) {
  return mouseArea_.left <= where.x && where.x <= mouseArea_.right && mouseArea_.top <= where.y &&
         where.y <= mouseArea_.bottom;
}

bool CView::onWheelAxis(const ViewPoint& where, const int32_t& axis, float& distance, MouseButtons& buttons) {
  if (axis == 0) {
    // Axis 0 is negated in a local: a distance of 1.5 reaches onWheel as -1.5 and the caller's
    // value stays unchanged. For other axes onWheel gets the caller's own variable and may change
    // it.
    float negated = -distance;
    return onWheel(where, negated, buttons);
  }
  return onWheel(where, distance, buttons);
}

bool CView::onWheel(const ViewPoint&, float&, MouseButtons&) { return false; }

bool CView::onDrop(CDragContainer*, const ViewPoint&) { return false; }
void CView::onDragEnter(CDragContainer*, const ViewPoint&) {}
void CView::onDragLeave(CDragContainer*, const ViewPoint&) {}
void CView::onDragMove(CDragContainer*, const ViewPoint&) {}

int32_t CView::onKeyDown(KeyRecord&) { return kKeyNotHandled; }
int32_t CView::onKeyUp(KeyRecord&) { return kKeyNotHandled; }

void CView::setViewSize(const ViewRect& r, bool invalidate) {
  if (invalidate && frame_ != nullptr) {
    ViewRect old;
    getVisibleSize(old);
    // The old area must be reported before viewSize_ changes, otherwise the place the view leaves
    // would not be redrawn.
    reportRectToFrame(old);
  }
  // mouseArea_ is not changed here, so hitTest goes on using the previous area until that is set
  // separately.
  viewSize_ = r;
  if (invalidate) setDirty(true);
}

// A container parent does the clipping, otherwise the frame does. With neither, the result is an
// empty rectangle at the origin, whatever the view's size.
ViewRect& CView::getVisibleSize(ViewRect& out) const {
  out = viewSize_;
  if (parent_ != nullptr && parent_->isTypeOf("CViewContainer"))
    static_cast<CViewContainer*>(parent_)->clipChildRect(out, viewSize_);
  else if (frame_ != nullptr)
    frame_->clipChildRect(out, viewSize_);
  else
    out = ViewRect(0, 0, 0, 0);
  return out;
}

// The view adds no offset of its own: its coordinates are those of its container, which does the
// conversion. Without a container parent, p comes back unchanged.
ViewPoint& CView::frameToLocal(ViewPoint& p) const {
  if (parent_ != nullptr && parent_->isTypeOf("CViewContainer")) return parent_->frameToLocal(p);
  return p;
}

ViewPoint& CView::localToFrame(ViewPoint& p) const {
  if (parent_ != nullptr && parent_->isTypeOf("CViewContainer")) return parent_->localToFrame(p);
  return p;
}

// The view takes its own reference and the caller keeps theirs. Null removes the background.
void CView::setBackground(CBitmap* background) {
  if (background_ != nullptr) background_->release();
  background_ = background;
  if (background_ != nullptr) background_->retain();
  setDirty(true);
}

bool CView::removed(CView*) {
  if (!isAttached_) return false;
  // The frame is told first, while the view still has its parent and frame links.
  if (frame_ != nullptr) frame_->onViewRemoved(this);
  parent_ = nullptr;
  setFrame(nullptr);
  isAttached_ = false;
  return true;
}

bool CView::attached(CView* parent) {
  if (isAttached_) return false;
  parent_ = parent;
  // The frame is taken from the parent at this moment, so a parent that has no frame yet leaves
  // this view without one too.
  setFrame(parent != nullptr ? parent->getFrame() : nullptr);
  isAttached_ = true;
  return true;
}

void CView::setFrame(CFrame* frame) {
  if (static_cast<CView*>(frame) == this) {
    frame_ = frame;
    return;
  }
  // The new frame is retained before the old one is released, so setting the same frame again
  // cannot drop its last reference.
  if (frame != nullptr) frame->retain();
  if (frame_ != nullptr && static_cast<CView*>(frame_) != this) frame_->release();
  frame_ = frame;
}

EditorBase* CView::getEditor() const { return frame_ != nullptr ? frame_->getEditor() : nullptr; }

bool CView::isTypeOf(const char* name) const { return name != nullptr && std::strcmp(name, "CView") == 0; }

// A view without a parent answers with its own flag alone. Otherwise the view and its ancestors
// must be visible, and each must lie at least partly inside its direct parent.
bool CView::isEffectivelyVisible() const {
  if (parent_ == nullptr) return isVisible();
  if (!isVisible()) return false;
  const ViewRect& ps = parent_->viewSize_;
  ViewRect r = viewSize_;
  // Children are placed relative to their parent's top left corner, so the parent's rectangle is
  // moved to the origin: a parent from 100 to 300 across gives 0 to 200, and a child from 210 to
  // 250 ends up empty.
  r.bound(ViewRect(0, 0, ps.right - ps.left, ps.bottom - ps.top));
  if (r.isEmpty()) return false;
  return parent_->isEffectivelyVisible();
}

}  // namespace Gui
