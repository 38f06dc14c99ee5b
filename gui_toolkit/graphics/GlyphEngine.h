#pragma once
// Glyphs of TrueType faces held in memory, made for AGG's glyph cache.
//
// One engine per Graphics2D, used by the one thread that draws with it; each
// engine owns its own FreeType library, so engines share nothing. Faces are
// opened from the caller's bytes without a copy (the bytes must outlive the
// engine: the font descriptors keep them for the life of the process) and kept
// in a cache of maxFaces faces, oldest dropped first.
//
// Rendering modes (the value given to loadFont):
//   0  monochrome bitmap       -> monochrome scanlines   (data type 1)
//   1  anti-aliased outline    -> 8-bit scanlines        (data type 2)
//   2  LCD sub-pixel outline   -> 8-bit scanlines at three samples per pixel,
//                                 filtered (data type 2); the caller sizes the
//                                 face 3 x lcdOversampling times wider than tall
//   3  vector outline          -> integer path, 1/64 pixel (data type 3)
//
// The font signature names face, mode, size, hinting, flip and transform; the
// glyph cache keeps one font cache per signature. It is formatted without the
// C locale's help, so a host's decimal comma cannot change it.
#include <agg_conv_contour.h>
#include <agg_conv_curve.h>
#include <agg_conv_transform.h>
#include <agg_font_cache_manager.h>
#include <agg_path_storage_integer.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_bin.h>
#include <agg_scanline_storage_bin.h>
#include <agg_scanline_u.h>
#include <agg_trans_affine.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/LcdScanlineStorage.h"

class GlyphEngine {
 public:
  using GlyphPath = agg::path_storage_integer<int32_t, 6>;
  // Types AGG's font_cache_manager reads back the serialised glyph data with.
  using path_adaptor_type = agg::serialized_integer_path_adaptor<int32_t, 6>;
  using gray8_adaptor_type = agg::serialized_scanlines_adaptor_aa<agg::int8u>;
  using mono_adaptor_type = agg::serialized_scanlines_adaptor_bin;

  explicit GlyphEngine(uint32_t maxFaces);
  ~GlyphEngine();
  GlyphEngine(const GlyphEngine&) = delete;
  GlyphEngine& operator=(const GlyphEngine&) = delete;

  bool loadFont(const char* name, uint32_t faceIndex, int32_t rendering, const uint8_t* data, int32_t length);
  bool setHeight(double pixels);
  bool setWidth(double pixels);
  void setHinting(int32_t mode);
  void setFlipY(bool flip);
  double ascender() const;
  bool prepareGlyph(uint32_t code);
  void writeGlyphTo(uint8_t* data) const;
  bool addKerning(uint32_t first, uint32_t second, double* x, double* y) const;
  bool decomposeOutline(const FT_Outline& outline, bool flipY, const agg::trans_affine& mtx, GlyphPath& path) const;

  int32_t changeStamp() const { return changeStamp_; }
  const char* fontSignature() const { return signature_.c_str(); }
  uint32_t glyphIndex() const { return glyphIndex_; }
  uint32_t dataSize() const { return dataSize_; }
  uint32_t dataType() const { return dataType_; }
  const agg::rect_i& bounds() const { return bounds_; }
  double advanceX() const { return advanceX_; }
  double advanceY() const { return advanceY_; }

  bool hasFace() const { return currentFace_ != nullptr; }
  const char* currentName() const { return currentName_; }
  uint32_t faceCount() const { return uint32_t(faces_.size()); }
  int32_t lastError() const { return lastError_; }
  int32_t height() const { return height_; }
  int32_t width() const { return width_; }
  int32_t hinting() const { return hinting_; }
  bool flipY() const { return flipY_; }
  int32_t rendering() const { return rendering_; }
  // Glyphs made so far (the glyph cache asks only for glyphs it lacks).
  uint64_t preparedGlyphs() const { return preparedGlyphs_; }

  static constexpr double lcdOversampling = 5.0;
  static constexpr double contourWidth = 0.0;
  static constexpr double extraAdvance = 0.0;
  static constexpr double widthDivisor = 1.0;

  // The interface AGG's font_cache_manager calls.
  int change_stamp() const { return changeStamp_; }
  const char* font_signature() const { return fontSignature(); }
  bool prepare_glyph(unsigned code) { return prepareGlyph(code); }
  unsigned glyph_index() const { return glyphIndex_; }
  unsigned data_size() const { return dataSize_; }
  agg::glyph_data_type data_type() const { return agg::glyph_data_type(dataType_); }
  double advance_x() const { return advanceX_; }
  double advance_y() const { return advanceY_; }
  void write_glyph_to(agg::int8u* data) const { writeGlyphTo(data); }
  bool add_kerning(unsigned first, unsigned second, double* x, double* y) { return addKerning(first, second, x, y); }

 private:
  struct CachedFace {
    FT_Face face;
    std::string name;
  };
  void updateSignature();
  void resize();
  bool prepareScanlines(FT_GlyphSlot slot);

  int32_t changeStamp_ = 0;
  int32_t lastError_ = 0;
  const char* currentName_ = nullptr;
  uint32_t faceIndex_ = 0;
  uint32_t charMap_ = 0;
  std::string signature_;
  int32_t height_ = 0;
  int32_t width_ = 0;
  int32_t hinting_ = 2;
  bool flipY_ = false;
  bool libraryReady_ = false;
  FT_Library library_ = nullptr;
  std::vector<CachedFace> faces_;
  uint32_t maxFaces_;
  FT_Face currentFace_ = nullptr;
  int32_t resolution_ = 0;
  int32_t rendering_ = 2;
  uint64_t preparedGlyphs_ = 0;
  uint32_t glyphIndex_ = 0;
  uint32_t dataSize_ = 0;
  uint32_t dataType_ = 0;
  agg::rect_i bounds_{1, 1, 0, 0};
  double advanceX_ = 0.0;
  double advanceY_ = 0.0;
  agg::trans_affine glyphTransform_;

  GlyphPath path_;
  // Outline pipeline: path -> A -> curves -> contour -> B.
  agg::trans_affine pre_;
  agg::trans_affine post_;
  agg::conv_transform<GlyphPath> transformed_{path_, pre_};
  agg::conv_curve<agg::conv_transform<GlyphPath>> curves_{transformed_};
  agg::conv_contour<agg::conv_curve<agg::conv_transform<GlyphPath>>> contour_{curves_};
  agg::conv_transform<decltype(contour_)> contourOut_{contour_, post_};

  agg::scanline_u8 scanlineAA_;
  agg::scanline_bin scanlineBin_;
  LcdScanlineStorage storageAA_;
  agg::scanline_storage_bin storageBin_;
  agg::rasterizer_scanline_aa<> rasterizer_;
};
