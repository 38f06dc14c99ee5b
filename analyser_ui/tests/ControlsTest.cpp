// The analyser's dials and switches: film-strip frames, label and value
// timing, the switch fade, parameter changes from other threads (recorded,
// applied on the GUI thread), re-binding.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "analyser_ui/Dial.h"
#include "analyser_ui/Switch.h"
#include "analysis/processor/AnalyserParameters.h"
#include "testing/ProcessorFixture.h"
#include "gui_toolkit/graphics/Bitmap.h"

using namespace Gui;

namespace {

// A drawing target larger than each control the tests draw into it, the widest being the 110-pixel
// switch.
struct Surface {
  Surface() { bitmap.create(200, 100); }
  CDrawContext* context() { return bitmap.getDrawContext(); }
  CBitmap bitmap;
};

// Takes over the reference that new gives and releases it at the end of the scope, also when a
// failed assertion returns early.
template <typename T>
struct Owned {
  explicit Owned(T* v) : view(v) {}
  ~Owned() { view->release(); }
  T* operator->() { return view; }
  T* view;
};

class ControlsFixture : public ::testing::Test {
 protected:
  Framework::IPluginParameter* param(int32_t index) { return plugin_->getParameter(index); }

  // Declared before the plug-in, so the folder is set up before the plug-in is made and outlives
  // it.
  ZovTest::SettingsFolder settings_;
  ZovTest::PluginPtr plugin_ = ZovTest::MakePlugin();
};

// A hand-moved clock in milliseconds. Switches built with TestClock see time pass only when a test
// changes gNow, which makes the number of fade steps exact.
uint32_t gNow = 1000;
uint32_t TestClock() { return gNow; }

}  // namespace

// The position on the strip is v * (frames - 1); its fraction sets the blend. With 65 frames,
// 17/128 gives 8.5: frame 8, and both alphas are 127.5 cut to 127. With 128 frames, 0.25 gives
// 31.75: frame 31 at 63, the next at 191.
TEST(DialFrames, CrossFadeBetweenNeighbouringFrames) {
  struct Case {
    int32_t frames;
    float v;
    int32_t first, alphaFirst, alphaSecond;
    bool blended;
  } cases[] = {
      {65, 0.0f, 0, 255, 0, false},    {65, 1.0f, 64, 255, 0, false},
      {65, 0.5f, 32, 255, 0, false},   {65, 17.0f / 128.0f, 8, 127, 127, true},
      {128, 1.0f, 127, 255, 0, false}, {128, 0.25f, 31, 63, 191, true},
      {65, 1.5f, 64, 255, 0, false},  // out of range stays on the strip
  };
  for (const Case& c : cases) {
    const KnobFrames f = CDial::LayerFrames(c.frames, c.v);
    EXPECT_EQ(f.frame, c.first) << c.frames << " " << c.v;
    EXPECT_EQ(f.alphaFirst, c.alphaFirst) << c.v;
    EXPECT_EQ(f.blend != 0.0f, c.blended) << c.v;
    // Without a blend the second alpha is not checked; the zeros in those rows only fill the
    // column.
    if (c.blended) {
      EXPECT_EQ(f.alphaSecond, c.alphaSecond) << c.v;
    }
  }
}

TEST_F(ControlsFixture, DialGeometryFollowsItsSize) {
  Owned<CDial> dial(
      new CDial(ViewRect(216, 0, 288, 76), nullptr, nullptr, "Channel Mode", param(kParamChannelMode), nullptr));
  // The dial starts at x = 216, so a rectangle that ignored the dial's position would show. The
  // text lies half a pixel inside the left, right and bottom edges.
  const ViewRect t = dial->textRect();
  EXPECT_EQ(t.left, 216.5);
  EXPECT_EQ(t.top, 62.5);
  EXPECT_EQ(t.right, 287.5);
  EXPECT_EQ(t.bottom, 75.5);
  EXPECT_EQ(dial->ledRing().rect.left, 222);
  EXPECT_EQ(dial->ledRing().rect.right, 294);  // as wide as the dial; its frames fill 60 pixels of it
  EXPECT_EQ(dial->ledRing().rect.bottom, 60);
  EXPECT_EQ(dial->knob().rect.left, 231);
  EXPECT_EQ(dial->knob().rect.bottom, 58);
  EXPECT_EQ(dial->ledRing().frameCount, 65);
  EXPECT_EQ(dial->knob().frameHeight, 43);
  EXPECT_NE(dial->knob().image, nullptr);
  EXPECT_NE(dial->background().image, nullptr);

  // The small dial puts its text beside the knob: the knob ends 21 pixels from the left edge, as
  // much as the dial is high, and the text runs from 25 pixels to the right edge. It has no LED
  // ring picture.
  Owned<CSmallDial> small(
      new CSmallDial(ViewRect(288, 13, 383, 34), nullptr, nullptr, "Sync Mode", param(kParamSyncMode), nullptr));
  EXPECT_EQ(small->textRect().left, 313);
  EXPECT_EQ(small->textRect().right, 383);
  EXPECT_EQ(small->textRect().bottom, 34);
  EXPECT_EQ(small->knob().frameCount, 128);
  EXPECT_EQ(small->knob().rect.right, 309);
  EXPECT_EQ(small->ledRing().image, nullptr);
  EXPECT_EQ(small->textEdit()->editRect().left, 313);  // no owner: not moved
}

// A new dial shows its value for two seconds; moves and changes restart it.
TEST_F(ControlsFixture, DialShowsTheValueForTwoSecondsAfterEachTouch) {
  Owned<CDial> dial(new CDial(ViewRect(0, 0, 72, 76), nullptr, nullptr, "Input Gain", param(kParamInputGain), nullptr));
  EXPECT_TRUE(dial->showsValue());
  EXPECT_EQ(dial->valueCountdown(), 2000);
  // One millisecond short of the end, so the next call shows that the value goes exactly when the
  // countdown reaches 0.
  dial->onTimer(1999);
  EXPECT_TRUE(dial->showsValue());
  dial->onTimer(1);
  EXPECT_FALSE(dial->showsValue());

  ViewPoint p(36, 36);
  MouseButtons none = 0;
  dial->onMouseMoved(p, none);
  EXPECT_FALSE(dial->showsValue());  // from the next timer call on
  dial->onTimer(25);
  EXPECT_TRUE(dial->showsValue());
  // Only 1975 ms were left after the call above, so this ends the showing.
  dial->onTimer(2000);
  EXPECT_FALSE(dial->showsValue());

  param(kParamMeteringMode)->setPlain(2.0f);  // not the dial's
  dial->onTimer(25);
  EXPECT_FALSE(dial->showsValue());
  param(kParamInputGain)->setPlain(2.0f);
  dial->onTimer(25);
  EXPECT_TRUE(dial->showsValue());
  // The call that notices the change restarts the countdown at 2000 and then takes off its own 25
  // ms.
  EXPECT_EQ(dial->valueCountdown(), 1975);
  EXPECT_FLOAT_EQ(dial->getValue(), param(kParamInputGain)->getValueNormalized());
}

// Host automation on another thread only records; the GUI thread applies.
TEST_F(ControlsFixture, ChangesFromAnotherThreadWaitForTheGuiThread) {
  Owned<CDial> dial(new CDial(ViewRect(0, 0, 72, 76), nullptr, nullptr, "Input Gain", param(kParamInputGain), nullptr));
  dial->onTimer(2000);
  // Cleared so that the dirty flag found below can only come from the host's change.
  dial->setDirty(false);
  const float before = dial->getValue();
  std::thread host([&] { param(kParamInputGain)->setPlain(4.0f); });
  // Joined before anything is checked: the change is fully recorded, yet value and countdown must
  // still be the old ones, with only the dirty flag set.
  host.join();
  EXPECT_EQ(dial->valueCountdown(), 0);
  EXPECT_EQ(dial->getValue(), before);
  EXPECT_TRUE(dial->isDirty());
  dial->onTimer(25);
  EXPECT_EQ(dial->valueCountdown(), 1975);
  EXPECT_TRUE(dial->showsValue());
  EXPECT_FLOAT_EQ(dial->getValue(), param(kParamInputGain)->getValueNormalized());
  EXPECT_STRNE(dial->textEdit()->getTextPointer(), "");

  // The switch applies a recorded change in draw, where the dial does it in onTimer.
  Owned<CSwitch> sw(new CSwitch(ViewRect(0, 0, 110, 29), nullptr, param(kParamScopeFreeze), "Freeze Ruriz",
                                GetBitmap("OnOff_Button.png"), nullptr, &TestClock));
  EXPECT_FALSE(sw->isOn());
  std::thread other([&] { param(kParamScopeFreeze)->setPlain(1.0f); });
  other.join();
  EXPECT_FALSE(sw->isOn());
  EXPECT_TRUE(sw->isDirty());
  Surface s;
  sw->draw(s.context());
  EXPECT_TRUE(sw->isOn());
}

TEST_F(ControlsFixture, RebindingMovesTheListener) {
  Owned<CSmallDial> dial(
      new CSmallDial(ViewRect(0, 0, 95, 21), nullptr, nullptr, "Sync Duration", param(kParamSyncBeatTime), nullptr));
  // Ends the showing that every new dial starts with, so the value seen below is due to the
  // rebinding.
  dial->onTimer(2000);
  dial->setParameter(param(kParamSyncPitch));
  EXPECT_EQ(dial->boundParameter(), param(kParamSyncPitch));
  // Zero elapsed time: the call applies the rebinding without using up any of the countdown.
  dial->onTimer(0);
  EXPECT_TRUE(dial->showsValue());  // the new parameter's value at once
  dial->onTimer(2000);
  // The old parameter changes after the first showing has run out; if the dial still listened to
  // it, the value would appear again.
  param(kParamSyncBeatTime)->setPlain(3.0f);
  dial->onTimer(25);
  EXPECT_FALSE(dial->showsValue());
  EXPECT_EQ(dial->textEdit()->getParameter(), param(kParamSyncPitch));
}

TEST_F(ControlsFixture, DialWithoutParameterShowsItsLabelAtZero) {
  Owned<CDial> dial(new CDial(ViewRect(0, 0, 72, 76), nullptr, nullptr,
                              "A label that is much longer than sixty-three characters, which is the most it keeps",
                              nullptr, nullptr));
  EXPECT_FALSE(dial->showsValue());
  // Longer labels are cut to 63 characters.
  EXPECT_EQ(std::string(dial->label()).size(), 63u);
  Surface s;
  dial->draw(s.context());  // draws without a parameter
}

// A dial redrawn after its value moved shows what a dial drawn at that value
// for the first time shows: its composed frames follow the value (frames,
// cross-fades between two frames, back to a value drawn before).
TEST_F(ControlsFixture, RedrawnDialsShowTheirNewValue) {
  // Compares the visible pixels row by row, 4 bytes each, so padding at the end of a row does not
  // count. The row number is widened to signed 64 bits before it is multiplied by the stride.
  auto same = [](CBitmap& a, CBitmap& b) {
    const PixelBuffer &x = a.getPixelBuffer(), &y = b.getPixelBuffer();
    for (uint32_t row = 0; row < x.height; ++row)
      if (std::memcmp(x.firstRow + int64_t(row) * x.stride, y.firstRow + int64_t(row) * y.stride, x.width * 4) != 0)
        return false;
    return true;
  };
  for (const bool small : {false, true}) {
    Framework::IPluginParameter* gain = param(kParamInputGain);
    auto make = [&] {
      return small ? new CSmallDial(ViewRect(0, 0, 95, 21), nullptr, nullptr, "Input Gain", gain, nullptr)
                   : new CDial(ViewRect(0, 0, 72, 76), nullptr, nullptr, "Input Gain", gain, nullptr);
    };
    Owned<CDial> dial(make());
    // On a 65-frame strip 0.5 falls on frame 32 exactly, while 0.5037 lies at about 32.24 and
    // needs a blend. The second 0.5 and the last 0.0 return to values this dial has already drawn.
    for (const float v : {0.0f, 1.0f, 0.5f, 0.5037f, 0.5f, 0.9951f, 0.0f}) {
      gain->setNormalizedValue(v);
      // Both surfaces are new in each round, so pixels of an earlier value cannot cover for
      // something the dial failed to draw.
      Surface redrawn, fresh;
      dial->draw(redrawn.context());
      Owned<CDial> first(make());
      first->draw(fresh.context());
      EXPECT_TRUE(same(redrawn.bitmap, fresh.bitmap)) << (small ? "small " : "") << v;
    }
  }
}

// The step is 510 times the share, cut to a whole number, but at least 10: 5/360 would give 7 and
// is raised to 10, 0.25 gives 127.5 and becomes 127.
TEST(SwitchFade, StepRule) {
  struct Case {
    float share;
    int32_t step;
  } cases[] = {{0.0f, 10}, {5.0f / 360.0f, 10}, {0.25f, 127}, {0.5f, 255}, {1.0f, 510}};
  for (const Case& c : cases) EXPECT_EQ(CSwitch::FadeStep(c.share), c.step) << c.share;
}

// A switch that is on when the editor opens fades in; the level is over
// after 26 draws at the shortest spacing, or at once after 180 ms.
TEST_F(ControlsFixture, SwitchFadesInWithinTwentySixDrawsOr180Ms) {
  param(kParamScopeFreeze)->setPlain(1.0f);
  Surface s;
  // Set before the switch is built, so its first draw comes 5 ms later and not after a jump from
  // the previous test's time.
  gNow = 5000;
  Owned<CSwitch> sw(new CSwitch(ViewRect(0, 0, 110, 29), nullptr, param(kParamScopeFreeze), "Freeze Ruriz",
                                GetBitmap("OnOff_Button.png"), nullptr, &TestClock));
  EXPECT_EQ(sw->fadeLevel(), 0);
  int draws = 0;
  // Each draw adds 10, so 25 draws reach 250 and the 26th reaches 255. The limit of 100 ends the
  // loop if the level never gets there.
  while (sw->fadeLevel() < 255 && draws < 100) {
    gNow += 5;
    sw->draw(s.context());
    ++draws;
    if (sw->fadeLevel() < 255) {
      // An unfinished fade has to ask for its own next draw, since no parameter change will.
      EXPECT_TRUE(sw->isDirty()) << draws;
    }
  }
  EXPECT_EQ(draws, 26);
  EXPECT_EQ(sw->lastOnAlpha(), 255);
  EXPECT_EQ(sw->lastOffAlpha(), 0);
  // Cleared by hand, so the next draw alone decides whether the flag comes back.
  sw->setDirty(false);
  sw->draw(s.context());
  EXPECT_FALSE(sw->isDirty());  // settled: no more redraws

  param(kParamScopeFreeze)->setPlain(0.0f);
  // Half of the 360 ms makes a step of 255, the whole way down in a single draw.
  gNow += 180;
  sw->draw(s.context());
  EXPECT_EQ(sw->fadeLevel(), 0);

  sw->setEnabled(false);
  param(kParamScopeFreeze)->setPlain(1.0f);
  gNow += 500;
  sw->draw(s.context());
  // Disabled, the switch shows its off picture at alpha 100 and nothing of the on picture,
  // although the parameter is on and 500 ms would have completed a fade.
  EXPECT_EQ(sw->lastOffAlpha(), 100);
  EXPECT_EQ(sw->lastOnAlpha(), 0);
  EXPECT_EQ(sw->textRect().left, 29);
  EXPECT_EQ(sw->imageRect().right, 32);
}
