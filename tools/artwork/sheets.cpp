// zov_sheets: pictures for a person to look at, drawn through the library's
// own path from the linked packs.
//
//   zov_sheets <output folder>
//
// Writes ImageSheet.png (the 17 images of the image pack, read back from the
// pack; small ones doubled, film strips as a row of sample frames),
// ComposedSheet.png (the whole window at 100 %: the background with the
// header's buttons and arrows and a control strip placed as the editor
// places them) and TextSheet.png (every face and size the editor uses, left,
// centred and right aligned in boxes, through the draw context and the
// default font).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/ResourceArchive.h"
#include "tools/artwork/Canvas.h"

using namespace Gui;

namespace {

// A canvas on the sheets' dark background.
struct Sheet : ZovArtwork::Canvas {
  Sheet(uint32_t w, uint32_t h) : Canvas(w, h) { g.clearAll(30, 31, 38, 255); }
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

// The images put together as the editor shows them, on the whole window:
// the header with the page buttons (Spectrum selected) and the preset
// arrows, the Ruriz control strip with dials and switches, on the
// background at 100 % (the image pack is open).
bool ComposedSheet(const std::string& path) {
  Sheet sheet(1132, 784);
  Graphics2D& g = sheet.g;
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  Label(g, 16, 8, "Composed: the window with the header and the Ruriz control strip");
  const double ox = 16, oy = 28;  // the frame's origin on the sheet
  CBitmap background("Background.png", false);
  const PixelBuffer& bg = background.getPixelBuffer();
  g.blendImage(bg, 0, 0, int32_t(bg.width) - 1, int32_t(bg.height) - 1, ox, oy, 255);
  CDrawContext c(nullptr, CDrawContext::FrameSurface{ViewRect(0, 0, 1600, 1900), &g, nullptr, ViewPoint()}, nullptr,
                 nullptr);

  // Preset name field (63, 13, 258, 34), black, the name centred in bold.
  c.setFillColor(ColorRGBA(0, 0, 0, 255));
  c.drawRect(ViewRect(ox + 63, oy + 13, ox + 258, oy + 34), kShapeFill);
  c.setFont(DefaultFont(), 11.0, 1);
  c.setFontColor(ColorRGBA(250, 200, 60, 225));
  c.drawString("Factory Default", ViewRect(ox + 63, oy + 13, ox + 258, oy + 34), true, 1);

  // Page bar at (312, 1): advances of width + 1, faces 10 px inside.
  const char* pages[] = {"ButtonDedaz.png", "ButtonSpectrum.png", "ButtonStereofield.png", "ButtonSystem.png"};
  const int widths[] = {118, 118, 118, 48};
  double x = 0;
  for (int i = 0; i < 4; ++i) {
    CBitmap b(pages[i], false);
    const double h = b.getHeight() * 0.5;
    const ViewRect d(ox + 312 + x, oy + 1, ox + 312 + x + b.getWidth(), oy + 1 + h);
    b.drawAlpha(&c, d, ViewPoint(0, i == 1 ? h : 0), 255);
    x += widths[i] + 1;
  }
  // Preset arrows from (260, 17): left, right (+ w + 1), menu (+ w - 1).
  const char* arrows[] = {"ArrowLeftBig.png", "ArrowRightBig.png", "ArrowDownBig.png"};
  double ax = ox + 260;
  for (const char* name : arrows) {
    CBitmap a(name, false);
    a.drawAlpha(&c, ViewRect(ax, oy + 17, ax + a.getWidth(), oy + 17 + a.getHeight() / 2), ViewPoint(), 255);
    ax += name == arrows[0] ? a.getWidth() + 1 : a.getWidth() - 1;
  }

  // The Ruriz strip at (150, 455) of the frame on its plate at (140, 446),
  // group labels over it.
  CBitmap plate("StripPlate.png", false);
  plate.drawAlpha(&c, ViewRect(ox + 140, oy + 446, ox + 140 + plate.getWidth(), oy + 446 + plate.getHeight()),
                  ViewPoint(), 255);
  const double sx = ox + 150, sy = oy + 455;
  auto groupLabel = [&](double l, double r, const char* title) {
    const ColorRGBA col(255, 255, 255, 85);
    c.setFont(DefaultFont(), 8.0, 1);
    c.setFontColor(col);
    c.drawString(title, ViewRect(l, sy, r, sy + 8), true, 1);
    const double half = (c.getStringWidth(title) + 6) * 0.5, cx = (l + r) / 2;
    c.setFrameColor(col);
    c.setLineWidth(1);
    const double x1 = std::floor(l) + 2.5, x2 = std::floor(r) - 2.5, y1 = std::floor(sy) + 4.5, y2 = sy + 9.5;
    c.drawLine(x1, y1, x1, y2);
    c.drawLine(x2, y1, x2, y2);
    c.drawLine(x1 + 1, y1, cx - half, y1);
    c.drawLine(cx + half, y1, x2 - 1, y1);
  };
  groupLabel(sx, sx + 216, "Global");
  groupLabel(sx + 216, sx + 493, "Ruriz");
  CBitmap dialBG("NormalDialBG.png", false), ring("NormalDialLedRing.png", false), knob("NormalDial.png", false);
  const char* labels[] = {"Input Gain", "Metering Mode", "RMS Length", "Channel Mode"};
  const int dialFrames[] = {32, 0, 17, 64};
  for (int i = 0; i < 4; ++i) {
    const double l = sx + i * 72, t = sy;
    const int frame = dialFrames[i];
    dialBG.draw(&c, ViewRect(l, t, l + 72, t + 76), ViewPoint());
    ring.drawAlpha(&c, ViewRect(l + 6, t + 5, l + 66, t + 60), ViewPoint(0, frame * 55), 255);
    c.setFont(DefaultFont(), 10.0, 0);
    c.setFontColor(ColorRGBA(255, 255, 255, 255));
    c.drawString(labels[i], ViewRect(l + 0.5, t + 62.5, l + 71.5, t + 75.5), true, 1);
    knob.drawAlpha(&c, ViewRect(l + 15, t + 15, l + 58, t + 58), ViewPoint(0, frame * 43), 255);
  }
  CBitmap smallBG("GorvaneDialBG.png", false), small("GorvaneDial.png", false);
  const char* smallLabels[] = {"Sync Mode", "Sync Duration", "Visible Time"};
  for (int i = 0; i < 3; ++i) {
    const double l = sx + 288, t = sy + 13 + i * 21;
    smallBG.draw(&c, ViewRect(l, t, l + 95, t + 21), ViewPoint());
    small.drawAlpha(&c, ViewRect(l, t, l + 21, t + 21), ViewPoint(0, ((i * 50 + 20) % 128) * 21), 255);
    c.drawString(smallLabels[i], ViewRect(l + 25, t, l + 95, t + 21), true, 0);
  }
  const char* switches[] = {"OnOff_Button.png", "OnOff_ButtonGreen.png", "OnOff_ButtonOrange.png",
                            "OnOff_ButtonOrange.png"};
  const char* switchLabels[] = {"Freeze Ruriz", "Transients", "Male 'Ess'", "Female 'Ess'"};
  for (int i = 0; i < 4; ++i) {
    CBitmap sw(switches[i], false);
    const double l = sx + 383, t = sy + 4 + i * 17;
    sw.drawAlpha(&c, ViewRect(l, t, l + 32, t + 29), ViewPoint(0, i % 2 == 0 ? 29 : 0), 255);
    c.drawString(switchLabels[i], ViewRect(l + 29, t, l + 110, t + 29), true, 0);
  }
  ResourceArchive::close();
  return sheet.save(path);
}

struct Strip {
  const char* name;
  int frames;  // 0: a plain picture, 2: two states, else a film strip
  int frameHeight;
};

bool ImageSheet(const std::string& path) {
  const Strip strips[] = {
      {"Background.png", 0, 0},         {"StripPlate.png", 0, 0},          {"ButtonDedaz.png", 2, 45},
      {"ButtonSpectrum.png", 2, 45},    {"ButtonStereofield.png", 2, 45},  {"ButtonSystem.png", 2, 45},
      {"ArrowLeftBig.png", 2, 13},      {"ArrowRightBig.png", 2, 13},      {"ArrowDownBig.png", 2, 13},
      {"NormalDialBG.png", 0, 0},       {"NormalDialLedRing.png", 65, 55}, {"NormalDial.png", 65, 43},
      {"GorvaneDialBG.png", 0, 0},      {"GorvaneDial.png", 128, 21},      {"OnOff_Button.png", 2, 29},
      {"OnOff_ButtonGreen.png", 2, 29}, {"OnOff_ButtonOrange.png", 2, 29},
  };
  Sheet sheet(1600, 1850);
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
      {"group title 8 bold", 8, 1}, {"dial and switch 10", 10, 0}, {"preset name 11 bold", 11, 1},
      {"default 12", 12, 0},        {"default 12 bold", 12, 1},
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
  if (!ImageSheet(dir + "/ImageSheet.png") || !TextSheet(dir + "/TextSheet.png") ||
      !ComposedSheet(dir + "/ComposedSheet.png")) {
    std::fprintf(stderr, "zov_sheets: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
