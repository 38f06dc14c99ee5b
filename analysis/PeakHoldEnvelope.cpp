#include "analysis/PeakHoldEnvelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// ln(0.01): the envelope covers 99 % of a step within the given time.
constexpr double kLnHundredth = 4.605170185988091;

double Coefficient(float ms, float rate) {
  if (!(static_cast<double>(ms) > 0.1)) return 0.0;
  const float msTimesRate = ms * rate;  // single precision on purpose
  const double samples = static_cast<double>(msTimesRate) * 0.001;
  // A rate of 0 or below (or not finite) would give a coefficient of 1 or
  // more, an envelope that never moves or grows without bound.
  if (!(samples > 0.0) || !std::isfinite(samples)) return 0.0;
  return std::exp(-kLnHundredth / samples);
}

}  // namespace

void PeakHoldEnvelope::updateCoefficients() {
  attackCoefficient = Coefficient(attackMs, sampleRate);
  releaseCoefficient = Coefficient(releaseMs, sampleRate);
  const double hold = static_cast<double>(sampleRate) * 0.001 * static_cast<double>(holdMs);
  if (!(hold > 0.0)) {
    holdSamples = 0;
  } else if (hold >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
    holdSamples = std::numeric_limits<int32_t>::max();
  } else {
    holdSamples = static_cast<int32_t>(hold);
  }
}

double PeakHoldEnvelope::run(double v, int32_t frames) {
  // Inputs or states that are not finite take the plain steps (their
  // results are NaN or infinite either way).
  if (!std::isfinite(v) || !std::isfinite(envelope) || !std::isfinite(heldPeak)) {
    for (int32_t i = 0; i < frames; ++i) step(v);
    return envelope;
  }
  int32_t left = frames;
  while (left > 0) {
    const int32_t h = holdBefore(v);
    if (h < holdSamples) {
      // Held: heldPeak is at least v, so the hold runs out undisturbed.
      const int32_t k = std::min(left, holdSamples - h);
      holdCounter = h + k;
      envelope = heldPeak;
      left -= k;
      continue;
    }
    const double p = envelope;
    const bool rising = v > p;
    if (left == 1 || (rising && holdSamples > 0)) {
      // One plain step (a rise with a hold turns into the hold at the next).
      heldPeak = p;
      holdCounter = holdSamples;
      envelope = v + (p - v) * (rising ? attackCoefficient : releaseCoefficient);
      --left;
      continue;
    }
    // The envelope moves monotonically towards v and never passes it: the
    // coefficient stays the same, and a decay never raises the held peak
    // above v again. left - 1 steps at once, the last one plainly (it leaves
    // the previous envelope as the held peak).
    const double c = rising ? attackCoefficient : releaseCoefficient;
    const int32_t k = left - 1;
    if (c != powerBase_ || k != powerSteps_) {
      double result = 1.0, base = c;
      for (int32_t e = k; e > 0; e >>= 1) {
        if (e & 1) result *= base;
        base *= base;
      }
      powerBase_ = c;
      powerSteps_ = k;
      power_ = result;
    }
    const double before = v + (p - v) * power_;
    heldPeak = before;
    holdCounter = holdSamples;
    envelope = v + (before - v) * c;
    left = 0;
  }
  return envelope;
}
