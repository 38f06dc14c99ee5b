/*
 * Cuts a stream of channel samples into overlapping windowed frames and turns each into decibel
 * magnitudes. setup() fixes the size and hop and has to come before any processing; processChunk()
 * then writes the enabled channels into rings that share one write position, and at every full hop
 * transforms the selected ones and notifies the listener. Buffers are kept at a capacity that can
 * exceed the current size, so reserve() can grow them ahead of a later setup(). CFFTWrapper stands
 * between this and the transform, with defined output when none is ready.
 */
#include "analysis/SpectrumFrames.h"

#include "core/VectorOps.h"
#include "platform/Prefetch.h"

#include <algorithm>
#include <cmath>
#include <new>

// ------------------------------------------------------------- CFFTWrapper

CFFTWrapper::CFFTWrapper(int32_t n) { init(n); }

CFFTWrapper::~CFFTWrapper() { release(); }

void CFFTWrapper::release() {
  fft_.release();
  size_ = 0;
}

void CFFTWrapper::init(int32_t n) {
  release();
  // The size is recorded only on success, so a failed init leaves it at 0.
  if (fft_.init(n)) size_ = n;
}

// Base-2 logarithm of the size, rounded up: 4096 starts from 4095, which takes 12 shifts to reach
// 0. Sizes 0 and 1 give 0.
int32_t CFFTWrapper::order() const {
  int32_t k = 0;
  for (int32_t v = size_ - 1; v > 0; v >>= 1) ++k;
  return k;
}

void CFFTWrapper::forward(const float* in, float* out) const {
  if (!fft_.isReady()) {
    // No transform: a defined (silent) result rather than stale data.
    for (int32_t i = 0; i < size_ + 2; ++i) out[i] = 0.0f;
    return;
  }
  fft_.forward(in, out);
}

void CFFTWrapper::forwardWindowed(const float* head, int32_t headCount, const float* tail, const float* window,
                                  float* out) const {
  if (!fft_.isReady()) {
    for (int32_t i = 0; i < size_ + 2; ++i) out[i] = 0.0f;
    return;
  }
  fft_.forwardWindowed(head, headCount, tail, window, out);
}

void CFFTWrapper::forwardWindowedDb(const float* head, int32_t headCount, const float* tail, const float* window,
                                    float offsetDb, float floorDb, float* outDb) const {
  if (!fft_.isReady()) {
    // No transform: the floor (the decibels of a silent result).
    for (int32_t i = 0; i < size_ / 2 + 1; ++i) outDb[i] = floorDb;
    return;
  }
  fft_.forwardWindowedDb(head, headCount, tail, window, offsetDb, floorDb, outDb);
}

float* CFFTWrapper::allocComplex() const {
  // At least one complex value is requested even at size 0. The result can be null; otherwise the
  // caller owns it and returns it through freeComplex.
  const int32_t n = std::max(size_, 1);
  float* p = Core::VecAlloc(2 * n);
  if (p != nullptr) Core::VecClear(p, 2 * n);
  return p;
}

void CFFTWrapper::freeComplex(float* pointer) {
  if (pointer != nullptr) Core::VecFree(pointer);
}

// --------------------------------------------------------- CSpectrumFrames

CSpectrumFrames::CSpectrumFrames() : fft(4096) {}

CSpectrumFrames::~CSpectrumFrames() = default;

// Scales the base size with the rate so that a frame spans a similar time: 4096 at 96000 Hz asks
// for 8192. Values in between are rounded up by doubling from kMinSize, and a non-finite rate
// counts as 1 Hz.
int32_t CSpectrumFrames::SizeForRate(int32_t base, float sampleRate) {
  const double rate = std::isfinite(sampleRate) ? std::max(1.0, static_cast<double>(sampleRate)) : 1.0;
  const double wanted = std::trunc(static_cast<double>(base) * rate / 48000.0);
  int32_t n = kMinSize;
  while (n < kMaxSize && static_cast<double>(n) < wanted) n *= 2;
  return n;
}

// Symmetric form, with both ends at zero: n = 5 gives 0, 0.5, 1, 0.5, 0. n must be at least 2,
// since the step divides by n - 1.
void CSpectrumFrames::FillHannWindow(float* window, int32_t n) {
  const float inv = 1.0f / static_cast<float>(n - 1);
  const double step = static_cast<double>(inv) * 6.283185307179586;
  for (int32_t i = 0; i < n; ++i) window[i] = static_cast<float>((1.0 - std::cos(i * step)) * 0.5);
}

int32_t CSpectrumFrames::RoundSize(int32_t n) {
  int32_t size = kMinSize;
  while (size < kMaxSize && size < n) size *= 2;
  return size;
}

// Grows the buffers without changing the current size, fill position or hop, so frames in progress
// carry on. Everything is allocated into locals first; if that throws, the members still hold the
// old buffers.
void CSpectrumFrames::reserve(int32_t n) {
  const int32_t capacity = RoundSize(n);
  if (capacity <= capacity_) return;
  const size_t count = static_cast<size_t>(capacity);
  std::unique_ptr<float[]> rings[kChannels], mags[kChannels];
  for (int32_t c = 0; c < kChannels; ++c) {
    rings[c].reset(new float[count]());
    mags[c].reset(new float[count]);
    std::fill(mags[c].get(), mags[c].get() + count, kFloorDb);
  }
  std::unique_ptr<float[]> window(new float[count]());
  fft.reserve(capacity);
  // Nothing can fail from here on: the current size keeps its contents.
  if (fftSize > 0) {
    // Only the first fftSize entries are in use; the rest keep their initial values.
    const size_t keep = static_cast<size_t>(fftSize);
    for (int32_t c = 0; c < kChannels; ++c) {
      std::copy(rings_[c].get(), rings_[c].get() + keep, rings[c].get());
      std::copy(magnitudes_[c].get(), magnitudes_[c].get() + keep, mags[c].get());
    }
    std::copy(window_.get(), window_.get() + keep, window.get());
  }
  for (int32_t c = 0; c < kChannels; ++c) {
    rings_[c] = std::move(rings[c]);
    magnitudes_[c] = std::move(mags[c]);
  }
  window_ = std::move(window);
  capacity_ = capacity;
}

void CSpectrumFrames::setup(int32_t n, float speed) {
  const int32_t size = RoundSize(n);
  if (size != fftSize) {
    // Must run before fftSize changes, because reserve copies that many entries out of the old
    // buffers.
    reserve(size);
    const size_t count = static_cast<size_t>(size);
    for (int32_t c = 0; c < kChannels; ++c) {
      std::fill(rings_[c].get(), rings_[c].get() + count, 0.0f);
      std::fill(magnitudes_[c].get(), magnitudes_[c].get() + count, kFloorDb);
    }
    FillHannWindow(window_.get(), size);
    fft.init(size);
    fftSize = size;
    fftFill = 0;
  }
  updateSpeed = std::isfinite(speed) ? std::clamp(speed, 1.0f, 16.0f) : 1.0f;
  // Size 4096 at speed 4 gives a hop of 1024, so successive frames overlap by three quarters.
  fftHop = std::max(1, static_cast<int32_t>(static_cast<float>(fftSize) / updateSpeed));
  // Also needed when only the speed changes: a count left above a smaller hop would make the step
  // in processChunk negative and end the chunk early.
  framesSinceFrame = 0;
}

void CSpectrumFrames::reset() {
  if (fftSize <= 0) return;
  for (int32_t c = 0; c < kChannels; ++c) {
    std::fill(magnitudes_[c].get(), magnitudes_[c].get() + fftSize, kFloorDb);
    std::fill(rings_[c].get(), rings_[c].get() + fftSize, 0.0f);
  }
  // The hop count is not restarted, so the next frame comes when it was already due.
  fftFill = 0;
}

void CSpectrumFrames::transformChannel(int32_t c) {
  // Relies on fftFill being wrapped already, so that it points at the oldest sample. With N = 4096
  // and a fill of 1024, the head is the 3072 samples from 1024 on and the tail the first 1024.
  const int32_t n = fftSize;
  const float* ring = rings_[c].get();
  float* mag = magnitudes_[c].get();
  // The last N frames, oldest first, windowed as the transform reads them;
  // 20 log10 |X| + 24 as 10 log10 |X|^2 + 24, as the transform hands its
  // bins over. Bins above N/2 carry no transform result; they keep -192
  // from setup.
  fft.forwardWindowedDb(ring + fftFill, n - fftFill, ring, window_.get(), 24.0f, kFloorDb, mag);
  mag[0] = kDcDb;
}

// Covers the stretch that a following processChunk of the same length will write, starting at the
// current fill position.
void CSpectrumFrames::prefetch(int32_t frames) const {
  if (fftSize <= 0) return;
  for (int32_t c = 0; c < kChannels; ++c)
    if (channelEnabled[c]) Platform::PrefetchRing(rings_[c].get(), fftSize, fftFill, frames, true);
}

int32_t CSpectrumFrames::processChunk(const float* const* channels, int32_t n, ISpectrumFrameListener* listener,
                                      uint32_t transform) {
  if (fftSize <= 0 || fftHop <= 0) return 0;
  int32_t remaining = n;
  int32_t offset = 0;
  int32_t completed = 0;
  while (remaining > 0) {
    // Stops at whichever comes first: chunk end, hop end or ring end. With size 4096, hop 1024 and
    // fresh counters, 2500 frames run as 1024, 1024 and 452, completing two frames and leaving 452
    // towards the next.
    const int32_t k = std::min({remaining, fftHop - framesSinceFrame, fftSize - fftFill});
    if (k > 0) {
      for (int32_t c = 0; c < kChannels; ++c) {
        // A disabled channel's ring keeps its old samples while the shared position moves on.
        if (channelEnabled[c]) std::copy(channels[c] + offset, channels[c] + offset + k, rings_[c].get() + fftFill);
      }
      fftFill += k;
      offset += k;
      framesSinceFrame += k;
    }
    // Has to precede the transform, which reads from fftFill as the oldest sample.
    if (fftFill >= fftSize) fftFill = 0;
    if (framesSinceFrame >= fftHop) {
      framesSinceFrame = 0;
      bool transformed = false;
      for (int32_t c = 0; c < kChannels; ++c) {
        // Bit c of the mask selects channel c. Unselected channels are still recorded above, so
        // their history is complete when they are selected again.
        if (channelEnabled[c] && (transform & (1u << c)) != 0) {
          transformChannel(c);
          transformed = true;
        }
      }
      if (transformed) {
        ++completed;
        // Called once per hop, after all selected channels are done, so the listener finds
        // magnitudes of the same moment. A hop with nothing transformed is neither counted nor
        // announced.
        if (listener != nullptr) listener->onSpectrumFrame();
      }
    }
    if (k <= 0) break;  // cannot happen while hop and size are at least 1
    remaining -= k;
  }
  return completed;
}
