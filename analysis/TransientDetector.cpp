#include "analysis/TransientDetector.h"

#include "analysis/InputFilterEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

void SetTimes(PeakHoldEnvelope& e, float rate, float attack, float release, float hold) {
  e.sampleRate = rate;
  e.attackMs = attack;
  e.releaseMs = release;
  e.holdMs = hold;
  e.updateCoefficients();
}

// |x| with NaN read as silence, so no NaN ever reaches an envelope (it
// would stay there for good).
float Magnitude(float x) {
  const float m = std::fabs(x);
  return m == m ? m : 0.0f;
}

int32_t DistanceSamples(float ms, float rate) {
  const double d = 0.001 * static_cast<double>(ms) * static_cast<double>(rate);
  if (!(d > 0.0)) return 0;
  if (d >= static_cast<double>(std::numeric_limits<int32_t>::max() - 1)) {
    return std::numeric_limits<int32_t>::max() - 1;
  }
  return static_cast<int32_t>(d);
}

}  // namespace

CTransientDetector::CTransientDetector() {
  maximumEnvelope.sampleRate = sampleRate;
  maximumEnvelope.setWindowMs(kMaximumWindowMs);
  SetTimes(fastEnvelope, sampleRate, 0.1f, 50.0f, 3.0f);
  SetTimes(slowEnvelope, sampleRate, 100.0f, 60.0f, 0.0f);
  minimumDistanceSamples = DistanceSamples(minimumDistance, sampleRate);
}

CTransientDetector::~CTransientDetector() = default;

void CTransientDetector::setSampleRate(float hz) {
  if (!(hz > 0.0f) || !std::isfinite(hz)) return;
  sampleRate = hz;
  minimumDistanceSamples = DistanceSamples(minimumDistance, sampleRate);
  maximumEnvelope.sampleRate = hz;
  maximumEnvelope.setWindowMs(static_cast<int32_t>(maximumEnvelope.window));
  fastEnvelope.sampleRate = hz;
  fastEnvelope.updateCoefficients();
  slowEnvelope.sampleRate = hz;
  slowEnvelope.updateCoefficients();
}

void CTransientDetector::reset() {
  samplesSinceLast = minimumDistanceSamples;
  maximumEnvelope.reset();
  fastEnvelope.clearState();
  slowEnvelope.clearState();
}

int32_t CTransientDetector::scan(const float* a, const float* b, float* markers, int32_t n) {
  int32_t first = -1;
  const float threshold = 1.0f - sensitivity;
  // The envelopes step in local copies, kept in registers across the
  // marker stores.
  PeakHoldEnvelope fast = fastEnvelope;
  PeakHoldEnvelope slow = slowEnvelope;
  int32_t since = samplesSinceLast;
  const int32_t distance = minimumDistanceSamples;
  for (int32_t i = 0; i < n; ++i) {
    const float x = std::max(std::max(Magnitude(a[i]), Magnitude(b[i])), kLevelFloor);
    const float m = maximumEnvelope.pushAndGetMax(x);
    const double mm = std::fabs(static_cast<double>(m));
    const double f = fast.step(mm);
    const double s = slow.step(mm);
    float d = 0.0f;
    if (f > kLevelFloor) d = static_cast<float>(std::max(0.0, f - s)) / static_cast<float>(f);
    // Saturates instead of overflowing during hours of silence; every
    // value above the minimum distance behaves the same.
    const int32_t t = since < std::numeric_limits<int32_t>::max() ? since + 1 : since;
    const bool marked = t > distance && d > threshold;
    since = marked ? 0 : t;
    markers[i] = marked ? 1.0f : 0.0f;
    if (marked && first < 0) first = i;
  }
  fastEnvelope = fast;
  slowEnvelope = slow;
  samplesSinceLast = since;
  return first;
}

void SetUpEssEnvelope(PeakHoldEnvelope& envelope, float sampleRate) {
  SetTimes(envelope, sampleRate, 100.0f, 100.0f, 0.0f);
}

void RunEssGate(CInputFilterEngine& filters, PeakHoldEnvelope& essEnvelope, const float* a, const float* b,
                float* band0, float* band1, float* gate, int32_t n) {
  if (n <= 0) return;
  filters.process(a, b, band0, band1, nullptr, nullptr, n);
  // A NaN or infinity from the host would stay in the filters' state for
  // good and silence the gate; such a chunk restarts them from zero.
  if (!std::isfinite(band0[n - 1]) || !std::isfinite(band1[n - 1])) filters.jumpToTargets();
  for (int32_t i = 0; i < n; ++i) {
    float g = 2.0f * std::max(Magnitude(band0[i]), Magnitude(band1[i]));
    if (!(g > 0.0f)) g = 0.0f;
    if (g > 1.0f) g = 1.0f;
    const double v = g > kEssThreshold ? 1.0 : 0.0;
    gate[i] = static_cast<float>(essEnvelope.step(v));
  }
}
