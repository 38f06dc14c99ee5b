// What the analysis hands to the editor's display objects for signals built
// for each display: meters, histogram, spectrum, correlation, scope layers,
// transient and 'Ess' markers, sync periods.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "analysis/editor_model/WindowlessEditor.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "testing/ProcessorFixture.h"
#include "core/DataStore.h"
#include "core/VectorOps.h"

using namespace ZovTest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = 48000.0;

std::vector<float> Sine(double hz, double amplitude, int32_t frames, double rate = kRate) {
  std::vector<float> s(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) s[i] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * i / rate));
  return s;
}

// A host block whose tempo is whatever a host might send (the framework's
// context keeps only usable tempos).
class RawTempoContext final : public Framework::IProcessContext {
 public:
  RawTempoContext(Framework::CProcessContext& base, float tempo) : base_(base), tempo_(tempo) {}
  float** getOutputs() override { return base_.getOutputs(); }
  float** getInputs() override { return base_.getInputs(); }
  float** getSideChainInputs() override { return base_.getSideChainInputs(); }
  bool hasSideChain() override { return base_.hasSideChain(); }
  int32_t getInputPairCount() override { return base_.getInputPairCount(); }
  int32_t getOutputPairCount() override { return base_.getOutputPairCount(); }
  int32_t getFrameCount() override { return base_.getFrameCount(); }
  float getTempo() override { return tempo_; }
  bool isPlaying() override { return base_.isPlaying(); }
  double getSamplePosition() override { return base_.getSamplePosition(); }
  double getPpqPosition() override { return base_.getPpqPosition(); }
  bool isOffline() override { return base_.isOffline(); }

 private:
  Framework::CProcessContext& base_;
  float tempo_;
};

// Analysis inline on the audio thread (deterministic), editor open.
class AnalysisFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.writeThreading("FALSE");
    plugin_ = MakePlugin(kRate, 1024);
    processor_ = dynamic_cast<AnalyserProcessor*>(plugin_.get());
    editor_ = dynamic_cast<WindowlessEditor*>(plugin_->getEditor());
    ASSERT_NE(processor_, nullptr);
    ASSERT_NE(editor_, nullptr);
    editor_->open(nullptr);
  }
  void TearDown() override { editor_->close(); }

  void page(int32_t p) { editor_->selectPage(p); }
  void set(int32_t index, float plain) { plugin_->getParameter(index)->setPlain(plain); }
  void feed(const std::vector<float>& l, const std::vector<float>& r, float tempo = 120.0f) {
    Feed(*plugin_, l.data(), r.data(), static_cast<int32_t>(l.size()), 512, tempo);
  }

  // One scope layer as (minimum, maximum) pairs.
  std::vector<float> layer(int32_t index) {
    Analysis::IScopeDataProvider& provider = processor_->scopeDisplay();
    const int32_t points = processor_->scopeFigures().pointCount;
    std::vector<float> pairs(2 * static_cast<size_t>(points));
    EXPECT_TRUE(provider.tryLock());
    provider.getLayerData(index, pairs.data(), points);
    provider.unlock();
    return pairs;
  }

  SettingsFolder settings_;
  PluginPtr plugin_;
  AnalyserProcessor* processor_ = nullptr;
  WindowlessEditor* editor_ = nullptr;
};

}  // namespace

// Full-scale sine: peaks just below 1 and no over, RMS 1/sqrt(2) (+3 dB in
// the K modes), the histogram's fullest bin the one just below 0 dB.
TEST_F(AnalysisFixture, MetersOfAFullScaleSine) {
  // 997 Hz: the samples' phases spread over the whole cycle; no sample
  // reaches exactly 0 dBFS.
  const std::vector<float> s = Sine(997.0, 0.99999, 48000);
  struct Case {
    float mode;
    double rms;
  };
  for (const Case& c : {Case{1, std::sqrt(0.5)}, Case{3, 1.0}}) {
    set(kParamMeteringMode, c.mode);
    feed(s, s);
    EditorModel::StereoMeter& meter = *editor_->inputMeter;
    EXPECT_NEAR(meter.left.lastPeak(), 1.0f, 3e-3f);
    EXPECT_LE(meter.left.lastPeak(), 1.0f);
    EXPECT_NEAR(meter.right.lastRms(), c.rms, 2e-3) << c.mode;
    EXPECT_EQ(meter.left.shown().overCount, 0);
    EXPECT_EQ(meter.right.shown().overCount, 0);
    EXPECT_GT(meter.left.shown().hold, 0.99f);
  }
  // Histogram of the last second (mode 1 was on for exactly one second).
  set(kParamMeteringMode, 1);
  feed(s, s);
  Analysis::HistogramBin histogram[Analysis::kMeterHistogramBins];
  const int32_t maximumCount = editor_->inputMeter->left.histogram(histogram);
  int32_t fullest = 0;
  for (int32_t k = 0; k < CSlidingHistogram::kDisplayBins; ++k)
    if (histogram[k].count > histogram[fullest].count) fullest = k;
  EXPECT_EQ(fullest, 95);  // [-1, 0) dB
  EXPECT_EQ(maximumCount, histogram[95].count);
  // Share of a sine's samples within 1 dB of its peak: 1 - 2/pi asin(10^-0.05).
  const double share = 1.0 - 2.0 / kPi * std::asin(std::pow(10.0, -0.05));
  EXPECT_NEAR(histogram[95].count, share * 48000.0, 0.01 * 48000.0);
  for (int32_t k = 96; k < CSlidingHistogram::kDisplayBins; ++k) EXPECT_EQ(histogram[k].count, 0) << k;
}

// The last chunk's peaks are those of its channels as the vector ops give
// them (Mid (L + R) / 2, Side (L - R) / 2, Max the sample of the larger
// magnitude), bit for bit, for chunks shorter than eight frames, with a
// remainder and without, and whatever the first sample (its sign and NaN
// seed the running maxima).
TEST_F(AnalysisFixture, ChunkPeaksAreTheVectorPeaksOfItsChannels) {
  page(kPageStereofield);
  set(kParamInputGain, 0.7f);
  struct Case {
    double rate;  // chunks of rate / 1000 frames
    float first;
  };
  const Case cases[] = {{5000, 0.25f}, {8000, -0.0f}, {13000, -0.9f}, {48000, NAN}, {48000, -1.5f}, {21000, 0.0f}};
  std::mt19937 random(7);
  std::uniform_real_distribution<float> level(-1.2f, 1.2f);
  for (const Case& c : cases) {
    processor_->setSampleRate(c.rate);
    const int32_t chunk = static_cast<int32_t>(c.rate / 1000.0);
    std::vector<float> l(static_cast<size_t>(chunk) * 8), r(l.size());
    for (size_t i = 0; i < l.size(); ++i) {
      l[i] = level(random);
      r[i] = i % 5 == 0 ? -l[i] : level(random);
    }
    l[l.size() - static_cast<size_t>(chunk)] = c.first;
    processor_->setBlockSize(static_cast<int32_t>(l.size()));
    Feed(*plugin_, l.data(), r.data(), static_cast<int32_t>(l.size()), static_cast<int32_t>(l.size()));
    const AnalysisResults results = processor_->snapshotResults();
    ASSERT_EQ(results.chunkFrames, chunk) << c.rate;
    const int32_t n = chunk;
    std::vector<float> channels[kAnalysisChannels];
    channels[kChannelLeft].assign(results.chunkLeft, results.chunkLeft + n);
    channels[kChannelRight].assign(results.chunkRight, results.chunkRight + n);
    for (std::vector<float>& ch : channels) ch.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      const float a = channels[kChannelLeft][i], b = channels[kChannelRight][i];
      channels[kChannelMid][i] = (a + b) * 0.5f;
      channels[kChannelSide][i] = (a - b) * 0.5f;
      channels[kChannelMax][i] = std::fabs(a) > std::fabs(b) ? a : b;
    }
    for (int32_t ch = 0; ch < kAnalysisChannels; ++ch) {
      float expected = 0.0f;
      Core::VecPeakMagnitude(channels[ch].data(), n, &expected);
      EXPECT_EQ(std::memcmp(&expected, &results.peakLevels[ch], sizeof expected), 0)
          << c.rate << " channel " << ch << ": " << expected << " vs " << results.peakLevels[ch];
    }
  }
}

// Every chunk whose peak exceeds 1.0 counts once; the editor's reset clears
// the counters.
TEST_F(AnalysisFixture, OversCountChunksAndReset) {
  plugin_->setBlockSize(4800);  // whole records of 100 chunks
  set(kParamInputGain, 2.0f);
  const std::vector<float> s = Sine(1000.0, 0.75, 48000);
  const std::vector<float> silence(48000, 0.0f);
  feed(s, silence);
  // 48-frame chunks: 1000 chunks, each with a peak of 1.5.
  EXPECT_EQ(editor_->inputMeter->left.shown().overCount, 1000);
  EXPECT_EQ(editor_->inputMeter->right.shown().overCount, 0);
  EXPECT_EQ(editor_->inputMeter->left.shown().overHighlight, 255);
  editor_->notify(nullptr, "kNotifyResetInputVU");
  feed(silence, silence);
  EXPECT_EQ(editor_->inputMeter->left.shown().overCount, 0);
}

TEST_F(AnalysisFixture, SpectrumPeakLandsInTheSinesBin) {
  page(kPageSpectrum);
  set(kParamFftSize, 0);  // 2048 points at 48 kHz
  struct Case {
    int32_t bin;
  };
  for (const Case& c : {Case{100}, Case{371}}) {
    page(kPageSpectrum);  // clears the view
    const std::vector<float> s = Sine(c.bin * kRate / 2048.0, 1.0, 16384);
    feed(s, s);
    Analysis::SpectrumBandData& view = editor_->spectrumView->data;
    ASSERT_EQ(view.binCount(), 2048);
    const float* bins = view.magnitudes();
    const int32_t peak = static_cast<int32_t>(std::max_element(bins, bins + 1025) - bins);
    EXPECT_EQ(peak, c.bin);
    // A full-scale sine on a bin reads 20 log10(0.25) + 24 dB.
    EXPECT_NEAR(bins[peak], 11.96f, 0.1f);
  }
}

// While the editor is closed the spectrum is not transformed, but its rings
// fill: the first hop after the editor opens shows the sine at full level,
// from audio that arrived while it was closed.
TEST_F(AnalysisFixture, ClosedEditorRestsTheSpectrumAndOpensOnAFullWindow) {
  page(kPageSpectrum);
  set(kParamFftSize, 0);       // 2048 points at 48 kHz
  set(kParamUpdateSpeed, 16);  // hop 128
  editor_->close();
  const std::vector<float> s = Sine(100 * kRate / 2048.0, 1.0, 8192 + 1024);
  const std::vector<float> before(s.begin(), s.begin() + 8192), after(s.begin() + 8192, s.end());
  feed(before, before);
  {
    const AnalysisResults r = processor_->snapshotResults();
    ASSERT_EQ(r.fftSize, 2048);
    for (int32_t k = 1; k <= 1024; ++k) ASSERT_EQ(r.spectrumMagnitudes[kChannelMid][k], -192.0f) << k;
  }
  editor_->open(nullptr);
  // One record (1024 frames): the window's first half arrived while the
  // editor was closed.
  feed(after, after);
  const AnalysisResults r = processor_->snapshotResults();
  EXPECT_NEAR(r.spectrumMagnitudes[kChannelMid][100], 11.96f, 0.1f);
}

TEST_F(AnalysisFixture, CorrelationOfInPhaseAntiPhaseAndUnrelatedChannels) {
  page(kPageStereofield);
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  std::vector<float> a(96000), b(96000), minus(96000);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = noise(random);
    b[i] = noise(random);
    minus[i] = -a[i];
  }
  struct Case {
    const std::vector<float>* right;
    float expected;
    float tolerance;
  };
  for (const Case& c : {Case{&a, 1.0f, 0.01f}, Case{&minus, -1.0f, 0.01f}, Case{&b, 0.0f, 0.1f}}) {
    feed(a, *c.right);
    EXPECT_NEAR(editor_->correlationMeter->model.value(), c.expected, c.tolerance);
  }
  // The goniometer got the newest points: anti-phase input lies on the
  // horizontal axis (y at the middle).
  feed(a, minus);
  std::vector<Analysis::GoniometerPoint> points = editor_->goniometer->model.points();
  ASSERT_EQ(static_cast<int32_t>(points.size()), Analysis::GoniometerModel::CapacityFor(48000.0f));
  EXPECT_DOUBLE_EQ(points.back().y, 100.0);

  // Samples that are not numbers leave the display state finite.
  std::vector<float> broken(a.begin(), a.begin() + 4800);
  for (size_t i = 0; i < broken.size(); i += 7) broken[i] = i % 2 ? NAN : INFINITY;
  feed(broken, broken);
  points = editor_->goniometer->model.points();
  for (size_t i = 0; i < points.size(); ++i) {
    ASSERT_TRUE(std::isfinite(points[i].x) && std::isfinite(points[i].y)) << i;
  }
  EXPECT_TRUE(std::isfinite(editor_->correlationMeter->model.value()));
}

// Free mode, 5 s over 200 points: a sine fills layer 0..2, clipping fills
// layer 5, and onsets 250 ms apart each leave one marker in layer 3.
TEST_F(AnalysisFixture, ScopeLayersAndTransientMarkers) {
  page(kPageRuriz);
  const int32_t frames = 4 * 48000;
  std::vector<float> bursts(frames, 0.0f);
  int32_t onsets = 0;
  for (int32_t start = 4800; start + 2400 < frames; start += 12000, ++onsets)
    for (int32_t i = 0; i < 2400; ++i)
      bursts[start + i] = 0.5f * static_cast<float>(std::sin(2.0 * kPi * 440.0 * i / kRate));
  feed(bursts, bursts);
  const std::vector<float> markers = layer(3);
  int32_t marked = 0;
  for (size_t p = 0; p < markers.size(); p += 2) marked += markers[p + 1] >= 1.0f ? 1 : 0;
  EXPECT_EQ(marked, onsets);

  const std::vector<float> s = Sine(1000.0, 1.25, 6 * 48000);
  feed(s, s);
  const std::vector<float> envelope = layer(0);
  const std::vector<float> clip = layer(5);
  // The newest point may hold only the chunk that followed a wrap of the
  // free-running picture; every other point spans 25 periods.
  for (size_t p = 0; p + 2 < envelope.size(); p += 2) {
    EXPECT_NEAR(envelope[p], -1.25f, 1e-3f) << p;
    EXPECT_NEAR(envelope[p + 1], 1.25f, 1e-3f);
    EXPECT_EQ(clip[p + 1], 1.0f);
  }
  EXPECT_TRUE(editor_->scopeView->takeDirty());

  // A frozen scope stands still while the meters run on.
  set(kParamScopeFreeze, 1);
  const std::vector<float> silence(48000, 0.0f);
  feed(silence, silence);
  EXPECT_EQ(layer(0), envelope);
  EXPECT_EQ(editor_->inputMeter->left.lastPeak(), 0.0f);
}

// 'Ess' gate: a band tone (6.5 kHz for the male band) opens layer 4, a low
// tone does not; with both switches off the layer keeps its last curve.
TEST_F(AnalysisFixture, EssMarkersFollowTheBand) {
  page(kPageRuriz);
  set(kParamEssMale, 1);
  auto gateMax = [&] {
    const std::vector<float> gate = layer(4);
    float m = 0.0f;
    for (size_t p = 1; p < gate.size(); p += 2) m = std::max(m, gate[p]);
    return m;
  };
  const std::vector<float> low = Sine(500.0, 0.5, 5 * 48000);
  feed(low, low);
  EXPECT_LT(gateMax(), 0.05f);
  const std::vector<float> band = Sine(6500.0, 0.5, 48000);
  feed(band, band);
  EXPECT_GT(gateMax(), 0.6f);
  // Female on turns male off (and the band moves to 7..10 kHz).
  set(kParamEssFemale, 1);
  EXPECT_EQ(plugin_->getParameter(kParamEssMale)->getValue(), 0.0f);
  EXPECT_EQ(processor_->snapshotResults().essHighPassHz, 7000.0f);
  EXPECT_EQ(processor_->snapshotResults().essLowPassHz, 10000.0f);
}

// The top value of every integer setting the analysis reads takes effect:
// a clamp narrower than the parameter's range would drop it silently.
TEST_F(AnalysisFixture, TopValuesReachTheAnalysis) {
  page(kPageRuriz);
  const std::vector<float> left(4800, 0.5f), right(4800, -0.8f);
  auto lowestOfLayer0 = [&] {
    const std::vector<float> pairs = layer(0);
    return static_cast<double>(*std::min_element(pairs.begin(), pairs.end()));
  };
  struct Case {
    const char* what;
    std::vector<std::pair<int32_t, float>> parameters;
    std::function<double()> figure;
    double expected;
  };
  const Case cases[] = {
      {"channel mode Max: the sample of the larger magnitude", {{kParamChannelMode, 4}}, lowestOfLayer0, -0.8},
      {"sync mode Time", {{kParamSyncMode, 5}}, [&] { return processor_->snapshotResults().syncMode; }, kSyncTime},
      {"beat time 8 Bars, once, at 120 bpm",
       {{kParamSyncMode, 2}, {kParamVisibleTimeMultiplier, 1}, {kParamSyncBeatTime, 8}},
       [&] { return processor_->snapshotResults().syncPeriodMs; },
       16000.0},
      {"FFT size Ultra at 48 kHz",
       {{kParamFftSize, 0}, {kParamFftSize, 3}},
       [&] { return processor_->snapshotResults().fftSize; },
       16384.0},
  };
  for (const Case& c : cases) {
    for (const auto& [index, value] : c.parameters) set(index, value);
    feed(left, right, 120.0f);
    EXPECT_NEAR(c.figure(), c.expected, 1e-6) << c.what;
  }
}

TEST_F(AnalysisFixture, SyncPeriodsFollowTempoAndSettings) {
  page(kPageRuriz);
  struct Case {
    int32_t mode;
    std::vector<std::pair<int32_t, float>> parameters;
    float tempo;
    double periodMs;
    bool sync;
  };
  const Case cases[] = {
      {0, {}, 120.0f, 5000.0, false},
      {2, {{kParamSyncBeatTime, 3}, {kParamVisibleTimeMultiplier, 4}}, 120.0f, 2000.0, true},
      {2, {{kParamSyncBeatTime, 3}, {kParamVisibleTimeMultiplier, 4}}, 90.0f, 0.25 * 4 * 60000.0 / 90.0 * 4, true},
      {2, {{kParamSyncBeatTime, 5}, {kParamVisibleTimeMultiplier, 1}}, 60.0f, 4000.0, true},
      {3, {{kParamSyncPitch, 69}, {kParamVisibleTimeMultiplier, 4}}, 120.0f, 1000.0 / 440.0 * 4, true},
      {3, {{kParamSyncPitch, 0}, {kParamVisibleTimeMultiplier, 1}}, 120.0f, 122.31, true},
      {4, {{kParamSyncFrequency, 50}, {kParamVisibleTimeMultiplier, 1}}, 120.0f, 20.0, true},
      {5, {{kParamVisibleTimeMs, 750}}, 120.0f, 750.0, true},
  };
  const std::vector<float> s = Sine(100.0, 0.5, 4800);
  for (const Case& c : cases) {
    set(kParamSyncMode, static_cast<float>(c.mode));
    for (const auto& [index, value] : c.parameters) set(index, value);
    feed(s, s, c.tempo);
    EXPECT_NEAR(editor_->scopeView->visiblePeriodMs, c.periodMs, 0.01) << c.mode << " at " << c.tempo;
    const AnalyserProcessor::ScopeFigures scope = processor_->scopeFigures();
    EXPECT_NEAR(scope.timeMs, c.periodMs, 0.01);
    EXPECT_EQ(scope.syncEnabled, c.sync);
  }
  // A host tempo that is not usable keeps the last good one.
  set(kParamSyncMode, 2);
  set(kParamSyncBeatTime, 3);
  set(kParamVisibleTimeMultiplier, 4);
  feed(s, s, 120.0f);
  for (float bad : {0.0f, -5.0f, NAN, INFINITY}) {
    HostBlock b;
    b.set(s.data(), s.data(), 2048);
    Framework::CProcessContext base(b.in, 2, b.out, 2, nullptr, 2048);
    RawTempoContext context(base, bad);
    plugin_->process(&context);
    EXPECT_NEAR(editor_->scopeView->visiblePeriodMs, 2000.0, 0.01) << bad;
  }
}

// Pages decide the work: Mid and Side RMS only on the Stereofield page; a
// closed editor receives nothing.
TEST_F(AnalysisFixture, PagesAndClosedEditor) {
  page(kPageStereofield);
  const std::vector<float> s = Sine(1000.0, 0.5, 48000);
  const std::vector<float> silence(48000, 0.0f);
  feed(s, silence);
  EXPECT_NEAR(processor_->snapshotResults().rmsLevels[kChannelMid], 0.25 / std::sqrt(2.0), 1e-3);
  EXPECT_NEAR(editor_->midSideMeter->left.lastRms(), processor_->snapshotResults().rmsLevels[kChannelMid], 1e-6);
  page(kPageSpectrum);
  feed(silence, silence);
  EXPECT_NEAR(processor_->snapshotResults().rmsLevels[kChannelMid], 0.25 / std::sqrt(2.0), 1e-3);  // kept
  EXPECT_NEAR(processor_->snapshotResults().rmsLevels[kChannelLeft], 0.0, 1e-6);
  const float shown = editor_->midSideMeter->left.lastRms();
  feed(s, s);
  EXPECT_EQ(editor_->midSideMeter->left.lastRms(), shown);  // hidden meter not fed

  editor_->close();
  EXPECT_EQ(editor_->inputMeter, nullptr);
  feed(s, s);  // nothing to hand to, nothing breaks
  plugin_->setBlockSize(256);
  editor_->open(nullptr);
  EXPECT_EQ(editor_->shownPage.load(), kPageSpectrum);
  EXPECT_EQ(editor_->systemInfo->blockSize, 256);
  plugin_->setBlockSize(128);
  EXPECT_EQ(editor_->systemInfo->blockSize, 128);
}

// A restore records its page for the editor and switches on the next idle
// tick, never on the restoring thread.
TEST_F(AnalysisFixture, RestoredPageSwitchesAtTheNextIdle) {
  Core::CDataStore store;
  const int32_t stereofield = kPageStereofield;
  store.putInGroup("", "EDITOR_ACTIVE_PAGE", &stereofield, 4);
  const unsigned char* blob = nullptr;
  uint32_t length = 0;
  store.serialize(blob, length);
  plugin_->setState(blob, static_cast<int32_t>(length));
  EXPECT_EQ(processor_->getActivePage(), kPageStereofield);
  EXPECT_EQ(editor_->shownPage.load(), kPageRuriz);
  EXPECT_EQ(editor_->presetNotices.load(), 0);
  editor_->idle();
  EXPECT_EQ(editor_->shownPage.load(), kPageStereofield);
  EXPECT_EQ(editor_->presetNotices.load(), 1);
  EXPECT_TRUE(editor_->goniometer->isEffectivelyVisible());
  EXPECT_FALSE(editor_->scopeView->isEffectivelyVisible());
}
