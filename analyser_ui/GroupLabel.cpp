/*
 * Paints a group title with a bracket-like line around it. HeaderLines works out the geometry from
 * the size and the measured title width alone, and draw strokes the result in the title's colour.
 */
#include "analyser_ui/GroupLabel.h"

#include <cmath>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"

namespace Gui {

CGroupLabel::CGroupLabel(const ViewRect& rect, const char* title, ColorScheme* const* scheme)
    : CView(rect, nullptr), colourScheme_(scheme && *scheme ? *scheme : &DefaultColorScheme()), titleRect_(rect) {
  title_.set(title ? title : "");
}

void CGroupLabel::setViewSize(const ViewRect& rect, bool invalidate) {
  CView::setViewSize(rect, invalidate);
  titleRect_ = ViewRect(rect.left, rect.top, rect.right, rect.top + 8);
  setDirty(true);
}

// The gap is the title plus 3 pixels on each side. For a size of (100, 50, 200, 90) and a width of
// 34 the ticks stand at 102.5 and 197.5, and the line runs from 103.5 to 130 and from 170 to
// 196.5. It starts a pixel inside the ticks, so the translucent strokes do not overlap.
CGroupLabel::Lines CGroupLabel::HeaderLines(const ViewRect& s, double titleWidth) {
  const double half = (titleWidth + 6) * 0.5;
  const double cx = (s.left + s.right) * 0.5;
  const double x1 = std::floor(s.left) + 2.5, x2 = std::floor(s.right) - 2.5;
  const double y1 = std::floor(s.top) + 4.5, y2 = std::floor(s.bottom) - 0.5;
  return Lines{{{x1, x1}, {x2, x2}, {x1 + 1, cx - half}, {cx + half, x2 - 1}},
               {{y1, y2}, {y1, y2}, {y1, y1}, {y1, y1}}};
}

void CGroupLabel::draw(CDrawContext* context) {
  setDirty(false);
  ColorRGBA c = colourScheme_->colors[2];
  c.alpha = kAlpha;
  context->setFont(DefaultFont(), 8.0, 1);
  context->setFontColor(c);
  context->drawString(title_.get(), titleRect_, true, 1);
  // Measured after setFont, since the width depends on the font.
  const Lines l = HeaderLines(viewSize_, context->getStringWidth(title_.get()));
  context->setLineWidth(1.0);
  context->setFrameColor(c);
  for (int i = 0; i < 4; ++i) context->drawLine(l.x[i][0], l.y[i][0], l.x[i][1], l.y[i][1]);
}

}  // namespace Gui
