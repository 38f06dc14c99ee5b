/*
 * Turns PNG bytes into premultiplied BGRA pixels. DecodePng puts the caller's stream into a
 * DecodeJob and hands it to libpng, which pulls its input through ReadCallback while RunDecode
 * sets up the conversions and fills the pixel buffer. A short read or a libpng error jumps back to
 * the setjmp in RunDecode, after which DecodePng frees the buffer. Only a complete decode is
 * premultiplied and moved into the image.
 */
#include "gui_toolkit/graphics/PngDecoder.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

#include "gui_toolkit/graphics/ResourceArchive.h"

namespace Gui {

// The sum is taken in 64 bits: position 10 plus size 0xFFFFFFFF would wrap to 9 in 32 bits and
// pass. A refused read leaves the position where it was.
bool PNGMemoryStream::read(uint8_t* destination, uint32_t size) {
  if (data_ == nullptr || uint64_t(position_) + size > size_) return false;
  std::memcpy(destination, data_ + position_, size);
  position_ += size;
  return true;
}

PNGNewResourceStream::~PNGNewResourceStream() {
  if (item_ != nullptr) ResourceArchive::release(item_);
}

// The new item is found before the old one is released, so a failed open leaves the stream on its
// previous item and position.
bool PNGNewResourceStream::open(const char* itemName) {
  uint32_t length = 0;
  void* item = ResourceArchive::find(itemName, length);
  if (item == nullptr || length == 0) {
    if (item != nullptr) ResourceArchive::release(item);
    return false;
  }
  if (item_ != nullptr) ResourceArchive::release(item_);
  item_ = item;
  data_ = static_cast<const uint8_t*>(item);
  size_ = length;
  position_ = 0;
  return true;
}

PNGFileStream::~PNGFileStream() {
  if (file_ != nullptr) std::fclose(file_);
}

// Closes the old file first, so after a failed open there is no file and reads return false.
bool PNGFileStream::open(const char* path) {
  if (file_ != nullptr) std::fclose(file_);
  file_ = path ? std::fopen(path, "rb") : nullptr;
  return file_ != nullptr;
}

bool PNGFileStream::read(uint8_t* destination, uint32_t size) {
  return file_ != nullptr && std::fread(destination, 1, size, file_) == size;
}

void PremultiplyBgra(uint8_t* p, uint64_t pixelCount) {
  for (uint64_t i = 0; i < pixelCount; ++i, p += 4) {
    const uint32_t a = p[3];
    if (a == 0) {
      p[0] = p[1] = p[2] = 0;
    } else {
      // Colour 200 with alpha 128 gives 25600 >> 8 = 100; 255 with alpha 255 gives 65025 >> 8 =
      // 254.
      p[0] = uint8_t((p[0] * a) >> 8);
      p[1] = uint8_t((p[1] * a) >> 8);
      p[2] = uint8_t((p[2] * a) >> 8);
    }
  }
}

namespace {

// Everything the libpng side touches lives in this plain record, so that the
// long jump of an error skips no destructor and loses no allocation.
struct DecodeJob {
  IPngStream* stream;
  uint8_t* pixels;  // malloc'd; freed by the caller on failure
  uint32_t width;
  uint32_t height;
};

void ReadCallback(png_structp png, png_bytep data, png_size_t length) {
  auto* job = static_cast<DecodeJob*>(png_get_io_ptr(png));
  if (job == nullptr || length > 0xFFFFFFFFu || !job->stream->read(data, uint32_t(length)))
    png_error(png, "short read");
}

// libpng's messages have no reader in a plug-in: errors end the decode
// silently, warnings are ignored.
void ErrorCallback(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void WarningCallback(png_structp, png_const_charp) {}

// Runs the libpng calls under the recovery point. Plain C-style on purpose.
bool RunDecode(png_structp png, png_infop info, DecodeJob* job) {
  // An error in any libpng call below resumes here. The job lives in the caller's frame, so a
  // pixels pointer stored before the jump can still be freed there.
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, job, ReadCallback);
  png_set_user_limits(png, kMaxPngDimension, kMaxPngDimension);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  // The product needs 64 bits. 16384 x 2048 is exactly the pixel limit and passes; one more row is
  // refused.
  if (width == 0 || height == 0 || width > kMaxPngDimension || height > kMaxPngDimension ||
      uint64_t(width) * height > kMaxPngPixels)
    return false;

  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_expand(png);
  else if ((colorType & PNG_COLOR_MASK_ALPHA) == 0)
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  if (bitDepth == 16) {
    png_set_swap(png);
    png_set_strip_16(png);
  }
  if (bitDepth < 8) png_set_packing(png);
  png_set_bgr(png);
  const int passes = png_set_interlace_handling(png);
  // Must follow the transformation calls: the row size, channels and depth tested next then
  // describe the converted rows.
  png_read_update_info(png, info);

  const uint64_t stride = uint64_t(width) * 4;
  if (png_get_rowbytes(png, info) != stride || png_get_channels(png, info) != 4 || png_get_bit_depth(png, info) != 8)
    return false;
  // Stored in the job at once, because png_read_row may jump out before this function returns.
  job->pixels = static_cast<uint8_t*>(std::calloc(size_t(stride * height), 1));
  if (job->pixels == nullptr) return false;
  job->width = width;
  job->height = height;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, job->pixels + y * stride, nullptr);
  // Reads on to the end of the PNG, so a stream cut off after the last row still fails.
  png_read_end(png, nullptr);
  return true;
}

}  // namespace

bool DecodePng(IPngStream* stream, PngImage& image) {
  if (stream == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, ErrorCallback, WarningCallback);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  DecodeJob job{stream, nullptr, 0, 0};
  const bool ok = RunDecode(png, info, &job);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    std::free(job.pixels);
    return false;
  }
  PremultiplyBgra(job.pixels, uint64_t(job.width) * job.height);
  image.width = job.width;
  image.height = job.height;
  image.pixels.reset(job.pixels);
  return true;
}

}  // namespace Gui
