#pragma once
// Writes PNG files for the build-time tools and for pictures meant for a person
// (test sheets). Deterministic: the same pixels give the same bytes (no time
// chunk, fixed compression settings). Not used by the plug-in at run time.
#include <cstdint>
#include <string>
#include <vector>

namespace Gui {

// Encodes premultiplied BGRA pixels (stride in bytes) as an 8-bit RGBA PNG
// with straight alpha.
bool EncodePngPremultiplied(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t stride,
                            std::vector<uint8_t>& png);

// Encodes rows that are already in PNG byte order for the given colour type
// and bit depth (libpng's PNG_COLOR_TYPE_* values); optional palette (RGB
// triples) and transparency bytes; interlaced with Adam7 when asked. Tests use
// it to make every kind of input the decoder must take.
struct PngRawImage {
  uint32_t width = 0;
  uint32_t height = 0;
  int colorType = 6;
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<uint8_t> rows;  // height rows of packed PNG bytes, no filter byte
  std::vector<uint8_t> palette;
  std::vector<uint8_t> transparency;
};
bool EncodePngRaw(const PngRawImage& image, std::vector<uint8_t>& png);

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// EncodePngPremultiplied written to a file; false when either step fails.
bool SavePngPremultiplied(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
                          int32_t stride);
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace Gui
