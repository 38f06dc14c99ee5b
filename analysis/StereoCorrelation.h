#pragma once
// Pearson correlation of the left and right channel over a history of about
// 46 ms, and its smoothing for the correlation meter. Runs on the analysis
// thread with the analysis lock held; only setSampleRate allocates.
//
// Non-finite samples and results never enter the history's result or the
// smoothed value: silence, denormals, NaN and infinities all end as 0.

#include <cstdint>
#include <memory>

class CStereoCorrelation {
 public:
  static constexpr int32_t kMaxLength = 1 << 20;
  static constexpr float kCleanLevel = 0.0001f;

  CStereoCorrelation();
  CStereoCorrelation(const CStereoCorrelation&) = delete;
  CStereoCorrelation& operator=(const CStereoCorrelation&) = delete;

  // trunc(max(1, rate) / 44100 * 2048), at least 2 (the block divides by L - 1).
  static int32_t HistoryLength(float sampleRate);

  // Resizes the history for the rate; fill and the last result become 0.
  void setSampleRate(float hz);
  // Consumes one chunk; returns the mean of the blocks completed by this
  // call, or the previous result when none completed.
  float computeCorrelation(const float* left, const float* right, int32_t frames);
  // Starts fetching the history the next frames are written to.
  void prefetch(int32_t frames) const;
  // correlation += 1e-24 + (c - correlation) * 0.007; returns it.
  float smooth(float c);
  // History, fill, last result and smoothed value back to 0.
  void reset();

  int32_t length = 2048;  // L
  int32_t fill = 0;
  float lastResult = 0.0f;
  float correlation = 0.0f;  // smoothed value shown by the meter

 private:
  void allocate(int32_t frames);
  float computeBlock();

  std::unique_ptr<float[]> historyLeft_;
  std::unique_ptr<float[]> historyRight_;
};
