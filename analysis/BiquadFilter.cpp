/*
 * Derives second-order filter coefficients from the stored settings and runs two channels through
 * them. The setters end in design(), which computes in double precision, divides by a0 and leaves
 * five floats that process() reads for both channels. Until a first design has run those floats
 * are zero, so a setter or design() has to come before process(). A redesign leaves the sample
 * history alone, so settings can change between blocks without restarting the filter; reset()
 * clears the history and keeps the coefficients.
 */
#include "analysis/BiquadFilter.h"

#include <cmath>

void CBiquadFilter::setSampleRate(int32_t hz) {
  if (hz > 0) sampleRate_ = static_cast<float>(hz);
  design();
}

void CBiquadFilter::setType(int32_t type) {
  type_ = type;
  design();
}

void CBiquadFilter::setFrequency(float hz) {
  if (!(hz >= 1.0f)) {
    frequency_ = 1.0f;  // also catches NaN
  } else {
    // The limit uses the rate held at this moment and is not applied again when the rate changes,
    // so set the sample rate before the frequency.
    const float half = sampleRate_ / 2.0f;
    frequency_ = hz < half ? hz : half;
  }
  design();
}

void CBiquadFilter::setWidth(float width) {
  width_ = width;
  design();
}

void CBiquadFilter::setGain(float db) {
  gain_ = db;
  design();
}

void CBiquadFilter::setBandwidthMode(bool on) {
  bandwidthMode_ = on;
  design();
}

void CBiquadFilter::reset() {
  left_ = State();
  right_ = State();
}

void CBiquadFilter::design() {
  const Settings settings{sampleRate_, frequency_, width_, gain_, type_, bandwidthMode_};
  // designed_ starts with a rate of 0, which sampleRate_ cannot hold, so the first call does
  // design. A NaN setting never compares equal and is designed again on each call.
  if (settings == designed_) return;
  designed_ = settings;
  const double pi = 3.141592653589793;
  double f = frequency_;
  // This range applies to the formulas alone; frequency() still reports the stored value.
  if (!(f > 5.0)) f = 5.0;
  if (f > 22000.0) f = 22000.0;
  const double fs = sampleRate_;
  const double w0 = 2.0 * pi * f / fs;
  const double s = std::sin(w0);
  const double c = std::cos(w0);
  const double width = width_;
  // 0.3466 is ln(2) / 2, which turns a width in octaves into the cookbook's alpha. Otherwise the
  // width is a Q: 0.5 at s = 1 gives alpha = 1.
  const double alpha = bandwidthMode_ ? s * std::sinh(0.34657359027997264 * width * w0 / s) : s / (2.0 * width);
  double A = 1.0, beta = 0.0;
  if (type_ == kPeaking || type_ == kLowShelf || type_ == kHighShelf) {
    // A is the square root of the linear gain, as the formulas apply it twice: +12 dB gives A =
    // 1.995 and a peak of A * A = 3.98. The shelves take their slope from beta, so the bandwidth
    // switch does not affect them.
    A = std::pow(10.0, gain_ / 40.0);
    if (type_ != kPeaking) beta = std::sqrt(A) * s / width;
  }

  double b0, b1, b2, a0, a1, a2;
  switch (type_) {
    case kLowPass:
      // At 44100 Hz, a frequency of 11025 Hz and a Q of 0.5 give c = 0 and alpha = 1, so b is 0.5,
      // 1, 0.5 and a0 is 2. After the division b is 0.25, 0.5, 0.25, which sums to a gain of 1 at
      // DC.
      b0 = (1 - c) / 2;
      b1 = 1 - c;
      b2 = (1 - c) / 2;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      break;
    case kHighPass:
      b0 = (1 + c) / 2;
      b1 = -(1 + c);
      b2 = (1 + c) / 2;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      break;
    case kBandPassSkirt:
      b0 = s / 2;
      b1 = 0;
      b2 = -s / 2;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      break;
    case kBandPassPeak:
      b0 = alpha;
      b1 = 0;
      b2 = -alpha;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      break;
    case kNotch:
      b0 = 1;
      b1 = -2 * c;
      b2 = 1;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      break;
    case kAllPass:
      b0 = 1 - alpha;
      b1 = -2 * c;
      b2 = 1 + alpha;
      a0 = 1 + alpha;
      a1 = -2 * c;
      a2 = 1 - alpha;
      break;
    case kPeaking:
      b0 = 1 + alpha * A;
      b1 = -2 * c;
      b2 = 1 - alpha * A;
      a0 = 1 + alpha / A;
      a1 = -2 * c;
      a2 = 1 - alpha / A;
      break;
    case kLowShelf:
      b0 = A * ((A + 1) - (A - 1) * c + beta);
      b1 = 2 * A * ((A - 1) - (A + 1) * c);
      b2 = A * ((A + 1) - (A - 1) * c - beta);
      a0 = (A + 1) + (A - 1) * c + beta;
      a1 = -2 * ((A - 1) + (A + 1) * c);
      a2 = (A + 1) + (A - 1) * c - beta;
      break;
    case kHighShelf:
      b0 = A * ((A + 1) + (A - 1) * c + beta);
      b1 = -2 * A * ((A - 1) + (A + 1) * c);
      b2 = A * ((A + 1) + (A - 1) * c - beta);
      a0 = (A + 1) - (A - 1) * c + beta;
      a1 = 2 * ((A - 1) - (A + 1) * c);
      a2 = (A + 1) - (A - 1) * c - beta;
      break;
    default:
      // No formula for other types: pass the signal through.
      b0 = 1;
      b1 = b2 = a1 = a2 = 0;
      a0 = 1;
      break;
  }

  const float nb0 = static_cast<float>(b0 / a0), nb1 = static_cast<float>(b1 / a0), nb2 = static_cast<float>(b2 / a0),
              na1 = static_cast<float>(a1 / a0), na2 = static_cast<float>(a2 / a0);
  // A width of 0 or an extreme rate can make the formulas divide by zero;
  // such coefficients would fill the state with NaN for good, so the
  // filter passes the signal through instead.
  if (!std::isfinite(nb0) || !std::isfinite(nb1) || !std::isfinite(nb2) || !std::isfinite(na1) || !std::isfinite(na2)) {
    b0_ = 1.0f;
    b1_ = b2_ = a1_ = a2_ = 0.0f;
    return;
  }
  b0_ = nb0;
  b1_ = nb1;
  b2_ = nb2;
  a1_ = na1;
  a2_ = na2;
}

void CBiquadFilter::process(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                            uint32_t frames) {
  const float b0 = b0_, b1 = b1_, b2 = b2_, a1 = a1_, a2 = a2_;
  State l = left_, r = right_;
  for (uint32_t i = 0; i < frames; ++i) {
    // Both inputs are read before either output is written, which is what makes in-place
    // processing work.
    const float xl = inLeft[i];
    const float xr = inRight[i];
    float yl = ((b0 * xl + b1 * l.x1) + b2 * l.x2) - a1 * l.y1 - a2 * l.y2;
    // The tiny offset keeps the decaying feedback from sinking into denormal floats, which are
    // slow on many processors, once the input falls silent.
    yl = static_cast<float>(static_cast<double>(yl) + 1e-19);
    l.x2 = l.x1;
    l.x1 = xl;
    l.y2 = l.y1;
    l.y1 = yl;
    float yr = ((b0 * xr + b1 * r.x1) + b2 * r.x2) - a1 * r.y1 - a2 * r.y2;
    yr = static_cast<float>(static_cast<double>(yr) + 1e-19);
    r.x2 = r.x1;
    r.x1 = xr;
    r.y2 = r.y1;
    r.y1 = yr;
    outLeft[i] = yl;
    outRight[i] = yr;
  }
  left_ = l;
  right_ = r;
}
