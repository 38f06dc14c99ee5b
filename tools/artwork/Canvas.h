#pragma once
// A premultiplied RGBA surface with its own Graphics2D, written out as a PNG
// file: what zov_artwork and zov_sheets draw on.
#include <cstdint>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/PngEncoder.h"

namespace ZovArtwork {

struct Canvas {
  uint32_t width, height;
  std::vector<uint8_t> pixels;  // transparent at first
  Graphics2D g;
  Canvas(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t(w) * h * 4, 0) {
    g.attach(pixels.data(), w, h, int32_t(w * 4));
  }
  bool save(const std::string& path) const {
    return Gui::SavePngPremultiplied(path, pixels.data(), width, height, int32_t(width * 4));
  }
};

}  // namespace ZovArtwork
