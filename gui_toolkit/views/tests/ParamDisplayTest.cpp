// Parameter displays and text labels: which callback makes the text, which
// setters mark the display dirty, what the box looks like for each style,
// and labels holding texts of any length.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "gui_toolkit/views/ParamDisplay.h"
#include "gui_toolkit/views/tests/ControlFixtures.h"

namespace {

using namespace Gui;
using ZovTest::FramePixel;
using ZovTest::OpaqueBgra;

// Exposes the value text.
class CProbeDisplay : public CParamDisplay {
 public:
  using CParamDisplay::CParamDisplay;
  std::string text() const {
    char t[256];
    valueText(t);
    return t;
  }
};

int gPlainCalls = 0;
void PlainText(float v, char* t) {
  ++gPlainCalls;
  std::snprintf(t, 256, "plain %.1f", v);
}
void UserText(float v, char* t, void* user) { std::snprintf(t, 256, "%s %.1f", static_cast<const char*>(user), v); }

TEST(ParamDisplayText, CallbackWithUserDataWinsThenPlainThenFormat) {
  auto* d = new CProbeDisplay(ViewRect(0, 0, 50, 20));
  d->setValue(12.345f);
  EXPECT_EQ(d->text(), "12.35");
  d->setValue(1234.5f);
  EXPECT_EQ(d->text(), "1234.50");
  d->setPlainValueToTextCallback(&PlainText);
  EXPECT_EQ(d->text(), "plain 1234.5");
  gPlainCalls = 0;
  static char user[] = "user";
  d->setValueToTextCallback(&UserText, user);
  EXPECT_EQ(d->text(), "user 1234.5");
  EXPECT_EQ(gPlainCalls, 0);
  d->release();
}

TEST(ParamDisplaySetters, OnlyRealChangesMarkDirty) {
  auto* d = new CParamDisplay(ViewRect(0, 0, 50, 20));
  struct Case {
    const char* name;
    std::function<void()> set;
    bool dirties;
  } cases[] = {
      {"same font colour", [&] { d->setFontColor(ColorRGBA(255, 255, 255, 255)); }, false},
      {"new font colour", [&] { d->setFontColor(ColorRGBA(255, 255, 255, 254)); }, true},
      {"same back colour", [&] { d->setBackColor(ColorRGBA(0, 0, 0, 255)); }, false},
      {"new frame colour", [&] { d->setFrameColor(ColorRGBA(1, 0, 0, 255)); }, true},
      {"same shadow colour", [&] { d->setShadowColor(ColorRGBA(255, 0, 0, 255)); }, false},
      {"same alignment", [&] { d->setHorizontalAlignment(1); }, false},
      {"new alignment", [&] { d->setHorizontalAlignment(2); }, true},
      {"same style", [&] { d->setStyle(0); }, false},
      {"new style", [&] { d->setStyle(kNoFrame); }, true},
      {"same face", [&] { d->setFontFace(0); }, false},
      {"same font and size", [&] { d->setFont(d->getFont(), d->getFontSize()); }, true},
      {"shadow mode", [&] { d->setShadowColorMode(false); }, false},
  };
  for (const Case& c : cases) {
    d->setDirty(false);
    c.set();
    EXPECT_EQ(d->isDirty(), c.dirties) << c.name;
  }
  d->release();

  auto* hidden = new CParamDisplay(ViewRect(0, 0, 50, 20), nullptr, nullptr, kNoDrawStyle);
  EXPECT_FALSE(hidden->isDirty());
  hidden->release();
}

class ParamDisplayDrawing : public ZovTest::ControlTest {
 protected:
  // Draws a display at (20, 20)-(80, 60) over a grey frame.
  CParamDisplay* show(uint32_t style) {
    auto* d = new CParamDisplay(ViewRect(20, 20, 80, 60), frame_, nullptr, style);
    d->setBackColor(ColorRGBA(200, 0, 0, 255));
    d->setFrameColor(ColorRGBA(0, 200, 0, 255));
    d->setStyle(style | kNoTextStyle);
    frame_->setBackgroundColor(ColorRGBA(50, 50, 50, 255));
    frame_->addView(d);
    frame_->setDirty(true);
    frame_->idle();
    return d;
  }
};

// Strokes lie on the pixel edges, so an edge line covers half of the rows
// on either side of it: a row that shows the frame colour is partly green.
bool Greenish(uint32_t p) { return ((p >> 8) & 0xFF) >= 90; }
bool PureRed(uint32_t p) { return p == OpaqueBgra(200, 0, 0); }

TEST_F(ParamDisplayDrawing, BoxFrameAndEdgesByStyle) {
  const uint32_t grey = OpaqueBgra(50, 50, 50);
  struct Case {
    uint32_t style;
    bool topGreen, leftGreen, bottomGreen, rightGreen;
  } cases[] = {
      {0, true, true, true, true},             // fill and frame rectangle
      {kNoFrame, false, false, false, false},  // fill only
      {k3DIn, false, false, true, true},       // top/left back colour, bottom/right frame colour
      {k3DIn | k3DOut, false, false, true, true},
      {kNoFrame | k3DIn, false, false, true, true},
      {k3DOut, true, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    CParamDisplay* d = show(c.style);
    EXPECT_TRUE(PureRed(FramePixel(*frame_, 50, 40)));
    const uint32_t top = FramePixel(*frame_, 50, 20), left = FramePixel(*frame_, 20, 40);
    const uint32_t bottom = FramePixel(*frame_, 50, 59), right = FramePixel(*frame_, 79, 40);
    EXPECT_EQ(Greenish(top), c.topGreen);
    EXPECT_EQ(Greenish(left), c.leftGreen);
    EXPECT_EQ(Greenish(bottom), c.bottomGreen);
    EXPECT_EQ(Greenish(right), c.rightGreen);
    EXPECT_TRUE(c.topGreen || PureRed(top));
    EXPECT_TRUE(c.bottomGreen || PureRed(bottom));
    EXPECT_EQ(FramePixel(*frame_, 10, 10), grey);
    frame_->removeView(d, true);
  }
  // Transparent: neither fill nor frame.
  auto* t = new CParamDisplay(ViewRect(20, 20, 80, 60), frame_, nullptr, kNoTextStyle);
  t->setTransparency(true);
  frame_->addView(t);
  frame_->setDirty(true);
  frame_->idle();
  EXPECT_EQ(FramePixel(*frame_, 50, 40), grey);
  EXPECT_EQ(FramePixel(*frame_, 50, 20), grey);
}

TEST_F(ParamDisplayDrawing, BackgroundBitmapReplacesFillAndFrame) {
  CBitmap* blue = ZovTest::MakeStrip(60, 40, 1, [](int32_t) { return ColorRGBA(0, 0, 200, 255); });
  auto* d = new CParamDisplay(ViewRect(20, 20, 80, 60), frame_, blue, kNoTextStyle);
  blue->release();
  frame_->addView(d);
  frame_->idle();
  EXPECT_EQ(FramePixel(*frame_, 50, 40), OpaqueBgra(0, 0, 200));
  EXPECT_EQ(FramePixel(*frame_, 20, 20), OpaqueBgra(0, 0, 200));
}

TEST_F(ParamDisplayDrawing, NoDrawStyleDrawsNothing) {
  frame_->setBackgroundColor(ColorRGBA(50, 50, 50, 255));
  auto* d = new CParamDisplay(ViewRect(20, 20, 80, 60), frame_, nullptr, kNoDrawStyle);
  d->setBackColor(ColorRGBA(200, 0, 0, 255));
  frame_->addView(d);
  frame_->setDirty(true);
  frame_->idle();
  EXPECT_EQ(FramePixel(*frame_, 50, 40), OpaqueBgra(50, 50, 50));
}

// Counts pixels of the colour's hue in the display's box.
int CountReddish(Gui::CFrame& f) {
  int n = 0;
  for (int y = 20; y < 60; ++y)
    for (int x = 20; x < 100; ++x) {
      const uint32_t p = FramePixel(f, x, y);
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r > 80 && r > g + 40 && r > b + 40) ++n;
    }
  return n;
}

TEST_F(ParamDisplayDrawing, ShadowInItsColourOnlyWhenTheModeSaysSo) {
  for (bool mode : {false, true}) {
    SCOPED_TRACE(mode);
    auto* d = new CParamDisplay(ViewRect(20, 20, 100, 60), frame_, nullptr, kShadowText | kNoFrame);
    d->setBackColor(ColorRGBA(0, 0, 0, 255));
    d->setFontColor(ColorRGBA(0, 0, 255, 255));
    d->setShadowColor(ColorRGBA(255, 0, 0, 255));
    d->setFont(d->getFont(), 24);
    d->setShadowColorMode(mode);
    d->setValue(88.0f);
    frame_->addView(d);
    frame_->setDirty(true);
    frame_->idle();
    // Mode false: a red shadow; mode true: drawn in the context's colour
    // (the black of the box), so no red at all.
    if (mode)
      EXPECT_EQ(CountReddish(*frame_), 0);
    else
      EXPECT_GT(CountReddish(*frame_), 20);
    frame_->removeView(d, true);
  }
}

TEST(TextLabel, HoldsTextsOfAnyLengthAndKeepsItOnNull) {
  auto* l = new CTextLabel(ViewRect(0, 0, 50, 20), "start");
  EXPECT_STREQ(l->getText(), "start");
  // Each growth must still leave room for the terminator: a text exactly as
  // long as the grown buffer is held whole.
  for (size_t n : {255u, 256u, 300u, 600u, 601u, 1200u}) {
    const std::string t(n, 'a' + char(n % 26));
    l->setText(t.c_str());
    EXPECT_EQ(std::string(l->getText()), t) << n;
  }
  l->setDirty(false);
  l->setText(nullptr);
  EXPECT_EQ(std::strlen(l->getText()), 1200u);
  EXPECT_TRUE(l->isDirty());
  CView* copy = l->clone();
  EXPECT_EQ(std::strlen(static_cast<CTextLabel*>(copy)->getText()), 1200u);
  copy->release();
  l->release();
}

}  // namespace
