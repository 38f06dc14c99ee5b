#pragma once
// CFeatureRail: the list on the side rail, which tells what the analyser
// does now. Under "ANALYSIS" the analyses of the page shown are lit (Ruriz:
// SCOPE, with TRANSIENTS and 'ESS' while their markers are on; Spectrum:
// SPECTRUM, with WATERFALL while it is drawn; Stereofield: GONIOMETER,
// CORRELATION and MID / SIDE; System: none), under "METERS" what the level
// meters show in their metering mode (Peak: PEAK and RMS; Histogram:
// HISTOGRAM; K12, K14 and K20: K-SCALE and RMS). A lit entry has a lit
// lamp and bright text, the others a dark lamp and dimmer text that still
// reads at 4.5:1. It is a label: it takes no click.
//
// Threads: GUI thread.
#include <cstdint>

#include "gui_toolkit/views/View.h"

namespace Gui {

class CFeatureRail : public CView {
 public:
  enum Item : int32_t {
    kScope,
    kTransients,
    kEss,
    kSpectrum,
    kWaterfall,
    kGoniometer,
    kCorrelation,
    kMidSide,
    kPeak,
    kRms,
    kHistogram,
    kKScale,
    kItemCount,
  };

  // The rail's plate: (999, 52, 1094, 360) in the frame.
  explicit CFeatureRail(const ViewRect& size);

  // What is lit follows from the page and the settings; marks the view
  // dirty when that changes.
  void setState(int32_t page, bool transients, bool ess, bool waterfall, int32_t meteringMode);
  bool isLit(Item item) const { return (lit_ & (1u << item)) != 0; }
  static const char* Label(Item item);
  // Where an entry's text and the two headings are drawn (the view's
  // parent's coordinates).
  ViewRect textRect(Item item) const;
  ViewRect headingRect(int32_t group) const;

  void draw(CDrawContext* context) override;
  int32_t onMouseDown(ViewPoint&, MouseButtons&) override { return kMouseDownNotHandled; }
  const char* getClassName() const override { return "CFeatureRail"; }

 private:
  double rowY(Item item) const;
  uint32_t lit_ = 0;
};

}  // namespace Gui
