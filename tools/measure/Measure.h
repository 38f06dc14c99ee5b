#pragma once
// zov-measure's engine: drives the analyser's processor in-process the way
// an adapter does (factory, sample rate, block size, process calls with
// tempo and transport), with its editor open, walks it through the four
// pages and collects what each page's displays were handed.
//
// The meters are read from their display objects after every call (peaks
// as the peak-hold maximum, which catches every chunk of a record); the
// markers from the scope provider's layers, each new point once.
//
// Everything runs on the calling thread: the processor's threading switch
// is turned off for the run (and put back afterwards), so every record is
// analysed inside the process call that completes it and the readings
// after each call are exact, never a race with the worker.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/host/HostAudio.h"

namespace ZovMeasure {

struct Settings {
  double tempo = 120.0;    // the host tempo in the process context
  bool femaleEss = false;  // 'Ess' detection band: male (5-8 kHz) or female (7-10 kHz)
};

// One channel of a level meter over one page's run.
struct LevelReading {
  float peak = 0.0f;    // largest chunk peak handed to the meter (linear)
  float rmsMax = 0.0f;  // largest RMS handed over (linear)
  float rmsEnd = 0.0f;  // RMS at the end of the signal (linear)
  int32_t overs = 0;    // over count the meter shows (chunks above full scale)
  // Histogram of the last second: occupied range and the fullest bin, in
  // dB (bin lower edges); `histogramBins` = 0 when nothing was occupied.
  int32_t histogramBins = 0;
  float histogramLowDb = 0.0f;
  float histogramHighDb = 0.0f;
  float histogramModeDb = 0.0f;
};

// The strongest bin of a spectrum view (the view holds the maximum of every
// frame since its page was selected).
struct SpectrumPeak {
  int32_t fftSize = 0;
  double binHz = 0.0;
  bool found = false;  // false: every bin at the floor (silence)
  double frequencyHz = 0.0;
  float levelDb = 0.0f;
};

struct Measurement {
  double sampleRate = 0.0;
  int32_t blockSize = 0;
  int64_t frames = 0;  // frames per page run
  double tempo = 0.0;

  // Ruriz page: input meters, scope, markers.
  LevelReading input[2];
  std::string syncMode;
  double syncPeriodMs = 0.0;  // the scope view's period
  int32_t scopeLayers = 0;
  int32_t scopePoints = 0;
  float scopeLow = 0.0f;  // range of the picture's envelope layer
  float scopeHigh = 0.0f;
  // The scope's marker layers over the whole signal, read point by point as
  // the picture is drawn: transient markers, runs of points where the 'Ess'
  // gate is above one half, and the time the gate and the clip flags cover.
  double scopePointMs = 0.0;
  int32_t transients = 0;
  bool femaleEss = false;
  int32_t essSections = 0;
  double essSeconds = 0.0;
  double clipSeconds = 0.0;

  // Spectrum page (the Mid channel).
  SpectrumPeak spectrum;

  // Stereofield page.
  LevelReading mid;
  LevelReading side;
  SpectrumPeak midSpectrum;
  SpectrumPeak sideSpectrum;
  float correlation = 0.0f;
  int32_t goniometerPoints = 0;
  float goniometerMid = 0.0f;   // largest |mid| of the points, 0..1 of the half height
  float goniometerSide = 0.0f;  // largest |side|, 0..1 of the half width

  // System page.
  float systemSampleRate = 0.0f;
  int32_t systemBlockSize = 0;
  float systemTempo = 0.0f;

  int64_t lostFrames = 0;  // frames the analysis never saw (should be 0)
};

// The signal to measure: with an empty `path` the test signal of
// tools/host, `seconds` long (4 when <= 0) at `rate`; otherwise the audio
// file (any format libsndfile reads) at its own rate, cut to its first
// `seconds` when that is > 0. `source` names it for the report.
bool LoadSignal(const std::string& path, double seconds, double rate, ZovHost::Channels& audio, double& sampleRate,
                std::string& source, std::string& error);

// Runs `input` (one vector per channel; a mono signal feeds both inputs,
// channels past the second are ignored) through a fresh analyser instance
// once per page. False with `error` set when the input or the instance is
// unusable.
bool Measure(const ZovHost::Channels& input, double sampleRate, const Settings& settings, Measurement& out,
             std::string& error);

// The readable report; `source` names the signal.
void PrintMeasurement(const Measurement& m, const std::string& source, std::FILE* to);

// 20 log10(v), with -inf for silence.
double ToDecibels(double v);

}  // namespace ZovMeasure
