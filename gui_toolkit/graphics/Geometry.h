// Geometry, colour and input records shared by every drawing and view class.
//
// Coordinates are doubles in editor pixels at GUI scale 1: x grows to the
// right, y downwards, pixel (x, y) covers (x, y)..(x + 1, y + 1). Rectangles
// are not normalised; nothing keeps left <= right except ViewRect::bound.
// Colours are plain (not premultiplied) 8-bit channels.
#pragma once

#include <cstdint>

struct ViewPoint {
  double x = 0.0;
  double y = 0.0;

  constexpr ViewPoint() = default;
  constexpr ViewPoint(double px, double py) : x(px), y(py) {}

  // Also used on the leading pair of a ViewRect (its left/top corner).
  void assign(const ViewPoint& p) {
    x = p.x;
    y = p.y;
  }
};

struct ViewRect {
  double left = 0.0;
  double top = 0.0;
  double right = 0.0;
  double bottom = 0.0;

  constexpr ViewRect() = default;
  constexpr ViewRect(double l, double t, double r, double b) : left(l), top(t), right(r), bottom(b) {}

  ViewPoint getTopLeft() const { return {left, top}; }
  ViewPoint getBottomLeft() const { return {left, bottom}; }
  double getWidth() const { return right - left; }
  double getHeight() const { return bottom - top; }

  void setSize(const ViewPoint& size) {
    right = left + size.x;
    bottom = top + size.y;
  }
  void offset(const ViewPoint& d) {
    left += d.x;
    right += d.x;
    top += d.y;
    bottom += d.y;
  }
  void moveTo(const ViewPoint& p) {
    right = p.x + (right - left);
    bottom = p.y + (bottom - top);
    left = p.x;
    top = p.y;
  }
  // Half-open: the right and bottom edges are outside (view hit tests
  // include them instead).
  bool pointInside(const ViewPoint& p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
  // Whether r lies inside this rectangle, edges included.
  bool contains(const ViewRect& r) const {
    return left <= r.left && top <= r.top && r.right <= right && r.bottom <= bottom;
  }
  bool operator==(const ViewRect&) const = default;
  // Written so that a NaN edge reads as empty.
  bool isEmpty() const {
    if (!(left < right)) return true;
    return !(top < bottom);
  }
  ViewPoint getCenter() const { return {left + (right - left) * 0.5, top + (bottom - top) * 0.5}; }

  // Intersection in place; an inverted result collapses onto its left/top
  // edge so that isEmpty reports it.
  void bound(const ViewRect& r);
  // Shifts the rectangle into bounds (the left/top edge wins when it does
  // not fit) and returns the shift.
  ViewPoint moveInside(const ViewRect& bounds);
};

// The pixel holding coordinate v (its floor), for values well inside the
// int range, without a library call.
inline int FloorToInt(double v) {
  const int t = int(v);
  return double(t) > v ? t - 1 : t;
}

// Four 8-bit channels, passed by value as one 32-bit word whose lowest byte
// is red and highest byte alpha.
struct ColorRGBA {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  uint8_t alpha = 0;

  constexpr ColorRGBA() = default;
  constexpr ColorRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : red(r), green(g), blue(b), alpha(a) {}

  constexpr uint32_t toWord() const {
    return uint32_t(red) | (uint32_t(green) << 8) | (uint32_t(blue) << 16) | (uint32_t(alpha) << 24);
  }
  static constexpr ColorRGBA fromWord(uint32_t w) {
    return ColorRGBA(uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24));
  }
  constexpr bool operator==(const ColorRGBA&) const = default;
};
static_assert(sizeof(ColorRGBA) == 4, "ColorRGBA travels as one 32-bit word");

extern const ColorRGBA kColorTransparentWhite;
extern const ColorRGBA kColorBlack;
extern const ColorRGBA kColorWhite;
extern const ColorRGBA kColorGrey;  // 127, not 128
extern const ColorRGBA kColorRed;
extern const ColorRGBA kColorGreen;
extern const ColorRGBA kColorBlue;
extern const ColorRGBA kColorYellow;
extern const ColorRGBA kColorMagenta;
extern const ColorRGBA kColorCyan;

// Mouse state bits. -1 (all bits) stands for "no button state" in hit tests.
using MouseButtons = int32_t;
enum : int32_t {
  kLButton = 0x2,
  kMButton = 0x4,
  kRButton = 0x8,
  kShift = 0x10,
  kControl = 0x20,
  kAlt = 0x40,
  kButton4 = 0x100,
  kButton5 = 0x200,
  kDoubleClick = 0x400,
  kModifierMask = 0xF0,
};

// Key modifier bits of KeyRecord::modifier.
enum : uint8_t {
  kKeyModifierShift = 1,
  kKeyModifierAlt = 2,
  kKeyModifierControl = 8,
};

// Library key codes (KeyRecord::virt). 8 and 19 are never produced.
enum VirtualKey : uint8_t {
  VKEY_BACK = 1,
  VKEY_TAB = 2,
  VKEY_CLEAR = 3,
  VKEY_RETURN = 4,
  VKEY_PAUSE = 5,
  VKEY_ESCAPE = 6,
  VKEY_SPACE = 7,
  VKEY_END = 9,
  VKEY_HOME = 10,
  VKEY_LEFT = 11,
  VKEY_UP = 12,
  VKEY_RIGHT = 13,
  VKEY_DOWN = 14,
  VKEY_PAGEUP = 15,
  VKEY_PAGEDOWN = 16,
  VKEY_SELECT = 17,
  VKEY_PRINT = 18,
  VKEY_SNAPSHOT = 20,
  VKEY_INSERT = 21,
  VKEY_DELETE = 22,
  VKEY_HELP = 23,
  VKEY_NUMPAD0 = 24,  // numeric pad 0-9 are 24-33
  VKEY_MULTIPLY = 34,
  VKEY_ADD = 35,
  VKEY_SEPARATOR = 36,
  VKEY_SUBTRACT = 37,
  VKEY_DECIMAL = 38,
  VKEY_DIVIDE = 39,
  VKEY_F1 = 40,  // F1-F12 are 40-51
  VKEY_NUMLOCK = 52,
  VKEY_SCROLL = 53,
  VKEY_SHIFT = 54,
  VKEY_CONTROL = 55,
  VKEY_ALT = 56,
  VKEY_DIGIT9 = 57,
};

struct KeyRecord {
  int32_t character = 0;  // the platform window leaves it 0
  uint8_t virt = 0;       // VirtualKey
  uint8_t modifier = 0;   // kKeyModifier* bits
};
