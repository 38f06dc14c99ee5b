// The native pop-up as data: command numbering of nested submenus, the
// mapping of a chosen command back to its menu and entry, item texts with
// prefix numbers, column breaks and the native flags.
#include "gui_toolkit/views/NativeMenuModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui_toolkit/views/ControlStyles.h"

namespace {

using namespace Gui;

// A plain menu tree for the builder.
struct FakeMenu {
  struct Entry {
    const char* title;
    uint32_t flags;
    const FakeMenu* submenu;
  };
  std::vector<Entry> entries;
  uint32_t style = 0;
  int32_t prefix = 0;
  int32_t perColumn = -1;
};

class FakeSource : public MenuSource {
 public:
  int32_t entryCount(const void* m) const override { return int32_t(menu(m).entries.size()); }
  MenuEntryInfo entry(const void* m, int32_t i) const override {
    const FakeMenu::Entry& e = menu(m).entries[size_t(i)];
    return {e.title, e.flags, e.submenu, false};
  }
  uint32_t style(const void* m) const override { return menu(m).style; }
  int32_t prefixNumbers(const void* m) const override { return menu(m).prefix; }
  int32_t itemsPerColumn(const void* m) const override { return menu(m).perColumn; }

 private:
  static const FakeMenu& menu(const void* m) { return *static_cast<const FakeMenu*>(m); }
};

FakeMenu::Entry Item(const char* t) { return {t, 0, nullptr}; }
FakeMenu::Entry Separator() { return {"", kMenuItemSeparator, nullptr}; }
FakeMenu::Entry Sub(const char* t, const FakeMenu& m) { return {t, 0, &m}; }

// Where a command lands: the source menu and the list index, or none.
struct Landing {
  const void* menu;
  int32_t index;
};
Landing Land(const NativeMenu& n, int32_t command) {
  int32_t level = -1, index = -1;
  if (!FindNativeCommand(n, command, level, index)) return {nullptr, -1};
  return {n.levels[size_t(level)].source, index};
}

TEST(NativeMenuNumbering, SeparatorsReserveNumbersNeverIssued) {
  FakeMenu top{{Item("A"), Separator(), Item("B")}};
  const NativeMenu n = BuildNativeMenu(FakeSource(), &top);
  ASSERT_EQ(n.levels.size(), 1u);
  EXPECT_EQ(n.levels[0].items[0].command, 0);
  EXPECT_EQ(n.levels[0].items[1].command, -1);
  EXPECT_EQ(n.levels[0].items[1].flags, kNativeMenuSeparator);
  EXPECT_EQ(n.levels[0].items[2].command, 2);
  const Landing b = Land(n, 2);
  EXPECT_EQ(b.menu, &top);
  EXPECT_EQ(b.index, 2);
  // The separator's reserved number and numbers beyond the tree land nowhere.
  for (int32_t c : {1, 3, -1, 1000}) EXPECT_EQ(Land(n, c).menu, nullptr) << c;
}

TEST(NativeMenuNumbering, NestedSubmenusAreNumberedDepthFirst) {
  // top: A, [S1: X, Y, [S3: P, Q]], B, [S2: Z]
  FakeMenu s3{{Item("P"), Item("Q")}};
  FakeMenu s1{{Item("X"), Item("Y"), Sub("S3", s3)}};
  FakeMenu s2{{Item("Z")}};
  FakeMenu top{{Item("A"), Sub("S1", s1), Item("B"), Sub("S2", s2)}};
  const NativeMenu n = BuildNativeMenu(FakeSource(), &top);

  ASSERT_EQ(n.levels.size(), 4u);
  struct Block {
    const FakeMenu* menu;
    int32_t first;
  } blocks[] = {{&top, 0}, {&s1, 4}, {&s3, 7}, {&s2, 9}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(n.levels[i].source, blocks[i].menu) << i;
    EXPECT_EQ(n.levels[i].firstCommand, blocks[i].first) << i;
  }
  EXPECT_EQ(n.levels[0].items[1].flags & kNativeMenuPopup, kNativeMenuPopup);
  EXPECT_EQ(n.levels[0].items[1].submenu, 1);
  EXPECT_EQ(n.levels[0].items[3].submenu, 3);
  EXPECT_EQ(n.levels[1].items[2].submenu, 2);

  struct Case {
    int32_t command;
    const FakeMenu* menu;
    int32_t index;
  } cases[] = {
      {0, &top, 0},      {2, &top, 2}, {4, &s1, 0}, {5, &s1, 1},
      {7, &s3, 0},       {8, &s3, 1},  {9, &s2, 0}, {1, nullptr, -1},  // the submenu entry S1's own number
      {6, nullptr, -1},                                                // S3's entry inside S1
      {10, nullptr, -1},
  };
  for (const Case& c : cases) {
    const Landing l = Land(n, c.command);
    EXPECT_EQ(l.menu, c.menu) << c.command;
    EXPECT_EQ(l.index, c.index) << c.command;
  }
}

TEST(NativeMenuText, PrefixNumbersCountSeparators) {
  struct Case {
    int32_t prefix;
    const char* a;
    const char* b;
  } cases[] = {
      {0, "A", "B"}, {1, "A", "B"}, {2, "1 A", "3 B"}, {3, "01 A", "03 B"}, {4, "001 A", "003 B"},
  };
  for (const Case& c : cases) {
    FakeMenu top{{Item("A"), Separator(), Item("B")}};
    top.prefix = c.prefix;
    const NativeMenu n = BuildNativeMenu(FakeSource(), &top);
    EXPECT_EQ(n.levels[0].items[0].text, c.a) << c.prefix;
    EXPECT_EQ(n.levels[0].items[2].text, c.b) << c.prefix;
    EXPECT_EQ(n.levels[0].items[1].text, "") << c.prefix;
  }
  EXPECT_EQ(FormatMenuItemText(3, 99, nullptr), "100 ");
  EXPECT_EQ(FormatMenuItemText(0, 4, nullptr), "");
  const std::string longTitle(300, 'x');
  EXPECT_EQ(FormatMenuItemText(2, 0, longTitle.c_str()), "1 " + longTitle);
}

TEST(NativeMenuFlags, ColumnBreaksChecksAndInactiveEntries) {
  auto breaks = [](int32_t entries, int32_t perColumn) {
    std::vector<int32_t> at;
    for (int32_t p = 0; p < entries; ++p)
      if (NativeMenuItemFlags(0, false, 0, entries, perColumn, p) & kNativeMenuColumnBreak) at.push_back(p);
    return at;
  };
  EXPECT_EQ(breaks(25, 10), (std::vector<int32_t>{10, 20}));
  EXPECT_EQ(breaks(300, 10), std::vector<int32_t>{});
  EXPECT_EQ(breaks(254, 100), (std::vector<int32_t>{100, 200}));
  EXPECT_EQ(breaks(255, 100), std::vector<int32_t>{});
  EXPECT_EQ(breaks(5, 1), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(breaks(25, 0), std::vector<int32_t>{});
  EXPECT_EQ(breaks(25, -1), std::vector<int32_t>{});

  struct Case {
    uint32_t entry;
    uint32_t style;
    uint32_t native;
  } cases[] = {
      {kMenuItemChecked, 0, 0},
      {kMenuItemChecked, kCheckStyle, kNativeMenuChecked},
      {kMenuItemChecked, kMultipleCheckStyle, kNativeMenuChecked},
      {kMenuItemDisabled, 0, kNativeMenuGreyed},
      {kMenuItemTitle, 0, kNativeMenuInactive},
      {kMenuItemDisabled | kMenuItemChecked, kCheckStyle, kNativeMenuGreyed | kNativeMenuChecked},
  };
  for (const Case& c : cases) EXPECT_EQ(NativeMenuItemFlags(c.entry, false, c.style, 3, -1, 1), c.native) << c.entry;
}

TEST(NativeMenuFlags, EachMenuUsesItsOwnSettings) {
  FakeMenu sub{{{"X", kMenuItemChecked, nullptr}, Item("Y")}};
  sub.prefix = 2;
  sub.style = kCheckStyle;
  sub.perColumn = 1;
  FakeMenu top{{{"A", kMenuItemChecked, nullptr}, Sub("S", sub)}};
  const NativeMenu n = BuildNativeMenu(FakeSource(), &top);
  EXPECT_EQ(n.levels[0].items[0].flags, 0u);  // top has no check style
  EXPECT_EQ(n.levels[0].items[1].text, "S");
  EXPECT_EQ(n.levels[1].items[0].flags, kNativeMenuChecked);
  EXPECT_EQ(n.levels[1].items[0].text, "1 X");
  EXPECT_EQ(n.levels[1].items[1].flags, kNativeMenuColumnBreak);
}

TEST(NativeMenuNumbering, EmptyTrees) {
  EXPECT_TRUE(BuildNativeMenu(FakeSource(), nullptr).levels.empty());
  FakeMenu empty;
  const NativeMenu n = BuildNativeMenu(FakeSource(), &empty);
  ASSERT_EQ(n.levels.size(), 1u);
  EXPECT_EQ(Land(n, 0).menu, nullptr);
}

}  // namespace
