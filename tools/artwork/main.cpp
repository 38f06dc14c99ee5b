// zov_artwork: draws the editor's 17 images with our own Graphics2D and writes
// them as PNG files.
//
//   zov_artwork <output folder> <regular face .ttf> <bold face .ttf>
//
// Sizes and frame layouts are the ones the editor's views expect:
//   Background.png                1100 x 730 (gives the editor its size),
//                                 with BackgroundTexts.txt: the box of every
//                                 text on it ("left top right bottom text")
//   StripPlate.png                670 x 100, under the control strips
//   Button<Page>.png              face + 10 px margin each side; upper half
//                                 normal, lower half selected (45 px halves)
//   Arrow{Left,Right,Down}Big.png 12 x 26, normal over pressed
//   NormalDialBG.png              72 x 76, under the large dial
//   NormalDialLedRing.png         65 frames of 60 x 55 (value ring)
//   NormalDial.png                65 frames of 43 x 43 (knob)
//   GorvaneDialBG.png             95 x 21, under the small dial
//   GorvaneDial.png               128 frames of 21 x 21
//   OnOff_Button*.png             2 frames of 32 x 29, off over on
//
// Deterministic: no clock, no randomness, fixed PNG settings, so every build
// writes the same bytes.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/PngEncoder.h"
#include "tools/artwork/Canvas.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Fonts {
  std::vector<uint8_t> regular;
  std::vector<uint8_t> bold;
};

using ZovArtwork::Canvas;

ColorRGBA Rgba(int r, int g, int b, int a = 255) { return ColorRGBA(uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)); }

// Palette: a dark blue-grey body, slate text and a cyan-blue accent.
const ColorRGBA kEdgeDark = Rgba(0, 0, 0, 150);
const ColorRGBA kEdgeLight = Rgba(255, 255, 255, 18);
const ColorRGBA kText = Rgba(168, 171, 196);
const ColorRGBA kTextBright = Rgba(240, 243, 255);
const ColorRGBA kAccent = Rgba(64, 176, 255);
const ColorRGBA kAccentDeep = Rgba(30, 102, 178);
const ColorRGBA kGreen = Rgba(150, 224, 52);
const ColorRGBA kOrange = Rgba(255, 164, 27);

ColorRGBA WithAlpha(ColorRGBA c, int a) { return Rgba(c.red, c.green, c.blue, a); }

void FillRoundRect(Graphics2D& g, double x1, double y1, double x2, double y2, double r, ColorRGBA c) {
  g.noLine();
  g.setFillColor(c);
  g.roundedRect(x1, y1, x2, y2, r);
}

void GradientRoundRect(Graphics2D& g, double x1, double y1, double x2, double y2, double r, ColorRGBA top,
                       ColorRGBA bottom) {
  g.noLine();
  g.fillLinearGradient(x1, y1, x1, y2, top, bottom, 1.0);
  g.roundedRect(x1, y1, x2, y2, r);
  g.setFillColor(top);
}

void StrokeRoundRect(Graphics2D& g, double x1, double y1, double x2, double y2, double r, ColorRGBA c,
                     double width = 1.0) {
  g.noFill();
  g.setLineColor(c);
  g.setLineWidth(width);
  g.roundedRect(x1, y1, x2, y2, r);
}

void FillCircle(Graphics2D& g, double cx, double cy, double r, ColorRGBA c) {
  g.noLine();
  g.setFillColor(c);
  g.ellipse(cx, cy, r, r);
}

void GradientCircle(Graphics2D& g, double cx, double cy, double r, ColorRGBA top, ColorRGBA bottom) {
  g.noLine();
  g.fillLinearGradient(cx, cy - r, cx, cy + r, top, bottom, 1.0);
  g.ellipse(cx, cy, r, r);
  g.setFillColor(top);
}

void StrokeCircle(Graphics2D& g, double cx, double cy, double r, ColorRGBA c, double width) {
  g.noFill();
  g.setLineColor(c);
  g.setLineWidth(width);
  g.ellipse(cx, cy, r, r);
}

// Dial angles: 0 at the top, clockwise, the travel from -135 to +135 degrees.
double DialAngle(double v) { return (-135.0 + 270.0 * v) * kPi / 180.0; }

void Line(Graphics2D& g, double x1, double y1, double x2, double y2, ColorRGBA c, double width) {
  g.setLineColor(c);
  g.setLineWidth(width);
  g.line(x1, y1, x2, y2);
}

// Where the background's texts went (box and text, one per line), for the
// test that measures their contrast on the rendered pages.
std::string gTextManifest;
bool gRecordTexts = false;

void Text(Graphics2D& g, const Fonts& f, bool bold, double size, double x, double y, int alignX, const char* text,
          ColorRGBA c) {
  const std::vector<uint8_t>& face = bold ? f.bold : f.regular;
  g.setFont(bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf", face.data(), int32_t(face.size()), size, 1,
            0.0);
  g.setTextAlignment(alignX, 2);
  g.setFillColor(c);
  g.drawText(x, y, text, false, 0.0, 0.0);
  if (!gRecordTexts) return;
  // The box around the glyphs: alignX 0 left, 1 right, 2 centred; the text
  // is centred on y.
  const double w = g.textWidth(text);
  const double left = alignX == 0 ? x : alignX == 1 ? x - w : x - w / 2;
  char line[512];
  std::snprintf(line, sizeof line, "%d %d %d %d %s\n", int(std::floor(left - 1)), int(std::floor(y - size * 0.62)),
                int(std::ceil(left + w + 1)), int(std::ceil(y + size * 0.45)), text);
  gTextManifest += line;
}

// A soft glow: rounded rectangles growing outwards with falling alpha.
void Glow(Graphics2D& g, double x1, double y1, double x2, double y2, double r, ColorRGBA c, int rings, int alpha) {
  for (int i = rings; i >= 1; --i) {
    const double grow = i;
    const int a = alpha * (rings - i + 1) / (rings + 1) / 2;
    FillRoundRect(g, x1 - grow, y1 - grow, x2 + grow, y2 + grow, r + grow, WithAlpha(c, a));
  }
}

// A recessed panel: dark fill, shadow edge on top, faint light edge below.
void Panel(Graphics2D& g, double x1, double y1, double x2, double y2, double r) {
  FillRoundRect(g, x1 - 1, y1 - 1, x2 + 1, y2 + 1, r + 1, kEdgeLight);
  FillRoundRect(g, x1, y1, x2, y2, r, kEdgeDark);
  GradientRoundRect(g, x1 + 0.5, y1 + 1, x2 - 0.5, y2 - 0.5, r, Rgba(17, 18, 23), Rgba(21, 22, 28));
}

// A raised plate for control groups.
void Plate(Graphics2D& g, double x1, double y1, double x2, double y2, double r) {
  FillRoundRect(g, x1, y1 + 1, x2, y2 + 1, r, Rgba(0, 0, 0, 90));
  GradientRoundRect(g, x1, y1, x2, y2, r, Rgba(46, 47, 58), Rgba(36, 37, 46));
  StrokeRoundRect(g, x1 + 0.5, y1 + 0.5, x2 - 0.5, y2 - 0.5, r, Rgba(255, 255, 255, 16));
}

// A filled ring sector from angle `from` to `to` (dial angles) between two
// radii. Its ends are cut square along the radius, so a lit ring ends
// exactly at the pointer's angle.
void Sector(Graphics2D& g, double cx, double cy, double r1, double r2, double from, double to, ColorRGBA c) {
  if (to - from < 1e-6) return;
  g.noLine();
  g.setFillColor(c);
  g.resetPath();
  const int steps = std::max(2, int((to - from) * r2 / 1.0));
  for (int i = 0; i <= steps; ++i) {
    const double a = from + (to - from) * i / steps;
    const double x = cx + r2 * std::sin(a), y = cy - r2 * std::cos(a);
    if (i == 0)
      g.moveTo(x, y);
    else
      g.lineTo(x, y);
  }
  for (int i = steps; i >= 0; --i) {
    const double a = from + (to - from) * i / steps;
    g.lineTo(cx + r1 * std::sin(a), cy - r1 * std::cos(a));
  }
  g.closePolygon();
  g.drawPath(kPathFill);
}

// A radial tick from radius r1 to r2 at dial angle a.
void Tick(Graphics2D& g, double cx, double cy, double r1, double r2, double a, ColorRGBA c, double width) {
  Line(g, cx + r1 * std::sin(a), cy - r1 * std::cos(a), cx + r2 * std::sin(a), cy - r2 * std::cos(a), c, width);
}

// A small bold caption; opaque, so that it reads on every plate and well.
void Caption(Graphics2D& g, const Fonts& f, double x, double y, int alignX, const char* text) {
  Text(g, f, true, 8, x, y, alignX, text, kText);
}

// A perforated grille: rows of small holes, every other row offset by half
// the pitch, filling (x1, y1)-(x2, y2).
void Grille(Graphics2D& g, double x1, double y1, double x2, double y2, double pitch) {
  const int rows = int((y2 - y1) / pitch);
  for (int j = 0; j < rows; ++j) {
    const double y = y1 + pitch / 2 + j * pitch;
    const double shift = (j % 2) ? pitch / 2 : 0.0;
    const int columns = int((x2 - x1 - shift) / pitch);
    for (int i = 0; i < columns; ++i) {
      const double x = x1 + pitch / 2 + shift + i * pitch;
      FillCircle(g, x, y + 0.6, 1.7, Rgba(255, 255, 255, 12));
      FillCircle(g, x, y, 1.6, Rgba(6, 6, 8, 200));
    }
  }
}

// The product's mark: a small goniometer, its scale circle with the L and
// R axes and a stereo trace leaning towards the middle.
void Emblem(Graphics2D& g, double cx, double cy, double r) {
  FillCircle(g, cx, cy + 0.5, r + 1.5, Rgba(255, 255, 255, 14));
  FillCircle(g, cx, cy, r + 1.0, Rgba(0, 0, 0, 170));
  GradientCircle(g, cx, cy, r, Rgba(16, 18, 24), Rgba(22, 24, 31));
  StrokeCircle(g, cx, cy, r * 0.66, Rgba(90, 100, 130, 70), 1.0);
  const double d = r * 0.80 / std::sqrt(2.0);
  Line(g, cx - d, cy - d, cx + d, cy + d, Rgba(90, 100, 130, 90), 1.0);
  Line(g, cx + d, cy - d, cx - d, cy + d, Rgba(90, 100, 130, 90), 1.0);
  Line(g, cx, cy - r * 0.85, cx, cy + r * 0.85, Rgba(90, 100, 130, 60), 1.0);
  // The trace: two related channels drawn as mid (up) against side
  // (across), a narrow cloud of loops as a mostly centred mix draws it.
  g.noFill();
  g.setLineColor(Rgba(140, 210, 255, 120));
  g.setLineWidth(r > 30 ? 0.9 : 0.8);
  g.resetPath();
  const int points = 1400;
  for (int i = 0; i <= points; ++i) {
    const double t = 12 * kPi * i / points;
    const double mid = 0.62 * std::sin(t) + 0.24 * std::sin(2.7 * t + 0.3);
    const double side = (0.20 * std::sin(4.3 * t + 0.5) + 0.10 * std::sin(7.9 * t + 1.3)) * (0.6 + 0.4 * std::cos(t));
    const double x = cx + side * r * 1.7, y = cy - mid * r;
    if (i == 0)
      g.moveTo(x, y);
    else
      g.lineTo(x, y);
  }
  g.drawPath(kPathStroke);
}

bool Background(const std::string& dir, const Fonts& f) {
  Canvas c(1100, 730);
  Graphics2D& g = c.g;
  gRecordTexts = true;
  gTextManifest.clear();
  g.noLine();
  g.fillLinearGradient(0, 0, 0, 730, Rgba(35, 36, 44), Rgba(23, 24, 29), 1.0);
  g.rectangle(0, 0, 1100, 730);
  StrokeRoundRect(g, 0.5, 0.5, 1099.5, 729.5, 3, Rgba(255, 255, 255, 16));

  // Header: the preset well on the left, the page tabs in their tray, the
  // product's name on the right.
  g.fillLinearGradient(0, 0, 0, 47, Rgba(51, 52, 63), Rgba(38, 39, 48), 1.0);
  g.rectangle(1, 1, 1099, 47);
  Line(g, 0, 47.5, 1100, 47.5, Rgba(0, 0, 0, 170), 1.0);
  Line(g, 0, 48.5, 1100, 48.5, Rgba(255, 255, 255, 14), 1.0);
  Caption(g, f, 14, 23.5, 0, "PRESET");
  FillRoundRect(g, 58, 8, 303, 40, 5, Rgba(255, 255, 255, 16));
  FillRoundRect(g, 58, 7, 303, 39, 5, Rgba(0, 0, 0, 190));
  FillRoundRect(g, 59.5, 8.5, 301.5, 37.5, 4, Rgba(5, 5, 7));
  // The name field (63..258) is black; the three arrows sit right of it.
  Line(g, 259.5, 13, 259.5, 34, Rgba(255, 255, 255, 14), 1.0);
  FillRoundRect(g, 316, 7, 733, 41, 7, Rgba(255, 255, 255, 12));
  FillRoundRect(g, 316, 6, 733, 40, 7, Rgba(0, 0, 0, 120));
  FillRoundRect(g, 317, 7, 732, 39.5, 6, Rgba(22, 23, 29));
  Text(g, f, false, 22, 1086, 22.5, 1, "AZIDO", kTextBright);
  const double azido = g.textWidth("AZIDO");
  Text(g, f, true, 22, 1086 - azido - 7, 22.5, 1, "ZOV", kAccent);
  Text(g, f, false, 9, 1086, 39, 1, "STEREO ANALYSER", kText);

  // Display bay: one well for the input meter (10..135) and the page area
  // (145..990), which the System page covers whole (10..990); the side
  // rail, whose lit list the editor draws (what the page shows, the
  // metering mode), with the grille below it.
  Panel(g, 6, 52, 994, 435, 5);
  Plate(g, 999, 52, 1094, 545, 6);
  Grille(g, 1011, 366, 1083, 534, 7.0);

  // Control deck: the host and machine plate under the system information
  // (838..975). The control strip's plate (150..800) is its own image,
  // drawn only under a strip; the input meter has its own titles.
  Plate(g, 828, 446, 985, 545, 6);
  Caption(g, f, 906.5, 530, 2, "HOST  \xC2\xB7  MACHINE");

  // Lower faceplate: the name large, and how the controls are used.
  Panel(g, 6, 556, 1094, 694, 6);
  Emblem(g, 62, 625, 34);
  Text(g, f, true, 34, 112, 616, 0, "ZOV", kAccent);
  const double zov = g.textWidth("ZOV");
  Text(g, f, false, 34, 112 + zov + 9, 616, 0, "AZIDO", kTextBright);
  Text(g, f, false, 11, 114, 646, 0, "Stereo analyser  \xC2\xB7  scope, spectrum and stereo field", kText);
  struct Hints {
    const char* title;
    const char* lines[3];
  } hints[] = {
      {"DIALS",
       {"Drag up or down, or turn the wheel", "Double-click the value to type one",
        "Ctrl-click or middle-click: default"}},
      {"PRESETS",
       {"Left and right arrows step through", "Down arrow or right-click: the menu",
        "The menu saves, renames, deletes"}},
      {"DISPLAYS",
       {"Wheel over the scope: visible time", "Pages: Ruriz, Spectrum, Stereofield",
        "System: host, folder and updates"}},
  };
  for (int i = 0; i < 3; ++i) {
    const double x = 478 + i * 206;
    Line(g, x - 14.5, 578, x - 14.5, 672, Rgba(0, 0, 0, 140), 1.0);
    Line(g, x - 13.5, 578, x - 13.5, 672, Rgba(255, 255, 255, 12), 1.0);
    Text(g, f, true, 8, x, 590, 0, hints[i].title, kTextBright);
    for (int k = 0; k < 3; ++k) Text(g, f, false, 10, x, 612 + k * 18, 0, hints[i].lines[k], kText);
  }

  // Footer: a divider and the name set small.
  Line(g, 20, 701.5, 1080, 701.5, Rgba(0, 0, 0, 120), 1.0);
  Line(g, 20, 702.5, 1080, 702.5, Rgba(255, 255, 255, 12), 1.0);
  Text(g, f, true, 9, 20, 716, 0, "R I Z E V O D E R", kText);
  Text(g, f, false, 10, 1080, 716, 1, "VST 2  \xC2\xB7  VST 3  \xC2\xB7  AAX", kText);
  gRecordTexts = false;
  return c.save(dir + "/Background.png") &&
         Gui::WriteFileBytes(dir + "/BackgroundTexts.txt",
                             std::vector<uint8_t>(gTextManifest.begin(), gTextManifest.end()));
}

// The control strips' plate, 670 x 100 (its shadow one row below): the
// editor draws it under the strip of the page shown, at (140, 446).
bool StripPlate(const std::string& dir) {
  Canvas c(670, 100);
  Plate(c.g, 0, 0, 670, 99, 6);
  return c.save(dir + "/StripPlate.png");
}

// Page buttons: the face (width x 25) sits 10 px inside each 45 px half.
// One label size for all four, chosen so that "System" (32 px wide at 9.5)
// keeps 8 px on each side in its 48 px face.
bool PageButton(const std::string& dir, const Fonts& f, const char* file, const char* label, int faceWidth) {
  const int margin = 10, faceHeight = 25, half = faceHeight + 2 * margin;
  Canvas c(uint32_t(faceWidth + 2 * margin), uint32_t(2 * half));
  Graphics2D& g = c.g;
  const double fontSize = 9.5;
  for (int state = 0; state < 2; ++state) {
    const double x1 = margin, y1 = state * half + margin, x2 = x1 + faceWidth, y2 = y1 + faceHeight;
    const double cx = (x1 + x2) / 2, cy = (y1 + y2) / 2;
    if (state == 0) {
      FillRoundRect(g, x1, y1 + 1, x2, y2 + 1, 5, Rgba(0, 0, 0, 110));
      GradientRoundRect(g, x1, y1, x2, y2, 5, Rgba(60, 61, 74), Rgba(45, 46, 56));
      StrokeRoundRect(g, x1 + 0.5, y1 + 0.5, x2 - 0.5, y2 - 0.5, 4.5, Rgba(255, 255, 255, 20));
      Text(g, f, true, fontSize, cx, cy, 2, label, kText);
    } else {
      Glow(g, x1, y1, x2, y2, 5, kAccent, 8, 90);
      // Deep enough under the white label to read at 4.5:1.
      GradientRoundRect(g, x1, y1, x2, y2, 5, Rgba(40, 116, 196), Rgba(22, 76, 140));
      StrokeRoundRect(g, x1 + 0.5, y1 + 0.5, x2 - 0.5, y2 - 0.5, 4.5, Rgba(255, 255, 255, 60));
      Line(g, x1 + 5, y1 + 1.5, x2 - 5, y1 + 1.5, Rgba(255, 255, 255, 70), 1.0);
      Text(g, f, true, fontSize, cx, cy, 2, label, Rgba(255, 255, 255));
    }
  }
  return c.save(dir + "/" + file);
}

// Preset arrows: 12 x 13 per state, normal over pressed. The browser puts
// the right arrow 13 px and the menu arrow 24 px after the left one, so the
// spacing is made inside the pictures: left glyph x 4..9, right 3..8, down
// 3..10, which leaves gaps of 7 and 6 px between them (the down arrow's flat
// top reads closer than the right arrow's point).
bool Arrow(const std::string& dir, const char* file, int direction) {
  Canvas c(12, 26);
  Graphics2D& g = c.g;
  for (int state = 0; state < 2; ++state) {
    const double oy = state * 13.0, cy = oy + 6.5;
    const ColorRGBA col = state == 0 ? kText : kAccent;
    g.noLine();
    g.setFillColor(col);
    g.resetPath();
    if (direction == 0) {  // left
      g.moveTo(4, cy);
      g.lineTo(9, cy - 4.5);
      g.lineTo(9, cy + 4.5);
    } else if (direction == 1) {  // right
      g.moveTo(8, cy);
      g.lineTo(3, cy - 4.5);
      g.lineTo(3, cy + 4.5);
    } else {  // down
      g.moveTo(3, cy - 2.5);
      g.lineTo(10, cy - 2.5);
      g.lineTo(6.5, cy + 2);
    }
    g.closePolygon();
    g.drawPath(kPathFill);
  }
  return c.save(dir + "/" + file);
}

// The large dial: knob centre (36.5, 36.5) of the 72 x 76 dial; the value
// ring around it between radii 24.5 and 27.5, its unlit track in the
// background picture, the lit part in the ring's film strip.
constexpr double kRingInner = 24.6, kRingOuter = 27.4;

bool NormalDialBG(const std::string& dir) {
  Canvas c(72, 76);
  Graphics2D& g = c.g;
  const double cx = 36.5, cy = 36.5;
  // The knob's well.
  FillCircle(g, cx, cy + 0.6, 23.2, Rgba(255, 255, 255, 14));
  FillCircle(g, cx, cy, 23, Rgba(6, 6, 9, 235));
  // Unlit track: a dark groove with the LED segments faintly visible.
  Sector(g, cx, cy, kRingInner - 1.2, kRingOuter + 1.2, DialAngle(0), DialAngle(1), Rgba(0, 0, 0, 170));
  Sector(g, cx, cy, kRingInner, kRingOuter, DialAngle(0), DialAngle(1), Rgba(46, 54, 74));
  Sector(g, cx, cy, kRingInner, kRingInner + 0.8, DialAngle(0), DialAngle(1), Rgba(0, 0, 0, 60));
  // Scale: eleven ticks, the ends and the middle longer and brighter.
  for (int i = 0; i <= 10; ++i) {
    const bool major = i == 0 || i == 5 || i == 10;
    Tick(g, cx, cy, 30.0, major ? 33.5 : 32.0, DialAngle(i / 10.0), WithAlpha(kText, major ? 190 : 110),
         major ? 1.2 : 1.0);
  }
  return c.save(dir + "/NormalDialBG.png");
}

// Frame k lights the ring from the start to value k / 64; frame 0 is dark.
bool NormalDialLedRing(const std::string& dir) {
  const int frames = 65, fw = 60, fh = 55;
  Canvas c(fw, uint32_t(frames * fh));
  Graphics2D& g = c.g;
  const double cx = 30.5;
  for (int k = 1; k < frames; ++k) {
    const double cy = k * fh + 31.5;
    const double from = DialAngle(0), to = DialAngle(double(k) / (frames - 1));
    g.setClipBox(0, k * fh, fw, (k + 1) * fh);
    Sector(g, cx, cy, kRingInner - 2.2, kRingOuter + 2.2, from, to, WithAlpha(kAccent, 34));
    Sector(g, cx, cy, kRingInner - 1.0, kRingOuter + 1.0, from, to, WithAlpha(kAccent, 70));
    Sector(g, cx, cy, kRingInner, kRingOuter, from, to, Rgba(84, 186, 255));
    Sector(g, cx, cy, kRingInner + 0.9, kRingOuter - 0.9, from, to, Rgba(176, 226, 255));
  }
  return c.save(dir + "/NormalDialLedRing.png");
}

// A knob with a shaded cap, light from above: drop shadow, a skirt with
// grip lines, a stepped cap with a soft highlight and the pointer. Only the
// grip lines and the pointer turn with the angle a.
void Knob(Graphics2D& g, double cx, double cy, double r, double a, double pointerWidth, int grips) {
  const double cap = r * 0.80;
  const bool large = r > 12;
  FillCircle(g, cx, cy + r * 0.09, r + 0.8, Rgba(0, 0, 0, 70));
  FillCircle(g, cx, cy + r * 0.05, r + 0.3, Rgba(0, 0, 0, 120));
  GradientCircle(g, cx, cy, r, Rgba(96, 99, 117), Rgba(26, 27, 33));
  for (int i = 0; i < grips; ++i) {
    const double ga = a + 2 * kPi * i / grips;
    Tick(g, cx, cy, cap + 0.8, r - 0.5, ga, Rgba(0, 0, 0, 90), large ? 1.1 : 0.8);
  }
  GradientCircle(g, cx, cy, cap + 0.8, Rgba(30, 31, 38), Rgba(88, 91, 108));
  GradientCircle(g, cx, cy, cap, Rgba(80, 83, 99), Rgba(44, 45, 55));
  for (int i = 0; i < 4; ++i) {
    const double k = 1.0 - i * 0.2;
    g.noLine();
    g.setFillColor(Rgba(255, 255, 255, 9));
    g.ellipse(cx, cy - cap * 0.38, cap * 0.72 * k, cap * 0.46 * k);
  }
  const double s = std::sin(a), co = std::cos(a);
  // On the small knob the pointer runs out over the skirt, so that it reads
  // at 21 px; the large one has its mark on the skirt below.
  const double r1 = cap * 0.30, r2 = large ? cap - 1.2 : r - 1.3;
  Line(g, cx + r1 * s, cy - r1 * co + 0.7, cx + r2 * s, cy - r2 * co + 0.7, Rgba(0, 0, 0, 110), pointerWidth + 0.6);
  Line(g, cx + r1 * s, cy - r1 * co, cx + r2 * s, cy - r2 * co, kTextBright, pointerWidth);
  if (large) Tick(g, cx, cy, cap + 1.2, r - 0.8, a, WithAlpha(kTextBright, 200), pointerWidth * 0.8);
}

bool FilmStripKnob(const std::string& dir, const char* file, int frames, int size, double radius, double pointerWidth,
                   int grips) {
  Canvas c(uint32_t(size), uint32_t(frames * size));
  Graphics2D& g = c.g;
  for (int k = 0; k < frames; ++k) {
    g.setClipBox(0, k * size, size, (k + 1) * size);
    Knob(g, size / 2.0, k * size + size / 2.0, radius, DialAngle(double(k) / (frames - 1)), pointerWidth, grips);
  }
  return c.save(dir + "/" + file);
}

bool GorvaneDialBG(const std::string& dir) {
  Canvas c(95, 21);
  Graphics2D& g = c.g;
  FillCircle(g, 10.5, 11.0, 10.5, Rgba(255, 255, 255, 14));
  FillCircle(g, 10.5, 10.5, 10.2, Rgba(5, 5, 8, 235));
  return c.save(dir + "/GorvaneDialBG.png");
}

// Two-state switch: a pill with a sliding thumb, 32 x 29 per frame; the
// clickable band is rows 8 to 21, so the pill sits on the frame's middle.
bool Switch(const std::string& dir, const char* file, ColorRGBA on) {
  Canvas c(32, 58);
  Graphics2D& g = c.g;
  for (int state = 0; state < 2; ++state) {
    const double oy = state * 29.0, x1 = 4, x2 = 24, y1 = oy + 9.5, y2 = oy + 19.5, r = 5;
    FillRoundRect(g, x1, y1 + 0.5, x2, y2 + 0.5, r, Rgba(255, 255, 255, 14));
    if (state == 0) {
      FillRoundRect(g, x1, y1, x2, y2, r, Rgba(12, 12, 16));
      StrokeRoundRect(g, x1 + 0.5, y1 + 0.5, x2 - 0.5, y2 - 0.5, r - 0.5, Rgba(0, 0, 0, 160));
      GradientCircle(g, x1 + 5, oy + 14.5, 3.6, Rgba(120, 122, 140), Rgba(80, 82, 96));
    } else {
      Glow(g, x1, y1, x2, y2, r, on, 4, 110);
      GradientRoundRect(g, x1, y1, x2, y2, r, on,
                        WithAlpha(Rgba(on.red * 3 / 4, on.green * 3 / 4, on.blue * 3 / 4), 255));
      GradientCircle(g, x2 - 5, oy + 14.5, 3.6, Rgba(255, 255, 255), Rgba(215, 220, 232));
    }
  }
  return c.save(dir + "/" + file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zov_artwork <output folder> <regular face .ttf> <bold face .ttf>\n");
    return 2;
  }
  const std::string dir = argv[1];
  Fonts fonts;
  if (!Gui::ReadFileBytes(argv[2], fonts.regular) || !Gui::ReadFileBytes(argv[3], fonts.bold)) {
    std::fprintf(stderr, "zov_artwork: cannot read the faces\n");
    return 1;
  }
  const bool ok =
      Background(dir, fonts) && StripPlate(dir) && PageButton(dir, fonts, "ButtonDedaz.png", "Ruriz", 118) &&
      PageButton(dir, fonts, "ButtonSpectrum.png", "Spectrum", 118) &&
      PageButton(dir, fonts, "ButtonStereofield.png", "Stereofield", 118) &&
      PageButton(dir, fonts, "ButtonSystem.png", "System", 48) && Arrow(dir, "ArrowLeftBig.png", 0) &&
      Arrow(dir, "ArrowRightBig.png", 1) && Arrow(dir, "ArrowDownBig.png", 2) && NormalDialBG(dir) &&
      NormalDialLedRing(dir) && FilmStripKnob(dir, "NormalDial.png", 65, 43, 19.0, 2.2, 24) && GorvaneDialBG(dir) &&
      FilmStripKnob(dir, "GorvaneDial.png", 128, 21, 9.0, 1.6, 12) && Switch(dir, "OnOff_Button.png", kAccent) &&
      Switch(dir, "OnOff_ButtonGreen.png", kGreen) && Switch(dir, "OnOff_ButtonOrange.png", kOrange);
  if (!ok) {
    std::fprintf(stderr, "zov_artwork: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
