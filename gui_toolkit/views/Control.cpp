/*
 * Keeps a control's value, its redraw state and its bound parameter in step. A value comes in
 * through onParameterChanged, which converts it and marks the control dirty, and goes out through
 * valueChanged, which converts it back, writes the parameter and passes the change to the editor.
 * Both directions share the square mapping, so they have to stay inverse to each other.
 * Registration depends on parameter_ and registeredEditor_ together, so code that changes either
 * has to unregister first.
 */
#include "gui_toolkit/views/Control.h"

#include <cmath>
#include <cstring>

#include "gui_toolkit/views/ControlMath.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/EditorBase.h"
#include "plugin_framework/PluginParameter.h"

namespace Gui {

CControl::CControl(const ViewRect& size, CFrame* frame, CControlListener* listener, int32_t tag, CBitmap* background)
    : CView(size, frame), listener_(listener) {
  setTag(tag);
  setBackground(background);
  mouseEnabled_ = true;
  transparency_ = false;
  setDirty(true);
}

// std::atomic has no copy constructor, hence the explicit loads. Members missing from this list
// keep their in-class defaults, so the copy's destructor finds no registration to undo.
CControl::CControl(const CControl& other)
    : CView(other),
      listener_(other.listener_),
      oldValue_(other.oldValue_.load(std::memory_order_relaxed)),
      defaultValue_(other.defaultValue_),
      value_(other.value_.load(std::memory_order_relaxed)),
      min_(other.min_),
      max_(other.max_),
      wheelInc_(other.wheelInc_) {}

CControl::~CControl() { unregister(); }

// Callers check editor and parameter_ first; neither is tested here.
void CControl::registerWith(EditorBase* editor) {
  editor->registerControl(this, parameter_);
  registeredEditor_ = editor;
}

// Always from the editor the control registered with: once the control has
// left the tree, getEditor() no longer finds it, and the entry would be
// left behind for the next parameterChanged to call.
void CControl::unregister() {
  if (registeredEditor_ && parameter_) registeredEditor_->unregisterControl(this, parameter_);
  registeredEditor_ = nullptr;
}

bool CControl::isDirty() const {
  return CView::isDirty() ||
         double(oldValue_.load(std::memory_order_relaxed)) != value_.load(std::memory_order_relaxed);
}

// Marking dirty stores an old value that cannot equal the current one: -1 normally, 0 when the
// value is itself -1. The comparison in isDirty then reports a difference.
void CControl::setDirty(bool dirty) {
  CView::setDirty(dirty);
  const float v = float(value_.load(std::memory_order_relaxed));
  if (!dirty)
    oldValue_.store(v, std::memory_order_relaxed);
  else
    oldValue_.store(v == -1.0f ? 0.0f : -1.0f, std::memory_order_relaxed);
}

float CControl::getDefaultValue() const {
  if (!parameter_) return defaultValue_;
  const float d = parameter_->getDefaultNormalizedFloat();
  // Under square mapping the parameter holds the square of the control's value: a default of 0.25
  // becomes 0.5 here, and valueChanged squares it back to 0.25.
  return squareMapping_ ? std::sqrt(d) : d;
}

void CControl::setParameter(Framework::IPluginParameter* parameter) {
  // Has to run before parameter_ is replaced, because the entry is removed under the old
  // parameter.
  unregister();
  reRegisterOnAttach_ = false;
  parameter_ = parameter;
  if (!parameter) return;
  if (EditorBase* editor = getEditor()) {
    registerWith(editor);
    onParameterChanged(parameter);
  }
}

void CControl::onParameterChanged(Framework::IPluginParameter* parameter) {
  if (!parameter || parameter != parameter_) return;
  float v = float(parameter->getNormalized());
  if (squareMapping_) v = std::sqrt(v);
  setValue(v);
  // Comes after setValue, because setDirty picks its old-value marker from the value stored at
  // that moment.
  setDirty(true);
}

bool CControl::attached(CView* parent) {
  // Reads the parameter before the base class attaches the view; changes made while the control
  // was unregistered are picked up here.
  if (parameter_) onParameterChanged(parameter_);
  const bool result = CView::attached(parent);
  // A bound control joins the editor's list once it is under one, also when
  // it was bound before it had a frame; else it would never follow the host.
  if (parameter_ && !registeredEditor_) {
    if (EditorBase* editor = getEditor()) registerWith(editor);
  }
  reRegisterOnAttach_ = false;
  return result;
}

bool CControl::removed(CView* parent) {
  if (registeredEditor_) {
    unregister();
    reRegisterOnAttach_ = true;
  }
  return CView::removed(parent);
}

void CControl::valueChanged() {
  float v = float(value_.load(std::memory_order_relaxed));
  if (squareMapping_) v = v * v;
  if (parameter_) parameter_->setNormalized(double(v), Framework::kSourceControl);
  if (EditorBase* editor = getEditor()) editor->parameterChanged(parameter_, this);
}

// NaN fails both comparisons and is left as it is.
void CControl::clampValue() {
  const double v = value_.load(std::memory_order_relaxed);
  if (v > max_)
    value_.store(max_, std::memory_order_relaxed);
  else if (v < min_)
    value_.store(min_, std::memory_order_relaxed);
}

bool CControl::checkDefaultValue(MouseButtons buttons) {
  if (!IsResetGesture(buttons)) return false;
  beginEdit();
  value_.store(getDefaultValue(), std::memory_order_relaxed);
  // The parameter is written before automate, which hands on just the parameter and no value.
  valueChanged();
  automate();
  if (listener_) listener_->valueChanged(this);
  endEdit();
  return true;
}

void CControl::beginEditParameter(Framework::IPluginParameter* parameter) {
  // The listener hears of the gesture even when no parameter is bound; the frame takes part only
  // with one.
  if (listener_) listener_->controlBeginEdit(this);
  if (frame_ && parameter) {
    frame_->setFocusView(this);
    frame_->beginEdit(parameter);
  }
}

void CControl::endEditParameter(Framework::IPluginParameter* parameter) {
  if (listener_) listener_->controlEndEdit(this);
  if (frame_ && parameter) frame_->endEdit(parameter);
}

void CControl::automateParameter(Framework::IPluginParameter* parameter) {
  if (frame_ && parameter) frame_->automate(parameter);
}

void CControl::showHint(const char* text) {
  if (enabled_ && frame_) frame_->showHint(text ? text : "");
}

int32_t CControl::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  if (!hitTest(where, buttons)) return 0;
  showHint(nullptr);
  return 1;
}

int32_t CControl::onMouseEntered(ViewPoint&, MouseButtons& buttons) {
  // With a button held the hint stays as it is, so a drag that crosses other controls does not
  // change it.
  if (buttons == 0) showHint(nullptr);
  return 1;
}

int32_t CControl::onMouseExited(ViewPoint&, MouseButtons& buttons) {
  if (buttons == 0) showHint("");
  return 1;
}

int32_t CControl::onModifierClick(MouseButtons& buttons) {
  return listener_ ? listener_->controlModifierClicked(this, buttons) : 0;
}

bool CControl::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "CControl") == 0) || CView::isTypeOf(name);
}

}  // namespace Gui
