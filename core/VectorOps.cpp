#include "core/VectorOps.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Core {
namespace {
constexpr size_t kVecAlignment = 64;

// Extremes are kept in eight independent lanes, so that the loop is an
// elementwise max/min the compiler turns into vector instructions (a single
// running maximum is a reduction it may not reorder without fast-math).
// m = x > m ? x : m per lane is exactly the vector max instruction.
template <class T, class Pick>
T Extreme(const T* src, int length, Pick pick) {
  constexpr int kLanes = 8;
  T lane[kLanes];
  for (int k = 0; k < kLanes; ++k) lane[k] = src[0];
  int i = 0;
  for (; i + kLanes <= length; i += kLanes)
    for (int k = 0; k < kLanes; ++k) lane[k] = pick(src[i + k], lane[k]);
  T m = lane[0];
  for (int k = 1; k < kLanes; ++k) m = pick(lane[k], m);
  for (; i < length; ++i) m = pick(src[i], m);
  return m;
}

struct PickMax {
  template <class T>
  T operator()(T x, T m) const {
    return x > m ? x : m;
  }
};
struct PickMin {
  template <class T>
  T operator()(T x, T m) const {
    return x < m ? x : m;
  }
};
// The larger magnitude in one pass: max(|x|) is max(|max|, |min|). A lane
// still holding the raw first sample is never larger than that sample's
// magnitude, which the loop also visits.
struct PickMaxMagnitude {
  float operator()(float x, float m) const {
    x = std::fabs(x);
    return x > m ? x : m;
  }
};

}  // namespace

void VecMax(const float* src, int length, float* outMax) {
  if (!src || length <= 0 || !outMax) return;
  *outMax = Extreme(src, length, PickMax{});
}

void VecMin(const float* src, int length, float* outMin) {
  if (!src || length <= 0 || !outMin) return;
  *outMin = Extreme(src, length, PickMin{});
}

void VecMinMax(const float* src, int length, float* outMin, float* outMax) {
  if (!src || length <= 0 || !outMin || !outMax) return;
  // Extreme's lanes and order of picks, both at once.
  constexpr int kLanes = 8;
  const PickMin pickMin;
  const PickMax pickMax;
  float lo[kLanes], hi[kLanes];
  for (int k = 0; k < kLanes; ++k) lo[k] = hi[k] = src[0];
  int i = 0;
  for (; i + kLanes <= length; i += kLanes)
    for (int k = 0; k < kLanes; ++k) {
      lo[k] = pickMin(src[i + k], lo[k]);
      hi[k] = pickMax(src[i + k], hi[k]);
    }
  float a = lo[0], b = hi[0];
  for (int k = 1; k < kLanes; ++k) {
    a = pickMin(lo[k], a);
    b = pickMax(hi[k], b);
  }
  for (; i < length; ++i) {
    a = pickMin(src[i], a);
    b = pickMax(src[i], b);
  }
  *outMin = a;
  *outMax = b;
}

void VecPeakMagnitude(const float* src, int length, float* outPeak) {
  if (!src || length <= 0 || !outPeak) return;
  *outPeak = Extreme(src, length, PickMaxMagnitude{});
}

void VecNormalizeToPeak(const float* src, float* dst, int length, bool guard, float* outGain) {
  if (!src || !dst || length <= 0) return;
  float peak = 0.0f;
  VecPeakMagnitude(src, length, &peak);
  float gain = 1.0f / peak;
  if (guard && double(peak) < 1e-10) gain = 1.0f;
  VecMulConst(src, gain, dst, length);
  if (outGain) *outGain = gain;
}

void VecMove(const float* src, float* dst, int length) {
  if (!src || !dst || length <= 0) return;
  std::memmove(dst, src, size_t(length) * sizeof(float));
}

// Overlap is not allowed by contract; moving keeps an accidental one defined
// at the same speed.
void VecCopy(const float* src, float* dst, int length) { VecMove(src, dst, length); }

float* VecAlloc(int length) {
  if (length <= 0) return nullptr;
  size_t bytes = size_t(length) * sizeof(float);
  bytes = (bytes + kVecAlignment - 1) / kVecAlignment * kVecAlignment;
  return static_cast<float*>(std::aligned_alloc(kVecAlignment, bytes));
}

void VecFree(float* pointer) { std::free(pointer); }

void VecClear(float* dst, int length) {
  if (!dst || length <= 0) return;
  for (int i = 0; i < length; ++i) dst[i] = 0.0f;
}

void VecZero(float* dst, int length) { VecClear(dst, length); }

void VecSet(float value, float* dst, int length) {
  if (!dst || length <= 0) return;
  for (int i = 0; i < length; ++i) dst[i] = value;
}

void VecMulConst(const float* src, float value, float* dst, int length) {
  if (!src || !dst || length <= 0) return;
  for (int i = 0; i < length; ++i) dst[i] = src[i] * value;
}

void VecAdd(const float* a, const float* b, float* dst, int length) {
  if (!a || !b || !dst || length <= 0) return;
  for (int i = 0; i < length; ++i) dst[i] = a[i] + b[i];
}

void VecSub(const float* a, const float* b, float* dst, int length) {
  if (!a || !b || !dst || length <= 0) return;
  for (int i = 0; i < length; ++i) dst[i] = a[i] - b[i];
}

void VecMul(const float* a, const float* b, float* dst, int length) {
  if (!a || !b || !dst || length <= 0) return;
  for (int i = 0; i < length; ++i) dst[i] = a[i] * b[i];
}

void VecMaxOf(const float* a, const float* b, float* dst, int length) {
  if (!a || !b || !dst || length <= 0) return;
  for (int i = 0; i < length; ++i) dst[i] = a[i] < b[i] ? b[i] : a[i];
}

void VecSum(const float* src, int length, float* outSum) {
  if (!src || length <= 0 || !outSum) return;
  // Four partial sums: breaks the dependency chain without reassociation
  // flags, the same result on every machine.
  float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
  int i = 0;
  for (; i + 4 <= length; i += 4) {
    s0 += src[i];
    s1 += src[i + 1];
    s2 += src[i + 2];
    s3 += src[i + 3];
  }
  for (; i < length; ++i) s0 += src[i];
  *outSum = (s0 + s1) + (s2 + s3);
}

void VecClipToUnit(const float* src, float* dst, int length) {
  if (!src || !dst || length <= 0) return;
  for (int i = 0; i < length; ++i) {
    const float v = src[i];
    dst[i] = v < -1.0f ? -1.0f : (v > 1.0f ? 1.0f : v);
  }
}

void VecMaxInt(const int32_t* src, int length, int32_t* outMax) {
  if (!src || length <= 0 || !outMax) return;
  *outMax = Extreme(src, length, PickMax{});
}

}  // namespace Core
