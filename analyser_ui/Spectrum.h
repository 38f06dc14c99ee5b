#pragma once
// CSpectrum: the spectrum analyser display. It shows the current spectrum as
// a filled curve of the smoothed FFT bins (line mode), as bars of grouped
// bands (band mode) or as a waterfall landscape of the last 80 lines, with
// held peaks, a level grid, a frequency grid and a line naming the level,
// frequency and note of the loudest band or bin. Under the pointer it draws
// a crosshair with a readout; in waterfall mode a horizontal drag changes
// "SpectrumRotate" (0.0035 per pixel, one edit gesture per drag).
//
// The same view serves the Spectrum page (line or band mode, 64 bands, the
// projector marker) and the Mid and Side spectra of the Stereofield page
// (title, 32 bands, band mode, no projector, no readout).
//
// The data (bins, bands, peaks, waterfall ring) live in SpectrumBandData;
// the view's 25 ms timer turns the handed-over magnitudes into them.
//
// Threads: drawing, mouse, timer and options on the GUI thread. The draw
// copies what it needs under the band lock taken with tryEnter and draws from
// the copy; a busy lock keeps the previous copy for this picture. The
// analysis only calls data().handOver, which never waits. The waterfall is
// drawn on the GUI thread alone: its rows nearest first, each only where the
// rows in front of it leave it visible.

#include <cstdint>
#include <vector>

#include "analyser_ui/DisplayControl.h"
#include "analysis/displays/SpectrumBands.h"
#include "gui_toolkit/graphics/ColumnSpans.h"
#include "gui_toolkit/views/TimerService.h"

namespace Framework {
class IPluginParameter;
}

namespace Gui {

// The spectrum's model (SpectrumBands.h) belongs to the analysis.
using Analysis::kAnalyserBandCount;
using Analysis::kSpectrumFloorDb;
using Analysis::kSpectrumTopDb;
using Analysis::kWaterfallColumns;
using Analysis::kWaterfallRows;
using Analysis::RaisedCosine;
using Analysis::SpectrumBand;
using Analysis::SpectrumBandData;
using Analysis::SpectrumBandEdges;
using Analysis::SpectrumBandEnergy;
using Analysis::SpectrumBandPeak;

// "%s%d" of the note name and octave of a frequency (440 Hz: "A1"); "-" for
// a frequency that is not finite or not above 0.
void SpectrumNoteName(double hz, char (&out)[16]);
// The label value of a band-label cell centred at centre Hz.
int32_t SpectrumBandLabelValue(int32_t centre);

class CSpectrum : public IDisplayControl, public CTimerObject {
 public:
  // timers: the service the view registers with (null: the process-wide one).
  CSpectrum(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme,
            TimerService* timers = nullptr);
  ~CSpectrum() override;

  void draw(CDrawContext* context) override;
  void setVisible(bool visible) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseUp(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  void drawMouseReadout(CDrawContext* context, const ViewPoint& where) override;
  const char* getClassName() const override { return "CSpectrum"; }
  virtual void setDisplayOption(bool readoutAllowed);
  void onTimer(uint32_t elapsedMs) override;

  // Options (GUI thread).
  void setWaterfall(bool on);
  void setDrawLine(bool on);
  void setFrozen(bool on) { frozen_ = on; }
  bool frozen() const { return frozen_; }
  void setLinearFrequencyScale(bool on) {
    linear_ = on;
    setDirty(true);
  }
  void setProjectorFrequency(float hz) {
    projectorFrequency_ = hz;
    setDirty(true);
  }
  void setShowProjector(bool show) { showProjector_ = show; }
  void setWaterfallLineWidth(float w) { waterfallLineWidth_ = w; }
  void setRotateParameter(Framework::IPluginParameter* p) { rotateParameter_ = p; }
  void clearDisplay() { data_.clear(); }

  // Whether each of the waterfall's rows is drawn only above the rows in
  // front of it (the default) or whole, over the ones behind it; the
  // pictures are the same but where two rows meet inside a pixel.
  void setWaterfallHiddenRows(bool on) { hideWaterfallRows_ = on; }

  SpectrumBandData& data() { return data_; }
  bool waterfall() const { return waterfall_; }
  bool drawLine() const { return drawLine_; }
  float rotate() const { return rotate_; }
  bool dragActive() const { return dragActive_; }

  // Waterfall geometry: the landscape point of frequency position u (0 at
  // 20 Hz, 1 at Nyquist), level position v (0 at +9 dB, 1 at -72 dB) and
  // depth s (1 at the back, 0 at the front).
  ViewPoint landscapePoint(float u, float v, float s) const;
  void updateWaterfallGeometry();
  struct GradientAxis {
    ViewPoint start, end;
  };
  const GradientAxis& gradientAxis(int i) const { return axes_[i]; }
  float levelToHeight(float level, float h) const;

 protected:
  // The level grid and the band labels or the frequency grid, below the data.
  void drawStaticParts(CDrawContext* context) override;

 private:
  bool copyForDrawing();
  void drawLevelGrid(CDrawContext* context);
  void drawFrequencyGrid(CDrawContext* context);
  void drawCurves(CDrawContext* context);
  void drawBandLabels(CDrawContext* context);
  void drawBands(CDrawContext* context);
  void drawHighest(CDrawContext* context);
  void drawWaterfall(CDrawContext* context);
  // The floor grid, from its layer where the view lies on whole pixels.
  void drawWaterfallFloor(CDrawContext* context);
  void strokeWaterfallFloor(Graphics2D& g, double dx, double dy) const;
  // Ribbon `step` (0 at the back) from its outline, with its curtain piece.
  void drawWaterfallStep(CDrawContext* context, int step) const;
  // The ribbon's outline in path order, x and y as the path takes them
  // (floats, view coordinates): the row's line from the left to the right
  // corner, the next row's line back from the right (or the front corner),
  // the start again. Returns the number of points (0: nothing to draw).
  static constexpr int kOutlinePoints = 2 * kWaterfallColumns + 2;
  int ribbonOutline(int step, float* xy) const;
  float* outline(int step) { return &outlines_[size_t(step) * 2 * kOutlinePoints]; }
  const float* outline(int step) const { return &outlines_[size_t(step) * 2 * kOutlinePoints]; }
  // Each ribbon's two edges in device pixels (the chains its outline splits
  // into; none where it does not split so).
  void findRibbonEdges(const CDrawContext& context);
  // Each ribbon's horizon: the device rows the ribbons in front of it hide.
  void findHorizons(const CDrawContext& context);
  // The curtain's piece between depths sA and sB with its level lines; the
  // level labels and the frequency of the back (step 0) or front row.
  void drawCurtainPiece(CDrawContext* context, float sA, float sB) const;
  void drawCurtainLabels(CDrawContext* context, int step) const;
  ViewRect curtainClip(const ViewRect& saved) const;
  // The curtain's level ticks and where their labels go, at its front edge
  // or its back edge (and the frequency, over the back column).
  struct CurtainLabels {
    int levels[6] = {};
    int count = 0;
    ViewRect boxes[6];
    ViewRect frequency;
    bool moved = false;  // off the edge, onto space the landscape leaves free
  };
  CurtainLabels curtainLabels(bool front) const;
  // The levels of the curtain's ticks, top first; their count.
  int curtainLevels(int* levels) const;
  void drawFrequencyLabel(CDrawContext* context, const ViewRect& box) const;
  float bandFunction(float low, float high, const float* levels) const;
  float plotWidth() const { return float(innerRect_.right - innerRect_.left); }
  float frequencyToX(float hz) const { return data_.frequencyToX(hz, plotWidth(), linear_); }
  float xToFrequency(float x) const { return data_.xToFrequency(x, plotWidth(), linear_); }
  SpectrumBandData::Mode mode() const;

  SpectrumBandData data_;
  TimerService* timers_;
  Framework::IPluginParameter* rotateParameter_ = nullptr;
  bool frozen_ = false;
  static constexpr uint32_t kMaxUnseenMs = 60000;
  uint32_t unseenMs_ = 0;  // timer time that passed while the window could not be seen
  bool linear_ = false;
  bool waterfall_ = false;
  // What the grids were last drawn from (their layer is drawn anew when it changes).
  uint64_t gridInputs_ = 0;
  bool drawLine_ = true;
  bool readoutAllowed_ = true;
  bool dragActive_ = false;
  float dragStartValue_ = 0.0f;
  ViewPoint dragStartPoint_;
  int32_t labelStripHeight_ = 10;
  ViewRect highestTextRect_;
  float rotate_ = 0.0f;
  GradientAxis axes_[kWaterfallRows] = {};
  float waterfallLineWidth_ = float(kDisplayLineWidth);
  float projectorFrequency_ = 500.0f;
  bool showProjector_ = true;
  float columnWidth_ = 1.0f;
  float curtainU_ = 0.0f;  // the projector's u, for this picture
  bool hideWaterfallRows_ = true;
  // This picture's ribbon outlines, their horizons (per ribbon, the hidden
  // rows of horizonColumns_ device columns from horizonX0_) and the scratch
  // they are found with; sized once.
  std::vector<float> outlines_;
  int outlineSizes_[kWaterfallRows] = {};
  std::vector<int32_t> horizons_;
  int horizonX0_ = 0, horizonColumns_ = 0;
  FloatingHorizon horizon_;
  std::vector<double> device_, upperEdge_, lowerEdge_;
  // The ribbons' edges: ribbon i's upper chain from edgePoints_[2 * start],
  // its lower chain after it (counts of points; 0: no edges).
  struct RibbonEdges {
    size_t start = 0;
    int upper = 0, lower = 0;
  };
  RibbonEdges edges_[kWaterfallRows] = {};
  std::vector<double> edgePoints_;
  ColumnSpanRenderer::Chain upperChain(int step) const {
    return {edgePoints_.data() + 2 * edges_[step].start, edges_[step].upper};
  }
  ColumnSpanRenderer::Chain lowerChain(int step) const {
    return {edgePoints_.data() + 2 * (edges_[step].start + size_t(edges_[step].upper)), edges_[step].lower};
  }

  // The floor grid depends only on the geometry (rotation, size) and its
  // colour: for a view at a whole-pixel position it is stroked into this
  // layer (premultiplied, the view's size in whole pixels) when one of them
  // changes and blended into every picture. The pixels are reallocated only
  // when the view's size changes.
  struct FloorLayer {
    std::vector<uint8_t> pixels;
    uint32_t width = 0, height = 0;
    bool valid = false;
    float rotate = 0.0f;
    ViewRect view, inner;
    ColorRGBA colour;
    uint64_t builds = 0;
  } floor_;

 public:
  // How often the floor layer was stroked (tests).
  uint64_t floorLayerBuilds() const { return floor_.builds; }
  // Draws the floor grid without its layer (tests compare both pictures).
  bool floorLayerEnabled_ = true;

 private:
  // The drawing copy (GUI thread only).
  struct Copy {
    bool valid = false;
    float binWidth = 0.0f, nyquist = 22050.0f, highestLevel = -72.0f, highestFrequency = 20.0f;
    int binCount = 0, bandCount = 0, waterfallRow = 0;
    bool bandsReady = false;
    std::vector<float> smoothed, peaks, history;
    SpectrumBand bands[kAnalyserBandCount];
  } copy_;
};

}  // namespace Gui
