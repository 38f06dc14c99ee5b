#pragma once
// The oscilloscope's renderers. They pull the scope data provider's layers
// (one ring of (minimum, maximum) pairs per layer, one pair per pixel column)
// into buffers of their own and draw them into the scope view's plot.
//
// CScopeRenderer draws every visible layer as a filled envelope over the
// whole plot. CStereoScopeRenderer, the one the scope view uses, gives each
// of the six layers its place: layer 0 the single trace over the whole plot,
// layers 1 and 2 the left and right traces in the upper and lower halves,
// layer 3 transient markers (12-pixel bands fading to the right), layer 4 the
// 'Ess' level as ramp columns, layer 5 thin line columns in 5-pixel strips.
//
// The provider is only ever try-locked: while the analysis holds it the
// previous picture is drawn again, so drawing never waits for the analysis.
//
// Threads: GUI thread only (inside the frame's drawing).

#include <cstdint>
#include <memory>
#include <vector>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/Geometry.h"

namespace Analysis {
class IScopeDataProvider;
}

namespace Gui {

struct ScopeLayerStyle {
  ColorRGBA colors[5] = {
      {255, 255, 255, 255}, {40, 40, 40, 255}, {40, 40, 40, 255}, {40, 40, 40, 255}, {40, 40, 40, 255}};
  float lineWidth = 1.0f;
  // 0 outline only, 1 gradient fill only, 2 gradient fill and outline,
  // anything else solid fill in colour 1 and outline.
  int32_t fillMode = 2;
  int32_t extra = 0;
  bool operator==(const ScopeLayerStyle&) const = default;
};

struct ScopeLayerRecord {
  std::vector<float> buffer;  // pointCount (minimum, maximum) pairs, oldest column first
  ScopeLayerStyle style;
  bool visible = false;
};

class CScopeRenderer {
 public:
  CScopeRenderer() = default;
  virtual ~CScopeRenderer() = default;
  CScopeRenderer(const CScopeRenderer&) = delete;
  CScopeRenderer& operator=(const CScopeRenderer&) = delete;

  virtual void draw(CDrawContext* context, const ViewRect& rect);
  virtual void drawLayer(CDrawContext* context, const ViewRect& rect, int32_t layer);

  // Attaches the provider with pointCount columns (the plot width in
  // pixels); styles, when given, holds one style per layer. All layers
  // start hidden and empty.
  void setDataProvider(Analysis::IScopeDataProvider* provider, int32_t pointCount,
                       const ScopeLayerStyle* styles = nullptr);
  void setLayerStyle(int32_t layer, const ScopeLayerStyle& style);
  // Showing a layer (also one already shown) empties it, here and in the
  // provider.
  void setLayerVisible(int32_t layer, bool visible);

  int32_t layerCount() const { return int32_t(layers_.size()); }
  int32_t pointCount() const { return pointCount_; }
  const ScopeLayerRecord* layer(int32_t index) const;
  // Whether the last pull found the provider free.
  bool lastPullSucceeded() const { return lastPull_; }

 protected:
  void pullLayers();
  void drawZeroLine(CDrawContext* context, const ViewRect& rect, int32_t layer);

  Analysis::IScopeDataProvider* provider_ = nullptr;
  int32_t pointCount_ = 0;
  std::vector<ScopeLayerRecord> layers_;
  bool lastPull_ = false;

 private:
  // A layer's envelope kept as a picture of its own between frames. The
  // columns move left as the audio goes on: the picture (a ring of columns)
  // is moved with them and only the columns whose data changed (the new ones
  // at the right, and the ends of the envelope) are drawn again, then the
  // picture is blended into the frame. Column i of the envelope lies in picture column i + 2,
  // the plot's first row two rows below the picture's first.
  struct EnvelopePicture {
    std::unique_ptr<CBitmap> bitmap;
    std::vector<float> shown;  // the pairs the picture shows
    ViewRect rect;             // the layer's rectangle it was drawn for
    ScopeLayerStyle style;
    std::vector<uint8_t> dirty;  // per picture column, while it is drawn
    int32_t origin = 0;          // the bitmap's column that holds picture column 0
    bool valid = false;
  };
  // The envelope of points first .. last (the columns between them drawn
  // exactly as in the whole envelope).
  void drawEnvelope(CDrawContext* context, const ViewRect& rect, const ScopeLayerRecord& record, int32_t first,
                    int32_t last, bool hairlines, const ViewPoint& shift);
  // False where the context does not draw one to one in whole pixels (the
  // envelope is then drawn straight into the frame).
  bool drawEnvelopePicture(CDrawContext* context, const ViewRect& rect, int32_t index);
  void updatePicture(EnvelopePicture& picture, const ScopeLayerRecord& record);
  std::vector<EnvelopePicture> pictures_;
};

class CStereoScopeRenderer : public CScopeRenderer {
 public:
  CStereoScopeRenderer();
  ~CStereoScopeRenderer() override;

  void draw(CDrawContext* context, const ViewRect& rect) override;
  virtual void drawGradientMarkers(CDrawContext* context, const ViewRect& rect, int32_t layer);
  virtual void drawRampColumns(CDrawContext* context, const ViewRect& rect, int32_t layer);
  virtual void drawLineColumns(CDrawContext* context, const ViewRect& rect, int32_t layer);

  CBitmap* rampBitmap() { return rampBitmap_.get(); }

 private:
  void updateRamp(int32_t height);
  std::unique_ptr<CBitmap> rampBitmap_;
};

// A marker value 0..1 as an alpha 0..255 (truncated, limited).
int32_t MarkerAlpha(float value);

}  // namespace Gui
