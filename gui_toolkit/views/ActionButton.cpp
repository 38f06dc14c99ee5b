/*
 * Turns presses and releases into an on/off state, reports changes to the parameter and the
 * listener, and paints the state from a two-image bitmap. The mouse handlers and setValue set on_
 * and stamp the time; draw then moves level_ towards that state and keeps the button dirty while a
 * fade runs. updateImageRect maintains the rectangle that both painting and the press test use.
 */
#include "gui_toolkit/views/ActionButton.h"

#include <cstring>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/views/ControlMath.h"

namespace Gui {

CActionButton::CActionButton(const ViewRect& size, CFrame* frame, Framework::IPluginParameter* parameter,
                             CBitmap* bitmap, int32_t imageHeight, bool fade, float fadeSpeed, TickClock clock)
    : CControl(size, frame, nullptr, 0, nullptr),
      imageHeight_(imageHeight),
      fade_(fade),
      fadeSpeed_(fadeSpeed),
      clock_(clock ? clock : &GetTickCountMs) {
  fadeStamp_ = now();
  setParameter(parameter);
  // Set after the parameter is bound, so a button that is already on opens fully lit instead of
  // fading in.
  level_ = on_ ? 255.0f : 0.0f;
  setBackground(bitmap);
  updateImageRect();
}

void CActionButton::updateImageRect() {
  imageRect_ = viewSize_;
  if (!background_) return;
  imageRect_.right = viewSize_.left + background_->getWidth();
  // A height of 0 is resolved here and then kept: a bitmap of 100 rows gives 50, and a later
  // background does not change it.
  if (imageHeight_ == 0) imageHeight_ = int32_t(background_->getHeight() * 0.5);
  imageRect_.bottom = viewSize_.top + imageHeight_;
}

void CActionButton::setViewSize(const ViewRect& rect, bool invalidate) {
  CControl::setViewSize(rect, invalidate);
  updateImageRect();
}

void CActionButton::setValue(float value) {
  CControl::setValue(value);
  on_ = value > 0.5f;
  fadeStamp_ = now();
  setDirty(true);
}

int32_t CActionButton::onMouseMoved(ViewPoint&, MouseButtons&) {
  showHint(nullptr);
  return 1;
}

int32_t CActionButton::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  if (!imageRect_.pointInside(where) || !(buttons & (kLButton | kRButton))) return 1;
  beginEdit();
  editOpen_ = true;
  if (mode_ == kMomentary) {
    on_ = true;
    // Starts the fade about half way, so even a short press shows at the next redraw.
    level_ = 128.0f;
  } else {
    on_ = !on_;
  }
  fadeStamp_ = now();
  setValue(on_ ? 1.0f : 0.0f);
  valueChanged();
  automateParameter(getParameter());
  if (CControlListener* l = getListener()) l->valueChanged(this);
  showHint(nullptr);
  setDirty(true);
  return 1;
}

int32_t CActionButton::onMouseUp(ViewPoint&, MouseButtons&) {
  if (mode_ == kMomentary && on_) {
    on_ = false;
    fadeStamp_ = now();
    setValue(0.0f);
    // The off value is reported before endEdit below, so the change falls inside the edit the
    // press opened.
    valueChanged();
    if (CControlListener* l = getListener()) l->valueChanged(this);
    if (getParameter()) automateParameter(getParameter());
    showHint(nullptr);
  }
  // Only the release of an accepted press closes a bracket.
  if (editOpen_) {
    editOpen_ = false;
    endEdit();
  }
  setDirty(true);
  return 1;
}

void CActionButton::draw(CDrawContext* context) {
  if (!background_) return;
  ViewPoint a = imageOffset_;
  // With an image height of 50 and no offset, a reads from row 0 and b from row 50.
  ViewPoint b(imageOffset_.x, imageOffset_.y + imageHeight_);
  if (swapImages_) std::swap(a, b);
  if (!fade_) {
    background_->draw(context, imageRect_, on_ ? b : a);
    setDirty(false);
    return;
  }
  const float f = ElapsedFractionAt(&fadeStamp_, 6.0f, now());
  level_ = StepFadeLevel(level_, on_, f, fadeSpeed_);
  background_->draw(context, imageRect_, a);
  if (on_ || level_ > 0.0f) background_->drawAlpha(context, imageRect_, b, uint8_t(FadeAlpha(level_)));
  setDirty(FadeUnfinished(level_, on_));
}

bool CActionButton::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "Zazod_ActionButton") == 0) || CControl::isTypeOf(name);
}

}  // namespace Gui
