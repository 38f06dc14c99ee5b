#include "analyser_ui/ScopeRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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
  // An envelope is a band between two x-monotonic edges of pointCount
  // points and its outline a hairline: both are drawn a pixel column at a
  // time, fill and outline in one pass, without sorting a cell per pixel.
  // A hairline's ink stays in the columns its pieces cross; where the clip
  // cuts through the envelope's columns (part of the view redrawn), the
  // outline is stroked whole and cut at the clip's edge instead.
  const ViewRect clip = context->getClipRect();
  const bool clipHoldsColumns = clip.left <= rect.left - 1.0 && clip.right >= rect.left + double(pointCount_);
  if (clipHoldsColumns && drawEnvelopePicture(context, rect, index)) return;
  drawEnvelope(context, rect, *record, 0, pointCount_ - 1, clipHoldsColumns, ViewPoint(0, 0));
}

void CScopeRenderer::drawEnvelope(CDrawContext* context, const ViewRect& rect, const ScopeLayerRecord& record,
                                  int32_t first, int32_t last, bool hairlines, const ViewPoint& shift) {
  const ScopeLayerStyle& style = record.style;
  context->setLineWidth(style.lineWidth);
  context->setFrameColor(style.colors[0]);
  context->setFillColor(style.colors[1]);
  const float cy = float((rect.top + rect.bottom) * 0.5);
  const float half = float((rect.bottom - rect.top) * 0.5);
  const float* pairs = record.buffer.data();
  // Drawn shifted by whole pixels: each point's row is found at rect's own
  // place, then moved.
  const float sx = float(shift.x), sy = float(shift.y);
  const ScopedColumnCoverage columns(context->getGraphics(), hairlines);
  PathPainter path(*context);
  path.setLineWidth(style.lineWidth);
  path.setLineColor(style.colors[0]);
  if (style.fillMode != 1 && style.fillMode != 2) path.setFillColor(style.colors[1]);
  for (int32_t i = first; i <= last; ++i) {
    const float x = float(rect.left) + float(i) - sx;
    const float y = ColumnY(cy, half, pairs[2 * i + 1]) - sy;
    if (i == first) path.moveTo(x, y);
    path.lineTo(x, y);
  }
  if ((style.fillMode == 1 || style.fillMode == 2) && context->getGraphics())
    context->getGraphics()->fillLinearGradient3(
        rect.left - shift.x + context->offset.x, rect.top - shift.y + context->offset.y,
        rect.left - shift.x + context->offset.x, rect.bottom - shift.y + context->offset.y, style.colors[2],
        style.colors[3], style.colors[4]);
  for (int32_t i = last; i >= first; --i)
    path.lineTo(float(rect.left) + float(i) - sx, ColumnY(cy, half, pairs[2 * i]) - sy);
  path.closePath();
  path.draw(style.fillMode == 1 ? kShapeFill : style.fillMode == 0 ? kShapeStroke : kShapeFillAndStroke);
}

namespace {

// The picture's margin around the envelope's columns and rows: an outline
// reaches at most half a pixel beyond its points.
constexpr int32_t kPictureMargin = 2;

bool WholePixels(double v) { return std::isfinite(v) && std::fabs(v) < 1.0e7 && v == std::floor(v); }

}  // namespace

bool CScopeRenderer::drawEnvelopePicture(CDrawContext* context, const ViewRect& rect, int32_t index) {
  Graphics2D* g = context->getGraphics();
  const ScopeLayerRecord& record = layers_[size_t(index)];
  const ScopeLayerStyle& style = record.style;
  // Only where the frame is drawn one to one in whole pixels does a column
  // of the picture become the same column of the frame, and only with a
  // hairline outline does each column's ink come from that column's points.
  if (g == nullptr || pointCount_ < 2 || g->getBlendMode() != kBlendAlpha) return false;
  const agg::trans_affine& m = g->worldTransform();
  if (m.sx != 1.0 || m.sy != 1.0 || m.shx != 0.0 || m.shy != 0.0 || !WholePixels(m.tx) || !WholePixels(m.ty) ||
      !WholePixels(context->offset.x) || !WholePixels(context->offset.y) || !WholePixels(rect.left) ||
      !(std::fabs(rect.top) < 1.0e7) || !(rect.bottom > rect.top) || !(rect.bottom - rect.top < 16384.0) ||
      !(style.lineWidth > 0.0f && style.lineWidth <= 1.0f))
    return false;
  if (pictures_.size() < layers_.size()) pictures_.resize(layers_.size());
  EnvelopePicture& picture = pictures_[size_t(index)];
  // The picture's first row is a whole pixel row (the plot may begin half
  // way down one).
  const double top = std::floor(rect.top) - kPictureMargin, left = rect.left - kPictureMargin;
  const int32_t width = pointCount_ + 2 * kPictureMargin;
  const int32_t height = int32_t(std::ceil(rect.bottom) - top) + kPictureMargin;
  if (!picture.bitmap) picture.bitmap = std::make_unique<CBitmap>();
  CBitmap& bitmap = *picture.bitmap;
  if (bitmap.getWidth() != double(width) || bitmap.getHeight() != double(height)) {
    bitmap.create(width, height);
    picture.valid = false;
  }
  if (!bitmap.getPixelBuffer().isUsable()) return false;
  if (picture.rect != rect || !(picture.style == style) || picture.shown.size() != record.buffer.size())
    picture.valid = false;
  picture.rect = rect;
  picture.style = style;
  updatePicture(picture, record);
  // The ring from its start to its end, then from its beginning.
  const int32_t tail = width - picture.origin;
  bitmap.draw(context, ViewRect(left, top, left + tail, top + height), ViewPoint(picture.origin, 0));
  if (picture.origin > 0) bitmap.draw(context, ViewRect(left + tail, top, left + width, top + height), ViewPoint(0, 0));
  return true;
}

void CScopeRenderer::updatePicture(EnvelopePicture& picture, const ScopeLayerRecord& record) {
  const int32_t n = pointCount_, width = n + 2 * kPictureMargin;
  const float* now = record.buffer.data();
  std::vector<float>& shown = picture.shown;
  const PixelBuffer& pixels = picture.bitmap->getPixelBuffer();
  auto same = [&](int32_t i, int32_t shiftBy) {
    return std::memcmp(now + 2 * i, shown.data() + 2 * (i + shiftBy), 2 * sizeof(float)) == 0;
  };
  // How far the columns moved left since the picture was drawn: the first
  // shift under which a few columns spread over the plot match.
  int32_t moved = -1;
  if (picture.valid) {
    for (int32_t k = 0; k < n && moved < 0; ++k) {
      bool match = true;
      for (int32_t q = 0; q < 8 && match; ++q) match = same(int32_t(int64_t(n - 1 - k) * q / 7), k);
      if (match) moved = k;
    }
  }
  // The picture's columns to draw again: those whose points changed (a
  // column holds the segment from its point to the next), the columns moved
  // in at the right, and the ends of the envelope where they were moved.
  std::vector<uint8_t>& dirty = picture.dirty;
  dirty.assign(size_t(width), 0);
  int32_t count = 0;
  auto mark = [&](int32_t from, int32_t to) {
    for (int32_t c = std::max(from, 0); c <= std::min(to, width - 1); ++c) {
      count += dirty[size_t(c)] == 0 ? 1 : 0;
      dirty[size_t(c)] = 1;
    }
  };
  bool whole = moved < 0;
  if (!whole) {
    if (moved > 0) {
      // The picture is a ring of columns: moving them is moving its start.
      picture.origin = (picture.origin + moved) % width;
      mark(0, kPictureMargin);
      mark(n - moved, width - 1);
    }
    for (int32_t i = 0; i < n - moved; ++i)
      if (!same(i, moved)) mark(i + kPictureMargin - 1, i + kPictureMargin);
    whole = count > n / 2;
  }
  if (whole) picture.origin = 0;
  CDrawContext* pc = picture.bitmap->getDrawContext();
  const double top = std::floor(picture.rect.top) - kPictureMargin;
  // Columns from .. to (of the plot's order) at ring columns at .. at + to -
  // from.
  auto redrawAt = [&](int32_t from, int32_t to, int32_t at) {
    for (uint32_t y = 0; y < pixels.height; ++y)
      std::memset(pixels.firstRow + ptrdiff_t(y) * pixels.stride + 4 * ptrdiff_t(at), 0, 4 * size_t(to + 1 - from));
    // Columns from .. to need the points from - 2 .. to - 1; one more on
    // each side keeps the ends of this piece of the envelope outside them.
    pc->setClipRect(ViewRect(at, 0, at + to + 1 - from, double(pixels.height)));
    const ViewPoint shift(picture.rect.left - kPictureMargin - (at - from), top);
    drawEnvelope(pc, picture.rect, record, std::max(0, from - kPictureMargin - 1), std::min(n - 1, to), true, shift);
  };
  auto redraw = [&](int32_t from, int32_t to) {
    const int32_t at = (from + picture.origin) % width;
    if (at + (to - from) < width) {
      redrawAt(from, to, at);
    } else {
      const int32_t split = width - 1 - at + from;  // the last column before the ring wraps
      redrawAt(from, split, at);
      redrawAt(split + 1, to, 0);
    }
  };
  if (whole) {
    redraw(0, width - 1);
  } else {
    // Ranges a few columns apart are drawn as one.
    for (int32_t c = 0; c < width;) {
      if (!dirty[size_t(c)]) {
        ++c;
        continue;
      }
      int32_t end = c, gap = 0;
      for (int32_t d = c + 1; d < width && gap <= 4; ++d) {
        if (dirty[size_t(d)]) {
          end = d;
          gap = 0;
        } else {
          ++gap;
        }
      }
      redraw(c, end);
      c = end + 1;
    }
  }
  shown.assign(now, now + 2 * size_t(n));
  picture.valid = true;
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
