#pragma once
// The native pop-up menu of an option menu tree, as data: for every menu of
// the tree its items with their texts, native flags and command numbers.
// The window layer draws and runs it; the chosen command maps back to the
// menu and list index of the entry that produced it.
//
// Command numbering: one running counter, 0 at the start of each pop-up. A
// menu of n entries reached at counter b reserves b .. b + n - 1 at once
// (separators and submenu entries included) and the counter becomes b + n;
// its submenus follow in entry order, depth first, each numbered when its
// entry is reached. A plain entry at list position p issues b + p; the
// numbers of separators and submenu entries are reserved, never issued.
//
// Items: the column break starts a new column at every multiple of the
// menu's items per column (1 or more) except position 0, and only in menus
// of fewer than 255 entries; check marks show only when the menu's style has
// kCheckStyle or kMultipleCheckStyle; prefix numbers 2, 3, 4 put the 1-based
// list position before the title as "%1d %s", "%02d %s", "%03d %s".
//
// Threads: none of its own; built and read on the GUI thread.
#include <cstdint>
#include <string>
#include <vector>

namespace Gui {

class COptionMenu;
struct OptionMenuResult;

// Native flags of one item.
enum : uint32_t {
  kNativeMenuGreyed = 0x1,    // entry disabled
  kNativeMenuInactive = 0x2,  // title entry: inactive, not grey
  kNativeMenuChecked = 0x8,
  kNativeMenuPopup = 0x10,        // opens a submenu
  kNativeMenuColumnBreak = 0x20,  // starts a new column
  kNativeMenuSeparator = 0x800,
};

// Menus of this many entries or more get no column breaks.
inline constexpr int32_t kNoColumnBreaksFrom = 255;

struct NativeMenuItem {
  std::string text;      // UTF-8, prefix number included; empty for separators
  uint32_t flags = 0;    // kNativeMenu* bits
  int32_t command = -1;  // plain entries only; -1 for separators and submenu entries
  int32_t submenu = -1;  // index in NativeMenu::levels of the submenu, -1 for none
  bool hasIcon = false;  // the entry carries an icon (not drawn)
};

struct NativeMenuLevel {
  const void* source = nullptr;  // the menu it was built from
  int32_t firstCommand = 0;      // b: the first number of its block
  int32_t entryCount = 0;        // n: the block's length
  std::vector<NativeMenuItem> items;
};

// levels[0] is the menu that was clicked; its submenus follow in numbering
// order.
struct NativeMenu {
  std::vector<NativeMenuLevel> levels;
};

// What the builder needs to know of one entry and one menu. The option menu
// answers it from its items; tests answer it from a plain tree.
struct MenuEntryInfo {
  const char* title = nullptr;  // null: no title
  uint32_t flags = 0;           // kMenuItem* bits
  const void* submenu = nullptr;
  bool hasIcon = false;
};

class MenuSource {
 public:
  virtual int32_t entryCount(const void* menu) const = 0;
  virtual MenuEntryInfo entry(const void* menu, int32_t index) const = 0;
  virtual uint32_t style(const void* menu) const = 0;
  virtual int32_t prefixNumbers(const void* menu) const = 0;
  virtual int32_t itemsPerColumn(const void* menu) const = 0;

 protected:
  ~MenuSource() = default;
};

// The item text: the title, numbered for prefix styles 2 to 4 with the
// 1-based position; no title gives an empty text (numbered likewise).
std::string FormatMenuItemText(int32_t prefixNumbers, int32_t position, const char* title);

// Native flags of a non-separator entry at list position p.
uint32_t NativeMenuItemFlags(uint32_t entryFlags, bool hasSubmenu, uint32_t menuStyle, int32_t entryCount,
                             int32_t itemsPerColumn, int32_t position);

NativeMenu BuildNativeMenu(const MenuSource& source, const void* top);

// The level and list index of an issued command; false for a number that
// no plain entry of the tree issued.
bool FindNativeCommand(const NativeMenu& menu, int32_t command, int32_t& level, int32_t& index);

// The same over an option menu tree (defined with the option menu).
NativeMenu BuildNativeMenu(COptionMenu* menu);
// (menu, index) of the entry that issued the command; (null, 0) for any
// other number.
OptionMenuResult ResolveNativeCommand(const NativeMenu& menu, int32_t command);

}  // namespace Gui
