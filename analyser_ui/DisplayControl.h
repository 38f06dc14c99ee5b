#pragma once
// IDisplayControl: the base of every analyser display (scope, spectrum,
// goniometer, correlation meter, level meters, system page). It knows the
// processor whose results it shows and the colour scheme it draws with,
// draws an outline and an optional title row, follows the pointer and lets
// the concrete display draw a readout while the pointer is inside its
// drawing area (innerRect).
//
// CCorrelationMeter: a horizontal bar of the stereo correlation (its model,
// Analysis::CorrelationModel), -1 (antiphase) .. +1 (mono), drawn additively
// from the centre.
//
// Threads: drawing, mouse handling and layout run on the GUI thread. Values
// from the analysis or host threads reach a display through its model, or
// only under valueLock(): the writer takes it, writes, leaves it and then
// marks the view dirty; the draw copies the values under it at its start and
// draws from the copies. The lock is never held across drawing, a dirty mark
// or another call.

#include <atomic>

#include "analyser_ui/ColorScheme.h"
#include "analysis/displays/CorrelationModel.h"
#include "core/CriticalSectionLock.h"
#include "core/String.h"
#include "gui_toolkit/views/View.h"

class AnalyserProcessor;

namespace Gui {

inline constexpr double kDisplayLineWidth = 0.5;

class IDisplayControl : public CView {
 public:
  // scheme: the editor's scheme pointer, or null for the default scheme.
  IDisplayControl(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme);
  ~IDisplayControl() override;

  void draw(CDrawContext* context) override;
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override;
  int32_t onMouseExited(ViewPoint& where, MouseButtons& buttons) override;
  void setViewSize(const ViewRect& r, bool invalidate = true) override;
  bool isTypeOf(const char* name) const override;
  const char* getClassName() const override { return "IDisplayControl"; }

  virtual void drawFrame(CDrawContext* context);
  virtual void drawTitle(CDrawContext* context);
  virtual void drawMouseReadout(CDrawContext* context, const ViewPoint& where);

  // innerRect and titleRect from the size (and showTitle).
  void updateLayout();

  void setShowFrame(bool show) { showFrame_ = show; }
  void setShowTitle(bool show) { showTitle_ = show; }
  void setShowMouseReadout(bool show) { showMouseReadout_ = show; }
  bool showTitle() const { return showTitle_; }
  void setTitle(const char* text) { title_.set(text); }
  const char* title() const { return title_.get(); }
  const ViewRect& innerRect() const { return innerRect_; }
  const ViewRect& titleRect() const { return titleRect_; }
  const ViewPoint& mousePoint() const { return mousePoint_; }
  AnalyserProcessor* processor() const { return processor_; }
  const ColorScheme* colorScheme() const { return colorScheme_; }
  void setColorScheme(const ColorScheme* scheme) { colorScheme_ = scheme ? scheme : &DefaultColorScheme(); }
  Core::CriticalSectionLock& valueLock() { return valueLock_; }

 protected:
  ColorRGBA color(int index) const { return colorScheme_->colors[index & 15]; }

  AnalyserProcessor* processor_;
  const ColorScheme* colorScheme_;
  bool showFrame_ = true;
  bool showTitle_ = false;
  bool showMouseReadout_ = true;
  ViewRect innerRect_;
  ViewRect titleRect_;
  Core::CStringBuffer<64> title_;
  ViewPoint mousePoint_;
  Core::CriticalSectionLock valueLock_;
};

class CCorrelationMeter : public IDisplayControl {
 public:
  CCorrelationMeter(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme);

  void draw(CDrawContext* context) override;
  const char* getClassName() const override { return "CCorrelationMeter"; }

  // What the meter shows.
  Analysis::CorrelationModel& model() { return model_; }
  // Set by the page builder from innerRect after the first layout.
  void setBarRect(const ViewRect& r) { barRect_ = r; }
  void setLabelRect(const ViewRect& r) { labelRect_ = r; }
  const ViewRect& barRect() const { return barRect_; }
  // The bar's horizontal extent for v within barRect.
  static void BarExtent(const ViewRect& bar, float v, double& left, double& right);
  // The scheme colour index the bar takes for v.
  static int BarColorIndex(float v);

 private:
  Analysis::CorrelationModel model_;
  ViewRect barRect_;
  ViewRect labelRect_;
};

}  // namespace Gui
