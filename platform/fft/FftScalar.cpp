// The scalar path: every size below the vector paths' minimum, and the
// reference the vector paths are tested against.
#include "platform/fft/FftKernels.h"

namespace {

template <class Input, class Sink>
void ForwardScalarFrom(const FftPlan& plan, const Input& in, const Sink& out, float* work) {
  const int m = plan.m;
  // Two real points make one complex value, so the plan has no stages and its post-processing
  // table is empty, while PostProcess would read entry 0 of it. The two bins are formed directly
  // instead. Twice plan.scale is 1/N: input 3, 1 gives (3 + 1) * 0.5 = 2 and (3 - 1) * 0.5 = 1.
  if (m == 1) {
    float a, b;
    in.template load<VScalar>(0, a, b);
    out.putOne(0, (a + b) * (2.0f * plan.scale), 0.0f);
    out.putOne(1, (a - b) * (2.0f * plan.scale), 0.0f);
    return;
  }
  const int stride = plan.workStride;
  float* bufs[2][2] = {{work, work + stride}, {work + 2 * stride, work + 3 * stride}};
  for (int j = 0; j < m; ++j) in.template load<VScalar>(2 * j, bufs[0][0][j], bufs[0][1][j]);
  int cur = 0;
  int len = m;
  int s = 1;
  // len * s stays equal to m: for m = 32 the stages are radix 4 at len 32, s 1, then radix 8 at
  // len 8, s 4. Each stage reads one buffer pair and writes the other, since none of them works in
  // place.
  for (int stage = 0; stage < plan.stages; ++stage) {
    const float* xr = bufs[cur][0];
    const float* xi = bufs[cur][1];
    float* yr = bufs[cur ^ 1][0];
    float* yi = bufs[cur ^ 1][1];
    const int radix = plan.radix[stage];
    if (radix == 2)
      Radix2Stage<VScalar>(xr, xi, yr, yi, s);
    else if (radix == 8)
      LastRadix8Stage<VScalar>(xr, xi, yr, yi, s);
    else
      Radix4Stage<VScalar>(xr, xi, yr, yi, len, s, plan.stageTwiddles[stage]);
    cur ^= 1;
    len /= radix;
    s *= radix;
  }
  float* zr = bufs[cur][0];
  float* zi = bufs[cur][1];
  // PostProcess pairs bin k with bin m - k, so k = 0 reads index m. The slot exists because
  // workStride is larger than m.
  zr[m] = zr[0];
  zi[m] = zi[0];
  PostProcess<VScalar>(zr, zi, out, m, plan.postRe, plan.postIm, plan.scale);
}

}  // namespace

namespace Platform::FftKernels {

void ForwardScalar(const FftPlan& plan, const float* in, float* out, float* work) {
  ForwardScalarFrom(plan, PlainInput{in}, CcsSink{out}, work);
}

void ForwardWindowedScalar(const FftPlan& plan, const FftWindowedInput& in, float* out, float* work) {
  ForwardScalarFrom(plan, WindowedInput{in}, CcsSink{out}, work);
}

void ForwardWindowedDbScalar(const FftPlan& plan, const FftWindowedInput& in, float offset, float floorDb, float* out,
                             float* work) {
  ForwardScalarFrom(plan, WindowedInput{in}, DbSink{out, offset, floorDb}, work);
}

// With one float per vector the first loop takes every bin and the tail loop has nothing left.
void PowerToDbScalar(const float* ccs, int bins, float offset, float floorDb, float* out) {
  PowerToDbLoop<VScalar, VScalar>(ccs, bins, offset, floorDb, out);
}

}  // namespace Platform::FftKernels
