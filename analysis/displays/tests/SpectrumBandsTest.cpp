#include "analysis/displays/SpectrumBands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

using Analysis::SpectrumBandData;
using Mode = SpectrumBandData::Mode;

// A magnitude vector with every bin at floor and a few bins raised.
std::vector<float> Vector(int n, std::initializer_list<std::pair<int, float>> raised = {}) {
  std::vector<float> v(size_t(n), -72.0f);
  for (auto [bin, level] : raised) v[size_t(bin)] = level;
  return v;
}

TEST(SpectrumBands, EdgesAreLogarithmicFrom20HzToNyquist) {
  float edges[129];
  Analysis::SpectrumBandEdges(44100.0f, 128, edges);
  EXPECT_FLOAT_EQ(edges[0], 20.0f);
  EXPECT_EQ(edges[128], 22050.0f);
  const double ratio = std::pow(22050.0 / 20.0, 1.0 / 128.0);
  for (int k = 1; k < 128; ++k) EXPECT_NEAR(edges[k] / edges[k - 1], ratio, 1e-5) << k;
  // Below a 40 Hz rate the lowest edge follows Nyquist down (never below 1).
  Analysis::SpectrumBandEdges(10.0f, 8, edges);
  EXPECT_FLOAT_EQ(edges[0], 5.0f);
  Analysis::SpectrumBandEdges(1.0f, 8, edges);
  EXPECT_FLOAT_EQ(edges[0], 1.0f);
}

TEST(SpectrumBands, PeakAndEnergyBandFunctions) {
  const std::vector<float> levels = Vector(64, {{4, -10.0f}, {5, -10.0f}, {6, -100.0f}});
  // Bins 4..5 (binWidth 10 Hz: 40..60 Hz).
  EXPECT_FLOAT_EQ(Analysis::SpectrumBandPeak(40, 60, 10, levels.data()), -10.0f);
  EXPECT_NEAR(Analysis::SpectrumBandEnergy(40, 60, 10, levels.data()), -10.0f + 10.0f * std::log10(2.0f), 1e-4);
  // A range inside one bin reads the bin holding its lower edge; never below -72 in peak mode.
  EXPECT_FLOAT_EQ(Analysis::SpectrumBandPeak(41, 42, 10, levels.data()), -10.0f);
  EXPECT_FLOAT_EQ(Analysis::SpectrumBandPeak(60, 61, 10, levels.data()), -72.0f);
  // Several bins at -72 add up to more than -72 in energy mode.
  EXPECT_GT(Analysis::SpectrumBandEnergy(100, 200, 10, levels.data()), -72.0f);
}

class BandDataTest : public ::testing::Test {
 protected:
  BandDataTest() {
    data_.setFFTSize(1024);
    data_.setSampleRate(48000.0f);
    data_.setBandCount(64);
  }
  void feed(const std::vector<float>& v) {
    data_.markDrawn();
    ASSERT_TRUE(data_.handOver(v.data(), int(v.size())));
  }
  SpectrumBandData data_;
};

// With 8 display bands each takes the largest of its 16 analyser bands, the
// lowest one on ties; 128 bands copy one for one.
TEST_F(BandDataTest, GroupingTakesTheLoudestAnalyserBand) {
  for (int count : {8, 16, 32, 64, 128}) {
    data_.setBandCount(count);
    EXPECT_EQ(data_.bandCount(), count);
    EXPECT_FLOAT_EQ(data_.displayBands()[0].lowFrequency, 20.0f) << count;
    EXPECT_EQ(data_.displayBands()[count - 1].highFrequency, 24000.0f) << count;
  }
  data_.setBandCount(8);
  // Drive analyser bands 3 and 9 of display band 0 to equal levels, band 20 louder.
  std::vector<float> v = Vector(1024);
  const float bw = data_.binWidth();
  auto raise = [&](int band, float level) {
    const Analysis::SpectrumBand& b = data_.analyserBands()[band];
    for (int i = int(b.lowFrequency / bw); i <= int(b.highFrequency / bw); ++i) v[size_t(i)] = level;
  };
  raise(100, -20.0f);
  raise(120, -5.0f);
  for (int t = 0; t < 60; ++t) {
    feed(v);
    ASSERT_TRUE(data_.tick(25, Mode::kBands, 300, false));
  }
  EXPECT_NEAR(data_.displayBands()[6].level, -20.0f, 0.01);  // analyser bands 96..111
  EXPECT_NEAR(data_.displayBands()[7].level, -5.0f, 0.01);   // 112..127
  EXPECT_NEAR(data_.highestLevel(), -5.0f, 0.01);
  const Analysis::SpectrumBand& top = data_.displayBands()[7];
  EXPECT_FLOAT_EQ(data_.highestFrequency(), std::min(24000.0f, (top.lowFrequency + top.highFrequency) / 2));
  data_.setBandCount(128);
  for (int k = 0; k < 128; ++k) EXPECT_FLOAT_EQ(data_.displayBands()[k].level, data_.analyserBands()[k].level) << k;
}

// A tone in one analyser band alone, the first or the last of its group,
// lifts exactly the display band that groups it, and is the highest.
TEST(SpectrumBandGrouping, EveryAnalyserBandOfAGroupCounts) {
  struct Case {
    int displayBands;
    int analyserBand;
  } cases[] = {{8, 111}, {8, 127}, {8, 96}, {16, 119}, {16, 127}, {32, 115}, {64, 125}, {64, 127}, {128, 127}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.displayBands << " bands, analyser band " << c.analyserBand);
    SpectrumBandData data;
    data.setFFTSize(1024);
    data.setSampleRate(48000.0f);
    data.setBandCount(c.displayBands);
    // The bins the band value function reads for this band only.
    std::vector<float> v = Vector(1024);
    const Analysis::SpectrumBand& band = data.analyserBands()[c.analyserBand];
    const float bw = data.binWidth();
    for (int i = int(band.lowFrequency / bw); i < int(band.highFrequency / bw); ++i) v[size_t(i)] = -12.0f;
    for (int t = 0; t < 60; ++t) {
      data.markDrawn();
      ASSERT_TRUE(data.handOver(v.data(), 1024));
      ASSERT_TRUE(data.tick(25, Mode::kBands, 300, false));
    }
    const int lifted = c.analyserBand / (128 / c.displayBands);
    for (int j = 0; j < c.displayBands; ++j)
      EXPECT_NEAR(data.displayBands()[j].level, j == lifted ? -12.0f : -72.0f, 0.01) << "display band " << j;
    EXPECT_NEAR(data.highestLevel(), -12.0f, 0.01);
    const Analysis::SpectrumBand& shown = data.displayBands()[lifted];
    EXPECT_FLOAT_EQ(data.highestFrequency(), std::min(24000.0f, (shown.lowFrequency + shown.highFrequency) / 2));
  }
}

TEST_F(BandDataTest, HighestStaysWithin20HzAndNyquist) {
  // Everything at floor: -72 at 20 Hz.
  feed(Vector(1024));
  data_.tick(25, Mode::kLine, 300, false);
  EXPECT_FLOAT_EQ(data_.highestLevel(), -72.0f);
  EXPECT_FLOAT_EQ(data_.highestFrequency(), 20.0f);
  // The loudest bin below 20 Hz reports 20 Hz.
  feed(Vector(1024, {{0, 0.0f}}));
  data_.tick(25, Mode::kLine, 300, false);
  EXPECT_FLOAT_EQ(data_.highestFrequency(), 20.0f);
  // Above Nyquist (bins beyond count / 2 are smoothed but not drawn): Nyquist.
  feed(Vector(1024, {{900, 6.0f}}));
  for (int t = 0; t < 5; ++t) data_.tick(25, Mode::kLine, 300, false);
  EXPECT_FLOAT_EQ(data_.highestFrequency(), 24000.0f);
}

TEST_F(BandDataTest, LineSmoothingFollowsAt085AboveAnd035Below0dB) {
  feed(Vector(1024, {{10, 3.0f}, {20, -30.0f}}));
  data_.tick(25, Mode::kLine, 300, false);
  EXPECT_NEAR(data_.smoothedMagnitudes()[10], -72.0f + 75.0f * 0.85f, 1e-4);
  EXPECT_NEAR(data_.smoothedMagnitudes()[20], -72.0f + 42.0f * 0.35f, 1e-4);
}

// Peak reset: 0 holds for ever; 12 dB/s holds 2000 ms then falls 0.012 dB/ms;
// 48 dB/s holds 500 ms.
TEST_F(BandDataTest, PeakResetTiming) {
  struct Case {
    float rate;
    bool decay;
    float holdMs;
    float perMs;
  } cases[] = {{0, false, 3000, 1.0f}, {12, true, 2000, 0.012f}, {24, true, 2000, 0.024f}, {48, true, 500, 0.048f}};
  for (const Case& c : cases) {
    SpectrumBandData d;
    d.setFFTSize(1024);
    d.setSampleRate(48000.0f);
    d.setPeakReset(c.rate);
    EXPECT_EQ(d.peakDecay(), c.decay) << c.rate;
    EXPECT_FLOAT_EQ(d.peakHoldTime(), c.holdMs) << c.rate;
    if (c.decay) {
      EXPECT_FLOAT_EQ(d.peakDecayRate(), c.perMs) << c.rate;
    }
    d.markDrawn();
    std::vector<float> loud = Vector(1024, {{100, 0.0f}});
    d.handOver(loud.data(), 1024);
    d.tick(25, Mode::kLine, 300, false);  // the peak is set and held
    std::vector<float> quiet = Vector(1024);
    d.handOver(quiet.data(), 1024);
    int elapsed = 0;
    while (elapsed < 1900) {
      d.tick(25, Mode::kLine, 300, false);
      elapsed += 25;
    }
    if (!c.decay || c.holdMs > 1900) {
      EXPECT_FLOAT_EQ(d.binPeaks()[100], 0.0f) << c.rate << " still held";
    } else {
      // Held 500 ms (20 ticks), then falling 0.048 dB per ms for the rest.
      EXPECT_NEAR(d.binPeaks()[100], 0.0f - c.perMs * float(1900 - 500), 0.05f) << c.rate;
    }
  }
}

TEST_F(BandDataTest, PeakAtFloorDoesNotDecayAndFallingPeakFollowsTheLevel) {
  data_.setPeakReset(48);
  feed(Vector(1024, {{50, -70.0f}}));
  data_.tick(25, Mode::kLine, 300, false);
  feed(Vector(1024));
  for (int t = 0; t < 100; ++t) data_.tick(25, Mode::kLine, 300, false);
  EXPECT_GE(data_.binPeaks()[50], data_.smoothedMagnitudes()[50]);
  EXPECT_FLOAT_EQ(data_.binPeaks()[60], -72.0f);
}

TEST_F(BandDataTest, HandOverKeepsTheMaximumUntilTheFirstDraw) {
  std::vector<float> a = Vector(1024, {{5, -10.0f}}), b = Vector(1024, {{6, -20.0f}});
  data_.handOver(a.data(), 1024);
  data_.handOver(b.data(), 1024);
  EXPECT_FLOAT_EQ(data_.magnitudes()[5], -10.0f);
  EXPECT_FLOAT_EQ(data_.magnitudes()[6], -20.0f);
  data_.markDrawn();
  data_.handOver(b.data(), 1024);
  EXPECT_FLOAT_EQ(data_.magnitudes()[5], -72.0f);
  // A longer source than the bins is cut; a shorter one fills what it has.
  std::vector<float> longer(4096, 1.0f);
  data_.handOver(longer.data(), 4096);
  EXPECT_FLOAT_EQ(data_.magnitudes()[1023], 1.0f);
}

TEST_F(BandDataTest, HandOverNeverWaitsForAHolder) {
  std::vector<float> v = Vector(1024, {{5, -10.0f}});
  data_.bandLock().enter();
  std::thread analysis([&] { EXPECT_FALSE(data_.handOver(v.data(), 1024)); });
  analysis.join();
  data_.bandLock().leave();
  EXPECT_EQ(data_.droppedHandOvers(), 1u);
}

TEST_F(BandDataTest, FftSizeAndRateChangesLeaveNoStaleBin) {
  feed(Vector(1024, {{7, 0.0f}}));
  data_.tick(25, Mode::kLine, 300, false);
  data_.setFFTSize(4096);
  EXPECT_EQ(data_.binCount(), 4096);
  EXPECT_FLOAT_EQ(data_.binWidth(), 48000.0f / 4096.0f);
  for (int i = 0; i < 4096; ++i) ASSERT_FLOAT_EQ(data_.magnitudes()[i], -72.0f) << i;
  EXPECT_FLOAT_EQ(data_.smoothedMagnitudes()[7], -72.0f);
  data_.setSampleRate(96000.0f);
  EXPECT_FLOAT_EQ(data_.binWidth(), 96000.0f / 4096.0f);
  EXPECT_EQ(data_.bandCount(), 64);
  EXPECT_EQ(data_.displayBands()[63].highFrequency, 48000.0f);
  for (int k = 0; k < 128; ++k) EXPECT_FLOAT_EQ(data_.analyserBands()[k].level, -72.0f);
  EXPECT_THROW(data_.setFFTSize(0x40000000), std::bad_alloc);
  EXPECT_FALSE(data_.binLayoutValid());
  EXPECT_FALSE(data_.tick(25, Mode::kLine, 300, false));
  data_.setFFTSize(2048);
  EXPECT_TRUE(data_.tick(25, Mode::kLine, 300, false));
}

TEST_F(BandDataTest, FrequencyAxisAndItsGuards) {
  const float w = 600.0f;
  EXPECT_FLOAT_EQ(data_.frequencyToX(20.0f, w, false), 0.0f);
  EXPECT_FLOAT_EQ(data_.frequencyToX(24000.0f, w, false), w);
  EXPECT_NEAR(data_.xToFrequency(data_.frequencyToX(1000.0f, w, false), w, false), 1000.0f, 0.05f);
  EXPECT_NEAR(data_.frequencyToX(12010.0f, w, true), w / 2, 1e-3);
  for (float bad : {0.0f, -5.0f, NAN, INFINITY, 10.0f}) EXPECT_FLOAT_EQ(data_.frequencyToX(bad, w, false), 0.0f);
  EXPECT_FLOAT_EQ(data_.frequencyToX(1e9f, w, false), w);
  EXPECT_FLOAT_EQ(data_.frequencyToX(1000.0f, 0.0f, false), 0.0f);
  SpectrumBandData low;
  low.setSampleRate(40.0f);  // Nyquist 20 Hz: no axis to map onto
  EXPECT_FLOAT_EQ(low.frequencyToX(15.0f, w, false), 0.0f);
}

TEST_F(BandDataTest, WaterfallRingWrapsAfter80Lines) {
  data_.setWaterfallGeometry(200.0f, 160.0f, 600.0f / 160.0f);
  feed(Vector(1024, {{40, 9.0f}}));
  for (int t = 0; t < 80; ++t) {
    EXPECT_EQ(data_.waterfallRow(), t);
    data_.tick(25, Mode::kWaterfall, 600.0f, false);
  }
  EXPECT_EQ(data_.waterfallRow(), 0);
  // The loud bin lifts its columns above the bottom, quiet columns stay near it.
  const float* row = data_.waterfallHistory(79);
  float highest = 200.0f;
  for (int u = 0; u < 160; ++u) highest = std::min(highest, row[u]);
  EXPECT_LT(highest, 60.0f);
  EXPECT_GE(row[159], 199.0f);
  data_.clear();
  for (int u = 0; u < 160; ++u) EXPECT_FLOAT_EQ(data_.waterfallHistory(79)[u], 200.0f);
}

TEST(SpectrumBands, RaisedCosineTable) {
  EXPECT_FLOAT_EQ(Analysis::RaisedCosine(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(Analysis::RaisedCosine(1.0f), 1.0f);
  EXPECT_NEAR(Analysis::RaisedCosine(0.5f), 0.5f, 1e-4);
  EXPECT_FLOAT_EQ(Analysis::RaisedCosine(2.0f), 1.0f);
  EXPECT_FLOAT_EQ(Analysis::RaisedCosine(-1.0f), 0.0f);
}

}  // namespace
