#include "analysis/SlopeFilter.h"

#include "analysis/tests/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace {

using testing_response::Noise;
using testing_response::Section;

constexpr double kPi = 3.141592653589793;

std::complex<double> BankResponse(const CIIRSectionBank& b, double w) {
  std::complex<double> h = 1.0;
  for (int s = 0; s < b.count(); ++s) h *= Section(b.b0()[s], b.b1()[s], b.b2()[s], b.a1()[s], b.a2()[s], w);
  return h;
}

std::unique_ptr<CSlopeFilter> Make(int mode, int slope, double cutoff, double rate = 44100.0) {
  auto f = std::make_unique<CSlopeFilter>(8);
  f->setSampleRate(rate);
  f->setMode(mode);
  f->setSlope(slope);
  f->setCutoff(cutoff);
  return f;
}

TEST(SlopeFilter, CutoffIsWholeHertzWithinLimits) {
  auto f = Make(0, 24, 1000.0);
  const std::pair<double, double> cases[] = {{999.9, 999}, {5, 10}, {30000, 22000}, {-3, 10}, {12345.6, 12345}};
  for (const auto& [in, out] : cases) {
    f->setCutoff(in);
    EXPECT_EQ(f->cutoff(), out) << in;
  }
  f->setCutoff(NAN);
  EXPECT_EQ(f->cutoff(), 12345);
}

TEST(SlopeFilter, CacheSlots) {
  const std::pair<double, int> cases[] = {{10, 26}, {1000, 1376}, {5000, 2370}, {8000, 2543}, {22000, 2755}};
  for (const auto& [hz, slot] : cases) EXPECT_EQ(CSlopeFilter::CacheSlot(hz), slot) << hz;
  for (int hz = 5001; hz <= 5011; ++hz) EXPECT_EQ(CSlopeFilter::CacheSlot(hz), 2371) << hz;
  for (int hz = 7994; hz <= 8018; ++hz) EXPECT_EQ(CSlopeFilter::CacheSlot(hz), CSlopeFilter::CacheSlot(7993)) << hz;
  EXPECT_NE(CSlopeFilter::CacheSlot(7992), CSlopeFilter::CacheSlot(7993));
  EXPECT_NE(CSlopeFilter::CacheSlot(8019), CSlopeFilter::CacheSlot(8018));
  for (int hz = 21884; hz <= 22000; ++hz) EXPECT_EQ(CSlopeFilter::CacheSlot(hz), 2755) << hz;
  EXPECT_NE(CSlopeFilter::CacheSlot(21883), 2755);
  // Every whole-Hz cutoff up to 725 Hz has a slot of its own.
  for (int hz = 11; hz <= 725; ++hz) EXPECT_NE(CSlopeFilter::CacheSlot(hz), CSlopeFilter::CacheSlot(hz - 1)) << hz;
  EXPECT_EQ(CSlopeFilter::CacheSlot(726), CSlopeFilter::CacheSlot(725));  // the first shared slot
}

TEST(SlopeFilter, CutoffsSharingASlotShareTheFirstDesign) {
  auto f = Make(0, 24, 8000.0);
  const double a1 = f->firstPass().a1()[0];
  EXPECT_TRUE(f->isSlotValid(2543));
  f->setCutoff(8010.0);
  EXPECT_EQ(f->cutoff(), 8010.0);
  EXPECT_EQ(f->firstPass().a1()[0], a1);
  f->setCutoff(8019.0);
  EXPECT_NE(f->firstPass().a1()[0], a1);
  // Back into the first slot: copied from the cache, equal to a fresh design.
  f->setCutoff(8000.0);
  EXPECT_EQ(f->firstPass().a1()[0], a1);
  // A slope change discards the cache.
  f->setSlope(48);
  EXPECT_FALSE(f->isSlotValid(CSlopeFilter::CacheSlot(8019.0)));
  EXPECT_TRUE(f->isSlotValid(2543));
}

TEST(SlopeFilter, SectionsPerSlope) {
  struct Case {
    int slope;
    int sections;
    bool firstOrder;
  };
  const Case cases[] = {{12, 1, true}, {24, 1, false}, {48, 2, false}, {96, 4, false}};
  for (const Case& c : cases) {
    auto f = Make(0, c.slope, 1000.0);
    EXPECT_EQ(f->order(), c.slope / 12);
    EXPECT_EQ(f->firstPass().count(), c.sections) << c.slope;
    EXPECT_EQ(f->secondPass().count(), c.sections);
    EXPECT_EQ(f->allPass().count(), c.sections);
    EXPECT_EQ(f->firstPass().a2()[0] == 0.0, c.firstOrder);
    // Linkwitz-Riley: -6 dB at the cutoff, the slope's attenuation an octave further up... and beyond.
    const double w = 2 * kPi * 1000.0 / 44100.0;
    const double db = 20 * std::log10(std::norm(BankResponse(f->firstPass(), w)));
    EXPECT_NEAR(db, -6.02, 0.02) << c.slope;
  }
}

TEST(SlopeFilter, SlopesOutsideTheOrderRangeKeepTheOrderButDiscardTheCache) {
  auto f = Make(0, 48, 1000.0);
  EXPECT_TRUE(f->isSlotValid(1376));
  for (int slope : {6, 108}) {
    f->setSlope(slope);
    EXPECT_EQ(f->order(), 4);
    // Redesigned at once, so only the current slot is valid again.
    EXPECT_TRUE(f->isSlotValid(1376));
    f->setCutoff(2000.0);
    f->setSlope(slope);
    EXPECT_FALSE(f->isSlotValid(1376));
    f->setCutoff(1000.0);
  }
}

TEST(SlopeFilter, LowAndHighPassAddUpToTheAllPass) {
  for (int slope : {12, 24, 48, 96}) {
    auto lp = Make(0, slope, 2000.0);
    auto hp = Make(1, slope, 2000.0);
    auto apRef = Make(1, slope, 2000.0);  // only its all-pass bank is used
    CIIRSectionBank ap(12);
    ap.copyCoefficients(apRef->allPass());
    const std::vector<float> x = Noise(2000, 11);
    std::vector<float> l(x.size()), h(x.size());
    lp->process(x.data(), l.data(), static_cast<int>(x.size()));
    hp->process(x.data(), h.data(), static_cast<int>(x.size()));
    for (size_t i = 0; i < x.size(); ++i) {
      const double a = ap.processSample(x[i]);
      ASSERT_NEAR(l[i] + h[i], a, 2e-5) << slope << " at " << i;
    }
  }
}

TEST(SlopeFilter, HighPassOfSlope12IsTheNegatedSquaredButterworthHighPass) {
  auto hp = Make(1, 12, 1500.0);
  const double fs = 44100.0;
  const double k = std::tan(kPi * 1500.0 / fs);
  // First-order Butterworth high-pass, bilinear.
  const double b0 = 1.0 / (1.0 + k), b1 = -b0, a1 = (k - 1.0) / (k + 1.0);
  for (double hz : {100.0, 1000.0, 1500.0, 5000.0, 15000.0}) {
    const double w = 2 * kPi * hz / fs;
    const std::complex<double> one = Section(b0, b1, 0, a1, 0, w);
    const std::complex<double> expected = -one * one;
    const std::complex<double> got =
        BankResponse(hp->allPass(), w) - BankResponse(hp->firstPass(), w) * BankResponse(hp->secondPass(), w);
    EXPECT_NEAR(got.real(), expected.real(), 1e-9) << hz;
    EXPECT_NEAR(got.imag(), expected.imag(), 1e-9) << hz;
  }
}

TEST(SlopeFilter, SilenceAfterSignalSettlesAtTheOffsetNotAtDenormals) {
  for (int mode : {0, 1}) {
    auto f = Make(mode, 96, 300.0);
    std::vector<float> x = Noise(4000, 5);
    f->process(x.data(), x.data(), 4000);
    std::vector<float> z(200000, 0.0f);
    f->process(z.data(), z.data(), static_cast<int>(z.size()));
    for (size_t i = z.size() - 1000; i < z.size(); ++i) {
      EXPECT_TRUE(z[i] == 0.0f || std::fpclassify(z[i]) == FP_NORMAL) << mode << " " << z[i];
      EXPECT_LT(std::fabs(z[i]), 1e-15f);
    }
    if (mode == 0) {
      EXPECT_NEAR(z.back(), 2e-19f, 1e-21f);
    }
    f->clearState();
    EXPECT_EQ(f->firstPass().x1()[0], 0.0);
    EXPECT_EQ(f->allPass().y1()[0], 0.0);
  }
}

TEST(SlopeFilter, SampleRateChangesRedesign) {
  auto f = Make(0, 24, 1000.0);
  const double a1 = f->firstPass().a1()[0];
  f->setSampleRate(0.0);
  f->setSampleRate(-5.0);
  EXPECT_EQ(f->sampleRate(), 44100.0);
  EXPECT_EQ(f->firstPass().a1()[0], a1);
  f->setSampleRate(96000.0);
  EXPECT_NE(f->firstPass().a1()[0], a1);
  EXPECT_FALSE(f->isSlotValid(CSlopeFilter::CacheSlot(2000.0)));
}

TEST(IIRSectionBank, OrderCopyAndAllPass) {
  CIIRSectionBank b(8);
  EXPECT_EQ(b.count(), 8);
  b.setOrder(5);
  EXPECT_EQ(b.count(), 3);
  b.setOrder(4);
  EXPECT_EQ(b.count(), 2);
  b.setOrder(30);  // 15 sections do not fit: the count stays
  EXPECT_EQ(b.count(), 2);

  CIIRSectionBank big(12);
  CIIRSectionBank small(4);
  small.setOrder(2);
  small.copyCoefficients(big);  // 12 sections exceed the capacity of 4
  EXPECT_EQ(small.count(), 1);
  CIIRSectionBank zero(0);
  EXPECT_EQ(zero.capacity(), 12);

  // First-order all-pass: b0 = a1, b1 = 1, unit magnitude everywhere.
  CIIRSectionBank ap(1);
  ap.a1()[0] = -0.6;
  ap.a2()[0] = 0.0;
  ap.makeAllPass();
  EXPECT_DOUBLE_EQ(ap.b0()[0], -0.6);
  EXPECT_DOUBLE_EQ(ap.b1()[0], 1.0);
  EXPECT_DOUBLE_EQ(ap.b2()[0], 0.0);
  CIIRSectionBank ap2(1);
  ap2.a1()[0] = -1.5;
  ap2.a2()[0] = 0.7;
  ap2.makeAllPass();
  for (double w = 0.0; w < kPi; w += 0.1) {
    EXPECT_NEAR(std::abs(BankResponse(ap, w)), 1.0, 1e-12);
    EXPECT_NEAR(std::abs(BankResponse(ap2, w)), 1.0, 1e-12);
  }
}

// Low cutoffs at high rates: the low-pass passes DC at unit gain and the
// complementary high-pass removes it, with finite output (the designs used
// to drift by several dB from 192 kHz on and turn NaN at 768 kHz). The
// high-pass signal is checked at slope 12, the slope the input filters use:
// at steeper slopes its single-precision all-pass branch amplifies its own
// rounding at DC by 1 / (1 + a1 + a2), which no design can mend.
TEST(SlopeFilter, LowCutoffsAtHighRatesKeepUnitGainAtDc) {
  for (double rate : {44100.0, 192000.0, 384000.0, 768000.0}) {
    for (int slope : {12, 24, 48, 96}) {
      for (int mode : {0, 1}) {
        if (mode == 1 && slope > 12) continue;
        auto f = Make(mode, slope, 10.0, rate);
        EXPECT_FALSE(f->isPassThrough());
        const double w = 0.0;
        EXPECT_NEAR(std::abs(BankResponse(f->firstPass(), w)), 1.0, 1e-9) << rate << " " << slope;
        EXPECT_NEAR(std::abs(BankResponse(f->allPass(), w)), 1.0, 1e-9) << rate << " " << slope;
        // One second of DC: the 10 Hz filters have long settled.
        std::vector<float> x(static_cast<size_t>(rate), 0.5f);
        f->process(x.data(), x.data(), static_cast<int>(x.size()));
        ASSERT_TRUE(std::isfinite(x.back())) << rate << " " << slope << " " << mode;
        EXPECT_NEAR(x.back(), mode == 0 ? 0.5f : 0.0f, 1e-3f) << rate << " " << slope << " " << mode;
      }
    }
  }
}

// A sample rate at which the design is not finite passes the signal through
// unchanged in both modes, and every bank holds identity sections; a sane
// rate afterwards filters again.
TEST(SlopeFilter, ADesignThatIsNotFinitePassesTheSignalThrough) {
  for (int mode : {0, 1}) {
    auto f = Make(mode, 48, 1000.0, 1.7e308);
    EXPECT_TRUE(f->isPassThrough()) << mode;
    for (const CIIRSectionBank* bank : {&f->firstPass(), &f->secondPass(), &f->allPass()}) {
      for (int s = 0; s < bank->count(); ++s) {
        EXPECT_EQ(bank->b0()[s], 1.0);
        EXPECT_EQ(bank->a1()[s], 0.0);
        EXPECT_EQ(bank->a2()[s], 0.0);
      }
    }
    const std::vector<float> x = Noise(500, 3);
    std::vector<float> y(x.size());
    f->process(x.data(), y.data(), static_cast<int>(x.size()));
    EXPECT_EQ(y, x) << mode;
    f->setSampleRate(44100.0);
    EXPECT_FALSE(f->isPassThrough());
    f->process(x.data(), y.data(), static_cast<int>(x.size()));
    EXPECT_NE(y, x);
    EXPECT_TRUE(std::isfinite(y.back()));
  }
}

// Every filter of a rate and order takes its designs from one process-wide
// table: a slot is designed once, at the roundest cutoff that falls into it.
TEST(SlopeFilter, DesignsAreSharedAndMadeAtTheSlotsRoundestCutoff) {
  EXPECT_EQ(CSlopeDesignTable::Acquire(44100.0, 4), CSlopeDesignTable::Acquire(44100.0, 4));
  EXPECT_NE(CSlopeDesignTable::Acquire(44100.0, 4), CSlopeDesignTable::Acquire(44100.0, 2));
  EXPECT_NE(CSlopeDesignTable::Acquire(44100.0, 4), CSlopeDesignTable::Acquire(48000.0, 4));
  EXPECT_EQ(CSlopeDesignTable::Acquire(44100.0, 0), nullptr);
  EXPECT_EQ(CSlopeDesignTable::Acquire(44100.0, 13), nullptr);

  const std::pair<int, int> cutoffs[] = {{1500, 1500}, {1499, 1500},  {2001, 2000},   {7019, 7000},
                                         {8018, 8000}, {9984, 10000}, {21884, 22000}, {725, 725}};
  for (const auto& [hz, designed] : cutoffs) EXPECT_EQ(CSlopeFilter::SlotCutoff(CSlopeFilter::CacheSlot(hz)), designed);

  auto a = Make(0, 48, 8010.0, 44100.0);
  auto b = Make(1, 48, 8000.0, 44100.0);
  auto direct = Make(0, 48, 8000.0, 44100.0);
  for (int s = 0; s < a->firstPass().count(); ++s) {
    EXPECT_EQ(a->firstPass().a1()[s], b->firstPass().a1()[s]);
    EXPECT_EQ(a->firstPass().b0()[s], direct->firstPass().b0()[s]);
  }
  const CSlopeDesignTable* table = CSlopeDesignTable::Acquire(44100.0, 4);
  EXPECT_TRUE(table->isDesigned(CSlopeFilter::CacheSlot(8000.0)));
  EXPECT_EQ(table->sections(), 2);
}

}  // namespace
