// Translation of X11 input into the toolkit's records: key symbols to the
// library key codes of KeyRecord, modifier state to KeyRecord and
// MouseButtons bits, pointer buttons, wheel steps and the double click that
// X does not report (synthesised: the same button pressed again within
// 500 ms and 2 pixels of the previous press carries kDoubleClick).
//
// Pure functions over X's numbers (key symbols, state masks, button
// numbers, server times); nothing here talks to a server, so the tables are
// tested without one.
#pragma once

#include <cstdint>

#include "gui_toolkit/graphics/Geometry.h"
#include "gui_toolkit/views/TextFieldModel.h"

namespace Gui::X11 {

// X state-mask bits (the values of X.h: ShiftMask, ControlMask, Mod1Mask,
// Button1Mask .. Button5Mask), repeated so that headers need no Xlib.
enum : unsigned {
  kStateShift = 1u << 0,
  kStateLock = 1u << 1,
  kStateControl = 1u << 2,
  kStateMod1 = 1u << 3,  // Alt on every common keymap
  kStateButton1 = 1u << 8,
  kStateButton2 = 1u << 9,
  kStateButton3 = 1u << 10,
  kStateButton4 = 1u << 11,
  kStateButton5 = 1u << 12,
};

// The library key code of a key symbol; 0 when the key has none. Tab and
// ISO_Left_Tab (Shift+Tab on most keymaps) are both 2.
uint8_t LibraryKeyForKeysym(unsigned long keysym);

// KeyRecord modifiers (1 shift, 2 alt, 8 control) from an X state mask.
uint8_t KeyModifiersFromState(unsigned state);

// MouseButtons from an X state mask: held buttons 1-3 and the modifier
// keys. The button an event is about is added by the caller.
MouseButtons ButtonsFromState(unsigned state);

// MouseButtons bit of X pointer button 1-3, 8, 9 (back, forward); 0 for the
// wheel buttons 4-7 and anything else.
MouseButtons ButtonBit(unsigned button);

// Wheel distance of X pointer button 4 (+1.0, away from the user) and 5
// (-1.0); 0 for any other button. Horizontal buttons 6 and 7 give 0.
float WheelDistance(unsigned button);

// The Unicode code point a key symbol stands for (Latin-1 symbols and the
// 0x01000000 + code point range); 0 when it has none. Used when no input
// method is available.
uint32_t CodePointForKeysym(unsigned long keysym);

// UTF-8 of a code point: the text field model's (TextFieldModel.h).
using Gui::EncodeUtf8;

// Synthesises double clicks. press answers kDoubleClick when this press
// follows a press of the same button within kDoubleClickMs and
// kDoubleClickDistance pixels in x and y; a press that made a double click
// does not start another one (a third click is a single click again).
class ClickTracker {
 public:
  static constexpr uint32_t kDoubleClickMs = 500;
  static constexpr int kDoubleClickDistance = 2;

  MouseButtons press(unsigned button, int x, int y, uint32_t timeMs);
  void reset() { valid_ = false; }

 private:
  bool valid_ = false;
  unsigned button_ = 0;
  int x_ = 0;
  int y_ = 0;
  uint32_t time_ = 0;
};

}  // namespace Gui::X11
