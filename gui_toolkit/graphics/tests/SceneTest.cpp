// A fixed scene (shapes, gradients, strokes, images, clip, single pixels and
// every blend mode) rendered into a 32-bit platform bitmap and compared byte
// for byte with the reference kept in data/. Any change in the arithmetic of
// a blender, the ramp, the clip or the image path shows up here.
//
// The scene is also written as scene.png next to the test binary for a
// person to look at. After an intended change, regenerate the reference with
// ZOV_UPDATE_SCENE_REFERENCE=1 and look at the PNG before committing it.
#include "gui_toolkit/graphics/DrawingHelpers.h"
#include "gui_toolkit/graphics/OSBitmap.h"
#include "gui_toolkit/graphics/PngEncoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
const char* const kReferencePath = ZOV_SCENE_REFERENCE;
const char kMagic[8] = {'Z', 'O', 'V', 'B', 'G', 'R', 'A', '1'};

ColorRGBA rgba(int r, int g, int b, int a) { return ColorRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)); }

// A premultiplied 32 x 24 test image: colour ramps, a translucent corner.
std::vector<uint8_t> makeImage(int w, int h) {
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const int a = (x < w / 4 && y < h / 4) ? 128 : 255;
      const int r = (x * 255) / (w - 1), g = (y * 255) / (h - 1), b = ((x / 4 + y / 4) & 1) ? 220 : 40;
      p[0] = uint8_t(b * a / 255);
      p[1] = uint8_t(g * a / 255);
      p[2] = uint8_t(r * a / 255);
      p[3] = uint8_t(a);
    }
  return px;
}

void renderScene(Graphics2D& g) {
  g.clearAll(18, 22, 30, 255);

  // Gradient curve like a spectrum fill, through a painter with an offset.
  {
    PathPainter p(g, 0, 0);
    p.setLinearGradient(ViewPoint(0, 40), ViewPoint(0, 120), rgba(255, 220, 60, 230), rgba(200, 30, 60, 60), 1.0f);
    p.moveTo(0, 120);
    for (int x = 0; x <= 160; x += 4) p.lineTo(float(x), float(80 - 35 * std::sin(x * 0.06) * std::exp(-x * 0.01)));
    p.lineTo(160, 120);
    p.closePath();
    p.draw(kShapeFill);
    g.resetPath();
    g.moveTo(0, 80);
    for (int x = 0; x <= 160; x += 4) g.lineTo(x, 80 - 35 * std::sin(x * 0.06) * std::exp(-x * 0.01));
    g.setLineColor(rgba(255, 255, 255, 200));
    g.setLineWidth(1.5);
    g.noFill();
    g.drawPath(kPathStroke);
  }

  // Shapes: rounded rectangles, ellipses, a three-colour gradient.
  g.setLineWidth(2.0);
  g.setLineColor(rgba(240, 240, 240, 255));
  g.fillLinearGradient3(170, 10, 310, 10, rgba(255, 0, 0, 255), rgba(0, 255, 0, 255), rgba(0, 0, 255, 255));
  g.roundedRect(170.5, 10.5, 310.5, 40.5, 8);
  g.setFillColor(rgba(200, 60, 160, 180));
  g.ellipse(200, 75, 25, 18);
  g.setFillColor(rgba(60, 200, 160, 120));
  g.setLineColor(rgba(0, 0, 0, 255));
  g.ellipse(225, 85, 25, 18);
  g.noFill();
  g.setLineColor(rgba(255, 220, 0, 255));
  g.roundedRect(260, 55, 310, 105, 100);  // radius reduced: a circle

  // Strokes of several widths, joins on a zig-zag.
  g.setLineColor(rgba(220, 220, 255, 255));
  const double widths[] = {0.5, 1.0, 2.5, 5.0};
  for (int i = 0; i < 4; ++i) {
    g.setLineWidth(widths[i]);
    g.line(10, 130 + i * 10, 150, 125 + i * 12);
  }
  g.setLineWidth(7);
  g.setLineColor(rgba(255, 120, 60, 200));
  g.resetPath();
  g.moveTo(10, 225);
  g.lineTo(40, 185);
  g.lineTo(70, 225);
  g.lineTo(100, 185);
  g.drawPath(kPathStroke);

  // Clip: a big gradient ellipse cut by a fractional box.
  g.setClipBox(110.5, 175.25, 160.75, 235.5);
  g.fillLinearGradient(100, 170, 170, 240, rgba(255, 255, 255, 255), rgba(255, 0, 128, 255), 0.5);
  g.noLine();
  g.ellipse(135, 205, 30, 30);
  g.setClipBox(0, 0, kWidth, kHeight);

  // Images: unscaled blits at full and half opacity, and scaled drawing
  // with several filters and resampling.
  const int iw = 32, ih = 24;
  std::vector<uint8_t> img = makeImage(iw, ih);
  const PixelBuffer ib = PixelBuffer::make(img.data(), iw, ih, iw * 4);
  g.blendImage(ib, 0, 0, iw - 1, ih - 1, 170, 115, 255);
  g.blendImage(ib, 0, 0, iw - 1, ih - 1, 210, 115, 128);
  g.setImageBlendColor(rgba(255, 255, 255, 255));
  const int filters[] = {kImageFilterNone, kImageFilterBilinear, kImageFilterHermite, kImageFilterBicubic,
                         kImageFilterBlackman144};
  for (int i = 0; i < 5; ++i) {
    g.setImageFilter(filters[i]);
    g.setImageResample(i == 4 ? kResampleAlways : kResampleOnZoomOut);
    g.transformImage(ib, 0, 0, iw, ih, 170 + i * 29, 145, 170 + i * 29 + 27, 145 + 37.5);
  }
  g.setImageResample(kResampleAlways);
  g.setImageFilter(kImageFilterBilinear);
  g.transformImage(ib, 0, 0, iw, ih, 250, 115, 250 + 16, 115 + 12);  // zoomed out
  g.setImageBlendColor(rgba(255, 255, 255, 160));
  g.transformImage(ib, 4, 4, 28, 20, 310, 115, 275, 140);  // mirrored, faded

  // Every blend mode: a patch of two base colours, a translucent disc
  // drawn over it in the mode.
  for (int m = 0; m < 28; ++m) {
    const double x = 170 + (m % 14) * 10.5, y = 190 + (m / 14) * 24;
    g.setBlendMode(kBlendAlpha);
    g.noLine();
    g.setFillColor(rgba(30, 140, 220, 255));
    g.rectangle(x, y, x + 10, y + 10);
    g.setFillColor(rgba(230, 200, 40, 160));
    g.rectangle(x, y + 10, x + 10, y + 20);
    g.setBlendMode(m);
    g.setFillColor(rgba(220, 60, 120, 200));
    g.ellipse(x + 5, y + 10, 5, 8);
  }
  g.setBlendMode(kBlendAlpha);

  // Single pixels, as the goniometer draws them, additively and plainly.
  for (int i = 0; i < 2000; ++i) {
    const double t = i * 0.0031;
    g.blendPixel(60 + 45 * std::sin(3 * t), 135 + 30 * std::sin(2 * t + 0.5), rgba(120, 255, 140, 80));
  }
  g.setMasterAlpha(0.5);
  g.setFillColor(rgba(255, 255, 255, 255));
  g.setLineColor(rgba(255, 255, 255, 255));
  g.setLineWidth(1);
  g.rectangle(4.5, 4.5, 40.5, 30.5);  // half-transparent white box
  g.setMasterAlpha(1.0);
}

std::vector<uint8_t> topDownPixels(Gui::CPlatformBitmap& bmp) {
  const PixelBuffer b = bmp.topDownBuffer();
  std::vector<uint8_t> out(size_t(b.width) * b.height * 4);
  for (uint32_t y = 0; y < b.height; ++y)
    std::memcpy(&out[size_t(y) * b.width * 4], b.firstRow + int64_t(y) * b.stride, b.width * 4);
  return out;
}

bool readReference(std::vector<uint8_t>& pixels) {
  std::ifstream f(kReferencePath, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (file.size() < 16 || std::memcmp(file.data(), kMagic, 8) != 0) return false;
  const uint32_t w = file[8] | (file[9] << 8) | (file[10] << 16) | (uint32_t(file[11]) << 24);
  const uint32_t h = file[12] | (file[13] << 8) | (file[14] << 16) | (uint32_t(file[15]) << 24);
  if (w != kWidth || h != kHeight) return false;
  pixels.assign(size_t(w) * h * 4, 0);
  uLongf len = uLongf(pixels.size());
  return uncompress(pixels.data(), &len, file.data() + 16, uLong(file.size() - 16)) == Z_OK && len == pixels.size();
}

void writeReference(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> z(compressBound(uLong(pixels.size())));
  uLongf zlen = uLongf(z.size());
  ASSERT_EQ(compress2(z.data(), &zlen, pixels.data(), uLong(pixels.size()), 9), Z_OK);
  std::ofstream f(kReferencePath, std::ios::binary);
  f.write(kMagic, 8);
  const uint32_t dims[2] = {kWidth, kHeight};
  for (uint32_t d : dims)
    for (int i = 0; i < 4; ++i) f.put(char(d >> (8 * i)));
  f.write(reinterpret_cast<const char*>(z.data()), std::streamsize(zlen));
}

void writePng(const std::vector<uint8_t>& pixels, const std::string& path) {
  // Shown as opaque RGB: the surface holds plain (not premultiplied)
  // colours and its alpha is not meant for display.
  Gui::PngRawImage image;
  image.width = kWidth;
  image.height = kHeight;
  image.colorType = 2;
  image.rows.resize(size_t(kWidth) * kHeight * 3);
  for (size_t i = 0, n = size_t(kWidth) * kHeight; i < n; ++i) {
    image.rows[i * 3 + 0] = pixels[i * 4 + 2];
    image.rows[i * 3 + 1] = pixels[i * 4 + 1];
    image.rows[i * 3 + 2] = pixels[i * 4 + 0];
  }
  std::vector<uint8_t> png;
  ASSERT_TRUE(Gui::EncodePngRaw(image, png));
  ASSERT_TRUE(Gui::WriteFileBytes(path, png));
}

}  // namespace

TEST(Scene, MatchesTheReferenceImage) {
  Gui::CPlatformBitmap bmp;
  ASSERT_TRUE(bmp.create(kWidth, kHeight));
  Graphics2D g;
  g.attach(bmp.getPixels(), kWidth, kHeight, -int32_t(bmp.getStride()));
  renderScene(g);
  const std::vector<uint8_t> pixels = topDownPixels(bmp);

  writePng(pixels, std::string(ZOV_SCENE_OUTPUT_DIR) + "/scene.png");
  if (std::getenv("ZOV_UPDATE_SCENE_REFERENCE")) writeReference(pixels);

  std::vector<uint8_t> reference;
  ASSERT_TRUE(readReference(reference)) << "missing or damaged " << kReferencePath;
  size_t differing = 0, first = pixels.size();
  for (size_t i = 0; i < pixels.size(); ++i)
    if (pixels[i] != reference[i]) {
      ++differing;
      first = std::min(first, i);
    }
  EXPECT_EQ(differing, 0u) << "first difference at pixel (" << (first / 4) % kWidth << ", " << (first / 4) / kWidth
                           << ")";
}
