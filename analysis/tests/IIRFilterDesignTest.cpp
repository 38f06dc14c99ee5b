/*
 * Checks the designer that turns an analog prototype into a cascade of digital second-order
 * sections. Make configures a designer, a test may then add gain or ripple, and Design copies the
 * coefficients into a Sections, whose response multiplies the sections into the gain of the whole
 * filter. The results are held against worked numbers, a second derivation of the Butterworth
 * low-pass, and the known shape of each filter family. Poles and zeros are also read directly, to
 * check pairing and stability. Settings must be complete before Design is called, because a
 * Sections is a snapshot.
 */
#include "analysis/IIRFilterDesign.h"

#include "analysis/tests/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace {

using testing_response::Db;
using testing_response::Section;

constexpr double kPi = 3.141592653589793;

// Five parallel arrays, one entry per section, with a0 taken as 1. Only the first count entries
// are meaningful: Design makes the arrays longer, while ReferenceButterworth makes them exactly
// that long.
struct Sections {
  std::vector<double> b0, b1, b2, a1, a2;
  int count = 0;
  // A cascade multiplies its sections' complex responses, starting from 1, so an empty cascade has
  // unit gain. w is in radians per sample, from 0 at DC to pi at half the sample rate.
  std::complex<double> response(double w) const {
    std::complex<double> h = 1.0;
    for (int s = 0; s < count; ++s) h *= Section(b0[s], b1[s], b2[s], a1[s], a2[s], w);
    return h;
  }
};

// Sizes the arrays for the largest design, since getCoefficients is given no length. The -99
// filling makes an entry that was not written stand out instead of passing for a plausible 0.
Sections Design(CIIRFilterDesign& d) {
  Sections s;
  s.count = d.sectionCount();
  const size_t n = CIIRFilterDesign::kMaxSections;
  s.b0.assign(n, -99);
  s.b1.assign(n, -99);
  s.b2.assign(n, -99);
  s.a1.assign(n, -99);
  s.a2.assign(n, -99);
  d.getCoefficients(s.b0.data(), s.b1.data(), s.b2.data(), s.a1.data(), s.a2.data());
  return s;
}

CIIRFilterDesign Make(int kind, int type, int order, double freq, double fs = 44100.0) {
  CIIRFilterDesign d;
  d.setSampleRate(fs);
  d.setPrototypeKind(kind);
  d.setOrder(order);
  d.setFrequency(freq);
  d.setBandType(type);
  return d;
}

// Converts Hz to radians per sample. The rate must be the one given to Make, or the response is
// read at the wrong frequency.
double W(double hz, double fs = 44100.0) { return 2.0 * kPi * hz / fs; }

TEST(IIRFilterDesign, ButterworthLowPassWorkedExamples) {
  struct Expected {
    double b0, b1, b2, a1, a2;
  };
  struct Case {
    int order;
    std::vector<Expected> sections;
  };
  // For order 1, K = tan(pi * 1000 / 44100) is about 0.07136, so b0 = K / (1 + K) = 0.0666 and a1
  // = (K - 1) / (K + 1) = -0.8668. The order of sections matters too: for order 4 the pair nearest
  // the unit circle, with a2 of 0.897, comes first.
  const Case cases[] = {
      {1, {{0.0666057802502, 0.0666057802502, 0.0, -0.8667884395, 0.0}}},
      {2, {{0.00460399847502, 0.00920799695004, 0.00460399847502, -1.79909640948, 0.817512403385}}},
      {4,
       {{0.0048051568048, 2 * 0.0048051568048, 0.0048051568048, -1.87770269722, 0.896923324435},
        {0.00447871986042, 2 * 0.00447871986042, 0.00447871986042, -1.75014150497, 0.768056384416}}},
  };
  for (const Case& c : cases) {
    CIIRFilterDesign d = Make(1, CIIRFilterDesign::kLowPass, c.order, 1000.0);
    const Sections s = Design(d);
    ASSERT_EQ(s.count, static_cast<int>(c.sections.size())) << c.order;
    for (int i = 0; i < s.count; ++i) {
      const Expected& e = c.sections[static_cast<size_t>(i)];
      EXPECT_NEAR(s.b0[i], e.b0, 1e-11) << "order " << c.order << " section " << i;
      EXPECT_NEAR(s.b1[i], e.b1, 1e-11);
      EXPECT_NEAR(s.b2[i], e.b2, 1e-11);
      EXPECT_NEAR(s.a1[i], e.a1, 1e-10);
      EXPECT_NEAR(s.a2[i], e.a2, 1e-11);
    }
  }
}

TEST(IIRFilterDesign, SectionsHaveUnitGainAtTheirReference) {
  for (int order = 1; order <= 8; ++order) {
    for (double f : {10.0, 1000.0, 15000.0}) {
      CIIRFilterDesign lp = Make(1, CIIRFilterDesign::kLowPass, order, f);
      const Sections l = Design(lp);
      // The gain is set through the expanded |N|^2 / |D|^2, which
      // cancels badly for very low cutoffs: 10 Hz ends within 2e-4.
      const double tolerance = f < 100.0 ? 2e-4 : 1e-9;
      // Sections are checked one by one, because two gain errors that cancel would go unnoticed in
      // the product. The low-pass reference is DC, the high-pass one further down is pi.
      for (int s = 0; s < l.count; ++s) {
        EXPECT_NEAR(std::abs(Section(l.b0[s], l.b1[s], l.b2[s], l.a1[s], l.a2[s], 0.0)), 1.0, tolerance);
      }
      // -3 dB at the design frequency.
      EXPECT_NEAR(Db(std::abs(l.response(W(f)))), -3.0103, 0.01) << order << " " << f;
      CIIRFilterDesign hp = Make(1, CIIRFilterDesign::kHighPass, order, f);
      const Sections h = Design(hp);
      // An odd order needs one more section for its single pole: order 3 gives 2, order 4 also
      // gives 2.
      ASSERT_EQ(h.count, (order + 1) / 2);
      for (int s = 0; s < h.count; ++s) {
        EXPECT_NEAR(std::abs(Section(h.b0[s], h.b1[s], h.b2[s], h.a1[s], h.a2[s], kPi)), 1.0, 1e-6);
      }
      EXPECT_NEAR(Db(std::abs(h.response(W(f)))), -3.0103, 0.01) << order << " " << f;
    }
  }
}

// Butterworth low-pass sections by the textbook route, independent of the
// pole placement above: bilinear transform with the cutoff pre-warped,
// K = tan(pi f / fs), pair k at theta = (2k + 1) pi / (2N):
//   a0 = 1 + 2 sin(theta) K + K^2, b0 = K^2 / a0, a1 = (2K^2 - 2) / a0,
//   a2 = (1 - 2 sin(theta) K + K^2) / a0; first order b0 = K / (1 + K),
//   a1 = (K - 1) / (K + 1).
Sections ReferenceButterworth(int order, double f, double fs) {
  Sections s;
  // The cap mirrors the designer's own limit. At 8000 Hz both 3999 and 22000 Hz become 3996 Hz;
  // without it 22000 Hz would give tan(2.75 pi) = -1, a negative K and no usable filter.
  const double k = std::tan(kPi * std::min(f, 0.4995 * fs) / fs);
  // Integer division leaves out the single pole of an odd order, which is added after the loop.
  // The pairs start with the smallest angle, the sharpest resonance, to match the order in which
  // the designer lists its sections.
  for (int i = 0; i < order / 2; ++i) {
    const double t = (2.0 * i + 1.0) * kPi / (2.0 * order);
    const double a0 = 1.0 + 2.0 * std::sin(t) * k + k * k;
    s.b0.push_back(k * k / a0);
    s.b1.push_back(2.0 * k * k / a0);
    s.b2.push_back(k * k / a0);
    s.a1.push_back((2.0 * k * k - 2.0) / a0);
    s.a2.push_back((1.0 - 2.0 * std::sin(t) * k + k * k) / a0);
  }
  // The real pole is stored as a second-order section with b2 and a2 of 0, which keeps the five
  // arrays equally long. Its DC gain (b0 + b1) / (1 + a1) is 1.
  if (order % 2) {
    s.b0.push_back(k / (1.0 + k));
    s.b1.push_back(k / (1.0 + k));
    s.b2.push_back(0.0);
    s.a1.push_back((k - 1.0) / (k + 1.0));
    s.a2.push_back(0.0);
  }
  s.count = static_cast<int>(s.b0.size());
  return s;
}

// Low cutoffs at high rates put the poles next to z = 1, where the gain of
// a section must come from (1 + a1 + a2) itself, not from an expanded
// |D|^2 that cancels.
TEST(IIRFilterDesign, ButterworthLowPassMatchesAnIndependentDesignFrom8kHzTo768kHz) {
  for (double fs : {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0, 768000.0}) {
    for (double f : {10.0, 20.0, 100.0, 1000.0, 3999.0, 22000.0}) {
      for (int order : {1, 2, 3, 4, 8}) {
        CIIRFilterDesign d = Make(1, CIIRFilterDesign::kLowPass, order, f, fs);
        const Sections got = Design(d);
        const Sections ref = ReferenceButterworth(order, f, fs);
        ASSERT_EQ(got.count, ref.count);
        for (int i = 0; i < got.count; ++i) {
          // The b coefficients need a relative tolerance because they can be tiny: for 10 Hz at
          // 768 kHz, K squared is about 1.7e-9, so a fixed 1e-9 would accept a gross error. b1 is
          // twice b0 in a pair, hence the doubled margin. The a coefficients are compared
          // absolutely, since their distance from the unit circle is what matters.
          const double scale = std::fabs(ref.b0[i]);
          EXPECT_NEAR(got.b0[i], ref.b0[i], 1e-6 * scale) << fs << " Hz, " << f << " Hz, order " << order << " #" << i;
          EXPECT_NEAR(got.b1[i], ref.b1[i], 1e-6 * 2 * scale) << fs << " " << f << " " << order;
          EXPECT_NEAR(got.b2[i], ref.b2[i], 1e-6 * scale) << fs << " " << f << " " << order;
          EXPECT_NEAR(got.a1[i], ref.a1[i], 1e-9) << fs << " " << f << " " << order;
          EXPECT_NEAR(got.a2[i], ref.a2[i], 1e-9) << fs << " " << f << " " << order;
        }
        EXPECT_NEAR(Db(std::abs(got.response(0.0))), 0.0, 1e-6) << fs << " " << f << " " << order;
      }
    }
  }
}

TEST(IIRFilterDesign, FrequenciesAboveTheLimitAreDesignedAtTheLimit) {
  // At 44100 Hz the limit is 0.4995 of the rate, 22027.95 Hz. The request lies above half the
  // rate, where the tangent used for pre-warping would turn negative.
  CIIRFilterDesign high = Make(1, CIIRFilterDesign::kLowPass, 2, 30000.0);
  CIIRFilterDesign limit = Make(1, CIIRFilterDesign::kLowPass, 2, 0.4995 * 44100.0);
  const Sections a = Design(high), b = Design(limit);
  EXPECT_DOUBLE_EQ(a.a1[0], b.a1[0]);
  EXPECT_DOUBLE_EQ(a.a2[0], b.a2[0]);
  EXPECT_DOUBLE_EQ(a.b0[0], b.b0[0]);
}

TEST(IIRFilterDesign, OddOrderEndsWithAFirstOrderSection) {
  CIIRFilterDesign d = Make(1, CIIRFilterDesign::kLowPass, 3, 1000.0);
  const Sections s = Design(d);
  ASSERT_EQ(s.count, 2);
  // The pair comes first and the single pole last. Zero a2 and b2 mark the first-order section,
  // and b1 equal to b0 puts its zero at z = -1.
  EXPECT_NE(s.a2[0], 0.0);
  EXPECT_EQ(s.a2[1], 0.0);
  EXPECT_EQ(s.b2[1], 0.0);
  EXPECT_DOUBLE_EQ(s.b1[1], s.b0[1]);
  // The prototype's pair sits at theta = pi/6.
  const ComplexValue p = d.prototype().poles[0];
  // The first listed pole is the one with the positive imaginary part, here -0.5 + 0.866i, on the
  // unit circle of the normalised prototype.
  EXPECT_NEAR(p.re, -std::sin(kPi / 6), 1e-12);
  EXPECT_NEAR(p.im, std::cos(kPi / 6), 1e-12);
}

TEST(IIRFilterDesign, SettersIgnoreInvalidValues) {
  CIIRFilterDesign d;
  // Each check sets a valid value, then an invalid one, and expects the valid one to survive. Band
  // types 8 and -1 are refused, as are orders 0 and 26.
  d.setBandType(3);
  d.setBandType(8);
  EXPECT_EQ(d.bandType(), 3);
  d.setBandType(-1);
  EXPECT_EQ(d.bandType(), 3);
  d.setOrder(5);
  d.setOrder(0);
  EXPECT_EQ(d.order(), 5);
  d.setOrder(26);  // beyond the prototype's pole arrays
  EXPECT_EQ(d.order(), 5);
  d.setSampleRate(-1.0);
  EXPECT_EQ(d.sampleRate(), 44100.0);
  d.setFrequency(2000.0);
  // The default band is one octave wide, placed geometrically around the set frequency: 2000 Hz
  // gives edges near 1414 and 2828 Hz.
  EXPECT_DOUBLE_EQ(d.lowerEdge(), 2000.0 / std::sqrt(2.0));
  EXPECT_DOUBLE_EQ(d.upperEdge(), d.lowerEdge() * 2.0);
}

TEST(IIRFilterDesign, BandPassPairsAndZeros) {
  CIIRFilterDesign d = Make(1, CIIRFilterDesign::kBandPass, 2, 1000.0);
  // The band transform turns each prototype pole into two, so order 2 yields four poles and two
  // sections.
  ASSERT_EQ(d.digitalOrder(), 4);
  ComplexValue poles[4], zeros[4];
  d.getPolesAndZeros(poles, zeros);
  EXPECT_NEAR(poles[1].re, poles[0].re, 1e-12);
  EXPECT_NEAR(poles[1].im, -poles[0].im, 1e-12);
  EXPECT_NEAR(poles[3].re, poles[2].re, 1e-12);
  EXPECT_NEAR(poles[3].im, -poles[2].im, 1e-12);
  // Guards against the same pair being listed twice, which the conjugate checks above would
  // accept.
  EXPECT_GT(std::abs(poles[0].re - poles[2].re) + std::abs(poles[0].im - poles[2].im), 1e-3);
  EXPECT_DOUBLE_EQ(zeros[0].re, -1.0);
  EXPECT_DOUBLE_EQ(zeros[1].re, -1.0);
  EXPECT_DOUBLE_EQ(zeros[2].re, 1.0);
  EXPECT_DOUBLE_EQ(zeros[3].re, 1.0);

  const Sections s = Design(d);
  ASSERT_EQ(s.count, 2);
  // Both zeros at -1, then both at +1.
  EXPECT_DOUBLE_EQ(s.b1[0] / s.b0[0], 2.0);
  // Two zeros at +1 multiply out to 1, -2, 1, and two at -1 to 1, 2, 1, so the ratio b1 / b0 shows
  // which zeros a section received.
  EXPECT_DOUBLE_EQ(s.b1[1] / s.b0[1], -2.0);
  // Unit gain at the (warped) centre, -3 dB at the band edges.
  const double centre = 2.0 * std::atan(std::sqrt(std::tan(W(d.lowerEdge()) / 2) * std::tan(W(d.upperEdge()) / 2)));
  // The bilinear transform bends the frequency axis, so the peak is the geometric mean of the
  // edges' tangents, not of the edges in Hz. Here it lies at about 1000.4 Hz rather than 1000.
  EXPECT_NEAR(std::abs(s.response(centre)), 1.0, 1e-9);
  EXPECT_NEAR(Db(std::abs(s.response(W(d.lowerEdge())))), -3.01, 0.05);
  EXPECT_NEAR(Db(std::abs(s.response(W(d.upperEdge())))), -3.01, 0.05);
  EXPECT_LT(Db(std::abs(s.response(W(100.0)))), -30.0);
}

TEST(IIRFilterDesign, BandStopRejectsTheCentre) {
  CIIRFilterDesign d = Make(1, CIIRFilterDesign::kBandStop, 2, 1000.0);
  const Sections s = Design(d);
  ASSERT_EQ(s.count, 2);
  // The unwarped centre, 1000 Hz, is just printed on failure; the rejection is measured at the
  // warped wc below, since a notch this deep is too narrow to probe slightly off its centre.
  const double centre = std::sqrt(d.lowerEdge() * d.upperEdge());
  // The analog centre maps (pre-warped) onto the digital centre frequency.
  const double wc = 2.0 * std::atan(std::sqrt(std::tan(W(d.lowerEdge()) / 2) * std::tan(W(d.upperEdge()) / 2)));
  EXPECT_LT(Db(std::abs(s.response(wc))), -100.0) << centre;
  EXPECT_NEAR(std::abs(s.response(0.0)), 1.0, 1e-9);
  EXPECT_NEAR(Db(std::abs(s.response(W(20000.0)))), 0.0, 0.1);
}

TEST(IIRFilterDesign, ChebyshevPrototypes) {
  // Type I: 1 dB ripple, equiripple passband, the edge at -1 dB.
  CIIRFilterDesign c1 = Make(2, CIIRFilterDesign::kLowPass, 4, 1000.0);
  // Has to precede Design, which would otherwise copy coefficients made with the default ripple of
  // 3.01 dB.
  c1.setPassbandAttenuation(1.0);
  const Sections s1 = Design(c1);
  // The start values lie at the opposite ends, so the first sample replaces whichever extreme it
  // exceeds. Checking both shows that the ripple fills the range from -1 to 0 dB and does not
  // leave it.
  double lo = 0.0, hi = -100.0;
  for (double f = 1.0; f < 1000.0; f += 5.0) {
    const double db = Db(std::abs(s1.response(W(f))));
    lo = std::min(lo, db);
    hi = std::max(hi, db);
  }
  EXPECT_NEAR(hi, 0.0, 0.01);
  EXPECT_NEAR(lo, -1.0, 0.02);
  EXPECT_NEAR(Db(std::abs(s1.response(W(1000.0)))), -1.0, 0.01);
  EXPECT_NEAR(Db(std::abs(s1.response(0.0))), -1.0, 1e-6);  // even order starts at the ripple floor

  // Type II: -3.01 dB at the design frequency, stopband at least 60 dB down.
  CIIRFilterDesign c2 = Make(3, CIIRFilterDesign::kLowPass, 4, 1000.0);
  const Sections s2 = Design(c2);
  EXPECT_NEAR(Db(std::abs(s2.response(W(1000.0)))), -3.01, 0.05);
  EXPECT_NEAR(std::abs(s2.response(0.0)), 1.0, 1e-9);
  double stop = -1000.0;
  // Keeps the highest gain found in the stopband. The two bounds below belong together: the peak
  // must stay under about -60 dB yet come close to it, as an equiripple stopband does, whereas a
  // plain roll-off would fall further.
  for (double f = 5000.0; f < 22000.0; f += 50.0) stop = std::max(stop, Db(std::abs(s2.response(W(f)))));
  EXPECT_LT(stop, -59.9);
  EXPECT_GT(stop, -62.0);
}

TEST(IIRFilterDesign, ShelvesReachTheirGain) {
  struct Case {
    int kind, type;
    double gain;
    double atLow, atHigh;
  };
  const Case cases[] = {
      {1, CIIRFilterDesign::kLowShelf, 12.0, 12.0, 0.0},  {1, CIIRFilterDesign::kLowShelf, -12.0, -12.0, 0.0},
      {1, CIIRFilterDesign::kHighShelf, 6.0, 0.0, 6.0},   {2, CIIRFilterDesign::kLowShelf, 10.0, 10.0, 0.0},
      {3, CIIRFilterDesign::kLowShelf, 10.0, 10.0, 0.0},  {2, CIIRFilterDesign::kHighShelf, -9.0, 0.0, -9.0},
      {3, CIIRFilterDesign::kHighShelf, -9.0, 0.0, -9.0},
  };
  // 5 Hz and 21000 Hz stand for the two ends of the spectrum, far enough from 1000 Hz for the
  // shelf to have settled. Negative gains check that a cut works like a boost.
  for (const Case& c : cases) {
    CIIRFilterDesign d = Make(c.kind, c.type, 3, 1000.0);
    d.setGain(c.gain);
    const Sections s = Design(d);
    EXPECT_NEAR(Db(std::abs(s.response(W(5.0)))), c.atLow, 0.25) << c.kind << "/" << c.type << "/" << c.gain;
    EXPECT_NEAR(Db(std::abs(s.response(W(21000.0)))), c.atHigh, 0.25) << c.kind << "/" << c.type;
  }
  // Band shelf: gain in the band, flat outside.
  CIIRFilterDesign band = Make(1, CIIRFilterDesign::kBandShelf, 2, 1000.0);
  band.setGain(9.0);
  const Sections b = Design(band);
  // Like the other band types, the band shelf doubles the order, so order 2 gives two sections.
  ASSERT_EQ(b.count, 2);
  EXPECT_NEAR(Db(std::abs(b.response(W(1000.0)))), 9.0, 0.3);
  EXPECT_NEAR(Db(std::abs(b.response(W(10.0)))), 0.0, 0.1);
  EXPECT_NEAR(Db(std::abs(b.response(W(20000.0)))), 0.0, 0.2);
}

TEST(IIRFilterDesign, FlatCasesGiveTheIdentity) {
  for (int type : {0, 5, 6, 7}) {
    CIIRFilterDesign d = Make(1, type, 4, 1000.0);
    // Type 0 is flat even with 6 dB of gain, while types 5 to 7 are flat because 0.0005 dB is
    // treated as no gain.
    d.setGain(type == 0 ? 6.0 : 0.0005);
    // Two entries suffice for order 4 here because a flat design writes a single identity section.
    // The 7s reveal both a missing write to the first entry and a stray write to the second.
    double b0[2] = {7, 7}, b1[2] = {7, 7}, b2[2] = {7, 7}, a1[2] = {7, 7}, a2[2] = {7, 7};
    d.getCoefficients(b0, b1, b2, a1, a2);
    EXPECT_EQ(b0[0], 1.0) << type;
    EXPECT_EQ(b1[0], 0.0);
    EXPECT_EQ(b2[0], 0.0);
    EXPECT_EQ(a1[0], 0.0);
    EXPECT_EQ(a2[0], 0.0);
    EXPECT_EQ(b0[1], 7.0);  // nothing else is written
  }
}

TEST(IIRFilterDesign, EveryPrototypeAndBandTypeIsStableAndShaped) {
  for (int kind = 1; kind <= 3; ++kind) {
    for (int type = 1; type <= 7; ++type) {
      for (int order = 1; order <= 6; ++order) {
        CIIRFilterDesign d = Make(kind, type, order, 2000.0);
        d.setGain(6.0);
        ComplexValue poles[CIIRFilterDesign::kMaxPoles], zeros[CIIRFilterDesign::kMaxPoles];
        d.getPolesAndZeros(poles, zeros);
        for (int i = 0; i < d.digitalOrder(); ++i) {
          const double r = std::hypot(poles[i].re, poles[i].im);
          // A digital filter is stable when its poles lie strictly inside the unit circle; a
          // radius of 1 or more would let the output ring on or grow.
          EXPECT_LT(r, 1.0) << kind << "/" << type << "/" << order << " pole " << i;
          EXPECT_TRUE(std::isfinite(zeros[i].re) && std::isfinite(zeros[i].im));
        }
        const Sections s = Design(d);
        // Measured a hair below pi, because zeros at z = -1 can make the gain there exactly 0,
        // which has no finite value in dB.
        const double dc = std::abs(s.response(0.0)), nyq = std::abs(s.response(kPi - 1e-9));
        const double ripple = kind == 2 ? 3.1 : 0.01;  // Chebyshev I: the default 3.01 dB ripple
        switch (type) {
          case CIIRFilterDesign::kLowPass:
            EXPECT_NEAR(Db(dc), 0.0, ripple) << kind << "/" << order;
            EXPECT_LT(Db(nyq), -20.0) << kind << "/" << order;
            break;
          case CIIRFilterDesign::kHighPass:
            EXPECT_LT(Db(dc), -20.0) << kind << "/" << order;
            EXPECT_NEAR(Db(nyq), 0.0, ripple) << kind << "/" << order;
            break;
          case CIIRFilterDesign::kBandPass: EXPECT_LT(Db(dc), -20.0) << kind << "/" << order; break;
          case CIIRFilterDesign::kBandStop: EXPECT_NEAR(Db(dc), 0.0, ripple) << kind << "/" << order; break;
          // The shelves are just checked for finite values here; ShelvesReachTheirGain measures
          // their levels.
          default: EXPECT_TRUE(std::isfinite(dc) && std::isfinite(nyq)); break;
        }
      }
    }
  }
}

TEST(IIRFilterDesign, HighestOrderStaysInsideItsArrays) {
  // 25 is the highest order setOrder accepts, and a band type doubles it to 50 poles, paired into
  // 25 sections. This is the fullest use of the pole and section arrays.
  CIIRFilterDesign d = Make(1, CIIRFilterDesign::kBandStop, 25, 3000.0);
  const Sections s = Design(d);
  EXPECT_EQ(s.count, 25);
  for (int i = 0; i < s.count; ++i) EXPECT_TRUE(std::isfinite(s.a1[i]) && std::isfinite(s.b0[i]));
}

}  // namespace
