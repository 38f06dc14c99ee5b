/*
 * Defines the shared colour constants and the two ViewRect operations that clip or shift a
 * rectangle in place against a second one.
 */
#include "gui_toolkit/graphics/Geometry.h"

const ColorRGBA kColorTransparentWhite(255, 255, 255, 0);
const ColorRGBA kColorBlack(0, 0, 0, 255);
const ColorRGBA kColorWhite(255, 255, 255, 255);
const ColorRGBA kColorGrey(127, 127, 127, 255);
const ColorRGBA kColorRed(255, 0, 0, 255);
const ColorRGBA kColorGreen(0, 255, 0, 255);
const ColorRGBA kColorBlue(0, 0, 255, 255);
const ColorRGBA kColorYellow(255, 255, 0, 255);
const ColorRGBA kColorMagenta(255, 0, 255, 255);
const ColorRGBA kColorCyan(0, 255, 255, 255);

void ViewRect::bound(const ViewRect& r) {
  if (r.left > left) left = r.left;
  if (r.top > top) top = r.top;
  if (r.right < right) right = r.right;
  if (r.bottom < bottom) bottom = r.bottom;
  // Disjoint inputs invert the result: 0..10 bound to 20..30 gives left 20 and right 10, so right
  // is raised to 20.
  if (right < left) right = left;
  if (bottom < top) bottom = top;
}

ViewPoint ViewRect::moveInside(const ViewRect& bounds) {
  ViewPoint d;
  if (bounds.left > left)
    d.x = bounds.left - left;
  else if (right > bounds.right)
    d.x = bounds.right - right;
  if (bounds.top > top)
    d.y = bounds.top - top;
  else if (bottom > bounds.bottom)
    d.y = bounds.bottom - bottom;
  // The shift is applied here as well as returned, so the caller must not offset again.
  offset(d);
  return d;
}
