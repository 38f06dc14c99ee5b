// zov_sheets: pictures for a person to look at, drawn through the library's
// own path from the linked packs.
//
//   zov_sheets <output folder>
//
// Writes ImageSheet.png (the 16 images of the image pack, read back from the
// pack; small ones doubled, film strips as a row of sample frames) and
// TextSheet.png (every face and size the editor uses, left, centred and right
// aligned in boxes, through the draw context and the default font).
#include <cstdio>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "gui_toolkit/graphics/ResourceArchive.h"

using namespace Zazod;

namespace {

struct Sheet {
  uint32_t width, height;
  std::vector<uint8_t> pixels;
  Graphics2D g;
  Sheet(uint32_t w, uint32_t h) : width(w), height(h), pixels(size_t(w) * h * 4, 0) {
    g.attach(pixels.data(), w, h, int32_t(w * 4));
    g.clearAll(30, 31, 38, 255);
  }
  bool save(const std::string& path) const {
    std::vector<uint8_t> png;
    return EncodePngPremultiplied(pixels.data(), width, height, int32_t(width * 4), png) && WriteFileBytes(path, png);
  }
};

void Label(Graphics2D& g, double x, double y, const std::string& text) {
  CFontDesc* f = DefaultFont();
  f->setFaceSelect(0);
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  f->getFaceData(data, length);
  if (data == nullptr) return;
  g.setFont(f->getFaceName(), data, int32_t(length), 11.0, 2, 0.0);
  g.setTextAlignment(0, 1);
  g.setFillColorRGBA(200, 202, 220, 255);
  g.drawText(x, y, text.c_str(), true, 0.0, 0.0);
}

struct Strip {
  const char* name;
  int frames;  // 0: a plain picture, 2: two states, else a film strip
  int frameHeight;
};

bool ImageSheet(const std::string& path) {
  const Strip strips[] = {
      {"Background.png", 0, 0},         {"ButtonDedaz.png", 2, 45},       {"ButtonSpectrum.png", 2, 45},
      {"ButtonStereofield.png", 2, 45}, {"ButtonSystem.png", 2, 45},      {"ArrowLeftBig.png", 2, 13},
      {"ArrowRightBig.png", 2, 13},     {"ArrowDownBig.png", 2, 13},      {"NormalDialBG.png", 0, 0},
      {"NormalDialLedRing.png", 65, 55}, {"NormalDial.png", 65, 43},      {"GorvaneDialBG.png", 0, 0},
      {"GorvaneDial.png", 128, 21},     {"OnOff_Button.png", 2, 29},      {"OnOff_ButtonGreen.png", 2, 29},
      {"OnOff_ButtonOrange.png", 2, 29},
  };
  Sheet sheet(1600, 1700);
  Graphics2D& g = sheet.g;
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  double y = 16;
  double columnY[2] = {0, 0};
  int column = 0;
  for (const Strip& s : strips) {
    CBitmap bitmap(s.name, false);
    const double w = bitmap.getWidth(), h = bitmap.getHeight();
    char caption[160];
    std::snprintf(caption, sizeof(caption), "%s  %.0f x %.0f", s.name, w, h);
    if (s.frames == 0 && w >= 500) {
      Label(g, 16, y, caption);
      y += 20;
      g.blendImage(bitmap.getPixelBuffer(), 0, 0, int32_t(w) - 1, int32_t(h) - 1, 16, y, 255);
      y += h + 24;
      columnY[0] = columnY[1] = y;
      continue;
    }
    const double scale = 2.0;
    const int samples = s.frames == 0 ? 1 : s.frames == 2 ? 2 : 5;
    const double fh = s.frames == 0 ? h : s.frameHeight;
    const double x = column == 0 ? 16 : 800;
    y = columnY[column];
    Label(g, x, y, caption);
    for (int i = 0; i < samples; ++i) {
      const int frame = samples == 1 ? 0 : (s.frames - 1) * i / (samples - 1);
      const double dx = x + i * (w * scale + 8), dy = y + 20;
      g.setImageFilter(kImageFilterNone);
      g.setImageBlendColor(ColorRGBA(255, 255, 255, 255));
      g.transformImage(bitmap.getPixelBuffer(), 0, int32_t(frame * fh), int32_t(w), int32_t((frame + 1) * fh), dx, dy,
                       dx + w * scale, dy + fh * scale);
    }
    columnY[column] = y + 20 + fh * scale + 20;
    column = 1 - column;
  }
  ResourceArchive::close();
  return sheet.save(path);
}

bool TextSheet(const std::string& path) {
  Sheet sheet(900, 420);
  CDrawContext context(nullptr, CDrawContext::FrameSurface{ViewRect(0, 0, 900, 560), &sheet.g, nullptr, ViewPoint()},
                       nullptr, nullptr);
  struct Style {
    const char* what;
    double size;
    int face;
  } styles[] = {
      {"group title 8 bold", 8, 1},      {"dial and switch 10", 10, 0}, {"preset name 11 bold", 11, 1},
      {"default 12", 12, 0},             {"default 12 bold", 12, 1},
  };
  const char* aligns[] = {"Left aligned", "Centred", "Right aligned"};
  double y = 16;
  for (const Style& s : styles) {
    context.setFont(DefaultFont(), 11.0, 0);
    context.setFontColor(ColorRGBA(140, 142, 160, 255));
    context.drawString(s.what, ViewRect(16, y, 300, y + 16), true, 0);
    y += 18;
    for (int a = 0; a < 3; ++a) {
      const ViewRect box(16 + a * 290, y, 16 + a * 290 + 270, y + 28);
      context.setFrameColor(ColorRGBA(80, 82, 100, 255));
      context.drawRect(ViewRect(box.left - 0.5, box.top - 0.5, box.right + 0.5, box.bottom + 0.5), kShapeStroke);
      context.setFont(DefaultFont(), s.size, s.face);
      context.setFontColor(ColorRGBA(255, 255, 255, 255));
      char text[96];
      std::snprintf(text, sizeof(text), "%s: Spectrum 1.5 kHz \xC3\xA9\xE2\x82\xAC", aligns[a]);
      context.drawString(text, box, true, a == 0 ? 0 : a == 1 ? 1 : 2);
    }
    y += 44;
  }
  context.setFont(DefaultFont(), 10.0, 0);
  context.setFontColor(ColorRGBA(250, 200, 60, 225));
  context.drawMultiLineString("Multi-line text\ncentred in its box\nthree lines", ViewRect(16, y, 300, y + 60), true,
                              1);
  return sheet.save(path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zov_sheets <output folder>\n");
    return 2;
  }
  const std::string dir = argv[1];
  if (!ImageSheet(dir + "/ImageSheet.png") || !TextSheet(dir + "/TextSheet.png")) {
    std::fprintf(stderr, "zov_sheets: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
