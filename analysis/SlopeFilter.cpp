#include "analysis/SlopeFilter.h"

#include "analysis/IIRFilterDesign.h"

#include <algorithm>
#include <cmath>

CIIRSectionBank::CIIRSectionBank(int32_t capacity) { allocate(capacity); }

void CIIRSectionBank::allocate(int32_t capacity) {
  if (capacity <= 0) capacity = kDefaultCapacity;
  release();
  // Nine arrays of one block: a1, a2, b0, b1, b2, x1, x2, y1, y2.
  storage_.reset(new double[static_cast<size_t>(capacity) * 9]());
  double* p = storage_.get();
  const size_t c = static_cast<size_t>(capacity);
  a1_ = p;
  a2_ = p + c;
  b0_ = p + 2 * c;
  b1_ = p + 3 * c;
  b2_ = p + 4 * c;
  x1_ = p + 5 * c;
  x2_ = p + 6 * c;
  y1_ = p + 7 * c;
  y2_ = p + 8 * c;
  for (size_t s = 0; s < c; ++s) b0_[s] = 1.0;
  capacity_ = capacity;
  count_ = capacity;
}

void CIIRSectionBank::release() {
  storage_.reset();
  a1_ = a2_ = b0_ = b1_ = b2_ = x1_ = x2_ = y1_ = y2_ = nullptr;
  capacity_ = 0;
  count_ = 0;
}

void CIIRSectionBank::setOrder(int32_t order) {
  const int32_t sections = (order % 2 == 0) ? order / 2 : (order + 1) / 2;
  if (sections >= 0 && sections <= capacity_) count_ = sections;
}

void CIIRSectionBank::copyCoefficients(const CIIRSectionBank& source) {
  const int32_t n = source.count_;
  if (n >= 0 && n <= capacity_) count_ = n;
  const int32_t m = std::min(count_, source.capacity_);
  for (int32_t s = 0; s < m; ++s) {
    a1_[s] = source.a1_[s];
    a2_[s] = source.a2_[s];
    b0_[s] = source.b0_[s];
    b1_[s] = source.b1_[s];
    b2_[s] = source.b2_[s];
  }
}

void CIIRSectionBank::clearState() {
  for (int32_t s = 0; s < capacity_; ++s) x1_[s] = x2_[s] = y1_[s] = y2_[s] = 0.0;
}

void CIIRSectionBank::makeAllPass() {
  for (int32_t s = 0; s < count_; ++s) {
    const double a1 = a1_[s], a2 = a2_[s];
    if (a2 != 0.0) {
      b0_[s] = a2;
      b1_[s] = a1;
      b2_[s] = 1.0;
    } else {
      b0_[s] = a1;
      b1_[s] = 1.0;
      b2_[s] = 0.0;
    }
    const double b0 = b0_[s], b1 = b1_[s], b2 = b2_[s];
    const double num = a2 * (2.0 + a2) + a1 * a1 + 1.0 + 2.0 * (a1 + a2 * a1);
    const double den = ((b0 + b2) * 2.0 + b1) * b1 + (2.0 * b2 + b0) * b0 + b2 * b2;
    if (!(den > 0.0)) continue;
    const double g = std::sqrt(num / den);
    b0_[s] *= g;
    b1_[s] *= g;
    b2_[s] *= g;
  }
}

CSlopeFilter::CSlopeFilter(int32_t maxOrder)
    : designCache_(new DesignCacheEntry[kCacheSlots]()),
      firstPass_(std::clamp(maxOrder, 1, kMaxSections)),
      secondPass_(std::clamp(maxOrder, 1, kMaxSections)),
      allPass_(kMaxSections) {
  maxOrder_ = std::clamp(maxOrder, 1, kMaxSections);
  order_ = std::min(maxOrder_, 2);
  design();
}

void CSlopeFilter::invalidateCache() {
  for (int i = 0; i < kCacheSlots; ++i) designCache_[i].valid = 0;
}

void CSlopeFilter::setSampleRate(double hz) {
  if (!(hz > 0.0) || !std::isfinite(hz) || hz == sampleRate_) return;
  sampleRate_ = hz;
  invalidateCache();
  design();
}

void CSlopeFilter::setCutoff(double hz) {
  if (std::isnan(hz)) return;  // keeps the current cutoff
  cutoff_ = std::clamp(std::floor(hz), 10.0, 22000.0);
  design();
}

void CSlopeFilter::setSlope(int32_t dbPerOctave) {
  const int32_t n = dbPerOctave / 12;
  if (n >= 1 && n <= maxOrder_) order_ = n;
  invalidateCache();
  design();
}

void CSlopeFilter::setMode(int32_t mode) {
  mode_ = mode;
  invalidateCache();
  design();
}

void CSlopeFilter::clearState() {
  firstPass_.clearState();
  secondPass_.clearState();
  allPass_.clearState();
}

int32_t CSlopeFilter::CacheSlot(double cutoffHz) {
  const float x = static_cast<float>(cutoffHz / 22050.0);
  const float num = 2756.0f * (21.0f * x);
  const float den = 20.0f * x + 1.0f;
  const float q = num / den;
  const int32_t slot = static_cast<int32_t>(q);
  return std::clamp(slot, 0, kCacheSlots - 1);
}

void CSlopeFilter::design() {
  const int32_t slot = CacheSlot(cutoff_);
  DesignCacheEntry& entry = designCache_[slot];
  if (entry.valid) {
    const int32_t n = std::min(order_, firstPass_.capacity());
    for (int32_t s = 0; s < n; ++s) {
      firstPass_.a1()[s] = entry.a1[s];
      firstPass_.a2()[s] = entry.a2[s];
      firstPass_.b0()[s] = entry.b0[s];
      firstPass_.b1()[s] = entry.b1[s];
      firstPass_.b2()[s] = entry.b2[s];
    }
  } else {
    CIIRFilterDesign d;
    d.setSampleRate(sampleRate_);
    d.setPrototypeKind(1);
    d.setOrder(order_);
    d.setFrequency(cutoff_);
    d.setBandType(CIIRFilterDesign::kLowPass);
    firstPass_.setOrder(order_);
    d.getCoefficients(firstPass_.b0(), firstPass_.b1(), firstPass_.b2(), firstPass_.a1(), firstPass_.a2());
    const int32_t c = firstPass_.capacity();
    for (int32_t s = 0; s < c; ++s) {
      entry.a1[s] = firstPass_.a1()[s];
      entry.a2[s] = firstPass_.a2()[s];
      entry.b0[s] = firstPass_.b0()[s];
      entry.b1[s] = firstPass_.b1()[s];
      entry.b2[s] = firstPass_.b2()[s];
    }
    entry.valid = 1;
  }
  secondPass_.copyCoefficients(firstPass_);
  allPass_.copyCoefficients(firstPass_);
  allPass_.makeAllPass();
}

void CSlopeFilter::process(const float* input, float* output, int32_t frames) {
  if (mode_ == kHighPassMode) {
    for (int32_t i = 0; i < frames; ++i) {
      const float x = input[i];
      const double low = secondPass_.processSample(firstPass_.processSample(x + 1e-19) + 1e-19);
      const float ap = allPass_.processSampleSingle(static_cast<float>(x + 1e-19));
      output[i] = ap - static_cast<float>(low);
    }
  } else {
    for (int32_t i = 0; i < frames; ++i) {
      const double low = secondPass_.processSample(firstPass_.processSample(input[i] + 1e-19) + 1e-19);
      output[i] = static_cast<float>(low);
    }
  }
}
