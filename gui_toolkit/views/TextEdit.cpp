/*
 * Holds editable text, draws it, and lets the user change it by typing or by dragging a bound
 * parameter. CTextEdit converts and stores the text and picks what to draw from its callbacks. In
 * CValueEdit a double click opens a native field through takeFocus, and closeField later reads
 * that field, applying the typed text only if Return ended the edit. A drag runs from onMouseDown
 * through onMouseMoved to onMouseUp inside one edit bracket, and the text is refreshed from the
 * parameter after each change.
 */
#include "gui_toolkit/views/TextEdit.h"

#include <cstring>
#include <new>

#include "core/String.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/EditorBase.h"
#include "plugin_framework/PluginParameter.h"

namespace Gui {
namespace {

// At most max bytes, never ending inside a UTF-8 sequence.
std::string CutUtf8(const std::string& text, size_t max) {
  if (text.size() <= max) return text;
  // text[n] is the first byte to be dropped. While it is a continuation byte the cut would split a
  // character, so it moves back. With bytes 61 C3 A9 and max 2, text[2] is A9, so n becomes 1; C3
  // starts a character, and only 61 is kept.
  size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

ViewRect MovedToFrame(const CView& view, ViewRect r) {
  ViewPoint origin(0, 0);
  view.localToFrame(origin);
  r.offset(origin);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- CTextEdit

CTextEdit::CTextEdit(const ViewRect& size, CFrame* frame, CBitmap* background, uint32_t style)
    : CParamDisplay(size, frame, background, style) {}

CTextEdit::CTextEdit(const CTextEdit& other)
    : CParamDisplay(other), editCallback_(other.editCallback_), displayCallback_(other.displayCallback_) {
  // The stored text passes through the copied edit callback once more, so the callback must
  // already be set at this point.
  setText(other.text_.c_str());
}

// draw copies text_ and its terminator into 256 bytes, so kMaxText must not exceed 255.
void CTextEdit::storeText(const std::string& text) { text_ = CutUtf8(text, kMaxText); }

// Null clears the text without asking the edit callback; other text is stored in the form the
// callback returns.
void CTextEdit::setText(const char* text) {
  if (!text) {
    text_.clear();
  } else if (editCallback_) {
    char converted[256] = {};
    editCallback_(text, converted);
    converted[255] = 0;
    if (text_ != converted) storeText(converted);
  } else if (text_ != text) {
    storeText(text);
  }
  setDirty(true);
}

// No size is passed, so the caller's buffer must hold the whole text and its terminator.
void CTextEdit::getText(char* out) const {
  if (!out) return;
  std::memcpy(out, text_.c_str(), text_.size() + 1);
}

// userData_ is the same slot that setValueToTextCallback fills, so the later of the two calls
// decides what both callbacks receive.
void CTextEdit::setTextDisplayCallback(TextDisplayConvert callback, void* userData) {
  displayCallback_ = callback;
  userData_ = userData;
}

// The first callback set, in this order, supplies the text. The display and edit callbacks change
// only what is drawn, while the two value callbacks also overwrite text_, so getText afterwards
// returns the value last shown.
void CTextEdit::draw(CDrawContext* context) {
  char shown[256] = {};
  if (displayCallback_) {
    displayCallback_(text_.c_str(), shown, userData_);
  } else if (editCallback_) {
    editCallback_(text_.c_str(), shown);
  } else if (valueToText_) {
    valueToText_(getValue(), shown, userData_);
    shown[255] = 0;
    storeText(shown);
  } else if (plainValueToText_) {
    plainValueToText_(getValue(), shown);
    shown[255] = 0;
    storeText(shown);
  } else {
    std::memcpy(shown, text_.c_str(), text_.size() + 1);
  }
  shown[255] = 0;
  drawText(context, shown, nullptr);
  setDirty(false);
}

int32_t CTextEdit::onMouseDown(ViewPoint&, MouseButtons& buttons) {
  if (!(buttons & kLButton) || (frame_ && frame_->getFocusView() == this)) return kMouseDownNotHandled;
  if ((getStyle() & kDoubleClickStyle) && !(buttons & kDoubleClick)) return kMouseDownNotHandled;
  // This click is not tracked, so no release will close the bracket it
  // opens: close it here.
  beginEdit();
  takeFocus();
  endEdit();
  return kMouseDownHandledNoTracking;
}

bool CTextEdit::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "CTextEdit") == 0) || CParamDisplay::isTypeOf(name);
}

// ----------------------------------------------------------- CValueEdit

void CValueEdit::CInfo::construct() {
  // A failed allocation gives null instead of throwing, and that null is what the caller finds in
  // *result.
  CValueEdit* made = new (std::nothrow) CValueEdit(*this);
  if (result) *result = made;
}

CValueEdit::CValueEdit(const CInfo& info) : CTextEdit(info.size, nullptr, nullptr, 0) {
  focusWanted_ = true;
  transparency_ = true;
  // Longer limits are cut to 254: 1000 becomes 254, while 20 stays 20.
  maxLength_ = info.maxLength < 254 ? info.maxLength : 254;
  setEditable(info.editable);
  setFont(info.font ? info.font : DefaultFont(), info.fontSize);
  setHorizontalAlignment(info.horizontalAlignment);
  setFontColor(info.fontColor);
  editFontHeight_ = info.editFontHeight;
  setBackColor(info.backColor);
  dragValue_ = info.dragValue;
  showUnit_ = info.showUnit;
  alternateDisplayFlags_ = info.alternateDisplayFlags;
}

CValueEdit::CValueEdit(const ViewRect& size, int32_t tag, const char* text, CBitmap* background, uint32_t style,
                       Framework::IPluginParameter* parameter)
    : CTextEdit(size, nullptr, background, style) {
  setTag(tag);
  setText(text);
  focusWanted_ = true;
  setParameter(parameter);
  if (getParameter()) {
    // With a parameter bound, its value replaces the text passed in.
    showParameterValue();
    setDirty(true);
  }
}

// field_ is not copied: a native field belongs to the control that opened it, and closeField
// deletes it.
CValueEdit::CValueEdit(const CValueEdit& other)
    : CTextEdit(other),
      editFontHeight_(other.editFontHeight_),
      dragValue_(other.dragValue_),
      showUnit_(other.showUnit_),
      alternateDisplayFlags_(other.alternateDisplayFlags_),
      dragStart_(other.dragStart_),
      dragLast_(other.dragLast_),
      drag_(other.drag_),
      fineFactor_(other.fineFactor_) {
  maxLength_ = other.maxLength_;
}

// Giving up the focus may already close the field, and closeField then returns at once. Otherwise
// it is closed here with false, so that a view being destroyed does not take the focus again.
CValueEdit::~CValueEdit() {
  if (frame_ && frame_->getFocusView() == this) frame_->setFocusView(nullptr);
  closeField(false);
}

// The text comes from the parameter and not from getValue(), so a new value must reach the
// parameter before this is called.
void CValueEdit::showParameterValue() {
  Framework::IPluginParameter* p = getParameter();
  if (!p) return;
  Core::CStringBuffer<128> holder;
  p->valueToDisplayString(p->normalizedToPlain(p->getNormalized()), holder, alternateDisplayFlags_ ? 0x18 : 0x14);
  setText(holder.get());
}

// Only the text follows the parameter here; the control's own value is read afresh when a drag
// starts.
void CValueEdit::onParameterChanged(Framework::IPluginParameter* parameter) {
  if (parameter && parameter == getParameter()) {
    showParameterValue();
    setDirty(true);
    return;
  }
  CTextEdit::onParameterChanged(parameter);
}

// v is formatted as it stands, with no step from normalised to plain, and the parameter is not
// written. Normalised values go through takeDraggedValue instead.
void CValueEdit::setValue(float v) {
  CControl::setValue(v);
  if (Framework::IPluginParameter* p = getParameter()) {
    Core::CStringBuffer<64> holder;
    p->valueToString(double(v), holder);
    setText(holder.get());
  }
  setDirty(true);
}

// A dragged or reset value is normalised; the text shows the plain value the
// parameter now holds.
void CValueEdit::takeDraggedValue(float v) {
  CControl::setValue(v);
  showParameterValue();
  setDirty(true);
}

void CValueEdit::setEditable(bool editable) {
  mouseEnabled_ = editable;
  // An area without size keeps the mouse from hitting a control that is not editable.
  mouseArea_ = editable ? viewSize_ : ViewRect(-1, -1, -1, -1);
}

// This replaces the inherited drawing: there is no box, and the text callbacks are not asked. The
// font colour is fetched by qualified name because this class's getFontColor returns a converted
// colour.
void CValueEdit::draw(CDrawContext* c) {
  c->setFont(getFont(), double(getFontSize()), getFontFace() == 1 ? 1 : 0);
  c->setFontColor(CParamDisplay::getFontColor());
  if (!showUnit_) {
    c->drawString(text_.c_str(), viewSize_, true, getHorizontalAlignment());
  } else {
    // Value and unit move apart by half the font size each: at size 12 the value goes up 6 and the
    // unit down 6. The value is raised even when there is no unit to show.
    const int32_t half = getFontSize() / 2;
    ViewRect value = viewSize_;
    value.offset({0, -double(half)});
    c->drawString(text_.c_str(), value, true, getHorizontalAlignment());
    if (Framework::IPluginParameter* p = getParameter()) {
      Core::IString* unit = p->getUnitString();
      const char* u = unit ? unit->get() : nullptr;
      if (u && *u) {
        ViewRect below = viewSize_;
        below.offset({0, double(half)});
        c->drawString(u, below, true, getHorizontalAlignment());
      }
    }
  }
  setDirty(false);
}

int32_t CValueEdit::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  if ((buttons & kLButton) && (buttons & kDoubleClick)) {
    if (frame_) frame_->setFocusView(this);
    // Does nothing if setting the focus view has already opened the field.
    takeFocus();
    return kMouseDownHandledNoTracking;
  }
  if (!dragValue_) return kMouseDownNotHandled;
  dragging_ = true;
  beginEdit();
  if (IsResetGesture(buttons)) {
    const float v = getDefaultValue();
    CControl::setValue(v);
    // A reset is complete on the press and is not tracked, so the drag ends here and the bracket
    // is closed below.
    dragging_ = false;
    if (v != getOldValue()) {
      valueChanged();
      automateParameter(getParameter());
      takeDraggedValue(v);
    }
    endEdit();
    setDirty(true);
    return kMouseDownHandledNoTracking;
  }
  dragStart_ = where;
  dragLast_ = ViewPoint(-1, -1);
  // The control's value may be stale or not normalised, so the drag starts from what the parameter
  // holds now.
  if (Framework::IPluginParameter* p = getParameter()) CControl::setValue(float(p->getNormalized()));
  drag_.begin(getValue(), buttons, getMin(), getMax(), 200.0f, fineFactor_);
  // With the last position equal to the press, the onMouseMoved call below sees no movement and
  // just returns 1, which starts tracking without changing the value.
  if (buttons & (kLButton | kRButton)) dragLast_ = where;
  const int32_t r = onMouseMoved(where, buttons);
  if (r != 1) {
    // Not tracked (no left or right button): no release will end the edit.
    dragging_ = false;
    endEdit();
  }
  return r;
}

int32_t CValueEdit::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  if ((buttons & (kLButton | kRButton)) && dragging_ && dragValue_) {
    if (frame_) frame_->setCursor(kCursorVSize);
    if (where.y != dragLast_.y) {
      dragLast_ = where;
      // The distance is measured from the press, not from the last move, and is positive upwards:
      // a press at y 100 now at y 80 gives 20.
      const double d = dragStart_.y - where.y;
      float v = drag_.valueAt(d, buttons);
      v = v > 1.0f ? 1.0f : std::max(0.0f, v);
      CControl::setValue(v);
      clampValue();
      if (getValue() != getOldValue()) {
        // The parameter is set before takeDraggedValue, which reads the new text from it.
        valueChanged();
        automateParameter(getParameter());
        takeDraggedValue(getValue());
      }
      setDirty(true);
      showHint(nullptr);
      onValueDragged();
    }
    return 1;
  }
  showHint(nullptr);
  if (frame_ && dragValue_) frame_->setCursor(kCursorVSize);
  return kMouseDownNotHandled;
}

// Closes the bracket that onMouseDown left open for a tracked drag.
int32_t CValueEdit::onMouseUp(ViewPoint&, MouseButtons&) {
  endEdit();
  if (frame_ && dragValue_) frame_->setCursor(kCursorDefault);
  dragging_ = false;
  return 1;
}

int32_t CValueEdit::onMouseExited(ViewPoint& where, MouseButtons& buttons) {
  if (frame_ && dragValue_) frame_->setCursor(kCursorDefault);
  return CTextEdit::onMouseExited(where, buttons);
}

int32_t CValueEdit::onKeyDown(KeyRecord& key) { return field_ ? field_->onKeyDown(key) : kKeyNotHandled; }

int32_t CValueEdit::onKeyUp(KeyRecord& key) { return field_ ? field_->onKeyUp(key) : kKeyNotHandled; }

// At most one field is open at a time. The Return mark is reset so that an earlier edit cannot
// commit this one, and if the frame gives no field, nothing is counted.
void CValueEdit::takeFocus() {
  if (field_ || !frame_) return;
  returnPressed_ = false;
  field_ = frame_->createTextEdit(this, this);
  if (field_) ++editCount_;
}

void CValueEdit::looseFocus() { closeField(true); }

void CValueEdit::closeField(bool mayMoveFocus) {
  if (!field_) return;
  IOSTextEdit* field = field_;
  // Cleared before anything is notified, so that a nested call, such as a focus change during
  // beginEdit, returns at once and the field is deleted only once.
  field_ = nullptr;
  const char* typed = field->getText();
  const std::string t = typed ? typed : "";
  if (t != text_) {
    if (mayMoveFocus) {
      beginEdit();
    } else {
      if (CControlListener* l = getListener()) l->controlBeginEdit(this);
      if (frame_ && getParameter()) frame_->beginEdit(getParameter());
    }
    // Without Return the typed text is dropped, though the bracket still opens and closes. If
    // "0.50" was shown and "0.7" typed, Return hands "0.7" to the parameter, or to setText when
    // none is bound.
    if (returnPressed_) {
      if (Framework::IPluginParameter* p = getParameter()) {
        Core::CStringBuffer<128> holder(t.c_str());
        p->setValueFromString(holder);
        automateParameter(p);
      } else {
        setText(t.c_str());
      }
      if (CControlListener* l = getListener()) l->valueChanged(this);
    }
    if (frame_) frame_->setDirty(true);
    endEdit();
  }
  returnPressed_ = false;
  delete field;
}

ColorRGBA CValueEdit::getFontColor() {
  const ColorRGBA in = CParamDisplay::getFontColor();
  ColorRGBA out;
  PremultiplyToOpaque(&out, &in);
  return out;
}

ViewRect CValueEdit::getEditRect() { return MovedToFrame(*this, viewSize_); }

ViewRect CValueEdit::getVisibleEditRect() {
  ViewRect visible;
  getVisibleSize(visible);
  return MovedToFrame(*this, visible);
}

void CValueEdit::platformLooseFocus(bool returnPressed) {
  // Listeners told during the close may release this control, so a reference is held until the
  // last use of its members. The Return mark is set first because the focus change can itself
  // close the field.
  retain();
  returnPressed_ = returnPressed;
  if (frame_) frame_->setFocusView(nullptr);
  // The field may have opened without the frame's focus (or the frame is
  // gone): close it all the same.
  if (field_) looseFocus();
  release();
}

bool CValueEdit::platformKeyDown(const KeyRecord& key) {
  if (!frame_) return false;
  // The frame takes a record it may change, so it gets a copy.
  KeyRecord k = key;
  return frame_->onKeyDown(k) == 1;
}

// Without a frame or an editor the rectangle is returned unchanged.
ViewRect CValueEdit::scaleRect(const ViewRect& rect) {
  ViewRect r = rect;
  if (frame_ && frame_->getEditor()) {
    ViewRect out;
    frame_->getEditor()->toWindowRect(out, r);
    return out;
  }
  return r;
}

// The name answered here differs from the class name, so type checks must use this string.
bool CValueEdit::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "Zazod_TextEdit") == 0) || CTextEdit::isTypeOf(name);
}

}  // namespace Gui
