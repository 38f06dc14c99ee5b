#pragma once
// The analyser's own rotary controls, bound to one plug-in parameter each.
//
// CDial, the large dial: a background picture, an LED ring and a knob drawn
// from film strips (neighbouring frames cross-faded additively), and one
// line of text under them that shows the parameter's label or, for 2000 ms
// after the pointer moved over the dial or the parameter's value changed
// (from the user or the host), its value with the unit. A notification that
// brings the value the dial already has does not restart the 2000 ms.
// CSmallDial: a 21-pixel knob with the text to its right, no ring.
// CDialTextEdit: owned by each dial; a double click on the dial's text opens
// the platform's edit field over it, through which a value is typed.
//
// Dragging, the wheel, the centre detent, quantising and the reset gesture
// come from the toolkit knob. The knob and the ring show the parameter's
// normalised value.
//
// Threads: drawing, the mouse and onTimer on the GUI thread. parameterChanged
// may come on any thread (host automation, state restores): it only records
// the parameter's values in atomics and marks the dial dirty, without
// waiting; the GUI thread applies them (countdown, text field, control value)
// at its next timer call or draw. setParameter on the GUI thread only.
#include <atomic>
#include <cstdint>
#include <limits>

#include "analyser_ui/ColorScheme.h"
#include "core/String.h"
#include "gui_toolkit/views/AnimKnob.h"
#include "gui_toolkit/views/TextEdit.h"
#include "gui_toolkit/views/TimerService.h"
#include "plugin_framework/PluginInterfaces.h"

namespace Gui {

// One image layer of a dial. The offscreen is the dial's; the image is the
// bitmap cache's.
struct DialLayer {
  CBitmap* image = nullptr;  // null: the layer draws nothing
  CBitmap* offscreen = nullptr;
  int32_t frameCount = 0;
  int32_t frameHeight = 0;
  ViewRect rect;  // the dial's parent coordinates
  // What the offscreen holds: the frame and the two alphas it was composed
  // from (frame -1: nothing yet), so that an unchanged value is not composed
  // again.
  CBitmap* composedImage = nullptr;
  int32_t composedFrame = -1;
  int32_t composedFirst = -1;
  int32_t composedSecond = -1;
};

// The dial's text field: never drawn, it only hosts the platform field, at
// editRect (the text rectangle moved by the owner's origin).
class CDialTextEdit : public CValueEdit {
 public:
  CDialTextEdit(const ViewRect& textRect, Framework::IPluginParameter* parameter, CView* owner, CFrame* frame);

  void setViewSize(const ViewRect& rect, bool invalidate = true) override;
  // editRect moved by the owner's left and top.
  void updateEditRect();
  ViewRect getEditRect() override { return editRect_; }
  const ViewRect& editRect() const { return editRect_; }

 private:
  ViewRect editRect_;
  CView* owner_;
};

class CDial : public CAnimKnob, public CTimerObject, public Framework::ParameterChangeListener {
 public:
  static constexpr int32_t kValueShowMs = 2000;
  static constexpr int32_t kTimerMs = 25;
  static constexpr uint8_t kDisabledAlpha = 65;
  static constexpr double kTextHeight = 14.0;

  // owner: the container the caller adds the dial to. scheme: the editor's
  // scheme pointer, or null for the default scheme. The dial listens to the
  // parameter at once and registers its timer with an immediate call, so a
  // new dial shows its value for two seconds.
  CDial(const ViewRect& size, CFrame* frame, CView* owner, const char* label, Framework::IPluginParameter* parameter,
        ColorScheme* const* scheme);
  ~CDial() override;

  void draw(CDrawContext* context) override;
  bool isDirty() const override { return CControl::isDirty(); }
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseExited(ViewPoint& where, MouseButtons& buttons) override;
  void setParameter(Framework::IPluginParameter* parameter) override;
  const char* getClassName() const override { return "CDial"; }

  virtual void drawLabel(CDrawContext* context, ViewRect rect, const char* text);

  // CTimerObject
  void onTimer(uint32_t elapsedMs) override;
  // Framework::ParameterChangeListener; any thread.
  void parameterChanged(Framework::IPluginParameter* parameter) override;

  // The parameter's changes recorded from any thread, applied here (GUI).
  void applyPending();

  const char* label() const { return label_.get(); }
  const ViewRect& textRect() const { return textRect_; }
  const DialLayer& background() const { return background_; }
  const DialLayer& ledRing() const { return ledRing_; }
  const DialLayer& knob() const { return knob_; }
  bool showsValue() const { return showValue_; }
  int32_t valueCountdown() const { return valueCountdown_; }
  CDialTextEdit* textEdit() const { return textEdit_; }
  Framework::IPluginParameter* boundParameter() const { return parameter_.load(std::memory_order_acquire); }
  bool isDetentOn() const { return detentOn_; }
  bool isQuantized() const { return quantized_; }
  int32_t quantizeSteps() const { return steps_; }
  void setDetentEnabled(bool on) override;
  void setQuantized(bool on) override;
  void setQuantizeSteps(int32_t steps) override;

  // The frames a layer of frameCount frames draws for v: frame i at
  // alphaFirst, and i + 1 at alphaSecond when blend is not 0.
  static KnobFrames LayerFrames(int32_t frameCount, float v) { return ComputeKnobFrames(frameCount, v); }

 protected:
  void drawLayer(CDrawContext* context, DialLayer& layer, float v);
  static void ReleaseOffscreen(DialLayer& layer);

  const ColorScheme* colourScheme_;
  std::atomic<Framework::IPluginParameter*> parameter_;
  Core::CStringBuffer<64> label_;
  ViewRect textRect_;
  DialLayer background_;
  DialLayer ledRing_;
  DialLayer knob_;
  bool showValue_ = false;
  int32_t valueCountdown_ = 0;
  CDialTextEdit* textEdit_ = nullptr;

 private:
  // Set by parameterChanged on any thread, taken on the GUI thread.
  std::atomic<bool> pending_{false};
  std::atomic<float> pendingPlain_{0.0f};
  std::atomic<float> pendingNormalized_{0.0f};
  // The plain value the last applied change brought (NaN before the first).
  float shownPlain_ = std::numeric_limits<float>::quiet_NaN();
  bool detentOn_ = false;
  bool quantized_ = false;
  int32_t steps_ = 0;
};

class CSmallDial : public CDial {
 public:
  CSmallDial(const ViewRect& size, CFrame* frame, CView* owner, const char* label,
             Framework::IPluginParameter* parameter, ColorScheme* const* scheme);
  ~CSmallDial() override;

  const char* getClassName() const override { return "CSmallDial"; }
  // Left-aligned in the dial's own text rectangle, whatever rect is given.
  void drawLabel(CDrawContext* context, ViewRect rect, const char* text) override;
};

}  // namespace Gui
