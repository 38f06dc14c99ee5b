#include "analyser_ui/DisplayControl.h"

#include <cmath>
#include <cstring>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/FontDesc.h"

namespace Gui {

IDisplayControl::IDisplayControl(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame,
                                 ColorScheme* const* scheme)
    : CView(size, frame), processor_(processor), colorScheme_(&DefaultColorScheme()) {
  if (scheme && *scheme) colorScheme_ = *scheme;
  innerRect_ = titleRect_ = size;
  title_.set("Label");
  valueLock_.init();
  updateLayout();
}

IDisplayControl::~IDisplayControl() { valueLock_.destroy(); }

bool IDisplayControl::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "IDisplayControl") == 0) || CView::isTypeOf(name);
}

void IDisplayControl::updateLayout() {
  const ViewRect& s = getViewSize();
  innerRect_ = ViewRect(s.left + 1, s.top + 1, s.right - 1, s.bottom - 1);
  if (showTitle_) innerRect_.bottom = s.bottom - 11;
  titleRect_ = ViewRect(s.left, s.bottom - 12, s.right, s.bottom);
}

void IDisplayControl::setViewSize(const ViewRect& r, bool invalidate) {
  CView::setViewSize(r, invalidate);
  updateLayout();
  setDirty(true);
}

int32_t IDisplayControl::onMouseMoved(ViewPoint& where, MouseButtons&) {
  mousePoint_ = where;
  setDirty(true);
  return 0;
}

int32_t IDisplayControl::onMouseExited(ViewPoint&, MouseButtons&) {
  mousePoint_ = ViewPoint(-1000, -1000);
  setDirty(true);
  return 0;
}

void IDisplayControl::draw(CDrawContext* context) {
  if (showFrame_) drawFrame(context);
  if (showTitle_) drawTitle(context);
  const ViewPoint& p = mousePoint_;
  if (showMouseReadout_ && p.x >= innerRect_.left && p.x <= innerRect_.right && p.y >= innerRect_.top &&
      p.y <= innerRect_.bottom)
    drawMouseReadout(context, p);
  setDirty(false);
}

void IDisplayControl::drawFrame(CDrawContext* context) {
  // A rectangle's outline: hairline bands, a pixel column at a time.
  const ScopedColumnCoverage columns(context->getGraphics(), true);
  const ViewRect& s = getViewSize();
  context->setFrameColor(color(kSchemeFrame));
  context->setLineWidth(kDisplayLineWidth);
  context->drawRect(ViewRect(std::floor(s.left) + 0.5, std::floor(s.top) + 0.5, std::floor(s.right) - 0.5,
                             std::floor(s.bottom) - 0.5),
                    kShapeStroke);
}

void IDisplayControl::drawTitle(CDrawContext* context) {
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(color(kSchemeFrame));
  context->drawString(title_.get(), titleRect_, true, 1);
}

void IDisplayControl::drawMouseReadout(CDrawContext*, const ViewPoint&) {}

// ------------------------------------------------------------ correlation

CCorrelationMeter::CCorrelationMeter(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame,
                                     ColorScheme* const* scheme)
    : IDisplayControl(size, processor, frame, scheme) {
  barRect_ = innerRect_;
  labelRect_ = innerRect_;
}

void CCorrelationMeter::BarExtent(const ViewRect& bar, float v, double& left, double& right) {
  const float half = float((bar.right - bar.left) * 0.5);
  const float reach = half * v;
  if (v > 0.0f) {
    left = bar.left + half - 1.0;
    right = bar.left + half + double(reach);
  } else {
    left = bar.left + half + double(reach);
    right = bar.left + half + 1.0;
  }
}

int CCorrelationMeter::BarColorIndex(float v) {
  const float square = v * v;
  if (double(square) <= 0.0225) return kSchemeLevelMid;
  return v < 0.0f ? kSchemeLevelHigh : kSchemeLevelLow;
}

void CCorrelationMeter::draw(CDrawContext* context) {
  const float v = model_.value();
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(color(kSchemeDisplay));
  context->drawString("-1 Antiphase", labelRect_, true, 0);
  context->drawString("0 Stereo", labelRect_, true, 1);
  context->drawString("+1 Mono", labelRect_, true, 2);
  double left = 0, right = 0;
  BarExtent(barRect_, v, left, right);
  context->setDrawMode(kDrawModeAdditive);
  context->setFillColor(color(BarColorIndex(v)));
  context->drawRect(ViewRect(left, barRect_.top, right, barRect_.bottom), kShapeFill);
  context->setDrawMode(kDrawModeAlpha);
  IDisplayControl::draw(context);
}

}  // namespace Gui
