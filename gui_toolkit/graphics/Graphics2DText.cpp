// Graphics2D: the text side. Face selection, measuring and drawing of UTF-8
// text with horizontal and vertical alignment, through the glyph engine and
// AGG's glyph cache (each glyph made once per font signature).
//
// Four routes by glyph rendering mode:
//   0  monochrome scanlines, full coverage, fill colour, plain renderer
//   1  anti-aliased scanlines, fill colour or fill gradient, blend mode
//   2  sub-pixel scanlines (three samples per pixel), fill colour, painted
//      channel by channel by SubpixelTextRenderer below; alpha never written
//   3  vector outlines, drawn as paths with fill, line and transform
//
// Glyphs are placed by their advances alone (no kerning), so a text covers
// exactly the width textWidth reports.
#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_font_cache_manager.h>
#include <agg_renderer_scanline.h>
#include <agg_span_gradient.h>

#include <algorithm>
#include <cmath>

#include "gui_toolkit/graphics/GlyphEngine.h"
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/Utf8Decoder.h"

struct Graphics2D::GlyphText {
  GlyphEngine engine{32};
  agg::font_cache_manager<GlyphEngine> cache{engine, 32};
  // The last selection made through setFont and the engine's stamp after it:
  // selecting the same font again (every view does so on every draw) leaves
  // the engine alone instead of rebuilding its signature.
  std::string lastName;
  const uint8_t* lastData = nullptr;
  int32_t lastLength = -1;
  int32_t lastMode = -1;
  int32_t lastHinting = -1;
  double lastHeight = -1.0;
  double lastWidth = -1.0;
  int32_t lastStamp = -1;
};

void Graphics2D::GlyphTextDeleter::operator()(GlyphText* t) const { delete t; }

namespace {

constexpr double kHalfSqrt2 = 0.7071068;

// Paints anti-aliased glyph scanlines whose x counts thirds of a pixel: each
// sub-pixel's coverage goes into one colour channel (0 red, 1 green, 2 blue)
// of pixel s / 3. The clip box counts x in sub-pixels, right edge excluded.
class SubpixelTextRenderer {
 public:
  SubpixelTextRenderer(agg::rendering_buffer& rbuf, const agg::rect_i& clip, ColorRGBA c)
      : rbuf_(rbuf), clip_(clip), c_(c) {
    // Never past the buffer, whatever the clip box says.
    clip_.x2 = std::min(clip_.x2, int(rbuf.width()) * 3);
    clip_.y2 = std::min(clip_.y2, int(rbuf.height()) - 1);
    clip_.x1 = std::max(clip_.x1, 0);
    clip_.y1 = std::max(clip_.y1, 0);
  }
  void prepare() {}
  template <class Scanline>
  void render(const Scanline& sl) {
    if (c_.alpha == 0) return;
    const int y = sl.y();
    if (y < clip_.y1 || y > clip_.y2) return;
    uint8_t* row = rbuf_.row_ptr(y);
    const int32_t k[3] = {c_.red, c_.green, c_.blue};
    const int byteOf[3] = {2, 1, 0};  // memory order blue, green, red, alpha
    auto span = sl.begin();
    // The serialized scanline's iterator reads the next span's header when
    // it is advanced, so it is never advanced past the last span.
    for (unsigned n = sl.num_spans(); n > 0; --n) {
      if (n != sl.num_spans()) ++span;
      const int len = span->len < 0 ? -span->len : span->len;
      // The part of the span inside the clip box, found once per span.
      const int first = std::max(0, clip_.x1 - span->x);
      const int end = std::min(len, clip_.x2 - span->x);
      for (int i = first; i < end; ++i) {
        const int s = span->x + i;
        const int32_t v = span->len < 0 ? span->covers[0] : span->covers[i];
        const int32_t w = ((v + 1) * int32_t(c_.alpha)) >> 8;
        const int ch = s % 3;
        uint8_t& p = row[(s / 3) * 4 + byteOf[ch]];
        p = uint8_t((w * (k[ch] - int32_t(p)) + (int32_t(p) << 8)) >> 8);
      }
    }
  }

 private:
  agg::rendering_buffer& rbuf_;
  agg::rect_i clip_;
  ColorRGBA c_;
};

}  // namespace

void Graphics2D::ensureGlyphText() {
  if (!glyphText_) glyphText_.reset(new GlyphText());
  GlyphEngine& e = glyphText_->engine;
  if (e.flipY() != flipGlyphs_) e.setFlipY(flipGlyphs_);
}

GlyphEngine* Graphics2D::glyphEngine() {
  ensureGlyphText();
  return &glyphText_->engine;
}

double Graphics2D::toDeviceLength(double length) const {
  double x1 = length, y1 = length, x0 = 0.0, y0 = 0.0;
  world_.transform(&x1, &y1);
  world_.transform(&x0, &y0);
  const double s = length < 0 ? -1.0 : 1.0;
  return s * std::hypot(x1 - x0, y1 - y0) * kHalfSqrt2;
}

double Graphics2D::toWorldLength(double length) const {
  agg::trans_affine inverse = world_;
  inverse.invert();
  double x1 = length, y1 = length, x0 = 0.0, y0 = 0.0;
  inverse.transform(&x1, &y1);
  inverse.transform(&x0, &y0);
  const double s = length < 0 ? -1.0 : 1.0;
  return s * std::hypot(x1 - x0, y1 - y0) * kHalfSqrt2;
}

void Graphics2D::setFont(const char* name, const uint8_t* data, int32_t length, double height, int32_t rendering,
                         double angle) {
  text_.angle = angle;
  text_.fontHeight = height;
  text_.renderMode = rendering;
  ensureGlyphText();
  GlyphText& gt = *glyphText_;
  GlyphEngine& e = gt.engine;
  const int32_t engineMode = (rendering >= 1 && rendering <= 3) ? rendering : 0;
  const double deviceHeight = rendering == 3 ? height : toDeviceLength(height);
  const double deviceWidth = rendering == 2 ? toDeviceLength(height) * 3.0 * GlyphEngine::lcdOversampling : 0.0;
  if (name != nullptr && e.hasFace() && e.changeStamp() == gt.lastStamp && data == gt.lastData &&
      length == gt.lastLength && engineMode == gt.lastMode && text_.hinting == gt.lastHinting &&
      deviceHeight == gt.lastHeight && deviceWidth == gt.lastWidth && gt.lastName == name)
    return;
  gt.lastStamp = -1;
  const bool loaded = e.loadFont(name, 0, engineMode, data, length);
  e.setHinting(text_.hinting);
  e.setHeight(deviceHeight);
  e.setWidth(deviceWidth);
  if (!loaded) return;
  gt.lastName = name;
  gt.lastData = data;
  gt.lastLength = length;
  gt.lastMode = engineMode;
  gt.lastHinting = text_.hinting;
  gt.lastHeight = deviceHeight;
  gt.lastWidth = deviceWidth;
  gt.lastStamp = e.changeStamp();
}

void Graphics2D::setTextAlignment(int32_t alignX, int32_t alignY) {
  text_.alignH = alignX;
  text_.alignV = alignY;
}

double Graphics2D::textWidth(const char* text) {
  if (text == nullptr || !glyphText_ || !glyphText_->engine.hasFace()) return 0.0;
  ensureGlyphText();
  double w = 0.0;
  uint32_t code = 0;
  const bool lcd = text_.renderMode == 2;
  while (Gui::NextUtf8CodePoint(text, code)) {
    const agg::glyph_cache* glyph = glyphText_->cache.glyph(code);
    if (glyph == nullptr) continue;
    w += lcd ? glyph->advance_x / (3.0 * GlyphEngine::lcdOversampling) : glyph->advance_x;
  }
  return text_.renderMode == 3 ? w : toWorldLength(w);
}

void Graphics2D::drawText(double x, double y, const char* text, bool roundOff, double ddx, double ddy) {
  if (text == nullptr || !glyphText_ || !glyphText_->engine.hasFace()) return;
  ensureGlyphText();
  GlyphText& gt = *glyphText_;
  const int32_t mode = text_.renderMode;

  double dx = 0.0;
  if (text_.alignH == 2)
    dx = -textWidth(text) * 0.5;
  else if (text_.alignH == 1)
    dx = -textWidth(text);

  double ascent = gt.engine.ascender();
  if (const agg::glyph_cache* h = gt.cache.glyph(0x48)) ascent = h->bounds.y2 - h->bounds.y1;
  if (mode != 3) ascent = toWorldLength(ascent);
  double dy = 0.0;
  if (text_.alignV == 2)
    dy = -ascent * 0.5;
  else if (text_.alignV == 1)
    dy = -ascent;
  if (gt.engine.flipY()) dy = -dy;

  double sx = x + dx, sy = y + dy;
  if (roundOff) {
    sx = std::trunc(sx);
    sy = std::trunc(sy);
  }
  double penX = sx + ddx, penY = sy + ddy;

  agg::trans_affine textMatrix;
  if (text_.angle > 0.01) {
    textMatrix *= agg::trans_affine_translation(-x, -y);
    textMatrix *= agg::trans_affine_rotation(text_.angle);
    textMatrix *= agg::trans_affine_translation(x, y);
  }
  if (mode != 3) {
    world_.transform(&penX, &penY);
    if (mode == 2) penX *= 3.0;
  }
  // A pen far outside any surface places nothing (and keeps AGG's integer
  // glyph offsets inside int).
  const auto penUsable = [&] { return std::fabs(penX) < kDeviceLimit * 3.0 && std::fabs(penY) < kDeviceLimit; };

  const agg::rgba8 fill(fillColor_.red, fillColor_.green, fillColor_.blue, fillColor_.alpha);
  uint32_t code = 0;
  while (Gui::NextUtf8CodePoint(text, code)) {
    const agg::glyph_cache* glyph = gt.cache.glyph(code);
    if (glyph == nullptr) continue;
    // Scanline glyphs without coverage (a space) carry empty bounds that
    // AGG's adaptor would overflow when offsetting them: nothing to place.
    const bool blank = glyph->data_type != agg::glyph_data_outline && glyph->bounds.x1 > glyph->bounds.x2;
    if (penUsable() && !blank) {
      gt.cache.init_embedded_adaptors(glyph, penX, penY);
      switch (glyph->data_type) {
        case agg::glyph_data_mono: {
          agg::renderer_scanline_bin_solid<BasePlain> ren(basePlain_);
          ren.color(fill);
          agg::render_scanlines(gt.cache.mono_adaptor(), gt.cache.mono_scanline(), ren);
          break;
        }
        case agg::glyph_data_gray8:
          if (mode == 2) {
            SubpixelTextRenderer ren(rbuf_, subpixelClip_, fillColor_);
            agg::render_scanlines(gt.cache.gray8_adaptor(), gt.cache.gray8_scanline(), ren);
          } else if (fillKind_ == 1) {
            ClampedGradientX func;
            agg::span_gradient<agg::rgba8, GradientInterpolator, ClampedGradientX, GradientRamp> span(
                gradInterp_, func, ramp_, gradD1_, gradD2_);
            if (blendMode_ == kBlendAlpha)
              agg::render_scanlines_aa(gt.cache.gray8_adaptor(), gt.cache.gray8_scanline(), basePlain_, alloc_, span);
            else
              agg::render_scanlines_aa(gt.cache.gray8_adaptor(), gt.cache.gray8_scanline(), baseComp_, alloc_, span);
          } else if (blendMode_ == kBlendAlpha) {
            solidPlain_.color(fill);
            agg::render_scanlines(gt.cache.gray8_adaptor(), gt.cache.gray8_scanline(), solidPlain_);
          } else {
            solidComp_.color(fill);
            agg::render_scanlines(gt.cache.gray8_adaptor(), gt.cache.gray8_scanline(), solidComp_);
          }
          break;
        case agg::glyph_data_outline: {
          resetPath();
          agg::conv_transform<GlyphEngine::path_adaptor_type> placed(gt.cache.path_adaptor(), textMatrix);
          agg::conv_curve<decltype(placed)> flat(placed);
          flat.rewind(0);
          double vx, vy;
          unsigned cmd;
          while (!agg::is_stop(cmd = flat.vertex(&vx, &vy))) {
            if (agg::is_move_to(cmd))
              moveTo(vx, vy);
            else if (agg::is_vertex(cmd))
              lineTo(vx, vy);
            else if (agg::is_end_poly(cmd) && agg::is_closed(cmd))
              closePolygon();
          }
          drawPath(kPathFillAndStroke);
          break;
        }
        default: break;
      }
    }
    penX += mode == 2 ? glyph->advance_x / GlyphEngine::lcdOversampling : glyph->advance_x;
    penY += glyph->advance_y;
  }
}
