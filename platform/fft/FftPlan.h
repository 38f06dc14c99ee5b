#pragma once
// The immutable tables of one real transform size, shared by every
// transform object of that size in the process (freed when the module is
// unloaded), and the per-instruction-set entry points that use them.

namespace Platform {

struct FftPlan {
  static constexpr int kMaxStages = 10;  // 2^19 complex points take 9

  int n = 0;       // real points
  int m = 0;       // complex points, n / 2
  int stages = 0;  // complex stages, first to last
  // Each stage's radix: 4, but 8 for the last stage of an odd order and
  // 2 for the one stage of m = 2.
  int radix[kMaxStages] = {};
  int workStride = 0;  // floats per work array (four arrays: two buffers, re and im)
  float scale = 0.0f;  // 1 / (2n): the post-processing's halving and the 1/N scale
  // Radix-4 stage i of length len (m / 4^i), quarter q = len / 4: w1 re,
  // w1 im, w2 re, w2 im, w3 re, w3 im, q floats each,
  // w_k = exp(-2 pi j k p / len). The radix-8 and radix-2 last stages have
  // none (every twiddle is 1).
  const float* stageTwiddles[kMaxStages] = {};
  // exp(-2 pi j k / n), k = 0 .. m/2 - 1.
  const float* postRe = nullptr;
  const float* postIm = nullptr;
  float* storage = nullptr;  // the one block every table above lies in
};

// The input of a windowed transform, read from a ring: sample i is
// (i < headCount ? head[i] : tail[i - headCount]) * window[i].
struct FftWindowedInput {
  const float* head = nullptr;
  int headCount = 0;
  const float* tail = nullptr;
  const float* window = nullptr;
};

namespace FftKernels {

// Smallest complex size the vector paths take (smaller sizes run scalar).
inline constexpr int kMinVectorComplexSize = 64;

void ForwardScalar(const FftPlan& plan, const float* in, float* out, float* work);
void ForwardSse2(const FftPlan& plan, const float* in, float* out, float* work);
void ForwardAvx2(const FftPlan& plan, const float* in, float* out, float* work);
void ForwardWindowedScalar(const FftPlan& plan, const FftWindowedInput& in, float* out, float* work);
void ForwardWindowedSse2(const FftPlan& plan, const FftWindowedInput& in, float* out, float* work);
void ForwardWindowedAvx2(const FftPlan& plan, const FftWindowedInput& in, float* out, float* work);
// The same, turned into decibels as PowerToDb does: N/2 + 1 values.
void ForwardWindowedDbScalar(const FftPlan& plan, const FftWindowedInput& in, float offset, float floorDb, float* out,
                             float* work);
void ForwardWindowedDbSse2(const FftPlan& plan, const FftWindowedInput& in, float offset, float floorDb, float* out,
                           float* work);
void ForwardWindowedDbAvx2(const FftPlan& plan, const FftWindowedInput& in, float offset, float floorDb, float* out,
                           float* work);

void PowerToDbScalar(const float* ccs, int bins, float offset, float floorDb, float* out);
void PowerToDbSse2(const float* ccs, int bins, float offset, float floorDb, float* out);
void PowerToDbAvx2(const float* ccs, int bins, float offset, float floorDb, float* out);

}  // namespace FftKernels
}  // namespace Platform
