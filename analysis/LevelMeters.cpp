#include "analysis/LevelMeters.h"

#include "core/CriticalSectionLock.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

class OptionalLock {
 public:
  explicit OptionalLock(Core::CriticalSectionLock* lock) : lock_(lock) {
    if (lock_ != nullptr) lock_->enter();
  }
  ~OptionalLock() {
    if (lock_ != nullptr) lock_->leave();
  }
  OptionalLock(const OptionalLock&) = delete;
  OptionalLock& operator=(const OptionalLock&) = delete;

 private:
  Core::CriticalSectionLock* lock_;
};

// Window length in samples, kept within 1..maxLength (NaN and negative
// products give 1).
uint32_t WindowSamples(double samples, uint32_t maxLength) {
  if (!(samples >= 1.0)) return 1;
  if (samples >= static_cast<double>(maxLength)) return maxLength;
  return static_cast<uint32_t>(samples);
}

}  // namespace

// ---------------------------------------------------------------- histogram

CSlidingHistogram::CSlidingHistogram() {
  for (int k = 0; k < kDisplayBins; ++k) {
    bins[k].lowDb = static_cast<float>(k - 96);
    bins[k].highDb = static_cast<float>(k - 95);
    bins[k].count = 0;
  }
  bins[kDisplayBins] = {0.0f, 0.0f, 0};
}

CSlidingHistogram::~CSlidingHistogram() = default;

int32_t CSlidingHistogram::BinOf(float x) {
  const float d = 20.0f * std::log10(std::fabs(x));
  if (!(d >= -96.0f)) return -1;
  const float b = d + 96.0f;
  return b >= 108.0f ? 108 : static_cast<int32_t>(b);
}

void CSlidingHistogram::configure() {
  OptionalLock guard(lock);
  length = WindowSamples(static_cast<double>(sampleRate) * 0.001 * static_cast<double>(window), kMaxLength);
  if (length > capacity) {
    history_.reset();
    capacity = 0;
    history_.reset(new uint8_t[length]);
    capacity = length;
  }
  reset();
}

void CSlidingHistogram::reset() {
  // The overflow bin is cleared as well: its entries leave the history
  // here without being counted down.
  for (Bin& b : bins) b.count = 0;
  if (history_) std::memset(history_.get(), kNone, capacity);
  position = 0;
  maximumCount = 0;
}

void CSlidingHistogram::addSamples(const float* samples, int32_t count) {
  if (!history_ || length == 0) return;
  uint8_t* history = history_.get();
  const int32_t len = static_cast<int32_t>(length);
  int32_t pos = position;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t bin = BinOf(samples[i]);
    if (bin >= 0) ++bins[bin].count;
    const uint8_t old = history[pos];
    if (old != kNone && bins[old].count > 0) --bins[old].count;
    history[pos] = bin >= 0 ? static_cast<uint8_t>(bin) : kNone;
    if (++pos >= len) pos = 0;
  }
  position = pos;
  int32_t m = 0;
  for (int k = 0; k < kDisplayBins; ++k) m = std::max(m, bins[k].count);
  maximumCount = m;
}

// ---------------------------------------------------------------------- RMS

CSlidingRms::~CSlidingRms() = default;

uint64_t CSlidingRms::ScaledSquare(float x) {
  const float q = (2e7f * x) * x;
  if (!(q >= 1.0f)) return 0;  // also NaN
  if (q >= static_cast<float>(kMaxSquare)) return kMaxSquare;
  // Below 2^40: the signed conversion (one instruction) truncates alike.
  return static_cast<uint64_t>(static_cast<int64_t>(q));
}

float CachedMeterDecibels::of(float v) {
  if (std::bit_cast<uint32_t>(v) != std::bit_cast<uint32_t>(linear)) {
    linear = v;
    db = std::max(-96.0f, 20.0f * std::log10(v));
  }
  return db;
}

namespace {

// Over n samples: h[k] = x[k]; returns the sum of the scaled squares of the
// new samples less that of the replaced ones, modulo 2^64 (exact integers,
// so their order does not matter, and a replaced sample's square is the one
// that was added for it). Four samples at a time while both scaled squares
// are below 2^31 (|x| below about 10.4), where truncation to 32 bits is
// exact and the difference of two fits 32 bits; the rest (and NaN) one by
// one.
uint64_t AddScaledSquares(const float* x, float* h, int32_t n) {
  uint64_t net = 0;
  int32_t k = 0;
#if defined(__SSE2__)
  const __m128 scale = _mm_set1_ps(2e7f), limit = _mm_set1_ps(2147483648.0f);
  __m128i sums = _mm_setzero_si128();
  for (; k + 4 <= n; k += 4) {
    const __m128 v = _mm_loadu_ps(x + k);
    const __m128 old = _mm_loadu_ps(h + k);
    const __m128 q = _mm_mul_ps(_mm_mul_ps(scale, v), v);
    const __m128 qOld = _mm_mul_ps(_mm_mul_ps(scale, old), old);
    if (_mm_movemask_ps(_mm_or_ps(_mm_cmpnlt_ps(q, limit), _mm_cmpnlt_ps(qOld, limit))) != 0) {
      for (int32_t j = k; j < k + 4; ++j) {
        net += CSlidingRms::ScaledSquare(x[j]) - CSlidingRms::ScaledSquare(h[j]);
        h[j] = x[j];
      }
      continue;
    }
    // A square is never negative; below 1 it truncates to 0 as well.
    const __m128i d = _mm_sub_epi32(_mm_cvttps_epi32(q), _mm_cvttps_epi32(qOld));
    const __m128i sign = _mm_srai_epi32(d, 31);
    sums = _mm_add_epi64(sums, _mm_add_epi64(_mm_unpacklo_epi32(d, sign), _mm_unpackhi_epi32(d, sign)));
    _mm_storeu_ps(h + k, v);
  }
  uint64_t lanes[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), sums);
  net += lanes[0] + lanes[1];
#endif
  for (; k < n; ++k) {
    net += CSlidingRms::ScaledSquare(x[k]) - CSlidingRms::ScaledSquare(h[k]);
    h[k] = x[k];
  }
  return net;
}

}  // namespace

void CSlidingRms::configure() {
  OptionalLock guard(lock);
  const double r = static_cast<double>(sampleRate) * 0.001;
  allocatedLength = WindowSamples(r * static_cast<double>(maximumWindow), kMaxLength);
  // The owner keeps the window within the maximum; a longer one is cut.
  length = static_cast<int32_t>(std::min(WindowSamples(static_cast<double>(window) * r, kMaxLength), allocatedLength));
  if (allocatedLength > capacity) {
    history_.reset();
    capacity = 0;
    history_.reset(new float[allocatedLength]);
    capacity = allocatedLength;
  }
  const float keep = value;
  reset();
  value = keep;
}

void CSlidingRms::reset() {
  if (history_) std::memset(history_.get(), 0, sizeof(float) * capacity);
  position = 0;
  sum = 0;
  value = 0.0f;
}

void CSlidingRms::prefetch(int32_t count) const {
  if (!history_ || length <= 0) return;
  Platform::PrefetchRing(history_.get(), length, position < length ? position : 0, count, true);
}

float CSlidingRms::addSamples(const float* samples, int32_t count) {
  if (!history_ || length <= 0) return value;
  float* history = history_.get();
  int32_t pos = position < length ? position : 0;
  uint64_t s = sum;
  // In runs up to the ring's end: the loop body has no wrap test, and the
  // exact integer sum does not depend on the order of its terms.
  for (int32_t i = 0; i < count;) {
    const int32_t run = std::min(count - i, length - pos);
    float* h = history + pos;
    const float* x = samples + i;
    // The sum never falls below 0 nor overflows: its change modulo 2^64 is
    // exact.
    s += AddScaledSquares(x, h, run);
    i += run;
    pos += run;
    if (pos >= length) pos = 0;
  }
  position = pos;
  sum = s;
  if (s == 0) {
    value = 0.0f;
  } else {
    long double m = (static_cast<long double>(s) / 2e7L) / static_cast<long double>(length);
    if (doubled) m *= 2.0L;
    value = static_cast<float>(std::sqrt(m));
  }
  return value;
}

// --------------------------------------------------------- maximum envelope

CBufferMaxEnvelope::CBufferMaxEnvelope() { allocate(1); }

CBufferMaxEnvelope::~CBufferMaxEnvelope() = default;

void CBufferMaxEnvelope::allocate(int32_t newLength) {
  queue_.reset();
  capacity = 0;
  length = newLength;
  queue_.reset(new Entry[static_cast<size_t>(newLength) + 1]);
  capacity = newLength + 1;
  reset();
}

void CBufferMaxEnvelope::setWindowMs(int32_t ms) {
  if (ms < 0) return;
  window = static_cast<float>(ms);
  // At least one entry: a ring of length 0 would never wrap.
  const uint32_t n = WindowSamples(static_cast<double>(sampleRate) * 0.001 * ms, static_cast<uint32_t>(kMaxLength));
  allocate(static_cast<int32_t>(n));
}

void CBufferMaxEnvelope::reset() {
  position = 0;
  sequence_ = 0;
  head_ = 0;
  size_ = 0;
  if (!queue_) return;
  // The zeroed ring: its newest zero stands for all of them.
  queue_[0] = {0.0f, -1};
  size_ = 1;
}
