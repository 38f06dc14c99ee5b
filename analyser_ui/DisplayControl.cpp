/*
 * Lays out and draws a framed, titled display and can keep its unchanging parts as raw pixels, to
 * be copied back instead of painted again. A display's draw first calls drawStaticLayer, paints
 * the fixed parts itself if that returns false, adds its moving parts and ends with
 * IDisplayControl::draw for the outline and the readout. layerUsed_ tells that last step whether
 * the outline may already be in the layer. The pixels are reused only while a key of surface,
 * position, settings, colours and container backgrounds stays equal. The correlation meter follows
 * this pattern.
 */
#include "analyser_ui/DisplayControl.h"

#include <cmath>
#include <algorithm>
#include <cstring>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/views/ViewContainer.h"

namespace Gui {

IDisplayControl::IDisplayControl(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame,
                                 ColorScheme* const* scheme)
    : CView(size, frame), processor_(processor), colorScheme_(&DefaultColorScheme()) {
  if (scheme && *scheme) colorScheme_ = *scheme;
  innerRect_ = titleRect_ = size;
  title_.set("Label");
  valueLock_.init(Core::LockRank::kDisplay);
  updateLayout();
}

IDisplayControl::~IDisplayControl() { valueLock_.destroy(); }

bool IDisplayControl::isTypeOf(const char* name) const {
  return (name && std::strcmp(name, "IDisplayControl") == 0) || CView::isTypeOf(name);
}

// For a display from 0, 0 to 100, 50 with a title, the inner rectangle is 1, 1 to 99, 39 and the
// title band runs from y 38 to 50.
void IDisplayControl::updateLayout() {
  const ViewRect& s = getViewSize();
  innerRect_ = ViewRect(s.left + 1, s.top + 1, s.right - 1, s.bottom - 1);
  if (showTitle_) innerRect_.bottom = s.bottom - 11;
  titleRect_ = ViewRect(s.left, s.bottom - 12, s.right, s.bottom);
  invalidateStaticLayer();
}

// The base stores the new size first, because updateLayout reads it back through getViewSize.
void IDisplayControl::setViewSize(const ViewRect& r, bool invalidate) {
  CView::setViewSize(r, invalidate);
  updateLayout();
  setDirty(true);
}

int32_t IDisplayControl::onMouseMoved(ViewPoint& where, MouseButtons&) {
  mousePoint_ = where;
  setDirty(true);
  return 0;
}

int32_t IDisplayControl::onMouseExited(ViewPoint&, MouseButtons&) {
  // A point far outside the inner rectangle makes draw leave out the readout.
  mousePoint_ = ViewPoint(-1000, -1000);
  setDirty(true);
  return 0;
}

void IDisplayControl::draw(CDrawContext* context) {
  if (!layerUsed_ || !layerHoldsOutline_) {
    if (showFrame_) drawFrame(context);
    if (showTitle_) drawTitle(context);
  }
  // Cleared after use, so that a later draw which does not go through drawStaticLayer paints its
  // own outline.
  layerUsed_ = false;
  const ViewPoint& p = mousePoint_;
  if (showMouseReadout_ && p.x >= innerRect_.left && p.x <= innerRect_.right && p.y >= innerRect_.top &&
      p.y <= innerRect_.bottom)
    drawMouseReadout(context, p);
  setDirty(false);
}

void IDisplayControl::drawFrame(CDrawContext* context) {
  // A rectangle's outline: hairline bands, a pixel column at a time.
  const ScopedColumnCoverage columns(context->getGraphics(), true);
  const ViewRect& s = getViewSize();
  context->setFrameColor(color(kSchemeFrame));
  context->setLineWidth(kDisplayLineWidth);
  context->drawRect(ViewRect(std::floor(s.left) + 0.5, std::floor(s.top) + 0.5, std::floor(s.right) - 0.5,
                             std::floor(s.bottom) - 0.5),
                    kShapeStroke);
}

void IDisplayControl::drawTitle(CDrawContext* context) {
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(color(kSchemeFrame));
  context->drawString(title_.get(), titleRect_, true, 1);
}

void IDisplayControl::drawMouseReadout(CDrawContext*, const ViewPoint&) {}

// ----------------------------------------------------------- static layer

namespace {

// NaN fails the first test and infinity the second; the bound also keeps the later casts to
// int32_t in range.
bool Whole(double v) { return std::floor(v) == v && std::fabs(v) < 1e7; }

// The result depends on the order of the values, so the same backgrounds at swapped levels give a
// different hash.
uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

uint64_t Bits(double v) {
  uint64_t b = 0;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Strict: rectangles that only touch do not overlap.
bool Overlap(const ViewRect& a, const ViewRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

void IDisplayControl::setStaticLayerHoldsOutline(bool holds) {
  layerHoldsOutline_ = holds;
  layerValid_ = false;
  setDirty(true);
}

void IDisplayControl::setStaticLayer(bool on) {
  layerOn_ = on;
  layerValid_ = false;
  // Swapping with an empty vector gives the memory back, which clear() would not.
  if (!on) std::vector<uint32_t>().swap(layerPixels_);
  setDirty(true);
}

void IDisplayControl::drawStaticParts(CDrawContext*) {}

bool IDisplayControl::layerUsable() const {
  if (!layerOn_) return false;
  const ViewRect& s = getViewSize();
  if (!(Whole(s.left) && Whole(s.top) && Whole(s.right) && Whole(s.bottom) && s.right > s.left && s.bottom > s.top))
    return false;
  // A visible sibling drawn before the display (at any level) would show
  // through it: its pixels may change while the layer keeps them.
  ViewRect r = s;
  // Climbs to the root, testing at each level only the siblings listed before the branch that
  // holds the display. r moves into each parent's coordinates on the way: a left edge of 10 in a
  // container at 150 is compared as 160 one level up.
  const CView* node = this;
  for (const CView* p = getParentView(); p != nullptr; node = p, p = p->getParentView()) {
    if (!p->isTypeOf("CViewContainer")) return false;
    const auto* container = static_cast<const CViewContainer*>(p);
    for (int32_t i = 0, n = container->getViewCount(); i < n; ++i) {
      const CView* child = container->getView(i);
      if (child == node) break;
      if (child->isVisible() && Overlap(child->getViewSize(), r)) return false;
    }
    r.offset(p->getViewSize().getTopLeft());
  }
  return true;
}

// A usable layer covers the whole rectangle, so containers may leave out what lies beneath;
// drawStaticLayer paints that itself when it has to draw anew.
bool IDisplayControl::isOpaque() const { return layerUsable(); }

bool IDisplayControl::makeLayerKey(const CDrawContext* context, LayerKey& key) const {
  const Graphics2D* g = context->getGraphics();
  if (g == nullptr) return false;
  const PixelBuffer surface = g->surface();
  if (!surface.isUsable()) return false;
  const ViewRect& s = getViewSize();
  // The position on the surface, not in the parent, because rows are copied straight from and to
  // its memory.
  const double x = s.left + context->offset.x, y = s.top + context->offset.y;
  if (!(Whole(x) && Whole(y))) return false;
  key.surface = surface.firstRow;
  key.x = int32_t(x);
  key.y = int32_t(y);
  key.width = int32_t(s.right - s.left);
  key.height = int32_t(s.bottom - s.top);
  // Only whole layers inside the surface are kept.
  if (key.x < 0 || key.y < 0 || int64_t(key.x) + key.width > int64_t(surface.width) ||
      int64_t(key.y) + key.height > int64_t(surface.height))
    return false;
  key.settings = layerSettings_;
  uint64_t beneath = 0;
  for (const CView* p = getParentView(); p != nullptr; p = p->getParentView()) {
    beneath = Mix(beneath, uint64_t(reinterpret_cast<uintptr_t>(p->getBackground())));
    beneath = Mix(beneath, p->getTransparency() ? 1 : 2);
    if (p->isTypeOf("CViewContainer")) {
      const auto* c = static_cast<const CViewContainer*>(p);
      beneath = Mix(beneath, c->getBackgroundColor().toWord());
      beneath = Mix(beneath, Bits(c->getBackgroundOffset().x));
      beneath = Mix(beneath, Bits(c->getBackgroundOffset().y));
    }
  }
  key.beneath = beneath;
  // Colours are compared by value, so a scheme edited in place also leads to a new layer, which
  // comparing the pointer would miss.
  for (int i = 0; i < 16; ++i) key.colors[i] = colorScheme_->colors[i].toWord();
  key.schemeBackground = colorScheme_->background;
  return true;
}

// True means the fixed parts are on the surface, copied or freshly painted; on false nothing has
// been drawn and the caller has to paint them.
bool IDisplayControl::drawStaticLayer(CDrawContext* context) {
  layerUsed_ = false;
  LayerKey key;
  if (context == nullptr || !layerUsable() || !makeLayerKey(context, key)) return false;
  Graphics2D* g = context->getGraphics();
  layerUsed_ = true;
  if (layerValid_ && key == layerKey_) {
    copyLayer(g);
    return true;
  }
  // Drawn anew: first what the containers left out under the display.
  if (beneathSkipped_ && getParentView() != nullptr)
    static_cast<CViewContainer*>(getParentView())->drawBackgroundsUnder(context, getViewSize());
  drawStaticParts(context);
  if (layerHoldsOutline_) {
    if (showFrame_) drawFrame(context);
    if (showTitle_) drawTitle(context);
  }
  layerKey_ = key;
  // If the capture is refused, this draw is still complete; the layer just stays invalid and the
  // next draw paints again.
  layerValid_ = captureLayer(g, key);
  return true;
}

bool IDisplayControl::captureLayer(Graphics2D* g, const LayerKey& key) {
  // Kept only when this draw painted all of it (a partial redraw leaves
  // the rest of the surface as an older pass drew it).
  const agg::rect_i clip = g->rendererClipBox();
  // The clip box includes its last pixel, hence the - 1: a layer at x 10 with width 100 needs the
  // clip to reach 109.
  if (clip.x1 > key.x || clip.y1 > key.y || clip.x2 < key.x + key.width - 1 || clip.y2 < key.y + key.height - 1)
    return false;
  const PixelBuffer surface = g->surface();
  layerPixels_.resize(size_t(key.width) * size_t(key.height));
  for (int32_t row = 0; row < key.height; ++row)
    std::memcpy(layerPixels_.data() + size_t(row) * size_t(key.width),
                surface.firstRow + int64_t(key.y + row) * surface.stride + int64_t(key.x) * 4, size_t(key.width) * 4);
  return true;
}

// Copies only the part inside the clip box, so a partial redraw can use the layer too. For a layer
// at x 10 with width 100 and a clip from 50 to 300, each row copies pixels 50 to 109, which is 60
// pixels.
void IDisplayControl::copyLayer(Graphics2D* g) const {
  const agg::rect_i clip = g->rendererClipBox();
  const int32_t x1 = std::max(clip.x1, layerKey_.x), x2 = std::min(clip.x2, layerKey_.x + layerKey_.width - 1);
  const int32_t y1 = std::max(clip.y1, layerKey_.y), y2 = std::min(clip.y2, layerKey_.y + layerKey_.height - 1);
  if (x1 > x2 || y1 > y2) return;
  const PixelBuffer surface = g->surface();
  for (int32_t y = y1; y <= y2; ++y)
    std::memcpy(surface.firstRow + int64_t(y) * surface.stride + int64_t(x1) * 4,
                layerPixels_.data() + size_t(y - layerKey_.y) * size_t(layerKey_.width) + size_t(x1 - layerKey_.x),
                size_t(x2 - x1 + 1) * 4);
}

// ------------------------------------------------------------ correlation

CCorrelationMeter::CCorrelationMeter(const ViewRect& size, AnalyserProcessor* processor, CFrame* frame,
                                     ColorScheme* const* scheme)
    : IDisplayControl(size, processor, frame, scheme) {
  barRect_ = innerRect_;
  labelRect_ = innerRect_;
  setStaticLayer(true);
}

// The bar grows from the centre and overlaps it by one pixel, so it stays visible at 0. For a bar
// from 0 to 200, v = 0.5 gives 99 to 150, v = -0.5 gives 50 to 101 and v = 0 gives 100 to 101.
void CCorrelationMeter::BarExtent(const ViewRect& bar, float v, double& left, double& right) {
  const float half = float((bar.right - bar.left) * 0.5);
  const float reach = half * v;
  if (v > 0.0f) {
    left = bar.left + half - 1.0;
    right = bar.left + half + double(reach);
  } else {
    left = bar.left + half + double(reach);
    right = bar.left + half + 1.0;
  }
}

int CCorrelationMeter::BarColorIndex(float v) {
  const float square = v * v;
  // 0.0225 is 0.15 squared, so values from about -0.15 to 0.15 take the middle colour; 0.5 squares
  // to 0.25 and takes the low one, -0.5 the high one.
  if (double(square) <= 0.0225) return kSchemeLevelMid;
  return v < 0.0f ? kSchemeLevelHigh : kSchemeLevelLow;
}

// Runs only when the layer is painted anew or cannot be used, so nothing that depends on the
// current value belongs here.
void CCorrelationMeter::drawStaticParts(CDrawContext* context) {
  context->setFont(DefaultFont(), 10.0, 0);
  context->setFontColor(color(kSchemeDisplay));
  context->drawString("-1 Antiphase", labelRect_, true, 0);
  context->drawString("0 Stereo", labelRect_, true, 1);
  context->drawString("+1 Mono", labelRect_, true, 2);
}

void CCorrelationMeter::draw(CDrawContext* context) {
  // Read once, so that the bar's length and its colour come from the same value.
  const float v = model_.value();
  if (!drawStaticLayer(context)) drawStaticParts(context);
  double left = 0, right = 0;
  BarExtent(barRect_, v, left, right);
  // Additive drawing lets the labels show through the bar; alpha mode is put back before the base
  // draws the outline and the readout.
  context->setDrawMode(kDrawModeAdditive);
  context->setFillColor(color(BarColorIndex(v)));
  context->drawRect(ViewRect(left, barRect_.top, right, barRect_.bottom), kShapeFill);
  context->setDrawMode(kDrawModeAlpha);
  IDisplayControl::draw(context);
}

}  // namespace Gui
