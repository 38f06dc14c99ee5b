/*
 * Builds PNG bytes in a vector and moves byte vectors to and from files. EncodePngPremultiplied
 * turns premultiplied BGRA into straight RGBA rows for EncodePngRaw, which checks the row layout
 * and starts RunEncode; libpng then delivers its output piece by piece to WriteCallback, which
 * appends it. A libpng error jumps back to the setjmp in RunEncode and comes out as false.
 */
#include "gui_toolkit/graphics/PngEncoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace Gui {

namespace {

struct EncodeJob {
  std::vector<uint8_t>* out;
  const PngRawImage* image;
};

void WriteCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<EncodeJob*>(png_get_io_ptr(png));
  job->out->insert(job->out->end(), data, data + length);
}
void FlushCallback(png_structp) {}
void ErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningCallback(png_structp, png_const_charp) {}

bool RunEncode(png_structp png, png_infop info, EncodeJob* job) {
  // This frame holds no object with a destructor, so the jump skips no cleanup; EncodePngRaw
  // destroys the libpng structures on success and failure alike.
  if (setjmp(png_jmpbuf(png))) return false;
  const PngRawImage& s = *job->image;
  png_set_write_fn(png, job, WriteCallback, FlushCallback);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, s.width, s.height, s.bitDepth, s.colorType,
               s.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Palette and transparency must be set before png_write_info, which writes them out. 768 palette
  // bytes make 256 colours.
  if (!s.palette.empty())
    png_set_PLTE(png, info, reinterpret_cast<png_const_colorp>(s.palette.data()), int(s.palette.size() / 3));
  if (!s.transparency.empty()) png_set_tRNS(png, info, s.transparency.data(), int(s.transparency.size()), nullptr);
  png_write_info(png, info);
  // EncodePngRaw has made sure that the height is not 0 and divides the byte count: 40 bytes in 10
  // rows give 4 per row.
  const size_t rowBytes = s.rows.size() / s.height;
  const int passes = png_set_interlace_handling(png);
  // Adam7 takes 7 passes, otherwise there is 1. Full rows go in on every pass, and libpng picks
  // the pixels that belong to it.
  for (int pass = 0; pass < passes; ++pass)
    for (uint32_t y = 0; y < s.height; ++y) png_write_row(png, s.rows.data() + y * rowBytes);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool EncodePngRaw(const PngRawImage& image, std::vector<uint8_t>& png) {
  if (image.width == 0 || image.height == 0 || image.rows.size() % image.height != 0) return false;
  png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
  if (p == nullptr) return false;
  png_infop info = png_create_info_struct(p);
  if (info == nullptr) {
    png_destroy_write_struct(&p, nullptr);
    return false;
  }
  // The failures above leave the caller's vector unchanged; a libpng error after this point can
  // leave part of a PNG in it.
  png.clear();
  EncodeJob job{&png, &image};
  const bool ok = RunEncode(p, info, &job);
  png_destroy_write_struct(&p, &info);
  return ok;
}

bool EncodePngPremultiplied(const uint8_t* pixels, uint32_t width, uint32_t height, int32_t stride,
                            std::vector<uint8_t>& png) {
  PngRawImage image;
  image.width = width;
  image.height = height;
  image.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  image.bitDepth = 8;
  image.rows.resize(size_t(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    // The offset is signed, so a negative stride walks upwards from pixels, which points at the
    // top row of the picture.
    const uint8_t* src = pixels + int64_t(y) * stride;
    uint8_t* dst = image.rows.data() + size_t(y) * width * 4;
    for (uint32_t x = 0; x < width; ++x, src += 4, dst += 4) {
      const uint32_t a = src[3];
      auto straight = [a](uint32_t c) -> uint8_t {
        if (a == 0) return 0;
        // Adding a / 2 rounds to nearest: colour 100 with alpha 128 gives 25564 / 128 = 199. A
        // colour above its alpha, such as 200 with alpha 100, would give 510 and is held at 255.
        const uint32_t v = (c * 255 + a / 2) / a;
        return uint8_t(v > 255 ? 255 : v);
      };
      dst[0] = straight(src[2]);
      dst[1] = straight(src[1]);
      dst[2] = straight(src[0]);
      dst[3] = uint8_t(a);
    }
  }
  return EncodePngRaw(image, png);
}

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the expression so that it also happens after a short write. Its
  // result counts because buffered bytes may fail to reach the file only then.
  return std::fclose(f) == 0 && ok;
}

bool SavePngPremultiplied(const std::string& path, const uint8_t* pixels, uint32_t width, uint32_t height,
                          int32_t stride) {
  std::vector<uint8_t> png;
  return EncodePngPremultiplied(pixels, width, height, stride, png) && WriteFileBytes(path, png);
}

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bytes.clear();
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  // fread returns 0 both at the end of the file and on an error; ferror tells them apart. After an
  // error, bytes keeps what was read so far.
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace Gui
