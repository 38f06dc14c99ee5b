#pragma once
// CControl: the base of every view whose value the user changes (knobs,
// buttons, option menus, displays, text edits), and CControlListener, the
// receiver of those changes.
//
// A control holds a value with a range, a default and an "old value" (the
// value when it was last drawn). It may be bound to one plug-in parameter,
// whose normalised value it then mirrors (or the square root of it under
// square mapping). Each user gesture reaches the listener and, through the
// frame and the editor, the host as one bracket: beginEdit, then per step
// valueChanged (writes the parameter with source 4 and updates the other
// controls bound to it) and automate, then endEdit.
//
// Registration: a control bound while an editor is reachable is listed in
// that editor's control map, and the editor's parameterChanged calls its
// onParameterChanged. The control remembers the editor it registered with
// and unregisters from that editor when it is rebound, removed from the
// tree or destroyed, so no entry outlives it; a control removed while
// registered registers again when it is attached under an editor. A control
// bound without a reachable editor reads the parameter when attached but is
// not registered.
//
// The value is never clamped implicitly (only clampValue and subclasses
// clamp). setDirty(false) records the old value; a value that differs from
// it keeps the control dirty.
//
// Threads: GUI thread, except onParameterChanged, which the editor calls
// under its lock on the thread that reports the change; it writes the value
// (atomic) and marks the control dirty. Drawing runs under the same editor
// lock.
#include <atomic>
#include <cstdint>

#include "gui_toolkit/views/View.h"

namespace Gui {

class CControl;

class CControlListener {
 public:
  virtual ~CControlListener() = default;
  virtual void valueChanged(CControl* control) = 0;
  // Asked before a modifier click (buttons & 0xF0) reaches the control;
  // non-zero takes the click.
  virtual int32_t controlModifierClicked(CControl* control, MouseButtons buttons) {
    (void)control;
    (void)buttons;
    return 0;
  }
  virtual void controlBeginEdit(CControl* control) { (void)control; }
  virtual void controlEndEdit(CControl* control) { (void)control; }
};

class CControl : public CView {
 public:
  // Tag, background, mouse enabled, not transparent; dirty.
  CControl(const ViewRect& size, CFrame* frame, CControlListener* listener, int32_t tag, CBitmap* background = nullptr);
  // Copies the listener, values, range and wheel step; unbound, square
  // mapping off, background offset (0, 0); never registered.
  CControl(const CControl& other);
  ~CControl() override;

  bool isDirty() const override;
  void setDirty(bool dirty = true) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseEntered(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseExited(ViewPoint& where, MouseButtons& buttons) override;
  bool attached(CView* parent) override;
  bool removed(CView* parent) override;
  bool isTypeOf(const char* name) const override;
  void onParameterChanged(Framework::IPluginParameter* parameter) override;
  int32_t onModifierClick(MouseButtons& buttons) override;

  // The text edit's drag calls it after every step; nothing here.
  virtual void onValueDragged() {}
  virtual void setValue(float value) { value_.store(value, std::memory_order_relaxed); }
  virtual float getValue() const { return float(value_.load(std::memory_order_relaxed)); }
  virtual void setMin(float v) { min_ = v; }
  virtual float getMin() const { return min_; }
  virtual void setMax(float v) { max_ = v; }
  virtual float getMax() const { return max_; }
  virtual void setOldValue(float v) { oldValue_.store(v, std::memory_order_relaxed); }
  virtual float getOldValue() const { return oldValue_.load(std::memory_order_relaxed); }
  virtual void setDefaultValue(float v) { defaultValue_ = v; }
  // The bound parameter's default (normalised; its square root under square
  // mapping, so a reset writes the default back), else the stored one.
  virtual float getDefaultValue() const;
  virtual void setParameter(Framework::IPluginParameter* parameter);
  virtual Framework::IPluginParameter* getParameter() const { return parameter_; }
  // Publishes the value: writes the bound parameter (source 4) and updates
  // the other controls registered under it. Neither marks the control dirty
  // nor tells the listener.
  virtual void valueChanged();
  virtual void setSquareMapping(bool on) { squareMapping_ = on; }
  // Above the maximum gives the maximum, else below the minimum the minimum.
  virtual void clampValue();
  // The reset gesture (exactly middle, or exactly control + left): one
  // bracket that sets the default; true when it acted. Does not mark dirty.
  virtual bool checkDefaultValue(MouseButtons buttons);
  virtual void beginEditParameter(Framework::IPluginParameter* parameter);
  virtual void beginEdit() { beginEditParameter(parameter_); }
  virtual void endEditParameter(Framework::IPluginParameter* parameter);
  virtual void endEdit() { endEditParameter(parameter_); }
  virtual void automateParameter(Framework::IPluginParameter* parameter);
  virtual void automate() { automateParameter(parameter_); }
  virtual CControlListener* getListener() const { return listener_; }
  virtual void setListener(CControlListener* listener) { listener_ = listener; }
  virtual void setBackgroundOffset(const ViewPoint& offset) { backgroundOffset_ = offset; }
  virtual void resetBackgroundOffset() { backgroundOffset_ = viewSize_.getTopLeft(); }
  const ViewPoint& getBackgroundOffset() const { return backgroundOffset_; }
  virtual void setWheelInc(float v) { wheelInc_ = v; }
  virtual float getWheelInc() const { return wheelInc_; }
  // To the frame when enabled; null sends "".
  virtual void showHint(const char* text);

  bool getSquareMapping() const { return squareMapping_; }
  // The editor this control is listed with, null when it is not.
  EditorBase* getRegisteredEditor() const { return registeredEditor_; }

 protected:
  // The raw value, for subclasses that keep it in double.
  double valueAsDouble() const { return value_.load(std::memory_order_relaxed); }
  void setValueDouble(double v) { value_.store(v, std::memory_order_relaxed); }

 private:
  void registerWith(EditorBase* editor);
  void unregister();

  CControlListener* listener_;
  std::atomic<float> oldValue_{0.0f};
  float defaultValue_ = 0.5f;
  std::atomic<double> value_{0.0};
  float min_ = 0.0f;
  float max_ = 1.0f;
  float wheelInc_ = 0.1f;
  ViewPoint backgroundOffset_;
  Framework::IPluginParameter* parameter_ = nullptr;
  bool squareMapping_ = false;
  EditorBase* registeredEditor_ = nullptr;
  bool reRegisterOnAttach_ = false;
};

}  // namespace Gui
