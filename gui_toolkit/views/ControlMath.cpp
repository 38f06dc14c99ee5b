/*
 * Turns control values into frames, alphas, levels, indices and text, and mouse distances into
 * values. Except for VerticalDrag, which carries a start value and a scale from begin through each
 * valueAt, the results depend on the arguments alone. Some range tests are written negated, as in
 * !(x >= 0), so that NaN takes the same branch as a value below the range.
 */
#include "gui_toolkit/views/ControlMath.h"

#include <cmath>
#include <cstdio>

namespace Gui {

KnobFrames ComputeKnobFrames(int32_t frameCount, float displayValue) {
  KnobFrames f;
  const int32_t last = frameCount > 1 ? frameCount - 1 : 0;
  float pos = float(last) * displayValue;
  // Outside the strip the blend would reach past its last frame, and the
  // alphas would wrap around 256.
  if (!(pos >= 0.0f)) pos = 0.0f;
  if (pos > float(last)) pos = float(last);
  int32_t i = int32_t(std::floor(pos));
  if (i < 1) i = 0;
  if (i > last) i = last;
  // With 5 frames and a value of 0.625 the position is 2.5: frame 2, blend 127.5, both alphas 127
  // and key 2127.
  f.frame = i;
  f.blend = (pos - float(i)) * 255.0f;
  f.alphaFirst = int32_t(255.0f - f.blend) & 0xFF;
  f.alphaSecond = int32_t(f.blend) & 0xFF;
  f.key = int32_t(float(i * 1000) + f.blend);
  return f;
}

float EaseDisplayValue(float display, float value, float factor, bool smoothing, bool& settled) {
  const float e = value - display;
  if (std::fabs(e) > 0.001f && smoothing) {
    settled = false;
    return display + 1e-19f + factor * e;
  }
  settled = true;
  return value;
}

float QuantizeValue(float v, int32_t steps) {
  if (steps < 2) return v;
  const float n = float(steps - 1);
  // Rounds to the nearest step: with 5 steps, 0.6 becomes floor(2.4 + 0.5) / 4 = 0.5.
  return std::floor(v * n + 0.5f) / n;
}

float UnfoldDetent(float value, float centre, float width) {
  if (std::fabs(value - centre) < 0.00001f) return value;
  return centre > value ? value - width : value + width;
}

float FoldDetent(float unfolded, float centre, float width) {
  // With centre 0.5 and width 0.1, UnfoldDetent takes 0.7 to 0.8 and this function brings it back
  // to 0.7; anything from 0.4 to 0.6 gives 0.5.
  if (unfolded >= centre - width && unfolded <= centre + width) return centre;
  return unfolded < centre - width ? unfolded + width : unfolded - width;
}

float VerticalDrag::rangeFor(MouseButtons buttons) const {
  const float range = dragRange_ == 0.0f ? 200.0f : dragRange_;
  return IsFineDrag(buttons) ? range * fineFactor_ : range;
}

void VerticalDrag::begin(float startValue, MouseButtons buttons, float minimum, float maximum, float dragRange,
                         float fineFactor) {
  startValue_ = startValue;
  span_ = maximum - minimum;
  dragRange_ = dragRange;
  fineFactor_ = fineFactor;
  buttons_ = buttons;
  const float plain = dragRange_ == 0.0f ? 200.0f : dragRange_;
  valuePerPixel_ = span_ / plain;
  if (buttons & (kLButton | kRButton)) valuePerPixel_ = span_ / rangeFor(buttons);
}

float VerticalDrag::valueAt(double distance, MouseButtons buttons) {
  const float d = float(distance);
  if (buttons != buttons_) {
    const float n = span_ / rangeFor(buttons);
    // Example: start 0.2, 0.005 per pixel and distance 100 give 0.7. Changing to 0.0005 per pixel
    // moves the start to 0.65, and 0.65 + 0.05 is still 0.7.
    startValue_ += (valuePerPixel_ - n) * d;
    valuePerPixel_ = n;
    buttons_ = buttons;
  }
  return startValue_ + d * valuePerPixel_;
}

float StepFadeLevel(float level, bool on, float fraction, float speed) {
  const float step = fraction * 255.0f * speed;
  level = on ? level + step : level - step;
  if (level > 255.0f)
    level = 255.0f;
  else if (!(level >= 0.0f))
    level = level < 0.0f ? 0.0f : (on ? 255.0f : 0.0f);  // NaN lands on the target
  return level;
}

int32_t FadeAlpha(float level) {
  // The small offset keeps a level just below a whole number from being truncated down: 127.995
  // gives 128.
  const float a = level + 0.01f;
  if (!(a >= 0.0f)) return 0;
  if (a >= 255.0f) return 255;
  return int32_t(a);
}

int32_t OptionMenuIndexFromValue(float v) {
  const double n = std::floor(double(v) + 0.02);
  // Tested before the cast, because converting a double outside the int32_t range is undefined.
  if (!(n >= -2147483648.0 && n <= 2147483647.0)) return -1;
  return n < 0.0 ? -1 : int32_t(n);
}

// Very large doubles print more than 300 characters; snprintf cuts them to 255 and terminates the
// text.
void FormatDisplayValue(double value, char (&text)[256]) { std::snprintf(text, sizeof(text), "%2.2f", value); }

}  // namespace Gui
