#pragma once
// The transform and decibel kernels, written once over a small vector type
// and compiled once per instruction set (FftScalar.cpp, FftSse2.cpp,
// FftAvx2.cpp). Everything here has internal linkage, so each translation
// unit keeps its own instantiations with its own instruction set.
//
// Complex transform: Stockham radix-4, with a radix-8 last stage for odd
// powers (see FftPlan), over split real and imaginary arrays, ping-ponging
// between two buffers. The real transform packs the N real samples as N/2
// complex ones (even samples real, odd samples imaginary), transforms them
// and separates the two interleaved spectra in the post-processing pass,
// which also applies the 1/N scale and writes the CCS layout (or turns the
// bins into decibels straight away).
//
// Every vector type performs the same operations in the same order per
// element, except that the AVX2 type fuses the multiply-adds of the
// twiddle products (mulAdd, mulSub: one rounding instead of two). So the
// scalar and SSE2 paths give bit-identical results, and the AVX2 path
// agrees with them within float rounding.
//
// Include only after every standard header of the including file.

#include "platform/fft/FftPlan.h"

#include <cstdint>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

using Platform::FftPlan;

// One float per "vector": the small sizes and the tails.
struct VScalar {
  using T = float;
  using I = int32_t;
  static constexpr int W = 1;
  static inline T load(const float* p) { return *p; }
  static inline void store(float* p, T v) { *p = v; }
  static inline T set1(float v) { return v; }
  static inline T add(T a, T b) { return a + b; }
  static inline T sub(T a, T b) { return a - b; }
  static inline T mul(T a, T b) { return a * b; }
  // a * b + c and a * b - c, each product rounded on its own.
  static inline T mulAdd(T a, T b, T c) { return a * b + c; }
  static inline T mulSub(T a, T b, T c) { return a * b - c; }
  // As the vector instructions: the second operand when either is NaN.
  static inline T max(T a, T b) { return a > b ? a : b; }
  static inline T neg(T a) { return -a; }
  static inline T reverse(T a) { return a; }
  static inline void loadDeinterleaved(const float* p, T& re, T& im) {
    re = p[0];
    im = p[1];
  }
  // Elementwise products of two interleaved spans, deinterleaved.
  static inline void loadProductsDeinterleaved(const float* p, const float* w, T& re, T& im) {
    re = p[0] * w[0];
    im = p[1] * w[1];
  }
  static inline void storeInterleaved(float* p, T re, T im) {
    p[0] = re;
    p[1] = im;
  }
  static inline void storeTransposed4(float* p, T a, T b, T c, T d) {
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
  }
  static inline T power(const float* p) { return p[0] * p[0] + p[1] * p[1]; }
  static inline I asInt(T v) {
    I i;
    __builtin_memcpy(&i, &v, sizeof i);
    return i;
  }
  static inline T asFloat(I i) {
    T v;
    __builtin_memcpy(&v, &i, sizeof v);
    return v;
  }
  static inline I iset1(int32_t v) { return v; }
  static inline I isub(I a, I b) { return static_cast<I>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
  static inline I iadd(I a, I b) { return static_cast<I>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
  static inline I iand(I a, I b) { return a & b; }
  static inline I srai23(I a) { return a >> 23; }
  static inline T toFloat(I a) { return static_cast<float>(a); }
};

#if defined(__SSE2__)
// Four floats (SSE2).
struct VSse {
  using T = __m128;
  using I = __m128i;
  static constexpr int W = 4;
  static inline T load(const float* p) { return _mm_loadu_ps(p); }
  static inline void store(float* p, T v) { _mm_storeu_ps(p, v); }
  static inline T set1(float v) { return _mm_set1_ps(v); }
  static inline T add(T a, T b) { return _mm_add_ps(a, b); }
  static inline T sub(T a, T b) { return _mm_sub_ps(a, b); }
  static inline T mul(T a, T b) { return _mm_mul_ps(a, b); }
  static inline T mulAdd(T a, T b, T c) { return _mm_add_ps(_mm_mul_ps(a, b), c); }
  static inline T mulSub(T a, T b, T c) { return _mm_sub_ps(_mm_mul_ps(a, b), c); }
  static inline T max(T a, T b) { return _mm_max_ps(a, b); }
  static inline T neg(T a) { return _mm_xor_ps(a, _mm_set1_ps(-0.0f)); }
  static inline T reverse(T a) { return _mm_shuffle_ps(a, a, _MM_SHUFFLE(0, 1, 2, 3)); }
  static inline void deinterleave(T a, T b, T& re, T& im) {
    re = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    im = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
  }
  static inline void loadDeinterleaved(const float* p, T& re, T& im) {
    deinterleave(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), re, im);
  }
  static inline void loadProductsDeinterleaved(const float* p, const float* w, T& re, T& im) {
    deinterleave(_mm_mul_ps(_mm_loadu_ps(p), _mm_loadu_ps(w)), _mm_mul_ps(_mm_loadu_ps(p + 4), _mm_loadu_ps(w + 4)), re,
                 im);
  }
  static inline void storeInterleaved(float* p, T re, T im) {
    _mm_storeu_ps(p, _mm_unpacklo_ps(re, im));
    _mm_storeu_ps(p + 4, _mm_unpackhi_ps(re, im));
  }
  // a, b, c, d hold element k = 0..3 of four consecutive groups; writes
  // group 0's four elements, then group 1's, ...
  static inline void storeTransposed4(float* p, T a, T b, T c, T d) {
    _MM_TRANSPOSE4_PS(a, b, c, d);
    _mm_storeu_ps(p, a);
    _mm_storeu_ps(p + 4, b);
    _mm_storeu_ps(p + 8, c);
    _mm_storeu_ps(p + 12, d);
  }
  static inline T power(const float* p) {
    const T a = _mm_loadu_ps(p), b = _mm_loadu_ps(p + 4);
    const T a2 = _mm_mul_ps(a, a), b2 = _mm_mul_ps(b, b);
    return _mm_add_ps(_mm_shuffle_ps(a2, b2, _MM_SHUFFLE(2, 0, 2, 0)), _mm_shuffle_ps(a2, b2, _MM_SHUFFLE(3, 1, 3, 1)));
  }
  static inline I asInt(T v) { return _mm_castps_si128(v); }
  static inline T asFloat(I i) { return _mm_castsi128_ps(i); }
  static inline I iset1(int32_t v) { return _mm_set1_epi32(v); }
  static inline I isub(I a, I b) { return _mm_sub_epi32(a, b); }
  static inline I iadd(I a, I b) { return _mm_add_epi32(a, b); }
  static inline I iand(I a, I b) { return _mm_and_si128(a, b); }
  static inline I srai23(I a) { return _mm_srai_epi32(a, 23); }
  static inline T toFloat(I a) { return _mm_cvtepi32_ps(a); }
};
#endif

// The radix-4 butterfly with its three twiddle products:
//   y0 = (a + c) + (b + d)
//   y1 = w1 * ((a - c) - j (b - d))
//   y2 = w2 * ((a + c) - (b + d))
//   y3 = w3 * ((a - c) + j (b - d))
template <class V>
struct Butterfly4 {
  using T = typename V::T;
  T y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;

  inline void run(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di, T w1r, T w1i, T w2r, T w2i, T w3r, T w3i) {
    const T t0r = V::add(ar, cr), t0i = V::add(ai, ci);
    const T t1r = V::sub(ar, cr), t1i = V::sub(ai, ci);
    const T t2r = V::add(br, dr), t2i = V::add(bi, di);
    const T t3r = V::sub(br, dr), t3i = V::sub(bi, di);
    y0r = V::add(t0r, t2r);
    y0i = V::add(t0i, t2i);
    const T u2r = V::sub(t0r, t2r), u2i = V::sub(t0i, t2i);
    // -j (x + jy) = y - jx;  +j (x + jy) = -y + jx
    const T u1r = V::add(t1r, t3i), u1i = V::sub(t1i, t3r);
    const T u3r = V::sub(t1r, t3i), u3i = V::add(t1i, t3r);
    y1r = V::mulSub(u1r, w1r, V::mul(u1i, w1i));
    y1i = V::mulAdd(u1r, w1i, V::mul(u1i, w1r));
    y2r = V::mulSub(u2r, w2r, V::mul(u2i, w2i));
    y2i = V::mulAdd(u2r, w2i, V::mul(u2i, w2r));
    y3r = V::mulSub(u3r, w3r, V::mul(u3i, w3i));
    y3i = V::mulAdd(u3r, w3i, V::mul(u3i, w3r));
  }
};

// The radix-4 butterfly of z without twiddles, output k stored at
// k * step.
template <class V>
[[gnu::always_inline]] inline void Dft4Store(const typename V::T* zr, const typename V::T* zi, float* yr, float* yi,
                                             int step) {
  using T = typename V::T;
  const T t0r = V::add(zr[0], zr[2]), t0i = V::add(zi[0], zi[2]);
  const T t1r = V::sub(zr[0], zr[2]), t1i = V::sub(zi[0], zi[2]);
  const T t2r = V::add(zr[1], zr[3]), t2i = V::add(zi[1], zi[3]);
  const T t3r = V::sub(zr[1], zr[3]), t3i = V::sub(zi[1], zi[3]);
  V::store(yr, V::add(t0r, t2r));
  V::store(yi, V::add(t0i, t2i));
  V::store(yr + step, V::add(t1r, t3i));
  V::store(yi + step, V::sub(t1i, t3r));
  V::store(yr + 2 * step, V::sub(t0r, t2r));
  V::store(yi + 2 * step, V::sub(t0i, t2i));
  V::store(yr + 3 * step, V::sub(t1r, t3i));
  V::store(yi + 3 * step, V::add(t1i, t3r));
}

// One radix-4 stage of length len at stride s (s a multiple of V::W):
// y[q + s (4p + k)] = W_len^(kp) * DFT4_k(x[q + s (p + j len/4)]).
template <class V>
void Radix4Stage(const float* xr, const float* xi, float* yr, float* yi, int len, int s, const float* tw) {
  using T = typename V::T;
  const int quarter = len / 4;
  const int ms = quarter * s;
  if (quarter == 1) {
    // The last stage: every twiddle is 1, so the products are left out
    // (x * 1 - y * 0 is x: the results do not change, up to the sign of a
    // zero).
    for (int q = 0; q < s; q += V::W) {
      const T zr[4] = {V::load(xr + q), V::load(xr + s + q), V::load(xr + 2 * s + q), V::load(xr + 3 * s + q)};
      const T zi[4] = {V::load(xi + q), V::load(xi + s + q), V::load(xi + 2 * s + q), V::load(xi + 3 * s + q)};
      Dft4Store<V>(zr, zi, yr + q, yi + q, s);
    }
    return;
  }
  for (int p = 0; p < quarter; ++p) {
    const T w1r = V::set1(tw[p]), w1i = V::set1(tw[quarter + p]);
    const T w2r = V::set1(tw[2 * quarter + p]), w2i = V::set1(tw[3 * quarter + p]);
    const T w3r = V::set1(tw[4 * quarter + p]), w3i = V::set1(tw[5 * quarter + p]);
    const float* ar = xr + s * p;
    const float* ai = xi + s * p;
    float* outr = yr + 4 * s * p;
    float* outi = yi + 4 * s * p;
    for (int q = 0; q < s; q += V::W) {
      Butterfly4<V> b;
      b.run(V::load(ar + q), V::load(ai + q), V::load(ar + ms + q), V::load(ai + ms + q), V::load(ar + 2 * ms + q),
            V::load(ai + 2 * ms + q), V::load(ar + 3 * ms + q), V::load(ai + 3 * ms + q), w1r, w1i, w2r, w2i, w3r, w3i);
      V::store(outr + q, b.y0r);
      V::store(outi + q, b.y0i);
      V::store(outr + s + q, b.y1r);
      V::store(outi + s + q, b.y1i);
      V::store(outr + 2 * s + q, b.y2r);
      V::store(outi + 2 * s + q, b.y2i);
      V::store(outr + 3 * s + q, b.y3r);
      V::store(outi + 3 * s + q, b.y3i);
    }
  }
}

// The last stage of an odd order: radix 8 at stride s = m/8, every
// twiddle 1. A radix-2 step across j and j + 4, the odd half turned by
// W_8^j, then two radix-4 butterflies:
//   y[q + s k] = DFT8_k(x[q + s j]).
template <class V>
void LastRadix8Stage(const float* xr, const float* xi, float* yr, float* yi, int s) {
  using T = typename V::T;
  const T c = V::set1(0.70710678118654752f);
  for (int q = 0; q < s; q += V::W) {
    T tr[4], ti[4], vr[4], vi[4];
    _Pragma("GCC unroll 4") for (int j = 0; j < 4; ++j) {
      const T ar = V::load(xr + j * s + q), ai = V::load(xi + j * s + q);
      const T br = V::load(xr + (j + 4) * s + q), bi = V::load(xi + (j + 4) * s + q);
      tr[j] = V::add(ar, br);
      ti[j] = V::add(ai, bi);
      vr[j] = V::sub(ar, br);
      vi[j] = V::sub(ai, bi);
    }
    // W_8 (x + jy) = ((x + y) + j (y - x)) / sqrt 2
    const T v1r = V::mul(V::add(vr[1], vi[1]), c), v1i = V::mul(V::sub(vi[1], vr[1]), c);
    vr[1] = v1r;
    vi[1] = v1i;
    // W_8^2 (x + jy) = y - jx
    const T v2r = vi[2], v2i = V::neg(vr[2]);
    vr[2] = v2r;
    vi[2] = v2i;
    // W_8^3 (x + jy) = ((y - x) - j (x + y)) / sqrt 2
    const T v3r = V::mul(V::sub(vi[3], vr[3]), c), v3i = V::neg(V::mul(V::add(vr[3], vi[3]), c));
    vr[3] = v3r;
    vi[3] = v3i;
    // Even outputs from t, odd ones from v.
    Dft4Store<V>(tr, ti, yr + q, yi + q, 2 * s);
    Dft4Store<V>(vr, vi, yr + s + q, yi + s + q, 2 * s);
  }
}

// A stage whose stride is narrower than V: by default on the narrower
// vector type VN; a vector type may do better (see FftAvx2.cpp).
template <class V, class VN>
struct NarrowStage {
  static void run(const float* xr, const float* xi, float* yr, float* yi, int len, int s, const float* tw) {
    Radix4Stage<VN>(xr, xi, yr, yi, len, s, tw);
  }
};

// The transform's input, read two floats (one complex value) per vector
// element: straight from an array ...
struct PlainInput {
  const float* in;
  template <class V>
  inline void load(int j, typename V::T& re, typename V::T& im) const {
    V::loadDeinterleaved(in + j, re, im);
  }
  // The first stage reads four streams, stream k at float 2 (p + k quarter)
  // for p = from, from + V::W, ...: run() gives each stream's start and
  // returns the p at which one of them reaches a piece's end (here: none).
  template <class V>
  inline int run(int from, int quarter, const float** start) const {
    for (int k = 0; k < 4; ++k) start[k] = in + 2 * (from + k * quarter);
    return quarter;
  }
  // One vector of stream data at at, float j of the frame.
  template <class V>
  inline void loadAt(const float* at, int, typename V::T& re, typename V::T& im) const {
    V::loadDeinterleaved(at, re, im);
  }
};

// ... or from a ring in two pieces, windowed on the way (the products are
// those a separate windowing pass would store).
struct WindowedInput {
  const Platform::FftWindowedInput& in;
  template <class V>
  inline void load(int j, typename V::T& re, typename V::T& im) const {
    constexpr int kSpan = 2 * V::W;
    const float* p;
    float joined[kSpan];
    if (j + kSpan <= in.headCount) {
      p = in.head + j;
    } else if (j >= in.headCount) {
      p = in.tail + (j - in.headCount);
    } else {
      for (int k = 0; k < kSpan; ++k) joined[k] = j + k < in.headCount ? in.head[j + k] : in.tail[j + k - in.headCount];
      p = joined;
    }
    loadAt<V>(p, j, re, im);
  }
  // As PlainInput::run; returns from itself when a vector of a stream
  // straddles the seam there (load() joins it).
  template <class V>
  inline int run(int from, int quarter, const float** start) const {
    constexpr int kSpan = 2 * V::W;
    int end = quarter;
    for (int k = 0; k < 4; ++k) {
      const int j = 2 * (from + k * quarter);
      if (j >= in.headCount) {
        start[k] = in.tail + (j - in.headCount);
      } else if (j + kSpan <= in.headCount) {
        start[k] = in.head + j;
        // The vectors that still lie wholly in the head.
        const int whole = (in.headCount - j - kSpan) / kSpan + 1;
        if (from + whole * V::W < end) end = from + whole * V::W;
      } else {
        return from;
      }
    }
    return end;
  }
  template <class V>
  inline void loadAt(const float* at, int j, typename V::T& re, typename V::T& im) const {
    // Multiplied where they lie, then deinterleaved: the same products,
    // one shuffle of them instead of one of the samples and one of the
    // window.
    V::loadProductsDeinterleaved(at, in.window + j, re, im);
  }
};

// The first radix-4 stage (stride 1, length m) straight from the real
// input read as interleaved complex values; V::W butterflies at a time
// along p, their four outputs transposed into place. The input is read in
// runs over which every stream stays in one piece.
template <class V, class Input>
void FirstStage(const Input& in, float* yr, float* yi, int m, const float* tw) {
  using T = typename V::T;
  const int quarter = m / 4;
  auto butterflies = [&](int p, T ar, T ai, T br, T bi, T cr, T ci, T dr, T di) __attribute__((always_inline)) {
    Butterfly4<V> b;
    b.run(ar, ai, br, bi, cr, ci, dr, di, V::load(tw + p), V::load(tw + quarter + p), V::load(tw + 2 * quarter + p),
          V::load(tw + 3 * quarter + p), V::load(tw + 4 * quarter + p), V::load(tw + 5 * quarter + p));
    V::storeTransposed4(yr + 4 * p, b.y0r, b.y1r, b.y2r, b.y3r);
    V::storeTransposed4(yi + 4 * p, b.y0i, b.y1i, b.y2i, b.y3i);
  };
  for (int p = 0; p < quarter;) {
    const float* start[4];
    const int end = in.template run<V>(p, quarter, start);
    if (end <= p) {
      T ar, ai, br, bi, cr, ci, dr, di;
      in.template load<V>(2 * p, ar, ai);
      in.template load<V>(2 * (p + quarter), br, bi);
      in.template load<V>(2 * (p + 2 * quarter), cr, ci);
      in.template load<V>(2 * (p + 3 * quarter), dr, di);
      butterflies(p, ar, ai, br, bi, cr, ci, dr, di);
      p += V::W;
      continue;
    }
    for (int i = 0; p < end; p += V::W, i += 2 * V::W) {
      T ar, ai, br, bi, cr, ci, dr, di;
      in.template loadAt<V>(start[0] + i, 2 * p, ar, ai);
      in.template loadAt<V>(start[1] + i, 2 * (p + quarter), br, bi);
      in.template loadAt<V>(start[2] + i, 2 * (p + 2 * quarter), cr, ci);
      in.template loadAt<V>(start[3] + i, 2 * (p + 3 * quarter), dr, di);
      butterflies(p, ar, ai, br, bi, cr, ci, dr, di);
    }
  }
}

// The one stage of m = 2: radix 2, no twiddles.
template <class V>
void Radix2Stage(const float* xr, const float* xi, float* yr, float* yi, int s) {
  using T = typename V::T;
  for (int q = 0; q < s; q += V::W) {
    const T ar = V::load(xr + q), ai = V::load(xi + q);
    const T br = V::load(xr + s + q), bi = V::load(xi + s + q);
    V::store(yr + q, V::add(ar, br));
    V::store(yi + q, V::add(ai, bi));
    V::store(yr + s + q, V::sub(ar, br));
    V::store(yi + s + q, V::sub(ai, bi));
  }
}

// Power to decibels: out[k] = max(floor, 10 log10(re^2 + im^2) + offset)
// for the complex pairs of ccs. log10 through the exponent and, on the
// mantissa m in [sqrt(1/2), sqrt(2)), 10 log10(m) = x P(x) with x = m - 1
// (exact) and P of degree 5 fitted to the least maximum error of x P(x),
// 6.5e-6 dB; no division. Zero, denormal and NaN powers read the floor.
template <class V>
inline typename V::T PowerToDbValue(typename V::T p, typename V::T offset, typename V::T floorDb) {
  using T = typename V::T;
  using I = typename V::I;
  // Every power below 1e-30 lies far under any floor this is used with.
  p = V::max(p, V::set1(1e-30f));
  const I sqrtHalf = V::iset1(0x3F3504F3);
  const I t = V::isub(V::asInt(p), sqrtHalf);
  const T e = V::toFloat(V::srai23(t));
  const T mant = V::asFloat(V::iadd(V::iand(t, V::iset1(0x007FFFFF)), sqrtHalf));
  const T x = V::sub(mant, V::set1(1.0f));
  T poly = V::add(V::set1(0.96978113119700207f), V::mul(x, V::set1(-0.62189753388678242f)));
  poly = V::add(V::set1(-1.1062558917548612f), V::mul(x, poly));
  poly = V::add(V::set1(1.4429814561681973f), V::mul(x, poly));
  poly = V::add(V::set1(-2.1708231705959799f), V::mul(x, poly));
  poly = V::add(V::set1(4.3430003290285395f), V::mul(x, poly));
  const T db = V::add(V::add(V::mul(e, V::set1(3.010299956639812f)), V::mul(x, poly)), offset);
  return V::max(db, floorDb);
}

template <class V, class VS>
void PowerToDbLoop(const float* ccs, int bins, float offset, float floorDb, float* out) {
  const typename V::T off = V::set1(offset), fl = V::set1(floorDb);
  int k = 0;
  for (; k + V::W <= bins; k += V::W) V::store(out + k, PowerToDbValue<V>(V::power(ccs + 2 * k), off, fl));
  const typename VS::T offs = VS::set1(offset), fls = VS::set1(floorDb);
  for (; k < bins; ++k) VS::store(out + k, PowerToDbValue<VS>(VS::power(ccs + 2 * k), offs, fls));
}

// Where the post-processing puts the spectrum: the CCS layout ...
struct CcsSink {
  float* out;
  // Bins k .. k + V::W - 1, in order.
  template <class V>
  inline void put(int k, typename V::T re, typename V::T im) const {
    V::storeInterleaved(out + 2 * k, re, im);
  }
  // Bins k + V::W - 1 down to k.
  template <class V>
  inline void putReversed(int k, typename V::T re, typename V::T im) const {
    put<V>(k, V::reverse(re), V::reverse(im));
  }
  inline void putOne(int k, float re, float im) const {
    out[2 * k] = re;
    out[2 * k + 1] = im;
  }
  // Bins 0 and m are real: their real parts are in place already.
  inline void edges(int m, float, float) const {
    out[1] = 0.0f;
    out[2 * m + 1] = 0.0f;
  }
};

// ... or straight in decibels, as PowerToDb of that layout would give them
// (the power re^2 + im^2 as V::power forms it).
struct DbSink {
  float* out;
  float offset;
  float floorDb;
  template <class V>
  inline void put(int k, typename V::T re, typename V::T im) const {
    const typename V::T p = V::add(V::mul(re, re), V::mul(im, im));
    V::store(out + k, PowerToDbValue<V>(p, V::set1(offset), V::set1(floorDb)));
  }
  // Elementwise, so reversed once, after the decibels.
  template <class V>
  inline void putReversed(int k, typename V::T re, typename V::T im) const {
    const typename V::T p = V::add(V::mul(re, re), V::mul(im, im));
    V::store(out + k, V::reverse(PowerToDbValue<V>(p, V::set1(offset), V::set1(floorDb))));
  }
  inline void putOne(int k, float re, float im) const { put<VScalar>(k, re, im); }
  inline void edges(int m, float re0, float reM) const {
    putOne(0, re0, 0.0f);
    putOne(m, reM, 0.0f);
  }
};

// Separates the spectra of the even and odd samples from Z (m points, with
// Z[m] = Z[0] appended) and hands X[0..m] to the sink, scaled:
//   E = Z[k] + conj Z[m-k],  D = Z[k] - conj Z[m-k],  T = W_N^k (-j D)
//   X[k] = (E + T) / (2N),   X[m-k] = conj(E - T) / (2N).
template <class V, class Sink>
void PostProcess(const float* zr, const float* zi, const Sink& sink, int m, const float* wre, const float* wim,
                 float h) {
  using T = typename V::T;
  const T hv = V::set1(h);
  const int half = m / 2;
  for (int k = 0; k < half; k += V::W) {
    const int back = m - k - (V::W - 1);
    const T ar = V::load(zr + k), ai = V::load(zi + k);
    // Z[m-k] reversed; its conjugate's imaginary part -bi is folded into
    // the sums (a - b is a + (-b), bit for bit).
    const T br = V::reverse(V::load(zr + back));
    const T bi = V::reverse(V::load(zi + back));
    const T wr = V::load(wre + k), wi = V::load(wim + k);
    const T er = V::add(ar, br), ei = V::sub(ai, bi);
    const T dr = V::sub(ar, br), di = V::add(ai, bi);
    const T tr = V::mulAdd(wr, di, V::mul(wi, dr));
    const T ti = V::mulSub(wi, di, V::mul(wr, dr));
    sink.template put<V>(k, V::mul(V::add(er, tr), hv), V::mul(V::add(ei, ti), hv));
    sink.template putReversed<V>(back, V::mul(V::sub(er, tr), hv), V::mul(V::sub(ti, ei), hv));
  }
  // k = m/2, where W_N^k = -j: X = conj Z[m/2] / N.
  if (m >= 2) sink.putOne(half, (zr[half] + zr[half]) * h, -(zi[half] + zi[half]) * h);
  // Bins 0 and m: the loop's real parts (the same operations on lane 0),
  // imaginary parts 0.
  const float er = zr[0] + zr[m], dr = zr[0] - zr[m], di = zi[0] - (-zi[m]);
  const float tr = wre[0] * di + wim[0] * dr;
  sink.edges(m, (er + tr) * h, (er - tr) * h);
}

// Forward real transform through plan (m = n/2 >= 4V::W, so that every
// stage fills whole vectors; VN is the narrower type used for the stage at
// stride 4 when V::W exceeds 4).
template <class V, class VN, class Input, class Sink>
void ForwardVector(const FftPlan& plan, const Input& in, const Sink& out, float* work) {
  const int m = plan.m;
  const int stride = plan.workStride;
  float* bufs[2][2] = {{work, work + stride}, {work + 2 * stride, work + 3 * stride}};
  FirstStage<V>(in, bufs[0][0], bufs[0][1], m, plan.stageTwiddles[0]);
  int cur = 0;
  int len = m / 4;
  int s = 4;
  for (int stage = 1; stage < plan.stages; ++stage) {
    const float* xr = bufs[cur][0];
    const float* xi = bufs[cur][1];
    float* yr = bufs[cur ^ 1][0];
    float* yi = bufs[cur ^ 1][1];
    if (plan.radix[stage] == 8)
      LastRadix8Stage<V>(xr, xi, yr, yi, s);
    else if (s % V::W == 0)
      Radix4Stage<V>(xr, xi, yr, yi, len, s, plan.stageTwiddles[stage]);
    else
      NarrowStage<V, VN>::run(xr, xi, yr, yi, len, s, plan.stageTwiddles[stage]);
    cur ^= 1;
    len /= plan.radix[stage];
    s *= plan.radix[stage];
  }
  float* zr = bufs[cur][0];
  float* zi = bufs[cur][1];
  zr[m] = zr[0];
  zi[m] = zi[0];
  PostProcess<V>(zr, zi, out, m, plan.postRe, plan.postIm, plan.scale);
}

}  // namespace
