#pragma once
// The two seams between the toolkit's controls and the platform's own
// windows: the native edit field under a text edit, and the native pop-up
// menu under an option menu. The controls (CValueEdit, COptionMenu) are
// one side; the window layer (gui_toolkit/x11) implements the other, and
// tests put fakes there.
//
// Text edit and field:
//   - The frame's createTextEdit builds an IOSTextEdit over the control and
//     hands it the control's ITextEditCallback. The field opens with the
//     callback's text, all of it selected, and holds the keyboard focus.
//   - Return in the field: callback->platformLooseFocus(true). Focus lost
//     (click elsewhere, another window): platformLooseFocus(false). Tab:
//     callback->platformKeyDown({0, VKEY_TAB, shift ? 1 : 0}) (the frame's Tab
//     traversal). Escape is an ordinary key: the field stays open.
//   - The control decides and deletes the field (delete through IOSTextEdit),
//     which can happen inside any of these three callbacks, so a field that
//     calls back must touch neither itself nor its window afterwards. Its
//     destructor closes the window and calls no callback.
//   - Texts are UTF-8. The field accepts at most kNativeFieldMaxChars typed
//     characters.
//   - Where the field sits and how big its font is: ComputeTextFieldGeometry.
//
// Option menu and pop-up:
//   - The frame's createOptionMenu gives an IOSOptionMenu with one reference
//     for the caller; the option menu calls popup once and releases it.
//   - popup builds the native menu from the option menu and all its
//     submenus (BuildNativeMenu, NativeMenuModel.h, gives texts, flags and
//     command numbers), shows it under the control (above it with style bit
//     kOptionMenuPopupAbove) and blocks until the user chooses or dismisses,
//     while the layer keeps servicing our own windows. The chosen command
//     goes back through ResolveNativeCommand into the result.
//
// Threads: GUI thread only, on both sides.
#include <cstdint>

#include "gui_toolkit/graphics/BaseObject.h"
#include "gui_toolkit/graphics/Geometry.h"

namespace Gui {

class COptionMenu;

// Characters a native field lets the user type.
inline constexpr int32_t kNativeFieldMaxChars = 255;

// What the native field asks of its text edit.
class ITextEditCallback {
 public:
  virtual ColorRGBA getBackColor() = 0;
  // The font colour made opaque as it shows over black.
  virtual ColorRGBA getFontColor() = 0;
  // Font height for the field, in frame pixels (before the GUI scale).
  virtual double getFontHeight() = 0;
  // 0 left, 1 centre, 2 right.
  virtual int32_t getTextAlignment() = 0;
  virtual const char* getText() = 0;
  // The control's rectangle and its visible part, in frame coordinates.
  virtual ViewRect getEditRect() = 0;
  virtual ViewRect getVisibleEditRect() = 0;
  virtual ViewPoint getTextInset() = 0;
  // The field closes: with Return (commit) or by losing the focus (no
  // commit). May delete the field.
  virtual void platformLooseFocus(bool returnPressed) = 0;
  // A key the field hands on (Tab); true when the frame handled it. May
  // delete the field.
  virtual bool platformKeyDown(const KeyRecord& key) = 0;
  // Frame coordinates to window pixels (the GUI scale).
  virtual ViewRect scaleRect(const ViewRect& rect) = 0;

 protected:
  ~ITextEditCallback() = default;
};

// The native field, owned by its text edit while an edit is open.
class IOSTextEdit {
 public:
  // Closes the field; calls no callback.
  virtual ~IOSTextEdit() = default;
  // The field's current text, UTF-8; valid until the next call or the
  // field's deletion. "" when the field has no window.
  virtual const char* getText() = 0;
  virtual bool setText(const char* text) = 0;
  // Keys the host delivered to the editor while the field is open: 1
  // handled, -1 not handled.
  virtual int32_t onKeyDown(const KeyRecord& key) {
    (void)key;
    return 1;
  }
  virtual int32_t onKeyUp(const KeyRecord& key) {
    (void)key;
    return 1;
  }
};

// Where a native field goes over its control: the edit rectangle less the
// inset, shrunk vertically around its middle to the font height + 3 when it
// is taller, then scaled to window pixels; the font height is the smaller of
// the rectangle's height and the callback's font height (frame pixels,
// truncated).
struct TextFieldGeometry {
  ViewRect rect;       // window pixels
  int32_t fontHeight;  // pixels, before the GUI scale
  int32_t alignment;   // 0 left, 1 centre (any value but 0 and 2), 2 right
};
TextFieldGeometry ComputeTextFieldGeometry(ITextEditCallback& callback);

// The outcome of one pop-up: the menu (the option menu or one of its
// submenus) that holds the chosen entry and the entry's list index there
// (separators counted); menu null when nothing was chosen.
struct OptionMenuResult {
  COptionMenu* menu = nullptr;
  int32_t index = 0;
};

class IOSOptionMenu : public CBaseObject {
 public:
  virtual void popup(OptionMenuResult& result, COptionMenu* menu) = 0;
};

}  // namespace Gui
