#pragma once
// The model of one channel of a level meter: what the analysis hands over
// and what the meter shows of it.
//
// Metering modes: 0 Peak, 1 Histogram, 2 K12, 3 K14, 4 K20. The ballistics
// (peak fall-back, two-second peak hold, slow RMS, smoothed dynamic range)
// run in four envelope followers, stepped once per frame of each analysed
// chunk. Between two drawings each shown value is the largest since the last
// drawing, so no short peak between two display frames is lost. A new over
// count lights the over highlight, which fades with every drawing.
//
// Threads: setLevels and setHistogram run on the analysis thread: they
// try-lock the model's lock and skip the chunk when a reader holds it (they
// never wait and never allocate). Everything else runs on the GUI thread and
// takes the lock itself.

#include <cstdint>

#include "analysis/AnalysisResults.h"
#include "analysis/LevelMeters.h"
#include "analysis/PeakHoldEnvelope.h"
#include "core/CriticalSectionLock.h"

namespace Analysis {

using HistogramBin = CSlidingHistogram::Bin;
inline constexpr int kMeterHistogramBins = CSlidingHistogram::kDisplayBins;

class LevelMeterModel {
 public:
  // The shown values: linear peak, hold and RMS, the dynamic range in dB,
  // the over count (0..9999), the over highlight (0..255) and the K-scale
  // reference in dB (0 in the other modes).
  struct Shown {
    float peak, hold, rms, dynamicRange;
    int32_t overCount, overHighlight;
    float kReference;
  };

  LevelMeterModel();
  ~LevelMeterModel();
  LevelMeterModel(const LevelMeterModel&) = delete;
  LevelMeterModel& operator=(const LevelMeterModel&) = delete;

  // The mode (clamped to 0..4); a change clears the shown levels.
  void setMeteringMode(int32_t mode);
  int32_t meteringMode() const { return meteringMode_; }
  // The envelopes' rate (a rate that is not finite or below 1 counts as 1).
  void setSampleRate(float rate);

  // One analysed chunk of frames. False when skipped (lock busy).
  bool setLevels(float peak, float rms, int32_t overCount, int32_t frames);
  // A copy of the channel's histogram. False for no bins or a busy lock.
  bool setHistogram(const HistogramBin* bins, int32_t maximumCount);
  // Channel `channel` of the results: its levels for a chunk of frames and,
  // once the histogram mode has run, its histogram. False when the levels
  // were skipped.
  bool handOver(const AnalysisResults& results, int32_t channel, int32_t frames);

  Shown shown();
  // What a drawing shows: the shown values and, in the histogram mode, the
  // histogram into `histogram` (left alone in the other modes). The over
  // highlight fades one step and the next chunk starts new maxima.
  Shown takeForDrawing(HistogramBin (&histogram)[kMeterHistogramBins], int32_t& maximumCount);
  // The next chunk starts new maxima, as after a drawing.
  void restartMaxima();
  // The click on the meter: the over count back to 0.
  void clearOverCount();
  // The last values handed over, before the ballistics.
  float lastPeak();
  float lastRms();
  // A copy of the histogram as last handed over, and its largest count.
  int32_t histogram(HistogramBin (&out)[kMeterHistogramBins]);

  // Held by readers; tests hold it to stand for a busy drawing.
  Core::CriticalSectionLock& lock() { return lock_; }

 private:
  Core::CriticalSectionLock lock_;
  int32_t meteringMode_ = 0;
  float kReference_ = 0.0f;
  float peakLevel_ = 0.0f, holdLevel_ = 0.0f, rmsLevel_ = 0.0f, dynamicRange_ = 0.0f;
  float lastPeak_ = 0.0f, lastRms_ = 0.0f;
  bool drawnSinceUpdate_ = true;
  int32_t overCount_ = 0;
  int32_t overHighlight_ = 0;
  PeakHoldEnvelope peakEnvelope_, holdEnvelope_, rmsEnvelope_, drEnvelope_;
  // The decibels of the hold and RMS maxima as last computed.
  CachedMeterDecibels holdDb_, rmsDb_;
  HistogramBin histogram_[kMeterHistogramBins] = {};
  int32_t histogramMaxCount_ = 0;
};

}  // namespace Analysis
