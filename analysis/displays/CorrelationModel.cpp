/*
 * Holds one correlation value behind a lock and limits it on the way in, so readers get it within
 * range; the hand-over of results takes the non-waiting path and may drop a value.
 */
#include "analysis/displays/CorrelationModel.h"

#include <algorithm>
#include <cmath>

namespace Analysis {

namespace {

float Limited(float v) {
  if (!std::isfinite(v)) return 0.0f;
  return v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

CorrelationModel::CorrelationModel() { lock_.init(); }

CorrelationModel::~CorrelationModel() { lock_.destroy(); }

void CorrelationModel::setValue(float v) {
  Core::ScopedLock guard(lock_);
  value_ = Limited(v);
}

bool CorrelationModel::offerValue(float v) {
  if (!lock_.tryEnter()) return false;
  value_ = Limited(v);
  lock_.leave();
  return true;
}

bool CorrelationModel::handOver(const AnalysisResults& results) {
  // An infinite correlation is a full one, not 0.
  const float c = results.correlation <= -1.0f ? -1.0f : std::min(results.correlation, 1.0f);
  // NaN passes through both comparisons unchanged, and Limited then makes it 0.
  return offerValue(c);
}

float CorrelationModel::value() {
  Core::ScopedLock guard(lock_);
  return value_;
}

}  // namespace Analysis
