#pragma once
// Forward real FFT of a power-of-two length over kissfft.
//
// The transform set-up (twiddles and scratch) is made by init(); forward()
// then only reads the input, runs the transform into the preallocated
// scratch and writes the scaled result, so it allocates nothing and may run
// on the audio or analysis thread. One object is used by one thread at a
// time.
//
// Output layout ("CCS" packing): N/2 + 1 complex values as interleaved
// (real, imaginary) floats, N + 2 floats in all; the imaginary parts of bin 0
// and bin N/2 are 0. The result is divided by N, so a full-scale cosine that
// lies exactly on bin k (0 < k < N/2) gives a real part of 0.5 there.

#include <cstddef>

namespace Platform {

class RealFft {
 public:
  RealFft() = default;
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  // Prepares the transform for n points. n must be a power of two of at
  // least 2 and at most kMaxSize; anything else leaves the object empty and
  // returns false. Throws std::bad_alloc when memory cannot be had.
  bool init(int n);
  void release();

  bool isReady() const { return cfg_ != nullptr; }
  int size() const { return size_; }

  // in: size() samples; out: size() + 2 floats. Without a set-up, out is
  // left untouched.
  void forward(const float* in, float* out) const;

  static constexpr int kMaxSize = 1 << 20;

 private:
  void* cfg_ = nullptr;      // kiss_fftr_cfg
  void* scratch_ = nullptr;  // kiss_fft_cpx[size/2 + 1]
  int size_ = 0;
};

// True for 1, 2, 4, 8, ...
bool IsPowerOfTwo(int n);

}  // namespace Platform
