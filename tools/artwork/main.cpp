// zov_artwork: draws the editor's 16 images with our own Graphics2D and writes
// them as PNG files.
//
//   zov_artwork <output folder> <regular face .ttf> <bold face .ttf>
//
// Sizes and frame layouts are the ones the editor's views expect:
//   Background.png                1100 x 730 (gives the editor its size)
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
const ColorRGBA kPanelLight = Rgba(40, 41, 50);
const ColorRGBA kPanelDark = Rgba(27, 28, 34);
const ColorRGBA kWell = Rgba(16, 16, 21);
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

void Arc(Graphics2D& g, double cx, double cy, double r, double from, double to, ColorRGBA c, double width) {
  if (to - from < 1e-6) return;
  g.noFill();
  g.setLineColor(c);
  g.setLineWidth(width);
  g.resetPath();
  const int steps = std::max(2, int((to - from) * r / 1.5));
  for (int i = 0; i <= steps; ++i) {
    const double a = from + (to - from) * i / steps;
    const double x = cx + r * std::sin(a), y = cy - r * std::cos(a);
    if (i == 0)
      g.moveTo(x, y);
    else
      g.lineTo(x, y);
  }
  g.drawPath(kPathStroke);
}

void Line(Graphics2D& g, double x1, double y1, double x2, double y2, ColorRGBA c, double width) {
  g.setLineColor(c);
  g.setLineWidth(width);
  g.line(x1, y1, x2, y2);
}

void Text(Graphics2D& g, const Fonts& f, bool bold, double size, double x, double y, int alignX, const char* text,
          ColorRGBA c) {
  const std::vector<uint8_t>& face = bold ? f.bold : f.regular;
  g.setFont(bold ? "LiberationSans-Bold.ttf" : "LiberationSans-Regular.ttf", face.data(), int32_t(face.size()), size, 1,
            0.0);
  g.setTextAlignment(alignX, 2);
  g.setFillColor(c);
  g.drawText(x, y, text, false, 0.0, 0.0);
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

bool Background(const std::string& dir, const Fonts& f) {
  Canvas c(1100, 730);
  Graphics2D& g = c.g;
  g.noLine();
  g.fillLinearGradient(0, 0, 0, 730, Rgba(36, 37, 45), Rgba(24, 25, 30), 1.0);
  g.rectangle(0, 0, 1100, 730);

  // Header bar with the preset field's well and the product name.
  g.fillLinearGradient(0, 0, 0, 47, Rgba(50, 51, 62), Rgba(38, 39, 48), 1.0);
  g.rectangle(0, 0, 1100, 47);
  Line(g, 0, 47.5, 1100, 47.5, Rgba(0, 0, 0, 160), 1.0);
  Line(g, 0, 48.5, 1100, 48.5, Rgba(255, 255, 255, 14), 1.0);
  Panel(g, 59, 9, 302, 38, 4);
  Text(g, f, true, 9, 14, 23.5, 0, "PRESET", WithAlpha(kText, 150));
  Text(g, f, false, 22, 1086, 22.5, 1, "AZIDO", kTextBright);
  const double azido = g.textWidth("AZIDO");
  Text(g, f, true, 22, 1086 - azido - 7, 22.5, 1, "ZOV", kAccent);
  Text(g, f, false, 9, 1086, 39, 1, "STEREO ANALYSER", WithAlpha(kText, 140));

  // Display area: the input meter and the page area (the System page covers
  // both), then the control strip and the system information panel.
  Panel(g, 6, 52, 139, 435, 5);
  Panel(g, 141, 52, 994, 435, 5);
  Plate(g, 140, 446, 810, 545, 6);
  Plate(g, 828, 446, 985, 506, 6);

  // Footer: a divider and the name set small.
  Line(g, 20, 700.5, 1080, 700.5, Rgba(0, 0, 0, 120), 1.0);
  Line(g, 20, 701.5, 1080, 701.5, Rgba(255, 255, 255, 12), 1.0);
  Text(g, f, true, 10, 20, 716, 0, "ZOV Azido", WithAlpha(kText, 120));
  Text(g, f, false, 10, 1080, 716, 1, "Ruriz  \xC2\xB7  Spectrum  \xC2\xB7  Stereofield", WithAlpha(kText, 90));
  return c.save(dir + "/Background.png");
}

// Page buttons: the face (width x 25) sits 10 px inside each 45 px half.
bool PageButton(const std::string& dir, const Fonts& f, const char* file, const char* label, int faceWidth) {
  const int margin = 10, faceHeight = 25, half = faceHeight + 2 * margin;
  Canvas c(uint32_t(faceWidth + 2 * margin), uint32_t(2 * half));
  Graphics2D& g = c.g;
  const double fontSize = faceWidth < 60 ? 10.0 : 11.5;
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
      GradientRoundRect(g, x1, y1, x2, y2, 5, Rgba(72, 168, 240), kAccentDeep);
      StrokeRoundRect(g, x1 + 0.5, y1 + 0.5, x2 - 0.5, y2 - 0.5, 4.5, Rgba(255, 255, 255, 60));
      Line(g, x1 + 5, y1 + 1.5, x2 - 5, y1 + 1.5, Rgba(255, 255, 255, 70), 1.0);
      Text(g, f, true, fontSize, cx, cy, 2, label, Rgba(255, 255, 255));
    }
  }
  return c.save(dir + "/" + file);
}

// Preset arrows: 12 x 13 per state, normal over pressed.
bool Arrow(const std::string& dir, const char* file, int direction) {
  Canvas c(12, 26);
  Graphics2D& g = c.g;
  for (int state = 0; state < 2; ++state) {
    const double oy = state * 13.0, cx = 6.0, cy = oy + 6.5;
    const ColorRGBA col = state == 0 ? kText : kAccent;
    g.noLine();
    g.setFillColor(col);
    g.resetPath();
    if (direction == 0) {  // left
      g.moveTo(cx - 3.5, cy);
      g.lineTo(cx + 2.5, cy - 4.5);
      g.lineTo(cx + 2.5, cy + 4.5);
    } else if (direction == 1) {  // right
      g.moveTo(cx + 3.5, cy);
      g.lineTo(cx - 2.5, cy - 4.5);
      g.lineTo(cx - 2.5, cy + 4.5);
    } else {  // down
      g.moveTo(cx - 4.5, cy - 2.5);
      g.lineTo(cx + 4.5, cy - 2.5);
      g.lineTo(cx, cy + 3.5);
    }
    g.closePolygon();
    g.drawPath(kPathFill);
  }
  return c.save(dir + "/" + file);
}

// The large dial: knob centre (36.5, 36.5) of the 72 x 76 dial, the value ring
// around it at radius 26.
constexpr double kRingRadius = 26.0;

bool NormalDialBG(const std::string& dir) {
  Canvas c(72, 76);
  Graphics2D& g = c.g;
  const double cx = 36.5, cy = 36.5;
  FillCircle(g, cx, cy + 0.5, 23.5, Rgba(255, 255, 255, 10));
  FillCircle(g, cx, cy, 23, Rgba(8, 8, 11, 230));
  Arc(g, cx, cy, kRingRadius, DialAngle(0), DialAngle(1), Rgba(0, 0, 0, 170), 4.0);
  Arc(g, cx, cy, kRingRadius, DialAngle(0), DialAngle(1), Rgba(90, 94, 120, 90), 2.0);
  // Minimum and maximum ticks.
  for (double v : {0.0, 0.5, 1.0}) {
    const double a = DialAngle(v);
    Line(g, cx + 29.5 * std::sin(a), cy - 29.5 * std::cos(a), cx + 32.0 * std::sin(a), cy - 32.0 * std::cos(a),
         WithAlpha(kText, 110), 1.0);
  }
  return c.save(dir + "/NormalDialBG.png");
}

bool NormalDialLedRing(const std::string& dir) {
  const int frames = 65, fw = 60, fh = 55;
  Canvas c(fw, uint32_t(frames * fh));
  Graphics2D& g = c.g;
  const double cx = 30.5;
  for (int k = 0; k < frames; ++k) {
    const double cy = k * fh + 31.5;
    const double v = double(k) / (frames - 1);
    const double from = DialAngle(0), to = DialAngle(v);
    g.setClipBox(0, k * fh, fw, (k + 1) * fh);
    Arc(g, cx, cy, kRingRadius, from, to, WithAlpha(kAccent, 40), 7.0);
    Arc(g, cx, cy, kRingRadius, from, to, WithAlpha(kAccent, 90), 4.5);
    Arc(g, cx, cy, kRingRadius, from, to, Rgba(120, 205, 255, 255), 2.2);
    // A bright head at the value.
    FillCircle(g, cx + kRingRadius * std::sin(to), cy - kRingRadius * std::cos(to), 2.0, Rgba(220, 242, 255, 255));
  }
  return c.save(dir + "/NormalDialLedRing.png");
}

// A knob body with a pointer at angle a, centred in a square frame.
void Knob(Graphics2D& g, double cx, double cy, double r, double a, double pointerWidth) {
  FillCircle(g, cx, cy + 1.0, r + 0.5, Rgba(0, 0, 0, 120));
  GradientCircle(g, cx, cy, r, Rgba(84, 86, 102), Rgba(40, 41, 50));
  GradientCircle(g, cx, cy, r - 2.0, Rgba(58, 60, 72), Rgba(48, 49, 60));
  StrokeCircle(g, cx, cy, r - 0.5, Rgba(255, 255, 255, 22), 1.0);
  const double s = std::sin(a), co = std::cos(a);
  g.setLineColor(kTextBright);
  g.setLineWidth(pointerWidth);
  g.line(cx + r * 0.35 * s, cy - r * 0.35 * co, cx + (r - 3.0) * s, cy - (r - 3.0) * co);
}

bool FilmStripKnob(const std::string& dir, const char* file, int frames, int size, double radius, double pointerWidth) {
  Canvas c(uint32_t(size), uint32_t(frames * size));
  Graphics2D& g = c.g;
  for (int k = 0; k < frames; ++k) {
    g.setClipBox(0, k * size, size, (k + 1) * size);
    Knob(g, size / 2.0, k * size + size / 2.0, radius, DialAngle(double(k) / (frames - 1)), pointerWidth);
  }
  return c.save(dir + "/" + file);
}

bool GorvaneDialBG(const std::string& dir) {
  Canvas c(95, 21);
  Graphics2D& g = c.g;
  FillCircle(g, 10.5, 11.0, 10.5, Rgba(255, 255, 255, 10));
  FillCircle(g, 10.5, 10.5, 10.0, Rgba(8, 8, 11, 220));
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
  if (!Zazod::ReadFileBytes(argv[2], fonts.regular) || !Zazod::ReadFileBytes(argv[3], fonts.bold)) {
    std::fprintf(stderr, "zov_artwork: cannot read the faces\n");
    return 1;
  }
  const bool ok = Background(dir, fonts) && PageButton(dir, fonts, "ButtonDedaz.png", "Ruriz", 118) &&
                  PageButton(dir, fonts, "ButtonSpectrum.png", "Spectrum", 118) &&
                  PageButton(dir, fonts, "ButtonStereofield.png", "Stereofield", 118) &&
                  PageButton(dir, fonts, "ButtonSystem.png", "System", 48) && Arrow(dir, "ArrowLeftBig.png", 0) &&
                  Arrow(dir, "ArrowRightBig.png", 1) && Arrow(dir, "ArrowDownBig.png", 2) && NormalDialBG(dir) &&
                  NormalDialLedRing(dir) && FilmStripKnob(dir, "NormalDial.png", 65, 43, 19.0, 2.2) &&
                  GorvaneDialBG(dir) && FilmStripKnob(dir, "GorvaneDial.png", 128, 21, 9.0, 1.6) &&
                  Switch(dir, "OnOff_Button.png", kAccent) && Switch(dir, "OnOff_ButtonGreen.png", kGreen) &&
                  Switch(dir, "OnOff_ButtonOrange.png", kOrange);
  if (!ok) {
    std::fprintf(stderr, "zov_artwork: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
