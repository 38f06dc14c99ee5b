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
// Static layer: a display whose parts that do not move (what lies under it,
// its outline and title, scales, grids and labels that the moving data never
// covers) can be kept turns it on (setStaticLayer). Its draw then starts with
// drawStaticLayer, which copies those parts from the layer, or draws them
// (drawStaticParts, then outline and title) and keeps what they painted
// when the layer's key changed: the display's place and size, its scheme,
// the backgrounds under it and a settings stamp that the display raises
// (invalidateStaticLayer) when a setting changes what they show. The layer
// is taken from the finished pixels, over the opaque background, so text
// keeps its sub-pixel coverage. Such a display is opaque: its container
// leaves out its background under it. It is used only where nothing but
// backgrounds lies under the display and its edges fall on whole pixels;
// elsewhere the display draws as without it.
//
// Threads: drawing, mouse handling and layout run on the GUI thread. Values
// from the analysis or host threads reach a display through its model, or
// only under valueLock(): the writer takes it, writes, leaves it and then
// marks the view dirty; the draw copies the values under it at its start and
// draws from the copies. The lock is never held across drawing, a dirty mark
// or another call.

#include <atomic>
#include <cstdint>
#include <vector>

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
  // With the static layer on, where it can be used (see above).
  bool isOpaque() const override;

  virtual void drawFrame(CDrawContext* context);
  virtual void drawTitle(CDrawContext* context);
  virtual void drawMouseReadout(CDrawContext* context, const ViewPoint& where);

  // innerRect and titleRect from the size (and showTitle).
  void updateLayout();

  void setShowFrame(bool show) {
    showFrame_ = show;
    invalidateStaticLayer();
  }
  void setShowTitle(bool show) {
    showTitle_ = show;
    invalidateStaticLayer();
  }
  void setShowMouseReadout(bool show) { showMouseReadout_ = show; }
  bool showTitle() const { return showTitle_; }
  void setTitle(const char* text) {
    title_.set(text);
    invalidateStaticLayer();
  }
  const char* title() const { return title_.get(); }
  const ViewRect& innerRect() const { return innerRect_; }
  const ViewRect& titleRect() const { return titleRect_; }
  const ViewPoint& mousePoint() const { return mousePoint_; }
  AnalyserProcessor* processor() const { return processor_; }
  const ColorScheme* colorScheme() const { return colorScheme_; }
  void setColorScheme(const ColorScheme* scheme) { colorScheme_ = scheme ? scheme : &DefaultColorScheme(); }
  Core::CriticalSectionLock& valueLock() { return valueLock_; }

  void setStaticLayer(bool on);
  // Whether outline and title go into the layer too (yes by default: where
  // the moving data never touches them) or are drawn over the data.
  void setStaticLayerHoldsOutline(bool holds);
  bool staticLayer() const { return layerOn_; }
  // What drawStaticParts shows changed: the layer is drawn anew next time.
  void invalidateStaticLayer() { ++layerSettings_; }

 protected:
  ColorRGBA color(int index) const { return colorScheme_->colors[index & 15]; }

  // Paints the static parts first thing in a draw: from the layer, or drawn
  // and kept. True when it did (the layer is on and usable): the draw then
  // leaves them out, and IDisplayControl::draw leaves out what the layer
  // holds of outline and title.
  bool drawStaticLayer(CDrawContext* context);
  // The parts that do not move, in the order the display draws them; the
  // outline and title follow them in the layer. Nothing by default.
  virtual void drawStaticParts(CDrawContext* context);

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

 private:
  struct LayerKey {
    const uint8_t* surface = nullptr;
    int32_t x = 0, y = 0, width = 0, height = 0;
    uint64_t settings = 0;
    uint64_t beneath = 0;
    uint32_t colors[16] = {};
    const CBitmap* schemeBackground = nullptr;
    bool operator==(const LayerKey&) const = default;
  };
  // Nothing but backgrounds lies under the display, and its edges are whole pixels.
  bool layerUsable() const;
  bool makeLayerKey(const CDrawContext* context, LayerKey& key) const;
  bool captureLayer(Graphics2D* graphics, const LayerKey& key);
  void copyLayer(Graphics2D* graphics) const;

  bool layerOn_ = false;
  bool layerHoldsOutline_ = true;
  bool layerValid_ = false;
  bool layerUsed_ = false;
  uint64_t layerSettings_ = 0;
  LayerKey layerKey_;
  std::vector<uint32_t> layerPixels_;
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
  void setLabelRect(const ViewRect& r) {
    labelRect_ = r;
    invalidateStaticLayer();
  }
  const ViewRect& barRect() const { return barRect_; }
  // The bar's horizontal extent for v within barRect.
  static void BarExtent(const ViewRect& bar, float v, double& left, double& right);
  // The scheme colour index the bar takes for v.
  static int BarColorIndex(float v);

 protected:
  // The label row.
  void drawStaticParts(CDrawContext* context) override;

 private:
  Analysis::CorrelationModel model_;
  ViewRect barRect_;
  ViewRect labelRect_;
};

}  // namespace Gui
