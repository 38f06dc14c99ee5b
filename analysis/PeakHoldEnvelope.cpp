#include "analysis/PeakHoldEnvelope.h"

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
