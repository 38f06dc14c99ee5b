#pragma once
// The arithmetic of the controls, apart from the views: film-strip frames
// and their cross-fade, easing of the shown value, vertical drags with fine
// mode and detent, quantising, the button's fade level, the option menu's
// value-to-entry rule and the display's number format.
//
// Units: control values are the control's own (0..1 when bound to a
// parameter); drag distances are pixels, upwards positive; fade levels are
// 0..255.
//
// Threads: none; pure functions and a small value type.
#include <cstdint>

#include "gui_toolkit/graphics/Geometry.h"

namespace Gui {

// One film-strip picture: frame `frame` at alphaFirst, laid additively over
// a transparent ground, and, when `blend` is not 0, frame + 1 at
// alphaSecond. The two alphas add up to 255 before truncation. The position
// last * value is clamped to the strip, so no value (out of range, NaN)
// names a frame the strip does not have.
struct KnobFrames {
  int32_t frame = 0;
  float blend = 0.0f;  // share of the next frame, 0..255
  int32_t alphaFirst = 255;
  int32_t alphaSecond = 0;
  int32_t key = 0;  // frame * 1000 + blend, truncated: identifies the picture
};
KnobFrames ComputeKnobFrames(int32_t frameCount, float displayValue);

// One easing step of the shown value towards the value: the display moves
// by factor times the remaining distance while that is above 0.001 (and
// smoothing is on); then it lands exactly on the value and `settled` is
// true.
float EaseDisplayValue(float display, float value, float factor, bool smoothing, bool& settled);

// floor(v * (steps - 1) + 0.5) / (steps - 1); fewer than 2 steps leave v as
// it is.
float QuantizeValue(float v, int32_t steps);

// Detent: the drag runs on an unfolded line, longer than the real one by
// twice the width; every unfolded value inside [centre - width, centre +
// width] shows as the centre.
float UnfoldDetent(float value, float centre, float width);
float FoldDetent(float unfolded, float centre, float width);

// A vertical drag: value = start value + distance * value per pixel, where
// value per pixel is the range over the drag range (times the fine factor
// under the right button or shift). A change of buttons during the drag
// moves the start value so that the value does not jump.
class VerticalDrag {
 public:
  // range 0 stands for 200 pixels.
  void begin(float startValue, MouseButtons buttons, float minimum, float maximum, float dragRange, float fineFactor);
  float valueAt(double distance, MouseButtons buttons);
  float startValue() const { return startValue_; }
  float valuePerPixel() const { return valuePerPixel_; }

 private:
  float rangeFor(MouseButtons buttons) const;

  float startValue_ = 0.0f;
  float valuePerPixel_ = 0.0f;
  MouseButtons buttons_ = 0;
  float span_ = 1.0f;  // maximum - minimum
  float dragRange_ = 200.0f;
  float fineFactor_ = 10.0f;
};

// The reset gesture: exactly the middle button, or exactly control + left.
inline bool IsResetGesture(MouseButtons b) { return b == kMButton || b == (kControl | kLButton); }

// Fine mode of a drag: the right button or shift.
inline bool IsFineDrag(MouseButtons b) { return (b & (kRButton | kShift)) != 0; }

// The button's fade: the level moves by fraction * 255 * speed towards 255
// (on) or 0 (off) and stays within 0..255; a NaN step lands on the target.
float StepFadeLevel(float level, bool on, float fraction, float speed);
int32_t FadeAlpha(float level);
inline bool FadeUnfinished(float level, bool on) { return on ? level != 255.0f : level != 0.0f; }

// The list index an option menu value selects: floor(v + 0.02), in double.
// Values that round to no integer index (NaN, huge) give -1.
int32_t OptionMenuIndexFromValue(float v);

// A display's text without a callback: "%2.2f" into 256 bytes.
void FormatDisplayValue(double value, char (&text)[256]);

}  // namespace Gui
