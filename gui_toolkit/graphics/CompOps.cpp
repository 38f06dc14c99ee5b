// The 28 compositing operations (SVG compositing plus the contrast and
// invert extras) in 8-bit integer arithmetic.
//
// Every operation receives a premultiplied source (Sca = sr/sg/sb, Sa = sa)
// and a coverage 0..255. Unless an operation says otherwise, a partial cover
// first scales the four source values as (s * cover + 255) >> 8. Dca and Da
// are the destination's colour channel and alpha, all in 0..255 with
// "1" = 255. calc_type is unsigned on purpose (see Blenders.h).
#include "gui_toolkit/graphics/Blenders.h"

#include <algorithm>
#include <cmath>

namespace Gui::Blend {
namespace {

using calc_type = agg::int32u;
using long_type = agg::int32;

constexpr calc_type kMask = 255;
constexpr unsigned kShift = 8;

AGG_INLINE void scaleByCover(unsigned& sr, unsigned& sg, unsigned& sb, unsigned& sa, unsigned cover) {
  if (cover < 255) {
    sr = (sr * cover + 255) >> 8;
    sg = (sg * cover + 255) >> 8;
    sb = (sb * cover + 255) >> 8;
    sa = (sa * cover + 255) >> 8;
  }
}

// Da' = Sa + Da - Sa.Da, the alpha of most operations.
AGG_INLINE value_type unionAlpha(calc_type sa, calc_type da) {
  return value_type(sa + da - ((sa * da + kMask) >> kShift));
}

// The separable operations: the source scaled by a partial cover, one formula
// per colour channel f(Sca, Dca, Sa, Da), and the union alpha. With
// KeepWhenTransparent the pixel stays as it is where the covered source
// alpha is 0: overlay and colour burn need it, because their formulas have
// no rounding term on the branch a transparent source takes and would take
// a level off every channel.
template <bool KeepWhenTransparent = false, class Channel>
AGG_INLINE void separable(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover,
                          Channel f) {
  scaleByCover(sr, sg, sb, sa, cover);
  if (KeepWhenTransparent && sa == 0) return;
  const calc_type da = p[kA];
  p[kR] = value_type(f(sr, p[kR], sa, da));
  p[kG] = value_type(f(sg, p[kG], sa, da));
  p[kB] = value_type(f(sb, p[kB], sa, da));
  p[kA] = unionAlpha(sa, da);
}

// Dca' = 0, Da' = 0
void opClear(value_type* p, unsigned, unsigned, unsigned, unsigned, unsigned cover) {
  if (cover < 255) {
    cover = 255 - cover;
    p[kR] = value_type((p[kR] * cover + 255) >> 8);
    p[kG] = value_type((p[kG] * cover + 255) >> 8);
    p[kB] = value_type((p[kB] * cover + 255) >> 8);
    p[kA] = value_type((p[kA] * cover + 255) >> 8);
  } else {
    p[0] = p[1] = p[2] = p[3] = 0;
  }
}

// Dca' = Sca, Da' = Sa
void opSrc(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  if (cover < 255) {
    const unsigned alpha = 255 - cover;
    p[kR] = value_type(((p[kR] * alpha + 255) >> 8) + ((sr * cover + 255) >> 8));
    p[kG] = value_type(((p[kG] * alpha + 255) >> 8) + ((sg * cover + 255) >> 8));
    p[kB] = value_type(((p[kB] * alpha + 255) >> 8) + ((sb * cover + 255) >> 8));
    p[kA] = value_type(((p[kA] * alpha + 255) >> 8) + ((sa * cover + 255) >> 8));
  } else {
    p[kR] = value_type(sr);
    p[kG] = value_type(sg);
    p[kB] = value_type(sb);
    p[kA] = value_type(sa);
  }
}

// Dca' = Dca, Da' = Da
void opDst(value_type*, unsigned, unsigned, unsigned, unsigned, unsigned) {}

// Dca' = Sca + Dca.(1 - Sa), Da' = Sa + Da - Sa.Da
void opSrcOver(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover, [](calc_type s, calc_type d, calc_type sa, calc_type) {
    return s + ((d * (kMask - sa) + kMask) >> kShift);
  });
}

// Dca' = Dca + Sca.(1 - Da), Da' = Sa + Da - Sa.Da
void opDstOver(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover, [](calc_type s, calc_type d, calc_type, calc_type da) {
    return d + ((s * (kMask - da) + kMask) >> kShift);
  });
}

// Shared by src-in and src-out: Dca' = Sca.f, Da' = Sa.f for a destination
// factor f, the partial cover mixing old and new.
AGG_INLINE void srcTimesFactor(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover,
                               calc_type f) {
  if (cover < 255) {
    const calc_type alpha = 255 - cover;
    p[kR] = value_type(((p[kR] * alpha + 255) >> 8) + ((((sr * f + kMask) >> kShift) * cover + 255) >> 8));
    p[kG] = value_type(((p[kG] * alpha + 255) >> 8) + ((((sg * f + kMask) >> kShift) * cover + 255) >> 8));
    p[kB] = value_type(((p[kB] * alpha + 255) >> 8) + ((((sb * f + kMask) >> kShift) * cover + 255) >> 8));
    p[kA] = value_type(((p[kA] * alpha + 255) >> 8) + ((((sa * f + kMask) >> kShift) * cover + 255) >> 8));
  } else {
    p[kR] = value_type((sr * f + kMask) >> kShift);
    p[kG] = value_type((sg * f + kMask) >> kShift);
    p[kB] = value_type((sb * f + kMask) >> kShift);
    p[kA] = value_type((sa * f + kMask) >> kShift);
  }
}

// Dca' = Sca.Da, Da' = Sa.Da
void opSrcIn(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  srcTimesFactor(p, sr, sg, sb, sa, cover, p[kA]);
}

// Dca' = Dca.Sa, Da' = Sa.Da; a partial cover moves Sa towards 1.
void opDstIn(value_type* p, unsigned, unsigned, unsigned, unsigned sa, unsigned cover) {
  if (cover < 255) sa = kMask - ((cover * (kMask - sa) + 255) >> 8);
  p[kR] = value_type((p[kR] * sa + kMask) >> kShift);
  p[kG] = value_type((p[kG] * sa + kMask) >> kShift);
  p[kB] = value_type((p[kB] * sa + kMask) >> kShift);
  p[kA] = value_type((p[kA] * sa + kMask) >> kShift);
}

// Dca' = Sca.(1 - Da), Da' = Sa.(1 - Da)
void opSrcOut(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  srcTimesFactor(p, sr, sg, sb, sa, cover, kMask - p[kA]);
}

// Dca' = Dca.(1 - Sa), Da' = Da.(1 - Sa). The rounding term is 8 (the shift
// count), not 255, as in the original 8-bit formula: results may be one
// lower than with the usual rounding.
void opDstOut(value_type* p, unsigned, unsigned, unsigned, unsigned sa, unsigned cover) {
  if (cover < 255) sa = (sa * cover + 255) >> 8;
  sa = kMask - sa;
  p[kR] = value_type((p[kR] * sa + kShift) >> kShift);
  p[kG] = value_type((p[kG] * sa + kShift) >> kShift);
  p[kB] = value_type((p[kB] * sa + kShift) >> kShift);
  p[kA] = value_type((p[kA] * sa + kShift) >> kShift);
}

// Dca' = Sca.Da + Dca.(1 - Sa), Da' = Da
void opSrcAtop(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  scaleByCover(sr, sg, sb, sa, cover);
  const calc_type da = p[kA];
  const calc_type s1a = kMask - sa;
  p[kR] = value_type((sr * da + p[kR] * s1a + kMask) >> kShift);
  p[kG] = value_type((sg * da + p[kG] * s1a + kMask) >> kShift);
  p[kB] = value_type((sb * da + p[kB] * s1a + kMask) >> kShift);
}

// Dca' = Dca.Sa + Sca.(1 - Da), Da' = Sa
void opDstAtop(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  const calc_type d1a = kMask - p[kA];
  if (cover < 255) {
    const unsigned alpha = 255 - cover;
    sr = (p[kR] * sa + sr * d1a + kMask) >> kShift;
    sg = (p[kG] * sa + sg * d1a + kMask) >> kShift;
    sb = (p[kB] * sa + sb * d1a + kMask) >> kShift;
    p[kR] = value_type(((p[kR] * alpha + 255) >> 8) + ((sr * cover + 255) >> 8));
    p[kG] = value_type(((p[kG] * alpha + 255) >> 8) + ((sg * cover + 255) >> 8));
    p[kB] = value_type(((p[kB] * alpha + 255) >> 8) + ((sb * cover + 255) >> 8));
    p[kA] = value_type(((p[kA] * alpha + 255) >> 8) + ((sa * cover + 255) >> 8));
  } else {
    p[kR] = value_type((p[kR] * sa + sr * d1a + kMask) >> kShift);
    p[kG] = value_type((p[kG] * sa + sg * d1a + kMask) >> kShift);
    p[kB] = value_type((p[kB] * sa + sb * d1a + kMask) >> kShift);
    p[kA] = value_type(sa);
  }
}

// Dca' = Sca.(1 - Da) + Dca.(1 - Sa), Da' = Sa + Da - 2.Sa.Da
void opXor(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  scaleByCover(sr, sg, sb, sa, cover);
  const calc_type s1a = kMask - sa;
  const calc_type d1a = kMask - p[kA];
  p[kR] = value_type((p[kR] * s1a + sr * d1a + kMask) >> kShift);
  p[kG] = value_type((p[kG] * s1a + sg * d1a + kMask) >> kShift);
  p[kB] = value_type((p[kB] * s1a + sb * d1a + kMask) >> kShift);
  p[kA] = value_type(sa + p[kA] - ((sa * p[kA] + kMask / 2) >> (kShift - 1)));
}

// Dca' = Sca + Dca, Da' = Sa + Da, saturating
void opPlus(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  scaleByCover(sr, sg, sb, sa, cover);
  const calc_type dr = p[kR] + sr;
  const calc_type dg = p[kG] + sg;
  const calc_type db = p[kB] + sb;
  const calc_type da = p[kA] + sa;
  p[kR] = (dr > kMask) ? value_type(kMask) : value_type(dr);
  p[kG] = (dg > kMask) ? value_type(kMask) : value_type(dg);
  p[kB] = (db > kMask) ? value_type(kMask) : value_type(db);
  p[kA] = (da > kMask) ? value_type(kMask) : value_type(da);
}

// Dca' = Dca - Sca (floored at 0), Da' = 1 - (1 - Sa).(1 - Da)
void opMinus(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover, [](calc_type s, calc_type d, calc_type, calc_type) {
    const calc_type v = d - s;
    return v > kMask ? calc_type(0) : v;
  });
}

// Dca' = Sca.Dca + Sca.(1 - Da) + Dca.(1 - Sa)
void opMultiply(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover, [](calc_type s, calc_type d, calc_type sa, calc_type da) {
    return (s * d + s * (kMask - da) + d * (kMask - sa) + kMask) >> kShift;
  });
}

// Dca' = Sca + Dca - Sca.Dca
void opScreen(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover,
            [](calc_type s, calc_type d, calc_type, calc_type) { return s + d - ((s * d + kMask) >> kShift); });
}

// Overlay and hard light share one formula and differ in the test (overlay
// 2.Dca < Da, hard light 2.Sca < Sa):
//   test true:  Dca' = 2.Sca.Dca + Sca.(1 - Da) + Dca.(1 - Sa)
//   otherwise:  Dca' = Sa.Da - 2.(Da - Dca).(Sa - Sca) + Sca.(1 - Da) + Dca.(1 - Sa)
// The rounding term is added in the second branch only.
template <bool HardLight>
void opLight(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable<true>(p, sr, sg, sb, sa, cover, [](calc_type s, calc_type d, calc_type sa, calc_type da) {
    const calc_type s1a = kMask - sa;
    const calc_type d1a = kMask - da;
    const bool low = HardLight ? 2 * s < sa : 2 * d < da;
    return (low ? 2 * s * d + s * d1a + d * s1a : sa * da - 2 * (da - d) * (sa - s) + s * d1a + d * s1a + kMask) >>
           kShift;
  });
}

// Darken / lighten: Dca' = min|max(Sca.Da, Dca.Sa) + Sca.(1 - Da) + Dca.(1 - Sa)
template <bool Lighten>
void opDarkenLighten(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover, [](calc_type s, calc_type d, calc_type sa, calc_type da) {
    const calc_type a = s * da, b = d * sa;
    return ((Lighten ? std::max(a, b) : std::min(a, b)) + s * (kMask - da) + d * (kMask - sa) + kMask) >> kShift;
  });
}

// Colour dodge:
//   Sca.Da + Dca.Sa >= Sa.Da:  Dca' = Sa.Da + Sca.(1 - Da) + Dca.(1 - Sa)
//   otherwise:                 Dca' = Dca.Sa / (1 - Sca/Sa) + Sca.(1 - Da) + Dca.(1 - Sa)
// Sa = 0 always takes the first branch, and the divisor 255 - (Sca << 8) / Sa
// cannot be 0 (it is 0 only for Sca/Sa in [255/256, 1), which no pair of
// 8-bit integers hits), so neither division can fault.
void opColorDodge(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover, [](calc_type us, calc_type ud, calc_type usa, calc_type uda) {
    const long_type s = long_type(us), d = long_type(ud), sa = long_type(usa), da = long_type(uda);
    const long_type s1a = long_type(kMask) - sa, d1a = long_type(kMask) - da;
    if (s * da + d * sa >= sa * da) return (sa * da + s * d1a + d * s1a + long_type(kMask)) >> kShift;
    return d * sa / (long_type(kMask) - (s << kShift) / sa) + ((s * d1a + d * s1a + long_type(kMask)) >> kShift);
  });
}

// Colour burn:
//   Sca.Da + Dca.Sa <= Sa.Da:  Dca' = Sca.(1 - Da) + Dca.(1 - Sa)
//   otherwise:                 Dca' = Sa.(Sca.Da + Dca.Sa - Sa.Da)/Sca + Sca.(1 - Da) + Dca.(1 - Sa)
// The second branch divides by Sca. With a premultiplied destination it is
// never reached with Sca = 0, but a plain-alpha destination (Dca > Da) gets
// there; such a channel takes the first branch instead of faulting.
void opColorBurn(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable<true>(p, sr, sg, sb, sa, cover, [](calc_type us, calc_type ud, calc_type usa, calc_type uda) {
    const long_type s = long_type(us), d = long_type(ud), sa = long_type(usa), da = long_type(uda);
    const long_type s1a = long_type(kMask) - sa, d1a = long_type(kMask) - da;
    const long_type sum = s * da + d * sa - sa * da;
    if (sum <= 0 || s == 0) return (s * d1a + d * s1a) >> kShift;
    return (sa * sum / s + s * d1a + d * s1a + long_type(kMask)) >> kShift;
  });
}

// Soft light, in doubles (0..1):
//   2.Sca < Sa:   Dca' = Dca.(Sa + (1 - Dca/Da).(2.Sca - Sa)) + Sca.(1 - Da) + Dca.(1 - Sa)
//   8.Dca <= Da:  Dca' = Dca.(Sa + (1 - Dca/Da).(2.Sca - Sa).(3 - 8.Dca/Da)) + Sca.(1 - Da) + Dca.(1 - Sa)
//   otherwise:    Dca' = (Dca.Sa + ((Dca/Da)^0.5.Da - Dca).(2.Sca - Sa)) + Sca.(1 - Da) + Dca.(1 - Sa)
// The source is scaled by cover exactly (s * cover / 255^2); Da = 0 counts as
// 1/255. Results are rounded to the nearest integer; a negative result (only
// possible with inconsistent non-premultiplied inputs) becomes 0 instead of
// an undefined conversion.
AGG_INLINE double softChannel(double s, double d, double sa, double da) {
  if (2 * s < sa) return d * (sa + (1 - d / da) * (2 * s - sa)) + s * (1 - da) + d * (1 - sa);
  if (8 * d <= da) return d * (sa + (1 - d / da) * (2 * s - sa) * (3 - 8 * d / da)) + s * (1 - da) + d * (1 - sa);
  return (d * sa + (std::sqrt(d / da) * da - d) * (2 * s - sa)) + s * (1 - da) + d * (1 - sa);
}

AGG_INLINE value_type roundUnit(double v) {
  const double x = v * double(kMask) + 0.5;
  if (!(x > 0.0)) return 0;
  return value_type(unsigned(std::min(x, 4294967295.0)));
}

void opSoftLight(value_type* p, unsigned r, unsigned g, unsigned b, unsigned a, unsigned cover) {
  const double sr = double(r * cover) / (kMask * kMask);
  const double sg = double(g * cover) / (kMask * kMask);
  const double sb = double(b * cover) / (kMask * kMask);
  const double sa = double(a * cover) / (kMask * kMask);
  if (sa > 0) {
    const double dr = double(p[kR]) / kMask;
    const double dg = double(p[kG]) / kMask;
    const double db = double(p[kB]) / kMask;
    const double da = double(p[kA] ? p[kA] : 1) / kMask;
    if (cover < 255) a = (a * cover + 255) >> 8;
    p[kR] = roundUnit(softChannel(sr, dr, sa, da));
    p[kG] = roundUnit(softChannel(sg, dg, sa, da));
    p[kB] = roundUnit(softChannel(sb, db, sa, da));
    p[kA] = unionAlpha(a, p[kA]);
  }
}

// Dca' = Sca + Dca - 2.min(Sca.Da, Dca.Sa)
void opDifference(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover, [](calc_type s, calc_type d, calc_type sa, calc_type da) {
    return s + d - ((2 * std::min(s * da, d * sa) + kMask) >> kShift);
  });
}

// Dca' = (Sca.Da + Dca.Sa - 2.Sca.Dca) + Sca.(1 - Da) + Dca.(1 - Sa)
void opExclusion(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  separable(p, sr, sg, sb, sa, cover, [](calc_type s, calc_type d, calc_type sa, calc_type da) {
    return (s * da + d * sa - 2 * s * d + s * (kMask - da) + d * (kMask - sa) + kMask) >> kShift;
  });
}

// Contrast: each colour channel is pushed away from Da/2 by the source's
// distance from Sa/2, clamped to 0..Da; the alpha stays.
AGG_INLINE value_type contrastChannel(long_type d, long_type d2a, long_type s, long_type s2a, long_type da) {
  long_type v = (((d - d2a) * long_type((s - s2a) * 2 + long_type(kMask))) >> kShift) + d2a;
  v = v < 0 ? 0 : v;
  return value_type(v > da ? da : v);
}

void opContrast(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  scaleByCover(sr, sg, sb, sa, cover);
  const long_type da = p[kA];
  const long_type d2a = da >> 1;
  const long_type s2a = long_type(sa >> 1);
  p[kR] = contrastChannel(p[kR], d2a, long_type(sr), s2a, da);
  p[kG] = contrastChannel(p[kG], d2a, long_type(sg), s2a, da);
  p[kB] = contrastChannel(p[kB], d2a, long_type(sb), s2a, da);
}

// Invert:     Dca' = (Da - Dca).Sa + Dca.(1 - Sa) (the source colour is unused)
// Invert-rgb: Dca' = (Da - Dca).Sca + Dca.(1 - Sa)
// Both leave the pixel alone when the covered source alpha is 0.
template <bool PerChannel>
void opInvert(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover) {
  scaleByCover(sr, sg, sb, sa, cover);
  if (!sa) return;
  const calc_type da = p[kA];
  const calc_type s1a = kMask - sa;
  auto channel = [da, s1a](calc_type d, calc_type m) {
    return value_type((((da - d) * m + kMask) >> kShift) + ((d * s1a + kMask) >> kShift));
  };
  p[kR] = channel(p[kR], PerChannel ? sr : sa);
  p[kG] = channel(p[kG], PerChannel ? sg : sa);
  p[kB] = channel(p[kB], PerChannel ? sb : sa);
  p[kA] = unionAlpha(sa, da);
}

}  // namespace

const CompOpFunc kCompOpTable[kCompOpCount] = {
    opClear,
    opSrc,
    opDst,
    opSrcOver,
    opDstOver,
    opSrcIn,
    opDstIn,
    opSrcOut,
    opDstOut,
    opSrcAtop,
    opDstAtop,
    opXor,
    opPlus,
    opMinus,
    opMultiply,
    opScreen,
    opLight<false>,
    opDarkenLighten<false>,
    opDarkenLighten<true>,
    opColorDodge,
    opColorBurn,
    opLight<true>,
    opSoftLight,
    opDifference,
    opExclusion,
    opContrast,
    opInvert<false>,
    opInvert<true>,
};

}  // namespace Gui::Blend
