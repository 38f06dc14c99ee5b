/*
 * Draws a level meter as a vertical column with a dB scale, and pairs two of them into a stereo
 * meter with shared labels between. Linear levels from the models pass through LinearToDb,
 * MeterScaleFraction and MeterScalePosition to a pixel row; zones and ticks use the same mapping,
 * so bars and scale agree. The still parts (drawScale, titles, labels) are kept apart from
 * drawMoving so that the stereo meter can hold them in its static layer. Layout is a chain of
 * updateLayout, layoutRects and one of the layoutScale methods, each reading the rectangles of the
 * step before.
 */
#include "analyser_ui/LevelMeter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/views/Frame.h"

namespace Gui {

const char* const kNotifyResetInputVU = "kNotifyResetInputVU";

namespace {

constexpr int32_t kBlendAdditive = 12;
constexpr int32_t kBlendAlpha = 28;

// The middle of the pixel that v falls in, so a one-pixel line fills a single row: 10.7 gives
// 10.5.
double Snap(double v) { return std::floor(v) + 0.5; }
// Pulls the edges in by half a pixel, so a one-pixel outline stays within r: an extent of 10 to 20
// becomes 10.5 to 19.5.
ViewRect SnapRect(const ViewRect& r) {
  return ViewRect(std::floor(r.left) + 0.5, std::floor(r.top) + 0.5, std::floor(r.right) - 0.5,
                  std::floor(r.bottom) - 0.5);
}

// Half a cosine wave rising from 0 to just under 1, built on the first call and kept.
// drawHistogramMode uses it to ease from one level into the next.
const float* MeterCosineTable() {
  static const std::vector<float> table = [] {
    std::vector<float> t(65535);
    for (int i = 0; i < 65535; ++i) t[size_t(i)] = float((1.0 - std::cos(M_PI * i / 65535.0)) / 2.0);
    return t;
  }();
  return table.data();
}

float LinearToDb(float level, float reference) {
  // The negated test catches NaN as well as zero and negative levels, so none of them reaches
  // log10; MeterScaleFraction clamps the result to the bottom of the scale.
  if (!(level > 0.0f)) return -1e30f;  // the scale's minimum
  return 20.0f * std::log10(level) + reference;
}

// "%+0.f" of each value ("+12", "-6"), "0" for 0.
void SetLabels(MeterScale& s, const std::vector<float>& values) {
  s.labelCount = 0;
  for (float v : values) {
    MeterScaleLabel& l = s.labels[s.labelCount++];
    l.value = v;
    std::snprintf(l.text, sizeof(l.text), v == 0.0f ? "%0.f" : "%+0.f", double(v));
  }
}

// The K scales: the top, then every multiple of 4 below it down to -36.
std::vector<float> KLabels(float top) {
  // For a top of 14 the multiples start at 12, so 14 is an extra label above them; for 12 and 20
  // the first multiple is the top itself and is left out. A top of 20 gives the longest list, 15
  // values, and the label array must have room for it.
  std::vector<float> values{top};
  for (float v = std::floor(top / 4.0f) * 4.0f; v >= -36.0f; v -= 4.0f)
    if (v != top) values.push_back(v);
  return values;
}

}  // namespace

// Clamps first, so a level or zone end off the scale lands on its nearest end. On a scale from -36
// to 12, 0 dB gives 36 / 48 = 0.75 before the skew.
float MeterScaleFraction(const MeterScale& scale, float db) {
  const float c = db <= scale.minimum ? scale.minimum : std::min(db, scale.maximum);
  const float x = (c - scale.minimum) / (scale.maximum - scale.minimum);
  return ApplySkew(x, scale.skew);
}

// y grows downwards, so fraction 0 is the bottom b and 1 the top t: 0.75 in a column from 100 to
// 300 is row 150.
double MeterScalePosition(const MeterScale& scale, float db, double t, double b) {
  return b - (b - t) * double(MeterScaleFraction(scale, db));
}

// ----------------------------------------------------------------- mono

CVUMeter_Mono::CVUMeter_Mono(const ViewRect& size, CFrame* frame, AnalyserProcessor* processor,
                             ColorScheme* const* scheme)
    : IDisplayControl(size, processor, frame, scheme) {
  buildScales();
  // Must come before layoutScaleLeft, which divides up the meterRect_ set here.
  layoutRects();
  layoutScaleLeft();
}

CVUMeter_Mono::~CVUMeter_Mono() = default;

// A half of a stereo meter is painted into its owner's layer, so the owner's stamp has to be
// raised along with its own.
void CVUMeter_Mono::staticPartsChanged() {
  invalidateStaticLayer();
  if (owner_ != nullptr) owner_->invalidateStaticLayer();
}

// The zones keep copies of the scheme's colours, so this has to run again when the scheme changes.
// Scales are stored by metering mode: peak and histogram share one layout at 0 and 1, and the K
// scales with tops 12, 14 and 20 follow at 2 to 4.
void CVUMeter_Mono::buildScales() {
  staticPartsChanged();
  const ColorRGBA low = color(kSchemeLevelLow), mid = color(kSchemeLevelMid), high = color(kSchemeLevelHigh);
  for (int i = 0; i < 2; ++i) {
    MeterScale& s = scales_[i];
    s.minimum = -96.0f;
    s.maximum = 12.0f;
    s.skew = 1.5f;
    SetLabels(s, {12, 6, 0, -6, -12, -24, -48, -96});
    // The outer zones reach far past the scale; the clamp in MeterScaleFraction trims them to its
    // ends, whatever the maximum is.
    s.zones[0] = {-192.0f, 0.0f, low};
    s.zones[1] = {0.0f, 192.0f, high};
    s.zoneCount = 2;
  }
  const float tops[3] = {12.0f, 14.0f, 20.0f};
  for (int i = 0; i < 3; ++i) {
    MeterScale& s = scales_[2 + i];
    s.minimum = -36.0f;
    s.maximum = tops[i];
    s.skew = 0.0f;
    SetLabels(s, KLabels(tops[i]));
    s.zones[0] = {-192.0f, 0.0f, low};
    s.zones[1] = {0.0f, 4.0f, mid};
    s.zones[2] = {4.0f, 192.0f, high};
    s.zoneCount = 3;
  }
}

void CVUMeter_Mono::setMeteringMode(int32_t mode) {
  model_.setMeteringMode(mode);
  // Taken from the model, not from the argument, so it matches the mode that drawMoving switches
  // on.
  scaleIndex_ = model_.meteringMode();
  staticPartsChanged();
}

// Null hides the title row, while an empty text keeps it. The row takes its height from innerRect,
// so the whole layout chain runs again, on the side the scale already has.
void CVUMeter_Mono::setTitle(const char* text) {
  title_.set(text ? text : "");
  staticPartsChanged();
  setShowTitle(text != nullptr);
  updateLayout();
  layoutRects();
  if (scaleOnLeft_)
    layoutScaleLeft();
  else
    layoutScaleRight();
  setDirty(true);
}

void CVUMeter_Mono::setViewSize(const ViewRect& r, bool invalidate) {
  CView::setViewSize(r, invalidate);
  // innerRect has to follow the new size before layoutRects reads it. scaleOnLeft_ keeps the side
  // chosen earlier, so a resize does not swap the scale over.
  updateLayout();
  setDirty(true);
  layoutRects();
  if (scaleOnLeft_)
    layoutScaleLeft();
  else
    layoutScaleRight();
  setDirty(true);
}

// With an owner, a half only stores its own flag and passes a dirty mark up. Clearing is not
// passed on, so one half being drawn does not cancel the owner's pending redraw.
void CVUMeter_Mono::setDirty(bool dirty) {
  if (owner_ == nullptr) return IDisplayControl::setDirty(dirty);
  dirty_.store(dirty, std::memory_order_release);
  if (dirty) owner_->setDirty(true);
}

// Three rows from top to bottom: overs, meter, dynamic range. An inner rectangle of (0, 0, 40,
// 200) gives a meter from 11.5 to 187.5 and a dynamic range row from 188.5 to 197.5, with edges on
// pixel middles.
void CVUMeter_Mono::layoutRects() {
  const ViewRect& in = innerRect();
  const double l = in.left, t = in.top, r = in.right, b = in.bottom;
  oversRect_ = ViewRect(std::floor(l) + 0.5, std::floor(t) + 0.5, std::floor(r + 1) - 0.5, std::floor(t + 12) - 0.5);
  meterRect_ = ViewRect(std::floor(l) + 0.5, std::floor(t + 11) + 0.5, std::floor(r) - 0.5, std::floor(b - 12) - 0.5);
  drRect_ = ViewRect(std::floor(l) + 0.5, std::floor(b - 12) + 0.5, std::floor(r) - 0.5, std::floor(b - 2) - 0.5);
}

// From the left: zone strip, ticks, level bar, range strip. The level bar is the meter's width
// less 20, as in layoutScaleRight, so the two halves of a stereo meter get equal bars.
void CVUMeter_Mono::layoutScaleLeft() {
  scaleOnLeft_ = true;
  staticPartsChanged();
  const double L = meterRect_.left, T = meterRect_.top, R = meterRect_.right, B = meterRect_.bottom;
  zoneStripRect_ = ViewRect(L, T, L + 5, B);
  tickRect_ = ViewRect(L + 5, T, L + 10, B);
  levelRect_ = ViewRect(L + 12, T, R - 8, B);
  rangeRect_ = ViewRect(R - 5, T, R, B);
  setDirty(true);
}

// The same columns in reverse order. The choice is remembered, so setTitle and setViewSize lay the
// meter out on this side again.
void CVUMeter_Mono::layoutScaleRight() {
  scaleOnLeft_ = false;
  staticPartsChanged();
  const double L = meterRect_.left, T = meterRect_.top, R = meterRect_.right, B = meterRect_.bottom;
  zoneStripRect_ = ViewRect(R - 4, T, R + 1, B);
  tickRect_ = ViewRect(R - 10, T, R - 5, B);
  levelRect_ = ViewRect(L + 8, T, R - 12, B);
  rangeRect_ = ViewRect(L, T, L + 5, B);
  setDirty(true);
}

// A click anywhere tells the frame, when there is one, and clears this meter's over count;
// position and buttons play no part.
int32_t CVUMeter_Mono::onMouseDown(ViewPoint&, MouseButtons&) {
  if (CFrame* frame = getFrame()) frame->notify(this, kNotifyResetInputVU);
  model_.clearOverCount();
  setDirty(true);
  return 0;
}

void CVUMeter_Mono::OverText(int32_t count, char (&out)[32]) {
  // The highest count shown as a number is 9998.
  if (count >= 9999)
    std::snprintf(out, sizeof(out), "Too Many!");
  else
    std::snprintf(out, sizeof(out), "%d Overs", count);
}

// reference shifts the reading in dB: a level of 0.1 is -20 dB and reads -6 with a reference of
// 14. Zero goes to the column's bottom.
double CVUMeter_Mono::levelY(const MeterScale& scale, float linear, float reference, const ViewRect& column) const {
  return MeterScalePosition(scale, LinearToDb(linear, reference), column.top, column.bottom);
}

void CVUMeter_Mono::draw(CDrawContext* context) {
  // Without a usable layer the scale is drawn directly. Either way it comes before the moving
  // parts, which lie over it.
  if (!drawStaticLayer(context)) drawScale(context);
  drawMoving(context);
  IDisplayControl::draw(context);
}

void CVUMeter_Mono::drawStaticParts(CDrawContext* context) { drawScale(context); }

void CVUMeter_Mono::drawScale(CDrawContext* context) {
  // Scale and zones are rectangles and straight lines: drawn a pixel column
  // at a time, the thin lines as hairline bands.
  const ScopedColumnCoverage columns(context->getGraphics(), true);
  const MeterScale& scale = currentScale();
  context->setLineWidth(kDisplayLineWidth);
  context->setFrameColor(color(kSchemeDisplayDim));
  context->drawLine(meterRect_.left, meterRect_.top, meterRect_.right, meterRect_.top);
  // The zones are listed from the lowest up, and the order matters: each draws a line across the
  // meter at its lower edge, over the top of the strip below, and its own strip ends a pixel above
  // that line.
  for (int z = 0; z < scale.zoneCount; ++z) {
    const MeterScaleZone& zone = scale.zones[z];
    const float y1 = float(Snap(MeterScalePosition(scale, zone.from, zoneStripRect_.top, zoneStripRect_.bottom)));
    const float y2 = float(Snap(MeterScalePosition(scale, zone.to, zoneStripRect_.top, zoneStripRect_.bottom)));
    const float yLow = std::max(y1, y2), yUp = std::min(y1, y2);
    context->setFrameColor(color(kSchemeFrame));
    context->drawLine(meterRect_.left, yLow, meterRect_.right, yLow);
    context->setFrameColor(zone.color);
    context->setFillColor(zone.color);
    const double zl = std::min(zoneStripRect_.left, zoneStripRect_.right);
    const double zr = std::max(zoneStripRect_.left, zoneStripRect_.right);
    context->drawRect(
        ViewRect(std::floor(zl) + 0.5, std::floor(yUp) + 0.5, std::floor(zr) - 0.5, std::floor(yLow) - 0.5),
        kShapeFillAndStroke);
  }
  context->setLineWidth(1.0);
  context->setFrameColor(color(kSchemeDisplay));
  for (int i = 0; i < scale.labelCount; ++i) {
    const float y = float(Snap(MeterScalePosition(scale, scale.labels[i].value, tickRect_.top, tickRect_.bottom)));
    context->drawLine(tickRect_.left, y, tickRect_.right, y);
  }
}

void CVUMeter_Mono::drawMoving(CDrawContext* context) {
  // Levels and histogram are fetched once here, and the steps below draw from these copies, so the
  // parts of one picture do not ask the model again.
  const Shown v = model_.takeForDrawing(drawHistogram_, drawHistogramMax_);
  // The bars, as the scale, a pixel column at a time. The over box's
  // outline and the histogram's rows take the width the ticks leave.
  const ScopedColumnCoverage columns(context->getGraphics(), true);
  context->setLineWidth(1.0);
  if (showOvers_) {
    // 1 right after an over, falling as overHighlight does: the box fades out while the text goes
    // from navy back to the scheme's colour. At 51 the fade is 0.2, which leaves a fifth of the
    // box's alpha and a fifth of navy in the text.
    const float fade = float(v.overHighlight) / 255.0f;
    ColorRGBA font = color(kSchemeSystemText);
    if (v.overCount > 0) {
      const ColorRGBA base = color(kSchemeSystemText);
      auto mix = [fade](uint8_t a, uint8_t b) { return uint8_t(float(a) * fade + float(b) * (1.0f - fade)); };
      font = ColorRGBA(mix(kColorNavy.red, base.red), mix(kColorNavy.green, base.green),
                       mix(kColorNavy.blue, base.blue), mix(kColorNavy.alpha, base.alpha));
      ColorRGBA box = color(kSchemeLevelHigh);
      box.alpha = uint8_t(fade * float(box.alpha));
      context->setFrameColor(box);
      context->setFillColor(box);
      context->drawRect(SnapRect(oversRect_), kShapeFillAndStroke);
    }
    context->setFont(DefaultFont(), 9.0, 0);
    context->setFontColor(font);
    char text[32];
    OverText(v.overCount, text);
    ViewRect textRect = oversRect_;
    textRect.bottom -= 1;
    context->drawString(text, textRect, true, 1);
  }
  if (showDynamicRange_) {
    context->setFont(DefaultFont(), 10.0, 0);
    context->setFontColor(color(kSchemeSystemText));
    char text[32];
    std::snprintf(text, sizeof(text), "DR %.1fdB", double(v.dynamicRange));
    context->drawString(text, drRect_, true, 1);
  }
  switch (model_.meteringMode()) {
    case 1: drawHistogramMode(context); break;
    case 2:
    case 3:
    case 4: drawKMode(context, v); break;
    default: drawPeakMode(context, v); break;
  }
}

// The order is what makes the layers readable: the solid peak bar first, then the hold line over
// it, then the RMS bar in the middle half of the column. The narrow range strip beside them spans
// RMS to hold, and is left out unless both are above zero.
void CVUMeter_Mono::drawPeakMode(CDrawContext* context, const Shown& v) {
  const MeterScale& scale = scales_[0];
  const ViewRect& c = levelRect_;
  context->setLineWidth(kDisplayLineWidth);
  if (v.peak > 0.0f) {
    const double y = levelY(scale, v.peak, 0, c);
    context->setFrameColor(color(kSchemeDisplay));
    context->setFillColor(color(kSchemeDisplay));
    context->drawRect(
        ViewRect(std::floor(c.left) + 0.5, std::floor(y) + 0.5, std::floor(c.right) - 0.5, std::floor(c.bottom) - 0.5),
        kShapeFill);
  }
  if (v.rms > 0.0f && v.hold > 0.0f) {
    const double yRms = levelY(scale, v.rms, 0, rangeRect_), yHold = levelY(scale, v.hold, 0, rangeRect_);
    context->setFrameColor(color(kSchemeDisplayFaint));
    context->setFillColor(color(kSchemeDisplayFaint));
    context->drawRect(ViewRect(std::floor(rangeRect_.left) + 0.5, std::floor(yHold) + 0.5,
                               std::floor(rangeRect_.right) - 0.5, std::floor(yRms) - 0.5),
                      kShapeFill);
  }
  if (v.hold > 0.0f) {
    context->setLineWidth(2.0);
    context->setFrameColor(color(kSchemeDisplay));
    const float y = float(Snap(levelY(scale, v.hold, 0, c)));
    context->drawLine(c.left, y, c.right, y);
  }
  if (v.rms > 0.0f) {
    Graphics2D* g = context->getGraphics();
    // Added to the peak bar already painted, so the RMS part shows as a brighter core. The mode
    // must be put back afterwards, as later drawing relies on normal blending.
    if (g) g->setBlendMode(kBlendAdditive);
    context->setFrameColor(color(kSchemeDisplayFaint));
    context->setFillColor(color(kSchemeDisplayFaint));
    const float w = float(c.right - c.left);
    const double y = levelY(scale, v.rms, 0, c);
    context->drawRect(ViewRect(std::floor(c.left + 0.25 * w) + 0.5, std::floor(y) + 0.5,
                               std::floor(c.left + 0.75 * w) - 0.5, std::floor(c.bottom) - 0.5),
                      kShapeFill);
    if (g) g->setBlendMode(kBlendAlpha);
  }
}

// Here RMS is the bar, with the peak as a thin line and the hold as a thicker one. All three are
// shifted by kReference, so they move together against the K scale. The lines reuse the frame
// colour set for the bar.
void CVUMeter_Mono::drawKMode(CDrawContext* context, const Shown& v) {
  const MeterScale& scale = currentScale();
  const ViewRect& c = levelRect_;
  const double yRms = levelY(scale, v.rms, v.kReference, c);
  context->setFrameColor(color(kSchemeDisplay));
  context->setFillColor(color(kSchemeDisplay));
  context->drawRect(
      ViewRect(std::floor(c.left) + 0.5, std::floor(yRms) + 0.5, std::floor(c.right) - 0.5, std::floor(c.bottom) - 0.5),
      kShapeFill);
  if (v.peak > 0.0f) {
    context->setLineWidth(1.0);
    const float y = float(Snap(levelY(scale, v.peak, v.kReference, c)));
    context->drawLine(c.left, y, c.right, y);
  }
  if (v.hold > 0.0f) {
    context->setLineWidth(2.0);
    const float y = float(Snap(levelY(scale, v.hold, v.kReference, c)));
    context->drawLine(c.left, y, c.right, y);
  }
}

// Walks the column from the top row down, turns each row back into a decibel bin and shows that
// bin's count as opacity. Neighbouring rows with the same bin form a run, which is painted when
// the next bin begins, because only then is the level to ease towards known.
void CVUMeter_Mono::drawHistogramMode(CDrawContext* context) {
  const MeterScale& scale = currentScale();
  const ViewRect& c = levelRect_;
  const int n = int(c.bottom - c.top);
  if (n <= 0) return;
  const float* cosine = MeterCosineTable();
  // At least 1, so an empty histogram gives levels of 0 and not a division by zero.
  const float maxCount = float(std::max(1, drawHistogramMax_));
  const ColorRGBA base = color(kSchemeDisplay);
  int prevBin = -1, runStart = 0;
  float prevLevel = 0.0f;
  auto paint = [&](int end, float level) {
    const int k = end - runStart;
    for (int j = 0; j < k; ++j) {
      const float s = float(j) / float(k);
      // Eases from the run's own level to the next one's. In a run of 4 rows from 0.2 to 0.6 the
      // first row has alpha 51 and the third, halfway, about 101. The index is held at 65534, the
      // table's last entry.
      const float w = prevLevel + (level - prevLevel) * cosine[int(s * 65535.0f) < 65535 ? int(s * 65535.0f) : 65534];
      const int alpha = std::clamp(int(w * 255.0f), 0, 255);
      const ColorRGBA col(base.red, base.green, base.blue, uint8_t(alpha));
      context->setFrameColor(col);
      context->setFillColor(col);
      const double y = std::trunc(c.top + runStart + j);
      context->drawLine(c.left, y, c.right, y);
    }
  };
  for (int i = 0; i < n; ++i) {
    const float u = std::clamp(float(n - i) / float(n), 0.0f, 1.0f);
    // The negated skew is meant to undo the one in MeterScaleFraction, so rows and ticks use the
    // same scale.
    const float f = ApplySkew(u, -scale.skew);
    // Whole decibels from -96 to 11 become bins 0 to 107; the clamp keeps the index in that range
    // at the scale's very top, where the value would be 12.
    const int d = std::clamp(int(f * (scale.maximum - scale.minimum) + scale.minimum), -96, 11);
    const int bin = d + 96;
    if (bin != prevBin) {
      const float level = std::clamp(float(drawHistogram_[bin].count) / maxCount, 0.0f, 1.0f);
      // The first row only opens a run: runStart is still 0 then, so there is nothing to paint.
      if (i > runStart) paint(i, level);
      prevBin = bin;
      prevLevel = level;
      runStart = i;
    }
  }
}

// --------------------------------------------------------------- stereo

CVUMeter_Stereo::CVUMeter_Stereo(const ViewRect& size, CFrame* frame, AnalyserProcessor* processor,
                                 ColorScheme* const* scheme)
    : IDisplayControl(size, processor, frame, scheme),
      leftMeter_(new CVUMeter_Mono(size, frame, processor, scheme)),
      rightMeter_(new CVUMeter_Mono(size, frame, processor, scheme)) {
  // Each half redraws the whole meter: marked alone, its rectangle would be
  // listed first and the meter's enclosing one after it, and both drawn.
  leftMeter_->setOwner(this);
  rightMeter_->setOwner(this);
  const double l = size.left, t = size.top, b = size.bottom;
  // The halves leave 20 pixels between them for the labels. A width of 120 gives columns from 0 to
  // 50 and 70 to 120, with the labels from 50 to 70.
  const double half = double(float((size.right - size.left) * 0.5));
  leftMeter_->setViewSize(ViewRect(l, t, l + half - 10, b), true);
  rightMeter_->setViewSize(ViewRect(l + half + 10, t, l + 2 * half, b), true);
  labelRect_ = ViewRect(l + half - 10, leftMeter_->meterRect().top, l + half + 10, leftMeter_->meterRect().bottom);
  leftMeter_->setShowFrame(false);
  leftMeter_->setDirty(true);
  rightMeter_->setShowFrame(false);
  rightMeter_->setDirty(true);
  // Puts both scales on the outer sides and the range strips next to the labels. It follows
  // setViewSize, which would otherwise lay the right half out with its scale on the left.
  leftMeter_->layoutScaleLeft();
  rightMeter_->layoutScaleRight();
  setStaticLayer(true);
}

CVUMeter_Stereo::~CVUMeter_Stereo() {
  rightMeter_->release();
  leftMeter_->release();
}

// A title row makes the meter rectangle shorter, so the label column is fitted to it again. It
// follows the left half only; the labels match both halves when both titles are given or both are
// null.
void CVUMeter_Stereo::setTitles(const char* left, const char* right) {
  leftMeter_->setTitle(left);
  rightMeter_->setTitle(right);
  labelRect_.top = leftMeter_->meterRect().top;
  labelRect_.bottom = leftMeter_->meterRect().bottom;
  invalidateStaticLayer();
}

void CVUMeter_Stereo::setMeteringMode(int32_t mode) {
  meteringMode_ = std::clamp(mode, 0, 4);
  leftMeter_->setMeteringMode(mode);
  rightMeter_->setMeteringMode(mode);
  // The histogram mode shows no hold value, so the readout is turned off with it.
  setShowMouseReadout(meteringMode_ != 1);
  setDirty(true);
}

void CVUMeter_Stereo::setSampleRate(float rate) {
  leftMeter_->model().setSampleRate(rate);
  rightMeter_->model().setSampleRate(rate);
}

void CVUMeter_Stereo::buildScales() {
  leftMeter_->buildScales();
  rightMeter_->buildScales();
  setDirty(true);
}

// Both halves reset whichever one was hit, and each sends its own notification to the frame.
int32_t CVUMeter_Stereo::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  leftMeter_->onMouseDown(where, buttons);
  rightMeter_->onMouseDown(where, buttons);
  setDirty(true);
  return 1;
}

void CVUMeter_Stereo::draw(CDrawContext* context) {
  if (drawStaticLayer(context)) {
    // Scales, titles and labels came with the layer.
    leftMeter_->drawMoving(context);
    // drawMoving does not touch the half's dirty flag, so it is cleared here.
    leftMeter_->setDirty(false);
    rightMeter_->drawMoving(context);
    rightMeter_->setDirty(false);
  } else {
    leftMeter_->draw(context);
    rightMeter_->draw(context);
    drawLabels(context);
  }
  IDisplayControl::draw(context);
}

void CVUMeter_Stereo::drawStaticParts(CDrawContext* context) {
  // Each half's scale and title; neither draws anything else that stays.
  for (CVUMeter_Mono* m : {leftMeter_, rightMeter_}) {
    // With the layer in use the halves' own draw is not called, so their titles have to be painted
    // here as well.
    m->drawScale(context);
    if (m->showTitle()) m->drawTitle(context);
  }
  drawLabels(context);
}

// One set of texts serves both halves and is read from the left one, which is why both must be in
// the same metering mode.
void CVUMeter_Stereo::drawLabels(CDrawContext* context) {
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(leftMeter_->colorScheme()->colors[kSchemeSystemText]);
  const float w = float(labelRect_.right - labelRect_.left), h = float(labelRect_.bottom - labelRect_.top);
  const MeterScale& scale = leftMeter_->currentScale();
  for (int i = 0; i < scale.labelCount; ++i) {
    const float f = MeterScaleFraction(scale, scale.labels[i].value);
    // The same mapping and rounding as the ticks in drawScale, less 5 to centre a box 10 pixels
    // high on the tick.
    const float y = float(std::floor(labelRect_.bottom - double(f) * double(h)) + 0.5) - 5.0f;
    ViewRect box(labelRect_.left, y, labelRect_.left + (w - 3), y + 10);
    // The labels at the scale's ends would stick out by half their height.
    box.moveInside(labelRect_);
    context->drawString(scale.labels[i].text, box, true, 2);
  }
}

// Shows the two held peaks in a box at the middle of the meter, wherever the pointer is.
void CVUMeter_Stereo::drawMouseReadout(CDrawContext* context, const ViewPoint&) {
  context->setLineWidth(kDisplayLineWidth);
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFrameColor(color(kSchemeReadout));
  context->setFillColor(ColorRGBA(0, 0, 0, 185));
  context->setFontColor(color(kSchemeReadout));
  const CVUMeter_Mono::Shown l = leftMeter_->model().shown(), r = rightMeter_->model().shown();
  // A hold of 0 has no logarithm; it takes the large negative value and reads -96.0dB, as does
  // anything lower. A hold of 0.5 with a reference of 0 reads -6.0dB.
  const float vL = std::max(-96.0f, l.hold > 0 ? 20.0f * std::log10(l.hold) + l.kReference : -1e30f);
  const float vR = std::max(-96.0f, r.hold > 0 ? 20.0f * std::log10(r.hold) + r.kReference : -1e30f);
  const ViewPoint c = getViewSize().getCenter();
  const ViewRect box(c.x - 42, c.y - 13, c.x + 42, c.y + 13);
  context->drawRoundRect(SnapRect(box), 2.0f, kShapeFillAndStroke);
  const ViewRect leftText(box.left, box.top - 1, c.x - 2, box.bottom - 1);
  const ViewRect rightText(c.x + 2, box.top - 1, box.right - 5, box.bottom - 1);
  context->drawMultiLineString(midSideReadout_ ? "Peak M:\nPeak S:" : "Peak L:\nPeak R:", leftText, true, 2);
  char text[48];
  std::snprintf(text, sizeof(text), "%+.1fdB\n%+.1fdB", double(vL), double(vR));
  context->drawMultiLineString(text, rightText, true, 2);
}

}  // namespace Gui
