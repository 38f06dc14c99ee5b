// The native pop-up menu on X11: override-redirect windows drawn by the
// toolkit (the pack's regular face), one per open level of a NativeMenu
// (NativeMenuModel.h): submenus open beside their entry, check marks,
// greyed (disabled) and inactive (title) entries, separators and column
// breaks; every window is kept on the screen.
//
// run() shows the top level at a point of the screen, grabs pointer and
// keyboard (retried for a while; when the grab cannot be had the menu runs
// ungrabbed and closes when it loses the keyboard focus) and runs a nested
// event loop until the user chooses or dismisses: a click (or a release
// after dragging) on an enabled entry chooses it; a click outside every
// menu window, Escape on the top level, or the frame's window going away
// dismisses. Arrow keys move through the entries and submenus, Return
// chooses. The loop services only our own connection: our windows are
// repainted, the frame gets no input meanwhile, and the idle callback runs
// at its interval (the editors' idle ticks go on); the host's windows wait,
// as they do for a blocking message box.
//
// Threads: GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "gui_toolkit/views/NativeMenuModel.h"
#include "gui_toolkit/x11/X11FrameWindow.h"

namespace Gui::X11 {

struct PopupOptions {
  // Called about every idleIntervalMs while the menu is open.
  std::function<void()> idle;
  int idleIntervalMs = 25;
  // Called once the menu is shown and after every event handled (tests
  // drive the menu from here); null in production.
  std::function<void()> onShown;
};

class PopupMenu {
 public:
  // The chosen entry's command, or -1 when the menu was dismissed.
  // (x, y): the top-left corner of the top level on the screen.
  static int32_t run(FrameWindow& frame, const NativeMenu& menu, int x, int y, const PopupOptions& options);

  // Layout of one level, for tests: each item's rectangle in the level's
  // window, and the window's size.
  struct ItemBox {
    int x, y, w, h;
  };
  static std::vector<ItemBox> layout(const NativeMenuLevel& level, int& width, int& height);
};

// The windows of the menu that is open now (level order), empty when none.
// For tests that look at them.
std::vector<WindowId> OpenMenuWindows();

}  // namespace Gui::X11
