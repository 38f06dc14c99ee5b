// The controls' arithmetic: film-strip frames, easing, drags with fine mode
// and detent, quantising, fades, the option menu's value rule and the
// display's number format.
#include "gui_toolkit/views/ControlMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace Gui;

struct FrameCase {
  int32_t frames;
  float value;
  int32_t frame, alphaFirst, alphaSecond, key;
};

TEST(KnobFrames, FrameAndCrossFadeFollowTheValue) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const FrameCase cases[] = {
      {65, 0.5f, 32, 255, 0, 32000},
      {65, 0.51f, 32, 91, 163, 32163},  // pos 32.64: 255 - 163.2 and 163.2, truncated
      {65, 1.0f, 64, 255, 0, 64000},
      {65, 0.0f, 0, 255, 0, 0},
      {128, 0.25f, 31, 63, 191, 31191},  // pos 31.75
      // Outside the strip: the last frame alone, or the first; never a
      // frame past the strip or a wrapped alpha.
      {65, 1.2f, 64, 255, 0, 64000},
      {65, -0.3f, 0, 255, 0, 0},
      {65, nan, 0, 255, 0, 0},
      {1, 0.7f, 0, 255, 0, 0},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frames << " frames, value " << c.value);
    const KnobFrames f = ComputeKnobFrames(c.frames, c.value);
    EXPECT_EQ(f.frame, c.frame);
    EXPECT_EQ(f.alphaFirst, c.alphaFirst);
    EXPECT_EQ(f.alphaSecond, c.alphaSecond);
    EXPECT_EQ(f.key, c.key);
    EXPECT_EQ(f.blend == 0.0f, c.alphaSecond == 0);
  }
}

TEST(KnobEasing, StepsTowardsTheValueThenLandsOnIt) {
  float d = 0.0f;
  bool settled = false;
  std::vector<float> seen;
  for (int i = 0; i < 100 && !settled; ++i) {
    d = EaseDisplayValue(d, 1.0f, 0.4f, true, settled);
    seen.push_back(d);
  }
  ASSERT_GE(seen.size(), 4u);
  EXPECT_NEAR(seen[0], 0.4f, 1e-6);
  EXPECT_NEAR(seen[1], 0.64f, 1e-6);
  EXPECT_NEAR(seen[2], 0.784f, 1e-6);
  EXPECT_TRUE(settled);
  EXPECT_EQ(seen.back(), 1.0f);
  EXPECT_GT(std::fabs(1.0f - seen[seen.size() - 2]), 0.0f);
  EXPECT_LE(std::fabs(1.0f - seen[seen.size() - 2]), 0.001f);

  // Smoothing off jumps at once.
  EXPECT_EQ(EaseDisplayValue(0.0f, 0.8f, 0.4f, false, settled), 0.8f);
  EXPECT_TRUE(settled);
}

TEST(KnobQuantize, RoundsToTheNearestStepAndNeedsTwoSteps) {
  struct Case {
    float v;
    int32_t steps;
    float expected;
  } cases[] = {
      {0.3f, 5, 0.25f},
      {0.38f, 5, 0.5f},
      {1.0f, 5, 1.0f},
      {0.0f, 6, 0.0f},
      {0.55f, 16, 8.0f / 15.0f},
      // Fewer than two steps would divide by zero or a negative count.
      {0.3f, 1, 0.3f},
      {0.3f, 0, 0.3f},
      {0.3f, -4, 0.3f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << " in " << c.steps << " steps");
    EXPECT_FLOAT_EQ(QuantizeValue(c.v, c.steps), c.expected);
  }
}

// Drives a drag pixel by pixel the way the knob does: unfolded start value,
// fold, clamp to 0..1.
float KnobValueAt(VerticalDrag& drag, double d, MouseButtons b, bool detent) {
  float v = drag.valueAt(d, b);
  if (detent) v = FoldDetent(v, 0.5f, 0.03f);
  return v > 1.0f ? 1.0f : std::max(0.0f, v);
}

TEST(VerticalDrag, PlainAndFineRangesAndClamping) {
  struct Case {
    float start;
    MouseButtons buttons;
    float range;
    double distance;
    float expected;
  } cases[] = {
      {0.0f, kLButton, 200.0f, 100.0, 0.5f},  {0.0f, kLButton | kShift, 200.0f, 100.0, 0.05f},
      {0.0f, kRButton, 200.0f, 100.0, 0.05f}, {0.0f, kLButton, 0.0f, 100.0, 0.5f},  // range 0 stands for 200
      {0.0f, kLButton, 100.0f, 50.0, 0.5f},   {0.2f, kLButton, 200.0f, 100.0, 0.7f},
      {0.2f, kRButton, 200.0f, 100.0, 0.25f}, {0.9f, kLButton, 200.0f, 100.0, 1.0f},  // clamped
      {0.1f, kLButton, 200.0f, -100.0, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " buttons " << c.buttons << " d " << c.distance);
    VerticalDrag drag;
    drag.begin(c.start, c.buttons, 0.0f, 1.0f, c.range, 10.0f);
    EXPECT_NEAR(KnobValueAt(drag, c.distance, c.buttons, false), c.expected, 1e-5);
  }
}

TEST(VerticalDrag, ShiftPressedHalfwayDoesNotJump) {
  VerticalDrag drag;
  drag.begin(0.0f, kLButton, 0.0f, 1.0f, 200.0f, 10.0f);
  const float before = drag.valueAt(50.0, kLButton);
  EXPECT_NEAR(before, 0.25f, 1e-6);
  // Same point, shift now held: same value; further travel is ten times finer.
  EXPECT_NEAR(drag.valueAt(50.0, kLButton | kShift), before, 1e-6);
  EXPECT_NEAR(drag.valueAt(60.0, kLButton | kShift), before + 10 * 0.0005f, 1e-6);
  // And released again.
  EXPECT_NEAR(drag.valueAt(60.0, kLButton), before + 10 * 0.0005f, 1e-6);
  EXPECT_NEAR(drag.valueAt(70.0, kLButton), before + 10 * 0.0005f + 10 * 0.005f, 1e-6);
}

TEST(VerticalDrag, DetentHoldsTheCentreForItsWidth) {
  // Centre 0.5, width 0.03, range 200: from 0.4 (start value 0.37) up to 0.5
  // in 20 pixels, held there for the next 12, then beyond.
  const float start = UnfoldDetent(0.4f, 0.5f, 0.03f);
  EXPECT_FLOAT_EQ(start, 0.37f);
  VerticalDrag drag;
  drag.begin(start, kLButton, 0.0f, 1.0f, 200.0f, 10.0f);
  EXPECT_NEAR(KnobValueAt(drag, 10.0, kLButton, true), 0.45f, 1e-5);
  EXPECT_NEAR(KnobValueAt(drag, 19.0, kLButton, true), 0.495f, 1e-5);
  for (int d = 21; d <= 31; ++d) EXPECT_EQ(KnobValueAt(drag, d, kLButton, true), 0.5f) << d;
  EXPECT_NEAR(KnobValueAt(drag, 34.0, kLButton, true), 0.51f, 1e-5);
  // Above the centre the start value unfolds upwards; at the centre it stays.
  EXPECT_FLOAT_EQ(UnfoldDetent(0.6f, 0.5f, 0.03f), 0.63f);
  EXPECT_FLOAT_EQ(UnfoldDetent(0.5f, 0.5f, 0.03f), 0.5f);
}

TEST(ButtonFade, LevelMovesWithElapsedTimeAndStaysInRange) {
  // 180 ms of 360 (fraction 0.5) at speed 1: half way.
  EXPECT_FLOAT_EQ(StepFadeLevel(0.0f, true, 0.5f, 1.0f), 127.5f);
  EXPECT_FLOAT_EQ(StepFadeLevel(127.5f, true, 0.5f, 1.0f), 255.0f);
  EXPECT_FLOAT_EQ(StepFadeLevel(255.0f, true, 0.5f, 1.0f), 255.0f);
  EXPECT_FLOAT_EQ(StepFadeLevel(255.0f, false, 1.0f, 1.0f), 0.0f);
  EXPECT_FLOAT_EQ(StepFadeLevel(128.0f, false, 0.1f, 2.0f), 77.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(StepFadeLevel(nan, true, 0.5f, 1.0f), 255.0f);
  EXPECT_EQ(StepFadeLevel(nan, false, 0.5f, 1.0f), 0.0f);

  EXPECT_EQ(FadeAlpha(127.995f), 128);  // + 0.01 before truncation
  EXPECT_EQ(FadeAlpha(300.0f), 255);
  EXPECT_EQ(FadeAlpha(-4.0f), 0);
  EXPECT_TRUE(FadeUnfinished(254.9f, true));
  EXPECT_FALSE(FadeUnfinished(255.0f, true));
  EXPECT_TRUE(FadeUnfinished(0.5f, false));
  EXPECT_FALSE(FadeUnfinished(0.0f, false));
}

TEST(OptionMenuValue, FloorAfterAddingTwoHundredths) {
  struct Case {
    float v;
    int32_t index;
  } cases[] = {
      {2.99f, 3},
      {-0.01f, 0},
      {-0.03f, -1},
      {1.0f, 1},
      {0.97f, 0},
      {0.98f, 1},
      {std::numeric_limits<float>::quiet_NaN(), -1},
      {3e38f, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(OptionMenuIndexFromValue(c.v), c.index) << c.v;
}

TEST(DisplayFormat, TwoDecimalsWithAMinimumWidth) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{0.5, "0.50"}, {12.345, "12.35"}, {1234.5, "1234.50"}, {-3.0, "-3.00"}, {0.0, "0.00"}};
  for (const Case& c : cases) {
    char text[256];
    FormatDisplayValue(c.v, text);
    EXPECT_STREQ(text, c.text);
  }
}

TEST(ResetGesture, OnlyExactlyMiddleOrControlLeft) {
  EXPECT_TRUE(IsResetGesture(kMButton));
  EXPECT_TRUE(IsResetGesture(kControl | kLButton));
  EXPECT_FALSE(IsResetGesture(kMButton | kShift));
  EXPECT_FALSE(IsResetGesture(kControl | kLButton | kDoubleClick));
  EXPECT_FALSE(IsResetGesture(kLButton));
}

}  // namespace
