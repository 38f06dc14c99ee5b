#include "analyser_ui/Goniometer.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"

namespace Gui {
namespace {

constexpr int32_t kBlendAdditive = 12;
constexpr int32_t kBlendAlpha = 28;

double Clamp1(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

void GoniometerPlotScalar(const float* left, const float* right, int32_t count, double g, double hw, double hh,
                          GoniometerPoint* out) {
  for (int32_t i = 0; i < count; ++i) {
    double l = left[i], r = right[i];
    if (!std::isfinite(l)) l = 0.0;
    if (!std::isfinite(r)) r = 0.0;
    const double s = Clamp1((r - l) / 2.0 * g);
    const double c = Clamp1((l + r) / 2.0 * g);
    out[i].x = s * hw + hw;
    out[i].y = hh - c * hh;
  }
}

void GoniometerPlot(const float* left, const float* right, int32_t count, double g, double hw, double hh,
                    GoniometerPoint* out) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128d gain = _mm_set1_pd(g), half = _mm_set1_pd(0.5);
  const __m128d lowest = _mm_set1_pd(-1.0), highest = _mm_set1_pd(1.0);
  const __m128d width = _mm_set1_pd(hw), height = _mm_set1_pd(hh), zero = _mm_setzero_pd();
  // x - x is 0 only for a finite x: the others become +0, as above.
  auto finite = [&](__m128d v) { return _mm_and_pd(v, _mm_cmpeq_pd(_mm_sub_pd(v, v), zero)); };
  // Nothing here is NaN: max(-1, v) and min(1, .) are the comparisons above
  // (a zero keeps its sign). Halving is exact, so it is a product.
  auto limit = [&](__m128d v) { return _mm_min_pd(highest, _mm_max_pd(lowest, _mm_mul_pd(_mm_mul_pd(v, half), gain))); };
  auto two = [&](__m128 l4, __m128 r4, GoniometerPoint* at) {
    const __m128d l = finite(_mm_cvtps_pd(l4)), r = finite(_mm_cvtps_pd(r4));
    const __m128d x = _mm_add_pd(_mm_mul_pd(limit(_mm_sub_pd(r, l)), width), width);
    const __m128d y = _mm_sub_pd(height, _mm_mul_pd(limit(_mm_add_pd(l, r)), height));
    _mm_storeu_pd(&at[0].x, _mm_unpacklo_pd(x, y));
    _mm_storeu_pd(&at[1].x, _mm_unpackhi_pd(x, y));
  };
  for (; i + 4 <= count; i += 4) {
    const __m128 l4 = _mm_loadu_ps(left + i), r4 = _mm_loadu_ps(right + i);
    two(l4, r4, out + i);
    two(_mm_movehl_ps(l4, l4), _mm_movehl_ps(r4, r4), out + i + 2);
  }
#endif
  GoniometerPlotScalar(left + i, right + i, count - i, g, hw, hh, out + i);
}

CGoniometer::CGoniometer(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame, ColorScheme* const* scheme)
    : IDisplayControl(size, processor, frame, scheme) {
  layoutPlot();
  capacity_ = 4096;
  points_.assign(size_t(capacity_), GoniometerPoint());
  drawCopy_.reserve(size_t(capacity_));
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
  std::vector<GoniometerPoint> fresh(static_cast<size_t>(n));
  valueLock_.enter();
  points_.swap(fresh);
  head_ = 0;
  capacity_ = n;
  sampleRate_ = r;
  valueLock_.leave();
  drawCopy_.reserve(size_t(n));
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
  const auto head = points_.begin() + std::min<ptrdiff_t>(head_, ptrdiff_t(points_.size()));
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
  if (step == 1) {
    // Every frame a point: in runs up to the buffer's end.
    for (int32_t i = 0; i < frames && k < n;) {
      const int32_t run = std::min({frames - i, n - k, n - slot});
      GoniometerPlot(left + i, right + i, run, g, hw, hh, p + slot);
      i += run;
      k += run;
      slot += run;
      if (slot == n) slot = 0;
    }
  } else {
    for (int32_t i = 0; i < frames && k < n; i += step, ++k) {
      GoniometerPlotScalar(left + i, right + i, 1, g, hw, hh, p + slot);
      if (++slot == n) slot = 0;
    }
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
    auto at = [&](int32_t k) -> const GoniometerPoint& { return drawCopy_[size_t(((k % n) + n) % n)]; };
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

}  // namespace Gui
