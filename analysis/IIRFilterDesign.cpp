/*
 * Turns a filter description (band type, order, frequency, bandwidth, gain) into digital
 * second-order sections. getCoefficients() drives the work: getPolesAndZeros() designs an analog
 * prototype with its edge at 1 rad/s, transforms it to the wanted band and maps it into the
 * z-plane, then the roots are multiplied out in pairs and each section is scaled to a known gain
 * at one reference frequency. Most setters just store a checked value; the prototype picks up
 * order and gain when the poles are next computed. Root order matters throughout, because each
 * section is built from two neighbouring entries.
 */
#include "analysis/IIRFilterDesign.h"

#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kInf = std::numeric_limits<double>::infinity();
// 10^(3.0103 / 10) - 1: puts the Butterworth design frequency at -3.01 dB.
constexpr double kHalfPowerEpsilonSquared = 0.9999999999999998;

ComplexValue Add(ComplexValue a, ComplexValue b) { return {a.re + b.re, a.im + b.im}; }
ComplexValue Sub(ComplexValue a, ComplexValue b) { return {a.re - b.re, a.im - b.im}; }
ComplexValue Mul(ComplexValue a, ComplexValue b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
ComplexValue Scale(ComplexValue a, double s) { return {a.re * s, a.im * s}; }
ComplexValue Conj(ComplexValue a) { return {a.re, -a.im}; }
// Dividing by zero or by an infinite value yields NaN here, so zeros at infinity have to be tested
// with isInfinite() before they reach this function.
ComplexValue Div(ComplexValue a, ComplexValue b) {
  const double d = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
ComplexValue Div(double a, ComplexValue b) { return Div(ComplexValue(a, 0.0), b); }
// Principal square root in polar form.
ComplexValue Sqrt(ComplexValue a) {
  if (a.re == 0.0 && a.im == 0.0) return {0.0, 0.0};
  const double r = std::sqrt(std::sqrt(a.re * a.re + a.im * a.im));
  const double t = 0.5 * std::atan2(a.im, a.re);
  return {r * std::cos(t), r * std::sin(t)};
}
// Half the sum of e^(u + j theta) and e^(-u - j theta), rotated by 90 degrees:
// -sinh(u) sin(theta) + j cosh(u) cos(theta).
ComplexValue RotatedHalfSum(double u, double theta) {
  const ComplexValue s = Scale(Add(ComplexExp(u, theta), ComplexExp(-u, -theta)), 0.5);
  return {-s.im, s.re};
}
double Asinh(double x) { return std::log(x + std::sqrt(x * x + 1.0)); }
// Angle of the k-th pole, measured from the imaginary axis. For k below the number of pairs it
// lies between 0 and 90 degrees, so -sin and cos give a stable pole; order 2 has one pair at 45
// degrees.
double Theta(int k, int n) { return (2.0 * k + 1.0) * kPi / (2.0 * n); }

// Butterworth poles on a circle of the given radius; zeros at infinity.
void DesignAnalogLowPass(CAnalogPrototype& p) {
  // All the prototype designs share one layout: entries 0 to pairs - 1 hold one root of each
  // conjugate pair, and an odd order adds its real root at index pairs. An infinite real part
  // marks a zero at infinity, and such zeros are left out of zeroCount.
  const int n = p.order;
  const double r = std::pow(kHalfPowerEpsilonSquared, -1.0 / n);
  for (int k = 0; k < p.pairs; ++k) {
    const double t = Theta(k, n);
    p.poles[k] = {-r * std::sin(t), r * std::cos(t)};
    p.zeros[k] = {kInf, 0.0};
  }
  if (p.odd) {
    p.poles[p.pairs] = {-r, 0.0};
    p.zeros[p.pairs] = {kInf, 0.0};
  }
  p.poleCount = n;
  p.zeroCount = 0;
}

void DesignChebyshev1(CAnalogPrototype& p) {
  const int n = p.order;
  const double g = std::pow(10.0, -p.passbandAttenuation / 20.0);
  // eps is the ripple factor, and v sets the ellipse the poles lie on, with half-axes sinh(v) and
  // cosh(v). For 1 dB and order 2, eps is 0.509, v is 0.714 and the pole is -0.549 + j 0.895. The
  // attenuation must stay above 0, or 1 / eps is undefined.
  const double eps = std::sqrt(1.0 / (g * g) - 1.0);
  const double v = Asinh(1.0 / eps) / n;
  for (int k = 0; k < p.pairs; ++k) {
    p.poles[k] = RotatedHalfSum(v, Theta(k, n));
    p.zeros[k] = {kInf, 0.0};
  }
  if (p.odd) {
    p.poles[p.pairs] = {-std::sinh(v), 0.0};
    p.zeros[p.pairs] = {kInf, 0.0};
  }
  p.poleCount = n;
  p.zeroCount = 0;
}

void DesignChebyshev2(CAnalogPrototype& p) {
  const int n = p.order;
  const double epsS = std::sqrt(std::pow(10.0, p.stopbandAttenuation / 10.0) - 1.0);
  const double v = Asinh(epsS) / n;
  const double q = epsS / kHalfPowerEpsilonSquared;
  // Moves the design so that -3.01 dB, not the stopband edge, falls at 1 rad/s. With 40 dB and
  // order 4, q is about 100 and w is 2.01, so the stopband starts at about twice the cutoff. Below
  // about 3.01 dB of attenuation q is under 1, where acosh has no real value, and w stays 1.
  const double w = q >= 1.0 ? std::cosh(std::acosh(q) / n) : 1.0;
  for (int k = 0; k < p.pairs; ++k) {
    const double t = Theta(k, n);
    p.zeros[k] = {0.0, -w / std::cos(t)};
    p.poles[k] = Div(w, ComplexValue(-std::sinh(v) * std::sin(t), std::cosh(v) * std::cos(t)));
  }
  if (p.odd) {
    p.poles[p.pairs] = {-w / std::sinh(v), 0.0};
    p.zeros[p.pairs] = {kInf, 0.0};
  }
  p.poleCount = n;
  p.zeroCount = p.odd ? n - 1 : n;
}

void SetShelfCounts(CAnalogPrototype& p) {
  // A flat shelf counts no roots, since its poles and zeros cancel.
  const bool flat = std::fabs(p.shelfGain - p.referenceGain) < 0.001;
  p.poleCount = flat ? 0 : p.order;
  p.zeroCount = flat ? 0 : p.order;
}

// Poles equal to zeros: a unit transfer function. Used where the shelf gain
// equals the reference gain and the shelf formulas would divide 0 by 0.
void DesignUnitShelf(CAnalogPrototype& p) {
  DesignAnalogLowPass(p);
  // The later band transformations treat equal poles and zeros alike, so they still cancel in the
  // finished filter.
  for (int k = 0; k < p.pairs + p.odd; ++k) p.zeros[k] = p.poles[k];
  SetShelfCounts(p);
}

void DesignButterworthShelf(CAnalogPrototype& p) {
  const int n = p.order;
  const double g0 = std::pow(10.0, p.referenceGain / 20.0);
  const double g = std::pow(10.0, p.shelfGain / 20.0);
  // The gain at 1 rad/s is the geometric mean, half the shelf's dB. For +12 dB over 0 dB at order
  // 2, g is 3.98, gb and eps are 1.995, the poles have radius 0.708 and the zeros 1.413; (1.413 /
  // 0.708)^2 gives back 3.98 at DC. For a cut both differences under the root are negative, so
  // their ratio stays positive.
  const double gb = std::sqrt(g0 * g);
  const double eps = std::sqrt((g * g - gb * gb) / (gb * gb - g0 * g0));
  const double beta = std::pow(eps, -1.0 / n);
  const double zeroScale = std::pow(g, 1.0 / n) / std::pow(g0, 1.0 / n);
  for (int k = 0; k < p.pairs; ++k) {
    const double t = Theta(k, n);
    const ComplexValue unit(-std::sin(t), std::cos(t));
    p.poles[k] = Scale(unit, beta);
    p.zeros[k] = Scale(unit, zeroScale * beta);
  }
  if (p.odd) {
    p.poles[p.pairs] = {-beta, 0.0};
    p.zeros[p.pairs] = {-zeroScale * beta, 0.0};
  }
  SetShelfCounts(p);
}

void DesignChebyshev1Shelf(CAnalogPrototype& p) {
  const int n = p.order;
  const double g0 = std::pow(10.0, p.referenceGain / 20.0);
  const double g = std::pow(10.0, p.shelfGain / 20.0);
  const double gb = std::pow(10.0, (p.referenceGain + p.typeIBandEdgeShare * p.shelfGain) / 20.0);
  const double e = std::sqrt((g * g - gb * gb) / (gb * gb - g0 * g0));
  const double up = std::log(std::pow(1.0 / e + std::sqrt(1.0 + 1.0 / (e * e)), 1.0 / n));
  const double uz = std::log(std::pow(gb * std::sqrt(1.0 + 1.0 / (e * e)) + g / e, 1.0 / n) / std::pow(g0, 1.0 / n));
  // x is the Chebyshev polynomial's value where the gain reaches half the shelf's dB, and w is the
  // frequency at which that happens. Dividing the roots by w puts this point at 1 rad/s, matching
  // the Butterworth shelf. The guard keeps acosh within its domain.
  const double x = std::sqrt((g * g - g * g0) / (g * g0 - g0 * g0)) / e;
  const double w = x >= 1.0 ? std::cosh(std::acosh(x) / n) : 1.0;
  for (int k = 0; k < p.pairs; ++k) {
    const double t = Theta(k, n);
    p.zeros[k] = Scale(RotatedHalfSum(uz, t), 1.0 / w);
    p.poles[k] = Scale(RotatedHalfSum(up, t), 1.0 / w);
  }
  if (p.odd) {
    p.zeros[p.pairs] = {-std::sinh(uz) / w, 0.0};
    p.poles[p.pairs] = {-std::sinh(up) / w, 0.0};
  }
  SetShelfCounts(p);
}

void DesignChebyshev2Shelf(CAnalogPrototype& p) {
  const int n = p.order;
  const double g0 = std::pow(10.0, p.referenceGain / 20.0);
  const double g = std::pow(10.0, p.shelfGain / 20.0);
  const double gs = std::pow(10.0, (p.referenceGain + p.typeIIBandEdgeShare * p.shelfGain) / 20.0);
  const double e = std::sqrt((g * g - gs * gs) / (gs * gs - g0 * g0));
  const double up = std::log(std::pow(std::sqrt(e * e + 1.0) + e, 1.0 / n));
  const double uz = std::log(std::pow(gs * std::sqrt(e * e + 1.0) + g0 * e, 1.0 / n) / std::pow(g, 1.0 / n));
  const double x = e / std::sqrt((g * g - g * g0) / (g * g0 - g0 * g0));
  const double w = x >= 1.0 ? std::cosh(std::acosh(x) / n) : 1.0;
  for (int k = 0; k < p.pairs; ++k) {
    const double t = Theta(k, n);
    p.zeros[k] = Div(w, RotatedHalfSum(uz, t));
    p.poles[k] = Div(w, RotatedHalfSum(up, t));
  }
  if (p.odd) {
    p.zeros[p.pairs] = {-w / std::sinh(uz), 0.0};
    p.poles[p.pairs] = {-w / std::sinh(up), 0.0};
  }
  SetShelfCounts(p);
}

ComplexValue Bilinear(ComplexValue s, double fs) {
  // z = (1 + s / 2fs) / (1 - s / 2fs): s = 0 lands on z = 1, and the left half-plane lands inside
  // the unit circle, so stable poles stay stable.
  const ComplexValue h = Scale(s, 1.0 / (2.0 * fs));
  return Div(ComplexValue(1.0 + h.re, h.im), ComplexValue(1.0 - h.re, -h.im));
}

// Puts each conjugate pair of a band transformation into adjacent entries.
void SwapBandPairs(ComplexValue* list, int n, const bool* keep) {
  // The two prototype roots of pair j fill entries 4j to 4j + 3 as first+, first-, second+,
  // second-; swapping the middle two puts the plus roots together and the minus roots together.
  // For order 3 the loop swaps entries 1 and 2 and leaves 4 and 5, which come from the single real
  // root and already belong together.
  for (int j = 0; 4 * j + 2 < 2 * n; ++j) {
    // keep is indexed by prototype root, so 2 * j is the first root of the pair.
    if (keep != nullptr && keep[2 * j]) continue;
    const ComplexValue t = list[4 * j + 1];
    list[4 * j + 1] = list[4 * j + 2];
    list[4 * j + 2] = t;
  }
}

bool IsBandType(int t) {
  return t == CIIRFilterDesign::kBandPass || t == CIIRFilterDesign::kBandStop || t == CIIRFilterDesign::kBandShelf;
}

}  // namespace

bool ComplexValue::isInfinite() const { return std::isinf(re) || std::isinf(im); }

ComplexValue ComplexExp(double re, double im) {
  const double m = std::exp(re);
  return {m * std::cos(im), m * std::sin(im)};
}

void DesignFilterLayout(CAnalogPrototype& p) {
  if (!p.dirty) return;
  // Family 2 means a shelf, unless the reference gain is minus infinity, which leaves an ordinary
  // low-pass. Kinds 2 and 3 select the Chebyshev types, any other kind Butterworth.
  const bool plain = p.family != 2 || std::isinf(p.referenceGain);
  const bool flatShelf = !plain && std::fabs(p.shelfGain - p.referenceGain) < 0.001;
  if (flatShelf) {
    DesignUnitShelf(p);
  } else if (p.kind == 2) {
    plain ? DesignChebyshev1(p) : DesignChebyshev1Shelf(p);
  } else if (p.kind == 3) {
    plain ? DesignChebyshev2(p) : DesignChebyshev2Shelf(p);
  } else {
    plain ? DesignAnalogLowPass(p) : DesignButterworthShelf(p);
  }
  p.dirty = false;
}

CIIRFilterDesign::CIIRFilterDesign() {
  updateBandEdges();
  prototype_.order = order_;
  prototype_.odd = order_ % 2;
  prototype_.pairs = (order_ - prototype_.odd) / 2;
  DesignFilterLayout(prototype_);
}

void CIIRFilterDesign::updateBandEdges() {
  // The edges lie symmetrically around the frequency on an octave scale: 1000 Hz with 2 octaves
  // gives 500 and 2000 Hz.
  lowerEdge_ = frequency_ / std::pow(2.0, bandwidth_ / 2.0);
  upperEdge_ = lowerEdge_ * std::pow(2.0, bandwidth_);
}

void CIIRFilterDesign::setSampleRate(double hz) {
  if (hz > 0.0 && std::isfinite(hz)) sampleRate_ = hz;
}

void CIIRFilterDesign::setFrequency(double hz) {
  // Written as a negated comparison so that NaN is rejected too; a rejected value leaves the
  // earlier setting and its edges in place.
  if (!(hz > 0.0) || !std::isfinite(hz)) return;
  frequency_ = hz;
  updateBandEdges();
}

void CIIRFilterDesign::setBandwidth(double octaves) {
  if (!(octaves > 0.0) || !std::isfinite(octaves)) return;
  bandwidth_ = octaves;
  updateBandEdges();
}

void CIIRFilterDesign::setGain(double db) {
  if (std::isfinite(db)) gain_ = db;
}

void CIIRFilterDesign::setOrder(int32_t order) {
  // The upper limit protects the fixed arrays that getPolesAndZeros() fills with one entry per
  // order.
  if (order > 0 && order <= CAnalogPrototype::kMaxOrder) order_ = order;
}

void CIIRFilterDesign::setPrototypeKind(int32_t kind) {
  if (kind < 1 || kind > 3) return;
  if (kind != prototype_.kind) {
    prototype_.kind = kind;
    prototype_.dirty = true;
  }
}

void CIIRFilterDesign::setBandType(int32_t type) {
  if (type >= kFlat && type <= kBandShelf) bandType_ = type;
}

void CIIRFilterDesign::setPassbandAttenuation(double db) {
  if (db > 0.0 && std::isfinite(db)) {
    prototype_.passbandAttenuation = db;
    prototype_.dirty = true;
  }
}

void CIIRFilterDesign::setStopbandAttenuation(double db) {
  if (db > 0.0 && std::isfinite(db)) {
    prototype_.stopbandAttenuation = db;
    prototype_.dirty = true;
  }
}

// A band transformation makes two roots of each prototype root, so a band-pass of order 3 has 6
// poles and needs 3 sections.
int32_t CIIRFilterDesign::digitalOrder() const { return IsBandType(bandType_) ? 2 * order_ : order_; }

int32_t CIIRFilterDesign::familyForBandType() const {
  return (bandType_ == kFlat || bandType_ == kLowShelf || bandType_ == kHighShelf || bandType_ == kBandShelf) ? 2 : 1;
}

void CIIRFilterDesign::getPolesAndZeros(ComplexValue* poles, ComplexValue* zeros) {
  // Both output arrays need room for this many entries.
  const int m = digitalOrder();
  const double fs = sampleRate_;
  prototype_.family = familyForBandType();
  // Forces a redesign on each call. The temporary change of kind further down relies on this, as
  // it does not set the flag itself.
  prototype_.dirty = true;

  double w = 0.0, wl = 0.0, wu = 0.0;
  if (IsBandType(bandType_)) {
    // The tangent below grows without bound at half the sample rate, so the upper edge stops just
    // short of it, and the lower edge stays below the upper so that the bandwidth cannot become 0.
    // At 44100 Hz, edges of 14142 and 28284 Hz become 14142 and about 22028 Hz. getCoefficients()
    // reads these limited edges to find the band centre.
    const double fu = std::fmin(upperEdge_, 0.4995 * fs);
    const double fl = std::fmin(lowerEdge_, 0.999 * fu);
    lastLower_ = fl;
    lastUpper_ = fu;
    wl = 2.0 * fs * std::tan(kPi * fl / fs);
    wu = 2.0 * fs * std::tan(kPi * fu / fs);
  } else {
    const double f = std::fmin(frequency_, 0.4995 * fs);
    // Prewarping cancels the frequency bending of the bilinear step, so the cutoff lands exactly.
    // At a quarter of the sample rate w is 2 * fs, and s = jw maps to z = j, again a quarter of
    // the rate.
    w = 2.0 * fs * std::tan(kPi * f / fs);
  }

  if (order_ > 0 && order_ != prototype_.order) {
    prototype_.order = order_;
    prototype_.odd = order_ % 2;
    prototype_.pairs = (order_ - prototype_.odd) / 2;
    prototype_.dirty = true;
  }
  if (gain_ != prototype_.shelfGain) {
    prototype_.shelfGain = gain_;
    prototype_.dirty = true;
  }
  // The pass and stop types have no floor gain, and minus infinity steers the design to the plain
  // formulas. The range test needs those types to stay contiguous in the enumeration.
  const double g0 = (bandType_ >= kLowPass && bandType_ <= kBandStop) ? -kInf : 0.0;
  if (g0 != prototype_.referenceGain) {
    prototype_.referenceGain = g0;
    prototype_.dirty = true;
  }

  // The high shelf mirrors the low-shelf prototype (poles and zeros swap
  // below), which also swaps the roles of the two Chebyshev kinds.
  const int kind = prototype_.kind;
  if (bandType_ == kHighShelf && (kind == 2 || kind == 3)) prototype_.kind = kind == 2 ? 3 : 2;
  DesignFilterLayout(prototype_);
  // The caller's kind is put back at once, because getCoefficients() chooses its target gain by
  // it.
  prototype_.kind = kind;

  const int n = prototype_.order;
  ComplexValue ap[CAnalogPrototype::kMaxOrder];
  ComplexValue az[CAnalogPrototype::kMaxOrder];
  // Expands the stored half into the full root list: conjugates side by side, the real root of an
  // odd order last.
  for (int k = 0; k < prototype_.pairs; ++k) {
    ap[2 * k] = prototype_.poles[k];
    ap[2 * k + 1] = Conj(prototype_.poles[k]);
    az[2 * k] = prototype_.zeros[k];
    az[2 * k + 1] = Conj(prototype_.zeros[k]);
  }
  if (prototype_.odd) {
    ap[n - 1] = prototype_.poles[prototype_.pairs];
    az[n - 1] = prototype_.zeros[prototype_.pairs];
  }

  switch (bandType_) {
    case kHighPass:
      for (int i = 0; i < n; ++i) {
        // s becomes w / s, which turns zeros at infinity into zeros at DC.
        poles[i] = Div(w, ap[i]);
        zeros[i] = az[i].isInfinite() ? ComplexValue(0.0, 0.0) : Div(w, az[i]);
      }
      break;
    case kHighShelf:
      for (int i = 0; i < n; ++i) {
        // The zeros of the low shelf serve as poles here and its poles as zeros. That inverts the
        // response, and scaling to unity at DC later leaves the boost or cut above the cutoff.
        poles[i] = az[i].isInfinite() ? az[i] : Scale(az[i], w);
        zeros[i] = ap[i].isInfinite() ? ap[i] : Scale(ap[i], w);
      }
      break;
    case kBandPass:
    case kBandShelf: {
      const double b = wu - wl;
      const ComplexValue w0sq(wl * wu, 0.0);
      for (int i = 0; i < n; ++i) {
        // Each prototype root p gives the two solutions of s^2 - p * b * s + w0^2 = 0.
        const ComplexValue a = Scale(ap[i], b / 2.0);
        const ComplexValue d = Sqrt(Sub(Mul(a, a), w0sq));
        poles[2 * i] = Add(a, d);
        poles[2 * i + 1] = Sub(a, d);
        if (az[i].isInfinite()) {
          // A zero at infinity splits into one at infinity and one at DC, which become z = -1 and
          // z = 1. After the swap a section holds two zeros of the same kind.
          zeros[2 * i] = {kInf, 0.0};
          zeros[2 * i + 1] = {0.0, 0.0};
        } else {
          const ComplexValue az2 = Scale(az[i], b / 2.0);
          const ComplexValue dz = Sqrt(Sub(Mul(az2, az2), w0sq));
          zeros[2 * i] = Add(az2, dz);
          zeros[2 * i + 1] = Sub(az2, dz);
        }
      }
      SwapBandPairs(poles, n, nullptr);
      SwapBandPairs(zeros, n, nullptr);
      break;
    }
    case kBandStop: {
      const double b = wu - wl;
      const double w0 = std::sqrt(wl * wu);
      const ComplexValue w0sq(wl * wu, 0.0);
      bool fromInfinity[CAnalogPrototype::kMaxOrder] = {};
      for (int i = 0; i < n; ++i) {
        // The inverse of the band-pass mapping: the solutions of s^2 - (b / p) * s + w0^2 = 0.
        const ComplexValue q = Div(b / 2.0, ap[i]);
        const ComplexValue d = Sqrt(Sub(Mul(q, q), w0sq));
        poles[2 * i] = Add(q, d);
        poles[2 * i + 1] = Sub(q, d);
        if (az[i].isInfinite()) {
          // These zeros sit at the band's centre and are already a conjugate pair, so the swap has
          // to leave them where they are.
          fromInfinity[i] = true;
          zeros[2 * i] = {0.0, w0};
          zeros[2 * i + 1] = {0.0, -w0};
        } else {
          const ComplexValue qz = Div(b / 2.0, az[i]);
          const ComplexValue dz = Sqrt(Sub(Mul(qz, qz), w0sq));
          zeros[2 * i] = Add(qz, dz);
          zeros[2 * i + 1] = Sub(qz, dz);
        }
      }
      SwapBandPairs(poles, n, nullptr);
      SwapBandPairs(zeros, n, fromInfinity);
      break;
    }
    default:  // low-pass, low shelf, flat: s -> s * W
      for (int i = 0; i < n; ++i) {
        poles[i] = Scale(ap[i], w);
        zeros[i] = az[i].isInfinite() ? az[i] : Scale(az[i], w);
      }
      break;
  }

  for (int i = 0; i < m; ++i) {
    poles[i] = Bilinear(poles[i], fs);
    // The bilinear limit for s at infinity is z = -1, the Nyquist frequency.
    zeros[i] = zeros[i].isInfinite() ? ComplexValue(-1.0, 0.0) : Bilinear(zeros[i], fs);
  }
}

void CIIRFilterDesign::getCoefficients(double* b0, double* b1, double* b2, double* a1, double* a2) {
  const int m = digitalOrder();
  const int sections = (m + 1) / 2;
  prototype_.family = familyForBandType();
  prototype_.dirty = true;

  const bool gainType = bandType_ == kLowShelf || bandType_ == kHighShelf || bandType_ == kBandShelf;
  // A filter without effect becomes one pass-through section. Entry 0 alone is written, so further
  // entries keep what the caller's arrays held before.
  if (bandType_ == kFlat || (gainType && std::fabs(gain_) <= 0.001)) {
    b0[0] = 1.0;
    b1[0] = b2[0] = a1[0] = a2[0] = 0.0;
    return;
  }

  ComplexValue poles[kMaxPoles];
  ComplexValue zeros[kMaxPoles];
  getPolesAndZeros(poles, zeros);

  for (int k = 0; k < m / 2; ++k) {
    const ComplexValue z1 = zeros[2 * k], z2 = zeros[2 * k + 1];
    const ComplexValue p1 = poles[2 * k], p2 = poles[2 * k + 1];
    b0[k] = 1.0;
    // Multiplies out (z - z1)(z - z2). Only the real part of the product is kept, which is exact
    // when the neighbours are conjugates or both real.
    b1[k] = -(z1.re + z2.re);
    b2[k] = z1.re * z2.re - z1.im * z2.im;
    a1[k] = -(p1.re + p2.re);
    a2[k] = p1.re * p2.re - p1.im * p2.im;
  }
  // An odd count leaves one real root, stored last, for a first-order section.
  if (m % 2) {
    const int s = sections - 1;
    b0[s] = 1.0;
    b1[s] = -zeros[m - 1].re;
    b2[s] = 0.0;
    a1[s] = -poles[m - 1].re;
    a2[s] = 0.0;
  }

  const double fs = sampleRate_;
  // The reference is a frequency where the gain is known: DC unless changed here, Nyquist for the
  // high-pass and the low shelf, whose unshaped side is at the top. The band-pass uses its warped
  // centre, where the tangent of half the angle is the geometric mean of the two edges' tangents.
  double omega = 0.0;
  if (bandType_ == kHighPass || bandType_ == kLowShelf) {
    omega = kPi;
  } else if (bandType_ == kBandPass) {
    const double wl = 2.0 * kPi * lastLower_ / fs;
    const double wu = 2.0 * kPi * lastUpper_ / fs;
    omega = 2.0 * std::atan(std::sqrt(std::tan(wl / 2.0) * std::tan(wu / 2.0)));
  }

  const int n = prototype_.order;
  const bool evenOrder = n % 2 == 0;
  double target = 1.0;
  // Even Chebyshev orders do not reach unity at the reference frequency, so the offset is shared
  // equally among the sections. For a shelf of +12 dB the whole cascade rests at 0.05 * 12 = 0.6
  // dB.
  if (prototype_.family == 2 && prototype_.kind == 3 && evenOrder) {
    target = std::pow(10.0, (1.0 - 0.95) * gain_ / (20.0 * sections));
  } else if (prototype_.family == 1 && prototype_.kind == 2 && evenOrder) {
    // The exponent is one over the number of sections. A low-pass of order 4 with 1 dB ripple has
    // 2 sections, each aiming at 0.891^0.5 = 0.944, and together they give -1 dB.
    const double e = IsBandType(bandType_) ? 1.0 / n : 2.0 / n;
    target = std::pow(std::pow(10.0, -prototype_.passbandAttenuation / 20.0), e);
  }

  const double c1 = 2.0 * std::cos(omega);
  const double c2 = 2.0 * std::cos(2.0 * omega);
  for (int s = 0; s < sections; ++s) {
    // |N| / |D| of the section at the reference frequency.
    double magnitude;
    if (omega == 0.0 || omega == kPi) {
      // At DC and Nyquist the magnitudes are plain sums: |N| = |b0 +- b1 + b2|,
      // |D| = |1 +- a1 + a2|. The expanded squares below cancel when the
      // poles sit next to z = 1 (a low cutoff at a high rate) and would
      // give a wrong, zero or undefined gain.
      const double sign = omega == 0.0 ? 1.0 : -1.0;
      const double num = std::fabs(b0[s] + sign * b1[s] + b2[s]);
      if (!(num > 0.0)) continue;  // a zero on the reference frequency: leave unscaled
      magnitude = num / std::fabs(1.0 + sign * a1[s] + a2[s]);
    } else {
      // Squared magnitudes of numerator and denominator at omega, expanded into cosines of omega
      // and 2 * omega; hence the square root of their ratio.
      const double num = ((b0[s] + b2[s]) * c1 + b1[s]) * b1[s] + (c2 * b2[s] + b0[s]) * b0[s] + b2[s] * b2[s];
      const double den = (c2 + a2[s]) * a2[s] + a1[s] * a1[s] + 1.0 + (a1[s] + a2[s] * a1[s]) * c1;
      if (!(num > 0.0)) continue;
      magnitude = std::sqrt(num / den);
    }
    // Scaling the numerator alone changes the level and leaves poles and zeros in place. Since b0
    // was 1, it ends up holding the section's gain.
    const double g = target / magnitude;
    b0[s] *= g;
    b1[s] *= g;
    b2[s] *= g;
  }
}
