#pragma once
// The level meters. CVUMeter_Mono draws one channel's model
// (Analysis::LevelMeterModel: the ballistics, the over count, the histogram):
// from top to bottom an over-count box ("%d Overs", "Too Many!"), the meter
// area (a colour-zone strip, tick marks, the level column and in Peak mode a
// range column), a dynamic-range row ("DR %.1fdB") and the channel title.
// CVUMeter_Stereo holds two of them side by side with the scale labels
// between them and a readout of both held peaks under the pointer.
//
// Metering modes: 0 Peak, 1 Histogram, 2 K12, 3 K14, 4 K20; each has its
// scale.
//
// Threads: the analysis hands its chunks to the models (LevelMeterModel.h);
// everything here runs on the GUI thread. draw takes what it shows from the
// model under the model's lock and draws from the copies.

#include <cstdint>

#include "analyser_ui/DisplayControl.h"
#include "analysis/displays/LevelMeterModel.h"

namespace Gui {

struct MeterScaleLabel {
  float value;
  char text[8];
};

struct MeterScaleZone {
  float from;
  float to;
  ColorRGBA color;
};

struct MeterScale {
  float minimum = -96.0f;
  float maximum = 12.0f;
  float skew = 0.0f;
  MeterScaleLabel labels[16];
  int32_t labelCount = 0;
  MeterScaleZone zones[3];
  int32_t zoneCount = 0;
};

using Analysis::HistogramBin;
using Analysis::kMeterHistogramBins;

// The fraction of the column height at which a dB value sits on a scale.
float MeterScaleFraction(const MeterScale& scale, float db);
// The y of a dB value in a column (top t, bottom b).
double MeterScalePosition(const MeterScale& scale, float db, double t, double b);

class CVUMeter_Mono : public IDisplayControl {
 public:
  CVUMeter_Mono(const ViewRect& size, CFrame* frame, AnalyserProcessor* processor, ColorScheme* const* scheme);
  ~CVUMeter_Mono() override;

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  void setViewSize(const ViewRect& r, bool invalidate = true) override;
  const char* getClassName() const override { return "CVUMeter_Mono"; }
  virtual void setTitle(const char* text);
  // A meter drawn by another view (the stereo meter's halves are no child
  // views: their rectangles are not in frame coordinates) marks that view
  // dirty instead of listing a rectangle of its own. Any thread, as
  // setDirty.
  void setDirty(bool dirty = true) override;
  void setOwner(IDisplayControl* owner) { owner_ = owner; }

  void buildScales();
  // The model's mode and its scale.
  void setMeteringMode(int32_t mode);
  void layoutRects();
  void layoutScaleLeft();
  void layoutScaleRight();

  // What the meter shows.
  Analysis::LevelMeterModel& model() { return model_; }
  using Shown = Analysis::LevelMeterModel::Shown;
  int32_t meteringMode() const { return model_.meteringMode(); }
  const MeterScale& currentScale() const { return scales_[scaleIndex_]; }
  const MeterScale& scale(int index) const { return scales_[index]; }
  const ViewRect& meterRect() const { return meterRect_; }
  const ViewRect& levelRect() const { return levelRect_; }
  const ViewRect& oversRect() const { return oversRect_; }
  const ViewRect& drRect() const { return drRect_; }
  const ViewRect& zoneStripRect() const { return zoneStripRect_; }
  const ViewRect& rangeRect() const { return rangeRect_; }
  void setShowOvers(bool show) { showOvers_ = show; }
  void setShowDynamicRange(bool show) { showDynamicRange_ = show; }
  // The text of the over box for a count.
  static void OverText(int32_t count, char (&out)[32]);

  // The parts of draw: the scale (the line above the meter, the zones and
  // the ticks: static) and what moves (over box, DR row, level column).
  void drawScale(CDrawContext* context);
  void drawMoving(CDrawContext* context);

 protected:
  void drawStaticParts(CDrawContext* context) override;

 private:
  // The scale or the layout changed: this meter's layer and its owner's.
  void staticPartsChanged();
  void drawPeakMode(CDrawContext* context, const Shown& v);
  void drawKMode(CDrawContext* context, const Shown& v);
  void drawHistogramMode(CDrawContext* context);
  double levelY(const MeterScale& scale, float linear, float reference, const ViewRect& column) const;

  Analysis::LevelMeterModel model_;
  MeterScale scales_[5];
  int scaleIndex_ = 0;
  ViewRect zoneStripRect_, tickRect_, levelRect_, oversRect_, rangeRect_, drRect_, meterRect_;
  bool showOvers_ = true;
  bool showDynamicRange_ = true;
  bool scaleOnLeft_ = true;
  // The histogram of the last drawing.
  HistogramBin drawHistogram_[kMeterHistogramBins] = {};
  int32_t drawHistogramMax_ = 0;
  IDisplayControl* owner_ = nullptr;
};

class CVUMeter_Stereo : public IDisplayControl {
 public:
  CVUMeter_Stereo(const ViewRect& size, CFrame* frame, AnalyserProcessor* processor, ColorScheme* const* scheme);
  ~CVUMeter_Stereo() override;

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override;
  void drawMouseReadout(CDrawContext* context, const ViewPoint& where) override;
  const char* getClassName() const override { return "CVUMeter_Stereo"; }

  void setTitles(const char* left, const char* right);
  void setMeteringMode(int32_t mode);
  // Both channels' models.
  void setSampleRate(float rate);
  void buildScales();
  void setMidSideReadout(bool on) { midSideReadout_ = on; }

  CVUMeter_Mono& left() { return *leftMeter_; }
  CVUMeter_Mono& right() { return *rightMeter_; }
  const ViewRect& labelRect() const { return labelRect_; }

 protected:
  void drawStaticParts(CDrawContext* context) override;

 private:
  // The scale labels between the halves.
  void drawLabels(CDrawContext* context);

  CVUMeter_Mono* leftMeter_;
  CVUMeter_Mono* rightMeter_;
  ViewRect labelRect_;
  int32_t meteringMode_ = 0;
  bool midSideReadout_ = false;
};

// The message a meter click sends through the frame.
extern const char* const kNotifyResetInputVU;

}  // namespace Gui
