/*
 * Targets, peak amounts and widths are plain members that callers may change between blocks, and
 * the audio path moves the filters towards them. Processing cuts a block into chunks of about one
 * millisecond; each chunk takes one glide step, then runs the low-pass, the high-pass and the two
 * peaks over the output buffers. The optional phase pair instead runs through all-pass sections
 * copied from the edge filters after that step, so it follows the same cutoffs.
 */
#include "analysis/InputFilterEngine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kSlopeTable[4] = {12, 24, 48, 96};

void SetUpPeak(CBiquadFilter& peak) {
  peak.setSampleRate(44100);
  peak.setBandwidthMode(true);
  peak.setWidth(0.2f);
  peak.setType(CBiquadFilter::kPeaking);
}

// Single-precision sum with the 1e-19 term added in double precision.
float PlusTiny(float v) { return static_cast<float>(static_cast<double>(v) + 1e-19); }

}  // namespace

// The jump comes last because it pushes the member defaults into the filters configured above it.
CInputFilterEngine::CInputFilterEngine()
    : lowPass{CSlopeFilter(8), CSlopeFilter(8)},
      highPass{CSlopeFilter(8), CSlopeFilter(8)},
      phaseMatch{CIIRSectionBank(12), CIIRSectionBank(12), CIIRSectionBank(12), CIIRSectionBank(12)} {
  for (CSlopeFilter& f : lowPass) {
    f.setMode(CSlopeFilter::kLowPassMode);
    f.setSlope(12);
    f.setCutoff(22050.0);
  }
  for (CSlopeFilter& f : highPass) {
    f.setMode(CSlopeFilter::kHighPassMode);
    f.setSlope(12);
    f.setCutoff(20.0);
  }
  SetUpPeak(lowPassPeak);
  SetUpPeak(highPassPeak);
  jumpToTargets();
}

// Out-of-range indices are clamped, so 0 gives 12 and 9 gives 96.
int32_t CInputFilterEngine::SlopeForIndex(int32_t slopeIndex) { return kSlopeTable[std::clamp(slopeIndex, 1, 4) - 1]; }

void CInputFilterEngine::setLowPassSlope(int32_t slopeIndex) {
  const int32_t slope = SlopeForIndex(slopeIndex);
  for (CSlopeFilter& f : lowPass) {
    f.setSlope(slope);
    f.clearState();
  }
}

void CInputFilterEngine::setHighPassSlope(int32_t slopeIndex) {
  const int32_t slope = SlopeForIndex(slopeIndex);
  for (CSlopeFilter& f : highPass) {
    f.setSlope(slope);
    f.clearState();
  }
}

void CInputFilterEngine::setSampleRate(float hz) {
  // Rates that no host can set (not finite, not above 0) are ignored.
  if (!(hz > 0.0f) || !std::isfinite(hz)) return;
  // The cap keeps the cast to int32_t in range.
  const float peakRate = std::min(hz, 2.0e9f);
  lowPassPeak.setSampleRate(static_cast<int32_t>(peakRate));
  highPassPeak.setSampleRate(static_cast<int32_t>(peakRate));
  for (CSlopeFilter& f : lowPass) f.setSampleRate(hz);
  for (CSlopeFilter& f : highPass) f.setSampleRate(hz);
  // 44100 Hz gives 44.1, cut to 44 samples. The minimum of 1 below matters: with a chunk of 0 the
  // loop in process() would never advance.
  const double samples = std::min(static_cast<double>(hz) * 0.001, 1.0e6);
  chunkLength = std::max(1, static_cast<int32_t>(samples));
}

CInputFilterEngine::Edge CInputFilterEngine::lowEdge() {
  return {lowPass,          &lowPassPeak, &lowPassTarget, &lowPassCurrent, &lowPassPeakAmount, &lowPassPeakAmountTarget,
          &lowPassPeakWidth};
}

CInputFilterEngine::Edge CInputFilterEngine::highEdge() {
  return {highPass,          &highPassPeak,       &highPassTarget,
          &highPassCurrent,  &highPassPeakAmount, &highPassPeakAmountTarget,
          &highPassPeakWidth};
}

void CInputFilterEngine::glideEdge(const Edge& e) {
  const float target = *e.target;
  // NaN targets count as 0 (below every edge).
  const float t = !(target > 0.0f) ? 0.0f : std::min(target, kMaxFrequency);
  float& current = *e.current;
  // Within 1 Hz of the target the cutoff is left alone, so the filters aren't retuned for tiny
  // differences.
  if (std::fabs(t - current) > 1.0f) {
    float k = 0.505f;
    float m = 8.05f;
    // Orders above 2 glide more slowly as glideWeight rises: at weight 1, k is 0.105 and m is
    // 1.0405.
    if (e.filters[0].order() * 12 > 24) {
      k = 0.505f - 0.4f * glideWeight;
      m = 8.05f - 7.0095f * glideWeight;
    }
    float v = PlusTiny(current) + k * (t - current);
    // A step may change the cutoff by at most the factor m. With k 0.105 and m 1.0405, going from
    // 1000 towards 2000 proposes 1105 but yields 1040.5. The floor of 20 lets an edge at 0 rise,
    // since its upper limit would otherwise be 0.
    const float base = std::max(20.0f, current);
    if (v > base) {
      v = std::min(base * m, v);
    } else {
      v = std::max(base / m, v);
    }
    current = v;
    e.filters[0].setCutoff(v);
    e.filters[1].setCutoff(v);
    e.peak->setFrequency(std::min(v, kMaxFrequency));
  }
  float& amount = *e.amount;
  amount = PlusTiny(amount) + 0.105f * (*e.amountTarget - amount);
  // The peak's gain depends on the target, not on the gliding cutoff. It fades from 24 at 15000 Hz
  // to 0 at 22050 Hz; at 18525 Hz r is 0.5, giving 6. At 40 Hz the taper is 0.35.
  const float f = std::clamp(t, 40.0f, kMaxFrequency);
  float peakGain = 24.0f;
  if (f > 15000.0f) {
    const float r = 1.0f - (f - 15000.0f) / 7050.0f;
    peakGain = 24.0f * r * r;
  }
  const float taper = f < 100.0f ? (f - 5.0f) / 100.0f : 1.0f;
  e.peak->setGain(amount * peakGain * taper);
  e.peak->setWidth(*e.width);
  e.peak->design();
}

void CInputFilterEngine::updateGlide() {
  glideEdge(lowEdge());
  glideEdge(highEdge());
}

// With current equal to target, updateGlide() skips its cutoff branch, so cutoffs and peak
// frequencies are set here first; the glide step then supplies peak gain, width and design. States
// are cleared last.
void CInputFilterEngine::jumpToTargets() {
  lowPassCurrent = lowPassTarget;
  highPassCurrent = highPassTarget;
  lowPassPeakAmount = lowPassPeakAmountTarget;
  highPassPeakAmount = highPassPeakAmountTarget;
  for (CSlopeFilter& f : lowPass) f.setCutoff(lowPassTarget);
  for (CSlopeFilter& f : highPass) f.setCutoff(highPassTarget);
  highPassPeak.setFrequency(highPassCurrent);
  lowPassPeak.setFrequency(lowPassCurrent);
  updateGlide();
  for (CSlopeFilter& f : lowPass) f.clearState();
  for (CSlopeFilter& f : highPass) f.clearState();
  lowPassPeak.reset();
  highPassPeak.reset();
}

void CInputFilterEngine::processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                      float* phaseLeft, float* phaseRight, int32_t n) {
  updateGlide();
  lowPass[0].process(inLeft, outLeft, n);
  lowPass[1].process(inRight, outRight, n);
  highPass[0].process(outLeft, outLeft, n);
  highPass[1].process(outRight, outRight, n);
  if (phaseLeft != nullptr && phaseRight != nullptr) {
    // Both channels share their edge's settings, so the left filter's all-pass serves both.
    phaseMatch[0].copyCoefficients(highPass[0].allPass());
    phaseMatch[1].copyCoefficients(highPass[0].allPass());
    phaseMatch[2].copyCoefficients(lowPass[0].allPass());
    phaseMatch[3].copyCoefficients(lowPass[0].allPass());
    for (int32_t i = 0; i < n; ++i) {
      // Silence becomes 1e-19, well above the denormal range, while a sample such as 0.5 is
      // unchanged after rounding.
      float l = static_cast<float>(phaseLeft[i] + 1e-19);
      float r = static_cast<float>(phaseRight[i] + 1e-19);
      l = phaseMatch[2].processSampleForward(l);
      r = phaseMatch[3].processSampleForward(r);
      l = phaseMatch[0].processSampleForward(static_cast<float>(l + 1e-19));
      r = phaseMatch[1].processSampleForward(static_cast<float>(r + 1e-19));
      phaseLeft[i] = l;
      phaseRight[i] = r;
    }
  }
  lowPassPeak.process(outLeft, outRight, outLeft, outRight, static_cast<uint32_t>(n));
  highPassPeak.process(outLeft, outRight, outLeft, outRight, static_cast<uint32_t>(n));
}

void CInputFilterEngine::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                 float* phaseLeft, float* phaseRight, int32_t frames) {
  // Passing only one phase buffer turns the phase path off.
  const bool phase = phaseLeft != nullptr && phaseRight != nullptr;
  int32_t done = 0;
  while (done < frames) {
    // With chunkLength 44, 100 frames run as 44, 44 and 12, and the short last chunk still takes a
    // full glide step.
    const int32_t n = std::min(chunkLength, frames - done);
    processChunk(inLeft + done, inRight + done, outLeft + done, outRight + done, phase ? phaseLeft + done : nullptr,
                 phase ? phaseRight + done : nullptr, n);
    done += n;
  }
}
