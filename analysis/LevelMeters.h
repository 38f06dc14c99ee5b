#pragma once
// Sliding-window level figures of one analysis channel: a one-decibel
// histogram of the last second, an exact running RMS and the maximum of the
// last few milliseconds.
//
// Thread contract: addSamples / pushAndGetMax run on the analysis thread
// with the analysis lock held. configure() takes the lock it was given (the
// lock is re-entrant); setWindowMs() is called with that lock already held.
// Only configure() and setWindowMs() allocate.

#include <cmath>
#include <cstdint>
#include <memory>

namespace Core {
class CriticalSectionLock;
}

// A meter's max(-96, 20 log10 v) of the last v asked for, computed again
// only when v changes (compared bit for bit): a meter's maxima change far
// less often than the chunks come. 0 is -96 dB.
struct CachedMeterDecibels {
  float of(float v);
  float linear = 0.0f;
  float db = -96.0f;
};

class CSlidingHistogram {
 public:
  static constexpr int kBinCount = 109;  // 0..107 display, 108 overflow
  static constexpr int kDisplayBins = 108;
  static constexpr uint32_t kMaxLength = 1u << 24;

  struct Bin {
    float lowDb;
    float highDb;
    int32_t count;
  };

  CSlidingHistogram();
  virtual ~CSlidingHistogram();
  CSlidingHistogram(const CSlidingHistogram&) = delete;
  CSlidingHistogram& operator=(const CSlidingHistogram&) = delete;

  void configure();
  void addSamples(const float* samples, int32_t count);
  // Clears counts, history and position without touching the window.
  void reset();

  // Bin of one sample: 0..108, or -1 below -96 dBFS (and for NaN).
  static int32_t BinOf(float x);

  float sampleRate = 44100.0f;
  float window = 10.0f;  // ms
  Bin bins[kBinCount];
  uint32_t capacity = 0;
  uint32_t length = 0;
  int32_t position = 0;
  Core::CriticalSectionLock* lock = nullptr;
  int32_t maximumCount = 0;

 private:
  static constexpr uint8_t kNone = 0xFF;
  std::unique_ptr<uint8_t[]> history_;
};

class CSlidingRms {
 public:
  static constexpr uint32_t kMaxLength = 1u << 23;
  // Squares are scaled by 2e7 and kept as integers, so the running sum
  // never drifts. The history keeps the samples themselves (half the memory
  // of their squares); a sample leaving the window takes away the square it
  // brought. Scaled squares are limited to 2^40 (|x| up to about
  // 234, far above full scale times the largest input gain); with at most
  // 2^23 entries the 64-bit sum cannot overflow.
  static constexpr uint64_t kMaxSquare = 1ull << 40;

  CSlidingRms() = default;
  virtual ~CSlidingRms();
  CSlidingRms(const CSlidingRms&) = delete;
  CSlidingRms& operator=(const CSlidingRms&) = delete;

  void configure();
  float addSamples(const float* samples, int32_t count);
  // Starts fetching the history the next count samples replace.
  void prefetch(int32_t count) const;
  void reset();  // history, position, sum and value to 0

  static uint64_t ScaledSquare(float x);

  float sampleRate = 44100.0f;
  float window = 10.0f;        // ms
  float maximumWindow = 1.0f;  // ms
  bool doubled = false;        // K metering: mean square doubled (+3 dB)
  uint32_t capacity = 0;
  uint32_t allocatedLength = 0;
  int32_t length = 0;
  int32_t position = 0;
  uint64_t sum = 0;
  float value = 0.0f;
  Core::CriticalSectionLock* lock = nullptr;

 private:
  std::unique_ptr<float[]> history_;
};

// Maximum of the last `length` values. A monotonic queue keeps the cost per
// sample constant at every sample rate and gives exactly the maximum of the
// ring (values not yet pushed since a reset count as 0).
class CBufferMaxEnvelope {
 public:
  static constexpr int32_t kMaxLength = 1 << 22;

  CBufferMaxEnvelope();
  virtual ~CBufferMaxEnvelope();
  CBufferMaxEnvelope(const CBufferMaxEnvelope&) = delete;
  CBufferMaxEnvelope& operator=(const CBufferMaxEnvelope&) = delete;

  // New window; ignored when ms is negative. Reallocates and restarts.
  void setWindowMs(int32_t ms);
  // Stores x and returns the largest stored value. NaN counts as -inf.
  float pushAndGetMax(float x);
  // Ring zeroed, position 0.
  void reset();

  float sampleRate = 44100.0f;
  int32_t capacity = 0;
  float window = 1.0f;  // ms
  int32_t length = 1;
  int32_t position = 0;

 private:
  void allocate(int32_t newLength);

  struct Entry {
    float value;
    int64_t sequence;
  };
  std::unique_ptr<Entry[]> queue_;  // ring of capacity entries
  int32_t head_ = 0;
  int32_t size_ = 0;
  int64_t sequence_ = 0;
};

// Inline: the transient detector calls it once per sample.
inline float CBufferMaxEnvelope::pushAndGetMax(float x) {
  if (!queue_) return x;
  if (std::isnan(x)) x = -INFINITY;
  const int64_t seq = sequence_++;
  const int32_t cap = capacity;
  // Drop every entry that x outlives and is at least as large as.
  while (size_ > 0) {
    int32_t back = head_ + size_ - 1;
    if (back >= cap) back -= cap;
    if (queue_[back].value > x) break;
    --size_;
  }
  int32_t slot = head_ + size_;
  if (slot >= cap) slot -= cap;
  queue_[slot] = {x, seq};
  ++size_;
  // Drop what has left the window of the last `length` values.
  const int64_t oldest = seq - length + 1;
  while (queue_[head_].sequence < oldest) {
    if (++head_ >= cap) head_ = 0;
    --size_;
  }
  if (++position >= length) position = 0;
  return queue_[head_].value;
}
