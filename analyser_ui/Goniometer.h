#pragma once
// CGoniometer: the stereo-field display. The stereo sample pairs of the last
// stretch of audio are points in a square plot, mid (the sum) upwards and
// side (the difference) sideways: mono is a vertical line, left-only and
// right-only the two diagonals, wide or out-of-phase material spreads
// sideways. The points are joined into a ring by a cubic through each four
// neighbours and drawn as single additive pixels, eight per segment, with
// axes, diagonals and the labels "S+", "S-", "M+", "M-", "L" and "R".
//
// The buffer holds truncate(rate / 44100 * 4096) points (4096 at 44.1 kHz).
//
// Threads: handOver runs on the analysis thread: it try-locks valueLock and
// skips the chunk when a draw is copying (never waits, never allocates).
// setSampleRate (allocates) and draw run on the GUI thread; draw copies the
// points under valueLock into a copy that stays allocated.

#include <cstdint>
#include <vector>

#include "analyser_ui/DisplayControl.h"

namespace Gui {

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

class CGoniometer : public IDisplayControl {
 public:
  CGoniometer(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme);
  ~CGoniometer() override;

  void draw(CDrawContext* context) override;
  virtual void drawAxes(CDrawContext* context);
  const char* getClassName() const override { return "CGoniometer"; }

  // The plot square: 0.98 of the inner rectangle's shorter side, centred.
  void layoutPlot();
  const ViewRect& plotSquare() const { return plotSquare_; }
  // GUI thread: a new zeroed buffer for the rate (at least 1 Hz).
  void setSampleRate(float rate);
  // Analysis thread: appends one chunk (frames samples of left and right
  // with their peak magnitudes). False when skipped (lock busy, nothing to
  // add, capacity 0).
  bool handOver(const float* left, const float* right, int32_t frames, float peakLeft, float peakRight);

  int32_t capacity();
  float sampleRate();
  // The pixels' alpha at a sample rate: 80 at 44.1 kHz and below, 50 from
  // 192 kHz.
  static int32_t PointAlpha(float sampleRate);
  static int32_t CapacityFor(float sampleRate);
  // Copy of the points (for tests).
  std::vector<GoniometerPoint> points();

 private:
  // Copies the points, oldest first, into `to` (valueLock held).
  void copyInOrder(std::vector<GoniometerPoint>& to) const;

  ViewRect plotSquare_;
  // A ring: the oldest point is at head_, so that a chunk only overwrites
  // its share of the buffer (no shifting of the whole buffer per chunk).
  std::vector<GoniometerPoint> points_;
  int32_t head_ = 0;
  int32_t capacity_ = 0;
  float sampleRate_ = 44100.0f;
  int32_t splineSteps_ = 8;
  std::vector<GoniometerPoint> drawCopy_;
};

}  // namespace Gui
