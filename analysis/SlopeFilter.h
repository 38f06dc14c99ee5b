#pragma once
// Cascades of second-order sections in double precision, and the one-channel
// Linkwitz-Riley low-pass / complementary high-pass built from them.
//
// No locks: each filter is used by one thread at a time (its owner
// serialises configuration and processing); the design tables they share
// are safe on any thread.

#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>

class CIIRSectionBank {
 public:
  static constexpr int kDefaultCapacity = 12;

  explicit CIIRSectionBank(int32_t capacity = kDefaultCapacity);
  CIIRSectionBank(const CIIRSectionBank&) = delete;
  CIIRSectionBank& operator=(const CIIRSectionBank&) = delete;

  // Capacity = argument (12 when 0 or below); every section the identity
  // with zero state; count = capacity. Throws std::bad_alloc.
  void allocate(int32_t capacity);
  void release();
  // Sections for a filter order: order / 2, rounded up. Kept within capacity.
  void setOrder(int32_t order);
  void copyCoefficients(const CIIRSectionBank& source);
  void clearState();
  // Numerators become the reversed denominators, scaled to 1 at DC.
  void makeAllPass();

  // One sample through sections 0..count-1 in double precision.
  double processSample(double x) {
    for (int32_t s = 0; s < count_; ++s) {
      const double y = (((b0_[s] * x - a1_[s] * y1_[s]) - a2_[s] * y2_[s]) + b1_[s] * x1_[s]) + b2_[s] * x2_[s];
      x2_[s] = x1_[s];
      x1_[s] = x;
      y2_[s] = y1_[s];
      y1_[s] = y;
      x = y;
    }
    return x;
  }
  // The same, with every section's output rounded to single precision
  // (stored that way as y1 and handed on as the next section's input).
  float processSampleSingle(float x) {
    for (int32_t s = 0; s < count_; ++s) {
      const double xd = x;
      const float y =
          static_cast<float>((((b0_[s] * xd - a1_[s] * y1_[s]) - a2_[s] * y2_[s]) + b1_[s] * x1_[s]) + b2_[s] * x2_[s]);
      x2_[s] = x1_[s];
      x1_[s] = xd;
      y2_[s] = y1_[s];
      y1_[s] = y;
      x = y;
    }
    return x;
  }
  // Phase-matching order of evaluation: b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2,
  // each section's output rounded to single precision.
  float processSampleForward(float x) {
    for (int32_t s = 0; s < count_; ++s) {
      const double xd = x;
      const float y =
          static_cast<float>(b0_[s] * xd + b1_[s] * x1_[s] + b2_[s] * x2_[s] - a1_[s] * y1_[s] - a2_[s] * y2_[s]);
      x2_[s] = x1_[s];
      x1_[s] = xd;
      y2_[s] = y1_[s];
      y1_[s] = y;
      x = y;
    }
    return x;
  }

  int32_t count() const { return count_; }
  int32_t capacity() const { return capacity_; }
  double* a1() { return a1_; }
  double* a2() { return a2_; }
  double* b0() { return b0_; }
  double* b1() { return b1_; }
  double* b2() { return b2_; }
  const double* a1() const { return a1_; }
  const double* a2() const { return a2_; }
  const double* b0() const { return b0_; }
  const double* b1() const { return b1_; }
  const double* b2() const { return b2_; }
  const double* x1() const { return x1_; }
  const double* y1() const { return y1_; }

 private:
  int32_t count_ = 0;
  int32_t capacity_ = 0;
  std::unique_ptr<double[]> storage_;
  double* a1_ = nullptr;
  double* a2_ = nullptr;
  double* b0_ = nullptr;
  double* b1_ = nullptr;
  double* b2_ = nullptr;
  double* x1_ = nullptr;
  double* x2_ = nullptr;
  double* y1_ = nullptr;
  double* y2_ = nullptr;
};

// Finished Butterworth low-pass designs of one sample rate and order, by
// cache slot, shared by every slope filter of the process. A slot is
// designed on its first use, at its own cutoff (SlotCutoff), by whichever
// thread asks first, and never changes afterwards; lookups and that first
// design take no lock and never wait.
class CSlopeDesignTable {
 public:
  static constexpr int kSlots = 2800;
  static constexpr int kMaxOrder = 12;

  // The process-wide table of (sample rate, order), created on first use
  // (allocates; takes a lock: call it from set-up, not while processing).
  // Null when the order is outside 1..kMaxOrder or the process holds
  // kMaxTables tables already (the filter then designs without a cache).
  static const CSlopeDesignTable* Acquire(double sampleRate, int32_t order);
  static constexpr int kMaxTables = 64;

  double sampleRate() const { return sampleRate_; }
  int32_t order() const { return order_; }
  int32_t sections() const { return sections_; }
  // Copies the design of the slot into the bank's first sections()
  // entries, designing it first if nobody has yet.
  void load(int32_t slot, CIIRSectionBank& bank) const;
  bool isDesigned(int32_t slot) const;

 private:
  CSlopeDesignTable(double sampleRate, int32_t order);
  enum SlotState : uint8_t { kEmpty = 0, kDesigning = 1, kDesigned = 2 };

  double sampleRate_;
  int32_t order_;
  int32_t sections_;
  // Per slot its state, and its coefficients (written once, before the
  // state becomes kDesigned; read only after that).
  std::unique_ptr<std::atomic<uint8_t>[]> states_;
  std::unique_ptr<double[]> coefficients_;
};

// Low-pass (Linkwitz-Riley: one Butterworth cascade of order N applied twice)
// or its complementary high-pass (the all-pass with the Butterworth poles
// minus that low-pass), N = slope / 12. The designs come from the shared
// CSlopeDesignTable of its sample rate and order.
class CSlopeFilter {
 public:
  static constexpr int kCacheSlots = CSlopeDesignTable::kSlots;
  static constexpr int kMaxSections = 12;
  enum Mode { kLowPassMode = 0, kHighPassMode = 1 };

  explicit CSlopeFilter(int32_t maxOrder);
  CSlopeFilter(const CSlopeFilter&) = delete;
  CSlopeFilter& operator=(const CSlopeFilter&) = delete;

  void setSampleRate(double hz);  // ignored unless above 0 and changed
  void setCutoff(double hz);      // whole Hz, 10..22000
  void setSlope(int32_t dbPerOctave);
  void setMode(int32_t mode);
  void clearState();
  void design();
  // Input and output may be the same buffer.
  void process(const float* input, float* output, int32_t frames);

  // Cache slot of a cutoff in whole Hz (10..22000 gives 26..2755).
  static int32_t CacheSlot(double cutoffHz);
  // The cutoff a slot is designed at: of the whole-Hz cutoffs that fall
  // into it, the roundest (most trailing decimal zeros; the lowest of
  // equals), so that 1000, 5000 or 8000 Hz are designed exactly. 0 for a
  // slot no cutoff reaches.
  static int32_t SlotCutoff(int32_t slot);

  double sampleRate() const { return sampleRate_; }
  double cutoff() const { return cutoff_; }
  int32_t order() const { return order_; }
  int32_t maxOrder() const { return maxOrder_; }
  int32_t mode() const { return mode_; }
  // The slots this filter has taken designs from since the last change of
  // sample rate, slope or mode.
  bool isSlotValid(int32_t slot) const { return slot >= 0 && slot < kCacheSlots && used_.test(slot); }
  // The design is not finite (an absurd sample rate): the filter passes
  // its input through unchanged, and its banks hold identity sections.
  bool isPassThrough() const { return passThrough_; }
  const CIIRSectionBank& firstPass() const { return firstPass_; }
  const CIIRSectionBank& secondPass() const { return secondPass_; }
  const CIIRSectionBank& allPass() const { return allPass_; }

 private:
  void invalidateCache();
  void acquireTable();

  const CSlopeDesignTable* table_ = nullptr;
  std::bitset<kCacheSlots> used_;
  CIIRSectionBank firstPass_;
  CIIRSectionBank secondPass_;
  CIIRSectionBank allPass_;
  double sampleRate_ = 44100.0;
  double cutoff_ = 1000.0;
  int32_t order_ = 2;
  int32_t maxOrder_ = 8;
  int32_t mode_ = kLowPassMode;
  bool passThrough_ = false;
};
