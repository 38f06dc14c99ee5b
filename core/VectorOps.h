#pragma once
// Whole-vector operations on 32-bit float blocks, the one place through which
// the processor, the analysis and the displays apply them.
//
// Plain loops that the compiler vectorises (no machine-specific flags, so
// every machine computes the same results). Rules every operation keeps:
//   - a length of 0 or less, or a null destination, changes nothing;
//   - no alignment is required; the elementwise operations may be called in
//     place (destination equal to a source) with the same result;
//   - nothing allocates except VecAlloc.
// Thread contract: no state; safe on any thread, the audio thread included.

#include <cstdint>

namespace Core {

void VecPeakMagnitude(const float* src, int length, float* outPeak);
void VecMax(const float* src, int length, float* outMax);
void VecMin(const float* src, int length, float* outMin);
// VecMin and VecMax in one pass over src (the same results, NaNs included).
void VecMinMax(const float* src, int length, float* outMin, float* outMax);
// dst = src * (1 / peak magnitude); with guard, a peak below 1e-10 gives gain 1.
void VecNormalizeToPeak(const float* src, float* dst, int length, bool guard, float* outGain);
void VecCopy(const float* src, float* dst, int length);
void VecMove(const float* src, float* dst, int length);
// Aligned for vector loads; free with VecFree only. Null when it cannot be had.
float* VecAlloc(int length);
void VecFree(float* pointer);
void VecClear(float* dst, int length);
void VecZero(float* dst, int length);
void VecSet(float value, float* dst, int length);
void VecMulConst(const float* src, float value, float* dst, int length);
void VecAdd(const float* a, const float* b, float* dst, int length);
// dst = a - b.
void VecSub(const float* a, const float* b, float* dst, int length);
void VecMul(const float* a, const float* b, float* dst, int length);
// dst = std::max(a, b) elementwise (a where b is NaN or equal, NaN where a is).
void VecMaxOf(const float* a, const float* b, float* dst, int length);
void VecSum(const float* src, int length, float* outSum);
// dst = src limited to [-1, 1].
void VecClipToUnit(const float* src, float* dst, int length);
void VecMaxInt(const int32_t* src, int length, int32_t* outMax);

}  // namespace Core
