/*
 * Draws the model's points as a closed, smoothly joined curve of additive pixels, with axes and
 * labels over it. A draw copies the points into drawCopy_, lays them out in ring_ so that the
 * spline loop needs no wrapping, evaluates the curve in batches and hands the pixels to tally_.
 * Both buffers are reserved whenever the model's capacity may have changed, so that drawing does
 * not have to grow them. The plot square ties model and display together: the model is told its
 * half size, and draw adds its corner.
 */
#include "analyser_ui/Goniometer.h"

#include <algorithm>
#include <cmath>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"

namespace Gui {
namespace {

constexpr int32_t kBlendAdditive = 12;
constexpr int32_t kBlendAlpha = 28;

}  // namespace

CGoniometer::CGoniometer(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme)
    : IDisplayControl(size, processor, frame, scheme) {
  layoutPlot();
  reserveCopies();
  // The background under it comes from its layer; axes and outline stay
  // drawn over the points.
  setStaticLayer(true);
  setStaticLayerHoldsOutline(false);
}

CGoniometer::~CGoniometer() = default;

// Reads innerRect as it is now, so it has to run again after the layout changes. An inner
// rectangle of 300 by 200 gives a square of 196, and the model gets 98 for each half axis.
void CGoniometer::layoutPlot() {
  const ViewRect& in = innerRect();
  const double side = 0.98 * std::min(in.right - in.left, in.bottom - in.top);
  const double cx = (in.left + in.right) * 0.5, cy = (in.top + in.bottom) * 0.5;
  plotSquare_ = ViewRect(cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2);
  model_.setPlotSize((plotSquare_.right - plotSquare_.left) * 0.5, (plotSquare_.bottom - plotSquare_.top) * 0.5);
}

// Falls linearly between the two rates and is held outside them; at 96 kHz f is about 0.35 and the
// alpha 69.
int32_t CGoniometer::PointAlpha(float rate) {
  const double f = std::clamp((double(rate) - 44100.0) / 147900.0, 0.0, 1.0);
  return int32_t(80.0 - 30.0 * f);
}

void CGoniometer::setSampleRate(float rate) {
  model_.setSampleRate(rate);
  // After the model has taken the rate, because reserveCopies asks for its new capacity.
  reserveCopies();
  setDirty(true);
}

void CGoniometer::reserveCopies() {
  const size_t n = size_t(model_.capacity());
  drawCopy_.reserve(n);
  ring_.reserve(n + 3);
}

void CGoniometer::closeRing() {
  // n must not be 0, since the index below is taken modulo n; draw checks this first.
  const size_t n = drawCopy_.size();
  ring_.resize(n + 3);
  for (size_t j = 0; j < 3; ++j) {
    // Adding 3 * n keeps the unsigned index from going below zero when there are fewer than three
    // points. With n = 5 the three entries are points 2, 3 and 4; with n = 2 they are 1, 0 and 1.
    const GoniometerPoint& p = drawCopy_[(j + 3 * n - 3) % n];
    ring_[j] = {float(p.x), float(p.y)};
  }
  for (size_t k = 0; k < n; ++k) ring_[k + 3] = {float(drawCopy_[k].x), float(drawCopy_[k].y)};
}

void CGoniometer::draw(CDrawContext* context) {
  const float rate = model_.copyPoints(drawCopy_);
  drawStaticLayer(context);

  Graphics2D* g = context->getGraphics();
  ColorRGBA colour = color(kSchemeLevelMid);
  colour.alpha = uint8_t(PointAlpha(rate));
  const int32_t n = int32_t(drawCopy_.size());
  if (g && n > 0) {
    g->setBlendMode(kBlendAdditive);
    closeRing();
    tally_.begin(context->pointPlotter(colour));
    const float left = float(plotSquare_.left), top = float(plotSquare_.top);
    constexpr float kStepT = 1.0f / float(kSplineSteps);
    // Segment i runs from C = P(i - 1) to B = P(i - 2) along the cubic
    // through A = P(i - 3) .. D = P(i); over the ring every pair of
    // neighbours is joined once, the newest back to the oldest too. The
    // pixels are counted in batches of segments and blended at the end.
    constexpr int32_t kBatch = 64;
    float xs[kBatch * kSplineSteps], ys[kBatch * kSplineSteps];
    for (int32_t first = 0; first < n; first += kBatch) {
      const int32_t segments = std::min(kBatch, n - first);
      for (int32_t k = 0; k < segments; ++k) {
        const RingPoint* q = ring_.data() + first + k;
        const float ax = q[0].x, bx = q[1].x, cxp = q[2].x, dx = q[3].x;
        const float ay = q[0].y, by = q[1].y, cyp = q[2].y, dy = q[3].y;
        // At t = 0 the cubic gives C, at t = 1 it gives B; A and D only set the slopes, B - D at C
        // and A - C at B, so neighbouring segments meet without a kink. For A to D = 0, 1, 2, 3 it
        // runs from 2 through 1.5 to 1. The last step is t = 7/8, which leaves B to the segment
        // that starts there.
        const float x0 = ax - bx - dx + cxp, x1 = dx - cxp - x0, x2 = bx - dx, x3 = cxp;
        const float y0 = ay - by - dy + cyp, y1 = dy - cyp - y0, y2 = by - dy, y3 = cyp;
        float* px = xs + k * kSplineSteps;
        float* py = ys + k * kSplineSteps;
        for (int32_t s = 0; s < kSplineSteps; ++s) {
          const float t = float(s) * kStepT;
          px[s] = left + (((x0 * t + x1) * t + x2) * t + x3);
          py[s] = top + (((y0 * t + y1) * t + y2) * t + y3);
        }
      }
      tally_.addPoints(xs, ys, segments * kSplineSteps);
    }
    tally_.flush();
    // Axes, labels and outline follow and must not be added to the points.
    g->setBlendMode(kBlendAlpha);
  }
  drawAxes(context);
  IDisplayControl::draw(context);
}

void CGoniometer::drawAxes(CDrawContext* context) {
  // Moved to pixel middles, so the thin lines fall within single rows and columns.
  const ViewRect r(std::floor(plotSquare_.left) + 0.5, std::floor(plotSquare_.top) + 0.5,
                   std::floor(plotSquare_.right) - 0.5, std::floor(plotSquare_.bottom) - 0.5);
  const double cx = (r.left + r.right) * 0.5, cy = (r.top + r.bottom) * 0.5;
  context->setLineWidth(0.5);
  context->setFrameColor(kColorAmberDark);
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(ColorRGBA(20, 200, 60, 255));
  context->drawLine(r.left, cy, r.right, cy);
  context->drawLine(cx, r.top, cx, r.bottom);
  context->drawString("S+", ViewRect(r.left, cy - 12, r.left + 20, cy), true, 0);
  context->drawString("S-", ViewRect(r.right - 20, cy - 12, r.right, cy), true, 2);
  context->drawString("M+", ViewRect(cx + 3, r.top, cx + 23, r.top + 12), true, 0);
  context->drawString("M-", ViewRect(cx + 3, r.bottom - 12, cx + 23, r.bottom), true, 0);
  context->drawString("R", ViewRect(cx + 50, cy - 62, cx + 70, cy - 50), true, 1);
  context->drawString("L", ViewRect(cx - 70, cy - 62, cx - 50, cy - 50), true, 1);
  context->drawLine(cx, cy, cx + 50, cy - 50);
  context->drawLine(cx, cy, cx - 50, cy - 50);
}

}  // namespace Gui
