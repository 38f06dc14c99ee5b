/*
 * Filters one channel with a Linkwitz-Riley low-pass or its complementary high-pass, using
 * Butterworth designs shared through tables keyed by sample rate and order. Setters that accept
 * their value end in design(), which maps the cutoff to a slot, loads that slot into the first
 * cascade, copies it to the second and turns a third copy into an all-pass. process() chains the
 * first two and, in high-pass mode, subtracts their result from the all-pass output. A mutex
 * covers finding a table; slots are filled through atomic states, so changing the cutoff does not
 * take that mutex.
 */
#include "analysis/SlopeFilter.h"

#include "analysis/IIRFilterDesign.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <vector>

CIIRSectionBank::CIIRSectionBank(int32_t capacity) { allocate(capacity); }

void CIIRSectionBank::allocate(int32_t capacity) {
  if (capacity <= 0) capacity = kDefaultCapacity;
  // Releasing first means that a throwing allocation leaves an empty bank: count 0 makes
  // processSample hand its input straight back, and no array pointer dangles.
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
  // With every other value zero, b0 = 1 gives y = x, so a section without a design is transparent.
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
  // Order 4 gives 2 sections and order 5 gives 3. A count beyond the capacity is ignored and the
  // previous one stays.
  if (sections >= 0 && sections <= capacity_) count_ = sections;
}

// Leaves the x and y histories alone, so a running filter can be retuned without losing its signal
// memory.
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
    // A zero a2 means a first-order section. Reversing it as a second-order one would give (0, a1,
    // 1), one sample of extra delay; a1 = -0.5 becomes (-0.5, 1, 0) instead.
    if (a2 != 0.0) {
      b0_[s] = a2;
      b1_[s] = a1;
      b2_[s] = 1.0;
    } else {
      b0_[s] = a1;
      b1_[s] = 1.0;
      b2_[s] = 0.0;
    }
    // Unit magnitude at DC: g = |1 + a1 + a2| / |b0 + b1 + b2|, from the
    // sums themselves (their expanded squares cancel when the poles sit
    // next to z = 1).
    const double den = std::fabs(b0_[s] + b1_[s] + b2_[s]);
    // A zero or NaN sum yields no usable gain, so the section keeps its unscaled numerator.
    if (!(den > 0.0)) continue;
    const double g = std::fabs(1.0 + a1 + a2) / den;
    b0_[s] *= g;
    b1_[s] *= g;
    b2_[s] *= g;
  }
}

// ------------------------------------------------------ CSlopeDesignTable

namespace {

// Gives 3 for 8000. The argument must not be 0, which would never leave the loop.
int32_t TrailingZeros(int32_t hz) {
  int32_t zeros = 0;
  for (; hz % 10 == 0; hz /= 10) ++zeros;
  return zeros;
}

struct SlotCutoffs {
  int32_t hz[CSlopeDesignTable::kSlots] = {};
  SlotCutoffs() {
    for (int32_t c = 10; c <= 22000; ++c) {
      int32_t& best = hz[CSlopeFilter::CacheSlot(c)];
      // The test for 0 comes first to keep an empty entry out of TrailingZeros. The strict
      // comparison, with c rising, keeps the lowest of equally round cutoffs.
      if (best == 0 || TrailingZeros(c) > TrailingZeros(best)) best = c;
    }
  }
};

bool IsFinite(const CIIRSectionBank& bank, int32_t sections) {
  for (int32_t s = 0; s < sections; ++s) {
    if (!std::isfinite(bank.b0()[s]) || !std::isfinite(bank.b1()[s]) || !std::isfinite(bank.b2()[s]) ||
        !std::isfinite(bank.a1()[s]) || !std::isfinite(bank.a2()[s]))
      return false;
  }
  return true;
}

void DesignButterworth(double sampleRate, int32_t order, double cutoff, CIIRSectionBank& bank) {
  CIIRFilterDesign d;
  d.setSampleRate(sampleRate);
  d.setPrototypeKind(1);
  d.setOrder(order);
  d.setFrequency(cutoff);
  d.setBandType(CIIRFilterDesign::kLowPass);
  bank.setOrder(order);
  d.getCoefficients(bank.b0(), bank.b1(), bank.b2(), bank.a1(), bank.a2());
}

// Guards the list of tables only; the slots inside a table are protected by their atomic states.
std::mutex gTablesLock;
std::vector<std::unique_ptr<const CSlopeDesignTable>>& Tables() {
  // Lives until the module is unloaded: filters hold plain pointers into it.
  static std::vector<std::unique_ptr<const CSlopeDesignTable>> tables;
  return tables;
}

}  // namespace

// The trailing () zeroes the states, so every slot starts as kEmpty. Order 8 has 4 sections and
// takes 2800 * 4 * 5 = 56000 doubles.
CSlopeDesignTable::CSlopeDesignTable(double sampleRate, int32_t order)
    : sampleRate_(sampleRate),
      order_(order),
      sections_((order + 1) / 2),
      states_(new std::atomic<uint8_t>[kSlots]()),
      coefficients_(new double[static_cast<size_t>(kSlots) * static_cast<size_t>(sections_) * 5]()) {}

// The rate must match exactly. Searching before testing the limit keeps known pairs available when
// the list is full. Growth of the vector moves only the owning pointers, so tables handed out
// earlier stay where they are.
const CSlopeDesignTable* CSlopeDesignTable::Acquire(double sampleRate, int32_t order) {
  if (order < 1 || order > kMaxOrder || !(sampleRate > 0.0)) return nullptr;
  std::lock_guard<std::mutex> guard(gTablesLock);
  auto& tables = Tables();
  for (const auto& t : tables)
    if (t->sampleRate_ == sampleRate && t->order_ == order) return t.get();
  if (static_cast<int>(tables.size()) >= kMaxTables) return nullptr;
  tables.emplace_back(new CSlopeDesignTable(sampleRate, order));
  return tables.back().get();
}

bool CSlopeDesignTable::isDesigned(int32_t slot) const {
  return slot >= 0 && slot < kSlots && states_[slot].load(std::memory_order_acquire) == kDesigned;
}

// The slot is not range-checked here, and the bank needs room for sections_ sections. With order 3
// (2 sections), slot 1376 starts at 1376 * 2 * 5 = 13760.
void CSlopeDesignTable::load(int32_t slot, CIIRSectionBank& bank) const {
  bank.setOrder(order_);
  // Five rows of sections_ values per slot: a1, a2, b0, b1, b2.
  double* row = coefficients_.get() + static_cast<size_t>(slot) * static_cast<size_t>(sections_) * 5;
  double* const columns[5] = {bank.a1(), bank.a2(), bank.b0(), bank.b1(), bank.b2()};
  std::atomic<uint8_t>& state = states_[slot];
  // Acquire pairs with the release store below: whoever sees kDesigned also sees the whole row.
  if (state.load(std::memory_order_acquire) == kDesigned) {
    for (int32_t c = 0; c < 5; ++c)
      for (int32_t s = 0; s < sections_; ++s) columns[c][s] = row[c * sections_ + s];
    return;
  }
  // Designed here; published unless another thread is designing the same
  // slot right now (both results are the same, and nobody waits).
  DesignButterworth(sampleRate_, order_, CSlopeFilter::SlotCutoff(slot), bank);
  uint8_t expected = kEmpty;
  // One thread wins the step from kEmpty and writes the row. A loser leaves the row alone and
  // returns with the design already in its own bank.
  if (state.compare_exchange_strong(expected, kDesigning, std::memory_order_acquire)) {
    for (int32_t c = 0; c < 5; ++c)
      for (int32_t s = 0; s < sections_; ++s) row[c * sections_ + s] = columns[c][s];
    state.store(kDesigned, std::memory_order_release);
  }
}

// ----------------------------------------------------------- CSlopeFilter

CSlopeFilter::CSlopeFilter(int32_t maxOrder)
    : firstPass_(std::clamp(maxOrder, 1, kMaxSections)),
      secondPass_(std::clamp(maxOrder, 1, kMaxSections)),
      allPass_(kMaxSections) {
  // Order 2 applied twice is the 24 dB per octave slope; a filter limited to order 1 starts at 12.
  maxOrder_ = std::clamp(maxOrder, 1, kMaxSections);
  order_ = std::min(maxOrder_, 2);
  acquireTable();
  design();
}

void CSlopeFilter::acquireTable() { table_ = CSlopeDesignTable::Acquire(sampleRate_, order_); }

void CSlopeFilter::invalidateCache() { used_.reset(); }

// The table depends on the rate and the design on the table, so the calls must keep this order.
void CSlopeFilter::setSampleRate(double hz) {
  if (!(hz > 0.0) || !std::isfinite(hz) || hz == sampleRate_) return;
  sampleRate_ = hz;
  invalidateCache();
  acquireTable();
  design();
}

void CSlopeFilter::setCutoff(double hz) {
  // NaN would pass through clamp and make the slot's integer conversion undefined. Infinities are
  // clamped to the limits.
  if (std::isnan(hz)) return;  // keeps the current cutoff
  cutoff_ = std::clamp(std::floor(hz), 10.0, 22000.0);
  design();
}

void CSlopeFilter::setSlope(int32_t dbPerOctave) {
  // Integer division: 48 gives order 4, 30 gives order 2. An order outside 1..maxOrder_ leaves the
  // current one in place.
  const int32_t n = dbPerOctave / 12;
  if (n >= 1 && n <= maxOrder_) order_ = n;
  invalidateCache();
  acquireTable();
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

// Spaces the slots finely at low cutoffs and coarsely at high ones. 1000 Hz gives x = 0.04535,
// then 2624.8 / 1.907 = 1376.4, so slot 1376. Near 20000 Hz a slot spans about 140 Hz.
int32_t CSlopeFilter::CacheSlot(double cutoffHz) {
  const float x = static_cast<float>(cutoffHz / 22050.0);
  const float num = 2756.0f * (21.0f * x);
  const float den = 20.0f * x + 1.0f;
  const float q = num / den;
  const int32_t slot = static_cast<int32_t>(q);
  return std::clamp(slot, 0, kCacheSlots - 1);
}

int32_t CSlopeFilter::SlotCutoff(int32_t slot) {
  // Built once, on the first call; C++ lets a single thread initialise a function-local static.
  static const SlotCutoffs cutoffs;
  return slot >= 0 && slot < kCacheSlots ? cutoffs.hz[slot] : 0;
}

void CSlopeFilter::design() {
  const int32_t slot = CacheSlot(cutoff_);
  if (table_ != nullptr) {
    // The table designs at the slot's own cutoff: 19950 Hz shares slot 2742 with 20000 Hz and gets
    // the 20000 Hz design. The branch without a table uses the exact cutoff.
    table_->load(slot, firstPass_);
  } else {
    DesignButterworth(sampleRate_, order_, cutoff_, firstPass_);
  }
  used_.set(static_cast<size_t>(slot));
  passThrough_ = !IsFinite(firstPass_, firstPass_.count());
  if (passThrough_) {
    // Nothing of a broken design may reach the signal (or the engine's
    // phase match, which copies the all-pass): identity sections.
    for (int32_t s = 0; s < firstPass_.count(); ++s) {
      firstPass_.b0()[s] = 1.0;
      firstPass_.b1()[s] = firstPass_.b2()[s] = firstPass_.a1()[s] = firstPass_.a2()[s] = 0.0;
    }
    secondPass_.copyCoefficients(firstPass_);
    allPass_.copyCoefficients(firstPass_);
    return;
  }
  secondPass_.copyCoefficients(firstPass_);
  // All three banks are set up whatever the mode. The all-pass starts from the low-pass because
  // makeAllPass needs its denominators.
  allPass_.copyCoefficients(firstPass_);
  allPass_.makeAllPass();
}

void CSlopeFilter::process(const float* input, float* output, int32_t frames) {
  if (passThrough_) {
    if (output != input)
      for (int32_t i = 0; i < frames; ++i) output[i] = input[i];
    return;
  }
  if (mode_ == kHighPassMode) {
    for (int32_t i = 0; i < frames; ++i) {
      const float x = input[i];
      // The tiny offset keeps the feedback terms from decaying into denormal numbers, which are
      // slow on many processors, when the input falls silent.
      const double low = secondPass_.processSample(firstPass_.processSample(x + 1e-19) + 1e-19);
      const float ap = allPass_.processSampleSingle(static_cast<float>(x + 1e-19));
      // Both paths have gain 1 at DC, so a constant input cancels here. The input was read into x
      // beforehand, which allows in-place use.
      output[i] = ap - static_cast<float>(low);
    }
  } else {
    for (int32_t i = 0; i < frames; ++i) {
      const double low = secondPass_.processSample(firstPass_.processSample(input[i] + 1e-19) + 1e-19);
      output[i] = static_cast<float>(low);
    }
  }
}
