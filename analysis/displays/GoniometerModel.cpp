/*
 * Turns stereo samples into plot points and keeps them in a ring whose size follows the sample
 * rate. A chunk is scaled by its own peak, placed with the current half width and height, and
 * written under a try-lock; readers get copies unrolled to oldest first. Since finished
 * coordinates are stored, a new plot size shows only in later chunks. Ring, head and capacity must
 * change together under the lock, because the slot arithmetic relies on them agreeing.
 */
#include "analysis/displays/GoniometerModel.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace Analysis {

namespace {

double Clamp1(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

// y grows downwards, so a positive sum moves up from the centre (hw, hh). For L = 1, R = 0 and g =
// 0.9, side is -0.45 and centre 0.45, giving x = 0.55 hw and y = 0.55 hh.
void GoniometerPlotScalar(const float* left, const float* right, int32_t count, double g, double hw, double hh,
                          GoniometerPoint* out) {
  for (int32_t i = 0; i < count; ++i) {
    double l = left[i], r = right[i];
    if (!std::isfinite(l)) l = 0.0;
    if (!std::isfinite(r)) r = 0.0;
    const double s = Clamp1((r - l) / 2.0 * g);
    const double c = Clamp1((l + r) / 2.0 * g);
    out[i].x = s * hw + hw;
    out[i].y = hh - c * hh;
  }
}

void GoniometerPlot(const float* left, const float* right, int32_t count, double g, double hw, double hh,
                    GoniometerPoint* out) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128d gain = _mm_set1_pd(g), half = _mm_set1_pd(0.5);
  const __m128d lowest = _mm_set1_pd(-1.0), highest = _mm_set1_pd(1.0);
  const __m128d width = _mm_set1_pd(hw), height = _mm_set1_pd(hh), zero = _mm_setzero_pd();
  // x - x is 0 only for a finite x: the others become +0, as above.
  auto finite = [&](__m128d v) { return _mm_and_pd(v, _mm_cmpeq_pd(_mm_sub_pd(v, v), zero)); };
  // Nothing here is NaN: max(-1, v) and min(1, .) are the comparisons above
  // (a zero keeps its sign). Halving is exact, so it is a product.
  auto limit = [&](__m128d v) {
    return _mm_min_pd(highest, _mm_max_pd(lowest, _mm_mul_pd(_mm_mul_pd(v, half), gain)));
  };
  auto two = [&](__m128 l4, __m128 r4, GoniometerPoint* at) {
    const __m128d l = finite(_mm_cvtps_pd(l4)), r = finite(_mm_cvtps_pd(r4));
    const __m128d x = _mm_add_pd(_mm_mul_pd(limit(_mm_sub_pd(r, l)), width), width);
    const __m128d y = _mm_sub_pd(height, _mm_mul_pd(limit(_mm_add_pd(l, r)), height));
    // Interleaves the two x and two y values so that each store writes one whole point; this needs
    // GoniometerPoint to be two adjacent doubles, x first.
    _mm_storeu_pd(&at[0].x, _mm_unpacklo_pd(x, y));
    _mm_storeu_pd(&at[1].x, _mm_unpackhi_pd(x, y));
  };
  for (; i + 4 <= count; i += 4) {
    const __m128 l4 = _mm_loadu_ps(left + i), r4 = _mm_loadu_ps(right + i);
    two(l4, r4, out + i);
    // The conversion to double reads only the lower two floats, so the upper pair is moved down
    // first.
    two(_mm_movehl_ps(l4, l4), _mm_movehl_ps(r4, r4), out + i + 2);
  }
#endif
  // The last 0 to 3 frames, or all of them without SSE2.
  GoniometerPlotScalar(left + i, right + i, count - i, g, hw, hh, out + i);
}

// Until setPlotSize is called both half sizes are 0, so every point lands at (0, 0).
GoniometerModel::GoniometerModel() {
  lock_.init();
  capacity_ = 4096;
  points_.assign(size_t(capacity_), GoniometerPoint());
}

GoniometerModel::~GoniometerModel() { lock_.destroy(); }

// 48000 Hz gives 4458 points. The limit of 1.6e7 keeps the result near 1.49 million, well within
// int32_t; rates below about 10.8 Hz truncate to 0, which handOver checks for.
int32_t GoniometerModel::CapacityFor(float rate) {
  const double r = std::isfinite(rate) ? std::max(1.0, double(rate)) : 1.0;
  return int32_t(std::min(r, 1.6e7) / 44100.0 * 4096.0);
}

void GoniometerModel::setPlotSize(double halfWidth, double halfHeight) {
  Core::ScopedLock guard(lock_);
  halfWidth_ = halfWidth;
  halfHeight_ = halfHeight;
}

void GoniometerModel::setSampleRate(float rate) {
  const float r = std::isfinite(rate) ? std::max(1.0f, rate) : 1.0f;
  const int32_t n = CapacityFor(r);
  // Allocated before the lock is taken, so the analysis thread finds it busy only for the swap.
  // Declared before the guard, it also frees the old ring after the lock is released.
  std::vector<GoniometerPoint> fresh(static_cast<size_t>(n));
  Core::ScopedLock guard(lock_);
  points_.swap(fresh);
  head_ = 0;
  capacity_ = n;
  sampleRate_ = r;
}

int32_t GoniometerModel::capacity() {
  Core::ScopedLock guard(lock_);
  return capacity_;
}

float GoniometerModel::sampleRate() {
  Core::ScopedLock guard(lock_);
  return sampleRate_;
}

double GoniometerModel::halfWidth() {
  Core::ScopedLock guard(lock_);
  return halfWidth_;
}

double GoniometerModel::halfHeight() {
  Core::ScopedLock guard(lock_);
  return halfHeight_;
}

void GoniometerModel::copyInOrder(std::vector<GoniometerPoint>& to) const {
  // With four points and head 1 the order is 1, 2, 3, 0.
  const auto head = points_.begin() + std::min<ptrdiff_t>(head_, ptrdiff_t(points_.size()));
  to.assign(head, points_.end());
  to.insert(to.end(), points_.begin(), head);
}

std::vector<GoniometerPoint> GoniometerModel::points() {
  Core::ScopedLock guard(lock_);
  std::vector<GoniometerPoint> copy;
  copy.reserve(points_.size());
  copyInOrder(copy);
  return copy;
}

float GoniometerModel::copyPoints(std::vector<GoniometerPoint>& to) {
  Core::ScopedLock guard(lock_);
  copyInOrder(to);
  return sampleRate_;
}

bool GoniometerModel::handOver(const float* left, const float* right, int32_t frames, float peakLeft, float peakRight) {
  if (!left || !right || frames <= 0) return false;
  if (!lock_.tryEnter()) return false;
  const int32_t n = capacity_;
  if (n <= 0) {
    lock_.leave();
    return false;
  }
  GoniometerPoint* p = points_.data();
  // Logical index k (0 the oldest) is at (head_ + k) % n. A chunk shorter
  // than the buffer drops its length of the oldest points and fills the
  // newest; a longer one thins itself into the buffer from the start.
  int32_t start = 0;
  // With n = 4096, head 4000 and 500 frames, head becomes 404 and start 3596, so writing begins at
  // slot 4000, the old head: 96 points up to the end, then 404 from slot 0.
  if (frames < n) {
    head_ = (head_ + frames) % n;
    start = n - frames;
  }
  const double hw = halfWidth_;
  const double hh = halfHeight_;
  const float m = std::max(std::fabs(peakLeft), std::fabs(peakRight));
  // From a peak of 1 upwards the gain is its reciprocal, so a peak of 2 gives 0.5 and the chunk
  // fits the plot without being clipped.
  const double g = !(m >= 1.0f) ? 0.9 : 1.0 / double(m);  // NaN or small: 0.9
  // frames / n rounded up, in 64 bits so the sum cannot overflow. 10000 frames into 4096 slots
  // give step 3 and 3334 points, which never exceeds the ring.
  const int32_t step = std::max<int32_t>(1, int32_t((int64_t(frames) + n - 1) / n));
  int32_t k = start;
  int32_t slot = (head_ + k) % n;
  if (step == 1) {
    // Every frame a point: in runs up to the buffer's end.
    for (int32_t i = 0; i < frames && k < n;) {
      // Ending each run at the physical end of the ring lets GoniometerPlot write contiguous
      // memory; the wrap happens only between runs.
      const int32_t run = std::min({frames - i, n - k, n - slot});
      GoniometerPlot(left + i, right + i, run, g, hw, hh, p + slot);
      i += run;
      k += run;
      slot += run;
      if (slot == n) slot = 0;
    }
  } else {
    for (int32_t i = 0; i < frames && k < n; i += step, ++k) {
      GoniometerPlotScalar(left + i, right + i, 1, g, hw, hh, p + slot);
      if (++slot == n) slot = 0;
    }
  }
  lock_.leave();
  return true;
}

bool GoniometerModel::handOver(const AnalysisResults& results, int32_t frames) {
  // The smaller count keeps reads within the chunk the results describe; a null pointer or a count
  // of 0 or less is turned away by the other overload.
  return handOver(results.chunkLeft, results.chunkRight, std::min(frames, results.chunkFrames),
                  results.peakLevels[kChannelLeft], results.peakLevels[kChannelRight]);
}

}  // namespace Analysis
