// The SSE2 path (every x86-64 processor has it).
#include "platform/fft/FftKernels.h"

namespace Platform::FftKernels {

// The first stage leaves stride 4, which VSse already fills, so NarrowStage is never chosen and
// both type arguments can be VSse.
void ForwardSse2(const FftPlan& plan, const float* in, float* out, float* work) {
  ForwardVector<VSse, VSse>(plan, PlainInput{in}, CcsSink{out}, work);
}

void ForwardWindowedSse2(const FftPlan& plan, const FftWindowedInput& in, float* out, float* work) {
  ForwardVector<VSse, VSse>(plan, WindowedInput{in}, CcsSink{out}, work);
}

void ForwardWindowedDbSse2(const FftPlan& plan, const FftWindowedInput& in, float offset, float floorDb, float* out,
                           float* work) {
  ForwardVector<VSse, VSse>(plan, WindowedInput{in}, DbSink{out, offset, floorDb}, work);
}

// A full spectrum has N/2 + 1 bins, so for 513 bins 128 vectors are followed by one scalar bin,
// computed by the same operations.
void PowerToDbSse2(const float* ccs, int bins, float offset, float floorDb, float* out) {
  PowerToDbLoop<VSse, VScalar>(ccs, bins, offset, floorDb, out);
}

}  // namespace Platform::FftKernels
