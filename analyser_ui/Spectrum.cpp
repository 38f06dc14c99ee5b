/*
 * Draws the spectrum as bars, as a curve or as a three-dimensional waterfall, and handles the
 * pointer on it. The timer ticks data_ and asks for a redraw when that reports a change. draw()
 * copies the band data under its lock, then draws grids through the static layer and the chosen
 * mode from the copy. The waterfall runs in a fixed order: floor, ribbon outlines, their edges,
 * the horizons made from those edges, then the rows from back to front. Dragging sets the rotation
 * parameter, which the next draw() picks up.
 */
#include "analyser_ui/Spectrum.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "analysis/processor/AnalyserProcessor.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/EditorBase.h"
#include "plugin_framework/PluginParameter.h"

namespace Gui {
namespace {

constexpr int kRotateParameterIndex = 21;  // "SpectrumRotate"

double Floor(double v) { return std::floor(v); }

ColorRGBA Opaque(ColorRGBA c) {
  c.alpha = 255;
  return c;
}

ColorRGBA WithAlpha(ColorRGBA c, uint8_t a) {
  c.alpha = a;
  return c;
}

// Step 0 lies at depth 1, the back of the landscape, and step 79 at depth 0, the front.
float Depth(int step) { return 1.0f - float(step) / 79.0f; }

}  // namespace

// Folds f by octaves into the table's range, 261.626 to 493.833 Hz, counted as octave 1, and takes
// the highest table note not above it. 880 Hz becomes 440 one octave up, "A2"; 100 Hz becomes 400
// two octaves down, "G-1".
void SpectrumNoteName(double f, char (&out)[16]) {
  // Zero, negative or infinite input would keep the folding loops below running for ever, so it
  // ends here with a dash.
  if (!std::isfinite(f) || !(f > 0.0)) {
    std::snprintf(out, sizeof(out), "-");
    return;
  }
  int octave = 1;
  while (f < 261.626) {
    f *= 2.0;
    --octave;
  }
  while (f > 493.833) {
    f /= 2.0;
    ++octave;
  }
  static const double table[12] = {261.626, 277.183, 293.655, 311.127, 329.628, 349.228,
                                   369.994, 391.995, 415.305, 440.0,   466.164, 493.833};
  static const char* const names[12] = {"C", "#C", "D", "#D", "E", "F", "#F", "G", "#G", "A", "#A", "B"};
  // The table intervals are half open, so 493.833 itself falls into none of them and keeps this
  // name.
  const char* name = "B";
  for (int k = 0; k < 11; ++k)
    if (table[k] <= f && f < table[k + 1]) {
      name = names[k];
      break;
    }
  std::snprintf(out, sizeof(out), "%s%d", name, octave);
}

// Rounds to the nearest multiple of a step that grows with the frequency, so that labels stay
// short and round. 43 has step 10 and becomes 40; 45 lies in the middle and goes up to 50.
int32_t SpectrumBandLabelValue(int32_t centre) {
  const int32_t step = centre < 30 ? 5 : centre < 100 ? 10 : centre < 500 ? 25 : centre < 1000 ? 100 : 250;
  const int32_t m = centre % step;
  if (m == 0) return centre;
  if (step - m > step / 2) return centre - m;
  return centre + step - m;
}

// The text row is taken from the inner rectangle before its right edge gives up a pixel; the
// column width and the waterfall geometry come after that, because they depend on the narrowed
// width. The timer is registered once the data and the geometry are set up.
CSpectrum::CSpectrum(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme,
                     TimerService* timers)
    : IDisplayControl(size, processor, frame, scheme), timers_(timers ? timers : &TimerService::instance()) {
  highestTextRect_ = innerRect_;
  highestTextRect_.bottom = innerRect_.top + 12;
  innerRect_.right -= 1;
  columnWidth_ = plotWidth() / float(kWaterfallColumns);
  data_.setWaterfallGeometry(float(innerRect_.bottom), float(innerRect_.bottom - innerRect_.top), columnWidth_);
  // Without a processor no parameter is looked up; the code that uses rotateParameter_ tests it
  // for null.
  if (processor)
    rotateParameter_ = static_cast<Framework::IPluginBase*>(processor)->getParameter(kRotateParameterIndex);
  data_.setBandCount(64);
  updateWaterfallGeometry();
  timers_->registerTimer(this, 25, true);
  // The curve's outline touches the display's outline: that stays drawn over it.
  setStaticLayer(true);
  setStaticLayerHoldsOutline(false);
}

// Ends the timer's calls before the members they use are gone.
CSpectrum::~CSpectrum() { timers_->unregisterTimer(this); }

SpectrumBandData::Mode CSpectrum::mode() const {
  if (waterfall_) return SpectrumBandData::Mode::kWaterfall;
  return drawLine_ ? SpectrumBandData::Mode::kLine : SpectrumBandData::Mode::kBands;
}

// Time spent frozen or hidden is dropped, while time spent with the window out of sight is added
// up, to a limit, and handed to the next tick that runs.
void CSpectrum::onTimer(uint32_t elapsedMs) {
  if (frozen_ || !isEffectivelyVisible()) return;
  // While nobody can see the window the curve is not smoothed for drawing;
  // the next tick that can be seen gets the time missed, so that the held
  // peaks' hold runs out as if every tick had come.
  CFrame* frame = getFrame();
  if (frame != nullptr && !frame->windowShowing()) {
    unseenMs_ = std::min<uint32_t>(unseenMs_ + elapsedMs, kMaxUnseenMs);
    return;
  }
  const uint32_t elapsed = elapsedMs + unseenMs_;
  unseenMs_ = 0;
  if (data_.tick(elapsed, mode(), plotWidth(), linear_)) setDirty(true);
}

// Maps -72..+9 dB, a range of 81 dB, onto 0..height and limits levels outside it. A negative h
// stands for the full inner height. With h = 162, 0 dB gives 162 * 72 / 81 = 144.
float CSpectrum::levelToHeight(float level, float h) const {
  const float height = h < 0.0f ? float(innerRect_.bottom - innerRect_.top) : h;
  return height * (std::min(9.0f, std::max(-72.0f, level)) + 72.0f) / 81.0f;
}

// Takes the bin width and Nyquist from the copy, so they belong to the same moment as the levels
// passed in; levels must therefore be one of the copy's vectors.
float CSpectrum::bandFunction(float low, float high, const float* levels) const {
  // The band functions do not know the vector's length: keep the range
  // inside Nyquist, where the bins are.
  low = std::min(low, copy_.nyquist);
  high = std::min(high, copy_.nyquist);
  return data_.bandValueFunction()(low, high, copy_.binWidth, levels);
}

// Takes what one frame needs in one go, so the lock is held for the copying and not for the
// drawing. When the lock is busy the previous copy stays in use, and false comes back just when
// there has been none yet. Pointer readouts use the same copy and so agree with the picture.
bool CSpectrum::copyForDrawing() {
  Core::CriticalSectionLock& lock = data_.bandLock();
  if (!lock.tryEnter()) return copy_.valid;
  Copy& c = copy_;
  c.binWidth = data_.binWidth();
  c.nyquist = data_.nyquist();
  c.highestLevel = data_.highestLevel();
  c.highestFrequency = data_.highestFrequency();
  c.bandCount = data_.bandCount();
  c.bandsReady = data_.bandsReady();
  c.waterfallRow = data_.waterfallRow();
  // An invalid bin layout counts as no bins: the vectors become empty, and the curve and the line
  // readout are skipped by their test of binCount.
  c.binCount = data_.binLayoutValid() ? data_.binCount() : 0;
  const size_t half = size_t(c.binCount);
  if (c.smoothed.size() != half) {
    c.smoothed.resize(half);
    c.peaks.resize(half);
  }
  if (half) {
    std::memcpy(c.smoothed.data(), data_.smoothedMagnitudes(), half * sizeof(float));
    std::memcpy(c.peaks.data(), data_.binPeaks(), half * sizeof(float));
  }
  std::memcpy(c.bands, data_.displayBands(), sizeof(c.bands));
  c.history.resize(size_t(kWaterfallRows) * kWaterfallColumns);
  std::memcpy(c.history.data(), data_.waterfallHistory(0), c.history.size() * sizeof(float));
  c.valid = true;
  lock.leave();
  return true;
}

void CSpectrum::draw(CDrawContext* context) {
  // The rotation is polled at each draw, so a change from elsewhere, such as automation, also
  // rebuilds the gradient axes before the waterfall uses them.
  if (rotateParameter_) {
    const float r = rotateParameter_->getValue();
    if (r != rotate_) {
      rotate_ = r;
      updateWaterfallGeometry();
    }
  }
  const bool haveData = copyForDrawing();
  // The grids follow the mode, the band count, the frequency scale and the
  // drawing area; they stay in the static layer while these stay.
  uint64_t inputs = uint64_t(waterfall_) | uint64_t(drawLine_) << 1 | uint64_t(linear_) << 2 |
                    uint64_t(uint32_t(data_.bandCount())) << 3;
  // Mixes the bit pattern of each value into the key. Multiplying before the xor makes the order
  // count, so the same numbers in other places give a different key. Anything new that the grids
  // depend on has to join this list, or the static layer would go on showing the old grids.
  for (const double v : {double(data_.sampleRate()), innerRect_.left, innerRect_.top, innerRect_.right,
                         innerRect_.bottom, double(labelStripHeight_)}) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    inputs = inputs * 0x100000001B3ull ^ bits;
  }
  if (inputs != gridInputs_) {
    gridInputs_ = inputs;
    invalidateStaticLayer();
  }
  const bool layered = drawStaticLayer(context);
  if (waterfall_) {
    if (haveData) drawWaterfall(context);
  } else {
    // When the static layer did not supply the grids they are drawn straight into the frame, still
    // beneath the bars or the curve.
    if (!layered) drawStaticParts(context);
    if (!drawLine_) {
      if (haveData && copy_.bandsReady) drawBands(context);
    } else {
      if (haveData && copy_.binCount > 0) drawCurves(context);
    }
    if (haveData) drawHighest(context);
  }
  IDisplayControl::draw(context);
  data_.markDrawn();
}

void CSpectrum::drawStaticParts(CDrawContext* context) {
  // The waterfall has a floor grid of its own, so its static layer holds no level or frequency
  // grid.
  if (waterfall_) return;
  drawLevelGrid(context);
  if (!drawLine_)
    drawBandLabels(context);
  else
    drawFrequencyGrid(context);
}

void CSpectrum::drawLevelGrid(CDrawContext* context) {
  // Lines across the columns: the scanline rasteriser draws them a row at a
  // time, cheaper than column coverage's pass over every column.
  const ViewRect& in = innerRect_;
  const double B = in.bottom, H = in.bottom - in.top;
  context->setLineWidth(0.5);
  context->setFrameColor(color(kSchemeDisplayFaint));
  context->setFont(DefaultFont(), 8.0, 0);
  context->setFontColor(color(kSchemeGrid));
  for (int level = 6; level >= -72; level -= 6) {
    // With a bottom of 200 and a height of 162, 0 dB lies at 200 - 144 = 56 and is drawn at 56.5,
    // the pixel's centre, which keeps the thin line within one row.
    const double y = Floor(B - H * (std::min(9, std::max(-72, level)) + 72) / 81.0) + 0.5;
    if (!(in.left + 1 >= in.left && in.left + 1 < in.right && y >= in.top && y < in.bottom)) continue;
    context->drawLine(in.left, y, in.right, y);
    char text[8];
    std::snprintf(text, sizeof(text), level > 0 ? "+%d" : "%d", level);
    ViewRect box(in.left, y - 8, in.left + 30, y);
    box.moveInside(in);
    context->drawString(text, box, true, 0);
  }
}

// Tries 24 evenly spaced positions and replaces the frequency at each by the nearest listed one,
// so the labels are round numbers on either scale. A position at 440 Hz gives 500, since 250 is
// farther off. The line is then drawn at the listed frequency's own place.
void CSpectrum::drawFrequencyGrid(CDrawContext* context) {
  // Lines along the columns, hairlines: drawn a pixel column at a time (the
  // labels as ever).
  const ScopedColumnCoverage columns(context->getGraphics(), true);
  const ViewRect& in = innerRect_;
  const double W = in.right - in.left;
  if (!(W > 0)) return;
  context->setLineWidth(0.5);
  context->setFrameColor(color(kSchemeDisplayFaint));
  context->setFont(DefaultFont(), 9.0, 0);
  context->setFontColor(color(kSchemeGrid));
  static const float candidates[15] = {15,   30,   61,    122,   250,   500,    1000,  2000,
                                       4000, 8000, 16000, 32000, 64000, 128000, 192000};
  const double step = W / 25.0;
  float last = 0.0f;
  for (int i = 1; i <= 24; ++i) {
    const double x = Floor(i * step) + 0.5;
    const float f = xToFrequency(float(x));
    float best = candidates[0];
    for (float c : candidates)
      if (std::fabs(c - f) < std::fabs(best - f)) best = c;
    // Neighbouring positions often have the same nearest candidate; one line and label for it is
    // enough. No candidate is 0, so the first is always drawn.
    if (best == last) continue;
    last = best;
    const double X = Floor(double(frequencyToX(best)) + in.left) + 0.5;
    context->drawLine(X, in.top, X, in.bottom - 12);
    char text[16];
    std::snprintf(text, sizeof(text), "%.0f", double(best));
    ViewRect box(X - 20, in.bottom - 11, X + 20, in.bottom - 1);
    box.moveInside(in);
    context->drawString(text, box, true, 1);
  }
}

// Both curves come from walk(), which goes over the pixel columns and takes a new level when the
// column reaches another bin. At low frequencies a bin spans many columns, and the points between
// two levels are eased with RaisedCosine instead of joined by a straight line. At high frequencies
// a column spans many bins, and bandFunction sums up the range from the last frequency to the new
// one.
void CSpectrum::drawCurves(CDrawContext* context) {
  const ViewRect& in = innerRect_;
  const float L = float(in.left), T = float(in.top), R = float(in.right), B = float(in.bottom);
  const float W = R - L;
  const float h = float(in.bottom - in.top) - float(labelStripHeight_);
  const float base = B - float(labelStripHeight_);
  const float bw = copy_.binWidth;
  auto walk = [&](PathPainter& path, const float* values, float first) {
    float prevFrequency = bw, prevLevel = first;
    int prevColumn = 0, lastBin = 0;
    for (int x = 0; float(x) < W; ++x) {
      const float f = xToFrequency(float(x));
      // A zero bin width leaves each column in bin 0, so walk() adds no points instead of dividing
      // by zero.
      const int bin = bw > 0.0f ? int(f / bw) : 0;
      if (bin == lastBin) continue;
      const float level = bandFunction(prevFrequency, f, values);
      const int n = x - prevColumn;
      for (int j = 0; j < n; ++j) {
        const float s = RaisedCosine(float(j) / float(n));
        const float v = prevLevel + s * (level - prevLevel);
        path.lineTo(L + float(prevColumn + j), base - levelToHeight(v, h));
      }
      prevColumn = x;
      lastBin = bin;
      prevFrequency = f;
      prevLevel = level;
    }
  };
  // The curve's fill, its outline and the peak line are x-monotonic and the
  // lines hairlines: drawn a pixel column at a time.
  const ScopedColumnCoverage columns(context->getGraphics(), true);
  {
    PathPainter path(*context);
    path.setLineWidth(0.5f);
    path.setLineColor(color(kSchemeDisplay));
    path.setLinearGradient(ViewPoint(L, T), ViewPoint(L, B), color(kSchemeDisplayDim),
                           WithAlpha(color(kSchemeDisplayDim), 0), 1.0f);
    // The path starts and ends on the bottom edge so that it encloses the area under the curve;
    // the peak line below has no fill and starts at its first level.
    path.moveTo(L, B);
    const float first = bandFunction(0.0f, bw, copy_.smoothed.data());
    path.lineTo(L, base - levelToHeight(first, h));
    walk(path, copy_.smoothed.data(), first);
    path.lineTo(R, B);
    path.draw(kShapeFillAndStroke);
  }
  PathPainter peak(*context);
  peak.setLineWidth(0.4f);
  peak.setLineColor(color(kSchemeDisplayDim));
  const float first = bandFunction(0.0f, bw, copy_.peaks.data());
  peak.moveTo(L, base - levelToHeight(first, h));
  walk(peak, copy_.peaks.data(), first);
  peak.draw(kShapeStroke);
}

// Halves the number of cells until each is at least 20 pixels wide, so the labels have room. At a
// width of 500, 32 cells would be 15 pixels each, and 16 cells give 31. The edges are computed
// anew for the reduced number, so one label can stand for several bars.
void CSpectrum::drawBandLabels(CDrawContext* context) {
  const ScopedColumnCoverage columns(context->getGraphics(), true);
  const ViewRect& in = innerRect_;
  const double W = in.right - in.left, L = in.left, B = in.bottom;
  int cells = std::min(32, data_.bandCount());
  while (cells > 1 && int(W / cells) < 20) cells /= 2;
  context->setFont(DefaultFont(), 8.0, 0);
  context->setFontColor(color(kSchemeGrid));
  context->setLineWidth(0.5);
  context->setFrameColor(color(kSchemeDisplayFaint));
  float edges[kAnalyserBandCount + 1];
  SpectrumBandEdges(data_.sampleRate(), cells, edges);
  for (int k = 0; k < cells; ++k) {
    // Neighbours leave a gap at their shared edge: an edge at 50 ends the left cell at 49.5 and
    // starts the right one at 51.5. drawBands uses the same formula, which keeps bars and labels
    // in line.
    const double left = Floor(frequencyToX(edges[k])) + 1.5 + L;
    const double right = L - 0.5 + Floor(frequencyToX(edges[k + 1]));
    const int32_t centre = int32_t(edges[k] + (edges[k + 1] - edges[k]) * 0.5f);
    char text[16];
    std::snprintf(text, sizeof(text), "%i", SpectrumBandLabelValue(centre));
    context->drawString(text, ViewRect(left, B - labelStripHeight_, right, B), true, 1);
    context->drawLine(right, in.top, right, B);
  }
}

// Takes bands and count from the copy; draw() calls it once the copy says the bands are ready.
// Each bar stands on the label strip, and its peak mark is drawn after it so that it stays visible
// over the bar.
void CSpectrum::drawBands(CDrawContext* context) {
  // Bars and peak marks are rectangles: drawn a pixel column at a time.
  const ScopedColumnCoverage columns(context->getGraphics(), true);
  const ViewRect& in = innerRect_;
  const double L = in.left;
  const float h = float(in.bottom - in.top) - float(labelStripHeight_);
  const double base = in.bottom - labelStripHeight_;
  for (int k = 0; k < copy_.bandCount; ++k) {
    const SpectrumBand& band = copy_.bands[k];
    const double left = Floor(frequencyToX(band.lowFrequency)) + 1.5 + L;
    const double right = L - 0.5 + Floor(frequencyToX(band.highFrequency));
    const double top = Floor(base - levelToHeight(band.level, h)) + 0.5;
    const double bottom = Floor(base) - 0.5;
    context->setFillColor(color(kSchemeDisplayDim));
    context->setFrameColor(color(kSchemeDisplayDim));
    context->setLineWidth(0.5);
    context->drawRect(ViewRect(left, top, right, bottom), kShapeFillAndStroke);
    const double yp = Floor(base - levelToHeight(band.peak, h)) - 0.5;
    context->setLineWidth(2.0);
    context->setFrameColor(color(kSchemeDisplayFaint));
    context->drawLine(left, yp, right, yp);
  }
}

void CSpectrum::drawHighest(CDrawContext* context) {
  char note[16];
  SpectrumNoteName(copy_.highestFrequency, note);
  char text[96];
  std::snprintf(text, sizeof(text), "Highest: %.1fdB @ %.1fHz (%s)", double(copy_.highestLevel),
                double(copy_.highestFrequency), note);
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(color(kSchemeDisplay));
  context->drawString(text, highestTextRect_, true, 1);
}

// ------------------------------------------------------------ waterfall

ViewPoint CSpectrum::landscapePoint(float u, float v, float s) const {
  // Projects u (frequency, 0 left to 1 right), v (0 top to 1 floor) and s (depth, 0 front to 1
  // back) onto the view. One row is wR wide and hR high; rotation widens and flattens it. With W =
  // 400, H = 200 and rotation 0, wR is 160 and hR is 100: the floor's left corner lies at (L + 5,
  // T + 145) in front and at (L + 245, T + 95) at the back. The 5 and 10 keep a margin of 5
  // pixels.
  const double L = innerRect_.left, T = innerRect_.top;
  const double W = innerRect_.right - innerRect_.left, H = innerRect_.bottom - innerRect_.top;
  const double r = rotate_;
  const double wR = (0.4 + 0.35 * r) * W, hR = (0.5 - 0.35 * r) * H, d = H - hR;
  return ViewPoint(L + 5 + (wR - 10) * u + (W - wR) * s, T + 5 + (hR - 10) * v + d * (1 + u) / 2 - d * s / 2);
}

// Finds the line along which each row's colour gradient runs and keeps it in axes_. It has to run
// again when rotate_ or innerRect_ changes, and its wR, hR and d must stay the same as those in
// landscapePoint.
void CSpectrum::updateWaterfallGeometry() {
  const double W = innerRect_.right - innerRect_.left, H = innerRect_.bottom - innerRect_.top;
  const double r = rotate_;
  const double wR = (0.4 + 0.35 * r) * W, hR = (0.5 - 0.35 * r) * H, d = H - hR;
  const double denominator = std::fabs(wR - 10);
  // theta is the slope of a row's base line, which drops by d / 2 over a width of wR - 10. A zero
  // width counts as vertical instead of dividing by zero.
  const double theta = denominator > 0 ? std::atan(std::fabs(d / 2) / denominator) : M_PI / 2;
  const double c = std::cos(theta), sn = std::sin(theta);
  for (int i = 0; i < kWaterfallRows; ++i) {
    const float s = Depth(i);
    const ViewPoint A = landscapePoint(0, 1, s);
    // 15/81 is the height of -6 dB, 15 dB below the top of the 81 dB range. The line from the
    // floor to that point is then turned by theta about its start.
    ViewPoint E = landscapePoint(1, 15.0f / 81.0f, s);
    E.y -= 0.0135 * H * r;
    const double dx = E.x - A.x, dy = E.y - A.y;
    axes_[i].start = A;
    axes_[i].end = ViewPoint(A.x + (dx * c - dy * sn), A.y + (dx * sn + dy * c));
  }
}

void CSpectrum::drawWaterfall(CDrawContext* context) {
  const float W = plotWidth();
  // Set ahead of the rows, because the curtain pieces and their labels all read this position.
  curtainU_ = W > 0.0f ? frequencyToX(projectorFrequency_) / W : 0.0f;
  drawWaterfallFloor(context);
  // The ribbons are x-monotonic bands and their outlines and the curtain's
  // lines hairlines: column coverage draws them a pixel column at a time (the
  // floor grid, few lines on a bare background, keeps the stroked outlines).
  Graphics2D* g = context->getGraphics();
  const ScopedColumnCoverage columns(g, true);
  outlines_.resize(size_t(kWaterfallRows) * 2 * kOutlinePoints);
  for (int i = 0; i < kWaterfallRows; ++i) outlineSizes_[i] = ribbonOutline(i, outline(i));
  // Each row only above the rows in front of it: what they hide costs
  // nothing. That takes opaque ribbons drawn with plain alpha into an
  // untransformed world; otherwise each is drawn whole over the ones behind.
  const bool hide = hideWaterfallRows_ && g != nullptr && g->getBlendMode() == kBlendAlpha &&
                    g->getMasterAlpha() == 1.0 && g->worldTransform().is_identity();
  // The edges are built from the outlines filled just above, and the horizons from the edges, so
  // these calls cannot change places.
  findRibbonEdges(*context);
  if (hide) findHorizons(*context);
  // Farthest first; the back row carries the curtain's labels at the back,
  // the front row those at the front, on top of everything.
  for (int i = 0; i < kWaterfallRows; ++i) {
    if (hide) g->setHiddenRows(&horizons_[size_t(i) * horizonColumns_], horizonX0_, horizonColumns_);
    drawWaterfallStep(context, i);
    if (i == 0) drawCurtainLabels(context, 0);
  }
  // The hidden rows apply to whatever is drawn next, so they are cleared before the front labels,
  // which lie on top of the landscape.
  if (g) g->clearHiddenRows();
  drawCurtainLabels(context, kWaterfallRows - 1);
}

// Stores each row's two chains one after the other in edgePoints_, the upper one first. start,
// upper and lower count points, not numbers, hence the halving of the sizes.
void CSpectrum::findRibbonEdges(const CDrawContext& context) {
  // The outline's points as the path would take them (narrowed to float,
  // then offset in double), split into the two chains column coverage draws.
  edgePoints_.reserve(size_t(kWaterfallRows) * 2 * (kOutlinePoints + 1));
  edgePoints_.clear();
  for (int i = 0; i < kWaterfallRows; ++i) {
    // Reset first, so a row without area or one that cannot be split has an upper count of 0.
    // findHorizons then leaves it out and drawWaterfallStep falls back to a path.
    edges_[i] = {};
    const int n = outlineSizes_[i];
    const float* xy = outline(i);
    device_.resize(size_t(2 * n));
    for (int k = 0; k < n; ++k) {
      device_[size_t(2 * k)] = double(xy[2 * k]) + context.offset.x;
      device_[size_t(2 * k + 1)] = double(xy[2 * k + 1]) + context.offset.y;
    }
    if (n <= 2 || !ColumnSpanRenderer::splitMonotone(device_.data(), n, upperEdge_, lowerEdge_)) continue;
    edges_[i].start = edgePoints_.size() / 2;
    edges_[i].upper = int(upperEdge_.size() / 2);
    edges_[i].lower = int(lowerEdge_.size() / 2);
    edgePoints_.insert(edgePoints_.end(), upperEdge_.begin(), upperEdge_.end());
    edgePoints_.insert(edgePoints_.end(), lowerEdge_.begin(), lowerEdge_.end());
  }
}

void CSpectrum::findHorizons(const CDrawContext& context) {
  // The rows nearest first: each one's horizon is what the rows in front of
  // it hide, then its own line (the upper edge of its ribbon) joins them.
  const ViewRect& view = getViewSize();
  horizonX0_ = int(std::floor(view.left + context.offset.x));
  horizonColumns_ = std::max(0, int(std::ceil(view.right + context.offset.x)) - horizonX0_);
  horizons_.resize(size_t(kWaterfallRows) * size_t(horizonColumns_));
  horizon_.begin(horizonX0_, horizonColumns_);
  for (int i = kWaterfallRows - 1; i >= 0; --i) {
    // Copied before the row's own line is added; the other way round the row would be hidden by
    // itself.
    std::copy(horizon_.rows(), horizon_.rows() + horizonColumns_, &horizons_[size_t(i) * horizonColumns_]);
    if (edges_[i].upper > 0) horizon_.add(upperChain(i));
  }
}

// Draws one ribbon with its gradient, then the piece of curtain that belongs to it. Calls on g
// need context->offset added by hand and the chains already contain it, while the path takes plain
// view coordinates.
void CSpectrum::drawWaterfallStep(CDrawContext* context, int step) const {
  Graphics2D* g = context->getGraphics();
  const int n = outlineSizes_[step];
  if (n > 0 && g != nullptr) {
    const GradientAxis& axis = axes_[step];
    g->setLineWidth(waterfallLineWidth_);
    g->setLineColorRGBA(0, 0, 0, 135);
    g->fillLinearGradient3(axis.start.x + context->offset.x, axis.start.y + context->offset.y,
                           axis.end.x + context->offset.x, axis.end.y + context->offset.y,
                           Opaque(color(kSchemeLevelMid)), Opaque(color(kSchemeLevelHigh)),
                           Opaque(color(kSchemeFrame)));
    // Its two edges straight to column coverage; the outline as a path
    // where that does not take them.
    const bool evenOdd = g->isEvenOddFill();
    // The fill rule belongs to the shared graphics object, so the former one is put back right
    // after the chains.
    g->setEvenOddFill(true);
    const bool drawn = edges_[step].upper > 0 && g->fillAndStrokeChains(upperChain(step), lowerChain(step));
    g->setEvenOddFill(evenOdd);
    if (!drawn) {
      const float* xy = outline(step);
      PathPainter path(*context);
      path.moveTo(xy[0], xy[1]);
      for (int k = 1; k < n; ++k) path.lineTo(xy[2 * k], xy[2 * k + 1]);
      path.draw(kShapeFillAndStroke);
    }
  }
  // The curtain is cut into one piece per row, reaching from this row's depth to the next one's.
  // That way nearer ribbons are drawn over it and farther ones stay behind.
  if (showProjector_) drawCurtainPiece(context, Depth(step), step < kWaterfallRows - 1 ? Depth(step + 1) : 0.0f);
}

// Draws the grid on the floor plane, v = 1, and lets it run past the landscape: three steps on
// either side, and depths from -0.2 to 1.2. dx and dy move it into the target, so the same code
// serves the frame and the cached layer.
void CSpectrum::strokeWaterfallFloor(Graphics2D& g, double dx, double dy) const {
  const double L = innerRect_.left, W = innerRect_.right - innerRect_.left;
  if (!(W > 0)) return;
  const double step = W / 25.0, xStart = L - 3 * step, xEnd = L + W + 3 * step;
  for (double x = xStart; x <= xEnd; x += step) {
    const float u = float((x - L) / W);
    const ViewPoint p0 = landscapePoint(u, 1, -0.2f), p1 = landscapePoint(u, 1, 1.2f);
    g.line(p0.x + dx, p0.y + dy, p1.x + dx, p1.y + dy);
  }
  const float u0 = float((xStart - L) / W), u1 = float((xEnd - L) / W);
  // The small tolerance keeps the last line at 1.2 in spite of the rounding that adds up over the
  // steps.
  for (double s = -0.2; s <= 1.2 + 1e-9; s += 1.0 / 15.0) {
    const ViewPoint p0 = landscapePoint(u0, 1, float(s)), p1 = landscapePoint(u1, 1, float(s));
    g.line(p0.x + dx, p0.y + dy, p1.x + dx, p1.y + dy);
  }
}

// Keeps the floor as a picture of the view's size and blends it in, so the lines are stroked again
// just when size, rotation, rectangles or colour change. Where the picture could not match direct
// drawing, or would be too large, the lines go straight into the frame.
void CSpectrum::drawWaterfallFloor(CDrawContext* context) {
  const double W = innerRect_.right - innerRect_.left;
  if (!(W > 0)) return;
  context->setLineWidth(kDisplayLineWidth);
  context->setFrameColor(color(kSchemeDisplayFaint));
  Graphics2D* g = context->getGraphics();
  if (g == nullptr) return;
  const agg::trans_affine& world = g->worldTransform();
  const ViewRect& view = getViewSize();
  // Whole-pixel positions only: a view at a fractional offset has its clip
  // edges covered in part, which a layer blended by whole pixels would not.
  const double ox = view.left + context->offset.x, oy = view.top + context->offset.y;
  const double vw = view.right - view.left, vh = view.bottom - view.top;
  const bool layerFits = floorLayerEnabled_ && world.is_identity() && g->getBlendMode() == kBlendAlpha &&
                         g->getMasterAlpha() == 1.0 && ox == std::floor(ox) && oy == std::floor(oy) &&
                         vw == std::floor(vw) && vh == std::floor(vh) && vw >= 1 && vh >= 1 && vw <= 8192 &&
                         vh <= 8192 && std::fabs(ox) < 1e6 && std::fabs(oy) < 1e6;
  if (!layerFits) {
    strokeWaterfallFloor(*g, context->offset.x, context->offset.y);
    return;
  }
  FloorLayer& f = floor_;
  const uint32_t w = uint32_t(vw), h = uint32_t(vh);
  const ColorRGBA colour = color(kSchemeDisplayFaint);
  if (!f.valid || f.width != w || f.height != h || f.rotate != rotate_ || f.view != view || f.inner != innerRect_ ||
      !(f.colour == colour)) {
    if (f.width != w || f.height != h) {
      f.pixels.assign(size_t(w) * h * 4, 0);
      f.width = w;
      f.height = h;
    } else {
      // Strokes are blended over what the pixels hold, so the old grid must be wiped before the
      // new one is drawn.
      std::fill(f.pixels.begin(), f.pixels.end(), uint8_t(0));
    }
    Graphics2D layer;
    layer.attach(f.pixels.data(), w, h, int32_t(w * 4));
    layer.setLineWidth(kDisplayLineWidth);
    layer.setLineColorRGBA(colour.red, colour.green, colour.blue, colour.alpha);
    // Shifts the view's top left corner to pixel 0, 0 of the layer; the blend below adds the
    // view's position back.
    strokeWaterfallFloor(layer, -view.left, -view.top);
    f.valid = true;
    f.rotate = rotate_;
    f.view = view;
    f.inner = innerRect_;
    f.colour = colour;
    ++f.builds;
  }
  g->blendImage(PixelBuffer::make(f.pixels.data(), f.width, f.height, int32_t(f.width * 4)), 0, 0, int32_t(f.width) - 1,
                int32_t(f.height) - 1, ox, oy, 255);
}

// Writes one ribbon as a closed outline: along this row's line to the right, down to the floor,
// then back along the next row's line, or along the floor for the front row. Returns the number of
// points. A full ribbon takes 2 * kWaterfallColumns + 2 of them, so xy must have room for twice
// that many floats. The history is a ring: step 0 reads row waterfallRow, and later steps wrap
// round.
int CSpectrum::ribbonOutline(int step, float* xy) const {
  const float* history = copy_.history.data();
  const float* a = history + size_t((copy_.waterfallRow + step) % kWaterfallRows) * kWaterfallColumns;
  const float* b = step < kWaterfallRows - 1
                       ? history + size_t((copy_.waterfallRow + step + 1) % kWaterfallRows) * kWaterfallColumns
                       : nullptr;
  const float sA = Depth(step), sB = b ? Depth(step + 1) : 0.0f;
  const double T = innerRect_.top, H = innerRect_.bottom - innerRect_.top, W = innerRect_.right - innerRect_.left;
  // The lambdas below divide by both sizes. An outline of 0 points is passed over by the later
  // stages.
  if (!(H > 0) || !(W > 0)) return 0;
  // The history holds vertical positions in the view, not dB, so they become v by taking off the
  // top and dividing by the height.
  auto v = [&](const float* line, int c) { return float((line[c] - T) / H); };
  auto u = [&](int c) { return float(c * columnWidth_ / W); };
  int n = 0;
  auto add = [&](const ViewPoint& p) {
    xy[2 * n] = float(p.x);
    xy[2 * n + 1] = float(p.y);
    ++n;
  };
  const ViewPoint start = landscapePoint(0, v(a, 0), sA);
  add(start);
  for (int c = 1; c <= kWaterfallColumns - 2; ++c) add(landscapePoint(u(c), v(a, c), sA));
  add(landscapePoint(1, 1, sA));
  add(landscapePoint(1, 1, sB));
  if (b) {
    for (int c = kWaterfallColumns - 1; c >= 0; --c) add(landscapePoint(u(c), v(b, c), sB));
  } else {
    add(landscapePoint(0, 1, sB));
  }
  add(start);
  return n;
}

ViewRect CSpectrum::curtainClip(const ViewRect& saved) const {
  // The levels are kept off the frame, and inside the clip the view was
  // given (a picture of part of the view leaves the rest alone).
  ViewRect clip = innerRect_;
  // The result can be empty when the two areas do not overlap; callers test for that before they
  // set it.
  clip.left = std::max(clip.left + 2, saved.left);
  clip.top = std::max(clip.top + 2, saved.top);
  clip.right = std::min(clip.right - 2, saved.right);
  clip.bottom = std::min(clip.bottom - 2, saved.bottom);
  return clip;
}

namespace {

// The landscape's outline on the screen: the convex hull of its corners
// (the picture of the unit cube of u, v and s). Nothing of the waterfall is
// drawn outside it.
std::vector<ViewPoint> ConvexHull(std::vector<ViewPoint> p) {
  // Sorted by x, the points are walked once each way, and each walk builds one side of the hull. A
  // point is dropped again when the next one shows that it makes no proper turn, which also
  // removes points on a straight edge. The list must not be empty.
  std::sort(p.begin(), p.end(),
            [](const ViewPoint& a, const ViewPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
  auto cross = [](const ViewPoint& o, const ViewPoint& a, const ViewPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  std::vector<ViewPoint> hull(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); ++i) {
    while (k >= 2 && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  // t keeps the way back from removing points of the first side. The walk ends at the starting
  // point, so the last entry is a repeat and is cut off below.
  for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
    while (k >= t && cross(hull[k - 2], hull[k - 1], p[i]) <= 0) --k;
    hull[k++] = p[i];
  }
  hull.resize(k > 1 ? k - 1 : k);
  return hull;
}

// Whether a rectangle (grown by margin) and a convex polygon share a point:
// no edge of either separates them.
bool Meets(const ViewRect& r, const std::vector<ViewPoint>& polygon, double margin) {
  // Two convex shapes are apart exactly when their shadows on the normal of some edge do not
  // overlap. The rectangle's normals are the two axes; the polygon's are tried edge by edge, the
  // last one closing back to the first point.
  const ViewPoint corners[4] = {{r.left - margin, r.top - margin},
                                {r.right + margin, r.top - margin},
                                {r.right + margin, r.bottom + margin},
                                {r.left - margin, r.bottom + margin}};
  auto separates = [&](double ax, double ay) {
    double p0 = INFINITY, p1 = -INFINITY, q0 = INFINITY, q1 = -INFINITY;
    for (const ViewPoint& c : corners) {
      p0 = std::min(p0, c.x * ax + c.y * ay);
      p1 = std::max(p1, c.x * ax + c.y * ay);
    }
    for (const ViewPoint& c : polygon) {
      q0 = std::min(q0, c.x * ax + c.y * ay);
      q1 = std::max(q1, c.x * ax + c.y * ay);
    }
    return p1 < q0 || q1 < p0;
  };
  if (polygon.empty() || separates(1, 0) || separates(0, 1)) return false;
  for (size_t i = 0; i < polygon.size(); ++i) {
    const ViewPoint& a = polygon[i];
    const ViewPoint& b = polygon[(i + 1) % polygon.size()];
    if (separates(-(b.y - a.y), b.x - a.x)) return false;
  }
  return true;
}

// How far (in units of depth, moving by `step` per unit) a column of label
// boxes must go to lie off the landscape, with a margin; -1 when the column
// leaves `room` before that. 0 when it is off the landscape where it is.
double ShiftOffTheLandscape(const std::vector<ViewRect>& boxes, const ViewPoint& step,
                            const std::vector<ViewPoint>& landscape, const ViewRect& room) {
  constexpr double kMargin = 2.0;
  // Tries shifts from 0 to 2 in steps of 0.01. Room is tested first, so boxes that do not fit
  // where they stand give -1 at once, even if they are clear of the landscape.
  for (int k = 0; k <= 200; ++k) {
    const double shift = k / 100.0;
    bool inRoom = true, off = true;
    for (ViewRect b : boxes) {
      b.offset(ViewPoint(step.x * shift, step.y * shift));
      inRoom = inRoom && b.left >= room.left && b.right <= room.right && b.top >= room.top && b.bottom <= room.bottom;
      off = off && !Meets(b, landscape, kMargin);
    }
    if (!inRoom) return -1.0;
    if (off) return shift;
  }
  return -1.0;
}

// The level position of a curtain tick (0 at +9 dB, 1 at -72 dB).
float CurtainLevelV(int level) { return 1.0f - float(level + 72) / 81.0f; }

}  // namespace

// Draws the part of the curtain between two depths as a filled quadrilateral at the projector's
// frequency, then the level lines on it. Pieces of neighbouring rows share a depth, so their level
// lines join up.
void CSpectrum::drawCurtainPiece(CDrawContext* context, float sA, float sB) const {
  const float W = plotWidth();
  if (!(W > 0.0f)) return;
  const float up = curtainU_;
  const ColorRGBA curtain = WithAlpha(color(kSchemeDisplay), 235);
  auto levels = [&] {
    const ViewRect saved = context->getClipRect();
    const ViewRect clip = curtainClip(saved);
    if (!(clip.left < clip.right && clip.top < clip.bottom)) return;
    context->setClipRect(clip);
    context->setLineWidth(0.5);
    context->setFrameColor(ColorRGBA(255, 255, 255, 255));
    int shown[6];
    const int count = curtainLevels(shown);
    for (int i = 0; i < count; ++i) {
      const float v = CurtainLevelV(shown[i]);
      const ViewPoint a = landscapePoint(up, v, sA), b = landscapePoint(up, v, sB);
      context->drawLine(a.x, a.y, b.x, b.y);
    }
    // Both clip calls work in view coordinates.
    context->setClipRect(saved);
  };
  {
    PathPainter path(*context);
    path.setLineWidth(0.5f);
    path.setLineColor(curtain);
    path.setFillColor(curtain);
    const ViewPoint p0 = landscapePoint(up, 0, sA);
    path.moveTo(float(p0.x), float(p0.y));
    path.lineToPoint(landscapePoint(up, 1, sA));
    path.lineToPoint(landscapePoint(up, 1, sB));
    path.lineToPoint(landscapePoint(up, 0, sB));
    path.lineToPoint(p0);
    path.draw(kShapeFillAndStroke);
  }
  levels();
}

// Called for the first step with the back column and for the last with the front column. The
// frequency goes with the back column when that could move clear of the landscape; otherwise it is
// drawn in the front pass at half depth, so it does not appear twice.
void CSpectrum::drawCurtainLabels(CDrawContext* context, int step) const {
  const float W = plotWidth();
  if (!showProjector_ || !(W > 0.0f)) return;
  const bool front = step == kWaterfallRows - 1;
  const float up = curtainU_;
  context->setFont(DefaultFont(), 9.0, 0);
  context->setFontColor(ColorRGBA(255, 255, 255, 255));
  context->setFillColor(ColorRGBA(0, 0, 0, 135));
  const ViewRect saved = context->getClipRect();
  const ViewRect clip = curtainClip(saved);
  if (clip.left < clip.right && clip.top < clip.bottom) {
    context->setClipRect(clip);
    const CurtainLabels column = curtainLabels(front);
    for (int i = 0; i < column.count; ++i) {
      char text[8];
      std::snprintf(text, sizeof(text), "%d", column.levels[i]);
      context->drawRoundRect(column.boxes[i], 2.0f, kShapeFill);
      context->drawString(text, column.boxes[i], true, 1);
    }
    if (!front && column.moved) drawFrequencyLabel(context, column.frequency);
    // Both clip calls work in view coordinates.
    context->setClipRect(saved);
  }
  if (front && !curtainLabels(false).moved) {
    const ViewPoint p = landscapePoint(up, 0, 0.5f);
    drawFrequencyLabel(context, ViewRect(p.x - 25, p.y - 12, p.x + 25, p.y));
  }
}

int CSpectrum::curtainLevels(int* levels) const {
  static const int all[6] = {0, -12, -24, -36, -48, -60};
  int count = 0;
  // A strong rotation flattens the rows until labels 12 dB apart would collide. At a height of 400
  // and rotation 0.8 they are (88 - 10) * 12 / 81, about 11.6 pixels apart, with boxes 10 or 12
  // high; beyond that every second level is left out.
  for (int level : all)
    if (rotate_ <= 0.8f || level == 0 || level == -24 || level == -48) levels[count++] = level;
  return count;
}

CSpectrum::CurtainLabels CSpectrum::curtainLabels(bool front) const {
  CurtainLabels c;
  c.count = curtainLevels(c.levels);
  // Beside the curtain's front edge (on the left) or its back edge (on the
  // right); the back column has the frequency above it.
  const float up = curtainU_;
  for (int i = 0; i < c.count; ++i) {
    const ViewPoint p = landscapePoint(up, CurtainLevelV(c.levels[i]), front ? 0.0f : 1.0f);
    c.boxes[i] = front ? ViewRect(p.x - 23, p.y - 5, p.x - 3, p.y + 5) : ViewRect(p.x + 3, p.y - 5, p.x + 23, p.y + 7);
  }
  const ViewPoint top = landscapePoint(up, 0, 1);
  c.frequency = ViewRect(top.x - 25, top.y - 12, top.x + 25, top.y);
  // Where the data may lie under them, the column moves along the depth (in
  // front of the landscape or behind it) until it is off the landscape,
  // when it still fits the view that way.
  std::vector<ViewRect> boxes(c.boxes, c.boxes + c.count);
  if (!front) boxes.push_back(c.frequency);
  std::vector<ViewPoint> corners;
  // The bits of k pick u, v and s, which gives the eight corners of the unit cube.
  for (int k = 0; k < 8; ++k) corners.push_back(landscapePoint(float(k & 1), float(k >> 1 & 1), float(k >> 2 & 1)));
  const ViewPoint near = landscapePoint(0, 0, 0), far = landscapePoint(0, 0, 1);
  const ViewPoint perDepth =
      front ? ViewPoint(near.x - far.x, near.y - far.y) : ViewPoint(far.x - near.x, far.y - near.y);
  const ViewRect room(innerRect_.left + 2, innerRect_.top + 2, innerRect_.right - 2, innerRect_.bottom - 2);
  const double shift = ShiftOffTheLandscape(boxes, perDepth, ConvexHull(corners), room);
  // Both 0, already clear, and -1, no fitting place, leave the column where it is.
  c.moved = shift > 0.0;
  if (c.moved) {
    const ViewPoint by(perDepth.x * shift, perDepth.y * shift);
    for (int i = 0; i < c.count; ++i) c.boxes[i].offset(by);
    c.frequency.offset(by);
  }
  return c;
}

void CSpectrum::drawFrequencyLabel(CDrawContext* context, const ViewRect& box) const {
  char text[32];
  std::snprintf(text, sizeof(text), "%.1fHz", double(projectorFrequency_));
  context->drawRoundRect(box, 2.0f, kShapeFill);
  context->drawString(text, box, true, 1);
}

// ------------------------------------------------------ pointer, options

void CSpectrum::setVisible(bool visible) {
  // While hidden, onTimer does not tick the data, so what it holds is out of date. It has to be
  // cleared before the base class makes the view visible, as the test would fail afterwards.
  if (visible && !isEffectivelyVisible()) data_.clear();
  IDisplayControl::setVisible(visible);
}

void CSpectrum::setDisplayOption(bool allowed) {
  // Just stores the permission; the readout follows it the next time setWaterfall runs, so this
  // call should come first.
  readoutAllowed_ = allowed;
  setDirty(true);
}

void CSpectrum::setWaterfall(bool on) {
  waterfall_ = on;
  setShowMouseReadout(readoutAllowed_ && !on);
  setDirty(true);
}

void CSpectrum::setDrawLine(bool on) {
  // Bars and curve start from fresh data, and setting the same mode again keeps what is there.
  if (drawLine_ != on) data_.clear();
  drawLine_ = on;
  setDirty(true);
}

// Starts a rotation drag in the waterfall with the left button. The beginEdit made here is closed
// by onMouseUp, which relies on dragActive_ to know that there is one to close.
int32_t CSpectrum::onMouseDown(ViewPoint& where, MouseButtons& buttons) {
  if (!waterfall_) return 1;
  const bool left = (int32_t(buttons) & 2) != 0;
  dragActive_ = left && rotateParameter_;
  if (dragActive_) {
    dragStartPoint_ = where;
    dragStartValue_ = rotateParameter_->getValue();
    if (EditorBase* editor = getEditor()) editor->beginEdit(rotateParameter_);
  }
  if (CFrame* frame = getFrame()) frame->setCursor(dragActive_ ? 2 : 0);
  return 1;
}

int32_t CSpectrum::onMouseUp(ViewPoint&, MouseButtons&) {
  if (dragActive_)
    if (EditorBase* editor = getEditor()) editor->endEdit(rotateParameter_);
  dragActive_ = false;
  if (CFrame* frame = getFrame()) frame->setCursor(0);
  return 1;
}

int32_t CSpectrum::onMouseMoved(ViewPoint& where, MouseButtons& buttons) {
  if (waterfall_) {
    if (dragActive_ && rotateParameter_) {
      // Counts from where the drag began, not from the last move, so rounding does not add up and
      // going back to the start restores the value. 100 pixels to the right add 0.35.
      rotateParameter_->setPlain(dragStartValue_ + float(where.x - dragStartPoint_.x) * 0.0035f);
      if (EditorBase* editor = getEditor()) editor->automate(rotateParameter_);
    }
    if (CFrame* frame = getFrame()) frame->setCursor(dragActive_ ? 2 : 0);
  }
  return IDisplayControl::onMouseMoved(where, buttons);
}

// Draws a cross-hair and a box beside the pointer with frequency, note and levels. The levels come
// from the last copy, without a lock; with no copy or no matching band they stay at -72 dB.
void CSpectrum::drawMouseReadout(CDrawContext* context, const ViewPoint& where) {
  const ViewRect& in = innerRect_;
  context->setLineWidth(0.5);
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFrameColor(color(kSchemeReadout));
  context->setFillColor(ColorRGBA(0, 0, 0, 165));
  context->setFontColor(color(kSchemeReadout));
  const double x = Floor(where.x) + 0.5, y = Floor(where.y) + 0.5;
  context->drawLine(x, in.top, x, in.bottom);
  context->drawLine(in.left, y, in.right, y);
  ViewRect box(where.x + 15, where.y - 17, where.x + 95, where.y + 17);
  box.moveInside(in);
  context->drawRoundRect(
      ViewRect(Floor(box.left) + 0.5, Floor(box.top) + 0.5, Floor(box.right) - 0.5, Floor(box.bottom) - 0.5), 2.0f,
      kShapeFillAndStroke);
  float f = xToFrequency(float(where.x - in.left));
  const float ny = data_.nyquist();
  f = f <= 20.0f ? 20.0f : std::min(f, ny);
  char note[16];
  SpectrumNoteName(f, note);
  float level = -72.0f, peak = -72.0f;
  if (copy_.valid) {
    if (drawLine_) {
      if (copy_.binCount > 0) {
        // Equal limits ask for the level at this one frequency instead of over a range.
        level = bandFunction(f, f, copy_.smoothed.data());
        peak = bandFunction(f, f, copy_.peaks.data());
      }
    } else {
      for (int k = 0; k < copy_.bandCount; ++k)
        if (copy_.bands[k].lowFrequency <= f && f <= copy_.bands[k].highFrequency) {
          level = copy_.bands[k].level;
          peak = copy_.bands[k].peak;
          break;
        }
    }
  }
  char text[96];
  std::snprintf(text, sizeof(text), "%.1fHz (%s)\nPeak: %.1fdB\n Mag: %.1fdB", double(f), note, double(peak),
                double(level));
  ViewRect textBox = box;
  textBox.top -= 1;
  textBox.bottom -= 1;
  context->drawMultiLineString(text, textBox, true, 1);
}

}  // namespace Gui
