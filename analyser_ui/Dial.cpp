/*
 * Draws a parameter as a rotary dial with a caption and keeps it in step with changes reported
 * from other threads. parameterChanged only stores the values in atomics and raises a flag;
 * onTimer or draw then takes them through applyPending, which feeds the text field and the control
 * value. The ring and the knob are composed offscreen and composed again only when their frame or
 * alphas change. A countdown, restarted by mouse movement or a new value, decides in onTimer
 * whether the caption is the label or the value.
 */
#include "analyser_ui/Dial.h"

#include <cmath>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "plugin_framework/PluginParameter.h"

namespace Gui {

namespace {

constexpr MouseButtons kDoubleClickBit = 0x400;

bool Inside(const ViewRect& r, const ViewPoint& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

// ---------------------------------------------------------------- text edit

CDialTextEdit::CDialTextEdit(const ViewRect& textRect, Framework::IPluginParameter* parameter, CView* owner,
                             CFrame* frame)
    : CValueEdit(textRect, 0, "", nullptr, 0, parameter), editRect_(textRect), owner_(owner) {
  if (owner_ != nullptr) {
    setFrame(owner_->getFrame());
    updateEditRect();
  }
  setFrame(frame);
}

// editRect_ is set back to the plain rectangle first, because updateEditRect adds the owner's
// origin to whatever it finds there.
void CDialTextEdit::setViewSize(const ViewRect& rect, bool invalidate) {
  CValueEdit::setViewSize(rect, invalidate);
  editRect_ = rect;
  updateEditRect();
}

// Not repeatable on its own result: with an owner at left 150, a left edge of 10.5 becomes 160.5,
// and a second call would make it 310.5.
void CDialTextEdit::updateEditRect() {
  if (owner_ == nullptr) return;
  const ViewRect& o = owner_->getViewSize();
  editRect_.left += o.left;
  editRect_.right += o.left;
  editRect_.top += o.top;
  editRect_.bottom += o.top;
}

// ---------------------------------------------------------------- dial

CDial::CDial(const ViewRect& size, CFrame* frame, CView* owner, const char* label,
             Framework::IPluginParameter* parameter, ColorScheme* const* scheme)
    : CAnimKnob(size, frame, nullptr, 0, 0, 0, nullptr, ViewPoint(0, 0), parameter),
      colourScheme_(scheme && *scheme ? *scheme : &DefaultColorScheme()),
      parameter_(parameter) {
  label_.set(label ? label : "");
  const ViewRect& s = size;
  textRect_ = ViewRect(std::floor(s.left) + 0.5, std::floor(s.bottom - kTextHeight) + 0.5, std::floor(s.right) - 0.5,
                       std::floor(s.bottom) - 0.5);
  background_.image = GetBitmap("NormalDialBG.png");
  background_.rect = s;
  ledRing_.image = GetBitmap("NormalDialLedRing.png");
  ledRing_.frameCount = 65;
  ledRing_.frameHeight = 55;
  // The heights of the ring and knob rectangles (60 - 5 = 55, 58 - 15 = 43) equal their frame
  // heights, because drawLayer sizes the offscreen from the rectangle and one frame has to fill
  // it.
  ledRing_.rect = ViewRect(s.left + 6, s.top + 5, s.right + 6, s.top + 60);
  knob_.image = GetBitmap("NormalDial.png");
  knob_.frameCount = 65;
  knob_.frameHeight = 43;
  knob_.rect = ViewRect(s.left + 15, s.top + 15, s.left + 58, s.top + 58);
  textEdit_ = new CDialTextEdit(textRect_, parameter, owner, frame);
  // Listener and timer come last: their calls can lead to applyPending, which uses the text field
  // created above.
  if (parameter != nullptr) parameter->addListener(this, true);
  TimerService::instance().registerTimer(this, kTimerMs, true);
}

// The timer and the listener are taken off before the text field and the bitmaps that their
// callbacks lead to are released.
CDial::~CDial() {
  TimerService::instance().unregisterTimer(this);
  if (Framework::IPluginParameter* p = parameter_.load()) p->removeListener(this);
  if (textEdit_ != nullptr) textEdit_->release();
  ReleaseOffscreen(knob_);
  ReleaseOffscreen(ledRing_);
  ReleaseOffscreen(background_);
}

void CDial::ReleaseOffscreen(DialLayer& layer) {
  if (layer.offscreen != nullptr) layer.offscreen->release();
  layer.offscreen = nullptr;
  layer.composedFrame = -1;
}

// The copy serves isDetentOn(); the toolkit knob acts on the setting. The two setters below work
// the same way.
void CDial::setDetentEnabled(bool on) {
  detentOn_ = on;
  CAnimKnob::setDetentEnabled(on);
}

void CDial::setQuantized(bool on) {
  quantized_ = on;
  CAnimKnob::setQuantized(on);
}

void CDial::setQuantizeSteps(int32_t steps) {
  steps_ = steps;
  CAnimKnob::setQuantizeSteps(steps);
}

void CDial::drawLayer(CDrawContext* context, DialLayer& layer, float v) {
  const int32_t width = int32_t(layer.rect.right - layer.rect.left);
  const int32_t height = int32_t(layer.rect.bottom - layer.rect.top);
  if (layer.offscreen == nullptr) {
    layer.offscreen = new CBitmap();
    layer.offscreen->create(width, height);
  }
  // A layer without a picture, such as the small dial's ring, leaves before its frame count of 0
  // reaches LayerFrames.
  if (layer.image == nullptr) return;
  const KnobFrames f = LayerFrames(layer.frameCount, v);
  // The last frame has no successor: with 65 frames, frame 64 is drawn alone and no frame 65 is
  // read from the strip.
  const bool second = f.frame < layer.frameCount - 1 && f.blend != 0.0f;
  const int32_t first = int32_t(uint8_t(f.alphaFirst)), next = second ? int32_t(uint8_t(f.alphaSecond)) : -1;
  if (layer.composedImage != layer.image || layer.composedFrame != f.frame || layer.composedFirst != first ||
      layer.composedSecond != next) {
    CDrawContext* oc = layer.offscreen->getDrawContext();
    oc->clear();
    // The two weighted frames add up to one picture, so the offscreen has to be cleared first or
    // the previous composition would be added in too.
    oc->setDrawMode(kDrawModeAdditive);
    const ViewRect all(0, 0, width, height);
    layer.image->drawAlpha(oc, all, ViewPoint(0, double(f.frame) * layer.frameHeight), uint8_t(f.alphaFirst));
    if (second)
      layer.image->drawAlpha(oc, all, ViewPoint(0, double(f.frame + 1) * layer.frameHeight), uint8_t(f.alphaSecond));
    layer.composedImage = layer.image;
    layer.composedFrame = f.frame;
    layer.composedFirst = first;
    layer.composedSecond = next;
  }
  // Dimming happens on the way to the screen, so enabling or disabling the dial needs no new
  // composition.
  if (enabled_)
    layer.offscreen->draw(context, layer.rect, ViewPoint(0, 0));
  else
    layer.offscreen->drawAlpha(context, layer.rect, ViewPoint(0, 0), kDisabledAlpha);
}

void CDial::draw(CDrawContext* context) {
  // Applied before the dirty mark is cleared, because applyPending sets it and the dial would
  // otherwise be drawn twice. A change that arrives between the two calls still has pending_ set
  // and is taken by the next timer call.
  applyPending();
  CControl::setDirty(false);
  Framework::IPluginParameter* p = boundParameter();
  const float v = p ? p->getValueNormalized() : 0.0f;
  if (background_.image != nullptr) background_.image->draw(context, background_.rect, ViewPoint(0, 0));
  drawLayer(context, ledRing_, v);
  context->setFont(DefaultFont(), 10.0, 0);
  ColorRGBA font = colourScheme_->colors[2];
  if (!enabled_) font.alpha = kDisabledAlpha;
  context->setFontColor(font);
  char text[Framework::kParameterTextSize] = {};
  if (showValue_ && p != nullptr) p->formatValue(p->getValue(), text, Framework::kFormatWithUnit);
  drawLabel(context, textRect_, showValue_ && p != nullptr ? text : label_.get());
  drawLayer(context, knob_, v);
}

void CDial::drawLabel(CDrawContext* context, ViewRect rect, const char* text) {
  context->drawString(text, rect, true, 1);
}

// A double click on the caption goes to the text field instead of the knob, so it starts no knob
// gesture; clicks elsewhere reach the knob as usual.
int32_t CDial::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  if (textEdit_ != nullptr && Inside(textRect_, where) && (buttons & kDoubleClickBit)) {
    valueCountdown_ = kValueShowMs;
    return textEdit_->onMouseDown(where, buttons);
  }
  return CAnimKnob::onMouseDown(where, buttons);
}

// Only the countdown is set here; the caption switches at the next onTimer, which also asks for
// the redraw.
int32_t CDial::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  valueCountdown_ = kValueShowMs;
  return CAnimKnob::onMouseMoved(where, buttons);
}

int32_t CDial::onMouseExited(ViewPoint& where, MouseButtons& buttons) {
  return CControl::onMouseExited(where, buttons);
}

void CDial::onTimer(uint32_t elapsedMs) {
  applyPending();
  // Computed in 64 bits because elapsedMs is unsigned: 10 ms left after 25 ms gives -15, which
  // becomes 0, where unsigned arithmetic would wrap to a huge count.
  const int64_t left = int64_t(valueCountdown_) - int64_t(elapsedMs);
  valueCountdown_ = left > 0 ? int32_t(left) : 0;
  const bool show = valueCountdown_ > 0;
  if (show != showValue_) {
    showValue_ = show;
    setDirty(true);
  }
}

void CDial::parameterChanged(Framework::IPluginParameter* parameter) {
  if (parameter == nullptr || parameter != parameter_.load(std::memory_order_acquire)) return;
  // The values are stored before the flag. Its release store pairs with the acquiring exchange in
  // applyPending, so a thread that sees the flag also sees these values.
  pendingPlain_.store(parameter->getValue(), std::memory_order_relaxed);
  pendingNormalized_.store(parameter->getValueNormalized(), std::memory_order_relaxed);
  pending_.store(true, std::memory_order_release);
  // Only the flag: this may be a host thread while the GUI thread builds or
  // drops the tree, so the frame is not asked here. The GUI thread lists the
  // rectangle when it applies the value (the dial's timer, the editor's idle
  // pass through its control map).
  dirty_.store(true, std::memory_order_release);
}

void CDial::applyPending() {
  // The flag is taken before the values are read, so a change that comes in meanwhile raises it
  // again and is not lost.
  if (!pending_.exchange(false, std::memory_order_acq_rel)) return;
  const float plain = pendingPlain_.load(std::memory_order_relaxed);
  // Only a new value is shown for two seconds: a host that plays the same
  // value back (automation, echoes of our own edits) does not keep the
  // caption from returning to the label.
  if (!(plain == shownPlain_)) valueCountdown_ = kValueShowMs;
  // NaN, the starting value and the one setParameter puts back, equals nothing, so the first value
  // applied after either counts as new.
  shownPlain_ = plain;
  if (textEdit_ != nullptr) textEdit_->setValue(plain);
  setValue(pendingNormalized_.load(std::memory_order_relaxed));
  setDirty(true);
}

void CDial::setParameter(Framework::IPluginParameter* parameter) {
  CAnimKnob::setParameter(parameter);
  if (textEdit_ != nullptr) textEdit_->setParameter(parameter);
  // The pointer is swapped before the old listener is removed: a late notification from the old
  // parameter then fails the comparison in parameterChanged.
  Framework::IPluginParameter* old = parameter_.exchange(parameter, std::memory_order_acq_rel);
  if (old != nullptr && old != parameter) old->removeListener(this);
  shownPlain_ = std::nanf("");  // the new parameter's value is shown at once
  if (parameter != nullptr) parameter->addListener(this, true);
}

// ---------------------------------------------------------------- small dial

CSmallDial::CSmallDial(const ViewRect& size, CFrame* frame, CView* owner, const char* label,
                       Framework::IPluginParameter* parameter, ColorScheme* const* scheme)
    : CDial(size, frame, owner, label, parameter, scheme) {
  // The base constructor has set up the large dial's layers and text rectangle. They can still be
  // replaced here because the offscreens are not created until the first draw.
  const ViewRect& s = size;
  background_.image = GetBitmap("GorvaneDialBG.png");
  background_.rect = s;
  ledRing_.image = nullptr;
  ledRing_.frameCount = 0;
  ledRing_.frameHeight = 0;
  knob_.image = GetBitmap("GorvaneDial.png");
  knob_.frameCount = 128;
  knob_.frameHeight = 21;
  knob_.rect = ViewRect(s.left, s.top, s.left + 21, s.top + 21);
  textRect_ = ViewRect(s.left + 25, s.top, s.right, s.top + 21);
  // The base created the text field over the large dial's caption; this moves it, owner's origin
  // included, to the new one.
  textEdit_->setViewSize(textRect_, true);
}

CSmallDial::~CSmallDial() = default;

void CSmallDial::drawLabel(CDrawContext* context, ViewRect, const char* text) {
  context->drawString(text, textRect_, true, 0);
}

}  // namespace Gui
