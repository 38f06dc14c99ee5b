// The animated knob and the action button as views: drags, detent, quantise,
// wheel, reset, the round hit area and the pictures they put in the frame
// (film-strip cross-fade, easing per pass, faded when disabled); the
// button's toggle and momentary modes, its image rectangle and its fade on
// an injected clock.
#include <gtest/gtest.h>

#include <cmath>

#include "gui_toolkit/views/ActionButton.h"
#include "gui_toolkit/views/AnimKnob.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/tests/ControlFixtures.h"

namespace {

using namespace Gui;
using Log = std::vector<std::string>;
using ZovTest::CFakeParameter;
using ZovTest::FramePixel;

// Frame i of the test strip: red 3 * i, blue 255 - 3 * i.
ColorRGBA StripColour(int32_t i) { return ColorRGBA(uint8_t(3 * i), 0, uint8_t(255 - 3 * i), 255); }

class Knobs : public ZovTest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    strip_ = ZovTest::MakeStrip(40, 40, 65, StripColour);
  }
  void TearDown() override {
    strip_->release();
    ControlTest::TearDown();
  }
  // A 40 x 40 knob at (20, 20), 65 frames.
  CAnimKnob* make(CFakeParameter* p = nullptr) {
    auto* k = new CAnimKnob(ViewRect(20, 20, 60, 60), frame_, &listener_, 0, 65, 40.0, strip_, ViewPoint(), p);
    frame_->addView(k);
    return k;
  }
  float drag(CAnimKnob* k, std::initializer_list<std::pair<double, MouseButtons>> steps) {
    ViewPoint at(40, 40);
    MouseButtons first = steps.begin()->second;
    k->onMouseDown(at, first);
    ViewPoint last = at;
    MouseButtons b = first;
    for (auto [up, buttons] : steps) {
      last = ViewPoint(40, 40 - up);
      b = buttons;
      k->onMouseMoved(last, b);
    }
    k->onMouseUp(last, b);
    return k->getValue();
  }
  CBitmap* strip_ = nullptr;
};

TEST_F(Knobs, DragsFineModeAndDetent) {
  CAnimKnob* k = make();
  struct Case {
    float start;
    std::vector<std::pair<double, MouseButtons>> steps;
    float expected;
  } cases[] = {
      {0.0f, {{100, kLButton}}, 0.5f},
      {0.0f, {{100, kLButton | kShift}}, 0.05f},
      {0.0f, {{50, kLButton}, {51, kLButton | kShift}, {61, kLButton | kShift}}, 0.26f},  // no jump
      {0.9f, {{100, kLButton}}, 1.0f},
  };
  for (const Case& c : cases) {
    k->setValue(c.start);
    ViewPoint at(40, 40);
    MouseButtons b = c.steps.front().second;
    k->onMouseDown(at, b);
    ViewPoint last;
    for (auto [up, buttons] : c.steps) {
      last = ViewPoint(40, 40 - up);
      b = buttons;
      k->onMouseMoved(last, b);
    }
    k->onMouseUp(last, b);
    EXPECT_NEAR(k->getValue(), c.expected, 1e-5) << c.start;
  }

  // Detent at 0.5, width 0.03: from 0.4 up to the centre in 20 pixels, held
  // for the next 12, then beyond.
  k->setDetentEnabled(true);
  k->setValue(0.4f);
  ViewPoint at(40, 40);
  MouseButtons left = kLButton;
  k->onMouseDown(at, left);
  std::vector<float> seen;
  for (int up = 1; up <= 40; ++up) {
    ViewPoint p(40, 40 - up);
    k->onMouseMoved(p, left);
    seen.push_back(k->getValue());
  }
  k->onMouseUp(at, left);
  EXPECT_NEAR(seen[9], 0.45f, 1e-5);
  EXPECT_LT(seen[18], 0.5f);
  for (int up = 21; up <= 31; ++up) EXPECT_EQ(seen[up - 1], 0.5f) << up;
  EXPECT_GT(seen[33], 0.5f);
}

TEST_F(Knobs, QuantiseNeedsTwoSteps) {
  CAnimKnob* k = make();
  k->setQuantized(true);
  k->setQuantizeSteps(5);
  k->setValue(0.0f);
  EXPECT_FLOAT_EQ(drag(k, {{60, kLButton}}), 0.25f);  // 0.3
  k->setValue(0.0f);
  EXPECT_FLOAT_EQ(drag(k, {{76, kLButton}}), 0.5f);  // 0.38
  // One step (or none) leaves the dragged value alone instead of dividing
  // by zero.
  for (int32_t steps : {1, 0}) {
    k->setQuantizeSteps(steps);
    k->setValue(0.0f);
    EXPECT_NEAR(drag(k, {{60, kLButton}}), 0.3f, 1e-5) << steps;
  }
}

TEST_F(Knobs, ResetWheelAndHitArea) {
  CFakeParameter p(2, 0.0f, 1.0f, 0.25f);
  CAnimKnob* k = make(&p);
  p.setNormalized(0.8, Framework::kSourceHost);
  editor_.parameterChanged(&p, nullptr);
  clearLogs();
  ViewPoint centre(40, 40);
  MouseButtons middle = kMButton;
  EXPECT_EQ(frame_->onMouseDown(centre, middle), kMouseDownHandledNoTracking);
  EXPECT_FLOAT_EQ(k->getValue(), 0.25f);
  EXPECT_FLOAT_EQ(k->getDisplayValue(), 0.25f);
  EXPECT_EQ(host(), (Log{"begin 2", "automate 2 0.25", "end 2"}));

  struct Case {
    float distance;
    MouseButtons buttons;
    float expected;
  } cases[] = {{1.0f, 0, 0.35f}, {2.0f, kShift, 0.37f}, {-10.0f, 0, 0.0f}};
  for (const Case& c : cases) {
    float d = c.distance;
    MouseButtons b = c.buttons;
    EXPECT_TRUE(k->onWheel(centre, d, b));
    EXPECT_NEAR(k->getValue(), c.expected, 1e-5);
  }
  // Corner of the square: outside the circle.
  EXPECT_FALSE(k->hitTest(ViewPoint(21, 21)));
  EXPECT_TRUE(k->hitTest(ViewPoint(40, 21)));
  k->setRoundHitArea(false);
  EXPECT_TRUE(k->hitTest(ViewPoint(21, 21)));
  EXPECT_TRUE(k->hitTest(ViewPoint(60, 60)));  // edges count
  // Disabled: no wheel.
  k->setEnabled(false);
  float d = 1.0f;
  MouseButtons none = 0;
  EXPECT_FALSE(k->onWheel(centre, d, none));
}

// A quantised knob turns one whole step per notch from the step it is
// nearest to; half notches add up; at an end a notch sends nothing.
TEST_F(Knobs, QuantisedWheelMovesWholeSteps) {
  CFakeParameter p(2, 0.0f, 1.0f, 0.0f);
  CAnimKnob* k = make(&p);
  k->setQuantized(true);
  k->setQuantizeSteps(5);
  ViewPoint centre(40, 40);
  struct Case {
    float start;  // -1: go on from the last value
    float distance;
    MouseButtons buttons;
    float expected;
    bool sent;
  } cases[] = {
      {0.0f, 1.0f, 0, 0.25f, true},   {-1, 1.0f, kShift, 0.5f, true}, {-1, -2.0f, 0, 0.0f, true},
      {-1, -1.0f, 0, 0.0f, false},    {0.3f, 1.0f, 0, 0.5f, true},    {0.9f, 1.0f, 0, 1.0f, true},
      {-1, 1.0f, 0, 1.0f, false},     {0.5f, 0.5f, 0, 0.5f, false},   {-1, 0.5f, 0, 0.75f, true},
      {0.5f, -0.25f, 0, 0.5f, false}, {-1, -0.75f, 0, 0.25f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "from " << c.start << " by " << c.distance);
    if (c.start >= 0.0f) {
      p.setNormalized(c.start, Framework::kSourceHost);
      editor_.parameterChanged(&p, nullptr);
    }
    clearLogs();
    float d = c.distance;
    MouseButtons b = c.buttons;
    EXPECT_TRUE(k->onWheel(centre, d, b));
    EXPECT_FLOAT_EQ(k->getValue(), c.expected);
    EXPECT_FLOAT_EQ(float(p.getNormalized()), c.expected);
    EXPECT_EQ(host().size(), c.sent ? 3u : 0u);
  }
}

// Pixel at the knob's centre, as a colour.
ColorRGBA Centre(Gui::CFrame& f) {
  const uint32_t p = FramePixel(f, 40, 40);
  return ColorRGBA(uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24));
}

TEST_F(Knobs, PictureIsTheFrameOrTheCrossFadeOfTwo) {
  CAnimKnob* k = make();
  k->setSmoothing(false, 0.4f);
  struct Case {
    float value;
    int32_t key;
    int red, blue;  // expected centre colour, +-2
  } cases[] = {
      {0.5f, 32000, 96, 159},
      // Frames 32 and 33 at 91 and 163 of 255.
      {0.51f, 32163, (96 * 91 + 99 * 163) / 255, (159 * 91 + 156 * 163) / 255},
      {1.0f, 64000, 192, 63},
      // Out of range (a host value not clamped): the last frame, not a frame
      // past the strip with a wrapped alpha.
      {1.3f, 64000, 192, 63},
      {-0.2f, 0, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    k->setValue(c.value);
    frame_->idle();
    EXPECT_EQ(k->getDrawnKey(), c.key);
    const ColorRGBA px = Centre(*frame_);
    EXPECT_NEAR(px.red, c.red, 2);
    EXPECT_NEAR(px.blue, c.blue, 2);
    EXPECT_EQ(px.alpha, 255);
    EXPECT_FALSE(k->isDirty());
  }
  // Disabled: the picture at alpha 60 over the frame's black.
  k->setValue(0.0f);
  k->setEnabled(false);
  frame_->idle();
  EXPECT_NEAR(Centre(*frame_).blue, 255 * 60 / 255, 2);
}

TEST_F(Knobs, EasingTakesOneStepPerRenderPass) {
  CAnimKnob* k = make();
  frame_->idle();
  k->setValue(1.0f);
  std::vector<float> seen;
  for (int pass = 0; pass < 40 && k->isDirty(); ++pass) {
    frame_->idle();
    seen.push_back(k->getDisplayValue());
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_NEAR(seen[0], 0.4f, 1e-6);
  EXPECT_NEAR(seen[1], 0.64f, 1e-6);
  EXPECT_NEAR(seen[2], 0.784f, 1e-6);
  EXPECT_EQ(seen.back(), 1.0f);
  EXPECT_FALSE(k->isDirty());
  EXPECT_EQ(k->getDrawnKey(), 64000);
  // Shown or attached: no easing.
  k->setValue(0.2f);
  k->setVisible(true);
  EXPECT_EQ(k->getDisplayValue(), 0.2f);
}

TEST_F(Knobs, DragBracketAndListener) {
  CFakeParameter p(3);
  CAnimKnob* k = make(&p);
  clearLogs();
  drag(k, {{10, kLButton}, {20, kLButton}});
  EXPECT_EQ(host(), (Log{"begin 3", "automate 3 0.05", "automate 3 0.1", "end 3"}));
  EXPECT_EQ(listener_.entries, (Log{"begin", "value", "value", "end"}));
  EXPECT_NEAR(p.getNormalized(), 0.1, 1e-6);
  EXPECT_EQ(k->getDisplayValue(), k->getValue());  // no easing while dragging
}

// ------------------------------------------------------------------ button

uint32_t gNow = 5000;
uint32_t TestClock() { return gNow; }

class Buttons : public ZovTest::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    // Four images of 45 rows: red, green, blue, white.
    images_ = ZovTest::MakeStrip(138, 45, 4, [](int32_t i) {
      const ColorRGBA c[] = {{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}, {200, 200, 200, 255}};
      return c[i];
    });
    gNow = 5000;
  }
  void TearDown() override {
    images_->release();
    ControlTest::TearDown();
  }
  CBitmap* twoImages() {
    auto* b = ZovTest::MakeStrip(
        138, 45, 2, [](int32_t i) { return i == 0 ? ColorRGBA(200, 0, 0, 255) : ColorRGBA(0, 200, 0, 255); });
    return b;
  }
  CActionButton* make(CFakeParameter* p, bool fade, CBitmap* bitmap = nullptr, int32_t height = 0) {
    CBitmap* b = bitmap ? bitmap : twoImages();
    auto* button = new CActionButton(ViewRect(10, 10, 190, 100), frame_, p, b, height, fade, 1.0f, &TestClock);
    if (!bitmap) b->release();
    button->setListener(&listener_);
    frame_->addView(button);
    return button;
  }
  int32_t press(CActionButton* b, double x, double y, MouseButtons buttons) {
    ViewPoint at(x, y);
    const int32_t r = b->onMouseDown(at, buttons);
    b->onMouseUp(at, buttons);
    return r;
  }
  uint32_t pixel() { return FramePixel(*frame_, 50, 30); }
  CBitmap* images_ = nullptr;
};

TEST_F(Buttons, ImageRectangleFromTheBitmap) {
  CActionButton* b = make(nullptr, false);
  EXPECT_EQ(b->getImageHeight(), 45);
  const ViewRect r = b->getImageRect();
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  EXPECT_EQ(r.right, 148);
  EXPECT_EQ(r.bottom, 55);
  b->setViewSize(ViewRect(20, 30, 200, 120));
  EXPECT_EQ(b->getImageRect().right, 158);
  EXPECT_EQ(b->getImageRect().bottom, 75);
}

TEST_F(Buttons, ToggleAndMomentaryPresses) {
  CFakeParameter p(6);
  CActionButton* b = make(&p, false);
  struct Case {
    double x;
    MouseButtons buttons;
    bool on;
  } cases[] = {
      {50, kLButton, true},   {50, kRButton, false}, {50, kMButton, false},  // another button: refused
      {148, kLButton, false},                                                // the right edge is outside
      {147, kLButton, true},
  };
  for (const Case& c : cases) {
    clearLogs();
    EXPECT_EQ(press(b, c.x, 30, c.buttons), 1);
    EXPECT_EQ(b->isOn(), c.on) << c.x << " b" << c.buttons;
    EXPECT_EQ(b->getValue(), c.on ? 1.0f : 0.0f);
  }
  // A refused press: no bracket reaches host or listener at its release.
  clearLogs();
  press(b, 170, 30, kLButton);
  EXPECT_TRUE(host().empty());
  EXPECT_TRUE(listener_.entries.empty());
  // An accepted one: one bracket with the value.
  press(b, 50, 30, kLButton);
  EXPECT_EQ(host(), (Log{"begin 6", "automate 6 0", "end 6"}));
  EXPECT_EQ(listener_.entries, (Log{"begin", "value", "end"}));

  b->setMode(CActionButton::kMomentary);
  clearLogs();
  ViewPoint at(50, 30);
  MouseButtons left = kLButton;
  b->onMouseDown(at, left);
  EXPECT_TRUE(b->isOn());
  EXPECT_FLOAT_EQ(b->getLevel(), 128.0f);
  b->onMouseUp(at, left);
  EXPECT_FALSE(b->isOn());
  EXPECT_EQ(host(), (Log{"begin 6", "automate 6 1", "automate 6 0", "end 6"}));

  // setValue: strictly above 0.5 is on; tells nobody.
  clearLogs();
  b->setValue(0.5f);
  EXPECT_FALSE(b->isOn());
  b->setValue(0.51f);
  EXPECT_TRUE(b->isOn());
  EXPECT_TRUE(host().empty());
}

TEST_F(Buttons, ImagesWithoutFadingAndImageOffset) {
  CActionButton* b = make(nullptr, false);
  frame_->idle();
  EXPECT_EQ(pixel(), ZovTest::OpaqueBgra(200, 0, 0));
  b->setValue(1.0f);
  frame_->idle();
  EXPECT_EQ(pixel(), ZovTest::OpaqueBgra(0, 200, 0));
  b->setSwapImages(true);
  b->setDirty(true);
  frame_->idle();
  EXPECT_EQ(pixel(), ZovTest::OpaqueBgra(200, 0, 0));
  frame_->removeView(b, true);

  // Offset (0, 90) on four images: off is the third, on the fourth.
  CActionButton* four = make(nullptr, false, images_, 45);
  four->setImageOffset(ViewPoint(0, 90));
  four->setDirty(true);
  frame_->idle();
  EXPECT_EQ(pixel(), ZovTest::OpaqueBgra(0, 0, 200));
  four->setValue(1.0f);
  frame_->idle();
  EXPECT_EQ(pixel(), ZovTest::OpaqueBgra(200, 200, 200));
}

TEST_F(Buttons, FadeFollowsElapsedTime) {
  CActionButton* b = make(nullptr, true);
  frame_->idle();
  press(b, 50, 30, kLButton);  // on, at time 5000
  struct Step {
    uint32_t after;
    float level;
  } steps[] = {{90, 63.75f}, {90, 127.5f}, {180, 255.0f}, {100, 255.0f}};
  for (const Step& s : steps) {
    gNow += s.after;
    frame_->idle();
    EXPECT_NEAR(b->getLevel(), s.level, 0.01) << gNow;
  }
  EXPECT_FALSE(b->isDirty());
  EXPECT_EQ(pixel(), ZovTest::OpaqueBgra(0, 200, 0));

  // Off again: 720 ms in one redraw is one whole fade (capped at 1).
  press(b, 50, 30, kLButton);
  EXPECT_TRUE(b->isDirty());
  gNow += 720;
  frame_->idle();
  EXPECT_EQ(b->getLevel(), 0.0f);
  EXPECT_EQ(pixel(), ZovTest::OpaqueBgra(200, 0, 0));

  // Half way, both images show.
  press(b, 50, 30, kLButton);
  gNow += 180;
  frame_->idle();
  const uint32_t half = pixel();
  EXPECT_NEAR(int((half >> 16) & 0xFF), 100, 3);
  EXPECT_NEAR(int((half >> 8) & 0xFF), 100, 3);
  EXPECT_TRUE(b->isDirty());

  // Momentary with fading: starts at 128.
  b->setMode(CActionButton::kMomentary);
  b->setValue(0.0f);
  ViewPoint at(50, 30);
  MouseButtons left = kLButton;
  b->onMouseDown(at, left);
  EXPECT_FLOAT_EQ(b->getLevel(), 128.0f);
  b->onMouseUp(at, left);
}

}  // namespace
