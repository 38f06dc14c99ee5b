/*
 * Tests PNG decoding mostly as a round trip: a PngRawImage is encoded in memory, decoded through a
 * PNGMemoryStream, and its pixels are compared with hand-computed premultiplied BGRA values.
 * Damaged inputs are made by patching or cutting the bytes of a valid encoding, which keeps
 * everything but the intended defect intact. The stream classes are also exercised directly,
 * including one that reads an item from an open ResourceArchive.
 */
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "gui_toolkit/graphics/PngDecoder.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/graphics/ResourceArchive.h"
#include "gui_toolkit/graphics/ResourcePackWriter.h"

using namespace Gui;
using Bytes = std::vector<uint8_t>;

namespace {

// A failed encode is recorded without stopping the caller, because gtest's ASSERT macros cannot be
// used in a function that returns a value.
Bytes Encode(const PngRawImage& image) {
  Bytes png;
  EXPECT_TRUE(EncodePngRaw(image, png));
  return png;
}

bool Decode(const Bytes& png, PngImage& image) {
  PNGMemoryStream stream(png.data(), uint32_t(png.size()));
  return DecodePng(&stream, image);
}

Bytes Pixel(const PngImage& image, uint32_t x, uint32_t y) {
  const uint8_t* p = image.pixels.get() + y * image.stride() + x * 4;
  return Bytes(p, p + 4);
}

// Rewrites the IHDR size fields and its CRC, as a hostile file would.
Bytes WithHeaderSize(Bytes png, uint32_t width, uint32_t height) {
  auto put = [&](size_t at, uint32_t v) {
    png[at] = uint8_t(v >> 24);
    png[at + 1] = uint8_t(v >> 16);
    png[at + 2] = uint8_t(v >> 8);
    png[at + 3] = uint8_t(v);
  };
  // Width and height follow the 8-byte signature, the chunk length and the chunk type, hence
  // offsets 16 and 20. The CRC at 29 covers the 4 type bytes and 13 data bytes from offset 12.
  // Recomputing it means the decoder has to reject the size itself, not a checksum mismatch.
  put(16, width);
  put(20, height);
  put(29, uint32_t(crc32(0, png.data() + 12, 17)));
  return png;
}

PngRawImage Rgba2x1() {
  PngRawImage s;
  s.width = 2;
  s.height = 1;
  s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  s.rows = {200, 100, 50, 128, 255, 255, 255, 0};
  return s;
}

}  // namespace

TEST(PngDecoder, PremultipliesWithAShiftAndZeroesTransparentPixels) {
  PngImage image;
  ASSERT_TRUE(Decode(Encode(Rgba2x1()), image));
  ASSERT_EQ(image.width, 2u);
  ASSERT_EQ(image.height, 1u);
  // The source is RGBA 200, 100, 50 at alpha 128: 200 * 128 >> 8 = 100, 100 gives 50 and 50 gives
  // 25, stored blue first. Alpha itself is not scaled.
  EXPECT_EQ(Pixel(image, 0, 0), (Bytes{25, 50, 100, 128}));
  EXPECT_EQ(Pixel(image, 1, 0), (Bytes{0, 0, 0, 0}));

  // Even at alpha 255 the shift loses a level: 255 * 255 >> 8 = 254. The second argument counts
  // pixels, not bytes.
  uint8_t opaque[] = {255, 255, 255, 255, 255, 0, 0, 128};
  PremultiplyBgra(opaque, 2);
  EXPECT_EQ(Bytes(opaque, opaque + 8), (Bytes{254, 254, 254, 255, 127, 0, 0, 128}));
}

// Every colour type and depth ends as 8-bit premultiplied BGRA; opaque colour
// bytes lose one level to the shift ((c x 255) >> 8), as the drawing code expects.
TEST(PngDecoder, ColourTypesAndDepths) {
  struct Case {
    const char* what;
    PngRawImage image;
    std::vector<Bytes> expected;  // BGRA per pixel, row-major
  };
  std::vector<Case> cases;
  {
    PngRawImage s;
    s.width = 3;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {255, 0, 0, 0, 255, 0, 0, 0, 255};
    // One alpha per palette entry: red is opaque, green vanishes entirely, and blue at 128 becomes
    // 255 * 128 >> 8 = 127.
    s.transparency = {255, 0, 128};
    s.rows = {0, 1, 2};
    cases.push_back({"palette with transparency", s, {{0, 0, 254, 255}, {0, 0, 0, 0}, {127, 0, 0, 128}}});
  }
  {
    PngRawImage s;
    s.width = 2;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 16;
    // Samples are big-endian pairs. 0xAB12 reduces to 171, then 171 * 255 >> 8 = 170; 0x00FF ends
    // as 0.
    s.rows = {0xAB, 0x12, 0x00, 0xFF};
    cases.push_back({"grey 16-bit", s, {{170, 170, 170, 255}, {0, 0, 0, 255}}});
  }
  {
    PngRawImage s;
    s.width = 8;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 1;
    // The highest bit is the leftmost pixel, so only the first of the eight is white. The expected
    // list stops after two pixels, and the check loop goes no further than that list.
    s.rows = {0x80};
    cases.push_back({"grey 1-bit", s, {{254, 254, 254, 255}, {0, 0, 0, 255}}});
  }
  {
    PngRawImage s;
    s.width = 1;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.rows = {200, 128};
    cases.push_back({"grey with alpha", s, {{100, 100, 100, 128}}});
  }
  {
    PngRawImage s;
    s.width = 1;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_RGB;
    s.rows = {10, 20, 30};
    cases.push_back({"RGB without alpha", s, {{29, 19, 9, 255}}});
  }
  {
    PngRawImage s;
    s.width = 1;
    s.height = 1;
    s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.bitDepth = 16;
    s.rows = {0xFF, 0, 0x80, 0, 0, 0, 0xFF, 0xFF};
    cases.push_back({"RGBA 16-bit", s, {{0, 127, 254, 255}}});
  }
  for (const Case& c : cases) {
    PngImage image;
    ASSERT_TRUE(Decode(Encode(c.image), image)) << c.what;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(Pixel(image, uint32_t(i % image.width), uint32_t(i / image.width)), c.expected[i])
          << c.what << " pixel " << i;
  }
}

TEST(PngDecoder, InterlacedGivesTheSamePixels) {
  PngRawImage s;
  // Neither side is a multiple of 8, so the interlacing passes also have to handle incomplete
  // blocks at the right and bottom edges.
  s.width = 13;
  s.height = 11;
  s.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  for (uint32_t i = 0; i < s.width * s.height * 4; ++i) s.rows.push_back(uint8_t(i * 37 + 11));
  PngImage plain, interlaced;
  ASSERT_TRUE(Decode(Encode(s), plain));
  s.interlaced = true;
  ASSERT_TRUE(Decode(Encode(s), interlaced));
  EXPECT_EQ(0, std::memcmp(plain.pixels.get(), interlaced.pixels.get(), 13 * 11 * 4));
}

// Hostile input fails cleanly and leaves the caller's image as it was.
TEST(PngDecoder, HostileInputFailsAndLeavesTheImageAlone) {
  const Bytes good = Encode(Rgba2x1());
  struct Case {
    const char* what;
    Bytes png;
  };
  // The sizes fail in different ways: 100000 x 100000 at 4 bytes a pixel overflows 32 bits, 16384
  // x 16384 would take 1 GiB, and 2 x 50 is a modest size whose data holds just one row.
  std::vector<Case> cases = {
      {"empty", {}},
      {"not a PNG", Bytes(64, 'x')},
      {"huge width and height", WithHeaderSize(good, 100000, 100000)},
      {"too many pixels", WithHeaderSize(good, 16384, 16384)},
      {"size of the header disagrees with the data", WithHeaderSize(good, 2, 50)},
  };
  Bytes badCrc = good;
  // The file ends with the 12-byte end chunk, preceded by the 4-byte CRC of the image data, so 20
  // bytes from the end falls in the data that CRC covers.
  badCrc.at(badCrc.size() - 20) ^= 0x01;  // inside the image data chunk
  cases.push_back({"bad image data CRC", badCrc});
  for (size_t cut = 1; cut < good.size(); cut += 3)
    cases.push_back({"cut short", Bytes(good.begin(), good.begin() + long(cut))});

  for (const Case& c : cases) {
    PngImage image;
    // Each case starts from a freshly decoded image. Comparing the buffer pointer as well as the
    // pixels shows that a failed decode did not even replace the buffer with an equal one.
    ASSERT_TRUE(Decode(Encode(Rgba2x1()), image));
    const uint8_t* before = image.pixels.get();
    EXPECT_FALSE(Decode(c.png, image)) << c.what << " (" << c.png.size() << " bytes)";
    EXPECT_EQ(image.pixels.get(), before) << c.what;
    EXPECT_EQ(image.width, 2u) << c.what;
    EXPECT_EQ(Pixel(image, 0, 0), (Bytes{25, 50, 100, 128})) << c.what;
  }
  PngImage image;
  EXPECT_FALSE(DecodePng(nullptr, image));
}

TEST(PngDecoder, StreamsServeWholeReadsOnly) {
  const uint8_t data[4] = {1, 2, 3, 4};
  PNGMemoryStream s(data, 4);
  uint8_t out[4] = {};
  EXPECT_TRUE(s.read(out, 3));
  EXPECT_FALSE(s.read(out, 2));  // only one byte left: nothing copied
  // Succeeds only if the refused read left the position alone, so the last byte, 4, is still there
  // to serve.
  EXPECT_TRUE(s.read(out, 1));
  EXPECT_EQ(out[0], 4);

  PNGFileStream missing;
  EXPECT_FALSE(missing.open("/nonexistent/file.png"));
  EXPECT_FALSE(missing.read(out, 1));

  // A pack item: found by name, handed back when the stream goes.
  const Bytes png = Encode(Rgba2x1());
  Bytes pack;
  std::string error;
  ASSERT_TRUE(ResourcePackWriter::Build({{"Dot.png", png}}, pack, error));
  ResourceArchive::open(pack.data(), uint32_t(pack.size()));
  {
    // The inner scope destroys the stream, and so returns its item, before the archive is closed.
    // Lookup ignores case, as "dot.PNG" finds "Dot.png", and a stream whose open failed can be
    // opened again.
    PNGNewResourceStream item;
    EXPECT_FALSE(item.open("Missing.png"));
    ASSERT_TRUE(item.open("dot.PNG"));
    PngImage image;
    EXPECT_TRUE(DecodePng(&item, image));
    EXPECT_EQ(image.width, 2u);
  }
  ResourceArchive::close();
}

// A damaged ancillary chunk is only a warning: the picture still decodes.
TEST(PngDecoder, WarningsDoNotStopDecoding) {
  Bytes png = Encode(Rgba2x1());
  const uint8_t text[] = {0, 0, 0, 3, 't', 'E', 'X', 't', 'a', 0, 'b', 0xDE, 0xAD, 0xBE, 0xEF};  // bad CRC
  // Offset 33 is the 8-byte signature plus the 25-byte header chunk. The inserted chunk's length
  // of 3 matches its data, so only its CRC is wrong and the next chunk is still found where it
  // should be.
  png.insert(png.begin() + 33, text, text + sizeof(text));  // after the header chunk
  PngImage image;
  ASSERT_TRUE(Decode(png, image));
  EXPECT_EQ(Pixel(image, 0, 0), (Bytes{25, 50, 100, 128}));
}
