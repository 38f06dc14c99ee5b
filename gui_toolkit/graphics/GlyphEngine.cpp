/*
 * Turns characters of FreeType faces into serialised glyph data that AGG's font cache stores and
 * draws. A caller selects a face with loadFont, sets its size, and the cache then calls
 * prepareGlyph for a glyph it lacks, followed by writeGlyphTo with a buffer of the reported size.
 * Outlines pass through decomposeOutline into an integer path, which is either kept as it is or
 * rasterised to scanlines; monochrome glyphs come from FreeType's own bitmap. Setters rebuild the
 * signature and raise the change stamp, which is how the cache learns that its glyphs belong to
 * other settings.
 */
#include "gui_toolkit/graphics/GlyphEngine.h"

#include <agg_renderer_scanline.h>
#include FT_OUTLINE_H

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// 26.6 fixed point of a pixel size, truncated toward zero; sizes beyond the
// 32-bit range are clamped rather than overflowing.
int32_t ToFixed26(double pixels) {
  const double v = pixels * 64.0;
  // The negated test also catches NaN, which becomes 0; converting NaN or an out-of-range double
  // to int32_t would be undefined. In range, 12.5 pixels give 800.
  if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483647.0) return INT32_MAX;
  return int32_t(v);
}

// printf's %f, but always with a decimal point whatever the locale.
void AppendFixed6(std::string& out, double v) {
  char buffer[64];
  // std::to_chars ignores the locale and writes no terminator, so the returned end pointer bounds
  // the append; 1.0 becomes 1.000000.
  auto r = std::to_chars(buffer, buffer + sizeof(buffer), v, std::chars_format::fixed, 6);
  out.append(buffer, r.ptr);
}

struct Vec {
  FT_Pos x, y;
};

}  // namespace

// At least one face is allowed, because with a limit of 0 loadFont would try to drop the front of
// an empty vector.
GlyphEngine::GlyphEngine(uint32_t maxFaces) : maxFaces_(maxFaces > 0 ? maxFaces : 1) {
  lastError_ = FT_Init_FreeType(&library_);
  libraryReady_ = lastError_ == 0;
  rasterizer_.filling_rule(agg::fill_non_zero);
  rasterizer_.auto_close(true);
  // The contour's direction is given by the sign of its width, chosen per glyph in
  // prepareScanlines, so AGG must not work it out again.
  contour_.auto_detect_orientation(false);
  curves_.approximation_scale(4.0);
}

GlyphEngine::~GlyphEngine() {
  // Faces go before the library: FT_Done_FreeType destroys the faces it still owns, and releasing
  // one after that would touch freed memory.
  for (CachedFace& f : faces_) FT_Done_Face(f.face);
  faces_.clear();
  if (libraryReady_) FT_Done_FreeType(library_);
}

// Selects a face, opening it when its name is not cached yet. Neither route sets a pixel size, so
// setHeight and setWidth have to follow before glyphs are made. A false return for a null name or
// an unready library leaves the current face as it was; a failed open clears it.
bool GlyphEngine::loadFont(const char* name, uint32_t faceIndex, int32_t rendering, const uint8_t* data,
                           int32_t length) {
  if (!libraryReady_ || name == nullptr) return false;
  lastError_ = 0;
  for (CachedFace& f : faces_) {
    if (f.name == name) {
      currentFace_ = f.face;
      currentName_ = f.name.c_str();
      rendering_ = rendering;
      updateSignature();
      return true;
    }
  }
  // The front is the face opened longest ago, not the one used least recently, since a cache hit
  // does not reorder the vector. Room is made before the new face is opened, so a failed open
  // still costs the old one.
  if (faces_.size() >= maxFaces_) {
    FT_Done_Face(faces_.front().face);
    faces_.erase(faces_.begin());
  }
  FT_Face face = nullptr;
  // Without bytes the name doubles as a file path for FreeType.
  if (data != nullptr && length > 0)
    lastError_ = FT_New_Memory_Face(library_, data, length, FT_Long(faceIndex), &face);
  else
    lastError_ = FT_New_Face(library_, name, FT_Long(faceIndex), &face);
  if (lastError_ != 0) {
    // The face just dropped may have been the current one, and the erase moved the name strings,
    // so both pointers are cleared rather than left dangling.
    currentFace_ = nullptr;
    currentName_ = nullptr;
    return false;
  }
  faceIndex_ = faceIndex;
  faces_.push_back({face, name});
  // The names live in the vector's elements; re-point after it moved.
  currentFace_ = face;
  currentName_ = faces_.back().name.c_str();
  rendering_ = rendering;
  updateSignature();
  return true;
}

// FreeType takes whole pixels here, so the fraction of the 26.6 size is cut: 800 (12.5 pixels)
// asks for 12. A width of 0 makes FreeType use the height for both.
void GlyphEngine::resize() {
  FT_Set_Pixel_Sizes(currentFace_, FT_UInt(uint32_t(width_) >> 6), FT_UInt(uint32_t(height_) >> 6));
}

bool GlyphEngine::setHeight(double pixels) {
  // Stored even when no face is selected and false is returned, so that a later setWidth on a
  // loaded face applies this height too.
  height_ = ToFixed26(pixels);
  if (currentFace_ == nullptr) return false;
  resize();
  updateSignature();
  return true;
}

bool GlyphEngine::setWidth(double pixels) {
  width_ = ToFixed26(pixels);
  if (currentFace_ == nullptr) return false;
  resize();
  updateSignature();
  return true;
}

void GlyphEngine::setHinting(int32_t mode) {
  hinting_ = mode;
  updateSignature();
}

void GlyphEngine::setFlipY(bool flip) {
  flipY_ = flip;
  updateSignature();
}

// Has to run after a change to a field it prints; otherwise AGG would go on serving glyphs made
// with the old settings. The name is kept out of the fixed buffer, so its length does not matter.
void GlyphEngine::updateSignature() {
  if (currentFace_ == nullptr || currentName_ == nullptr) return;
  char head[160];
  std::snprintf(head, sizeof(head), ",%u,%d,%d,%d:%dx%d,%d,%d", charMap_, int(faceIndex_), int(rendering_),
                int(resolution_), int(height_), int(width_), int(hinting_), flipY_ ? 1 : 0);
  std::string s = currentName_;
  s += head;
  double m[6];
  glyphTransform_.store_to(m);
  char word[16];
  for (double v : m) {
    // Matrix entries are written as 16.16 fixed point in hex, which needs no decimal sign: 1.0
    // gives 00010000 and -1.0 gives FFFF0000.
    std::snprintf(word, sizeof(word), ",%08X", unsigned(int(v * 65536.0)));
    s += word;
  }
  for (double v : {contourWidth, extraAdvance, widthDivisor}) {
    s += ',';
    AppendFixed6(s, v);
  }
  signature_ = std::move(s);
  // AGG compares this number with the one it saw last and looks up the signature again when they
  // differ.
  ++changeStamp_;
}

double GlyphEngine::ascender() const {
  if (currentFace_ == nullptr || currentFace_->height == 0) return 0.0;
  // The font-unit ratio of ascender to line height, applied to the set height: ascender 1900, line
  // height 2400 and 12 pixels give 9.5. A line height of 0 was turned away above, as it would
  // divide by zero.
  return double(currentFace_->ascender) * (double(height_) / 64.0) / double(currentFace_->height);
}

// Walks the outline as FreeType's own decomposition does, and appends to path without clearing it.
// A malformed contour returns false and leaves what was already written in path, so callers empty
// the path first.
bool GlyphEngine::decomposeOutline(const FT_Outline& outline, bool flipY, const agg::trans_affine& mtx,
                                   GlyphPath& path) const {
  // The matrix works in pixels, so a point goes from 26.6 to pixels and back: 96 becomes 1.5 and
  // then 96 again. The flip comes before the matrix.
  auto put = [&](Vec v, auto emit) {
    double x = double(v.x) / 64.0;
    double y = double(v.y) / 64.0;
    if (flipY) y = -y;
    mtx.transform(&x, &y);
    emit(int32_t(x * 64.0 + 0.5), int32_t(y * 64.0 + 0.5));
  };
  auto moveTo = [&](Vec v) { put(v, [&](int32_t x, int32_t y) { path.move_to(x, y); }); };
  auto lineTo = [&](Vec v) { put(v, [&](int32_t x, int32_t y) { path.line_to(x, y); }); };
  auto conicTo = [&](Vec c, Vec to) {
    int32_t cx = 0, cy = 0;
    put(c, [&](int32_t x, int32_t y) { cx = x, cy = y; });
    put(to, [&](int32_t x, int32_t y) { path.curve3(cx, cy, x, y); });
  };
  auto cubicTo = [&](Vec c1, Vec c2, Vec to) {
    int32_t c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    put(c1, [&](int32_t x, int32_t y) { c1x = x, c1y = y; });
    put(c2, [&](int32_t x, int32_t y) { c2x = x, c2y = y; });
    put(to, [&](int32_t x, int32_t y) { path.curve4(c1x, c1y, c2x, c2y, x, y); });
  };
  // TrueType leaves out the on-curve point between two neighbouring conic controls; it is their
  // midpoint.
  auto mid = [](Vec a, Vec b) { return Vec{(a.x + b.x) / 2, (a.y + b.y) / 2}; };

  const int contours = outline.n_contours;
  const int points = outline.n_points;
  int first = 0;
  for (int n = 0; n < contours; ++n) {
    const int last = int(outline.contours[n]);
    // Contour ends must rise and stay inside the point array. This is checked before a point of
    // the contour is read.
    if (last < first || last >= points) return false;
    int limit = last;
    Vec start{outline.points[first].x, outline.points[first].y};
    const Vec lastPoint{outline.points[last].x, outline.points[last].y};
    int tag = FT_CURVE_TAG(outline.tags[first]);
    if (tag == FT_CURVE_TAG_CUBIC) return false;
    int point = first;
    // A contour may open on a conic control. If its last point is on the curve, that point becomes
    // the start and is taken out of the walk; otherwise the start is the midpoint of both, so
    // (0,0) and (64,0) start at (32,0).
    if (tag == FT_CURVE_TAG_CONIC) {
      if (FT_CURVE_TAG(outline.tags[last]) == FT_CURVE_TAG_ON) {
        start = lastPoint;
        --limit;
      } else {
        start = mid(start, lastPoint);
      }
      --point;  // the first point is a control point: walk it below
    }
    moveTo(start);
    bool closed = false;
    while (point < limit && !closed) {
      ++point;
      Vec v{outline.points[point].x, outline.points[point].y};
      tag = FT_CURVE_TAG(outline.tags[point]);
      if (tag == FT_CURVE_TAG_ON) {
        lineTo(v);
      } else if (tag == FT_CURVE_TAG_CONIC) {
        // For a run of controls a, b and then a point p, this emits a curve with control a to the
        // midpoint of a and b, then one with control b to p.
        Vec control = v;
        for (;;) {
          // The contour ended on a control, so the last curve runs back to the start and no
          // closing line is needed.
          if (point >= limit) {
            conicTo(control, start);
            closed = true;
            break;
          }
          ++point;
          const Vec next{outline.points[point].x, outline.points[point].y};
          tag = FT_CURVE_TAG(outline.tags[point]);
          if (tag == FT_CURVE_TAG_ON) {
            conicTo(control, next);
            break;
          }
          if (tag != FT_CURVE_TAG_CONIC) return false;
          conicTo(control, mid(control, next));
          control = next;
        }
      } else {
        // Cubic controls come in pairs; a single one makes the outline invalid.
        if (point + 1 > limit || FT_CURVE_TAG(outline.tags[point + 1]) != FT_CURVE_TAG_CUBIC) return false;
        const Vec c1 = v;
        const Vec c2{outline.points[point + 1].x, outline.points[point + 1].y};
        point += 2;
        if (point <= limit) {
          cubicTo(c1, c2, Vec{outline.points[point].x, outline.points[point].y});
        } else {
          cubicTo(c1, c2, start);
          closed = true;
        }
      }
    }
    if (!closed) lineTo(start);  // FreeType's walk closes with a line
    path.close_polygon();
    first = last + 1;
  }
  return true;
}

bool GlyphEngine::prepareScanlines(FT_GlyphSlot slot) {
  rasterizer_.reset();
  path_.remove_all();
  decomposeOutline(slot->outline, flipY_, glyphTransform_, path_);

  double w = -contourWidth;
  // The sign decides whether the contour grows or shrinks the shape. Reverse fill and a y flip
  // each turn the winding round, so together they cancel out.
  if (((slot->outline.flags & FT_OUTLINE_REVERSE_FILL) != 0) != flipY_) w = contourWidth;
  double xScale = 1.0 / widthDivisor;
  double extra = extraAdvance;
  const bool lcd = rendering_ == 2;
  if (lcd) {
    w *= 3.0;
    extra = extraAdvance * 3.0 * lcdOversampling;
    // A 12 pixel face set 180 pixels wide shrinks by 5 to 36 units, which is three samples for
    // each of 12 pixels.
    xScale = 1.0 / (lcdOversampling * widthDivisor);
  }
  storageAA_.setFilter(lcd);
  const bool contourOn = std::fabs(w) > 0.0625;

  // The converters refer to these matrices and read vertices when add_path pulls them, so matrices
  // and contour width must be set before that call.
  pre_.reset();
  post_.reset();
  pre_ *= agg::trans_affine_scaling(xScale, 1.0);
  if (contourOn) {
    contour_.width(w);
    // Stretching y by 100 before the contour and shrinking it afterwards reduces the vertical
    // offset to a hundredth, so the weight changes almost purely sideways.
    pre_ *= agg::trans_affine_scaling(1.0, 100.0);
    post_ *= agg::trans_affine_scaling(1.0, 0.01);
    rasterizer_.add_path(contourOut_);
  } else {
    rasterizer_.add_path(curves_);
  }

  storageAA_.prepare();
  agg::render_scanlines(rasterizer_, scanlineAA_, storageAA_);
  bounds_ = agg::rect_i(storageAA_.min_x(), storageAA_.min_y(), storageAA_.max_x() + 1, storageAA_.max_y() + 1);
  dataSize_ = storageAA_.byte_size();
  dataType_ = agg::glyph_data_gray8;
  // The two advances use different fixed point: the linear one is 16.16 and unhinted, the other
  // 26.6.
  advanceX_ = (lcd ? double(slot->linearHoriAdvance) / 65536.0 : double(slot->advance.x) / 64.0) + extra;
  advanceY_ = double(slot->advance.y) / 64.0;
  glyphTransform_.transform(&advanceX_, &advanceY_);
  return true;
}

// Makes one glyph and leaves its size, type, bounds and advance in the members for the cache to
// read. After a false return those members may still describe an earlier glyph.
bool GlyphEngine::prepareGlyph(uint32_t code) {
  if (currentFace_ == nullptr) return false;
  ++preparedGlyphs_;
  glyphIndex_ = FT_Get_Char_Index(currentFace_, code);
  const FT_Int32 flags = hinting_ == 1 ? FT_LOAD_DEFAULT : hinting_ == 2 ? FT_LOAD_FORCE_AUTOHINT : FT_LOAD_NO_HINTING;
  lastError_ = FT_Load_Glyph(currentFace_, glyphIndex_, flags);
  if (lastError_ != 0) return false;
  FT_GlyphSlot slot = currentFace_->glyph;

  switch (rendering_) {
    case 0: {
      lastError_ = FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
      if (lastError_ != 0) return false;
      const FT_Bitmap& bm = slot->bitmap;
      // Emptied before the size test, so a blank glyph such as a space yields no scanlines but
      // keeps its advance.
      storageBin_.prepare();
      if (bm.rows > 0 && bm.width > 0 && bm.buffer != nullptr) {
        scanlineBin_.reset(slot->bitmap_left, slot->bitmap_left + int(bm.width) + 1);
        const int pitch = bm.pitch < 0 ? -bm.pitch : bm.pitch;
        for (unsigned r = 0; r < bm.rows; ++r) {
          // A negative pitch means the bottom row comes first in memory: of 10 rows, the top one
          // is then memory row 9.
          const unsigned memRow = bm.pitch < 0 ? bm.rows - 1 - r : r;
          const uint8_t* row = bm.buffer + size_t(memRow) * size_t(pitch);
          scanlineBin_.reset_spans();
          // The leftmost pixel is the highest bit of a byte: column 10 is byte 1, mask 0x20.
          for (unsigned col = 0; col < bm.width; ++col)
            if (row[col >> 3] & (0x80 >> (col & 7))) scanlineBin_.add_cell(slot->bitmap_left + int(col), 0xFF);
          if (scanlineBin_.num_spans() == 0) continue;
          // With bitmap_top 9 the top row is y 8 when y grows upwards, and y -9 when flipped.
          const int y = flipY_ ? int(r) - slot->bitmap_top : slot->bitmap_top - 1 - int(r);
          scanlineBin_.finalize(y);
          storageBin_.render(scanlineBin_);
        }
      }
      bounds_ = agg::rect_i(storageBin_.min_x(), storageBin_.min_y(), storageBin_.max_x() + 1, storageBin_.max_y() + 1);
      dataSize_ = storageBin_.byte_size();
      dataType_ = agg::glyph_data_mono;
      advanceX_ = double(slot->advance.x) / 64.0;
      advanceY_ = double(slot->advance.y) / 64.0;
      return true;
    }
    case 1:
    case 2: return prepareScanlines(slot);
    case 3: {
      path_.remove_all();
      if (!decomposeOutline(slot->outline, flipY_, glyphTransform_, path_)) return false;
      const agg::rect_d r = path_.bounding_rect();
      // Rounded outwards so the box covers partly touched pixels: 1.2..3.1 becomes 1..4.
      bounds_ = agg::rect_i(int(std::floor(r.x1)), int(std::floor(r.y1)), int(std::ceil(r.x2)), int(std::ceil(r.y2)));
      dataSize_ = path_.byte_size();
      dataType_ = agg::glyph_data_outline;
      advanceX_ = double(slot->advance.x) / 64.0;
      advanceY_ = double(slot->advance.y) / 64.0;
      glyphTransform_.transform(&advanceX_, &advanceY_);
      return true;
    }
    default: return false;
  }
}

// Serialises the storage filled by the latest successful prepareGlyph, so it must run before the
// next one. The buffer has to hold dataSize() bytes.
void GlyphEngine::writeGlyphTo(uint8_t* data) const {
  if (data == nullptr || dataSize_ == 0) return;
  switch (dataType_) {
    case agg::glyph_data_mono: storageBin_.serialize(data); break;
    case agg::glyph_data_gray8: storageAA_.serialize(data); break;
    case agg::glyph_data_outline: path_.serialize(data); break;
    default: break;
  }
}

// Takes glyph indices, not characters. The distance is added to x and y, so the caller's pen
// position must already be set; on false both stay unchanged.
bool GlyphEngine::addKerning(uint32_t first, uint32_t second, double* x, double* y) const {
  if (currentFace_ == nullptr || first == 0 || second == 0 || !FT_HAS_KERNING(currentFace_)) return false;
  FT_Vector delta;
  if (FT_Get_Kerning(currentFace_, first, second, FT_KERNING_DEFAULT, &delta) != 0) return false;
  *x += double(delta.x) / 64.0;
  *y += double(delta.y) / 64.0;
  return true;
}
