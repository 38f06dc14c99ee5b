/*
 * Draws and runs a modal pop-up menu in override-redirect windows of its own, one per open level.
 * PopupMenu::run puts a MenuRun on the stack; its loop dispatches the connection's events, each
 * LevelWindow hands pointer and key events back to the MenuRun, and that changes the hover, opens
 * or closes levels, or sets done_ and result_. Levels form a stack in open_, where each deeper one
 * belongs to an entry of the one before. Layout, drawing and hit testing share the boxes that
 * PopupMenu::layout computes, so they have to change together.
 */
#include "gui_toolkit/x11/X11PopupMenu.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/x11/X11Surface.h"

namespace Gui::X11 {
namespace {

// Pixel metrics shared by layout() and draw(). The tick and the submenu arrow are drawn at fixed
// offsets that fit a 20-pixel row and these margins, so a change here needs a look at draw() too.
constexpr int kItemHeight = 20;
constexpr int kSeparatorHeight = 9;
constexpr int kLeftMargin = 22;   // room for the check mark
constexpr int kRightMargin = 24;  // room for the submenu arrow
constexpr int kBorder = 1;
constexpr int kMinColumnWidth = 60;
constexpr double kFontSize = 12.0;
// The sleeps between attempts add up to at most 20 * 10 = 200 ms before the menu goes on
// ungrabbed.
constexpr int kGrabAttempts = 20;
constexpr int kGrabRetryMs = 10;

constexpr ColorRGBA kBack{242, 242, 242, 255};
constexpr ColorRGBA kFrameColour{120, 120, 120, 255};
constexpr ColorRGBA kText{20, 20, 20, 255};
constexpr ColorRGBA kGreyed{150, 150, 150, 255};
constexpr ColorRGBA kHoverBack{51, 153, 255, 255};
constexpr ColorRGBA kHoverText{255, 255, 255, 255};
constexpr ColorRGBA kSeparator{200, 200, 200, 255};

// Shared by all levels: a LevelWindow appends itself when built and erases itself when destroyed.
// Levels open and close at the deep end, which keeps the list in level order.
std::vector<WindowId>& openWindows() {
  static std::vector<WindowId> windows;
  return windows;
}

// A text measurer on a scratch surface (layout needs widths before any
// window exists).
Graphics2D& measurer() {
  // Built on first use and never deleted. The 4 by 4 pixel buffer (16 bytes a row) is static
  // because the graphics object keeps drawing access to it.
  static Graphics2D* g = [] {
    static uint8_t pixels[4 * 4 * 4];
    auto* graphics = new Graphics2D();
    graphics->attach(pixels, 4, 4, 16);
    return graphics;
  }();
  return *g;
}

// Used for both measuring and drawing, so the widths found by layout() hold for the text that
// draw() paints.
void selectMenuFont(Graphics2D& g) {
  CFontDesc* font = DefaultFont();
  font->setFaceSelect(0);
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  font->getFaceData(data, length);
  g.setFont(font->getFaceName(), data, int32_t(length), kFontSize, 1, 0.0);
  g.setTextAlignment(0, 2);
}

// An entry with a submenu can pass this test too; choose() turns it away separately when its
// command is negative.
bool selectable(const NativeMenuItem& item) {
  return !(item.flags & (kNativeMenuSeparator | kNativeMenuGreyed | kNativeMenuInactive));
}

class MenuRun;

// One open level: its window, surface and layout.
class LevelWindow final : public IEventTarget {
 public:
  LevelWindow(MenuRun& run, int level, int x, int y);
  ~LevelWindow();
  void handleEvent(XEvent& event) override;
  void draw();
  // The item under a screen point, or -1.
  int itemAt(int rx, int ry) const;
  // The right and bottom edges are outside: with x_ = 100 and width_ = 60, the columns 100 to 159
  // count.
  bool contains(int rx, int ry) const { return rx >= x_ && ry >= y_ && rx < x_ + width_ && ry < y_ + height_; }

  // Index into the menu's levels, not the depth in MenuRun::open_; the two can differ, as any
  // level may be the submenu of an entry.
  int level_;
  WindowId window_ = 0;
  int x_ = 0, y_ = 0, width_ = 1, height_ = 1;
  // Index of the highlighted item, or -1 for none.
  int hover_ = -1;
  // Parallel to the level's items: boxes_[i] is the rectangle of items[i], in window coordinates.
  std::vector<PopupMenu::ItemBox> boxes_;
  std::unique_ptr<Surface> surface_;
  // Draws into the memory of surface_; nothing reaches the window until the surface is put.
  Graphics2D graphics_;
  MenuRun& run_;
};

// State of one menu from opening to dismissal. It keeps references to the frame, the model and the
// options, so all three must outlive run().
class MenuRun {
 public:
  MenuRun(FrameWindow& frame, const NativeMenu& menu, const PopupOptions& options)
      : frame_(frame), menu_(menu), options_(options) {}
  ~MenuRun() { closeFrom(0); }

  int32_t run(int x, int y);
  void openLevel(int level, int x, int y);
  void closeFrom(int depth);
  void onPointer(int rx, int ry, bool press, bool release);
  void onKey(XKeyEvent& e);
  // openSubmenu: the pointer hovers (a submenu opens at once); the keyboard
  // only marks the entry until Right or Return.
  void hoverItem(int depth, int item, bool openSubmenu = true);
  void choose(int depth, int item);

  FrameWindow& frame_;
  const NativeMenu& menu_;
  const PopupOptions& options_;
  // open_[0] is the top level and back() the deepest one, which takes the keys. Held by pointer,
  // so a reference to a level stays valid when another is pushed.
  std::vector<std::unique_ptr<LevelWindow>> open_;
  // Ends the loop in run(). Left with result_ at -1 it means dismissed; choose() sets both.
  bool done_ = false;
  int32_t result_ = -1;
  // True only when pointer and keyboard are both grabbed; otherwise losing the focus ends the
  // menu.
  bool grabbed_ = false;
  bool pressedInMenu_ = false;
};

// Lays the level out first, because the position on the screen and the surface both need its size.
// The window is registered before it is mapped, so its first Expose finds this object.
LevelWindow::LevelWindow(MenuRun& run, int level, int x, int y) : level_(level), run_(run) {
  Connection& c = run.frame_.connection();
  Display* d = c.display();
  const NativeMenuLevel& data = run.menu_.levels[size_t(level)];
  boxes_ = PopupMenu::layout(data, width_, height_);
  // Kept on the screen: shifted left and up where it would leave it.
  const int screenW = DisplayWidth(d, c.screen()), screenH = DisplayHeight(d, c.screen());
  // On a screen 1920 wide, a menu 200 wide asked for at 1800 moves to 1720. The outer max keeps
  // the left edge visible when the menu is wider than the screen.
  x_ = std::max(0, std::min(x, screenW - width_));
  y_ = std::max(0, std::min(y, screenH - height_));
  XSetWindowAttributes a{};
  // Keeps the window manager from placing, decorating or managing the window.
  a.override_redirect = True;
  a.save_under = True;
  // Without a background the server does not clear the window before draw() fills it, which avoids
  // a flash.
  a.background_pixmap = None;
  a.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                 FocusChangeMask | LeaveWindowMask;
  window_ = XCreateWindow(d, c.root(), x_, y_, unsigned(width_), unsigned(height_), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWSaveUnder | CWBackPixmap | CWEventMask, &a);
  // Xlib reads format 32 properties as an array of longs, which is the size of an Atom.
  const Atom type = c.atoms().netWmWindowTypePopupMenu;
  XChangeProperty(d, window_, c.atoms().netWmWindowType, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&type), 1);
  const WindowId owner = run.frame_.ownerWindow();
  if (owner != 0) XSetTransientForHint(d, window_, owner);
  c.registerWindow(window_, this);
  surface_ = std::make_unique<Surface>(c, window_, width_, height_);
  PixelBuffer b = surface_->buffer();
  if (b.isUsable()) graphics_.attachImage(b);
  selectMenuFont(graphics_);
  XMapRaised(d, window_);
  openWindows().push_back(window_);
}

// Unregisters first, so no event is delivered to an object being destroyed, and releases the
// surface while its window still exists.
LevelWindow::~LevelWindow() {
  Connection& c = run_.frame_.connection();
  c.unregisterWindow(window_);
  surface_.reset();
  XDestroyWindow(c.display(), window_);
  std::erase(openWindows(), window_);
}

// Gives the index of separators and greyed entries as well; callers decide what may be done with
// them. The border belongs to no item and gives -1.
int LevelWindow::itemAt(int rx, int ry) const {
  const int x = rx - x_, y = ry - y_;
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const PopupMenu::ItemBox& b = boxes_[i];
    if (x >= b.x && y >= b.y && x < b.x + b.w && y < b.y + b.h) return int(i);
  }
  return -1;
}

// Repaints the whole level from the model and hover_, then puts it in one go, so callers only
// change hover_ and call this.
void LevelWindow::draw() {
  if (!surface_ || !surface_->ok()) return;
  const NativeMenuLevel& data = run_.menu_.levels[size_t(level_)];
  graphics_.setClipBox(0, 0, width_, height_);
  // The frame colour fills everything and the background leaves kBorder pixels of it uncovered,
  // which makes the outline.
  graphics_.clearAll(kFrameColour.red, kFrameColour.green, kFrameColour.blue, 255);
  graphics_.noLine();
  graphics_.setFillColor(kBack);
  graphics_.rectangle(kBorder, kBorder, width_ - kBorder, height_ - kBorder);
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const NativeMenuItem& item = data.items[i];
    const PopupMenu::ItemBox& b = boxes_[i];
    if (item.flags & kNativeMenuSeparator) {
      graphics_.setFillColor(kSeparator);
      // Integer division: a separator 9 high gets its one-pixel line from 4 to 5 below its top.
      const double my = b.y + b.h / 2;
      graphics_.rectangle(b.x + 4, my, b.x + b.w - 4, my + 1);
      continue;
    }
    const bool hovered = int(i) == hover_ && selectable(item);
    // An inactive entry with a submenu is not selectable, yet the pointer can open its submenu, so
    // it is highlighted as well.
    const bool hoveredSubmenu =
        int(i) == hover_ && (item.flags & kNativeMenuPopup) && !(item.flags & kNativeMenuGreyed);
    if (hovered || hoveredSubmenu) {
      graphics_.setFillColor(kHoverBack);
      graphics_.rectangle(b.x, b.y, b.x + b.w, b.y + b.h);
    }
    const ColorRGBA text = (hovered || hoveredSubmenu)        ? kHoverText
                           : (item.flags & kNativeMenuGreyed) ? kGreyed
                                                              : kText;
    graphics_.setFillColor(text);
    graphics_.drawText(b.x + kLeftMargin, b.y + b.h * 0.5, item.text.c_str(), true, 0.0, 0.0);
    if (item.flags & kNativeMenuChecked) {
      // A tick: two strokes.
      graphics_.setLineColor(text);
      graphics_.setLineWidth(2.0);
      graphics_.noFill();
      graphics_.resetPath();
      graphics_.moveTo(b.x + 6, b.y + 10);
      graphics_.lineTo(b.x + 9, b.y + 14);
      graphics_.lineTo(b.x + 16, b.y + 5);
      graphics_.drawPath(kPathStroke);
      graphics_.noLine();
    }
    if (item.flags & kNativeMenuPopup) {
      graphics_.setFillColor(text);
      graphics_.resetPath();
      const double ax = b.x + b.w - 12, ay = b.y + b.h * 0.5;
      graphics_.moveTo(ax, ay - 4);
      graphics_.lineTo(ax + 5, ay);
      graphics_.lineTo(ax, ay + 4);
      graphics_.closePolygon();
      graphics_.drawPath(kPathFill);
    }
  }
  surface_->put(0, 0, width_, height_);
}

// Under the grab, pointer and key events all arrive at the top level's window, whichever level
// they concern. Root coordinates are therefore passed on, and MenuRun finds the level itself.
void LevelWindow::handleEvent(XEvent& event) {
  switch (event.type) {
    case Expose:
      // A count above zero announces more Expose events of the same series; one full redraw at the
      // last covers them all.
      if (event.xexpose.count == 0) draw();
      break;
    case MotionNotify: run_.onPointer(event.xmotion.x_root, event.xmotion.y_root, false, false); break;
    case ButtonPress:
      // Buttons from 4 up are the wheel and further buttons, which neither choose nor dismiss.
      if (event.xbutton.button <= 3) run_.onPointer(event.xbutton.x_root, event.xbutton.y_root, true, false);
      break;
    case ButtonRelease:
      if (event.xbutton.button <= 3) run_.onPointer(event.xbutton.x_root, event.xbutton.y_root, false, true);
      break;
    case KeyPress: run_.onKey(event.xkey); break;
    // NotifyNormal leaves out the focus changes that keyboard grabs cause. The two details left
    // out concern a child window taking the focus and the pointer's own position.
    case FocusOut:
      // Without a grab the menu ends when another window takes the keyboard.
      if (!run_.grabbed_ && event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior &&
          event.xfocus.detail != NotifyPointer)
        run_.done_ = true;
      break;
    default: break;
  }
}

void MenuRun::openLevel(int level, int x, int y) { open_.push_back(std::make_unique<LevelWindow>(*this, level, x, y)); }

// The argument is the number of levels to keep: closeFrom(1) leaves just the top level. The
// deepest goes first.
void MenuRun::closeFrom(int depth) {
  while (int(open_.size()) > depth) open_.pop_back();
}

// Moves the highlight of one level and brings the deeper levels in line with it. The level at
// depth itself is never closed here, so callers may go on using it.
void MenuRun::hoverItem(int depth, int item, bool openSubmenu) {
  LevelWindow& w = *open_[size_t(depth)];
  if (w.hover_ != item) {
    w.hover_ = item;
    w.draw();
  }
  // Deeper levels stay only while their entry is the hovered one.
  const NativeMenuLevel& data = menu_.levels[size_t(w.level_)];
  const NativeMenuItem* entry = item >= 0 ? &data.items[size_t(item)] : nullptr;
  // Level 0 is the top level and cannot be a submenu; an index of 0, below it or past the end
  // opens nothing.
  const bool opensSubmenu = openSubmenu && entry != nullptr && (entry->flags & kNativeMenuPopup) &&
                            !(entry->flags & kNativeMenuGreyed) && entry->submenu > 0 &&
                            size_t(entry->submenu) < menu_.levels.size();
  if (int(open_.size()) > depth + 1) {
    // Already open beside this entry: pointer motion within the entry must not rebuild it.
    if (opensSubmenu && open_[size_t(depth) + 1]->level_ == entry->submenu) return;
    if (item < 0) return;  // pointer between entries: keep what is open
    closeFrom(depth + 1);
  }
  if (opensSubmenu) {
    const PopupMenu::ItemBox& b = w.boxes_[size_t(item)];
    // Measured ahead only to pick the side. With the entry from 1700 to 1850, a submenu 120 wide
    // would end at 1970 on a 1920 screen, so it opens at 1700 - 120 = 1580.
    int sw = 0, sh = 0;
    PopupMenu::layout(menu_.levels[size_t(entry->submenu)], sw, sh);
    Display* d = frame_.connection().display();
    const int screenW = DisplayWidth(d, frame_.connection().screen());
    int sx = w.x_ + b.x + b.w;
    if (sx + sw > screenW) sx = std::max(0, w.x_ + b.x - sw);  // no room on the right: to the left
    // Raised by the border so that the submenu's first row lines up with the entry. The
    // LevelWindow constructor corrects a position too far down.
    openLevel(entry->submenu, sx, w.y_ + b.y - kBorder);
  }
}

// Ends the menu with the entry's command. Separators, titles, greyed entries and those with a
// negative command leave the menu open.
void MenuRun::choose(int depth, int item) {
  const NativeMenuLevel& data = menu_.levels[size_t(open_[size_t(depth)]->level_)];
  const NativeMenuItem& entry = data.items[size_t(item)];
  if (!selectable(entry) || entry.command < 0) return;
  result_ = entry.command;
  done_ = true;
}

void MenuRun::onPointer(int rx, int ry, bool press, bool release) {
  // The deepest window under the pointer.
  int depth = -1;
  // Searched from the deepest level, since a submenu may overlap its parents and lies above them.
  for (int i = int(open_.size()) - 1; i >= 0; --i)
    if (open_[size_t(i)]->contains(rx, ry)) {
      depth = i;
      break;
    }
  if (depth < 0) {
    // Outside every menu: a press dismisses; a release (the end of the
    // press that opened the menu) does not.
    if (press) done_ = true;
    // Plain motion off the menu clears the highlight of the deepest level, but a highlighted
    // submenu entry keeps it.
    if (!open_.empty() && open_.back()->hover_ >= 0 && !press && !release) {
      LevelWindow& last = *open_.back();
      const NativeMenuItem& e = menu_.levels[size_t(last.level_)].items[size_t(last.hover_)];
      if (!(e.flags & kNativeMenuPopup)) {
        last.hover_ = -1;
        last.draw();
      }
    }
    return;
  }
  const int item = open_[size_t(depth)]->itemAt(rx, ry);
  // Press, motion and release all move the hover, but only a release chooses. That serves both a
  // click and a drag from the opening press to an entry.
  hoverItem(depth, item);
  if (press) pressedInMenu_ = true;
  if (release && item >= 0) choose(depth, item);
}

void MenuRun::onKey(XKeyEvent& e) {
  // Index 0 is the key without modifiers, so Shift or Caps Lock make no difference.
  const KeySym sym = XLookupKeysym(&e, 0);
  if (open_.empty()) return;
  const int depth = int(open_.size()) - 1;
  LevelWindow& w = *open_.back();
  // The next entry the keyboard may land on in a level (not separators,
  // titles or greyed entries), or from itself when there is none.
  auto step = [&](int level, int from, int dir) {
    const NativeMenuLevel& data = menu_.levels[size_t(level)];
    const int n = int(data.items.size());
    for (int k = 1; k <= n; ++k) {
      // The second % n brings negative values back into range: from 0 upwards with n = 5, -1
      // becomes 4. At k = n the search is back at its start, and an empty level never gets here.
      const int i = ((from + dir * k) % n + n) % n;
      const NativeMenuItem& item = data.items[size_t(i)];
      if (!(item.flags & (kNativeMenuSeparator | kNativeMenuInactive | kNativeMenuGreyed))) return i;
    }
    return from;
  };
  switch (sym) {
    // Closes one level at a time; only on the top level does it end the menu.
    case XK_Escape:
      if (depth == 0)
        done_ = true;
      else
        closeFrom(depth);
      break;
    // With nothing highlighted, Down starts at -1 so that the first step reaches entry 0, and Up
    // starts at 0 so that it wraps to the last entry.
    case XK_Down: hoverItem(depth, step(w.level_, w.hover_ < 0 ? -1 : w.hover_, 1), false); break;
    case XK_Up: hoverItem(depth, step(w.level_, w.hover_ < 0 ? 0 : w.hover_, -1), false); break;
    case XK_Left:
      if (depth > 0) closeFrom(depth);
      break;
    case XK_Right:
    case XK_Return:
    case XK_KP_Enter: {
      if (w.hover_ < 0) break;
      const NativeMenuItem& item = menu_.levels[size_t(w.level_)].items[size_t(w.hover_)];
      if (item.flags & kNativeMenuPopup) {
        // The hover does not change, so this only opens the submenu. Nothing opens when the entry
        // is greyed or its index is out of range, hence the check of open_ before the first entry
        // is marked.
        hoverItem(depth, w.hover_, true);
        if (int(open_.size()) > depth + 1) {
          LevelWindow& next = *open_[size_t(depth) + 1];
          hoverItem(depth + 1, step(next.level_, -1, 1), false);
        }
      } else if (sym != XK_Right) {
        choose(depth, w.hover_);
      }
      break;
    }
    default: break;
  }
}

// Blocks until a choice, a dismissal or the end of the frame. The order matters: map, wait until
// viewable, grab, suspend the frame's input, then loop; afterwards input and grabs are released
// before the windows are destroyed.
int32_t MenuRun::run(int x, int y) {
  Connection& c = frame_.connection();
  Display* d = c.display();
  openLevel(0, x, y);
  XSync(d, False);
  // Wait until the server shows it (the grab needs a viewable window).
  for (int i = 0; i < 100; ++i) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, open_[0]->window_, &a);
    if (a.map_state == IsViewable) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The top level holds the grab because it stays open for the whole run; the server drops a grab
  // whose window is no longer viewable.
  const WindowId grabWindow = open_[0]->window_;
  for (int attempt = 0; attempt < kGrabAttempts && !grabbed_; ++attempt) {
    const int p = XGrabPointer(d, grabWindow, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                               GrabModeAsync, GrabModeAsync, None, c.cursor(0), CurrentTime);
    // GrabNotViewable only stands for "not tried" when the pointer grab has already failed.
    const int k = p == GrabSuccess ? XGrabKeyboard(d, grabWindow, False, GrabModeAsync, GrabModeAsync, CurrentTime)
                                   : GrabNotViewable;
    if (p == GrabSuccess && k == GrabSuccess) {
      grabbed_ = true;
      break;
    }
    // Both or neither: a pointer grabbed alone is released before the next attempt.
    if (p == GrabSuccess) XUngrabPointer(d, CurrentTime);
    std::this_thread::sleep_for(std::chrono::milliseconds(kGrabRetryMs));
  }
  if (!grabbed_) frame_.focusWindow(grabWindow);  // ungrabbed: keys come by focus, its loss ends the menu
  frame_.setInputSuspended(true);
  for (auto& level : open_) level->draw();
  XFlush(d);
  if (options_.onShown) options_.onShown();

  auto lastIdle = std::chrono::steady_clock::now();
  // At least 1 ms, so an interval of zero or less does not make the loop spin.
  const auto interval = std::chrono::milliseconds(std::max(options_.idleIntervalMs, 1));
  while (!done_ && frame_.alive()) {
    const auto now = std::chrono::steady_clock::now();
    // With a 25 ms interval and 10 ms gone since the last tick, the wait is 15 ms; an overdue tick
    // waits 0. Without an idle callback a wait of 50 ms still lets the loop look at done_ and the
    // frame regularly.
    const auto wait = interval - (now - lastIdle);
    const int waitMs = int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(wait).count()));
    if (c.waitForEvents(options_.idle ? waitMs : 50)) {
      // Every event of our connection: the menu's own, and Expose of the
      // frame and its field (the frame's input is suspended meanwhile).
      frame_.dispatchEvents();
      if (options_.onShown) options_.onShown();
    }
    if (options_.idle && std::chrono::steady_clock::now() - lastIdle >= interval) {
      // Taken before the callback, so its running time counts towards the next interval. Missed
      // ticks are not made up for.
      lastIdle = std::chrono::steady_clock::now();
      options_.idle();
    }
  }
  frame_.setInputSuspended(false);
  if (grabbed_) {
    XUngrabKeyboard(d, CurrentTime);
    XUngrabPointer(d, CurrentTime);
  }
  closeFrom(0);
  XFlush(d);
  // Leaving because the frame has gone gives -1, the same as a dismissal.
  return done_ ? result_ : -1;
}

}  // namespace

// Places items top to bottom in columns, in model order, so boxes[i] matches items[i]. Two entries
// and a separator give 20 + 20 + 9 = 49, plus both borders 51 high; a widest text of 80 gives a
// column of 80 + 22 + 24 = 126 and a window of 128.
std::vector<PopupMenu::ItemBox> PopupMenu::layout(const NativeMenuLevel& level, int& width, int& height) {
  Graphics2D& g = measurer();
  selectMenuFont(g);
  std::vector<ItemBox> boxes;
  boxes.reserve(level.items.size());
  // Columns: a column break starts a new column at the top.
  std::vector<size_t> columnStarts{0};
  // Starts at 1 because the first item opens a column anyway; a break on it would leave an empty
  // one.
  for (size_t i = 1; i < level.items.size(); ++i)
    if (level.items[i].flags & kNativeMenuColumnBreak) columnStarts.push_back(i);
  // An end marker, so the last column has an upper bound like the others.
  columnStarts.push_back(level.items.size());
  int x = kBorder;
  height = 2 * kBorder;
  for (size_t c = 0; c + 1 < columnStarts.size(); ++c) {
    int columnWidth = kMinColumnWidth;
    for (size_t i = columnStarts[c]; i < columnStarts[c + 1]; ++i)
      if (!(level.items[i].flags & kNativeMenuSeparator))
        columnWidth = std::max(columnWidth,
                               int(std::ceil(g.textWidth(level.items[i].text.c_str()))) + kLeftMargin + kRightMargin);
    columnWidth = std::min(columnWidth, 2000);
    int y = kBorder;
    for (size_t i = columnStarts[c]; i < columnStarts[c + 1]; ++i) {
      const int h = (level.items[i].flags & kNativeMenuSeparator) ? kSeparatorHeight : kItemHeight;
      boxes.push_back({x, y, columnWidth, h});
      y += h;
    }
    // The tallest column decides the height of the window.
    height = std::max(height, y + kBorder);
    x += columnWidth;
  }
  width = x + kBorder;
  // Surface makes no image beyond this size, and the level would stay unpainted. The boxes
  // themselves are not clamped.
  width = std::clamp(width, 1, int(kMaxSurfaceDimension));
  height = std::clamp(height, 1, int(kMaxSurfaceDimension));
  return boxes;
}

int32_t PopupMenu::run(FrameWindow& frame, const NativeMenu& menu, int x, int y, const PopupOptions& options) {
  // Turned away before any window or grab exists. An empty submenu is not checked here, only the
  // top level.
  if (!frame.alive() || menu.levels.empty() || menu.levels[0].items.empty()) return -1;
  MenuRun run(frame, menu, options);
  return run.run(x, y);
}

// Returns a copy, which does not follow levels opened or closed later.
std::vector<WindowId> OpenMenuWindows() { return openWindows(); }

}  // namespace Gui::X11
