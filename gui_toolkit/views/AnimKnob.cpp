/*
 * Turns drags and wheel turns into a control value and paints that value from a film strip.
 * onMouseDown opens an edit and starts drag_, onMouseMoved works out each new value, and onMouseUp
 * closes the edit; onWheel does the whole sequence in one call. Besides the control's own value
 * there is displayValue_, which draw eases towards it and from which the picture is chosen.
 * drawnKey_ records that picture so that isDirty can turn down redraws that would look the same.
 */
#include "gui_toolkit/views/AnimKnob.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"

namespace Gui {

CAnimKnob::CAnimKnob(const ViewRect& size, CFrame* frame, CControlListener* listener, int32_t tag, int32_t frameCount,
                     double frameHeight, CBitmap* filmStrip, const ViewPoint& offset,
                     Framework::IPluginParameter* parameter)
    : CControl(size, frame, listener, tag, nullptr),
      hitRadius_(int32_t(size.getWidth() * 0.5)),
      frameCount_(frameCount),
      frameHeight_(int32_t(frameHeight)) {
  (void)offset;
  setBackground(filmStrip);
  offscreen_ = new CBitmap();
  setViewSize(size, true);
  offscreen_->create(int32_t(size.getWidth()), int32_t(size.getHeight()));
  setDirty(true);
  setParameter(parameter);
}

// The copy gets an offscreen bitmap of its own, because each knob releases its bitmap in the
// destructor. It starts with no drag under way and no part notches carried over.
CAnimKnob::CAnimKnob(const CAnimKnob& other)
    : CControl(other),
      detentCentre_(other.detentCentre_),
      detentWidth_(other.detentWidth_),
      detentOn_(other.detentOn_),
      startPoint_(other.startPoint_),
      lastPoint_(other.lastPoint_),
      drag_(other.drag_),
      dragRange_(other.dragRange_),
      hitRadius_(other.hitRadius_),
      roundHitArea_(other.roundHitArea_),
      dragging_(false),
      fineFactor_(other.fineFactor_),
      quantize_(other.quantize_),
      quantizeSteps_(other.quantizeSteps_),
      frameCount_(other.frameCount_),
      frameHeight_(other.frameHeight_),
      drawnKey_(other.drawnKey_),
      displayValue_(other.displayValue_),
      smoothingOn_(other.smoothingOn_),
      smoothingFactor_(other.smoothingFactor_) {
  offscreen_ = new CBitmap();
  offscreen_->create(int32_t(viewSize_.getWidth()), int32_t(viewSize_.getHeight()));
}

CAnimKnob::~CAnimKnob() {
  if (offscreen_) offscreen_->release();
}

void CAnimKnob::setValue(float value) {
  CControl::setValue(value);
  setDirty(true);
}

void CAnimKnob::setVisible(bool visible) {
  // Jumps to the value, so a knob being shown does not ease in from a stale position.
  displayValue_ = getValue();
  CControl::setVisible(visible);
}

bool CAnimKnob::attached(CView* parent) {
  displayValue_ = getValue();
  return CControl::attached(parent);
}

void CAnimKnob::resizeWithBuffer(const ViewRect& rect) {
  setViewSize(rect, true);
  offscreen_->create(int32_t(rect.getWidth()), int32_t(rect.getHeight()));
  setDirty(true);
}

void CAnimKnob::setQuantized(bool on) {
  quantize_ = on;
  setDirty(true);
}

int32_t CAnimKnob::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  dragging_ = true;
  if (checkDefaultValue(buttons)) {
    displayValue_ = getValue();
    dragging_ = false;
    showHint(nullptr);
    setDirty(true);
    return kMouseDownHandledNoTracking;
  }
  beginEdit();
  startPoint_ = where;
  lastPoint_ = ViewPoint(-1, -1);
  // onMouseMoved folds each drag result through the detent, so the drag has to start from the
  // unfolded value or the knob would shift on the first move.
  const float start = detentOn_ ? UnfoldDetent(getValue(), detentCentre_, detentWidth_) : getValue();
  drag_.begin(start, buttons, getMin(), getMax(), dragRange_, fineFactor_);
  // With lastPoint_ at the press point, the onMouseMoved call below returns at once, so a left or
  // right press alone changes no value.
  if (buttons & (kLButton | kRButton)) lastPoint_ = where;
  const int32_t r = onMouseMoved(where, buttons);
  if (r != 1) {
    // Not tracked: no release will end the edit this press began.
    dragging_ = false;
    endEdit();
  }
  return r;
}

int32_t CAnimKnob::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  if ((buttons & (kLButton | kRButton)) && dragging_) {
    if (where.x == lastPoint_.x && where.y == lastPoint_.y) return 1;
    lastPoint_ = where;
    // Measured from the press and not from the last move, so rounding to steps does not build up.
    // At the default 200 pixels and normal speed, going from y 150 to y 100 gives 50, a quarter of
    // the range.
    const double d = getDragDelta(startPoint_, where);
    float v = drag_.valueAt(d, buttons);
    if (detentOn_) v = FoldDetent(v, detentCentre_, detentWidth_);
    v = v > 1.0f ? 1.0f : std::max(0.0f, v);
    setValueDouble(v);
    clampValue();
    if (getValue() != getOldValue()) {
      float value = getValue();
      if (quantize_) value = QuantizeValue(value, quantizeSteps_);
      // Set directly, so the picture follows the pointer without easing behind it.
      displayValue_ = value;
      setValue(value);
      valueChanged();
      automateParameter(getParameter());
      if (CControlListener* l = getListener()) l->valueChanged(this);
    }
    showHint(nullptr);
    setDirty(true);
    return 1;
  }
  if (hitTest(where, -1)) {
    showHint(nullptr);
    return 1;
  }
  return kMouseDownNotHandled;
}

int32_t CAnimKnob::onMouseUp(ViewPoint& where, MouseButtons& buttons) {
  const ViewRect& s = viewSize_;
  if (!(s.left <= where.x && where.x <= s.right && s.top <= where.y && where.y <= s.bottom))
    onMouseExited(where, buttons);
  endEdit();
  dragging_ = false;
  return 1;
}

bool CAnimKnob::onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) {
  if (!mouseEnabled_ || !hitTest(where, buttons) || !enabled_) return false;
  if (quantize_ && quantizeSteps_ >= 2) {
    // A stepped knob moves by whole steps, one per notch (fractions of a
    // notch add up until they make one), from the step it is nearest to.
    wheelNotches_ += distance;
    const float whole = std::trunc(wheelNotches_);
    wheelNotches_ -= whole;
    const double last = double(quantizeSteps_ - 1);
    // With 5 steps last is 4: a value of 0.3 gives 1.2 and rounds to step 1, and one notch up
    // lands on step 2, value 0.5.
    const double from = std::round(std::clamp(valueAsDouble(), 0.0, 1.0) * last);
    const double to = std::clamp(from + double(whole), 0.0, last);
    // Without a whole notch, or when already at the end step, the event is used up and no edit is
    // opened.
    if (whole == 0.0f || to / last == valueAsDouble()) return true;
    setValueDouble(to / last);
  } else {
    const float step = (buttons & kShift) ? distance * 0.1f * getWheelInc() : distance * getWheelInc();
    setValueDouble(valueAsDouble() + double(step));
  }
  clampValue();
  displayValue_ = getValue();
  // A wheel turn has no release, so the edit is opened and closed around this one change.
  beginEdit();
  setValue(getValue());
  valueChanged();
  automateParameter(getParameter());
  if (CControlListener* l = getListener()) l->valueChanged(this);
  endEdit();
  showHint(nullptr);
  setDirty(true);
  return true;
}

bool CAnimKnob::hitTest(const ViewPoint& where, int32_t) {
  const ViewRect& a = mouseArea_;
  if (!(a.left <= where.x && where.x <= a.right && a.top <= where.y && where.y <= a.bottom)) return false;
  if (!roundHitArea_) return true;
  const ViewRect& s = viewSize_;
  const float dx = float(where.x - int32_t(s.left + s.getWidth() * 0.5));
  const float dy = float(where.y - int32_t(s.top + s.getHeight() * 0.5));
  // For a 64 by 64 knob at the origin, centre and radius are 32: the point 4,4 is about 39.6 away
  // and misses, though it lies inside the rectangle.
  return std::sqrt(dx * dx + dy * dy) <= float(hitRadius_);
}

bool CAnimKnob::isDirty() const {
  // A value change too small to alter the picture needs no redraw, unless the view itself was
  // marked dirty.
  if (!CView::isDirty() && ComputeKnobFrames(frameCount_, displayValue_).key == drawnKey_) return false;
  return CControl::isDirty();
}

void CAnimKnob::draw(CDrawContext* context) {
  bool settled = true;
  displayValue_ = EaseDisplayValue(displayValue_, getValue(), smoothingFactor_, smoothingOn_, settled);
  setDirty(!settled);

  const KnobFrames f = ComputeKnobFrames(frameCount_, displayValue_);
  if (background_) {
    CDrawContext* oc = offscreen_->getDrawContext();
    // The frames are added to what the buffer holds, so the last picture must be cleared first.
    oc->clear();
    oc->setDrawMode(kDrawModeAdditive);
    const ViewRect all(0, 0, viewSize_.getWidth(), viewSize_.getHeight());
    // With 64 rows per frame, frame 10 starts at row 640 and the one blended with it at row 704.
    background_->drawAlpha(oc, all, ViewPoint(0, double(f.frame) * frameHeight_), uint8_t(f.alphaFirst));
    if (f.blend != 0.0f)
      background_->drawAlpha(oc, all, ViewPoint(0, double(f.frame + 1) * frameHeight_), uint8_t(f.alphaSecond));
  }
  drawnKey_ = f.key;
  if (enabled_)
    offscreen_->draw(context, viewSize_, ViewPoint(0, 0));
  else
    offscreen_->drawAlpha(context, viewSize_, ViewPoint(0, 0), 60);
}

bool CAnimKnob::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "Zazod_AnimKnob") == 0) || CControl::isTypeOf(name);
}

}  // namespace Gui
