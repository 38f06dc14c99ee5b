#pragma once
// CAnimKnob: a rotary control drawn from a film strip, a bitmap that
// holds the knob's pictures one below the other (frame i in rows i * frame
// height .. (i + 1) * frame height - 1, full width). It shows the frame of
// its value, or for a value between two frames a cross-fade of the two
// (ComputeKnobFrames), composed additively into an offscreen bitmap of the
// knob's size. The shown value eases towards the value by a share of the
// remaining distance per redraw (one step per render pass: the knob marks
// itself dirty from draw until it settles).
//
// Input: vertical drag (up raises; 200 pixels for the range unless set;
// ten times finer under the right button or shift, switchable mid-drag
// without a jump), optional centre detent and quantising, the wheel (the
// wheel step per notch; a quantised knob moves one whole step per notch),
// and the control base's reset gesture. The hit area is round.
//
// The film strip is the control's background bitmap.
//
// Threads: GUI thread; parameter changes as for every control.
#include <cstdint>

#include "gui_toolkit/views/Control.h"
#include "gui_toolkit/views/ControlMath.h"

namespace Gui {

class CAnimKnob : public CControl {
 public:
  // frameCount >= 1; frameHeight the strip's rows per frame (truncated).
  // offset is not read. The parameter is bound at once.
  CAnimKnob(const ViewRect& size, CFrame* frame, CControlListener* listener, int32_t tag, int32_t frameCount,
            double frameHeight, CBitmap* filmStrip, const ViewPoint& offset,
            Framework::IPluginParameter* parameter = nullptr);
  CAnimKnob(const CAnimKnob& other);
  ~CAnimKnob() override;

  void draw(CDrawContext* context) override;
  bool isDirty() const override;
  void setVisible(bool visible) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  bool hitTest(const ViewPoint& where, int32_t buttons = -1) override;
  bool onWheel(const ViewPoint& where, float& distance, MouseButtons& buttons) override;
  bool attached(CView* parent) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new CAnimKnob(*this); }
  const char* getClassName() const override { return "Zazod_AnimKnob"; }
  // Marks dirty; the picture eases to the new value.
  void setValue(float value) override;

  virtual void setDetentCenter(float v) { detentCentre_ = v; }
  virtual void setDetentWidth(float v) { detentWidth_ = v; }
  virtual void setDetentEnabled(bool on) { detentOn_ = on; }
  // 0 stands for 200 pixels.
  virtual void setDragRange(float pixels) { dragRange_ = pixels; }
  virtual void resizeWithBuffer(const ViewRect& rect);
  virtual void setQuantized(bool on);
  // Fewer than 2 steps do not quantise.
  virtual void setQuantizeSteps(int32_t steps) { quantizeSteps_ = steps; }
  virtual double getDragDelta(const ViewPoint& start, const ViewPoint& current) { return start.y - current.y; }

  void setRoundHitArea(bool on) { roundHitArea_ = on; }
  void setSmoothing(bool on, float factor) {
    smoothingOn_ = on;
    smoothingFactor_ = factor;
  }
  void setFineFactor(float factor) { fineFactor_ = factor; }
  float getDisplayValue() const { return displayValue_; }
  // The picture last composed (frame * 1000 + blend); kNoPicture before the
  // first draw.
  static constexpr int32_t kNoPicture = -1;
  int32_t getDrawnKey() const { return drawnKey_; }
  CBitmap* getOffscreen() const { return offscreen_; }

 private:
  float detentCentre_ = 0.5f;
  float detentWidth_ = 0.03f;
  bool detentOn_ = false;
  ViewPoint startPoint_;
  ViewPoint lastPoint_;
  VerticalDrag drag_;
  float dragRange_ = 200.0f;
  int32_t hitRadius_;
  bool roundHitArea_ = true;
  bool dragging_ = false;
  float fineFactor_ = 10.0f;
  bool quantize_ = false;
  int32_t quantizeSteps_ = 0;
  // Wheel notches not yet turned into a step (quantised only).
  float wheelNotches_ = 0.0f;
  int32_t frameCount_;
  int32_t frameHeight_;
  CBitmap* offscreen_ = nullptr;
  int32_t drawnKey_ = kNoPicture;
  float displayValue_ = 0.0f;
  bool smoothingOn_ = true;
  float smoothingFactor_ = 0.4f;
};

}  // namespace Gui
