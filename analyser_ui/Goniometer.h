#pragma once
// CGoniometer: the stereo-field display. The stereo sample pairs of the last
// stretch of audio are points in a square plot, mid (the sum) upwards and
// side (the difference) sideways: mono is a vertical line, left-only and
// right-only the two diagonals, wide or out-of-phase material spreads
// sideways. The points are joined into a ring by a cubic through each four
// neighbours and drawn as single additive pixels, eight per segment, with
// axes, diagonals and the labels "S+", "S-", "M+", "M-", "L" and "R".
//
// The points are those of its model (Analysis::GoniometerModel), placed on
// the plot square.
//
// Threads: the analysis hands its chunks to the model; setSampleRate
// (allocates) and draw run on the GUI thread; draw copies the points from
// the model into copies that stay allocated and blends the pixels straight
// into the surface.

#include <cstdint>
#include <vector>

#include "analyser_ui/DisplayControl.h"
#include "analysis/displays/GoniometerModel.h"

namespace Gui {

using Analysis::GoniometerPoint;

class CGoniometer : public IDisplayControl {
 public:
  CGoniometer(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme);
  ~CGoniometer() override;

  void draw(CDrawContext* context) override;
  virtual void drawAxes(CDrawContext* context);
  const char* getClassName() const override { return "CGoniometer"; }

  // The plot square: 0.98 of the inner rectangle's shorter side, centred;
  // the model places its points on it.
  void layoutPlot();
  const ViewRect& plotSquare() const { return plotSquare_; }
  // GUI thread: a new zeroed ring for the rate (at least 1 Hz).
  void setSampleRate(float rate);
  // What the goniometer shows.
  Analysis::GoniometerModel& model() { return model_; }

  // The pixels' alpha at a sample rate: 80 at 44.1 kHz and below, 50 from
  // 192 kHz.
  static int32_t PointAlpha(float sampleRate);

 private:
  // A point as the cubic takes it: in single precision.
  struct RingPoint {
    float x;
    float y;
  };
  // Pixels drawn per segment between two points.
  static constexpr int32_t kSplineSteps = 8;

  // The drawing copy in single precision as a closed ring: the three newest
  // points, then all of them oldest first, so that segment i reads entries
  // i .. i + 3 without wrapping.
  void closeRing();
  void reserveCopies();

  Analysis::GoniometerModel model_;
  ViewRect plotSquare_;
  std::vector<GoniometerPoint> drawCopy_;
  std::vector<RingPoint> ring_;
};

}  // namespace Gui
