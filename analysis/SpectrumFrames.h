#pragma once
// Spectrum frames: per-channel rings of FFT-size frames; every hop the newest
// frame of each enabled channel is Hann-windowed, transformed (forward real
// FFT divided by N) and turned into decibels.
//
// Thread contract: processChunk runs on the analysis thread with the
// analysis lock held; reserve, setup and reset run with the same lock held.
// Only reserve allocates (and setup, for a size beyond what was reserved):
// a size change within the reserved capacity reuses the buffers, so the
// FFT size and update speed can change on any thread. The transform tables
// of a size are shared process-wide; prepare them before taking the lock
// (Platform::RealFft::PrepareTables), so that setup only finds them.

#include "platform/fft/RealFft.h"

#include <cstdint>
#include <memory>

// The transform of one size N (a power of two), CCS packed, divided by N.
class CFFTWrapper {
 public:
  explicit CFFTWrapper(int32_t n);
  ~CFFTWrapper();
  CFFTWrapper(const CFFTWrapper&) = delete;
  CFFTWrapper& operator=(const CFFTWrapper&) = delete;

  // Releases what exists and prepares n points. A size that is no power
  // of two (or out of range) leaves the wrapper without a transform. The
  // work buffer stays when it is large enough (see reserve).
  void init(int32_t n);
  void reserve(int32_t n) { fft_.reserve(n); }
  void release();
  // in: N samples; out: N/2 + 1 complex pairs (N + 2 floats). Without a
  // transform the output is zeroed.
  void forward(const float* in, float* out) const;
  // The same of a windowed frame that lies in a ring in two pieces (see
  // Platform::RealFft::forwardWindowed).
  void forwardWindowed(const float* head, int32_t headCount, const float* tail, const float* window, float* out) const;
  // Its N/2 + 1 bins in decibels (Platform::RealFft::forwardWindowedDb).
  void forwardWindowedDb(const float* head, int32_t headCount, const float* tail, const float* window, float offsetDb,
                         float floorDb, float* outDb) const;
  // Zeroed array of N complex pairs (2N floats), vector-library allocation.
  float* allocComplex() const;
  static void freeComplex(float* pointer);

  int32_t size() const { return size_; }
  // log2 of the size: the number of halvings of N - 1 until it is 0.
  int32_t order() const;

 private:
  Platform::RealFft fft_;
  int32_t size_ = 0;
};

class ISpectrumFrameListener {
 public:
  // A new magnitude frame of every enabled channel is ready.
  virtual void onSpectrumFrame() = 0;

 protected:
  ~ISpectrumFrameListener() = default;
};

class CSpectrumFrames {
 public:
  static constexpr int32_t kChannels = 5;  // Left, Right, Mid, Side, Max
  static constexpr int32_t kMinSize = 16;
  static constexpr int32_t kMaxSize = 1 << 18;
  static constexpr float kFloorDb = -192.0f;
  static constexpr float kDcDb = -72.0f;

  CSpectrumFrames();
  ~CSpectrumFrames();
  CSpectrumFrames(const CSpectrumFrames&) = delete;
  CSpectrumFrames& operator=(const CSpectrumFrames&) = delete;

  // Smallest power of two not below trunc(base * max(1, rate) / 48000),
  // kept within kMinSize..kMaxSize.
  static int32_t SizeForRate(int32_t base, float sampleRate);
  // Hann window: w[i] = (1 - cos(i * step)) / 2, step = (1/(N-1)) * 2 pi.
  static void FillHannWindow(float* window, int32_t n);

  // Rounded up to a power of two within kMinSize..kMaxSize.
  static int32_t RoundSize(int32_t n);
  // Buffers for every size up to n (rounded): later set-ups within it
  // allocate nothing. Keeps the current size and its contents. Throws
  // std::bad_alloc.
  void reserve(int32_t n);
  // When n (rounded) differs from the current size: rings and magnitudes
  // cleared, window rebuilt, fill position 0 (allocating only beyond the
  // reserved capacity); in every case hop = max(1, trunc(N / updateSpeed))
  // and framesSinceFrame = 0. Throws std::bad_alloc.
  void setup(int32_t n, float updateSpeed);
  int32_t capacity() const { return capacity_; }
  // Magnitudes to -192, rings to 0, fill position to 0.
  void reset();
  // Consumes n frames of the five analysis channels (enabled channels must
  // not be null). Calls the listener after each completed frame; returns
  // the number of frames completed. `transform` says which enabled
  // channels are transformed (bit c for channel c): a channel nobody looks
  // at keeps filling its ring but is not transformed. With none (0 or
  // false) the hops still count, but no frame is transformed and the
  // listener is not called: the first hop after transforms resume shows a
  // whole ring of audio at once.
  static constexpr uint32_t kAllChannels = (1u << kChannels) - 1u;
  // Starts fetching the ring places the next frames are written to.
  void prefetch(int32_t frames) const;
  int32_t processChunk(const float* const* channels, int32_t n, ISpectrumFrameListener* listener,
                       uint32_t transform = kAllChannels);

  const float* magnitudes(int32_t channel) const { return magnitudes_[channel].get(); }
  const float* window() const { return window_.get(); }

  int32_t fftSize = -1;
  int32_t fftHop = -1;
  float updateSpeed = 1.0f;
  int32_t framesSinceFrame = 0;
  int32_t fftFill = 0;
  uint8_t channelEnabled[kChannels] = {0, 0, 1, 1, 0};
  CFFTWrapper fft;

 private:
  void transformChannel(int32_t channel);

  std::unique_ptr<float[]> rings_[kChannels];
  std::unique_ptr<float[]> magnitudes_[kChannels];
  std::unique_ptr<float[]> window_;
  int32_t capacity_ = 0;
};
