/*
 * Turns a text edit's rectangle, inset and font height into the window-pixel box for its native
 * field.
 */
#include "gui_toolkit/views/NativeControls.h"

#include <algorithm>

namespace Gui {

TextFieldGeometry ComputeTextFieldGeometry(ITextEditCallback& callback) {
  TextFieldGeometry g{};
  ViewRect r = callback.getEditRect();
  const int32_t a = callback.getTextAlignment();
  g.alignment = a == 0 ? 0 : a == 2 ? 2 : 1;
  const ViewPoint inset = callback.getTextInset();
  r = ViewRect(r.left + inset.x, r.top + inset.y, r.right - inset.x, r.bottom - inset.y);
  const double h = std::min(r.getHeight(), callback.getFontHeight());
  if (r.getHeight() > h) {
    // Half the spare height moves each edge: height 30 and font 12 give d = 7.5, leaving 15.
    const double d = (r.bottom - 3.0 - h - r.top) * 0.5;
    r.top += d;
    r.bottom -= d;
  }
  g.rect = callback.scaleRect(r);
  g.fontHeight = int32_t(h);
  return g;
}

}  // namespace Gui
