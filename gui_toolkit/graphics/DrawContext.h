#pragma once
// The drawing interface that views use: drawing offset of the view being
// drawn, clip rectangle, pen, colours, line width, draw mode and font, turned
// into calls of a Graphics2D.
//
// Coordinates are those of the view being drawn (its parent's interior); the
// context adds `offset` and hands the result to Graphics2D unchanged (no
// rounding, no half-pixel shift). Sizes (radii, line width) are not offset.
// The pen and the clip rectangle are held with the offset already added.
//
// A context either owns its Graphics2D and surface (made without a frame: a
// 1000 x 1000 surface, or a bitmap's own) or borrows the frame's; a borrowed
// renderer keeps the settings a context gave it for the next context.
//
// Threads: GUI thread only.
#include <cstdint>

#include "gui_toolkit/graphics/BaseObject.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/Geometry.h"
#include "gui_toolkit/graphics/Graphics2D.h"

namespace Gui {

class CFrame;
class IOSBitmap;

enum : int32_t { kDrawModeAlpha = 0, kDrawModeAdditive = 4 };

class CDrawContext : public CBaseObject {
 public:
  // What a frame lends the contexts it makes for a redraw (its view size, its
  // Graphics2D and offscreen bitmap, and the window's position in its parent).
  struct FrameSurface {
    ViewRect viewSize;
    Graphics2D* graphics = nullptr;
    IOSBitmap* bitmap = nullptr;
    ViewPoint globalOffset;
  };

  // How a context made from a frame pointer alone reaches the frame's
  // surface. The view library installs it with its first frame (the drawing
  // side does not know the frame class); false when the frame lends none.
  using FrameSurfaceProvider = bool (*)(CFrame* frame, FrameSurface& out);
  static void SetFrameSurfaceProvider(FrameSurfaceProvider provider);

  // With a frame: the frame's surface through the provider. Without a frame
  // (or a provider): an own 1000 x 1000 surface, clip (0, 0, 1000, 1000).
  // The system context and window are taken for the callers' sake and not
  // kept: every context draws into its surface alone.
  CDrawContext(CFrame* frame, void* systemContext, void* window);
  // A frame's context: the frame's renderer and surface, borrowed; clip = the
  // frame's size. A surface without a Graphics2D gets an own one of the
  // frame's size.
  CDrawContext(CFrame* frame, const FrameSurface& surface, void* systemContext, void* window);
  ~CDrawContext() override;
  CDrawContext(const CDrawContext&) = delete;
  CDrawContext& operator=(const CDrawContext&) = delete;

  // Switches to another renderer (not owned); the own one is freed first. No
  // setting is re-applied to it.
  void attachGraphics(Graphics2D* graphics);
  Graphics2D* getGraphics() const { return graphics_; }

  void drawLine(double x1, double y1, double x2, double y2);
  void moveTo(const ViewPoint& p);
  void lineTo(const ViewPoint& p);
  // Blends the pixel one row above y (a long-standing offset its callers
  // expect).
  void drawPoint(double x, double y, ColorRGBA colour);
  // drawPoint for many points of one colour: the offset, the clip and the
  // colour's blend are taken once (see PixelPlotter). Valid while the
  // offset, the clip and the renderer stay as they were.
  PixelPlotter pointPlotter(ColorRGBA colour) const;

  void drawRect(const ViewRect& r, int32_t style = kShapeStroke);
  void drawRoundRect(const ViewRect& r, float radius, int32_t style = kShapeStroke);
  void drawEllipse(const ViewRect& r, int32_t style = kShapeStroke);

  void clear();
  void setLineWidth(double w);
  double getLineWidth() const { return lineWidth_; }
  void setDrawMode(int32_t mode);
  int32_t getDrawMode() const { return drawMode_; }
  void setClipRect(const ViewRect& r);
  void resetClipRect();
  // The current clip in view coordinates (offset removed).
  ViewRect getClipRect() const;
  void setFillColor(ColorRGBA c);
  ColorRGBA getFillColor() const { return fillColor_; }
  void setFrameColor(ColorRGBA c);
  ColorRGBA getFrameColor() const { return frameColor_; }
  void setFontColor(ColorRGBA c) { fontColor_ = c; }
  ColorRGBA getFontColor() const { return fontColor_; }

  void setFont(CFontDesc* font, const double& size = 0.0, const int32_t& faceSelect = 0);
  CFontDesc* getFont() const { return font_; }
  double getFontSize() const { return fontSize_; }
  float getStringWidth(const char* text);
  // hAlign: 0 left, 1 centred, 2 right. One line, vertically centred.
  void drawString(const char* text, const ViewRect& rect, bool useFontColor = false, int32_t hAlign = 1);
  void drawMultiLineString(const char* text, const ViewRect& rect, bool useFontColor = false, int32_t hAlign = 1);

  ViewPoint offset;
  ViewPoint globalOffset;

 private:
  void init(CFrame* frame, const FrameSurface* surface);
  void applyStyle(int32_t style);
  void applyClip();

  CFrame* frame_ = nullptr;
  CFontDesc* font_ = nullptr;
  ColorRGBA fontColor_;
  ViewPoint penPosition_;
  double lineWidth_ = 1.0;
  ColorRGBA frameColor_;
  ColorRGBA fillColor_;
  int32_t drawMode_ = 0;
  ViewRect clipRect_;
  ViewRect frameSize_;  // the frame's size, or (0, 0, 1000, 1000) without one
  bool ownsGraphics_ = false;
  Graphics2D* graphics_ = nullptr;
  IOSBitmap* bitmap_ = nullptr;
  double fontSize_ = 12.0;
};

}  // namespace Gui
