/*
 * Turns the peak, RMS and over count of each analysed chunk into the values a meter draws.
 * setLevels() steps the envelope followers and merges their output into the shown maxima;
 * takeForDrawing() copies these out and sets drawnSinceUpdate_, which makes the next chunk replace
 * the maxima instead of raising them. The writers give up at once on a busy lock, while the
 * readers wait for it.
 */
#include "analysis/displays/LevelMeterModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Analysis {

namespace {

// The rate and the three times are stored before updateCoefficients() runs, the order
// setSampleRate() keeps too.
void SetupEnvelope(PeakHoldEnvelope& e, float attack, float release, float hold) {
  e.sampleRate = 44100.0f;
  e.attackMs = attack;
  e.releaseMs = release;
  e.holdMs = hold;
  e.attackCoefficient = e.releaseCoefficient = 1.0;
  e.envelope = e.heldPeak = 0.0;
  e.holdSamples = e.holdCounter = 0;
  e.updateCoefficients();
}

}  // namespace

LevelMeterModel::LevelMeterModel() {
  lock_.init();
  SetupEnvelope(peakEnvelope_, 0, 300, 0);
  SetupEnvelope(holdEnvelope_, 0, 5000, 2000);
  SetupEnvelope(rmsEnvelope_, 1500, 1500, 0);
  SetupEnvelope(drEnvelope_, 1000, 1000, 0);
}

LevelMeterModel::~LevelMeterModel() { lock_.destroy(); }

void LevelMeterModel::setMeteringMode(int32_t mode) {
  mode = std::clamp(mode, 0, 4);
  Core::ScopedLock guard(lock_);
  if (mode == meteringMode_) return;
  meteringMode_ = mode;
  peakLevel_ = holdLevel_ = rmsLevel_ = 0.0f;
  // K12, K14 and K20 put their reference at 12, 14 and 20 dB; modes 0 and 1 have none.
  kReference_ = mode == 2 ? 12.0f : mode == 3 ? 14.0f : mode == 4 ? 20.0f : 0.0f;
}

void LevelMeterModel::setSampleRate(float rate) {
  if (!std::isfinite(rate) || rate < 1.0f) rate = 1.0f;
  Core::ScopedLock guard(lock_);
  for (PeakHoldEnvelope* e : {&peakEnvelope_, &holdEnvelope_, &rmsEnvelope_, &drEnvelope_}) {
    e->sampleRate = rate;
    e->updateCoefficients();
  }
}

bool LevelMeterModel::setLevels(float peak, float rms, int32_t overCount, int32_t frames) {
  if (!lock_.tryEnter()) return false;
  lastPeak_ = peak;
  lastRms_ = rms;
  float p = 0.0f, h = 0.0f, r = 0.0f;
  // A NaN or infinite input enters the followers as silence, so it cannot stick in their running
  // state; lastPeak_ and lastRms_ still keep the raw value.
  const double ap = std::isfinite(peak) ? std::fabs(double(peak)) : 0.0;
  const double ar = std::isfinite(rms) ? std::fabs(double(rms)) : 0.0;
  if (frames >= 1) {
    p = float(peakEnvelope_.run(ap, frames));
    h = float(holdEnvelope_.run(ap, frames));
    r = float(rmsEnvelope_.run(ar, frames));
  }
  // The first chunk after a drawing overwrites, later ones can only raise. With chunks of 0.5, 0.8
  // and 0.3 out of the follower between two drawings, 0.8 is shown.
  if (p > peakLevel_ || drawnSinceUpdate_) peakLevel_ = p;
  if (r > rmsLevel_ || drawnSinceUpdate_) rmsLevel_ = r;
  if (h > holdLevel_ || drawnSinceUpdate_) holdLevel_ = h;
  // A level of zero has no decibel value, so the difference is taken only when both maxima are
  // positive; otherwise -96 is shown and drEnvelope_ is not stepped.
  if (holdLevel_ > 0.0f && rmsLevel_ > 0.0f && frames >= 1) {
    const float d = std::fabs(holdDb_.of(holdLevel_) - rmsDb_.of(rmsLevel_));
    dynamicRange_ = float(drEnvelope_.run(double(d), frames));
  } else {
    dynamicRange_ = -96.0f;
  }
  // This must compare before overCount_ is overwritten, since only a rise over the stored count
  // lights the highlight.
  if (overCount > overCount_) overHighlight_ = 255;
  overCount_ = std::clamp(overCount, 0, 9999);
  drawnSinceUpdate_ = false;
  lock_.leave();
  return true;
}

bool LevelMeterModel::setHistogram(const HistogramBin* bins, int32_t maximumCount) {
  if (!bins) return false;
  if (!lock_.tryEnter()) return false;
  std::memcpy(histogram_, bins, sizeof(histogram_));
  histogramMaxCount_ = maximumCount < 2 ? 1 : maximumCount;
  lock_.leave();
  return true;
}

bool LevelMeterModel::handOver(const AnalysisResults& results, int32_t channel, int32_t frames) {
  // Levels and histogram take the lock separately, so one can be skipped while the other is
  // stored; the result reports the levels alone.
  const bool taken =
      setLevels(results.peakLevels[channel], results.rmsLevels[channel], int32_t(results.overCounts[channel]), frames);
  setHistogram(results.histogramBins[channel], results.histogramMaximumCounts[channel]);
  return taken;
}

LevelMeterModel::Shown LevelMeterModel::shown() {
  Core::ScopedLock guard(lock_);
  return {peakLevel_, holdLevel_, rmsLevel_, dynamicRange_, overCount_, overHighlight_, kReference_};
}

LevelMeterModel::Shown LevelMeterModel::takeForDrawing(HistogramBin (&histogram)[kMeterHistogramBins],
                                                       int32_t& maximumCount) {
  Core::ScopedLock guard(lock_);
  const Shown v = {peakLevel_, holdLevel_, rmsLevel_, dynamicRange_, overCount_, overHighlight_, kReference_};
  // The copy above still holds the highlight before this step. From 255 it drops by 15 per drawing
  // and rests at 85 after twelve drawings; at a count of 0 or 9999 it does not fade.
  if (overCount_ > 0 && overCount_ < 9999) overHighlight_ = std::clamp(overHighlight_ - 15, 85, 255);
  if (meteringMode_ == 1) {
    std::memcpy(histogram, histogram_, sizeof(histogram_));
    maximumCount = histogramMaxCount_;
  }
  drawnSinceUpdate_ = true;
  return v;
}

void LevelMeterModel::restartMaxima() {
  Core::ScopedLock guard(lock_);
  drawnSinceUpdate_ = true;
}

void LevelMeterModel::clearOverCount() {
  Core::ScopedLock guard(lock_);
  // With the stored count at 0, the next chunk that reports a count above 0 lights the highlight
  // again.
  overCount_ = 0;
}

float LevelMeterModel::lastPeak() {
  Core::ScopedLock guard(lock_);
  return lastPeak_;
}

float LevelMeterModel::lastRms() {
  Core::ScopedLock guard(lock_);
  return lastRms_;
}

int32_t LevelMeterModel::histogram(HistogramBin (&out)[kMeterHistogramBins]) {
  Core::ScopedLock guard(lock_);
  std::memcpy(out, histogram_, sizeof(histogram_));
  return histogramMaxCount_;
}

}  // namespace Analysis
