// The AVX2 path (with fused multiply-add), chosen at run time on
// processors that have both. The build compiles this file alone with
// -mavx2 -mfma (platform/fft/CMakeLists.txt), with either compiler. So
// that no function it compiles for AVX2 can stand in for one of another
// file, it defines nothing with external linkage but its four entry
// points: everything of FftKernels.h has internal linkage, and the headers
// it includes define no inline functions of their own (a test of the
// object's symbols keeps it so).
#include <immintrin.h>

#include <cstdint>

#include "platform/fft/FftKernels.h"

namespace {

// Eight floats (AVX2).
struct VAvx {
  using T = __m256;
  using I = __m256i;
  static constexpr int W = 8;
  static inline T load(const float* p) { return _mm256_loadu_ps(p); }
  static inline void store(float* p, T v) { _mm256_storeu_ps(p, v); }
  static inline T set1(float v) { return _mm256_set1_ps(v); }
  static inline T add(T a, T b) { return _mm256_add_ps(a, b); }
  static inline T sub(T a, T b) { return _mm256_sub_ps(a, b); }
  static inline T mul(T a, T b) { return _mm256_mul_ps(a, b); }
  // Fused: a * b rounded only as part of the sum.
  static inline T mulAdd(T a, T b, T c) { return _mm256_fmadd_ps(a, b, c); }
  static inline T mulSub(T a, T b, T c) { return _mm256_fmsub_ps(a, b, c); }
  static inline T max(T a, T b) { return _mm256_max_ps(a, b); }
  static inline T neg(T a) { return _mm256_xor_ps(a, _mm256_set1_ps(-0.0f)); }
  static inline T reverse(T a) { return _mm256_permutevar8x32_ps(a, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0)); }
  static inline void loadDeinterleaved(const float* p, T& re, T& im) {
    deinterleave(_mm256_loadu_ps(p), _mm256_loadu_ps(p + 8), re, im);
  }
  static inline void loadProductsDeinterleaved(const float* p, const float* w, T& re, T& im) {
    deinterleave(_mm256_mul_ps(_mm256_loadu_ps(p), _mm256_loadu_ps(w)),
                 _mm256_mul_ps(_mm256_loadu_ps(p + 8), _mm256_loadu_ps(w + 8)), re, im);
  }
  static inline void deinterleave(T a, T b, T& re, T& im) {
    // In-lane shuffles give [0 2 8 10 | 4 6 12 14]; the 64-bit permute
    // puts the halves in order.
    const T r = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const T i = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    re = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(r), _MM_SHUFFLE(3, 1, 2, 0)));
    im = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(i), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  static inline void storeInterleaved(float* p, T re, T im) {
    const T lo = _mm256_unpacklo_ps(re, im);  // 0 1 | 4 5
    const T hi = _mm256_unpackhi_ps(re, im);  // 2 3 | 6 7
    _mm256_storeu_ps(p, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
  }
  static inline void storeTransposed4(float* p, T a, T b, T c, T d) {
    // 4 x 4 transposes inside each 128-bit half: t0 = groups 0 | 4, t1 = 1 | 5, ...
    const T s0 = _mm256_unpacklo_ps(a, b), s1 = _mm256_unpacklo_ps(c, d);
    const T s2 = _mm256_unpackhi_ps(a, b), s3 = _mm256_unpackhi_ps(c, d);
    const T t0 = _mm256_shuffle_ps(s0, s1, _MM_SHUFFLE(1, 0, 1, 0));
    const T t1 = _mm256_shuffle_ps(s0, s1, _MM_SHUFFLE(3, 2, 3, 2));
    const T t2 = _mm256_shuffle_ps(s2, s3, _MM_SHUFFLE(1, 0, 1, 0));
    const T t3 = _mm256_shuffle_ps(s2, s3, _MM_SHUFFLE(3, 2, 3, 2));
    _mm256_storeu_ps(p, _mm256_permute2f128_ps(t0, t1, 0x20));
    _mm256_storeu_ps(p + 8, _mm256_permute2f128_ps(t2, t3, 0x20));
    _mm256_storeu_ps(p + 16, _mm256_permute2f128_ps(t0, t1, 0x31));
    _mm256_storeu_ps(p + 24, _mm256_permute2f128_ps(t2, t3, 0x31));
  }
  static inline T power(const float* p) {
    const T a = _mm256_loadu_ps(p), b = _mm256_loadu_ps(p + 8);
    const T h = _mm256_hadd_ps(_mm256_mul_ps(a, a), _mm256_mul_ps(b, b));  // 0 1 4 5 | 2 3 6 7
    return _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(h), _MM_SHUFFLE(3, 1, 2, 0)));
  }
  static inline I asInt(T v) { return _mm256_castps_si256(v); }
  static inline T asFloat(I i) { return _mm256_castsi256_ps(i); }
  static inline I iset1(int32_t v) { return _mm256_set1_epi32(v); }
  static inline I isub(I a, I b) { return _mm256_sub_epi32(a, b); }
  static inline I iadd(I a, I b) { return _mm256_add_epi32(a, b); }
  static inline I iand(I a, I b) { return _mm256_and_si256(a, b); }
  static inline I srai23(I a) { return _mm256_srai_epi32(a, 23); }
  static inline T toFloat(I a) { return _mm256_cvtepi32_ps(a); }
};

// The stage at stride 4: two butterfly groups (p, p + 1) per vector, each
// half with its own twiddles; the halves' outputs are regrouped so that
// group p's sixteen floats and then group p + 1's are stored whole.
template <>
struct NarrowStage<VAvx, VSse> {
  // w[p] in the low half, w[p + 1] in the high half.
  static inline __m256 pair(const float* w, int p) {
    const __m128 two = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(w + p)));
    return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(two), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
  }
  static inline void store(float* at, __m256 y0, __m256 y1, __m256 y2, __m256 y3) {
    _mm256_storeu_ps(at, _mm256_permute2f128_ps(y0, y1, 0x20));
    _mm256_storeu_ps(at + 8, _mm256_permute2f128_ps(y2, y3, 0x20));
    _mm256_storeu_ps(at + 16, _mm256_permute2f128_ps(y0, y1, 0x31));
    _mm256_storeu_ps(at + 24, _mm256_permute2f128_ps(y2, y3, 0x31));
  }
  static void run(const float* xr, const float* xi, float* yr, float* yi, int len, int s, const float* tw) {
    if (s != 4 || (len / 4) % 2 != 0) {
      Radix4Stage<VSse>(xr, xi, yr, yi, len, s, tw);
      return;
    }
    const int quarter = len / 4;
    const int ms = quarter * 4;
    for (int p = 0; p < quarter; p += 2) {
      const float* ar = xr + 4 * p;
      const float* ai = xi + 4 * p;
      Butterfly4<VAvx> b;
      b.run(VAvx::load(ar), VAvx::load(ai), VAvx::load(ar + ms), VAvx::load(ai + ms), VAvx::load(ar + 2 * ms),
            VAvx::load(ai + 2 * ms), VAvx::load(ar + 3 * ms), VAvx::load(ai + 3 * ms), pair(tw, p),
            pair(tw + quarter, p), pair(tw + 2 * quarter, p), pair(tw + 3 * quarter, p), pair(tw + 4 * quarter, p),
            pair(tw + 5 * quarter, p));
      store(yr + 16 * p, b.y0r, b.y1r, b.y2r, b.y3r);
      store(yi + 16 * p, b.y0i, b.y1i, b.y2i, b.y3i);
    }
  }
};

}  // namespace

namespace Platform::FftKernels {

void ForwardAvx2(const FftPlan& plan, const float* in, float* out, float* work) {
  ForwardVector<VAvx, VSse>(plan, PlainInput{in}, CcsSink{out}, work);
}

void ForwardWindowedAvx2(const FftPlan& plan, const FftWindowedInput& in, float* out, float* work) {
  ForwardVector<VAvx, VSse>(plan, WindowedInput{in}, CcsSink{out}, work);
}

void ForwardWindowedDbAvx2(const FftPlan& plan, const FftWindowedInput& in, float offset, float floorDb, float* out,
                           float* work) {
  ForwardVector<VAvx, VSse>(plan, WindowedInput{in}, DbSink{out, offset, floorDb}, work);
}

void PowerToDbAvx2(const float* ccs, int bins, float offset, float floorDb, float* out) {
  PowerToDbLoop<VAvx, VScalar>(ccs, bins, offset, floorDb, out);
}

}  // namespace Platform::FftKernels
