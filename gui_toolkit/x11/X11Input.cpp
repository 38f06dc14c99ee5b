/*
 * Maps the numbers X reports for keys, buttons and modifier state to the toolkit's own codes, with
 * 0 as the answer for input that has no counterpart. The mapping functions keep no state, so they
 * can be called in any order. ClickTracker is the exception: it remembers the last press that may
 * still begin a double click, so presses must reach it in the order they happened.
 */
#include "gui_toolkit/x11/X11Input.h"

#include <X11/keysym.h>

#include <cstdlib>

namespace Gui::X11 {

// The two range checks rely on consecutive codes on both sides: XK_KP_3 becomes VKEY_NUMPAD0 + 3.
uint8_t LibraryKeyForKeysym(unsigned long keysym) {
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return uint8_t(VKEY_NUMPAD0 + (keysym - XK_KP_0));
  if (keysym >= XK_F1 && keysym <= XK_F12) return uint8_t(VKEY_F1 + (keysym - XK_F1));
  // Keypad navigation symbols share the code of the main key, and left and right modifiers fold
  // into one code, so callers cannot tell these apart.
  switch (keysym) {
    case XK_BackSpace: return VKEY_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab:
    case XK_KP_Tab: return VKEY_TAB;
    case XK_Clear:
    case XK_KP_Begin: return VKEY_CLEAR;
    case XK_Return:
    case XK_KP_Enter: return VKEY_RETURN;
    case XK_Pause: return VKEY_PAUSE;
    case XK_Escape: return VKEY_ESCAPE;
    case XK_space:
    case XK_KP_Space: return VKEY_SPACE;
    case XK_End:
    case XK_KP_End: return VKEY_END;
    case XK_Home:
    case XK_KP_Home: return VKEY_HOME;
    case XK_Left:
    case XK_KP_Left: return VKEY_LEFT;
    case XK_Up:
    case XK_KP_Up: return VKEY_UP;
    case XK_Right:
    case XK_KP_Right: return VKEY_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VKEY_DOWN;
    case XK_Prior:
    case XK_KP_Prior: return VKEY_PAGEUP;
    case XK_Next:
    case XK_KP_Next: return VKEY_PAGEDOWN;
    case XK_Select: return VKEY_SELECT;
    case XK_Print: return VKEY_SNAPSHOT;  // the Print key is the "snapshot" key
    case XK_Insert:
    case XK_KP_Insert: return VKEY_INSERT;
    case XK_Delete:
    case XK_KP_Delete: return VKEY_DELETE;
    case XK_Help: return VKEY_HELP;
    case XK_KP_Multiply: return VKEY_MULTIPLY;
    case XK_KP_Add: return VKEY_ADD;
    case XK_KP_Separator: return VKEY_SEPARATOR;
    case XK_KP_Subtract: return VKEY_SUBTRACT;
    case XK_KP_Decimal: return VKEY_DECIMAL;
    case XK_KP_Divide: return VKEY_DIVIDE;
    case XK_Num_Lock: return VKEY_NUMLOCK;
    case XK_Scroll_Lock: return VKEY_SCROLL;
    case XK_Shift_L:
    case XK_Shift_R: return VKEY_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VKEY_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return VKEY_ALT;
    case XK_9: return VKEY_DIGIT9;
    default: return 0;
  }
}

// Bits without a counterpart, such as Lock, are dropped. State 0x5 (shift and control) gives 1 | 8
// = 9.
uint8_t KeyModifiersFromState(unsigned state) {
  uint8_t m = 0;
  if (state & kStateShift) m |= kKeyModifierShift;
  if (state & kStateMod1) m |= kKeyModifierAlt;
  if (state & kStateControl) m |= kKeyModifierControl;
  return m;
}

// X reports the state as it was just before the event, so a press does not yet show its own button
// here.
MouseButtons ButtonsFromState(unsigned state) {
  MouseButtons b = 0;
  if (state & kStateButton1) b |= kLButton;
  if (state & kStateButton2) b |= kMButton;
  if (state & kStateButton3) b |= kRButton;
  if (state & kStateShift) b |= kShift;
  if (state & kStateControl) b |= kControl;
  if (state & kStateMod1) b |= kAlt;
  return b;
}

MouseButtons ButtonBit(unsigned button) {
  switch (button) {
    case 1: return kLButton;
    case 2: return kMButton;
    case 3: return kRButton;
    case 8: return kButton4;
    case 9: return kButton5;
    default: return 0;
  }
}

float WheelDistance(unsigned button) {
  if (button == 4) return 1.0f;
  if (button == 5) return -1.0f;
  return 0.0f;
}

uint32_t CodePointForKeysym(unsigned long keysym) {
  // In these ranges the symbol's number is the code point itself; the gap from 0x7F to 0x9F holds
  // control codes, which type nothing.
  if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return uint32_t(keysym);
  // The low 24 bits are the code point: 0x01000416 gives 0x416. Control codes, surrogates and
  // values above 0x10FFFF give 0.
  if ((keysym & 0xFF000000UL) == 0x01000000UL) {
    const uint32_t cp = uint32_t(keysym & 0x00FFFFFFUL);
    if (cp >= 0x20 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) return cp;
    return 0;
  }
  if (keysym == XK_EuroSign) return 0x20AC;
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return uint32_t('0' + (keysym - XK_KP_0));
  switch (keysym) {
    case XK_KP_Decimal: return '.';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Multiply: return '*';
    case XK_KP_Divide: return '/';
    case XK_KP_Space: return ' ';
    default: return 0;
  }
}

// Across the wrap, a press at 0xFFFFFF00 followed by one at 0x64 is 0x164 = 356 ms apart and still
// counts as a double click.
MouseButtons ClickTracker::press(unsigned button, int x, int y, uint32_t timeMs) {
  // Server times are 32-bit milliseconds that wrap; the difference in
  // unsigned arithmetic is right across the wrap.
  const bool isDouble = valid_ && button == button_ && uint32_t(timeMs - time_) <= kDoubleClickMs &&
                        std::abs(x - x_) <= kDoubleClickDistance && std::abs(y - y_) <= kDoubleClickDistance;
  // Forgetting the press makes the next one single: four quick presses in place give single,
  // double, single, double.
  if (isDouble) {
    valid_ = false;
    return kDoubleClick;
  }
  // A press that fails the test replaces the remembered one, so a late, distant or
  // different-button press is the new first click.
  valid_ = true;
  button_ = button;
  x_ = x;
  y_ = y;
  time_ = timeMs;
  return 0;
}

}  // namespace Gui::X11
