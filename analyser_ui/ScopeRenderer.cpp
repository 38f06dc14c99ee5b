#include "analyser_ui/ScopeRenderer.h"

#include <algorithm>
#include <cmath>

#include "analysis/ScopeDataProvider.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"

namespace Gui {
namespace {

constexpr int32_t kBlendAdditive = 12;
constexpr int32_t kBlendAlpha = 28;

ColorRGBA WithAlpha(ColorRGBA c, int32_t alpha) {
  c.alpha = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
  return c;
}

// The column's value at rect's scale: truncated, then onto the pixel centre.
float ColumnY(float cy, float half, float v) {
  if (!std::isfinite(v)) v = 0.0f;
  v = std::clamp(v, -1.0f, 1.0f);
  return std::trunc(cy - v * half) + 0.5f;
}

}  // namespace

int32_t MarkerAlpha(float value) {
  if (!std::isfinite(value)) return 0;
  return std::clamp(int32_t(std::trunc(value * 255.0f)), 0, 255);
}

const ScopeLayerRecord* CScopeRenderer::layer(int32_t index) const {
  return index >= 0 && index < layerCount() ? &layers_[size_t(index)] : nullptr;
}

void CScopeRenderer::setDataProvider(Analysis::IScopeDataProvider* provider, int32_t pointCount,
                                     const ScopeLayerStyle* styles) {
  layers_.clear();
  provider_ = provider;
  pointCount_ = std::max(0, pointCount);
  if (!provider_) return;
  const int32_t count = std::max(0, provider_->getLayerCount());
  provider_->setPointCount(pointCount_);
  layers_.resize(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    ScopeLayerRecord& record = layers_[size_t(i)];
    record.buffer.assign(size_t(pointCount_) * 2, 0.0f);
    if (styles) record.style = styles[i];
  }
}

void CScopeRenderer::setLayerStyle(int32_t index, const ScopeLayerStyle& style) {
  if (index < 0 || index >= layerCount()) return;
  layers_[size_t(index)].style = style;
}

void CScopeRenderer::setLayerVisible(int32_t index, bool visible) {
  if (index < 0 || index >= layerCount()) return;
  ScopeLayerRecord& record = layers_[size_t(index)];
  record.visible = visible;
  if (visible) {
    if (provider_) provider_->clearLayer(index);
    std::fill(record.buffer.begin(), record.buffer.end(), 0.0f);
  }
}

void CScopeRenderer::pullLayers() {
  lastPull_ = false;
  if (!provider_ || !provider_->tryLock()) return;
  for (int32_t i = 0; i < layerCount(); ++i) {
    std::vector<float>& buffer = layers_[size_t(i)].buffer;
    if (!buffer.empty()) provider_->getLayerData(i, buffer.data(), pointCount_);
  }
  provider_->unlock();
  lastPull_ = true;
}

void CScopeRenderer::draw(CDrawContext* context, const ViewRect& rect) {
  pullLayers();
  for (int32_t i = 0; i < layerCount(); ++i)
    if (layers_[size_t(i)].visible) drawLayer(context, rect, i);
}

void CScopeRenderer::drawLayer(CDrawContext* context, const ViewRect& rect, int32_t index) {
  const ScopeLayerRecord* record = layer(index);
  if (!context || !record || pointCount_ <= 0) return;
  const ScopeLayerStyle& style = record->style;
  context->setLineWidth(style.lineWidth);
  context->setFrameColor(style.colors[0]);
  context->setFillColor(style.colors[1]);
  const float cy = float((rect.top + rect.bottom) * 0.5);
  const float half = float((rect.bottom - rect.top) * 0.5);
  const float* pairs = record->buffer.data();

  // An envelope is a band between two x-monotonic edges of pointCount
  // points and its outline a hairline: both are drawn a pixel column at a
  // time, fill and outline in one pass, without sorting a cell per pixel.
  // A hairline's ink stays in the columns its pieces cross; where the clip
  // cuts through the envelope's columns (part of the view redrawn), the
  // outline is stroked whole and cut at the clip's edge instead.
  const ViewRect clip = context->getClipRect();
  const bool clipHoldsColumns = clip.left <= rect.left - 1.0 && clip.right >= rect.left + double(pointCount_);
  const ScopedColumnCoverage columns(context->getGraphics(), clipHoldsColumns);
  PathPainter path(*context);
  path.setLineWidth(style.lineWidth);
  path.setLineColor(style.colors[0]);
  if (style.fillMode != 1 && style.fillMode != 2) path.setFillColor(style.colors[1]);
  for (int32_t i = 0; i < pointCount_; ++i) {
    const float x = float(rect.left) + float(i);
    const float y = ColumnY(cy, half, pairs[2 * i + 1]);
    if (i == 0) path.moveTo(x, y);
    path.lineTo(x, y);
  }
  if ((style.fillMode == 1 || style.fillMode == 2) && context->getGraphics())
    context->getGraphics()->fillLinearGradient3(rect.left + context->offset.x, rect.top + context->offset.y,
                                                rect.left + context->offset.x, rect.bottom + context->offset.y,
                                                style.colors[2], style.colors[3], style.colors[4]);
  for (int32_t i = pointCount_ - 1; i >= 0; --i)
    path.lineTo(float(rect.left) + float(i), ColumnY(cy, half, pairs[2 * i]));
  path.closePath();
  path.draw(style.fillMode == 1 ? kShapeFill : style.fillMode == 0 ? kShapeStroke : kShapeFillAndStroke);
}

void CScopeRenderer::drawZeroLine(CDrawContext* context, const ViewRect& rect, int32_t index) {
  const ScopeLayerRecord* record = layer(index);
  if (!context || !record) return;
  context->setLineWidth(record->style.lineWidth);
  context->setFrameColor(WithAlpha(record->style.colors[0], 65));
  const double cy = (rect.top + rect.bottom) * 0.5;
  context->drawLine(rect.left, cy, rect.right, cy);
}

CStereoScopeRenderer::CStereoScopeRenderer() : rampBitmap_(std::make_unique<CBitmap>()) {}

CStereoScopeRenderer::~CStereoScopeRenderer() = default;

void CStereoScopeRenderer::updateRamp(int32_t n) {
  if (n <= 0 || layerCount() < 5) return;
  if (int32_t(rampBitmap_->getHeight()) == n && rampBitmap_->getWidth() == 256.0) return;
  rampBitmap_->create(256, n);
  CDrawContext* ramp = rampBitmap_->getDrawContext();
  if (!ramp) return;
  ramp->clear();
  ramp->setLineWidth(1.0);
  const ColorRGBA colour = layers_[4].style.colors[1];
  for (int32_t x = 0; x < 256; ++x) {
    ramp->setFrameColor(WithAlpha(colour, x));
    // On the pixel centre, so that column x holds exactly alpha x.
    ramp->drawLine(x + 0.5, 0, x + 0.5, n);
  }
}

void CStereoScopeRenderer::draw(CDrawContext* context, const ViewRect& r) {
  pullLayers();
  if (!context) return;
  const double l = r.left, t = r.top, rt = r.right, b = r.bottom, h = b - t;
  updateRamp(int32_t(std::trunc(b + 1.0 - t)));
  const bool split = layerCount() > 0 && !layers_[0].visible;
  const double halfH = double(float(h / 2.0));
  for (int32_t i = 0; i < std::min(layerCount(), int32_t(6)); ++i) {
    if (!layers_[size_t(i)].visible) continue;
    switch (i) {
      case 0:
        drawLayer(context, r, 0);
        drawZeroLine(context, r, 0);
        break;
      case 1: {
        const ViewRect upper(l, t, rt, b - halfH);
        drawLayer(context, upper, 1);
        drawZeroLine(context, upper, 1);
        break;
      }
      case 2: {
        const ViewRect lower(l, t + halfH, rt, b);
        drawLayer(context, lower, 2);
        drawZeroLine(context, lower, 2);
        break;
      }
      case 3:
        if (split) {
          const double q = double(float(h * 0.25));
          drawGradientMarkers(context, ViewRect(l, t, rt, t + q), 3);
          drawGradientMarkers(context, ViewRect(l, t + 3 * q, rt, t + 4 * q), 3);
        } else {
          drawGradientMarkers(context, ViewRect(l, t, rt, t + halfH), 3);
        }
        break;
      case 4:
        if (split)
          drawRampColumns(context, ViewRect(l, t + h / 4, rt, t + 3 * h / 4), 4);
        else
          drawRampColumns(context, ViewRect(l, t + halfH, rt, b), 4);
        break;
      case 5:
        drawLineColumns(context, ViewRect(l, t, rt, t + 5), 5);
        if (split) drawLineColumns(context, ViewRect(l, b - 5, rt, b), 5);
        break;
    }
  }
}

void CStereoScopeRenderer::drawGradientMarkers(CDrawContext* context, const ViewRect& r, int32_t index) {
  const ScopeLayerRecord* record = layer(index);
  Graphics2D* g = context ? context->getGraphics() : nullptr;
  if (!record || !g) return;
  g->setBlendMode(kBlendAdditive);
  g->noLine();
  const ColorRGBA c = WithAlpha(record->style.colors[1], 115);
  const ColorRGBA clear(0, 0, 0, 0);
  const int32_t columns = std::min(pointCount_, int32_t(std::max(0.0, r.right - r.left)));
  for (int32_t i = 0; i < columns; ++i) {
    if (!(record->buffer[size_t(2 * i + 1)] > 0.0f)) continue;
    const double x = std::trunc(r.left + i);
    g->fillLinearGradient(x + context->offset.x, context->offset.y, x + 12 + context->offset.x, context->offset.y, c,
                          clear, 1.0);
    context->drawRect(ViewRect(x, r.top, x + 12, r.bottom), 3);
  }
  g->setBlendMode(kBlendAlpha);
}

void CStereoScopeRenderer::drawRampColumns(CDrawContext* context, const ViewRect& r, int32_t index) {
  const ScopeLayerRecord* record = layer(index);
  Graphics2D* g = context ? context->getGraphics() : nullptr;
  if (!record || !g) return;
  g->setBlendMode(kBlendAdditive);
  const int32_t columns = std::min(pointCount_, int32_t(std::max(0.0, r.right - r.left)));
  for (int32_t i = 0; i < columns; ++i) {
    const int32_t a = MarkerAlpha(record->buffer[size_t(2 * i + 1)]);
    if (a <= 0) continue;
    rampBitmap_->drawAlpha(context, ViewRect(r.left + i, r.top, r.left + i + 1, r.bottom), ViewPoint(a, 0), 255);
  }
  g->setBlendMode(kBlendAlpha);
}

void CStereoScopeRenderer::drawLineColumns(CDrawContext* context, const ViewRect& r, int32_t index) {
  const ScopeLayerRecord* record = layer(index);
  Graphics2D* g = context ? context->getGraphics() : nullptr;
  if (!record || !g) return;
  g->setBlendMode(kBlendAdditive);
  context->setLineWidth(1.0);
  const int32_t columns = std::min(pointCount_, int32_t(std::max(0.0, r.right - r.left)));
  for (int32_t i = 0; i < columns; ++i) {
    const int32_t a = MarkerAlpha(record->buffer[size_t(2 * i + 1)]);
    if (a <= 0) continue;
    context->setFrameColor(WithAlpha(record->style.colors[1], a));
    context->drawLine(r.left + i, r.top, r.left + i, r.bottom);
  }
  g->setBlendMode(kBlendAlpha);
}

}  // namespace Gui
