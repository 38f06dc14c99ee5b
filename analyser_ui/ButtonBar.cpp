/*
 * Lays picture buttons out from left to right, paints their cross-fade and turns a click into the
 * selected index. addButton places each button after the widths and spacings already stored, and
 * draw walks the same sums, so buttons appear in the order they are added. A click goes through
 * setValue to the listener, while the fade levels move only in draw, which keeps marking the bar
 * dirty until each level has reached 0 or 255.
 */
#include "analyser_ui/ButtonBar.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"

namespace Gui {

CButtonBar::CButtonBar(const ViewRect& size, CFrame* frame, CControlListener* listener, int32_t tag)
    : CControl(size, frame, listener, tag, nullptr), fadeClock_(GetTickCountMs()) {}

CButtonBar::CButtonBar(const CButtonBar& other) : CControl(other), count_(other.count_), fadeClock_(other.fadeClock_) {
  for (int32_t i = 0; i < kMaxButtons; ++i) entries_[i] = other.entries_[i];
  // The base version is called by name because CButtonBar::setValue would restart the fade clock
  // just copied from the other bar.
  CControl::setValue(other.getValue());
  setTag(other.getTag());
}

bool CButtonBar::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "CButtonBar") == 0) || CControl::isTypeOf(name);
}

void CButtonBar::addButton(CBitmap* image, int32_t width, int32_t height, int32_t spacing) {
  if (count_ >= kMaxButtons || image == nullptr) return;
  ButtonBarEntry& e = entries_[count_];
  e.image = image;
  e.imageRect = ViewRect(0, 0, image->getWidth(), image->getHeight() * 0.5);
  e.width = width;
  e.height = height;
  e.spacing = spacing;
  e.fadeLevel = 0;
  float x = 0.0f;
  for (int32_t i = 0; i < count_; ++i) x += float(entries_[i].width + entries_[i].spacing);
  // Centres the face in the picture by its height and uses the same margin at the left: a half
  // picture 40 high with a face 30 high gives 5.
  const double m = std::trunc((e.imageRect.bottom - height - e.imageRect.top) * 0.5);
  const double left = viewSize_.left + x + m;
  const double top = viewSize_.top + m;
  e.hitRect = ViewRect(left, top, left + width, top + height);
  // Runs before the count grows, so the maximum is the index of the new button.
  setMax(float(count_));
  ++count_;
  setDirty(true);
}

void CButtonBar::setValue(float value) {
  // Without the restart, the first draw after a long idle time would measure all of it and jump
  // over the fade.
  fadeClock_ = GetTickCountMs();
  CControl::setValue(value);
}

void CButtonBar::draw(CDrawContext* context) {
  setDirty(false);
  const float share = ElapsedFraction(&fadeClock_, 6.0f);
  // With the minimum step a fade ends within 26 draws: 25 steps reach 250 and the next is clamped
  // to 255.
  const int32_t step = std::max(int32_t(510.0f * share), 10);
  // The small addition lets a value just below a whole number count as that number: 1.99 selects
  // button 2.
  const int32_t selected = int32_t(getValue() + 0.02f);
  double x = 0.0;
  bool fading = false;
  for (int32_t i = 0; i < count_; ++i) {
    ButtonBarEntry& e = entries_[i];
    e.fadeLevel = std::clamp(i == selected ? e.fadeLevel + step : e.fadeLevel - step, 0, 255);
    fading |= e.fadeLevel != 0 && e.fadeLevel != 255;
    const ViewRect dest(viewSize_.left + x + e.imageRect.left, viewSize_.top + e.imageRect.top,
                        viewSize_.left + x + e.imageRect.right, viewSize_.top + e.imageRect.bottom);
    e.image->drawAlpha(context, dest, ViewPoint(0, 0), uint8_t(255 - e.fadeLevel));
    e.image->drawAlpha(context, dest, ViewPoint(0, e.imageRect.bottom - e.imageRect.top), uint8_t(e.fadeLevel));
    x += e.width + e.spacing;
  }
  if (fading) setDirty(true);
}

int32_t CButtonBar::onMouseDown(ViewPoint& where, MouseButtons&) {
  for (int32_t i = 0; i < count_; ++i) {
    const ViewRect& r = entries_[i].hitRect;
    if (where.x >= r.left && where.x <= r.right && where.y >= r.top && where.y <= r.bottom) {
      setValue(float(i));
      // The value is already stored here, so the listener can read the new index from the bar.
      if (CControlListener* listener = getListener()) listener->valueChanged(this);
      break;
    }
  }
  setDirty(true);
  return kMouseDownHandled;
}

}  // namespace Gui
