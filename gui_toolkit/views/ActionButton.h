#pragma once
// CActionButton: a two-state bitmap button. The background bitmap
// holds the off image and, one image height further down, the on image. A
// click toggles it (toggle mode) or holds it on while pressed (momentary
// mode); its value is 1 on and 0 off. With fading, the on image is laid over
// the off image at a level that moves towards 255 or 0 by the elapsed time
// (a full fade takes 360 ms at speed 1, whatever the frame rate); the button
// keeps itself dirty until the fade ends.
//
// Edit brackets: an accepted press begins the edit and its release ends it;
// a release whose press was refused (outside the image, another button)
// ends nothing.
//
// Threads: GUI thread; parameter changes as for every control.
#include <cstdint>

#include "gui_toolkit/views/Control.h"

namespace Gui {

class CActionButton : public CControl {
 public:
  enum : int32_t { kMomentary = 0, kToggle = 1 };
  using TickClock = uint32_t (*)();

  // imageHeight 0: half the bitmap's height. The parameter is bound at once
  // and the state follows it.
  CActionButton(const ViewRect& size, CFrame* frame, Framework::IPluginParameter* parameter, CBitmap* bitmap,
                int32_t imageHeight, bool fade, float fadeSpeed, TickClock clock = nullptr);

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  void setViewSize(const ViewRect& rect, bool invalidate = true) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new CActionButton(*this); }
  const char* getClassName() const override { return "Zazod_ActionButton"; }
  // on = v > 0.5; restarts the fade timing from the present level; tells
  // nobody.
  void setValue(float value) override;

  virtual void setImageOffset(const ViewPoint& offset) { imageOffset_ = offset; }

  void setMode(int32_t mode) { mode_ = mode; }
  void setSwapImages(bool swap) { swapImages_ = swap; }
  bool isOn() const { return on_; }
  float getLevel() const { return level_; }
  int32_t getImageHeight() const { return imageHeight_; }
  const ViewRect& getImageRect() const { return imageRect_; }

 private:
  void updateImageRect();
  uint32_t now() const { return clock_(); }

  ViewRect imageRect_;
  bool on_ = false;
  int32_t mode_ = kToggle;
  int32_t imageHeight_;
  float level_ = 0.0f;
  uint32_t fadeStamp_ = 0;
  bool fade_;
  float fadeSpeed_;
  bool swapImages_ = false;
  ViewPoint imageOffset_;
  TickClock clock_;
  bool editOpen_ = false;
};

}  // namespace Gui
