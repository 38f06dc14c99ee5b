#include "analyser_ui/Goniometer.h"

#include <algorithm>
#include <cmath>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"

namespace Zazod {
namespace {

constexpr int32_t kBlendAdditive = 12;
constexpr int32_t kBlendAlpha = 28;

double Clamp1(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

CGoniometer::CGoniometer(const ViewRect& size, CTBXDedaz* processor, CFrame* frame, ColorScheme* const* scheme)
    : IDisplayControl(size, processor, frame, scheme) {
  layoutPlot();
  capacity_ = 4096;
  points_.assign(std::size_t(capacity_), GoniometerPoint());
  drawCopy_.reserve(std::size_t(capacity_));
}

CGoniometer::~CGoniometer() = default;

void CGoniometer::layoutPlot() {
  const ViewRect& in = innerRect();
  const double side = 0.98 * std::min(in.right - in.left, in.bottom - in.top);
  const double cx = (in.left + in.right) * 0.5, cy = (in.top + in.bottom) * 0.5;
  plotSquare_ = ViewRect(cx - side / 2, cy - side / 2, cx + side / 2, cy + side / 2);
}

int32_t CGoniometer::CapacityFor(float rate) {
  const double r = std::isfinite(rate) ? std::max(1.0, double(rate)) : 1.0;
  return int32_t(std::min(r, 1.6e7) / 44100.0 * 4096.0);
}

int32_t CGoniometer::PointAlpha(float rate) {
  const double f = std::clamp((double(rate) - 44100.0) / 147900.0, 0.0, 1.0);
  return int32_t(80.0 - 30.0 * f);
}

void CGoniometer::setSampleRate(float rate) {
  const float r = std::isfinite(rate) ? std::max(1.0f, rate) : 1.0f;
  const int32_t n = CapacityFor(r);
  std::vector<GoniometerPoint> fresh(static_cast<std::size_t>(n));
  valueLock_.enter();
  points_.swap(fresh);
  head_ = 0;
  capacity_ = n;
  sampleRate_ = r;
  valueLock_.leave();
  drawCopy_.reserve(std::size_t(n));
  setDirty(true);
}

int32_t CGoniometer::capacity() {
  Core::ScopedLock guard(valueLock_);
  return capacity_;
}

float CGoniometer::sampleRate() {
  Core::ScopedLock guard(valueLock_);
  return sampleRate_;
}

void CGoniometer::copyInOrder(std::vector<GoniometerPoint>& to) const {
  const auto head = points_.begin() + std::min<std::ptrdiff_t>(head_, std::ptrdiff_t(points_.size()));
  to.assign(head, points_.end());
  to.insert(to.end(), points_.begin(), head);
}

std::vector<GoniometerPoint> CGoniometer::points() {
  Core::ScopedLock guard(valueLock_);
  std::vector<GoniometerPoint> copy;
  copy.reserve(points_.size());
  copyInOrder(copy);
  return copy;
}

bool CGoniometer::handOver(const float* left, const float* right, int32_t frames, float peakLeft, float peakRight) {
  if (!left || !right || frames <= 0) return false;
  if (!valueLock_.tryEnter()) return false;
  const int32_t n = capacity_;
  if (n <= 0) {
    valueLock_.leave();
    return false;
  }
  GoniometerPoint* p = points_.data();
  // Logical index k (0 the oldest) is at (head_ + k) % n. A chunk shorter
  // than the buffer drops its length of the oldest points and fills the
  // newest; a longer one thins itself into the buffer from the start.
  int32_t start = 0;
  if (frames < n) {
    head_ = (head_ + frames) % n;
    start = n - frames;
  }
  const double hw = (plotSquare_.right - plotSquare_.left) * 0.5;
  const double hh = (plotSquare_.bottom - plotSquare_.top) * 0.5;
  const float m = std::max(std::fabs(peakLeft), std::fabs(peakRight));
  const double g = !(m >= 1.0f) ? 0.9 : 1.0 / double(m);  // NaN or small: 0.9
  const int32_t step = std::max<int32_t>(1, int32_t((int64_t(frames) + n - 1) / n));
  int32_t k = start;
  int32_t slot = (head_ + k) % n;
  for (int32_t i = 0; i < frames && k < n; i += step, ++k) {
    double l = left[i], r = right[i];
    if (!std::isfinite(l)) l = 0.0;
    if (!std::isfinite(r)) r = 0.0;
    const double s = Clamp1((r - l) / 2.0 * g);
    const double c = Clamp1((l + r) / 2.0 * g);
    GoniometerPoint& point = p[slot];
    point.x = s * hw + hw;
    point.y = hh - c * hh;
    if (++slot == n) slot = 0;
  }
  valueLock_.leave();
  setDirty(true);
  return true;
}

void CGoniometer::draw(CDrawContext* context) {
  float rate;
  valueLock_.enter();
  copyInOrder(drawCopy_);
  rate = sampleRate_;
  valueLock_.leave();

  Graphics2D* g = context->getGraphics();
  ColorRGBA colour = color(kSchemeLevelMid);
  colour.alpha = uint8_t(PointAlpha(rate));
  const int32_t n = int32_t(drawCopy_.size());
  if (g && n > 0) {
    g->setBlendMode(kBlendAdditive);
    const float left = float(plotSquare_.left), top = float(plotSquare_.top);
    auto at = [&](int32_t k) -> const GoniometerPoint& { return drawCopy_[std::size_t(((k % n) + n) % n)]; };
    const float stepT = 1.0f / float(splineSteps_);
    for (int32_t i = 0; i < n; ++i) {
      const GoniometerPoint &A = at(i - 3), &B = at(i - 2), &C = at(i - 1), &D = at(i);
      const float ax = float(A.x), bx = float(B.x), cxp = float(C.x), dx = float(D.x);
      const float ay = float(A.y), by = float(B.y), cyp = float(C.y), dy = float(D.y);
      const float x0 = ax - bx - dx + cxp, x1 = dx - cxp - x0, x2 = bx - dx, x3 = cxp;
      const float y0 = ay - by - dy + cyp, y1 = dy - cyp - y0, y2 = by - dy, y3 = cyp;
      for (float t = 0.0f; t < 1.0f; t += stepT) {
        const float x = ((x0 * t + x1) * t + x2) * t + x3;
        const float y = ((y0 * t + y1) * t + y2) * t + y3;
        context->drawPoint(double(left + x), double(top + y), colour);
      }
    }
    g->setBlendMode(kBlendAlpha);
  }
  drawAxes(context);
  IDisplayControl::draw(context);
}

void CGoniometer::drawAxes(CDrawContext* context) {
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

}  // namespace Zazod
