#pragma once
// Forward real FFT of a power-of-two length, and the decibel pass over its
// result.
//
// The tables of a size (twiddles, stage layout) are built once per process
// on first use and never change afterwards; every transform object of that
// size shares them. PrepareTables builds them ahead of time, so that the
// threads that must not allocate or wait (the audio thread, a thread that
// holds the analysis lock) only ever find them ready. init() takes the
// tables (building them if nobody prepared them) and the object's work
// buffer; forward() then only reads the input and writes the result, so it
// allocates nothing and may run on the audio or analysis thread. One object
// is used by one thread at a time.
//
// Output layout ("CCS" packing): N/2 + 1 complex values as interleaved
// (real, imaginary) floats, N + 2 floats in all; the imaginary parts of bin 0
// and bin N/2 are 0. The result is divided by N, so a full-scale cosine that
// lies exactly on bin k (0 < k < N/2) gives a real part of 0.5 there.
//
// Code paths: SSE2 on every x86-64 machine, AVX2 with fused multiply-add
// where the processor has both (chosen at run time). The two agree within
// float rounding; the fused products make AVX2's results differ from
// SSE2's in the last bits. Sizes below 128 points run a scalar path.

#include <cstddef>

namespace Platform {

struct FftPlan;
struct FftWindowedInput;

enum class SimdLevel { kScalar = 0, kSse2 = 1, kAvx2 = 2 };

// The best path this machine runs.
SimdLevel BestSimdLevel();

class RealFft {
 public:
  RealFft() = default;
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  // Builds the shared tables of n points unless they exist. False for a
  // size init() would reject. Throws std::bad_alloc.
  static bool PrepareTables(int n);
  // True when the tables of n points exist (never blocks).
  static bool TablesReady(int n);

  // Prepares the transform for n points. n must be a power of two of at
  // least 2 and at most kMaxSize; anything else leaves the object empty and
  // returns false. The work buffer is kept when it is already large enough
  // (a smaller size after a larger one allocates nothing; reserve() sizes
  // it ahead). level limits the code path (for tests and benchmarks); the
  // machine's best is used when it allows. Throws std::bad_alloc.
  bool init(int n, SimdLevel level = SimdLevel::kAvx2);
  // Makes the work buffer large enough for every size up to n.
  void reserve(int n);
  void release();

  bool isReady() const { return plan_ != nullptr; }
  int size() const { return size_; }
  SimdLevel level() const { return level_; }

  // in: size() samples; out: size() + 2 floats (may not overlap in). Without
  // a set-up, out is left untouched.
  void forward(const float* in, float* out) const;
  // The transform of a windowed frame that lies in a ring in two pieces:
  // sample i is (i < headCount ? head[i] : tail[i - headCount]) * window[i]
  // for i < size(), headCount within 0..size(). The same result as
  // forward() of those products, without storing them first.
  void forwardWindowed(const float* head, int headCount, const float* tail, const float* window, float* out) const;
  // forwardWindowed followed by PowerToDb of its N/2 + 1 bins, without
  // storing the transform: outDb gets the same N/2 + 1 values.
  void forwardWindowedDb(const float* head, int headCount, const float* tail, const float* window, float offsetDb,
                         float floorDb, float* outDb) const;

  static constexpr int kMaxSize = 1 << 20;

 private:
  using ForwardFn = void (*)(const FftPlan&, const float*, float*, float*);
  using ForwardWindowedFn = void (*)(const FftPlan&, const FftWindowedInput&, float*, float*);
  using ForwardWindowedDbFn = void (*)(const FftPlan&, const FftWindowedInput&, float, float, float*, float*);

  const FftPlan* plan_ = nullptr;
  ForwardFn forward_ = nullptr;
  ForwardWindowedFn forwardWindowed_ = nullptr;
  ForwardWindowedDbFn forwardWindowedDb_ = nullptr;
  float* work_ = nullptr;
  size_t workFloats_ = 0;
  int size_ = 0;
  SimdLevel level_ = SimdLevel::kScalar;
};

// out[k] = max(floorDb, 10 log10(re_k^2 + im_k^2) + offsetDb) for the bins
// complex pairs of ccs (interleaved re, im). Within 0.001 dB of the
// single-precision log10; a power of 0, a denormal or NaN reads floorDb
// whenever floorDb lies above -290 dB. ccs and out may not overlap.
void PowerToDb(const float* ccs, int bins, float offsetDb, float floorDb, float* out,
               SimdLevel level = SimdLevel::kAvx2);

// True for 1, 2, 4, 8, ...
bool IsPowerOfTwo(int n);

}  // namespace Platform
