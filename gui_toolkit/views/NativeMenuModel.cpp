/*
 * Flattens a menu tree, read through MenuSource, into numbered levels and maps a chosen number
 * back to its entry. BuildNativeMenu starts the counter and BuildLevel recurses, asking the two
 * item helpers for text and flags. FindNativeCommand relies on what BuildLevel keeps: one item per
 * list position, so an offset into a block is also a list index.
 */
#include "gui_toolkit/views/NativeMenuModel.h"

#include <cstdio>

#include "gui_toolkit/views/ControlStyles.h"

namespace Gui {
namespace {

// Builds one menu's level at the current counter, then its submenus' levels
// depth first; returns the level's index.
int32_t BuildLevel(const MenuSource& source, const void* menu, int32_t& counter, NativeMenu& out) {
  const int32_t n = source.entryCount(menu);
  // Kept as an index because the recursion can reallocate out.levels and leave a reference
  // dangling.
  const int32_t self = int32_t(out.levels.size());
  out.levels.emplace_back();
  out.levels[self].source = menu;
  out.levels[self].firstCommand = counter;
  out.levels[self].entryCount = n;
  const int32_t base = counter;
  // The whole block is taken before any submenu is numbered: a top menu of 4 entries holds 0 to 3,
  // and a 2-entry submenu at position 1 gets 4 and 5.
  counter += n;

  const uint32_t style = source.style(menu);
  const int32_t prefix = source.prefixNumbers(menu);
  const int32_t perColumn = source.itemsPerColumn(menu);
  for (int32_t p = 0; p < n; ++p) {
    const MenuEntryInfo e = source.entry(menu, p);
    NativeMenuItem item;
    // The separator bit outranks the rest: title, submenu and icon are dropped, but an empty item
    // is still pushed to keep positions aligned.
    if (e.flags & kMenuItemSeparator) {
      item.flags = kNativeMenuSeparator;
      out.levels[self].items.push_back(std::move(item));
      continue;
    }
    item.text = FormatMenuItemText(prefix, p, e.title);
    item.flags = NativeMenuItemFlags(e.flags, e.submenu != nullptr, style, n, perColumn, p);
    item.hasIcon = e.hasIcon;
    if (e.submenu) {
      // The submenu's block is reserved here, before the parent's later
      // submenus. The levels vector may grow: index it afresh.
      item.submenu = BuildLevel(source, e.submenu, counter, out);
    } else {
      item.command = base + p;
    }
    out.levels[self].items.push_back(std::move(item));
  }
  return self;
}

}  // namespace

std::string FormatMenuItemText(int32_t prefixNumbers, int32_t position, const char* title) {
  const char* t = title ? title : "";
  const char* format = nullptr;
  switch (prefixNumbers) {
    case 2: format = "%1d %s"; break;
    case 3: format = "%02d %s"; break;
    case 4: format = "%03d %s"; break;
    default: return t;
  }
  // The first pass only measures: position 4 in style 3 with "Saw" gives "05 Saw", 6 characters
  // plus one for the terminator, which is trimmed off below.
  const int needed = std::snprintf(nullptr, 0, format, position + 1, t);
  if (needed < 0) return t;
  std::string text(size_t(needed) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, position + 1, t);
  text.resize(size_t(needed));
  return text;
}

uint32_t NativeMenuItemFlags(uint32_t entryFlags, bool hasSubmenu, uint32_t menuStyle, int32_t entryCount,
                             int32_t itemsPerColumn, int32_t position) {
  uint32_t flags = 0;
  // Testing for at least 1 first keeps the modulo from dividing by zero; 10 entries at 4 per
  // column break at 4 and 8.
  if (entryCount < kNoColumnBreaksFrom && itemsPerColumn >= 1 && position != 0 && position % itemsPerColumn == 0)
    flags |= kNativeMenuColumnBreak;
  if (entryFlags & kMenuItemDisabled) flags |= kNativeMenuGreyed;
  if (entryFlags & kMenuItemTitle) flags |= kNativeMenuInactive;
  if ((entryFlags & kMenuItemChecked) && (menuStyle & (kCheckStyle | kMultipleCheckStyle))) flags |= kNativeMenuChecked;
  if (hasSubmenu) flags |= kNativeMenuPopup;
  return flags;
}

NativeMenu BuildNativeMenu(const MenuSource& source, const void* top) {
  NativeMenu out;
  if (!top) return out;
  int32_t counter = 0;
  BuildLevel(source, top, counter, out);
  return out;
}

bool FindNativeCommand(const NativeMenu& menu, int32_t command, int32_t& level, int32_t& index) {
  for (size_t l = 0; l < menu.levels.size(); ++l) {
    const NativeMenuLevel& m = menu.levels[l];
    // Widened to 64 bits so the subtraction cannot overflow, whatever the command.
    const int64_t p = int64_t(command) - m.firstCommand;
    if (p < 0 || p >= m.entryCount || p >= int64_t(m.items.size())) continue;
    // Blocks are disjoint: the number belongs to this level alone, and it
    // counts only when a plain entry issued it.
    if (m.items[size_t(p)].command != command) return false;
    level = int32_t(l);
    index = int32_t(p);
    return true;
  }
  return false;
}

}  // namespace Gui
