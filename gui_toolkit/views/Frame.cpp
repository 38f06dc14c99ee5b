/*
 * Collects the areas that views report as changed, redraws them into one offscreen bitmap and
 * tells the window which parts to show again, while routing mouse, wheel and key events into the
 * view tree. Marks go in through addDirtyRect or setDirty; presentIfDue or idle asks the platform
 * frame to update, and draw takes the marks over under the list lock, draws without it and hands
 * the result to invalidateDrawn. The list, its two atomic flags and that lock are the only state
 * meant for several threads. The modal, focus and pressed views are plain pointers that must be
 * dropped when a view leaves the tree.
 */
#include "gui_toolkit/views/Frame.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>

#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/OSBitmap.h"
#include "gui_toolkit/views/EditorBase.h"

namespace Gui {

namespace {
// One guard for all frames: a focus change made from inside a looseFocus
// handler is ignored.
std::atomic<bool> gFocusGuard{false};

// Truncates to whole pixels, so 300.7 gives 300. Zero, negative, NaN and too large values all give
// 0, because the cast is undefined for values uint32_t cannot hold.
uint32_t ToDimension(double v) { return v > 0 && v < 4294967295.0 ? uint32_t(v) : 0; }

// Reports no surface while graphics_ is still null, which is the case until the constructor has
// made it.
bool LendFrameSurface(CFrame* frame, CDrawContext::FrameSurface& out) {
  out = frame->getFrameSurface();
  return out.graphics != nullptr;
}
}  // namespace

// ---------------------------------------------------------------- CDirtyRectHelper

CDirtyRectHelper::CDirtyRectHelper(int32_t capacity)
    : rects_(new ViewRect[size_t(capacity > 0 ? capacity : 1)]()), capacity_(capacity > 0 ? capacity : 1) {}

CDirtyRectHelper::~CDirtyRectHelper() { delete[] rects_; }

// The silent drop is harmless to addDirtyRect, which tests for a full list first and marks the
// whole frame instead.
void CDirtyRectHelper::add(const ViewRect& r) {
  if (count_ < capacity_) rects_[count_++] = r;
}

// The new array is allocated before the old one is deleted, so a throwing allocation leaves the
// list intact. Old entries are not carried over, since the copy overwrites them. The frame's lists
// share one capacity, so the copy made under the list lock allocates nothing.
void CDirtyRectHelper::copyFrom(const CDirtyRectHelper& other) {
  if (other.capacity_ > capacity_) {
    auto* grown = new ViewRect[size_t(other.capacity_)]();
    delete[] rects_;
    rects_ = grown;
    capacity_ = other.capacity_;
  }
  for (int32_t i = 0; i < other.count_; ++i) rects_[i] = other.rects_[i];
  count_ = other.count_;
}

ViewRect CDirtyRectHelper::at(int32_t i) const { return i >= 0 && i < count_ ? rects_[i] : ViewRect(); }

// ---------------------------------------------------------------- CFrame

CFrame::CFrame(const ViewRect& size, void* systemWindow, EditorBase* editor)
    : CViewContainer(size, nullptr, nullptr),
      systemWindow_(systemWindow),
      editor_(editor),
      dirtyList_(new CDirtyRectHelper()),
      renderList_(new CDirtyRectHelper()),
      presentList_(new CDirtyRectHelper()) {
  // Must come before anything that can report a dirty area, because addDirtyRect and setDirty take
  // this lock.
  lock_.init(Core::LockRank::kFrame);
  CDrawContext::SetFrameSurfaceProvider(&LendFrameSurface);
  isAttached_ = true;
  setFrame(this);
  // Needed before the bitmap, because the platform frame is asked below whether it lends its
  // pixels.
  platformFrame_ = CreatePlatformFrame(this, size, systemWindow);
  bitmap_ = new CPlatformBitmap();
  // An empty or invalid size still gets a bitmap of 1 by 1, so the drawing code has a buffer to
  // attach to.
  const uint32_t width = std::max(ToDimension(size.right - size.left), 1u);
  const uint32_t height = std::max(ToDimension(size.bottom - size.top), 1u);
  // Drawn straight into the window's picture where the window lends it:
  // then a present copies nothing on our side.
  const PixelBuffer lent = platformFrame_ != nullptr ? platformFrame_->lendPixels(width, height) : PixelBuffer();
  // Lent memory is used only when its size matches exactly; a mismatch or a failed adopt falls
  // back to a bitmap of our own.
  if (!(lent.isUsable() && lent.width == width && lent.height == height && bitmap_->adopt(lent)))
    bitmap_->create(width, height);
  graphics_ = new Graphics2D();
  const PixelBuffer pixels = bitmap_->topDownBuffer();
  // Graphics2D now works on the bitmap's memory directly, so it has to be deleted before that
  // memory is freed or given back.
  graphics_->attach(pixels.pixels, pixels.width, pixels.height, pixels.stride);
  // Makes the first pass draw the whole frame, as the bitmap holds no drawn views yet.
  dirty_.store(true, std::memory_order_release);
}

CFrame::~CFrame() {
  // The modal view is taken out without a release, so the removeAll(true) below cannot release a
  // view that setModalView's caller still owns.
  if (modalView_ != nullptr) {
    CView* modal = modalView_;
    modalView_ = nullptr;
    CViewContainer::removeView(modal, false);
  }
  if (platformFrame_ != nullptr) platformFrame_->setMouseCursor(kCursorDefault);
  modalView_ = nullptr;
  focusView_ = nullptr;
  mouseOverView_ = nullptr;
  // Children go while the bitmap, platform frame, lists and lock still exist, since a view being
  // removed may still call back into the frame.
  CViewContainer::removeAll(true);
  // The bitmap may show the platform frame's memory: it goes first.
  delete graphics_;
  graphics_ = nullptr;
  if (bitmap_ != nullptr) bitmap_->free();
  delete bitmap_;
  bitmap_ = nullptr;
  if (platformFrame_ != nullptr) platformFrame_->release();
  platformFrame_ = nullptr;
  delete dirtyList_;
  delete renderList_;
  delete presentList_;
  // Comes after the children and the platform frame are gone, as either could still mark something
  // dirty and take the lock.
  lock_.destroy();
  // The container part finds no children left; the frame is its own frame
  // and is not released by the view part.
}

// With 64 rectangles listed, the next call sets dirty_ even if its rectangle lies inside a listed
// one. listed_ needs no update on that path, because a full list has already set it.
void CFrame::addDirtyRect(const ViewRect& rect) {
  Core::ScopedLock guard(lock_);
  if (dirtyList_->count() >= CDirtyRectHelper::kDefaultCapacity) {
    dirty_.store(true, std::memory_order_release);
    return;
  }
  // Only one direction is tested: with (0,0,100,100) listed, (10,10,20,20) is dropped, but in the
  // opposite order both stay listed.
  for (int32_t i = 0, n = dirtyList_->count(); i < n; ++i) {
    const ViewRect e = dirtyList_->at(i);
    if (e.left <= rect.left && e.top <= rect.top && e.right >= rect.right && e.bottom >= rect.bottom) return;
  }
  dirtyList_->add(rect);
  // Set under the lock together with the list, so that needsRender can read it without locking.
  listed_.store(true, std::memory_order_release);
}

// Adds the origin of each ancestor below the frame. With the parent at (10,20) inside a container
// at (100,50), (0,0,5,5) becomes (110,70,115,75). A null view or a direct child of the frame
// leaves rect unchanged.
void CFrame::localRectToFrame(const CView* view, ViewRect& rect) const {
  const CView* p = view != nullptr ? view->getParentView() : nullptr;
  while (p != nullptr && p != this) {
    rect.offset(p->getViewSize().getTopLeft());
    p = p->getParentView();
  }
}

// Passing false clears only the whole-frame mark; listed rectangles stay and are still drawn by
// the next pass.
void CFrame::setDirty(bool dirty) {
  Core::ScopedLock guard(lock_);
  dirty_.store(dirty, std::memory_order_release);
}

// Answers from the container's state, not from dirty_. For the frame's own marks use needsRender
// or isFrameDirtyFlagSet.
bool CFrame::isDirty() const { return CViewContainer::isDirty(); }

bool CFrame::isFrameDirtyFlagSet() const {
  Core::ScopedLock guard(lock_);
  return dirty_.load(std::memory_order_acquire);
}

int32_t CFrame::getDirtyRectCount() const {
  Core::ScopedLock guard(lock_);
  return dirtyList_->count();
}

// The list may change between getDirtyRectCount and this call, as each locks separately; an index
// that is no longer valid gives an empty rectangle.
ViewRect CFrame::getDirtyRect(int32_t index) const {
  Core::ScopedLock guard(lock_);
  return dirtyList_->at(index);
}

void CFrame::draw(CDrawContext* context) {
  if (context == nullptr) return;
  // The Graphics2D outlives each context, so an alpha left over from earlier drawing would
  // otherwise fade this pass.
  if (Graphics2D* g = context->getGraphics()) g->setMasterAlpha(1.0);
  bool whole = false;
  {
    // Only the hand-over of the list happens under the lock; marking dirty
    // from other threads never waits for the drawing below.
    Core::ScopedLock guard(lock_);
    if (dirty_.load(std::memory_order_acquire)) {
      // Cleared before the drawing starts, so a mark set while views draw survives for the next
      // pass. The listed rectangles can go too, as the whole draw covers them.
      dirty_.store(false, std::memory_order_release);
      dirtyList_->clear();
      renderList_->clear();
      whole = true;
    } else {
      renderList_->copyFrom(*dirtyList_);
      dirtyList_->clear();
    }
    // Reset in the same locked section that empties the list; a later addDirtyRect sets it again,
    // so no mark is lost between the two.
    listed_.store(false, std::memory_order_release);
  }
  presentList_->clear();
  if (whole) {
    drawOneRect(context, viewSize_);
    presentList_->add(viewSize_);
  } else {
    for (int32_t i = 0, n = renderList_->count(); i < n; ++i) {
      const ViewRect r = renderList_->at(i);
      drawOneRect(context, r);
      // What the window gets: inside the frame, overlapping rectangles
      // joined (each drawn pixel travels once).
      ViewRect shown = r;
      shown.bound(viewSize_);
      // A rectangle wholly outside the frame has nothing to show in the window.
      if (!(shown.getWidth() > 0 && shown.getHeight() > 0)) continue;
      // Rectangles that merely share an edge are not joined, because the comparisons are strict.
      for (int32_t k = 0; k < presentList_->count();) {
        const ViewRect e = presentList_->at(k);
        if (e.left < shown.right && shown.left < e.right && e.top < shown.bottom && shown.top < e.bottom) {
          shown = ViewRect(std::min(e.left, shown.left), std::min(e.top, shown.top), std::max(e.right, shown.right),
                           std::max(e.bottom, shown.bottom));
          presentList_->removeAt(k);
          // Starts over because the grown rectangle may now reach entries already passed. With
          // (20,0,30,5) and (0,6,25,10) listed, (0,0,5,8) misses the first and joins the second
          // into (0,0,25,10), which then overlaps the first and ends as (0,0,30,10). Each restart
          // removes an entry, so the loop ends.
          k = 0;
        } else {
          ++k;
        }
      }
      presentList_->add(shown);
    }
  }
  // Views are finished with the bitmap here; only then is the window told to show it.
  context->resetClipRect();
  invalidateDrawn();
}

void CFrame::invalidateDrawn() {
  const int32_t n = presentList_->count();
  // A pass whose rectangles all lay outside the frame is not counted as a present.
  if (n == 0) return;
  double pixels = 0.0;
  // The areas can simply be summed, because draw leaves no overlapping rectangles in presentList_.
  for (int32_t i = 0; i < n; ++i) pixels += presentList_->at(i).getWidth() * presentList_->at(i).getHeight();
  presents_.fetch_add(1, std::memory_order_relaxed);
  // A separate load and store is enough, since only the render pass writes this total; the atomic
  // serves readers on other threads.
  drawnPixels_.store(drawnPixels_.load(std::memory_order_relaxed) + pixels, std::memory_order_relaxed);
  for (int32_t i = 0; i < n; ++i) invalidRect(presentList_->at(i));
}

void CFrame::drawOneRect(CDrawContext* context, const ViewRect& r) {
  // Holds the context for the whole call, so the clip can be restored even if a view gives up its
  // own reference while drawing.
  context->retain();
  const ViewRect saved = context->getClipRect();
  ViewRect clip = r;
  // Narrows to the caller's clip as well, so drawing never reaches outside what the context
  // already allowed.
  clip.bound(saved);
  context->setClipRect(clip);
  if (r.getWidth() > 0 && r.getHeight() > 0) {
    // An adopted bitmap is the platform frame's own memory, so the platform frame hears which area
    // will change before any view writes to it.
    if (platformFrame_ != nullptr && bitmap_->adopted()) platformFrame_->aboutToDraw(clip);
    ViewRect area = r;
    // Converts from frame coordinates to ones relative to the frame's own origin; with the origin
    // at (0,0) nothing moves.
    area.offset(ViewPoint(-viewSize_.left, -viewSize_.top));
    // The container's drawing without its dirty bookkeeping: the frame's
    // flag belongs to the list lock.
    drawArea(context, area);
  }
  context->setClipRect(saved);
  context->release();
}

void CFrame::drawRect(CDrawContext* context, const ViewRect& rect) {
  if (context != nullptr) drawOneRect(context, rect);
}

void CFrame::idle() {
  // Asks for visibility last, so an idle tick with nothing dirty costs just the flag reads. The
  // pacer is neither asked nor advanced here.
  if (platformFrame_ != nullptr && needsRender() && platformFrame_->isShowing()) platformFrame_->update();
}

bool CFrame::needsRender() const {
  return listed_.load(std::memory_order_acquire) || dirty_.load(std::memory_order_acquire);
}

bool CFrame::windowShowing() { return platformFrame_ == nullptr || platformFrame_->isShowing(); }

int64_t CFrame::nowMicroseconds() {
  if (clock_ != nullptr) return clock_->nowMicroseconds();
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool CFrame::presentIfDue() {
  if (platformFrame_ == nullptr || !needsRender()) return false;
  const int64_t now = nowMicroseconds();
  // With the default interval, a first present at 1000 books 17667. One at 18000 is on time and
  // books 34334, while one at 40000 instead would start a new grid and book 56667.
  if (!pacer_.due(now)) return false;
  // A window nobody can see gets nothing drawn; the dirty marks wait, and
  // the platform frame marks the whole frame when the window is seen again.
  if (!platformFrame_->isShowing()) return false;
  // Books the slot before rendering and with the time read above, so a slow update does not shift
  // the grid.
  pacer_.presented(now);
  platformFrame_->update();
  return true;
}

CDrawContext::FrameSurface CFrame::getFrameSurface() const {
  CDrawContext::FrameSurface surface;
  surface.viewSize = viewSize_;
  surface.graphics = graphics_;
  surface.bitmap = bitmap_;
  ViewRect window;
  // Without a platform frame, or when it cannot tell its size, globalOffset keeps its default.
  if (platformFrame_ != nullptr && platformFrame_->getSize(window)) surface.globalOffset = window.getTopLeft();
  return surface;
}

CDrawContext* CFrame::makeDrawContext() { return new CDrawContext(this, getFrameSurface(), nullptr, nullptr); }

void CFrame::renderWithNewContext() {
  CDrawContext* context = makeDrawContext();
  draw(context);
  // Gives back the single reference that makeDrawContext returned.
  context->release();
}

void CFrame::invalidRect(ViewRect rect) {
  if (platformFrame_ != nullptr) platformFrame_->invalidRect(rect);
}

void CFrame::invalidateAll() {
  // The window call is made before the lock is taken, so platform code does not run under the list
  // lock.
  invalidRect(viewSize_);
  Core::ScopedLock guard(lock_);
  // Takes back the whole-frame mark, because this call shows the bitmap as it is; listed
  // rectangles remain for the next pass.
  dirty_.store(false, std::memory_order_release);
}

void CFrame::setViewSize(const ViewRect& rect, bool invalidate) {
  // Resizes the window while viewSize_ still has the old origin; the container then takes over the
  // new rectangle.
  setSize(rect.getWidth(), rect.getHeight());
  CViewContainer::setViewSize(rect, invalidate);
}

bool CFrame::setSize(double width, double height) {
  if (platformFrame_ == nullptr) return false;
  const ViewRect window(viewSize_.left, viewSize_.top, viewSize_.left + width, viewSize_.top + height);
  const bool ok = platformFrame_->setSize(window);
  // Passes the unchanged view size just to mark the frame, and does so even when the platform
  // frame refused the new window size.
  CViewContainer::setViewSize(viewSize_, true);
  return ok;
}

bool CFrame::getPosition(double& x, double& y) const {
  ViewPoint p;
  if (platformFrame_ == nullptr || !platformFrame_->getPosition(p)) {
    // Failure still writes both outputs, so callers that ignore the result read 0 and not an old
    // value.
    x = y = 0;
    return false;
  }
  x = p.x;
  y = p.y;
  return true;
}

bool CFrame::getSize(ViewRect& out) const { return getPlatformSize(out); }

bool CFrame::getPlatformSize(ViewRect& out) const { return platformFrame_ != nullptr && platformFrame_->getSize(out); }

ViewPoint& CFrame::windowToFramePoint(ViewPoint& out, ViewPoint& in) const {
  if (editor_ != nullptr) return editor_->toFramePoint(out, in);
  out = in;
  return out;
}

uint32_t CFrame::getTicks() const { return GetTickCountMs(); }

// ---------------------------------------------------------------- input

int32_t CFrame::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  MouseButtons b = buttons;
  // Replaces the whole mask, so other modifier bits are dropped too. It works on a copy, and the
  // caller's buttons stay as they were.
  if ((b & kLButton) && (b & kControl)) b = kMButton;
  lastMouseLocation_ = where;
  lastMouseButtons_ = b;
  mouseDownView_ = nullptr;
  if (focusView_ != nullptr) {
    // Converts a copy, because where must stay in frame coordinates for the views handled below.
    ViewPoint p = where;
    focusView_->frameToLocal(p);
    // Focus is dropped before the click is delivered, so the old view's looseFocus runs before the
    // clicked view reacts.
    if (!focusView_->hitTest(p, b)) setFocusView(nullptr);
  }
  if (modalView_ != nullptr) {
    // A modal view is a direct child, so where needs no conversion. If it declines the click, no
    // other view is offered it.
    if (modalView_->hitTest(where, b) && modalView_->onMouseDown(where, b) == kMouseDownHandled) {
      mouseDownView_ = modalView_;
      return kMouseDownHandled;
    }
    return kMouseDownNotHandled;
  }
  return CViewContainer::onMouseDown(where, b);
}

int32_t CFrame::onMouseUp(ViewPoint& where, MouseButtons& buttons) {
  lastMouseLocation_ = where;
  lastMouseButtons_ = buttons;
  if (mouseDownView_ != nullptr) {
    ViewPoint p = where;
    mouseDownView_->frameToLocal(p);
    const ViewRect& s = mouseDownView_->getViewSize();
    // Released outside the pressed view: that view hears the mouse has left before the container
    // handles the release. All four edges count as inside, so in a view from 0 to 100 a release at
    // 100 sends no exit.
    if (!(s.left <= p.x && p.x <= s.right && s.top <= p.y && p.y <= s.bottom))
      mouseDownView_->onMouseExited(p, buttons);
  }
  return CViewContainer::onMouseUp(where, buttons);
}

int32_t CFrame::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  lastMouseLocation_ = where;
  lastMouseButtons_ = buttons;
  if (modalView_ != nullptr) return modalView_->onMouseMoved(where, buttons);
  return CViewContainer::onMouseMoved(where, buttons);
}

int32_t CFrame::onMouseExited(ViewPoint& where, MouseButtons& buttons) {
  if (mouseOverView_ != nullptr) {
    CView* over = mouseOverView_;
    // Cleared before the call, so a handler that gets back into the frame does not find the view
    // still marked as hovered.
    mouseOverView_ = nullptr;
    over->onMouseExited(where, buttons);
  }
  return 1;
}

bool CFrame::onWheelAxis(const ViewPoint& where, const int32_t&, float& distance, MouseButtons& buttons) {
  lastMouseLocation_ = where;
  lastMouseButtons_ = buttons;
  // The checks short-circuit, so onWheel runs only for a visible, enabled view under the mouse
  // that accepts mouse input.
  auto takes = [&](CView* v) {
    return v->isEffectivelyVisible() && v->getMouseEnabled() && v->hitTest(where, buttons) && v->getEnabled() &&
           v->onWheel(where, distance, buttons);
  };
  if (modalView_ != nullptr) {
    if (!takes(modalView_)) return false;
    if (mouseDownView_ == nullptr) mouseDownView_ = modalView_;
    return true;
  }
  for (size_t k = children_.size(); k-- > 0;) {
    // A wheel handler may remove views, so the index is checked against the current size before
    // each access.
    if (k >= children_.size()) continue;
    CView* child = children_[k];
    if (takes(child)) {
      if (mouseDownView_ == nullptr) mouseDownView_ = child;
      return true;
    }
  }
  return false;
}

// Keys go to the focus view, the modal view, then the container, and the first to handle one ends
// the search. Tab moves the focus only if none of them took it, so a view can use Tab itself.
int32_t CFrame::onKeyDown(KeyRecord& key) {
  if (focusView_ != nullptr) {
    const int32_t r = focusView_->onKeyDown(key);
    if (r != kKeyNotHandled) return r;
  }
  if (modalView_ != nullptr) {
    const int32_t r = modalView_->onKeyDown(key);
    if (r != kKeyNotHandled) return r;
  }
  const int32_t r = CViewContainer::onKeyDown(key);
  if (r != kKeyNotHandled) return r;
  if (key.virt == VKEY_TAB)
    return advanceFocus(focusView_, (key.modifier & kKeyModifierShift) != 0) ? kKeyHandled : kKeyNotHandled;
  return kKeyNotHandled;
}

// Unlike onKeyDown, a release stops at the modal view; the container is not asked and Tab has no
// effect.
int32_t CFrame::onKeyUp(KeyRecord& key) {
  if (focusView_ != nullptr) {
    const int32_t r = focusView_->onKeyUp(key);
    if (r != kKeyNotHandled) return r;
  }
  if (modalView_ != nullptr) return modalView_->onKeyUp(key);
  return kKeyNotHandled;
}

ViewPoint& CFrame::getMouseLocation(ViewPoint& out) const {
  out = lastMouseLocation_;
  return out;
}

bool CFrame::getCurrentMouseLocation(ViewPoint& out) const {
  out = lastMouseLocation_;
  return true;
}

MouseButtons CFrame::getCurrentMouseButtons() const {
  MouseButtons b = 0;
  // Live buttons are preferred because the stored ones date from the last event, and after a
  // control+left press they hold the middle button.
  if (platformFrame_ != nullptr && platformFrame_->getCurrentMouseButtons(b)) return b;
  return lastMouseButtons_;
}

void CFrame::setCursor(int32_t cursor) {
  if (platformFrame_ != nullptr) platformFrame_->setMouseCursor(cursor);
}

// ---------------------------------------------------------------- focus and modal view

bool CFrame::setModalView(CView* view) {
  if (view != nullptr) {
    // Only one modal view at a time, and only one that is not attached yet, since it is about to
    // become a child of this frame.
    if (modalView_ != nullptr || view->isAttached()) return false;
    modalView_ = view;
    mouseDownView_ = view;
    return addView(view);
  }
  if (modalView_ != nullptr) {
    CView* modal = modalView_;
    modalView_ = nullptr;
    // Removed without a release, so the view remains the caller's to reuse or release.
    CViewContainer::removeView(modal, false);
  }
  return true;
}

void CFrame::setFocusView(CView* view) {
  // The guard is shared by all frames, so while a looseFocus handler runs, a focus change in
  // another frame is ignored as well.
  if (view == focusView_ || gFocusGuard.load(std::memory_order_relaxed)) return;
  gFocusGuard.store(true, std::memory_order_relaxed);
  CView* old = focusView_;
  // Set before looseFocus is called, so a handler that asks for the focus view gets the new one.
  focusView_ = view;
  if (view != nullptr && view->wantsFocus()) view->setDirty(true);
  if (old != nullptr) {
    if (old->wantsFocus()) old->setDirty(true);
    old->looseFocus();
  }
  gFocusGuard.store(false, std::memory_order_relaxed);
}

bool CFrame::advanceFocus(CView* from, bool reverse) {
  if (modalView_ != nullptr) {
    // The type test makes the static_cast below valid; a modal view that is no container is itself
    // the only focus stop.
    if (modalView_->isTypeOf("CViewContainer"))
      return static_cast<CViewContainer*>(modalView_)->advanceFocus(from, reverse);
    if (from == modalView_) return false;
    setFocusView(modalView_);
    return true;
  }
  if (from == nullptr) {
    from = focusView_;
    if (from == nullptr) return CViewContainer::advanceFocus(nullptr, reverse);
  }
  // For a direct child, the container's own walk decides. When it finds no further view, the focus
  // is cleared and false tells the caller that the walk ended.
  if (isChild(from)) {
    if (!CViewContainer::advanceFocus(from, reverse)) {
      setFocusView(nullptr);
      return false;
    }
    return true;
  }
  // Climb to the frame; at the frame itself the walk continues after the
  // top-level ancestor and clears the focus when nothing follows.
  CView* current = from;
  CView* p = from->getParentView();
  while (p != nullptr && p->isTypeOf("CViewContainer")) {
    // Each level continues after the child the climb came from. When p is the frame, the virtual
    // call re-enters this method with a direct child and takes the branch above.
    if (static_cast<CViewContainer*>(p)->advanceFocus(current, reverse)) return true;
    current = p;
    p = p->getParentView();
  }
  return CViewContainer::advanceFocus(from, reverse);
}

// Only compares pointers and never calls the view, so it also works for one being destroyed. A
// focus view dropped this way gets no looseFocus.
void CFrame::onViewRemoved(CView* view) {
  if (mouseOverView_ == view) mouseOverView_ = nullptr;
  if (mouseDownView_ == view) mouseDownView_ = nullptr;
  if (focusView_ == view) focusView_ = nullptr;
  if (modalView_ == view) modalView_ = nullptr;
}

bool CFrame::removeView(CView* view, const bool& withRelease) {
  if (view != nullptr && view == modalView_) modalView_ = nullptr;
  return CViewContainer::removeView(view, withRelease);
}

bool CFrame::removeAll(const bool& withRelease) {
  // Cleared before the views go, so that a callback during the removal cannot reach a view already
  // released.
  modalView_ = nullptr;
  focusView_ = nullptr;
  mouseOverView_ = nullptr;
  return CViewContainer::removeAll(withRelease);
}

// ---------------------------------------------------------------- editor pass-through

void CFrame::beginEdit(Framework::IPluginParameter* parameter) {
  if (editor_ != nullptr && parameter != nullptr) editor_->beginEdit(parameter);
}

void CFrame::endEdit(Framework::IPluginParameter* parameter) {
  if (editor_ != nullptr && parameter != nullptr) editor_->endEdit(parameter);
}

void CFrame::automate(Framework::IPluginParameter* parameter) {
  if (editor_ != nullptr && parameter != nullptr) editor_->automate(parameter);
}

void CFrame::showHint(const char* text) {
  if (editor_ != nullptr) editor_->showHint(text);
}

int CFrame::notify(CView* sender, const char* message) {
  const int result = CViewContainer::notify(sender, message);
  // A result of 1 from the container ends the matter; for any other value the editor's answer
  // replaces it.
  if (result != 1 && editor_ != nullptr) return editor_->notify(sender, message);
  return result;
}

IOSOptionMenu* CFrame::createOptionMenu() {
  return platformFrame_ != nullptr ? platformFrame_->createOptionMenu(this) : nullptr;
}

IOSTextEdit* CFrame::createTextEdit(ITextEditCallback* callback, CView* control) {
  return platformFrame_ != nullptr ? platformFrame_->createTextEdit(this, callback, control) : nullptr;
}

bool CFrame::isTypeOf(const char* name) const {
  // Accepts its own name and whatever the container accepts, so a frame also passes the
  // CViewContainer test that advanceFocus relies on.
  return name != nullptr && (std::strcmp(name, "CFrame") == 0 || CViewContainer::isTypeOf(name));
}

}  // namespace Gui
