#pragma once
// The model of a spectrum display: the magnitude vector the analysis
// hands over, the 128 logarithmic analyser bands grouped into 8..128 display
// bands, per-bin smoothing and peak hold (line mode), band smoothing and peak
// hold (band mode), the highest level, the waterfall history, and the
// frequency axis.
//
// Levels are dB in the display range -72..+9 (-72 also stands for no
// signal); frequencies are Hz. The spectrum view owns one of these and calls
// tick() from its 25 ms timer; the drawing code reads the data under
// bandLock() taken with tryEnter.
//
// Threads: the analysis thread only calls handOver(), which try-locks and
// drops the vector when a draw or tick holds the lock (the next vector comes
// a few milliseconds later), so the analysis never waits for the GUI. Every
// other call runs on the GUI thread and takes the lock itself (re-entrant).

#include <atomic>
#include <cstdint>
#include <vector>

#include "analysis/AnalysisResults.h"
#include "core/CriticalSectionLock.h"

namespace Analysis {

constexpr float kSpectrumFloorDb = -72.0f;
constexpr float kSpectrumTopDb = 9.0f;
constexpr int kAnalyserBandCount = 128;
constexpr int kWaterfallColumns = 160;
constexpr int kWaterfallRows = 80;

struct SpectrumBand {
  float lowFrequency = 0.0f;
  float highFrequency = 0.0f;
  float level = kSpectrumFloorDb;
  float peak = kSpectrumFloorDb;
  float holdTime = 0.0f;  // ms of hold left before the peak may fall
};

// How a frequency range of bins becomes one level.
using SpectrumBandValueFunction = float (*)(float lowFrequency, float highFrequency, float binWidth,
                                            const float* levels);
// The largest level among the bins, never below -72 ("Magnitude").
float SpectrumBandPeak(float lowFrequency, float highFrequency, float binWidth, const float* levels);
// The power sum of the bins in dB ("Energy").
float SpectrumBandEnergy(float lowFrequency, float highFrequency, float binWidth, const float* levels);

// (1 - cos(pi * i / 65535)) / 2 for t = i / 65535, t clamped to [0, 1].
float RaisedCosine(float t);

// The N + 1 edges of N logarithmic bands from 20 Hz (or less below a 40 Hz
// rate) to Nyquist; the last edge is Nyquist exactly.
void SpectrumBandEdges(float sampleRate, int bands, float* edges);

class SpectrumBandData {
 public:
  SpectrumBandData();
  ~SpectrumBandData();
  SpectrumBandData(const SpectrumBandData&) = delete;
  SpectrumBandData& operator=(const SpectrumBandData&) = delete;

  // --- configuration (GUI thread)
  void setFFTSize(int size);  // throws std::bad_alloc; the bins stay unused until a later size succeeds
  void setSampleRate(float rate);
  void setBandCount(int count);  // 8, 16, 32, 64 or 128
  void setPeakReset(float dbPerSecond);
  void setBandValueFunction(SpectrumBandValueFunction f) { bandValueFunction_ = f ? f : SpectrumBandPeak; }
  SpectrumBandValueFunction bandValueFunction() const { return bandValueFunction_; }
  // The waterfall's inner rectangle (bottom and height in pixels) and column
  // spacing.
  void setWaterfallGeometry(float innerBottom, float innerHeight, float columnWidth);
  void clear();

  // --- the analysis thread
  // Takes a new magnitude vector (count entries of dB). Before the view was
  // drawn once it keeps the per-bin maximum of old and new. False when the
  // lock was busy and the vector dropped.
  bool handOver(const float* levels, int count);
  // Channel `channel` of the results' spectrum frame: the bins up to N/2
  // (the others carry no transform result and hold the floor).
  bool handOver(const AnalysisResults& results, int32_t channel);
  void markDrawn() { drawnOnce_.store(true, std::memory_order_release); }
  bool drawnOnce() const { return drawnOnce_.load(std::memory_order_acquire); }

  // --- the timer (GUI thread): one tick of the given mode. False when the
  // lock was busy or the bins are not laid out (nothing to redraw).
  enum class Mode { kLine, kBands, kWaterfall };
  bool tick(uint32_t elapsedMs, Mode mode, float plotWidth, bool linearScale);

  // --- frequency axis over a plot of width w
  float frequencyToX(float hz, float w, bool linear) const;
  float xToFrequency(float x, float w, bool linear) const;

  // --- reading (hold bandLock while reading these)
  Core::CriticalSectionLock& bandLock() { return lock_; }
  float sampleRate() const { return sampleRate_; }
  float nyquist() const { return 0.5f * sampleRate_; }
  float binWidth() const { return binWidth_; }
  int binCount() const { return binCount_; }
  bool binLayoutValid() const { return binLayoutValid_; }
  const float* magnitudes() const { return magnitudes_.data(); }
  const float* smoothedMagnitudes() const { return smoothed_.data(); }
  const float* binPeaks() const { return binPeaks_.data(); }
  const float* binHoldTimes() const { return binHold_.data(); }
  int bandCount() const { return bandCount_; }
  bool bandsReady() const { return bandsReady_; }
  const SpectrumBand* analyserBands() const { return analyser_; }
  const SpectrumBand* displayBands() const { return display_; }
  float highestLevel() const { return highestLevel_; }
  float highestFrequency() const { return highestFrequency_; }
  bool peakDecay() const { return peakDecay_; }
  float peakHoldTime() const { return peakHoldTime_; }
  float peakDecayRate() const { return peakDecayRate_; }
  // Row r of the waterfall ring (y coordinates of the 160 columns).
  const float* waterfallHistory(int row) const { return &history_[static_cast<size_t>(row) * kWaterfallColumns]; }
  int waterfallRow() const { return waterfallRow_; }
  const float* waterfallLine() const { return line_; }
  uint64_t droppedHandOvers() const { return dropped_.load(std::memory_order_relaxed); }

  // Fills the display bands from the analyser bands; elapsedMs -1 regroups
  // (peaks and hold times copied, no peak hold). Caller holds the lock.
  void groupBands(int elapsedMs);

 private:
  void layoutBands();
  void setHighest(float best, float bestFrequency);
  void tickWaterfall(float plotWidth, bool linear);
  void tickLine(uint32_t elapsedMs);
  void tickBands(uint32_t elapsedMs);

  Core::CriticalSectionLock lock_;
  SpectrumBandValueFunction bandValueFunction_ = SpectrumBandPeak;
  float sampleRate_ = 44100.0f;
  float binWidth_ = 0.0f;
  bool binLayoutValid_ = false;
  int binCount_ = 0;
  std::vector<float> magnitudes_, smoothed_, binPeaks_, binHold_;
  bool bandsReady_ = false;
  int bandCount_ = 1;
  SpectrumBand analyser_[kAnalyserBandCount];
  SpectrumBand display_[kAnalyserBandCount];
  bool peakDecay_ = true;
  float peakHoldTime_ = 3000.0f;
  float peakDecayRate_ = 1.0f;
  float highestLevel_ = kSpectrumFloorDb;
  float highestFrequency_ = 20.0f;
  float innerBottom_ = 0.0f, innerHeight_ = 1.0f, columnWidth_ = 1.0f;
  std::vector<float> history_;
  int waterfallRow_ = 0;
  float line_[kWaterfallColumns];
  std::atomic<bool> drawnOnce_{false};
  std::atomic<uint64_t> dropped_{0};
};

}  // namespace Analysis
