/*
 * Draws the scope traces with a note-value grid above and a millisecond grid below, and lets the
 * user place a sync line over them. A frame runs from the static layer through the renderer's
 * traces to the grids, the badge and the base class. Drawing the grids also records their line
 * positions in upper_ and lower_, which the mouse handler snaps to, so snapping follows the last
 * drawn frame. The visible time and the tempo are copied out under valueLock_ before use.
 */
#include "analyser_ui/ScopeView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/ScopeDataProvider.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/views/EditorBase.h"
#include "plugin_framework/PluginParameter.h"

namespace Gui {
namespace {

constexpr int32_t kDisplayTypeList = 13;
constexpr int32_t kMaxBeatStep = 1 << 20;  // bounds the doubling for an empty plot

ColorRGBA Faded(ColorRGBA c, float fade) {
  c.alpha = uint8_t(float(c.alpha) * fade);
  return c;
}

// Moves the edges to pixel centres, so a one-pixel stroke fills whole pixels instead of covering
// two in part: 10..40 becomes 10.5..39.5.
ViewRect Snapped(const ViewRect& r) {
  return ViewRect(std::floor(r.left) + 0.5, std::floor(r.top) + 0.5, std::floor(r.right) - 0.5,
                  std::floor(r.bottom) - 0.5);
}

// A grid label whose line lies inside the plot but whose text would run
// past the right end of its row ends 1 pixel before it instead, so the
// row's clip never cuts it ("5000" would read "500" at the right edge). The
// box is the text's width + 10, the text centred in it.
ViewRect InsideAtRightEnd(ViewRect box, const ViewRect& row, bool lineInside) {
  // The box has 5 pixels of padding on each side, so ending it 4 pixels past the row ends the text
  // 1 pixel inside. With the row ending at 500, a box ending at 520 moves left by 16.
  const double end = row.right + 4.0;
  if (lineInside && box.right > end) {
    const double by = box.right - end;
    box.left -= by;
    box.right -= by;
  }
  return box;
}

bool Inside(const ViewRect& r, const ViewPoint& p) {
  return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

}  // namespace

// The offset goes back by d ms while the phase goes forward by the same time turned into points.
// With d = 100 at 48000 Hz and 480 samples per point that is 10 points, so phase 95 of 100 points
// becomes 5. Nothing is locked here; that is left to the caller.
void ScopeSyncCommit(float d, float ms, float& offset, float& phase, float sampleRate, double samplesPerPoint,
                     int32_t pointCount) {
  float o = offset - d;
  // A zero ms would never raise o, so the loop needs the test. Offset 0, d = 300 and ms = 250 give
  // -300, and one step brings that to -50.
  if (ms > 0.0f)
    while (o < -ms) o += ms;
  offset = o;
  if (pointCount > 0 && samplesPerPoint > 0.0) {
    const double moved = double(phase) + double(d) * 0.001 * double(sampleRate) / samplesPerPoint;
    phase = float(std::fmod(moved, double(pointCount)));
  }
}

CScopeDisplay::CScopeDisplay(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame,
                             ColorScheme* const* scheme, Analysis::IScopeDataProvider* provider, IScopeSyncTarget* sync)
    : IDisplayControl(size, processor, frame, scheme), sync_(sync) {
  updateLayout();
  const ViewRect& in = innerRect();
  const double l = in.left, t = in.top, r = in.right, b = in.bottom;
  plotRect_ = ViewRect(l, t + 12, r, b - 12);
  upperMarkerBand_ = ViewRect(l, t + 12, r, t + 42);
  lowerMarkerBand_ = ViewRect(l, b - 42, r, b - 12);
  upperLabelRow_ = ViewRect(l, t - 1, r, t + 11);
  lowerLabelRow_ = ViewRect(l, b - 12, r, b);
  syncBadgeRect_ = ViewRect(l + 5, t + 15, l + 35, t + 29);
  ScopeLayerStyle white[6];
  for (ScopeLayerStyle& s : white)
    for (ColorRGBA& c : s.colors) c = ColorRGBA(255, 255, 255, 255);
  // Attaching the provider resets the layers to hidden and gives them these styles, so showing
  // layer 5 and applying the colour scheme have to come after it.
  renderer_.setDataProvider(provider, int32_t(plotRect_.right - plotRect_.left), white);
  renderer_.setLayerVisible(5, true);
  applyColorScheme(colorScheme());
  // The background under it comes from its layer; grids and outline stay
  // drawn over the traces.
  setStaticLayer(true);
  setStaticLayerHoldsOutline(false);
}

CScopeDisplay::~CScopeDisplay() = default;

// Layers 0 to 2 share one trace style; layers 3 to 5 each get a style that differs from the
// defaults in colour 1 alone.
void CScopeDisplay::applyColorScheme(const ColorScheme* scheme) {
  setColorScheme(scheme);
  const ColorRGBA s6 = color(kSchemeDisplayDim);
  ScopeLayerStyle trace;
  trace.colors[0] = s6;
  trace.colors[1] = ColorRGBA(40, 40, 40, 255);
  trace.colors[2] = s6;
  trace.colors[3] = ColorRGBA(s6.red, s6.green, s6.blue, 30);
  trace.colors[4] = s6;
  trace.lineWidth = 0.4f;
  trace.fillMode = 2;
  trace.extra = 1;
  for (int i = 0; i < 3; ++i) renderer_.setLayerStyle(i, trace);
  const int markerColours[3] = {kSchemeTransients, kSchemeEss, kSchemeScopeLayer5};
  for (int i = 0; i < 3; ++i) {
    ScopeLayerStyle marker;
    marker.colors[1] = color(markerColours[i]);
    renderer_.setLayerStyle(3 + i, marker);
  }
  setDirty(true);
}

// An infinite time would pass the lower limit and put every grid line at 0, so it is refused. The
// limit of 1 ms keeps the grids' divisions by the visible time away from zero.
void CScopeDisplay::setVisibleTime(float ms) {
  if (!std::isfinite(ms)) return;
  valueLock_.enter();
  visibleTimeMs_ = std::max(1.0f, ms);
  valueLock_.leave();
  setDirty(true);
}

void CScopeDisplay::setTempo(float bpm) {
  if (!std::isfinite(bpm)) return;
  valueLock_.enter();
  tempo_ = std::max(1.0f, bpm);
  valueLock_.leave();
  setDirty(true);
}

// Picks the step m in 1/32 notes, doubling it until lines stand 15 pixels apart or the limit is
// reached; m = 1 needs 50 pixels. At 120 bpm, 5000 ms and 500 pixels, one 1/32 note is 62.5 ms or
// pixel 6; m goes from 2 (pixel 12) to 4 (pixel 25), and fade is (25 - 15) / 15, about 0.67.
void CScopeDisplay::BeatGridStep(float tempo, float ms, float w, int32_t& m, float& fade) {
  const float s = 60000.0f / tempo * 0.125f;
  auto p = [&](int32_t k) { return std::trunc(double(k) * s / ms * w); };
  float threshold = 50.0f;
  m = 1;
  if (p(1) < 50.0) {
    threshold = 15.0f;
    m = 2;
    while (p(m) < 15.0 && m < kMaxBeatStep) m *= 2;
  }
  fade = std::min(1.0f, float((p(m) - threshold) / threshold));
}

// Ticks count 1/32 notes, eight to a beat. Between beats the label is the fraction past the last
// whole beat: tick 6 at m = 1 is 6/32 and reads 3/16, tick 12 at m = 4 reads 1/8. tick must be a
// multiple of m, a power of two; then m is at most 4 in the fraction branch and 32 / m is never
// zero.
void CScopeDisplay::BeatLabel(int32_t tick, int32_t m, char (&out)[kBeatLabelSize]) {
  if (tick % 8 == 0) {
    std::snprintf(out, sizeof(out), "%i", tick / 8);
    return;
  }
  int32_t numerator = (tick % 8) / m, denominator = 32 / m;
  while (numerator > 0 && numerator % 2 == 0 && denominator % 2 == 0) {  // 2/16 reads 1/8
    numerator /= 2;
    denominator /= 2;
  }
  std::snprintf(out, sizeof(out), "%i/%i", numerator, denominator);
}

// Takes the smallest listed step at least 25 pixels wide. For 4000 ms over 500 pixels, 125 ms is
// 15 pixels and 250 ms is 31, so the step is 250 and fade is 6 / 25 = 0.24.
void CScopeDisplay::TimeGridStep(float ms, float w, int32_t& step, float& fade) {
  auto p = [&](int64_t s) { return std::trunc(double(s) / ms * w); };
  static const int32_t steps[9] = {1, 3, 6, 12, 25, 50, 125, 250, 500};
  step = 0;
  for (int32_t s : steps)
    if (p(s) >= 25.0) {
      step = s;
      break;
    }
  if (step == 0) {
    // Longer steps double from 1000 ms. The bound ends the loop for a very narrow plot, and the
    // largest result, 2097152000, still fits int32_t.
    int64_t s = 1000;
    while (p(s) < 25.0 && s < (int64_t(1) << 30)) s *= 2;
    step = int32_t(s);
  }
  fade = std::min(1.0f, float((p(step) - 25.0) / 25.0));
}

void CScopeDisplay::draw(CDrawContext* context) {
  valueLock_.enter();
  const float ms = visibleTimeMs_, tempo = tempo_;
  valueLock_.leave();
  drawStaticLayer(context);
  renderer_.draw(context, plotRect_);
  {
    // The grids' lines run along the columns: drawn a pixel column at a
    // time, the thin ones as hairline bands (their labels as ever).
    const ScopedColumnCoverage columns(context->getGraphics(), true);
    drawBeatGrid(context, ms, tempo);
    drawTimeGrid(context, ms);
  }
  if (showSyncBadge_) {
    context->setFrameColor(color(kSchemeDisplay));
    context->setFillColor(color(kSchemeDisplay));
    context->setFontColor(syncDragActive_ ? kColorNavy : color(kSchemeDisplay));
    context->setFont(DefaultFont(), 10.0, 0);
    context->drawRoundRect(Snapped(syncBadgeRect_), 2.0f, syncDragActive_ ? kShapeFillAndStroke : kShapeStroke);
    context->drawString("Sync", syncBadgeRect_, true, 1);
    if (syncDragActive_) {
      context->setFrameColor(color(kSchemeLevelLow));
      context->setLineWidth(1.0);
      context->drawLine(syncDragX_, plotRect_.top, syncDragX_, plotRect_.bottom);
    }
  }
  IDisplayControl::draw(context);
}

void CScopeDisplay::drawBeatGrid(CDrawContext* context, float ms, float tempo) {
  const float w = float(plotRect_.right - plotRect_.left);
  const double innerWidth = innerRect().right - innerRect().left;
  // Cleared before the early return, so that no lines of an earlier frame stay open to snapping.
  upperCount_ = 0;
  if (!(w > 0.0f) || innerWidth < 0) return;
  int32_t m;
  float fade;
  BeatGridStep(tempo, ms, w, m, fade);
  const float s = 60000.0f / tempo * 0.125f;
  context->setFont(DefaultFont(), 9.0, 0);
  for (int32_t k = 0;; ++k) {
    const int64_t tick = int64_t(k + 1) * m;
    const double x = std::trunc(double(w) * double(tick) * s / ms);
    context->setLineWidth(tick % (4 * int64_t(m)) == 0 ? 1.5 : 0.5);
    ColorRGBA line = color(kSchemeDisplayDim), label = color(kSchemeGrid);
    // The lines that fade are those the next coarser step drops: at m = 2 these are ticks 2, 6 and
    // 10, while 4 and 8 remain when m becomes 4.
    if (k % 2 == 0) {
      line = Faded(line, fade);
      label = Faded(label, fade);
    }
    context->setFrameColor(line);
    const double px = std::floor(upperMarkerBand_.left + x) + 0.5;
    context->drawLine(px, upperMarkerBand_.top, px, upperMarkerBand_.bottom);
    if (upperCount_ < kMaxMarkers) upper_[upperCount_] = float(px);
    ++upperCount_;
    char text[kBeatLabelSize];
    BeatLabel(int32_t(tick), m, text);
    const float width = context->getStringWidth(text) + 10.0f;
    const double cx = upperLabelRow_.left + x;
    context->setFontColor(label);
    context->drawString(
        text,
        InsideAtRightEnd(ViewRect(cx - width / 2, upperLabelRow_.top, cx + width / 2, upperLabelRow_.top + 12),
                         upperLabelRow_, x <= w),
        true, 1);
    if (!(innerWidth >= x)) break;
  }
  upperCount_ = std::min(upperCount_, int32_t(kMaxMarkers));
}

void CScopeDisplay::drawTimeGrid(CDrawContext* context, float ms) {
  const float w = float(plotRect_.right - plotRect_.left);
  const double bandWidth = lowerMarkerBand_.right - lowerMarkerBand_.left;
  lowerCount_ = 0;
  context->setLineWidth(kDisplayLineWidth);
  context->setFont(DefaultFont(), 9.0, 0);
  if (!(bandWidth > 0) || !(w > 0.0f)) return;
  int32_t step;
  float fade;
  TimeGridStep(ms, w, step, fade);
  for (int32_t k = 1;; ++k) {
    const float t = float(k) * float(step);
    const double x = std::trunc(double(t) / ms * w);
    ColorRGBA line = color(kSchemeDisplayDim), label = color(kSchemeGrid);
    if (k % 2 == 1) {
      line = Faded(line, fade);
      label = Faded(label, fade);
    }
    const double px = std::floor(lowerMarkerBand_.left + x) + 0.5;
    if (lowerCount_ < kMaxMarkers) lower_[lowerCount_] = float(px);
    ++lowerCount_;
    context->setFrameColor(line);
    if (px > lowerMarkerBand_.left && px < lowerMarkerBand_.right)
      context->drawLine(px, lowerMarkerBand_.top, px, lowerMarkerBand_.bottom);
    char text[16];
    std::snprintf(text, sizeof(text), "%i", int32_t(t));
    const float width = context->getStringWidth(text) + 10.0f;
    ViewRect box(px - width / 2, lowerLabelRow_.top, px + width / 2, lowerLabelRow_.top + 12);
    context->setFontColor(label);
    if (x <= w && box.right > lowerLabelRow_.right + 4.0) {
      context->drawString(text, InsideAtRightEnd(box, lowerLabelRow_, true), true, 1);
    } else {
      box.bound(lowerLabelRow_);
      const bool wide = box.right - box.left >= lowerLabelRow_.right - lowerLabelRow_.left;
      context->drawString(text, box, true, wide ? 1 : 0);
    }
    if (!(bandWidth > x)) break;
  }
  lowerCount_ = std::min(lowerCount_, int32_t(kMaxMarkers));
}

// A left click on the badge starts placing the line, and a second one ends it without a commit. A
// click elsewhere commits the line if one is being placed, then ends the mode.
int32_t CScopeDisplay::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  const bool left = (int32_t(buttons) & 2) != 0;
  if (left && Inside(syncBadgeRect_, where)) {
    syncDragActive_ = !syncDragActive_;
    setShowMouseReadout(!syncDragActive_);
    syncDragX_ = float(where.x);
    setDirty(true);
    return 1;
  }
  if (syncDragActive_ && sync_) {
    valueLock_.enter();
    const float ms = visibleTimeMs_;
    valueLock_.leave();
    const float w = float(plotRect_.right - plotRect_.left);
    if (w > 0.0f) sync_->commitSyncLine(syncDragX_ / w * ms, ms);
  }
  syncDragActive_ = false;
  setShowMouseReadout(true);
  setDirty(true);
  return 1;
}

// While the line is being placed it follows the pointer. Inside a marker band it takes the first
// grid line within 10 pixels: with lines at 100 and 115, a pointer at 108 gives 100.
int32_t CScopeDisplay::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  if (syncDragActive_) {
    const double x = where.x;
    double result = x;
    auto snap = [&](const float* positions, int32_t count) {
      for (int32_t i = 0; i < count; ++i) {
        const double p = positions[i];
        if (p - 10 <= x && x <= p + 10) {
          result = p;
          return;
        }
        // The positions ascend, so once the pointer lies left of a line's reach no later line can
        // be near.
        if (x < p - 10) break;
      }
      // No line near: free movement.
      result = std::floor(std::clamp(x, plotRect_.left, plotRect_.right)) + 0.5;
    };
    if (Inside(upperMarkerBand_, where))
      snap(upper_, upperCount_);
    else if (Inside(lowerMarkerBand_, where))
      snap(lower_, lowerCount_);
    else
      result = std::floor(std::clamp(x, plotRect_.left, plotRect_.right)) + 0.5;
    syncDragX_ = float(result);
  }
  return IDisplayControl::onMouseMoved(where, buttons);
}

// A list parameter moves by one entry, others by 1.2 or its inverse, so a notch each way returns
// to the same value. Without an editor the value is set with no edit gesture around it.
bool CScopeDisplay::onWheel(const ViewPoint&, float& distance, MouseButtons&) {
  if (!zoomParameter_) return false;
  float v = zoomParameter_->getValue();
  if (zoomParameter_->getDisplayType() == kDisplayTypeList)
    v = distance < 0 ? v + 1.0f : v - 1.0f;
  else
    v = distance < 0 ? v * 1.2f : float(double(v) * 0.8333333333333334);
  EditorBase* editor = getEditor();
  if (editor) editor->beginEdit(zoomParameter_);
  zoomParameter_->setPlain(v);
  if (editor) {
    editor->automate(zoomParameter_);
    editor->endEdit(zoomParameter_);
  }
  return true;
}

// Turns the distance from the trace's centre line into dB below full height. In channel mode 0 two
// traces are stacked, so the lower half is first folded onto the upper. With a plot from 0 to 200
// in that mode, y = 175 becomes 75, which is 25 of 50 pixels from the centre and reads -6.0 dB.
float CScopeDisplay::readoutLevel(float y) const {
  ViewRect reference = plotRect_;
  y = std::clamp(y, float(plotRect_.top), float(plotRect_.bottom));
  if (lastChannelMode_ == 0) {
    const double h = plotRect_.bottom - plotRect_.top;
    reference.bottom = plotRect_.top + h / 2;
    if (y > reference.bottom) y -= float(h / 2);
  }
  const float c = float((reference.top + reference.bottom) / 2);
  const float half = float((reference.bottom - reference.top) * 0.5);
  const float distance = std::fabs(y - c);
  if (!(half > 0.0f) || !(distance > 0.0f)) return -96.0f;  // the meters' floor, not minus infinity
  return std::max(-96.0f, 20.0f * std::log10(distance / half));
}

void CScopeDisplay::drawMouseReadout(CDrawContext* context, const ViewPoint& where) {
  context->setLineWidth(kDisplayLineWidth);
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFrameColor(color(kSchemeReadout));
  context->setFillColor(ColorRGBA(0, 0, 0, 165));
  context->setFontColor(color(kSchemeReadout));
  const float y = std::clamp(float(where.y), float(plotRect_.top), float(plotRect_.bottom));
  context->drawLine(plotRect_.left, std::floor(y) + 0.5, plotRect_.right, std::floor(y) + 0.5);
  const double cx = (plotRect_.left + plotRect_.right) / 2;
  ViewRect box(cx - 30, y + 5, cx + 30, y + 21);
  box.moveInside(plotRect_);
  context->drawRoundRect(Snapped(box), 2.0f, kShapeFillAndStroke);
  char text[32];
  std::snprintf(text, sizeof(text), "%.1fdB", double(readoutLevel(float(where.y))));
  ViewRect textBox = box;
  textBox.top -= 1;
  textBox.bottom -= 1;
  context->drawMultiLineString(text, textBox, true, 1);
}

}  // namespace Gui
