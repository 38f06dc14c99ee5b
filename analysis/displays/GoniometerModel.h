#pragma once
// The model of the goniometer: the stereo sample pairs of the last stretch
// of audio as points on a plot, mid (the sum) upwards and side (the
// difference) sideways, in a ring of truncate(rate / 44100 * 4096) points
// (4096 at 44.1 kHz). The points are kept in the coordinates of the plot the
// goniometer draws them on (its half width and half height).
//
// Threads: handOver runs on the analysis thread: it try-locks the model's
// lock and skips the chunk when a reader holds it (never waits, never
// allocates). setSampleRate (allocates), setPlotSize and the readers run on
// the GUI thread and take the lock themselves.

#include <cstdint>
#include <vector>

#include "analysis/AnalysisResults.h"
#include "core/CriticalSectionLock.h"

namespace Analysis {

struct GoniometerPoint {
  double x = 0.0;
  double y = 0.0;
};

// Plot positions of count frames: side and centre of each (L, R) pair
// scaled by g and limited to +-1 (a sample that is not finite counts as 0),
// placed on a plot of half width hw and half height hh. The vector form
// gives the scalar form's bits.
void GoniometerPlotScalar(const float* left, const float* right, int32_t count, double g, double hw, double hh,
                          GoniometerPoint* out);
void GoniometerPlot(const float* left, const float* right, int32_t count, double g, double hw, double hh,
                    GoniometerPoint* out);

class GoniometerModel {
 public:
  GoniometerModel();
  ~GoniometerModel();
  GoniometerModel(const GoniometerModel&) = delete;
  GoniometerModel& operator=(const GoniometerModel&) = delete;

  static int32_t CapacityFor(float sampleRate);

  // The half width and half height of the plot the points are placed on
  // (taken by the next chunk; the points already there stay).
  void setPlotSize(double halfWidth, double halfHeight);
  // A new zeroed ring for the rate (a rate that is not finite or below 1
  // counts as 1).
  void setSampleRate(float rate);
  // Appends one chunk (frames samples of left and right with their peak
  // magnitudes, which scale the chunk to the plot). False when skipped
  // (lock busy, nothing to add, capacity 0).
  bool handOver(const float* left, const float* right, int32_t frames, float peakLeft, float peakRight);
  // The last analysed chunk of the results (at most frames of it).
  bool handOver(const AnalysisResults& results, int32_t frames);

  int32_t capacity();
  float sampleRate();
  double halfWidth();
  double halfHeight();
  // A copy of the points, oldest first.
  std::vector<GoniometerPoint> points();
  // The points, oldest first, into `to` (which keeps its memory from one
  // drawing to the next); returns the sample rate they were taken at.
  float copyPoints(std::vector<GoniometerPoint>& to);

  // Held by readers; tests hold it to stand for a busy drawing.
  Core::CriticalSectionLock& lock() { return lock_; }

 private:
  // Copies the points, oldest first, into `to` (lock held).
  void copyInOrder(std::vector<GoniometerPoint>& to) const;

  Core::CriticalSectionLock lock_;
  // A ring: the oldest point is at head_, so that a chunk only overwrites
  // its share of the buffer (no shifting of the whole buffer per chunk).
  std::vector<GoniometerPoint> points_;
  int32_t head_ = 0;
  int32_t capacity_ = 0;
  float sampleRate_ = 44100.0f;
  double halfWidth_ = 0.0;
  double halfHeight_ = 0.0;
};

}  // namespace Analysis
