// Graphics2D: the toolkit's one 2-D drawing engine.
//
// Renders anti-aliased paths, shapes, linear gradients, single pixels and
// images into a 32-bit pixel buffer that somebody else owns (a platform
// bitmap or a decoded bitmap). Pixels are four bytes, blue, green, red,
// alpha; x grows to the right and y downwards and pixel (x, y) covers the
// square (x, y)..(x + 1, y + 1). Colours given to the object are plain
// (non-premultiplied); images are premultiplied.
//
// Built on AGG: rasterizer, scanlines, path storage, converters, image
// filter tables, the nearest-neighbour and bilinear image spans and base
// renderers are AGG's. The blenders and the 28 compositing operations are
// ours (Blenders.h), and so are the gradient ramp and the table-filter and
// resampling image spans (ImageSpans.h), whose rounding differs between AGG
// releases.
//
// Blend modes: 0..27 compositing operations (kCompOp* below), 28 plain alpha
// blending (the default). Any other value is taken as 28.
//
// Master alpha scales a colour's alpha once, when the colour is given
// (trunc(a * master) with its low 8 bits kept); drawing never scales again.
//
// Hostile numbers: coordinates come from audio analysis (the goniometer, the
// spectrum). A path with a NaN or infinite vertex draws nothing; finite
// coordinates are clamped to +-kCoordinateLimit before AGG converts them to
// integers; single pixels, clip boxes and image positions outside the int
// range are dropped or clamped; line widths are clamped to kMaxLineWidth.
//
// Thread contract: one thread at a time (the GUI thread); no locks. Nothing
// here allocates per pixel; path blocks, rasterizer cells, scanline covers
// and span buffers keep their capacity between drawings.
#pragma once

#include "gui_toolkit/graphics/Blenders.h"
#include "gui_toolkit/graphics/ColumnRasterizer.h"
#include "gui_toolkit/graphics/ColumnSpans.h"
#include "gui_toolkit/graphics/Geometry.h"

#include <agg_conv_curve.h>
#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_image_filters.h>
#include <agg_line_aa_basics.h>
#include <agg_renderer_outline_aa.h>
#include <agg_path_storage.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_gradient.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

class GlyphEngine;

// Largest width or height of any surface or bitmap. Keeps every byte count
// (4 x 16384 x 16384 = 1 GiB) and every AGG integer coordinate far inside
// their types.
constexpr uint32_t kMaxSurfaceDimension = 16384;

// A pixel memory: row 0 starts at firstRow, row y at firstRow + y * stride;
// a negative stride means row 0 is the last row in memory.
struct PixelBuffer {
  uint8_t* pixels = nullptr;    // lowest address of the memory
  uint8_t* firstRow = nullptr;  // address of row 0
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t stride = 0;

  static PixelBuffer make(uint8_t* pixels, uint32_t width, uint32_t height, int32_t stride) {
    PixelBuffer b;
    b.pixels = pixels;
    b.width = width;
    b.height = height;
    b.stride = stride;
    b.firstRow = (stride >= 0 || height == 0 || !pixels) ? pixels : pixels - int64_t(height - 1) * int64_t(stride);
    return b;
  }
  // A buffer the drawing code may touch: memory present, sizes within the
  // cap and rows at least width pixels apart.
  bool isUsable() const {
    if (!pixels || width == 0 || height == 0 || width > kMaxSurfaceDimension || height > kMaxSurfaceDimension)
      return false;
    const int64_t s = stride < 0 ? -int64_t(stride) : int64_t(stride);
    return s >= int64_t(width) * 4;
  }
};

// Drawing modes of Graphics2D::drawPath.
using PathDrawMode = int32_t;
enum : int32_t {
  kPathFill = 0,
  kPathStroke = 1,
  kPathFillAndStroke = 2,
  kPathFillWithLineColor = 3,
};

// Shape styles shared by the draw context and PathPainter.
using ShapeStyle = int32_t;
enum : int32_t {
  kShapeStroke = 0,
  kShapeFill = 1,
  kShapeFillAndStroke = 2,
};

enum : int32_t {
  kCompOpClear = 0,
  kCompOpSrc,
  kCompOpDst,
  kCompOpSrcOver,
  kCompOpDstOver,
  kCompOpSrcIn,
  kCompOpDstIn,
  kCompOpSrcOut,
  kCompOpDstOut,
  kCompOpSrcAtop,
  kCompOpDstAtop,
  kCompOpXor,
  kCompOpPlus,
  kCompOpMinus,
  kCompOpMultiply,
  kCompOpScreen,
  kCompOpOverlay,
  kCompOpDarken,
  kCompOpLighten,
  kCompOpColorDodge,
  kCompOpColorBurn,
  kCompOpHardLight,
  kCompOpSoftLight,
  kCompOpDifference,
  kCompOpExclusion,
  kCompOpContrast,
  kCompOpInvert,
  kCompOpInvertRgb,
  kBlendAdd = kCompOpPlus,
  kBlendAlpha = 28,
};

// Image filters (Graphics2D::setImageFilter) and resample modes.
enum : int32_t {
  kImageFilterNone = 0,
  kImageFilterBilinear,
  kImageFilterHanning,
  kImageFilterHermite,
  kImageFilterQuadric,
  kImageFilterBicubic,
  kImageFilterCatrom,
  kImageFilterSpline16,
  kImageFilterSpline36,
  kImageFilterBlackman144,
};
enum : int32_t {
  kResampleNever = 0,
  kResampleAlways = 1,
  kResampleOnZoomOut = 2,
};

// Passes the vertices of a vertex source through with every coordinate
// clamped to +-limit (NaN becomes 0), so that AGG's integer conversions
// downstream never see a value outside their range.
template <class VertexSource>
class ClampedVertices {
 public:
  ClampedVertices(VertexSource& vs, double limit) : vs_(&vs), limit_(limit) {}
  void rewind(unsigned pathId) { vs_->rewind(pathId); }
  unsigned vertex(double* x, double* y) {
    const unsigned cmd = vs_->vertex(x, y);
    if (agg::is_vertex(cmd)) {
      *x = clamp(*x, limit_);
      *y = clamp(*y, limit_);
    }
    return cmd;
  }
  // One coordinate as the pipe passes it on.
  static double clamp(double v, double limit) {
    if (v > limit) return limit;
    if (v < -limit) return -limit;
    return v == v ? v : 0.0;
  }

 private:
  VertexSource* vs_;
  double limit_;
};

// Single pixels of one colour, each blended as Graphics2D::blendPixel blends
// it (position truncated toward zero, the plain renderer's inclusive clip
// box, the plain alpha rule with the colour's alpha counted twice), for a
// display that plots tens of thousands a frame: the clip box, the rows and
// the colour's blend are worked out once, so that a pixel costs one range
// test of its position and an integer blend, inline. Made by
// Graphics2D::pixelPlotter; valid while that object's surface, clip box and
// master alpha stay as they were.
class PixelPlotter {
 public:
  // Plots nothing.
  PixelPlotter() = default;
  PixelPlotter(agg::rendering_buffer& rows, const agg::rect_i& clip, ColorRGBA c, unsigned cover);

  // Where positions land: (x, y) is blended at (x + originX, (y + lift) +
  // originY), added in that order (a draw context's offset and row shift).
  void setOrigin(double originX, double originY, double lift) {
    originX_ = originX;
    originY_ = originY;
    lift_ = lift;
  }

  void plot(double x, double y) const {
    if (uint8_t* p = pixelAt(x, y)) blend(p);
  }

 private:
  // The pixel (column, row) position (x, y) lands on; false outside the
  // clip box.
  bool cellOf(double x, double y, int& column, int& row) const {
    x += originX_;
    y = (y + lift_) + originY_;
    // The bounds are those of the positions whose truncation lies in the
    // box: one test keeps both the box and the int conversion (NaN fails).
    if (!(x > lowX_ && x < highX_ && y > lowY_ && y < highY_)) return false;
    column = int(x);
    row = int(y);
    return true;
  }

  uint8_t* pixelAt(double x, double y) const {
    int column = 0, row = 0;
    if (!cellOf(x, y, column, row)) return nullptr;
    return firstRow_ + ptrdiff_t(row) * stride_ + 4 * ptrdiff_t(column);
  }

  void blend(uint8_t* p) const {
    if (opaque_)
      std::memcpy(p, &colour_, 4);
    else
      mix_.apply(p);
  }

  friend class PixelTally;

  uint8_t* firstRow_ = nullptr;
  ptrdiff_t stride_ = 0;
  agg::rect_i box_{1, 1, 0, 0};
  double lowX_ = 1.0, highX_ = 0.0, lowY_ = 1.0, highY_ = 0.0;
  double originX_ = 0.0, originY_ = 0.0, lift_ = 0.0;
  bool opaque_ = false;
  uint32_t colour_ = 0;
  Gui::Blend::PlainAlphaMix mix_{0, 0};
};

// PixelPlotter's points gathered as counts per pixel of its clip box and
// blended when flushed, each pixel once with its count. That is the
// picture of plotting them one by one: every point gets the same blend, so
// their order does not matter, and a channel under it moves one way until
// it stops, so that 255 blends or more all give one value and the counts
// stop at 255. A curve that passes a pixel many times in a row then does
// not read and write the pixel for each point. The counts and the table of
// repeated blends stay allocated from one picture to the next (a larger
// box allocates).
class PixelTally {
 public:
  // Starts a picture of the plotter's points (the one before was flushed).
  void begin(const PixelPlotter& pixels);
  // Counts the pixel of each point (xs[i], ys[i]) that passes the clip.
  void addPoints(const float* xs, const float* ys, int32_t count);
  // Blends every counted pixel and clears the counts.
  void flush();

 private:
  // Repeats looked up at once; longer runs take several lookups.
  static constexpr uint32_t kTabled = 16;

  PixelPlotter pixels_;
  std::vector<uint8_t> counts_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  // repeats_[((k - 1) * 4 + channel) * 256 + v]: a channel's value v after
  // k blends (k = 1 .. kTabled; channels in pixel byte order).
  std::vector<uint8_t> repeats_;
  uint64_t repeatsFor_ = ~uint64_t(0);
};

class Graphics2D {
 public:
  using PixfmtPlain = agg::pixfmt_alpha_blend_rgba<Gui::Blend::PlainAlphaBlender, agg::rendering_buffer>;
  using PixfmtComp = agg::pixfmt_custom_blend_rgba<Gui::Blend::CompOpAdaptor, agg::rendering_buffer>;
  using PixfmtPre = agg::pixfmt_alpha_blend_rgba<Gui::Blend::PremultipliedBlender, agg::rendering_buffer>;
  using PixfmtPreComp = agg::pixfmt_custom_blend_rgba<Gui::Blend::CompOpAdaptorPremultiplied, agg::rendering_buffer>;
  using BasePlain = agg::renderer_base<PixfmtPlain>;
  using BaseComp = agg::renderer_base<PixfmtComp>;
  using BasePre = agg::renderer_base<PixfmtPre>;
  using BasePreComp = agg::renderer_base<PixfmtPreComp>;
  using SolidPlain = agg::renderer_scanline_aa_solid<BasePlain>;
  using SolidComp = agg::renderer_scanline_aa_solid<BaseComp>;
  using Rasterizer = agg::rasterizer_scanline_aa<>;
  using ClampedPath = ClampedVertices<agg::path_storage>;
  using CurvePipe = agg::conv_curve<ClampedPath>;
  using StrokePipe = agg::conv_stroke<CurvePipe>;
  using FillTransform = agg::conv_transform<CurvePipe>;
  using StrokeTransform = agg::conv_transform<StrokePipe>;
  using FillPipe = ClampedVertices<FillTransform>;
  using StrokeOutPipe = ClampedVertices<StrokeTransform>;
  using GradientInterpolator = agg::span_interpolator_linear<>;

  // The 256 colours along a linear gradient, in AGG's colour-function shape.
  struct GradientRamp {
    agg::rgba8 entries[256];
    static constexpr unsigned size() { return 256; }
    const agg::rgba8& operator[](unsigned i) const { return entries[i]; }
  };

  // Gradient coordinate in 1/16 pixel along the axis, clamped so that the
  // ramp index arithmetic ((t - d1) * 256) stays inside int; end points are
  // clamped to kGradientLimit, so every distance inside the axis is
  // unaffected. Shared by filled paths and gradient-filled glyphs.
  struct ClampedGradientX {
    static int calculate(int x, int, int) {
      constexpr int kLimit = (1 << 22) - 1;
      return std::clamp(x, -kLimit, kLimit);
    }
  };

  // Text settings kept for the text drawing code.
  struct TextState {
    double angle = 0.0;
    int32_t alignH = 0;
    int32_t alignV = 1;
    int32_t hinting = 1;
    double fontHeight = 0.0;
    int32_t renderMode = 2;
  };

  // Finite path coordinates are clamped to this many pixels each way.
  static constexpr double kCoordinateLimit = 1.0e6;
  // Gradient end points are clamped tighter, so that a gradient coordinate
  // in 1/16 pixel times 256 ramp steps stays inside int.
  static constexpr double kGradientLimit = 262144.0;
  static constexpr double kMaxLineWidth = 1.0e5;
  // Device coordinates handed to the rasterizer (x 256 inside int).
  static constexpr double kDeviceLimit = 2097152.0;

  Graphics2D();
  ~Graphics2D();
  Graphics2D(const Graphics2D&) = delete;
  Graphics2D& operator=(const Graphics2D&) = delete;

  // Buffer and state ----------------------------------------------------
  void attach(uint8_t* pixels, uint32_t width, uint32_t height, int32_t stride);
  void attachImage(const PixelBuffer& buffer);
  uint32_t width() const { return rbuf_.width(); }
  uint32_t height() const { return rbuf_.height(); }

  void setClipBox(double x1, double y1, double x2, double y2);
  void getClipBox(double& x1, double& y1, double& x2, double& y2) const;
  // The integer box the plain renderer lets through (inclusive).
  agg::rect_i rendererClipBox() const { return basePlain_.clip_box(); }
  // The sub-pixel text renderer's box: x counted in thirds of a pixel.
  const agg::rect_i& subpixelClipBox() const { return subpixelClip_; }

  void clearAll(uint32_t r, uint32_t g, uint32_t b, uint32_t a);
  void alignPoint(double& x, double& y) const;

  void setBlendMode(int32_t mode);
  int32_t getBlendMode() const { return blendMode_; }
  void setImageBlendColor(ColorRGBA c) { imageBlendColor_ = c; }
  ColorRGBA getImageBlendColor() const { return imageBlendColor_; }
  void setMasterAlpha(double a) { masterAlpha_ = a; }
  double getMasterAlpha() const { return masterAlpha_; }

  void setFillColor(ColorRGBA c);
  void setFillColorRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a);
  void noFill();
  ColorRGBA getFillColor() const { return fillColor_; }
  void setLineColor(ColorRGBA c);
  void setLineColorRGBA(uint32_t r, uint32_t g, uint32_t b, uint32_t a);
  void noLine();
  ColorRGBA getLineColor() const { return lineColor_; }
  void setLineWidth(double w);
  double getLineWidth() const { return lineWidth_; }
  void setEvenOddFill(bool evenOdd);
  bool isEvenOddFill() const { return evenOdd_; }
  // With hairline strokes on, a stroke at most one device pixel wide in the
  // plain alpha blend mode is drawn as an anti-aliased hairline (a line
  // profile swept along each segment, no join shapes) instead of filling
  // the stroke's outline. It is far cheaper for long polylines and within a
  // shade of the filled outline; caps are flat, and the few pixels where
  // two segments meet are blended twice. Off after attach.
  void setHairlineStrokes(bool on) { hairlines_ = on; }
  bool hairlineStrokes() const { return hairlines_; }
  // With column coverage on, the shapes that nearly everything moving on a
  // display is made of are drawn one pixel column at a time: a filled path
  // that is one x-monotonic outline of straight segments by
  // ColumnSpanRenderer (exact area coverage per pixel, the rows between its
  // two edges whole) in plain alpha blending, and every other fill and stroke
  // outline by ColumnRasterizer (exact area coverage gathered per pixel
  // column, drawn as vertical spans) instead of the scanline rasteriser, which
  // sorts one cell per crossed pixel. Same blending, clipping and winding
  // rules; covers within a step or two of the scanline rasteriser's. An
  // outline too large for the column rasteriser's buffer takes the scanline
  // rasteriser. With hairline strokes on as well, a hairline whose contours
  // are x-monotonic is drawn by ColumnSpanRenderer as thin bands (the ink of
  // the stroked outline in every column, flat joins and ends), and a path
  // that is filled and stroked so is drawn in one pass. Off after attach.
  void setColumnCoverage(bool on) { columnCoverage_ = on; }
  bool columnCoverage() const { return columnCoverage_; }

  // Rows left alone by what column coverage draws: in device column x0 + c,
  // the rows from rows[c] down (for count columns; the others draw as
  // usual), where something drawn later covers them whole and opaquely (the
  // rows of a surface plot nearer the viewer, found by FloatingHorizon). The
  // memory stays the caller's while it is set. None after attach.
  void setHiddenRows(const int32_t* rows, int x0, int count) {
    hiddenRows_ = count > 0 ? rows : nullptr;
    hiddenX0_ = x0;
    hiddenCount_ = count;
  }
  void clearHiddenRows() { hiddenRows_ = nullptr; }

  // The x-monotonic outline whose two edges are chains a and b (device
  // pixels, as ColumnSpanRenderer::splitMonotone gives them), filled with the
  // fill colour or gradient under the fill rule and stroked with the line
  // colour and width: the picture drawPath(kPathFillAndStroke) makes of that
  // outline with column coverage and hairline strokes on and no world
  // transform, without a path (the current one is left alone). False, with
  // nothing drawn, when drawPath would take another way for it.
  bool fillAndStrokeChains(const ColumnSpanRenderer::Chain& a, const ColumnSpanRenderer::Chain& b);

  // The pixel memory drawn into (as given to attach).
  PixelBuffer surface() const;

  // The world transform is the identity after attach; nothing in the
  // toolkit changes it. Tests and special surfaces may set one: a transform
  // with a non-finite or (nearly) singular matrix, or one with a scale
  // above 1e4, is refused (returns false, transform unchanged).
  bool setWorldTransform(const agg::trans_affine& t);
  const agg::trans_affine& worldTransform() const { return world_; }

  // Path -------------------------------------------------------------------
  void resetPath();
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void arcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y);
  void closePolygon();
  void drawPath(PathDrawMode mode);
  const agg::path_storage& path() const { return path_; }

  void blendPixel(double x, double y, ColorRGBA c);
  // blendPixel's blend of colour c for many pixels (see PixelPlotter).
  PixelPlotter pixelPlotter(ColorRGBA c);

  // Shapes and gradients ---------------------------------------------------
  void line(double x1, double y1, double x2, double y2);
  void rectangle(double x1, double y1, double x2, double y2);
  void roundedRect(double x1, double y1, double x2, double y2, double r);
  void ellipse(double cx, double cy, double rx, double ry);
  void fillLinearGradient(double x1, double y1, double x2, double y2, ColorRGBA c1, ColorRGBA c2, double profile);
  void fillLinearGradient3(double x1, double y1, double x2, double y2, ColorRGBA c1, ColorRGBA c2, ColorRGBA c3);
  ColorRGBA getFillRampEntry(unsigned i) const;
  bool isGradientFill() const { return fillKind_ == 1; }
  double gradientD1() const { return gradD1_; }
  double gradientD2() const { return gradD2_; }

  // Images -----------------------------------------------------------------
  void setImageFilter(int32_t filter);
  int32_t getImageFilter() const { return imageFilter_; }
  void setImageResample(int32_t mode) { imageResample_ = mode; }
  int32_t getImageResample() const { return imageResample_; }
  const agg::image_filter_lut& imageFilterTable() const { return filterLut_; }
  void transformImage(const PixelBuffer& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double dx1, double dy1,
                      double dx2, double dy2);
  void blendImage(const PixelBuffer& image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, double dstX, double dstY,
                  uint32_t alpha);

  // Text state (drawn by the text code) ------------------------------------
  TextState& textState() { return text_; }
  const TextState& textState() const { return text_; }
  bool flipsGlyphOutlines() const { return flipGlyphs_; }

  // Text (Graphics2DText.cpp) ----------------------------------------------
  // Selects and sizes a face: name (the glyph engine's key), TrueType bytes
  // (kept by the caller for this object's life; null or 0 length opens the
  // file of that name), height in world units, glyph rendering 0..3.
  void setFont(const char* name, const uint8_t* data, int32_t length, double height, int32_t rendering, double angle);
  double fontHeight() const { return text_.fontHeight; }
  // alignX 0 left, 1 right, 2 centre; alignY 0 baseline, 1 top, 2 centre.
  void setTextAlignment(int32_t alignX, int32_t alignY);
  // UTF-8 text up to its zero byte; nothing past it is read.
  double textWidth(const char* text);
  void drawText(double x, double y, const char* text, bool roundOff, double ddx, double ddy);
  // The glyph engine (made at the first font selection).
  GlyphEngine* glyphEngine();

  // The alpha a colour setter stores for a given alpha under the current
  // master alpha: trunc(a * master) with its low 8 bits kept (0 when the
  // product is not a finite number).
  uint8_t scaledAlpha(double a) const;

 private:
  struct GlyphText;
  struct GlyphTextDeleter {
    void operator()(GlyphText* t) const;
  };
  void ensureGlyphText();
  double toDeviceLength(double length) const;
  double toWorldLength(double length) const;

  enum class Paint { Fill, Gradient, Line };

  template <class VertexSource>
  void renderPipeline(VertexSource& vs, Paint paint);
  // Column coverage's general path (ColumnRasterizer): false when the shape
  // is too large for it.
  template <class VertexSource>
  bool renderColumns(VertexSource& vs, Paint paint);
  // The path's contours in device pixels (the fill pipeline's clamps and
  // world transform) into spanPoints_ and spanContours_: false when it holds
  // a curve.
  bool collectContours();
  // The column renderer set to the surface and the clip: false when nothing
  // can be drawn.
  bool prepareSpans();
  ColumnSpanRenderer::Paint spanPaint(Paint paint);
  // Column coverage's fill and stroke: false, with nothing drawn, when the
  // path is not a shape it takes.
  bool fillSpans(Paint paint);
  bool strokeSpans(double deviceWidth);
  // Both of a path of one closed contour in one walk over its columns;
  // false, with nothing drawn, when the path is not such a shape.
  bool fillAndStrokeSpans(Paint paint, double deviceWidth);
  // The device width of a stroke that column coverage takes, or 0.
  double spanStrokeWidth() const;
  void fillPath(Paint paint);
  void strokePath();
  void strokeHairlines(double deviceWidth);
  bool pathIsDrawable() const;
  void buildTwoColourRamp(ColorRGBA c1, ColorRGBA c2, double profile);
  void setGradientGeometry(double x1, double y1, double x2, double y2);
  template <class SpanGen>
  void renderImageSpans(SpanGen& gen);

  agg::rendering_buffer rbuf_;
  PixfmtPlain pixPlain_;
  PixfmtComp pixComp_;
  PixfmtPre pixPre_;
  PixfmtPreComp pixPreComp_;
  BasePlain basePlain_;
  BaseComp baseComp_;
  BasePre basePre_;
  BasePreComp basePreComp_;
  agg::rect_i subpixelClip_;
  SolidPlain solidPlain_;
  SolidComp solidComp_;
  agg::span_allocator<agg::rgba8> alloc_;
  double clip_[4] = {0.0, 0.0, 0.0, 0.0};
  int32_t blendMode_ = kBlendAlpha;
  ColorRGBA imageBlendColor_{0, 0, 0, 0};
  agg::scanline_u8 sl_;
  agg::scanline_bin slBin_;
  Rasterizer ras_;
  double masterAlpha_ = 1.0;
  ColorRGBA fillColor_{255, 255, 255, 255};
  ColorRGBA lineColor_{0, 0, 0, 255};
  GradientRamp ramp_;
  // The ramp as pixel words for column fills, rebuilt when the ramp has
  // changed; the colours of the last three-colour ramp built.
  uint32_t rampPixels_[256] = {};
  bool rampChanged_ = true;
  ColorRGBA ramp3Key_[3];
  bool ramp3Valid_ = false;
  int32_t fillKind_ = 0;
  agg::trans_affine gradMatrix_;
  double gradD1_ = 0.0;
  double gradD2_ = 100.0;
  TextState text_;
  bool flipGlyphs_ = false;
  int32_t imageFilter_ = kImageFilterNone;
  int32_t imageResample_ = kResampleNever;
  agg::image_filter_lut filterLut_;
  GradientInterpolator gradInterp_;
  agg::gradient_x gradFunc_;
  double lineWidth_ = 1.0;
  bool evenOdd_ = false;
  bool hairlines_ = false;
  bool columnCoverage_ = false;
  ColumnSpanRenderer spans_;
  ColumnRasterizer columns_;
  std::vector<agg::rgba8> columnColours_;
  const int32_t* hiddenRows_ = nullptr;
  int hiddenX0_ = 0, hiddenCount_ = 0;
  std::vector<double> spanPoints_, spanFirst_, spanSecond_;
  struct SpanContour {
    size_t start;  // first point in spanPoints_
    int count;
    bool closed;
  };
  std::vector<SpanContour> spanContours_;
  agg::line_profile_aa hairProfile_;
  double hairWidth_ = -1.0;
  agg::path_storage path_;
  agg::trans_affine world_;
  ClampedPath clampedPath_;
  CurvePipe curves_;
  StrokePipe stroke_;
  FillTransform fillTrans_;
  StrokeTransform strokeTrans_;
  FillPipe fillPipe_;
  StrokeOutPipe strokePipe_;
  std::unique_ptr<GlyphText, GlyphTextDeleter> glyphText_;
};
