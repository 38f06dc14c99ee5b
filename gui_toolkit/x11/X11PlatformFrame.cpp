/*
 * Joins a CFrame to its X11 window in both directions. Calls from the frame are converted to
 * window pixels where needed and passed to the FrameWindow; events from the window arrive through
 * the window... methods, have their points turned into frame coordinates by toFrame, and go on to
 * the frame. Either side may be absent: without a window most requests answer false or null, and
 * without a frame input is dropped. Drags share one data source and at most one container, which
 * endDrag gives up.
 */
#include "gui_toolkit/x11/X11PlatformFrame.h"

#include <algorithm>
#include <cmath>

#include "gui_toolkit/views/DragContainer.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/OptionMenu.h"
#include "gui_toolkit/views/EditorBase.h"
#include "gui_toolkit/x11/X11PopupMenu.h"
#include "gui_toolkit/x11/X11TextEdit.h"
#include "gui_toolkit/x11/X11Connection.h"
#include "platform/ModalWait.h"
#include "plugin_framework/IdleList.h"

namespace Gui {
namespace {

class X11Factory final : public IPlatformFrameFactory {
 public:
  // An object comes back even when no window could be opened; its methods check window_ for that.
  IFrame* createPlatformFrame(CFrame* frame, const ViewRect& size, void* systemWindow) override {
    return new CFrameX11(frame, size, systemWindow);
  }
};

// The native pop-up of one option menu: built from the menu and its
// submenus, shown under the control, the choice mapped back.
class COptionMenuX11 final : public IOSOptionMenu {
 public:
  explicit COptionMenuX11(CFrameX11& platform) : platform_(platform) {}
  void popup(OptionMenuResult& result, COptionMenu* menu) override {
    // Cleared first, so that a missing menu, a missing anchor or a cancelled pop-up leaves the
    // caller a default result.
    result = OptionMenuResult();
    ViewPoint anchor;
    if (menu == nullptr || !menu->popupAnchor(anchor)) return;
    // The same native menu must serve both calls, because the command number is resolved against
    // the menu it was chosen from.
    const NativeMenu native = BuildNativeMenu(menu);
    const int32_t command = platform_.runMenu(native, anchor);
    if (command >= 0) result = ResolveNativeCommand(native, command);
  }

 private:
  // Held by reference: the platform frame must outlive this menu.
  CFrameX11& platform_;
};

int toPixels(double v) {
  // Only NaN differs from itself. It would pass through the clamp, and converting it to int is
  // undefined. Other values are cut to whole pixels with a minimum of 1: 0.4 gives 1, 2.9 gives 2.
  if (!(v == v)) return 1;
  return int(std::clamp(v, 1.0, double(kMaxSurfaceDimension)));
}

// Dialogs and boxes are transient for the host's top-level window, found
// from the window the editor was opened in on a connection of its own (the
// resolver may be called from any thread).
uint64_t TopLevelOwner(uint64_t window) {
  std::unique_ptr<X11::Connection> c = X11::Connection::open();
  if (!c) return window;
  const X11::WindowId top = c->topLevelOf(X11::WindowId(window));
  // When no top-level window is found, the window passed in serves as the owner itself.
  return top != 0 ? uint64_t(top) : window;
}

}  // namespace

// The factory is static because only its address is registered; it stays valid after this returns,
// and a second call registers the same object again.
void InstallX11PlatformFrameFactory() {
  static X11Factory factory;
  SetPlatformFrameFactory(&factory);
  Platform::SetDialogOwnerResolver(&TopLevelOwner);
}

CFrameX11::CFrameX11(CFrame* frame, const ViewRect& size, void* systemWindow) : frame_(frame) {
  // The window in window pixels: the editor's size (its GUI scale applied).
  int width = toPixels(size.right - size.left), height = toPixels(size.bottom - size.top);
  // The editor's own size wins over the rectangle, but only when both sides are positive;
  // otherwise the rectangle's size stands.
  if (frame != nullptr && frame->getEditor() != nullptr) {
    int32_t w = 0, h = 0;
    if (frame->getEditor()->getSize(w, h) && w > 0 && h > 0) {
      width = w;
      height = h;
    }
  }
  window_ = X11::FrameWindow::create(systemWindow, width, height, this);
}

// The order matters. The drag container reads through dropSource_, so it is released while that
// still exists, and the window loses its client pointer before it is destroyed, so it cannot call
// back into this half-destroyed object.
CFrameX11::~CFrameX11() {
  endDrag();
  if (window_) window_->detachClient();
  window_.reset();
}

// Event positions pass through here before the frame sees them; without a frame the point stays in
// window pixels.
ViewPoint CFrameX11::toFrame(ViewPoint p) const {
  if (frame_ == nullptr) return p;
  ViewPoint out;
  frame_->windowToFramePoint(out, p);
  return out;
}

bool CFrameX11::getPosition(ViewPoint& out) {
  int x = 0, y = 0;
  if (!window_ || !window_->getPosition(x, y)) return false;
  out = ViewPoint(x, y);
  return true;
}

bool CFrameX11::setSize(const ViewRect& r) {
  if (!window_) return false;
  if (!window_->setSize(toPixels(r.right - r.left), toPixels(r.bottom - r.top))) return false;
  return invalidRect(r);
}

bool CFrameX11::getSize(ViewRect& out) {
  int w = 0, h = 0;
  if (!window_ || !window_->getSize(w, h)) return false;
  out = ViewRect(0, 0, w, h);
  return true;
}

bool CFrameX11::getCurrentMousePosition(ViewPoint& out) {
  ViewPoint p;
  if (!window_ || !window_->getCurrentMousePosition(p)) return false;
  out = toFrame(p);
  return true;
}

bool CFrameX11::getCurrentMouseButtons(MouseButtons& out) {
  // Set before the window is asked, so without a window the caller reads no buttons held.
  out = 0;
  return window_ && window_->getCurrentMouseButtons(out);
}

bool CFrameX11::setMouseCursor(int32_t cursor) {
  if (window_) window_->setCursor(cursor);
  return true;
}

bool CFrameX11::invalidRect(const ViewRect& r) {
  if (!window_) return false;
  // Both copies start as r, so without an editor to convert it the rectangle goes to the window
  // unchanged.
  ViewRect in = r, out = r;
  if (frame_ != nullptr && frame_->getEditor() != nullptr) frame_->getEditor()->toWindowRect(out, in);
  window_->invalidRect(out);
  return true;
}

IOSTextEdit* CFrameX11::createTextEdit(CFrame*, ITextEditCallback* callback, CView*) {
  if (!window_ || !window_->alive() || callback == nullptr) return nullptr;
  return new X11::TextEdit(*window_, callback);
}

IOSOptionMenu* CFrameX11::createOptionMenu(CFrame*) {
  if (!window_ || !window_->alive()) return nullptr;
  return new COptionMenuX11(*this);
}

void* CFrameX11::getSystemWindow() {
  // The window id travels in the pointer's value; the result is not an address and must not be
  // dereferenced.
  return window_ ? reinterpret_cast<void*>(static_cast<uintptr_t>(window_->window())) : nullptr;
}

void CFrameX11::takeKeyboardFocus() {
  if (window_) window_->focusWindow(window_->window());
}

void CFrameX11::update() {
  if (frame_ != nullptr) frame_->renderWithNewContext();
}

bool CFrameX11::isShowing() { return window_ && window_->showing(); }

PixelBuffer CFrameX11::lendPixels(uint32_t width, uint32_t height) {
  // Checked while still unsigned: a huge width could turn negative in the conversion to int below.
  if (!window_ || width > kMaxSurfaceDimension || height > kMaxSurfaceDimension) return {};
  return window_->lendPixels(int(width), int(height));
}

void CFrameX11::aboutToDraw(const ViewRect& r) {
  if (window_) window_->aboutToWrite(r);
}

void CFrameX11::windowShownAgain() {
  // The window paints nothing until it is invalidated again, so the whole frame is marked for
  // redrawing, not just a part.
  if (frame_ != nullptr) frame_->setDirty(true);
}

// Returns the chosen command, or -1 when there is no live window to show the menu on. The caller
// waits here until the menu closes, which is why the idle list is driven from the menu's options.
int32_t CFrameX11::runMenu(const NativeMenu& menu, const ViewPoint& screen) {
  if (!window_ || !window_->alive()) return -1;
  X11::PopupOptions options;
  // At least 1 ms, so an interval of zero or less never reaches the menu.
  options.idleIntervalMs = std::max<int>(1, Framework::IdleList::instance().getInterval());
  options.idle = [] { Framework::IdleList::instance().onTimer(); };
  // Keeps the conversion to int defined: NaN becomes 0 and 2.5e9 becomes 1000000.
  auto edge = [](double v) { return v == v ? int(std::clamp(v, -1e6, 1e6)) : 0; };
  return X11::PopupMenu::run(*window_, menu, edge(screen.x), edge(screen.y), options);
}

int32_t CFrameX11::windowMouseDown(ViewPoint where, MouseButtons buttons) {
  // Anything but 1 tells the window that the press is not tracked.
  if (frame_ == nullptr) return 2;
  ViewPoint p = toFrame(where);
  return frame_->onMouseDown(p, buttons);
}

void CFrameX11::windowMouseUp(ViewPoint where, MouseButtons buttons) {
  if (frame_ == nullptr) return;
  ViewPoint p = toFrame(where);
  frame_->onMouseUp(p, buttons);
}

void CFrameX11::windowMouseMoved(ViewPoint where, MouseButtons buttons) {
  if (frame_ == nullptr) return;
  ViewPoint p = toFrame(where);
  frame_->onMouseMoved(p, buttons);
}

void CFrameX11::windowMouseExited(ViewPoint where, MouseButtons buttons) {
  if (frame_ == nullptr) return;
  ViewPoint p = toFrame(where);
  frame_->onMouseExited(p, buttons);
}

void CFrameX11::windowWheel(ViewPoint where, float distance, MouseButtons buttons) {
  if (frame_ == nullptr) return;
  const ViewPoint p = toFrame(where);
  frame_->onWheel(p, distance, buttons);
}

bool CFrameX11::windowKeyDown(const KeyRecord& key) {
  if (frame_ == nullptr) return false;
  // The frame gets a copy, so the window's record stays unchanged. A result above 0 means a view
  // took the key; otherwise it can go on to the host.
  KeyRecord k = key;
  return frame_->onKeyDown(k) > 0;
}

bool CFrameX11::windowKeyUp(const KeyRecord& key) {
  if (frame_ == nullptr) return false;
  KeyRecord k = key;
  return frame_->onKeyUp(k) > 0;
}

IOSBitmap* CFrameX11::windowBitmap() { return frame_ != nullptr ? frame_->getOffscreenBitmap() : nullptr; }

// The drag's data as the drag container reads it.
class CFrameX11::DropSource final : public IDragDataSource {
 public:
  // Before the drop (X hands the data over only then) a text drag offers
  // an empty text, so that views see the kind of data; a file drag none.
  bool getText(std::string& text) override {
    if (items.type != 1) return false;
    text = items.items.empty() ? std::string() : items.items[0];
    return true;
  }
  int32_t getFileCount() override { return items.type == 0 ? int32_t(items.items.size()) : 0; }
  bool getFile(int32_t index, std::string& path) override {
    // The sign is tested before the cast, since -1 as size_t would be a huge index.
    if (items.type != 0 || index < 0 || size_t(index) >= items.items.size()) return false;
    path = items.items[size_t(index)];
    return true;
  }
  // Type -1, the default, makes this source offer neither text nor files.
  X11::DropItems items;
};

// Clearing the pointer makes repeated calls harmless; the destructor and each new drag rely on
// that.
void CFrameX11::endDrag() {
  if (drag_ != nullptr) drag_->release();
  drag_ = nullptr;
}

// Runs one drag through enter, moves and then leave or drop. The container keeps a pointer to
// dropSource_, so the items are replaced only after endDrag has let the previous container go.
bool CFrameX11::windowDrag(X11::DragPhase phase, const X11::DropItems* items, ViewPoint where) {
  if (frame_ == nullptr) return false;
  const ViewPoint p = toFrame(where);
  if (!dropSource_) dropSource_ = std::make_unique<DropSource>();
  switch (phase) {
    case X11::DragPhase::kEnter:
      // Ends a drag that was entered but never left or dropped, so its container is not leaked.
      endDrag();
      // X hands the data over only with the drop: until then the container
      // knows the kind of data but not the data.
      dropSource_->items = items != nullptr ? *items : X11::DropItems();
      drag_ = new CDragContainer(dropSource_.get());
      frame_->onDragEnter(drag_, p);
      return true;
    case X11::DragPhase::kMove:
      // A move without an earlier enter has no container and does not reach the frame.
      if (drag_ != nullptr) frame_->onDragMove(drag_, p);
      return true;
    case X11::DragPhase::kLeave:
      if (drag_ != nullptr) frame_->onDragLeave(drag_, p);
      endDrag();
      return false;
    case X11::DragPhase::kDrop: {
      // The container from kEnter was built before the data arrived, so the drop gets a new one
      // over the delivered items. The frame sees onDrop without an onDragLeave before it.
      endDrag();
      dropSource_->items = items != nullptr ? *items : X11::DropItems();
      drag_ = new CDragContainer(dropSource_.get());
      frame_->onDrop(drag_, p);
      endDrag();
      return true;
    }
  }
  return false;
}

}  // namespace Gui
