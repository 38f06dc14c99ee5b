/*
 * Collects stereo chunks in two equally long histories and computes one Pearson coefficient each
 * time they fill: a first pass gives means and deviations, a second sums the normalised products.
 * The blocks do not overlap, and one block may span several calls because the fill position
 * persists between them. A new sample rate restarts the block but leaves the smoothed value alone,
 * while a reset clears both. Smoothing is a separate step that takes whatever result it is handed.
 */
#include "analysis/StereoCorrelation.h"

#include "platform/Prefetch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

float Clean(float x) {
  // Below the level (denormals included), NaN and infinities: 0.
  return std::fabs(x) < CStereoCorrelation::kCleanLevel || !std::isfinite(x) ? 0.0f : x;
}

// Deviation from single-precision sums; 0 for a silent or constant channel
// and for a variance that rounding pushed to or below 0.
float Deviation(float sumSquares, float mean, int32_t n) {
  // The mean square minus the squared mean, in double because the two can be nearly equal. For 1,
  // 1, -1, -1 this is 4 / 4 - 0 = 1.
  const double variance = static_cast<double>(sumSquares) / n - static_cast<double>(mean) * mean;
  // The negated comparison also catches NaN; very large samples can make the sum of squares
  // infinite.
  if (!(variance > 0.0) || !std::isfinite(variance)) return 0.0f;
  return static_cast<float>(std::sqrt(variance));
}

}  // namespace

CStereoCorrelation::CStereoCorrelation() { allocate(length); }

// 48000 Hz gives 2229 frames (2229.1 truncated); a rate that is not finite counts as 1 and ends at
// 2. The cap is tested before the cast, so a huge rate cannot overflow the integer.
int32_t CStereoCorrelation::HistoryLength(float sampleRate) {
  const double rate = std::isfinite(sampleRate) ? std::max(1.0, static_cast<double>(sampleRate)) : 1.0;
  const double frames = rate / 44100.0 * 2048.0;
  if (frames >= kMaxLength) return kMaxLength;
  return std::max(2, static_cast<int32_t>(frames));
}

void CStereoCorrelation::allocate(int32_t frames) {
  const size_t n = static_cast<size_t>(frames);
  historyLeft_.reset(new float[n]());
  historyRight_.reset(new float[n]());
  length = frames;
}

void CStereoCorrelation::setSampleRate(float hz) {
  const int32_t l = HistoryLength(hz);
  // With an unchanged length the old samples stay, but they are never read: a block is computed
  // only after all of it has been overwritten.
  if (l != length) allocate(l);
  fill = 0;
  lastResult = 0.0f;
}

void CStereoCorrelation::reset() {
  const size_t bytes = sizeof(float) * static_cast<size_t>(length);
  std::memset(historyLeft_.get(), 0, bytes);
  std::memset(historyRight_.get(), 0, bytes);
  fill = 0;
  lastResult = 0.0f;
  correlation = 0.0f;
}

float CStereoCorrelation::computeBlock() {
  const int32_t n = length;
  const float* hl = historyLeft_.get();
  const float* hr = historyRight_.get();
  // The elementwise parts four at a time (the cleaned values are computed
  // again for the second pass rather than stored); the sums run in order,
  // one value after the other, as the results depend on it.
  float sumA = 0.0f, sumB = 0.0f, sqA = 0.0f, sqB = 0.0f;
  int32_t j = 0;
#if defined(__SSE2__)
  const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 level = _mm_set1_ps(kCleanLevel);
  const __m128 largest = _mm_set1_ps(std::numeric_limits<float>::max());
  // Clean: a magnitude at or above the level and finite keeps its value.
  auto clean = [&](__m128 x) {
    const __m128 m = _mm_and_ps(x, magnitude);
    // NaN fails both comparisons and infinity the second, so their masks are zero and the sample
    // becomes 0, as in the scalar Clean.
    return _mm_and_ps(x, _mm_and_ps(_mm_cmpge_ps(m, level), _mm_cmple_ps(m, largest)));
  };
  for (; j + 4 <= n; j += 4) {
    float a[4], b[4];
    _mm_storeu_ps(a, clean(_mm_loadu_ps(hl + j)));
    _mm_storeu_ps(b, clean(_mm_loadu_ps(hr + j)));
    for (int32_t k = 0; k < 4; ++k) {
      sumA += a[k];
      sumB += b[k];
      sqA += a[k] * a[k];
      sqB += b[k] * b[k];
    }
  }
#endif
  for (; j < n; ++j) {
    const float a = Clean(hl[j]);
    const float b = Clean(hr[j]);
    sumA += a;
    sumB += b;
    sqA += a * a;
    sqB += b * b;
  }
  const float meanA = sumA / static_cast<float>(n);
  const float meanB = sumB / static_cast<float>(n);
  const float devA = Deviation(sqA, meanA, n);
  const float devB = Deviation(sqB, meanB, n);
  // Both deviations are divisors below, so a silent or constant channel has to end here.
  if (devA == 0.0f || devB == 0.0f) return 0.0f;
  float sum = 0.0f;
  j = 0;
#if defined(__SSE2__)
  const __m128 ma = _mm_set1_ps(meanA), mb = _mm_set1_ps(meanB), da = _mm_set1_ps(devA), db = _mm_set1_ps(devB);
  for (; j + 4 <= n; j += 4) {
    const __m128 x = _mm_div_ps(_mm_sub_ps(clean(_mm_loadu_ps(hl + j)), ma), da);
    const __m128 y = _mm_div_ps(_mm_sub_ps(clean(_mm_loadu_ps(hr + j)), mb), db);
    float p[4];
    _mm_storeu_ps(p, _mm_mul_ps(x, y));
    sum += p[0];
    sum += p[1];
    sum += p[2];
    sum += p[3];
  }
#endif
  for (; j < n; ++j) sum += ((Clean(hl[j]) - meanA) / devA) * ((Clean(hr[j]) - meanB) / devB);
  // The deviations divide by n but this divides by n - 1, so identical channels come out near 2048
  // / 2047 = 1.0005 at the default length; the clamp below brings that to 1.
  const double r = static_cast<double>(sum) / (n - 1);
  if (!std::isfinite(r)) return 0.0f;
  return static_cast<float>(std::clamp(r, -1.0, 1.0));
}

void CStereoCorrelation::prefetch(int32_t frames) const {
  Platform::PrefetchRing(historyLeft_.get(), length, fill, frames, true);
  Platform::PrefetchRing(historyRight_.get(), length, fill, frames, true);
}

// With length 2048 and fill 2000, a chunk of 3000 frames is copied as 48, 2048 and 904: two blocks
// complete, their mean is returned and fill ends at 904.
float CStereoCorrelation::computeCorrelation(const float* left, const float* right, int32_t frames) {
  double sum = 0.0;
  int32_t blocks = 0;
  float* hl = historyLeft_.get();
  float* hr = historyRight_.get();
  for (int32_t i = 0; i < frames;) {
    // Up to the end of the block being filled.
    const int32_t run = std::max(0, std::min(frames - i, length - fill));
    std::memcpy(hl + fill, left + i, sizeof(float) * static_cast<size_t>(run));
    std::memcpy(hr + fill, right + i, sizeof(float) * static_cast<size_t>(run));
    fill += run;
    i += run;
    if (fill >= length) {
      sum += computeBlock();
      ++blocks;
      // Without this the next run would be 0 frames long and the loop would not advance.
      fill = 0;
    }
  }
  if (blocks > 0) lastResult = static_cast<float>(sum / blocks);
  return lastResult;
}

float CStereoCorrelation::smooth(float c) {
  if (!std::isfinite(c)) c = 0.0f;
  double current = std::isfinite(correlation) ? correlation : 0.0;
  // Each call closes 0.7 % of the gap, so about 99 calls halve it. With c at 0 the value settles
  // near 1e-24 / 0.007 = 1.4e-22, still above the denormal floats.
  current = current + 1e-24 + (static_cast<double>(c) - current) * 0.007;
  correlation = static_cast<float>(current);
  return correlation;
}
