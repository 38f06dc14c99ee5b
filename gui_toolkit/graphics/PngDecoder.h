#pragma once
// PNG input: streams that deliver PNG bytes and the decoder that turns them
// into premultiplied 32-bit pixels (memory order blue, green, red, alpha; row 0
// first; stride 4 x width), the layout every bitmap of the toolkit holds.
//
// PNG data is hostile input: dimensions are limited, the row size libpng
// reports is checked against the buffer, a stream that cannot serve a read in
// full ends the decode as an error, and a failed decode yields no image at all
// (never a partly decoded or partly premultiplied one). libpng reports errors
// by a long jump; it lands in a function that holds no C++ object with a
// destructor.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace Gui {

class IPngStream {
 public:
  virtual ~IPngStream() = default;
  // Copies exactly size bytes into destination; false (nothing promised about
  // destination) when the stream cannot deliver that many.
  virtual bool read(uint8_t* destination, uint32_t size) = 0;
};

// Bytes in memory, not owned.
class PNGMemoryStream : public IPngStream {
 public:
  PNGMemoryStream() = default;
  PNGMemoryStream(const void* data, uint32_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  bool read(uint8_t* destination, uint32_t size) override;

 protected:
  const uint8_t* data_ = nullptr;
  uint32_t position_ = 0;
  uint32_t size_ = 0;
};

// An item of the open resource pack; hands the item back when destroyed.
class PNGNewResourceStream : public PNGMemoryStream {
 public:
  PNGNewResourceStream() = default;
  ~PNGNewResourceStream() override;
  PNGNewResourceStream(const PNGNewResourceStream&) = delete;
  PNGNewResourceStream& operator=(const PNGNewResourceStream&) = delete;
  // True when the open pack holds the item with a non-zero size.
  bool open(const char* itemName);

 private:
  void* item_ = nullptr;
};

// A file on disk.
class PNGFileStream : public IPngStream {
 public:
  PNGFileStream() = default;
  ~PNGFileStream() override;
  PNGFileStream(const PNGFileStream&) = delete;
  PNGFileStream& operator=(const PNGFileStream&) = delete;
  bool open(const char* path);
  bool read(uint8_t* destination, uint32_t size) override;

 private:
  FILE* file_ = nullptr;
};

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// A decoded picture: premultiplied BGRA, stride 4 x width.
struct PngImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::unique_ptr<uint8_t[], FreeDeleter> pixels;
  uint32_t stride() const { return width * 4; }
};

// Largest width or height accepted, and largest pixel count (the program's
// tallest film strip is 3575 rows).
constexpr uint32_t kMaxPngDimension = 16384;
constexpr uint64_t kMaxPngPixels = uint64_t(32) << 20;

// Decodes one PNG from the stream. On failure returns false and leaves image
// untouched.
bool DecodePng(IPngStream* stream, PngImage& image);

// Premultiplies BGRA pixels in place: alpha 0 gives four zero bytes, otherwise
// each colour byte becomes (c x a) >> 8.
void PremultiplyBgra(uint8_t* pixels, uint64_t pixelCount);

}  // namespace Gui
