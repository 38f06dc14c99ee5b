/*
 * Turns the page and settings of the analyser into a set of lit entries and paints them as two
 * groups of lamps and labels. setState folds its arguments into one bit mask, lit_, and marks the
 * view dirty only when the mask differs; draw reads it back through isLit. Row positions are
 * written for a plate whose top is at 52, and the rectangle helpers shift them to the view's real
 * top, so headings, text and lamps move together.
 */
#include "analyser_ui/FeatureRail.h"

#include <cmath>

#include "analysis/processor/AnalyserParameters.h"
#include "analysis/processor/EditorSeam.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"

namespace Gui {
namespace {

constexpr ColorRGBA kHeading(240, 243, 255, 255);
constexpr ColorRGBA kLitText(248, 249, 255, 255);
constexpr ColorRGBA kDimText(160, 163, 188, 255);
constexpr ColorRGBA kLamp(64, 176, 255, 255);
constexpr ColorRGBA kLampOff(14, 15, 19, 255);
constexpr ColorRGBA kLampEdge(255, 255, 255, 40);
constexpr ColorRGBA kRule(0, 0, 0, 120);
constexpr ColorRGBA kRuleLight(255, 255, 255, 14);

// Indexed by Item, so the order must follow the enum.
constexpr const char* kLabels[CFeatureRail::kItemCount] = {
    "SCOPE",       "TRANSIENTS", "'ESS'", "SPECTRUM", "WATERFALL", "GONIOMETER",
    "CORRELATION", "MID / SIDE", "PEAK",  "RMS",      "HISTOGRAM", "K-SCALE",
};

constexpr double kRowPitch = 17.0;
constexpr double kFirstAnalysis = 94.0;  // the middle of the first entry's row
constexpr double kFirstMeter = 270.0;

uint32_t Bit(CFeatureRail::Item item) { return 1u << item; }

}  // namespace

CFeatureRail::CFeatureRail(const ViewRect& size) : CView(size) { setMouseEnabled(false); }

const char* CFeatureRail::Label(Item item) { return item >= 0 && item < kItemCount ? kLabels[item] : ""; }

void CFeatureRail::setState(int32_t page, bool transients, bool ess, bool waterfall, int32_t meteringMode) {
  uint32_t lit = 0;
  switch (page) {
    case kPageRuriz: lit = Bit(kScope) | (transients ? Bit(kTransients) : 0) | (ess ? Bit(kEss) : 0); break;
    case kPageSpectrum: lit = Bit(kSpectrum) | (waterfall ? Bit(kWaterfall) : 0); break;
    case kPageStereofield: lit = Bit(kGoniometer) | Bit(kCorrelation) | Bit(kMidSide); break;
    default: break;
  }
  // These bits are added to the page's, so a meter entry is lit even on a page that lights no
  // analysis. The default takes the K modes and any other value.
  switch (meteringMode) {
    case kMeteringPeak: lit |= Bit(kPeak) | Bit(kRms); break;
    case kMeteringHistogram: lit |= Bit(kHistogram); break;
    default: lit |= Bit(kKScale) | Bit(kRms); break;
  }
  if (lit == lit_) return;
  lit_ = lit;
  setDirty(true);
}

// Entries before kPeak count from the first analysis row, the others from the first meter row, so
// kPeak must stay the first meter in the enum. kGoniometer, index 5, lies at 94 + 5 * 17 = 179,
// and kRms at 270 + 17 = 287.
double CFeatureRail::rowY(Item item) const {
  const int32_t i = item;
  return i < kPeak ? kFirstAnalysis + double(i) * kRowPitch : kFirstMeter + double(i - kPeak) * kRowPitch;
}

ViewRect CFeatureRail::textRect(Item item) const {
  const double y = viewSize_.top - 52 + rowY(item);
  return ViewRect(viewSize_.left + 25, y - 7, viewSize_.right - 6, y + 7);
}

ViewRect CFeatureRail::headingRect(int32_t group) const {
  const double y = viewSize_.top - 52 + (group == 0 ? 72.0 : 248.0);
  return ViewRect(viewSize_.left + 6, y - 7, viewSize_.right - 6, y + 7);
}

void CFeatureRail::draw(CDrawContext* context) {
  context->setFont(DefaultFont(), 8.0, 1);
  context->setFontColor(kHeading);
  context->drawString("ANALYSIS", headingRect(0), true, 1);
  context->drawString("METERS", headingRect(1), true, 1);
  // One rule between the two groups.
  const double ruleY = std::floor(viewSize_.top - 52 + 232.0) + 0.5;
  // The 0.5 in ruleY puts each line on the middle of a pixel row, so it fills that row instead of
  // spreading over two.
  context->setLineWidth(1.0);
  context->setFrameColor(kRule);
  context->drawLine(viewSize_.left + 13, ruleY, viewSize_.right - 13, ruleY);
  context->setFrameColor(kRuleLight);
  context->drawLine(viewSize_.left + 13, ruleY + 1, viewSize_.right - 13, ruleY + 1);
  for (int32_t i = 0; i < kItemCount; ++i) {
    const Item item = Item(i);
    const ViewRect text = textRect(item);
    const double cy = (text.top + text.bottom) / 2;
    // A circle 7 pixels wide, centred on the row and ending 5 pixels before the text.
    const ViewRect lamp(viewSize_.left + 13, cy - 3.5, viewSize_.left + 20, cy + 3.5);
    context->setFillColor(isLit(item) ? kLamp : kLampOff);
    context->drawEllipse(lamp, kShapeFill);
    context->setLineWidth(1.0);
    context->setFrameColor(kLampEdge);
    context->drawEllipse(lamp, kShapeStroke);
    context->setFontColor(isLit(item) ? kLitText : kDimText);
    context->drawString(kLabels[i], text, true, 0);
  }
  setDirty(false);
}

}  // namespace Gui
