/*
 * Reduces a vector of dB magnitudes to what a spectrum view draws. handOver() stores the vector,
 * and tick() then works from it in one of three ways: a smoothed line per bin, analyser bands
 * grouped into display bands, or one more row of the waterfall ring. The tick helpers and
 * groupBands() rely on the caller holding the lock. setFFTSize() must have succeeded before a tick
 * does any work, and band mode also needs setBandCount().
 */
#include "analysis/displays/SpectrumBands.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/VectorOps.h"

namespace Analysis {
namespace {

constexpr int kCosineEntries = 65536;

// Built once, on the first call; the language makes the initialisation of a local static
// thread-safe. Dividing by 65535 puts exactly 0 in the first entry and 1 in the last.
const float* CosineTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(kCosineEntries);
    for (int i = 0; i < kCosineEntries; ++i)
      t[size_t(i)] = float((1.0 - std::cos(M_PI * double(i) / double(kCosineEntries - 1))) / 2.0);
    return t;
  }();
  return table.data();
}

// The bins a frequency range covers: [start, end).
void BinRange(float low, float high, float binWidth, int& start, int& end) {
  // The negated comparison also catches a NaN bin width. The empty range makes the callers' loops
  // read nothing.
  if (!(binWidth > 0.0f) || !std::isfinite(low) || !std::isfinite(high)) {
    start = end = 0;
    return;
  }
  start = int(std::max(0.0f, low / binWidth));
  end = int(std::max(0.0f, high / binWidth));
  // A range inside one bin still reads that bin: 41 to 42 Hz at 10 Hz per bin gives 4 and 4,
  // widened to [4, 5). Neither end is checked against the number of bins, so the caller keeps the
  // range within its array.
  if (end - start <= 0) ++end;
}

// One step of peak hold: a new peak holds, then falls at rate dB per ms.
void HoldPeak(float value, float floorValue, float& peak, float& hold, uint32_t elapsedMs, bool decay, float holdMs,
              float rate) {
  if (value >= peak) {
    peak = value;
    hold = holdMs;
  } else if (decay) {
    // The peak falls only on ticks that find the hold used up: a 500 ms hold at 25 ms per tick
    // lasts 20 ticks, and the fall begins on the 21st.
    if (hold > 0.0f)
      hold -= float(elapsedMs);
    else if (peak > kSpectrumFloorDb)
      peak -= rate * float(elapsedMs);
  }
  // Stops a long tick from dropping the peak below the level drawn with it.
  peak = std::max(floorValue, peak);
}

}  // namespace

float SpectrumBandPeak(float low, float high, float binWidth, const float* levels) {
  int start, end;
  BinRange(low, high, binWidth, start, end);
  float best = kSpectrumFloorDb;
  for (int i = start; i < end; ++i) best = std::max(best, levels[i]);
  return best;
}

float SpectrumBandEnergy(float low, float high, float binWidth, const float* levels) {
  int start, end;
  BinRange(low, high, binWidth, start, end);
  double sum = 0.0;
  for (int i = start; i < end; ++i) {
    // Decibels become amplitude and are squared, so powers add up: two bins at -10 dB give about
    // -7 dB.
    const double m = std::pow(10.0, double(levels[i]) * 0.05);
    sum += m * m;
  }
  return float(20.0 * std::log10(std::sqrt(sum)));
}

float RaisedCosine(float t) {
  // NaN and infinities count as 0, which keeps the table index within 0..65535.
  t = std::min(1.0f, std::max(0.0f, std::isfinite(t) ? t : 0.0f));
  return CosineTable()[int(t * float(kCosineEntries - 1))];
}

void SpectrumBandEdges(float sampleRate, int bands, float* edges) {
  const float nyquist = 0.5f * sampleRate;
  const float lo = std::max(1.0f, std::min(nyquist, 20.0f));
  const float hi = std::max(20.0f, nyquist);
  // Equal ratios between edges give equal widths on a logarithmic axis: 20 to 22050 Hz in 128
  // bands is a factor of about 1.056 per band.
  const float factor = std::pow(hi / lo, 1.0f / float(bands));
  double edge = lo;
  for (int k = 0; k < bands; ++k) {
    edges[k] = float(edge);
    edge *= double(factor);
  }
  // Written directly, so rounding gathered in the repeated multiplication does not reach the top
  // edge.
  edges[bands] = nyquist;
}

SpectrumBandData::SpectrumBandData() {
  lock_.init();
  history_.assign(size_t(kWaterfallRows) * kWaterfallColumns, 0.0f);
  std::fill(std::begin(line_), std::end(line_), kSpectrumFloorDb);
  layoutBands();
}

SpectrumBandData::~SpectrumBandData() { lock_.destroy(); }

// Also puts levels, peaks and hold times back to their start values, as those measured over the
// old edges no longer apply.
void SpectrumBandData::layoutBands() {
  float edges[kAnalyserBandCount + 1];
  SpectrumBandEdges(sampleRate_, kAnalyserBandCount, edges);
  for (int k = 0; k < kAnalyserBandCount; ++k)
    analyser_[k] = {edges[k], edges[k + 1], kSpectrumFloorDb, kSpectrumFloorDb, 0};
}

void SpectrumBandData::setBandCount(int count) {
  // Each accepted count divides 128, so groupBands() gets whole groups; another count leaves the
  // layout as it was.
  if (count != 8 && count != 16 && count != 32 && count != 64 && count != 128) return;
  Core::ScopedLock guard(lock_);
  float edges[kAnalyserBandCount + 1];
  SpectrumBandEdges(sampleRate_, count, edges);
  for (int k = 0; k < count; ++k) {
    display_[k].lowFrequency = edges[k];
    display_[k].highFrequency = edges[k + 1];
  }
  bandCount_ = count;
  bandsReady_ = true;
  // Fills the new display bands from the analyser bands right away, peaks included, without
  // waiting for a tick.
  groupBands(-1);
}

void SpectrumBandData::setHighest(float best, float bestFrequency) {
  highestLevel_ = best;
  // Bins above Nyquist take part in the line search, so their frequency is limited here: bin 900
  // of 1024 at 48 kHz lies near 42 kHz and is reported as 24 kHz.
  highestFrequency_ = bestFrequency <= 20.0f ? 20.0f : std::min(nyquist(), bestFrequency);
}

void SpectrumBandData::groupBands(int elapsedMs) {
  // With 8 display bands the group is 16, so display band 6 takes the loudest of analyser bands 96
  // to 111.
  const int group = kAnalyserBandCount / std::max(1, bandCount_);
  float best = kSpectrumFloorDb, bestFrequency = 20.0f;
  for (int j = 0; j < bandCount_; ++j) {
    int source = j;
    if (group > 1) {
      source = group * j;
      for (int k = source + 1; k < group * j + group; ++k)
        if (analyser_[k].level > analyser_[source].level) source = k;
    }
    SpectrumBand& band = display_[j];
    band.level = analyser_[source].level;
    if (elapsedMs == -1) {
      band.peak = analyser_[source].peak;
      band.holdTime = analyser_[source].holdTime;
    }
    if (band.level > best) {
      best = band.level;
      bestFrequency = (band.lowFrequency + band.highFrequency) / 2.0f;
    }
  }
  // Display bands run their own peak hold on the grouped level; the analyser bands' peaks are
  // copied only when regrouping.
  if (elapsedMs > 0) {
    const float decay = peakDecayRate_ * float(elapsedMs);
    for (int j = 0; j < bandCount_; ++j) {
      SpectrumBand& band = display_[j];
      if (band.level >= band.peak) {
        band.peak = band.level;
        band.holdTime = peakHoldTime_;
      } else if (peakDecay_) {
        if (band.holdTime > 0.0f)
          band.holdTime -= float(elapsedMs);
        else if (band.peak > kSpectrumFloorDb)
          band.peak -= decay;
      }
      band.peak = std::max(band.level, band.peak);
    }
  }
  setHighest(best, bestFrequency);
}

void SpectrumBandData::setPeakReset(float r) {
  if (!std::isfinite(r)) return;
  // Zero freezes the peaks and leaves the previous rate and hold time in place.
  if (r == 0.0f) {
    peakDecay_ = false;
    return;
  }
  peakDecay_ = true;
  peakDecayRate_ = r * 0.001f;
  // The hold is 2000 ms up to 24 dB/s and shrinks above that: 36 dB/s gives 1250 ms, 48 dB/s gives
  // 500 ms.
  peakHoldTime_ = 2000.0f - std::max(0.0f, r - 24.0f) / 24.0f * 1500.0f;
}

void SpectrumBandData::setFFTSize(int size) {
  if (size == binCount_ && binLayoutValid_) return;
  Core::ScopedLock guard(lock_);
  // Cleared before anything can throw and set again only at the end, so a failed allocation leaves
  // tick() and handOver() off the half-sized vectors.
  binLayoutValid_ = false;
  if (size <= 0 || size > 0x3FFFFFFF) throw std::bad_alloc();
  const size_t n = size_t(size);
  magnitudes_.assign(n, kSpectrumFloorDb);
  smoothed_.assign(n, kSpectrumFloorDb);
  binPeaks_.assign(n, kSpectrumFloorDb);
  binHold_.assign(n, 0.0f);
  binCount_ = size;
  binWidth_ = sampleRate_ / float(size);
  binLayoutValid_ = true;
}

void SpectrumBandData::setSampleRate(float rate) {
  Core::ScopedLock guard(lock_);
  sampleRate_ = std::isfinite(rate) ? std::max(1.0f, rate) : 1.0f;
  if (binLayoutValid_) binWidth_ = sampleRate_ / float(binCount_);
  // The analyser bands come first because setBandCount() regroups from them; it takes the lock
  // again, which relies on the lock being re-entrant.
  layoutBands();
  if (bandsReady_) setBandCount(bandCount_);
}

void SpectrumBandData::setWaterfallGeometry(float innerBottom, float innerHeight, float columnWidth) {
  Core::ScopedLock guard(lock_);
  innerBottom_ = innerBottom;
  innerHeight_ = innerHeight;
  columnWidth_ = columnWidth;
  // Rows hold y coordinates rather than levels, so those made for the old rectangle are replaced
  // by its new bottom line.
  std::fill(history_.begin(), history_.end(), innerBottom_);
}

void SpectrumBandData::clear() {
  Core::ScopedLock guard(lock_);
  std::fill(magnitudes_.begin(), magnitudes_.end(), kSpectrumFloorDb);
  std::fill(binPeaks_.begin(), binPeaks_.end(), kSpectrumFloorDb);
  std::fill(binHold_.begin(), binHold_.end(), 0.0f);
  for (SpectrumBand* bands : {analyser_, display_})
    for (int k = 0; k < kAnalyserBandCount; ++k) {
      bands[k].level = bands[k].peak = kSpectrumFloorDb;
      bands[k].holdTime = 0.0f;
    }
  std::fill(history_.begin(), history_.end(), innerBottom_);
}

bool SpectrumBandData::handOver(const float* levels, int count) {
  if (!levels || count <= 0) return false;
  if (!lock_.tryEnter()) {
    dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  if (binLayoutValid_) {
    // A longer source is cut to the bins; after a shorter one the remaining bins keep their
    // values.
    const int n = std::min(count, binCount_);
    float* m = magnitudes_.data();
    if (drawnOnce())
      std::copy(levels, levels + n, m);
    else
      Core::VecMaxOf(m, levels, m, n);
  }
  lock_.leave();
  return true;
}

bool SpectrumBandData::handOver(const AnalysisResults& results, int32_t channel) {
  return handOver(results.spectrumMagnitudes[channel], results.fftSize / 2 + 1);
}

float SpectrumBandData::frequencyToX(float hz, float w, bool linear) const {
  const float ny = nyquist();
  // A Nyquist of 20 Hz or less would make the divisor below zero or negative, so the axis
  // collapses to 0.
  if (!(w > 0.0f) || !(ny > 20.0f)) return 0.0f;
  float f = std::isfinite(hz) ? hz : 20.0f;
  f = f <= 20.0f ? 20.0f : std::min(f, ny);
  if (linear) return w * (f - 20.0f) / (ny - 20.0f);
  // Over 600 pixels at 48 kHz, 1000 Hz lands at 600 * ln(50) / ln(1200), about 331.
  return w * std::log(f / 20.0f) / std::log(ny / 20.0f);
}

float SpectrumBandData::xToFrequency(float x, float w, bool linear) const {
  const float ny = nyquist();
  if (!(w > 0.0f)) return 20.0f;
  if (linear) return 20.0f + (x / w) * (ny - 20.0f);
  return 20.0f * std::pow(ny / 20.0f, x / w);
}

bool SpectrumBandData::tick(uint32_t elapsedMs, Mode mode, float plotWidth, bool linearScale) {
  if (!lock_.tryEnter()) return false;
  if (!binLayoutValid_) {
    lock_.leave();
    return false;
  }
  switch (mode) {
    case Mode::kWaterfall: tickWaterfall(plotWidth, linearScale); break;
    case Mode::kLine: tickLine(elapsedMs); break;
    case Mode::kBands:
      if (bandsReady_) tickBands(elapsedMs);
      break;
  }
  lock_.leave();
  return true;
}

void SpectrumBandData::tickWaterfall(float plotWidth, bool linear) {
  float prevFrequency = 0.0f, prevLevel = kSpectrumFloorDb;
  int prevColumn = 0, lastBin = 0;
  float* row = &history_[size_t(waterfallRow_) * kWaterfallColumns];
  for (int u = 0; u < kWaterfallColumns; ++u) {
    const float f = std::min(nyquist(), xToFrequency(float(u) * columnWidth_, plotWidth, linear));
    const int bin = int(f / binWidth_);
    // At the low end of a logarithmic axis several columns share a bin. They are skipped here and
    // filled by the blend below once the next bin is reached.
    if (bin == lastBin) continue;
    const float level = bandValueFunction_(prevFrequency, f, binWidth_, magnitudes_.data());
    const int n = u - prevColumn;
    for (int j = 0; j < n; ++j) {
      // Eases from the previous level to the new one across the n columns between them, starting
      // exactly at the previous level.
      const float s = RaisedCosine(float(j) / float(n));
      const float x = prevLevel + s * (level - prevLevel);
      float& old = line_[prevColumn + j];
      const float c = x >= old ? 0.85f : 0.35f;
      const float now = old + (x - old) * c;
      const float clamped = std::min(kSpectrumTopDb, std::max(kSpectrumFloorDb, now));
      // Maps the 81 dB from -72 to +9 onto the height: with bottom 200 and height 160, -72 gives
      // 200 and +9 gives 40. Only the row uses the clamped value; line_ carries the unclamped one
      // into the next tick.
      row[prevColumn + j] = innerBottom_ - innerHeight_ * (clamped + 72.0f) / 81.0f;
      old = now;
    }
    prevFrequency = f;
    prevLevel = level;
    prevColumn = u;
    lastBin = bin;
  }
  waterfallRow_ = (waterfallRow_ + 1) % kWaterfallRows;
}

void SpectrumBandData::tickLine(uint32_t elapsedMs) {
  float best = kSpectrumFloorDb, bestFrequency = 20.0f;
  for (int i = 0; i < binCount_; ++i) {
    const float raw = magnitudes_[size_t(i)];
    float& smoothed = smoothed_[size_t(i)];
    // The speed depends on whether the raw level reaches 0 dB, not on rise or fall: from -72, a
    // raw +3 moves to -8.25 in one tick.
    smoothed += (raw - smoothed) * (raw >= 0.0f ? 0.85f : 0.35f);
    if (smoothed > best) {
      best = smoothed;
      bestFrequency = float(i) * binWidth_;
    }
    // The peak is set by the raw level but floored at the smoothed one, so it stays on or above
    // the drawn curve.
    HoldPeak(raw, smoothed, binPeaks_[size_t(i)], binHold_[size_t(i)], elapsedMs, peakDecay_, peakHoldTime_,
             peakDecayRate_);
  }
  setHighest(best, bestFrequency);
}

void SpectrumBandData::tickBands(uint32_t elapsedMs) {
  for (SpectrumBand& band : analyser_) {
    const float v = bandValueFunction_(band.lowFrequency, band.highFrequency, binWidth_, magnitudes_.data());
    // Rises fast and falls slowly: from -72 towards -12 the first tick reaches -33.
    band.level += (v - band.level) * (v >= band.level ? 0.65f : 0.15f);
    HoldPeak(v, std::max(band.level, v), band.peak, band.holdTime, elapsedMs, peakDecay_, peakHoldTime_,
             peakDecayRate_);
  }
  groupBands(int(elapsedMs));
}

}  // namespace Analysis
