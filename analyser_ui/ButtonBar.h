#pragma once
// CButtonBar: a row of up to ten picture buttons of which exactly one is
// selected; the bar's value is the selected index. Each picture holds the
// normal look in its upper half and the selected look in its lower half; the
// selection cross-fades between them without a timer: every draw advances
// each button's fade by the time since the previous draw (510 levels per
// 360 ms, at least 10 per draw) and asks for the next redraw while any button
// is between its two looks. The editor's page buttons are one such bar.
//
// A click (any button) on a face selects it and tells the listener; setting
// the value from outside fades the same way and tells nobody. The bar has no
// parameter.
//
// Threads: GUI thread only.

#include <cstdint>

#include "gui_toolkit/views/Control.h"

namespace Gui {

struct ButtonBarEntry {
  CBitmap* image = nullptr;  // borrowed
  ViewRect imageRect;        // (0, 0, width, height / 2) of the picture
  int32_t width = 0;
  int32_t height = 0;
  int32_t spacing = 0;
  ViewRect hitRect;  // the face, in the bar's parent coordinates
  int32_t fadeLevel = 0;
};

class CButtonBar : public CControl {
 public:
  static constexpr int32_t kMaxButtons = 10;

  CButtonBar(const ViewRect& size, CFrame* frame, CControlListener* listener, int32_t tag);
  CButtonBar(const CButtonBar& other);

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  bool isTypeOf(const char* name) const override;
  CView* clone() const override { return new CButtonBar(*this); }
  const char* getClassName() const override { return "CButtonBar"; }

  // A bar refuses an eleventh button and a button without a picture.
  void addButton(CBitmap* image, int32_t width, int32_t height, int32_t spacing);
  // Stored as given (not clamped); restarts the fade clock.
  void setValue(float value) override;

  int32_t count() const { return count_; }
  const ButtonBarEntry& entry(int32_t i) const { return entries_[i]; }
  // The fade clock (tests set it to control the fade step).
  void setFadeClock(uint32_t ms) { fadeClock_ = ms; }

 private:
  ButtonBarEntry entries_[kMaxButtons];
  int32_t count_ = 0;
  uint32_t fadeClock_ = 0;
};

}  // namespace Gui
