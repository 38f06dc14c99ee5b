// The pop-up menu on a real X server: choosing in a submenu, dismissing by
// an outside click and by Escape, the keyboard, entries that cannot be
// chosen, column layout, staying on the screen, idle ticks while open.
#include "gui_toolkit/x11/tests/X11TestHost.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui_toolkit/views/ControlStyles.h"
#include "gui_toolkit/views/NativeMenuModel.h"
#include "gui_toolkit/x11/X11FrameWindow.h"
#include "gui_toolkit/x11/X11PopupMenu.h"

namespace Gui::X11 {
namespace {

using Testing::TestHost;

// A plain menu tree for the builder.
struct TestMenu {
  struct Entry {
    std::string title;
    uint32_t flags = 0;
    const TestMenu* submenu = nullptr;
  };
  std::vector<Entry> entries;
  uint32_t style = kCheckStyle;
  int32_t perColumn = 0;
};

class TreeSource : public MenuSource {
 public:
  int32_t entryCount(const void* m) const override { return int32_t(static_cast<const TestMenu*>(m)->entries.size()); }
  MenuEntryInfo entry(const void* m, int32_t i) const override {
    const auto& e = static_cast<const TestMenu*>(m)->entries[size_t(i)];
    MenuEntryInfo info;
    info.title = e.title.c_str();
    info.flags = e.flags;
    info.submenu = e.submenu;
    return info;
  }
  uint32_t style(const void* m) const override { return static_cast<const TestMenu*>(m)->style; }
  int32_t prefixNumbers(const void*) const override { return 0; }
  int32_t itemsPerColumn(const void* m) const override { return static_cast<const TestMenu*>(m)->perColumn; }
};

class Flat : public IFrameWindowClient {
 public:
  Flat() { bitmap.create(200, 100); }
  int32_t windowMouseDown(ViewPoint, MouseButtons) override {
    ++inputs;
    return 1;
  }
  void windowMouseUp(ViewPoint, MouseButtons) override { ++inputs; }
  void windowMouseMoved(ViewPoint, MouseButtons) override { ++inputs; }
  void windowMouseExited(ViewPoint, MouseButtons) override {}
  void windowWheel(ViewPoint, float, MouseButtons) override {}
  bool windowKeyDown(const KeyRecord&) override { return true; }
  bool windowKeyUp(const KeyRecord&) override { return true; }
  IOSBitmap* windowBitmap() override { return &bitmap; }
  bool windowDrag(DragPhase, const DropItems*, ViewPoint) override { return false; }
  CPlatformBitmap bitmap;
  int inputs = 0;
};

class PopupMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<TestHost>(200, 100);
    if (!host_->ok()) GTEST_SKIP() << host_->whyNot();
    frame_ = FrameWindow::create(host_->parent(), 200, 100, &client_);
    ASSERT_NE(frame_, nullptr);
    ASSERT_TRUE(host_->waitMapped(frame_->window()));
    sub_.entries = {{"X"}, {"Y"}};
    other_.entries = {{"Z"}};
    top_.entries = {{"A"},
                    {"", kMenuItemSeparator},
                    {"Sub", 0, &sub_},
                    {"B", kMenuItemChecked},
                    {"Title", kMenuItemTitle},
                    {"Disabled", kMenuItemDisabled},
                    {"Other", 0, &other_}};
    menu_ = BuildNativeMenu(source_, &top_);
  }

  // Screen centre of item i of the open level at depth d (false while that
  // level is not open).
  bool itemCentre(size_t depth, int level, int item, int& x, int& y) {
    const std::vector<WindowId> windows = OpenMenuWindows();
    if (windows.size() <= depth) return false;
    int w = 0, h = 0;
    const auto boxes = PopupMenu::layout(menu_.levels[size_t(level)], w, h);
    Window child = 0;
    XTranslateCoordinates(host_->display, windows[depth], DefaultRootWindow(host_->display), 0, 0, &x, &y, &child);
    x += boxes[size_t(item)].x + boxes[size_t(item)].w / 2;
    y += boxes[size_t(item)].y + boxes[size_t(item)].h / 2;
    return true;
  }
  void moveToScreen(int x, int y) {
    XTestFakeMotionEvent(host_->display, -1, x, y, 0);
    XSync(host_->display, 0);
  }

  // Runs the menu at (x, y); script is called after every event with the
  // step count and advances it when its step is done.
  int32_t runWith(std::function<void(int&)> script, int x = 30, int y = 40, PopupOptions options = {}) {
    int step = 0;
    const auto start = std::chrono::steady_clock::now();
    options.onShown = [&] {
      script(step);
      // Never hang a test: dismiss a menu whose script has not ended by the
      // deadline.
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(TestHost::kDeadlineMs) && step < 100) {
        step = 100;
        host_->tap(XK_Escape);
        host_->tap(XK_Escape);
      }
    };
    return PopupMenu::run(*frame_, menu_, x, y, options);
  }

  std::unique_ptr<TestHost> host_;
  Flat client_;
  std::unique_ptr<FrameWindow> frame_;
  TreeSource source_;
  TestMenu top_, sub_, other_;
  NativeMenu menu_;
};

TEST_F(PopupMenuTest, AClickOnAnItemInASubmenuReportsThatItem) {
  const int32_t command = runWith([&](int& step) {
    int x = 0, y = 0;
    if (step == 0 && itemCentre(0, 0, 2, x, y)) {  // hover "Sub": its submenu opens
      moveToScreen(x, y);
      step = 1;
    } else if (step == 1 && itemCentre(1, 1, 1, x, y)) {  // then "Y" in it
      host_->savePng(DefaultRootWindow(host_->display), std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/popup_open_root.png");
      moveToScreen(x, y);
      step = 2;
    } else if (step == 2) {
      host_->savePng(OpenMenuWindows()[1], std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/popup_submenu.png");
      // The entry under the pointer is highlighted.
      int wx = 0, wy = 0;
      itemCentre(1, 1, 1, wx, wy);
      EXPECT_EQ(host_->pixel(DefaultRootWindow(host_->display), wx - 20, wy), 0x3399FFu);
      host_->click(1);
      step = 3;
    }
  });
  int32_t level = -1, index = -1;
  ASSERT_TRUE(FindNativeCommand(menu_, command, level, index)) << command;
  EXPECT_EQ(menu_.levels[size_t(level)].source, &sub_);
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(OpenMenuWindows().empty());
}

TEST_F(PopupMenuTest, AClickOutsideOrEscapeReportsNone) {
  EXPECT_EQ(runWith([&](int& step) {
              if (step == 0) {
                moveToScreen(600, 600);
                host_->click(1);
                step = 1;
              }
            }),
            -1);
  EXPECT_EQ(runWith([&](int& step) {
              if (step == 0) {
                host_->tap(XK_Escape);
                step = 1;
              }
            }),
            -1);
  EXPECT_TRUE(OpenMenuWindows().empty());
  EXPECT_EQ(client_.inputs, 0) << "the frame heard nothing of the menu's clicks";
}

TEST_F(PopupMenuTest, KeyboardMovesOverWhatCannotBeChosenAndIntoSubmenus) {
  // Down: A; Down: Sub; Right: X in the submenu; Down: Y; Return.
  const int32_t inSub = runWith([&](int& step) {
    static const KeySym keys[] = {XK_Down, XK_Down, XK_Right, XK_Down, XK_Return};
    if (step < 5) host_->tap(keys[step++]);
  });
  int32_t level = -1, index = -1;
  ASSERT_TRUE(FindNativeCommand(menu_, inSub, level, index));
  EXPECT_EQ(menu_.levels[size_t(level)].source, &sub_);
  EXPECT_EQ(index, 1);
  // Up from nothing wraps to the last choosable entry ("Other" is a
  // submenu; Up again: B, over Disabled and Title); Return chooses B.
  const int32_t b = runWith([&](int& step) {
    static const KeySym keys[] = {XK_Up, XK_Up, XK_Return};
    if (step < 3) host_->tap(keys[step++]);
  });
  ASSERT_TRUE(FindNativeCommand(menu_, b, level, index));
  EXPECT_EQ(level, 0);
  EXPECT_EQ(index, 3);
}

TEST_F(PopupMenuTest, ClicksOnTitleDisabledAndSeparatorEntriesChooseNothing) {
  const int32_t command = runWith([&](int& step) {
    int x = 0, y = 0;
    const int items[] = {4, 5, 1};
    if (step < 3 && itemCentre(0, 0, items[step], x, y)) {
      moveToScreen(x, y);
      host_->click(1);
      ++step;
    } else if (step == 3) {
      EXPECT_EQ(OpenMenuWindows().size(), 1u) << "still open";
      host_->tap(XK_Escape);
      step = 4;
    }
  });
  EXPECT_EQ(command, -1);
}

TEST_F(PopupMenuTest, IdleTicksGoOnWhileTheMenuIsOpen) {
  int ticks = 0;
  PopupOptions options;
  options.idleIntervalMs = 5;
  options.idle = [&] { ++ticks; };
  const auto start = std::chrono::steady_clock::now();
  runWith(
      [&](int& step) {
        // Close once the ticks have come (or after a deadline a loaded machine
        // still meets): what counts is that they go on while the menu is open.
        if (step == 0 && (ticks >= 10 || std::chrono::steady_clock::now() - start > std::chrono::seconds(3))) {
          host_->tap(XK_Escape);
          step = 1;
        } else if (step == 0) {
          moveToScreen(700 + int(ticks % 5), 500);  // keep events coming
        }
      },
      30, 40, options);
  EXPECT_GE(ticks, 10);
}

TEST_F(PopupMenuTest, MenuNearTheScreenEdgeIsKeptOnScreen) {
  const int screenW = DisplayWidth(host_->display, DefaultScreen(host_->display));
  const int screenH = DisplayHeight(host_->display, DefaultScreen(host_->display));
  runWith(
      [&](int& step) {
        if (step != 0) return;
        const std::vector<WindowId> windows = OpenMenuWindows();
        ASSERT_EQ(windows.size(), 1u);
        XWindowAttributes a{};
        XGetWindowAttributes(host_->display, windows[0], &a);
        EXPECT_LE(a.x + a.width, screenW);
        EXPECT_LE(a.y + a.height, screenH);
        EXPECT_GT(a.x, screenW - 300);
        host_->tap(XK_Escape);
        step = 1;
      },
      screenW - 5, screenH - 5);
}

TEST(PopupMenuLayout, ColumnBreaksStartNewColumnsAndSeparatorsAreThin) {
  NativeMenuLevel level;
  for (int i = 0; i < 25; ++i) {
    NativeMenuItem item;
    item.text = "Item " + std::to_string(i);
    item.flags = NativeMenuItemFlags(0, false, 0, 25, 10, i);
    item.command = i;
    level.items.push_back(item);
  }
  level.items[3].flags = kNativeMenuSeparator;
  int w = 0, h = 0;
  const auto boxes = PopupMenu::layout(level, w, h);
  ASSERT_EQ(boxes.size(), 25u);
  EXPECT_EQ(boxes[0].x, boxes[9].x);
  EXPECT_GT(boxes[10].x, boxes[9].x);  // column 2 starts at 10
  EXPECT_EQ(boxes[10].y, boxes[0].y);
  EXPECT_GT(boxes[20].x, boxes[19].x);  // column 3 at 20
  EXPECT_LT(boxes[3].h, boxes[2].h);
  EXPECT_EQ(w, boxes[20].x + boxes[20].w + 1);
}

}  // namespace
}  // namespace Gui::X11
