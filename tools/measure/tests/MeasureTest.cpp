// zov-measure's engine against signals whose answers are known: the levels,
// spectra, correlation and markers it reads from the analyser must be the
// signal's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "testing/ProcessorFixture.h"
#include "testing/TempFolder.h"
#include "testing/RunCommand.h"
#include "tools/measure/Measure.h"

namespace {

using ZovHost::Channels;
using ZovMeasure::Measurement;

constexpr double kRate = 48000.0;

std::vector<float> Sine(double hz, double amplitude, double seconds) {
  std::vector<float> v(static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < v.size(); ++i)
    v[i] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kRate));
  return v;
}

std::vector<float> Scaled(std::vector<float> v, float factor) {
  for (float& x : v) x *= factor;
  return v;
}

Measurement MeasureSignal(const Channels& signal, const ZovMeasure::Settings& settings = {}) {
  ZovTest::SettingsFolder folder;
  Measurement m;
  std::string error;
  EXPECT_TRUE(ZovMeasure::Measure(signal, kRate, settings, m, error)) << error;
  return m;
}

double Db(double v) { return ZovMeasure::ToDecibels(v); }

struct StereoCase {
  const char* name;
  double amplitude;
  float rightFactor;  // right = left * factor
  double peakDb;
  int overs;  // per input channel, at least: every 1 ms chunk is above full scale
  double correlation;
  bool midSilent;
  bool sideSilent;
};

// 2 s of 1 kHz: meters, histogram, both spectra, correlation and
// goniometer of identical, inverted and too-loud channels.
TEST(MeasureTest, SineLevelsSpectraAndCorrelation) {
  const StereoCase cases[] = {
      {"identical full scale", 1.0, 1.0f, 0.0, 0, 1.0, false, true},
      {"inverted full scale", 1.0, -1.0f, 0.0, 0, -1.0, true, false},
      {"identical +6 dB", 2.0, 1.0f, 6.02, 2000, 1.0, false, true},
  };
  for (const StereoCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> left = Sine(1000.0, c.amplitude, 2.0);
    const Measurement m = MeasureSignal({left, Scaled(left, c.rightFactor)});
    ASSERT_EQ(m.blockSize, 512);
    for (const ZovMeasure::LevelReading& r : m.input) {
      EXPECT_NEAR(Db(r.peak), c.peakDb, 0.01);
      EXPECT_NEAR(Db(r.rmsEnd), c.peakDb - 3.01, 0.05);
      EXPECT_GE(r.overs, c.overs);
      EXPECT_EQ(r.overs == 0, c.overs == 0);
      EXPECT_EQ(r.histogramHighDb, std::floor(c.peakDb) + 1.0f);  // the bin holding the crest
    }
    // The scope draws both sources; its picture spans the whole signal.
    EXPECT_FLOAT_EQ(m.scopeHigh, static_cast<float>(c.amplitude));
    EXPECT_FLOAT_EQ(m.scopeLow, static_cast<float>(-c.amplitude));
    // Clip flags all through; the end of the last, unfinished record is
    // not analysed.
    EXPECT_NEAR(m.clipSeconds, c.overs > 0 ? 2.0 : 0.0, 0.02);
    const ZovMeasure::LevelReading& sum = c.rightFactor > 0 ? m.mid : m.side;
    const ZovMeasure::LevelReading& difference = c.rightFactor > 0 ? m.side : m.mid;
    EXPECT_NEAR(Db(sum.peak), c.peakDb, 0.01);
    EXPECT_EQ(difference.peak, 0.0f);
    EXPECT_EQ(difference.histogramBins, 0);

    for (const ZovMeasure::SpectrumPeak* s : {&m.spectrum, &m.midSpectrum}) {
      EXPECT_EQ(s->found, !c.midSilent);
      if (s->found) {
        EXPECT_NEAR(s->frequencyHz, 1000.0, s->binHz);
      }
    }
    EXPECT_EQ(m.sideSpectrum.found, !c.sideSilent);
    if (m.sideSpectrum.found) {
      EXPECT_NEAR(m.sideSpectrum.frequencyHz, 1000.0, m.sideSpectrum.binHz);
    }
    if (m.spectrum.found && m.midSpectrum.found) {
      EXPECT_FLOAT_EQ(m.spectrum.levelDb, m.midSpectrum.levelDb);
    }

    EXPECT_NEAR(m.correlation, c.correlation, 0.01);
    // Identical channels draw a vertical line, inverted ones a horizontal one.
    EXPECT_GT(m.goniometerPoints, 0);
    EXPECT_NEAR(c.rightFactor > 0 ? m.goniometerSide : m.goniometerMid, 0.0, 1e-6);
    EXPECT_GT(c.rightFactor > 0 ? m.goniometerMid : m.goniometerSide, 0.5);
    EXPECT_EQ(m.lostFrames, 0);
  }
}

// Two 6 kHz bursts in silence: two transients and two male 'Ess' sections;
// the system page shows the transport's tempo and our set-up.
TEST(MeasureTest, MarkersAndSystemPage) {
  std::vector<float> signal(static_cast<size_t>(2.0 * kRate), 0.0f);
  const std::vector<float> burst = Sine(6000.0, 0.5, 0.2);
  for (double start : {0.5, 1.5})
    std::copy(burst.begin(), burst.end(), signal.begin() + static_cast<long>(start * kRate));
  ZovMeasure::Settings settings;
  settings.tempo = 100.0;
  const Measurement m = MeasureSignal({signal}, settings);
  EXPECT_EQ(m.transients, 2);
  EXPECT_EQ(m.essSections, 2);
  EXPECT_GT(m.essSeconds, 0.1);
  EXPECT_LT(m.essSeconds, 0.4);
  EXPECT_EQ(m.clipSeconds, 0.0);
  EXPECT_DOUBLE_EQ(m.scopePointMs, 5.0);
  EXPECT_EQ(m.syncMode, "Free");
  EXPECT_FLOAT_EQ(m.systemTempo, 100.0f);
  EXPECT_FLOAT_EQ(m.systemSampleRate, 48000.0f);
  EXPECT_EQ(m.systemBlockSize, 512);
}

// A mono file feeds both inputs; --seconds keeps its start; what is no
// audio file is refused.
TEST(MeasureTest, AudioFiles) {
  ZovTest::TempFolder folder;
  const std::string mono = folder / "mono.wav";
  std::string error;
  ASSERT_TRUE(ZovHost::writeAudioFile(mono, {Sine(1000.0, 0.5, 2.0)}, kRate, error)) << error;
  const std::string junk = folder / "junk.wav";
  ZovTest::TempFolder::Write(junk, "RIFF, but nothing like a wave file");

  Channels audio;
  double rate = 0.0;
  std::string source;
  ASSERT_TRUE(ZovMeasure::LoadSignal(mono, 1.5, 44100.0, audio, rate, source, error)) << error;
  EXPECT_EQ(rate, kRate);
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].size(), static_cast<size_t>(1.5 * kRate));
  EXPECT_NE(source.find("mono.wav (1 channel)"), std::string::npos);
  const Measurement m = MeasureSignal(audio);
  EXPECT_NEAR(Db(m.input[1].peak), Db(0.5), 0.01);
  EXPECT_NEAR(m.correlation, 1.0, 0.01);
  EXPECT_FALSE(m.sideSpectrum.found);

  ASSERT_TRUE(ZovMeasure::LoadSignal("", 0.0, 22050.0, audio, rate, source, error));
  EXPECT_EQ(rate, 22050.0);
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[1].size(), 4u * 22050u);

  for (const std::string& bad : {junk, folder / "missing.wav"}) {
    error.clear();
    EXPECT_FALSE(ZovMeasure::LoadSignal(bad, 0.0, kRate, audio, rate, source, error)) << bad;
    EXPECT_FALSE(error.empty());
  }
}

TEST(MeasureTest, UnusableInputIsRefused) {
  struct Case {
    const char* name;
    Channels signal;
    double rate;
    double tempo;
  };
  const Case cases[] = {
      {"no channels", {}, kRate, 120.0},
      {"shorter than a block", {std::vector<float>(20, 0.1f)}, kRate, 120.0},
      {"rate 0", {std::vector<float>(4800, 0.1f)}, 0.0, 120.0},
      {"rate NaN", {std::vector<float>(4800, 0.1f)}, std::nan(""), 120.0},
      {"rate absurd", {std::vector<float>(4800, 0.1f)}, 1e9, 120.0},
      {"tempo 0", {std::vector<float>(4800, 0.1f)}, kRate, 0.0},
  };
  ZovTest::SettingsFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZovMeasure::Settings settings;
    settings.tempo = c.tempo;
    Measurement m;
    std::string error;
    EXPECT_FALSE(ZovMeasure::Measure(c.signal, c.rate, settings, m, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace

// The program: --help lists every option with its default on stdout; a bad
// command line gets one line naming the argument and exit 2.
TEST(MeasureProgram, HelpAndBadCommandLines) {
  const std::string measure = ZovTest::Quoted(ZOV_MEASURE_EXE);
  const ZovTest::CommandResult help = ZovTest::RunCommand(measure + " --help", false);
  EXPECT_EQ(help.status, 0);
  for (const char* option : {"--help", "--seconds S", "--rate HZ", "--tempo BPM", "--ess male|female", "FILE"}) {
    const size_t at = help.output.find(std::string("  ") + option + " ");
    ASSERT_NE(at, std::string::npos) << option << "\n" << help.output;
    const std::string line = help.output.substr(at, help.output.find('\n', at) - at);
    EXPECT_NE(line.find("(default: "), std::string::npos) << line;
  }
  ZovTest::TempFolder folder;
  const struct {
    std::string args;
    int status;
    const char* says;
  } bad[] = {
      {"--frob", 2, "unknown option --frob"},
      {"--ess both", 2, "bad value for --ess: 'both'"},
      {"--tempo 0", 2, "bad value for --tempo: '0'"},
      {"--seconds", 2, "--seconds needs a value"},
      {"a.wav b.wav", 2, "one FILE only"},
      {ZovTest::Quoted(folder.path()), 1, "is a directory, not an audio file"},
  };
  for (const auto& k : bad) {
    const ZovTest::CommandResult r = ZovTest::RunCommand(measure + " " + k.args);
    EXPECT_EQ(r.status, k.status) << k.args << "\n" << r.output;
    EXPECT_NE(r.output.find(k.says), std::string::npos) << k.args << "\n" << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << k.args << "\n" << r.output;
  }
}
