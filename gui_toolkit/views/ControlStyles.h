#pragma once
// Style bits of the text displays (CParamDisplay and what derives from it)
// and the flags of option-menu entries.
#include <cstdint>

namespace Gui {

enum : uint32_t {
  kCheckStyle = 0x1,              // option menu: a chosen entry toggles its check mark; marks shown
  kShadowText = 0x4,              // text drawn first one pixel right and down in the shadow colour
  k3DIn = 0x80,                   // edges: top/left back colour, bottom/right frame colour; no frame
  k3DOut = 0x100,                 // edges: top/left frame colour, bottom/right back colour (0x80 wins)
  kOptionMenuPopupAbove = 0x200,  // option menu: the pop-up opens at the control's top edge
  kMultipleCheckStyle = 0x400,    // option menu: the current entry is the only checked one
  kNoTextStyle = 0x800,
  kNoDrawStyle = 0x1000,       // nothing drawn; such a display starts out clean
  kDoubleClickStyle = 0x2000,  // a text edit opens on a double click only
  kNoFrame = 0x4000,
};

// Flags of a CMenuItem.
enum : uint32_t {
  kMenuItemDisabled = 0x1,
  kMenuItemTitle = 0x2,  // shown inactive, not grey
  kMenuItemChecked = 0x4,
  kMenuItemSeparator = 0x8,
};

}  // namespace Gui
