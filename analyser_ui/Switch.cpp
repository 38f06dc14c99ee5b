/*
 * Keeps a two-picture switch in step with its parameter and cross-fades between the pictures while
 * drawing. A parameter change is only recorded, from whichever thread it comes; applyPending later
 * moves it into the button's value on the GUI thread. From then on each draw shifts fadeLevel_
 * towards the current value and asks for another draw until the level reaches an end.
 */
#include "analyser_ui/Switch.h"

#include <algorithm>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "plugin_framework/PluginParameter.h"

namespace Gui {

CSwitch::CSwitch(const ViewRect& size, CFrame* frame, Framework::IPluginParameter* parameter, const char* label,
                 CBitmap* image, ColorScheme* const* scheme, TickClock clock)
    : CActionButton(size, frame, parameter, nullptr, 0, true, 1.0f, clock),
      colourScheme_(scheme && *scheme ? *scheme : &DefaultColorScheme()),
      textRect_(size.left + kTextOffset, size.top, size.right, size.bottom),
      image_(image),
      imageRect_(size.left, size.top, size.left + kImageWidth, size.top + kFrameHeight),
      clock_(clock ? clock : &GetTickCountMs),
      parameter_(parameter) {
  setMode(kToggle);
  label_.set(label ? label : "");
  fadeClock_ = clock_();
  if (parameter_ != nullptr) {
    parameter_->addListener(this, true);
    // If addListener has already reported the value, it is taken over here, before the first draw.
    applyPending();
  }
}

CSwitch::~CSwitch() {
  if (parameter_ != nullptr) parameter_->removeListener(this);
}

// A share of 0.1 gives 51 levels; a share of 0 still gives 10, so the fade cannot stall.
int32_t CSwitch::FadeStep(float share) { return int32_t(std::max(255.0f * share * 2.0f, 10.0f)); }

void CSwitch::setValue(float value) {
  fadeClock_ = clock_();
  CActionButton::setValue(value);
}

void CSwitch::parameterChanged(Framework::IPluginParameter* parameter) {
  if (parameter == nullptr || parameter != parameter_) return;
  // The value and the time go in before the flag. Its release store pairs with the acquiring
  // exchange in applyPending, so whoever sees the flag also sees both.
  pendingValue_.store(parameter->getValue(), std::memory_order_relaxed);
  pendingClock_.store(clock_(), std::memory_order_relaxed);
  pending_.store(true, std::memory_order_release);
  // Only the flag: this may be a host thread while the GUI thread builds or
  // drops the tree, so the frame is not asked here. The GUI thread lists the
  // rectangle when it applies the value (the dial's timer, the editor's idle
  // pass through its control map).
  dirty_.store(true, std::memory_order_release);
}

void CSwitch::applyPending() {
  if (!pending_.exchange(false, std::memory_order_acq_rel)) return;
  setValue(pendingValue_.load(std::memory_order_relaxed));
  // This has to follow setValue, which sets fadeClock_ to the present time.
  fadeClock_ = pendingClock_.load(std::memory_order_relaxed);  // the fade runs from the change
  setDirty(true);
}

void CSwitch::draw(CDrawContext* context) {
  applyPending();
  // Cleared after applyPending, which marks the switch dirty, and before the fade's own request at
  // the end, which must survive.
  CControl::setDirty(false);
  const float share = ElapsedFractionAt(&fadeClock_, 6.0f, clock_());
  const int32_t step = FadeStep(share);
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(colourScheme_->colors[2]);
  context->drawString(label_.get(), textRect_, true, 0);
  if (image_ != nullptr) {
    const bool on = getValue() > 0.5f;
    // A change in mid-fade turns round from the current level. The level also moves while the
    // switch is disabled, so enabling it shows the right frame.
    fadeLevel_ = std::clamp(on ? fadeLevel_ + step : fadeLevel_ - step, 0, 255);
    if (enabled_) {
      lastOffAlpha_ = 255 - fadeLevel_;
      lastOnAlpha_ = fadeLevel_;
    } else {
      lastOffAlpha_ = kDisabledAlpha;
      lastOnAlpha_ = 0;
    }
    image_->drawAlpha(context, imageRect_, ViewPoint(0, 0), uint8_t(lastOffAlpha_));
    image_->drawAlpha(context, imageRect_, ViewPoint(0, kFrameHeight), uint8_t(lastOnAlpha_));
  }
  if (fadeLevel_ != 0 && fadeLevel_ != 255) CView::setDirty(true);
}

}  // namespace Gui
