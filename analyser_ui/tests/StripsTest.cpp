// The three control strips: their controls checked against the layout
// tables, derived rectangles, the kept controls, the click gaps between the
// switch rows, one parameter moving its dial on every strip, and a picture of
// each strip (build/demo/strip_*.png).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "analyser_ui/ControlStrips.h"
#include "analyser_ui/Dial.h"
#include "analyser_ui/GroupLabel.h"
#include "analyser_ui/Switch.h"
#include "analysis/processor/AnalyserParameters.h"
#include "testing/ProcessorFixture.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "testing/ViewFixtures.h"

using namespace Gui;

namespace {

// Rectangles are compared as text, so a failed check shows all four edges at once. The %g format
// drops trailing zeros, so 72.0 and 72 match, while a half-pixel edge stays visible as 62.5.
std::string Text(const ViewRect& r) {
  char b[96];
  std::snprintf(b, sizeof b, "(%g, %g, %g, %g)", r.left, r.top, r.right, r.bottom);
  return b;
}

// One row of a strip's table: kind, text, parameter key, rect, settings.
struct Row {
  const char* kind;  // "label", "dial", "small", "switch"
  const char* text;
  const char* key;
  // In the strip's own coordinates. The strip sits at (150, 455) in the frame, so a frame position
  // is this one plus that offset.
  ViewRect rect;
  // "detent", "options" (quantised, a step per option of its row), "q"
  // (quantised), "s16" (16 steps, not quantised).
  const char* settings;
  const char* image;  // a switch's picture
};

// The order is that of the strip's child views, so a row's index here is its getView index. Switch
// rows are 29 high but only 17 apart, so neighbours overlap: 4 to 33 and 21 to 50. Only the mouse
// areas, 8 further in on every side, keep them apart: 12 to 25 and 29 to 42.
const std::vector<Row> kRuriz = {
    {"label", "Global", "", {0, 0, 216, 10}, "", ""},
    {"label", "Ruriz", "", {216, 0, 493, 10}, "", ""},
    {"dial", "Input Gain", "GlobalInputGain", {0, 0, 72, 76}, "detent", ""},
    {"dial", "Metering Mode", "GlobalMeteringMode", {72, 0, 144, 76}, "options", ""},
    {"dial", "RMS Length", "GlobalRMSLength", {144, 0, 216, 76}, "", ""},
    {"dial", "Channel Mode", "DedazChannelMode", {216, 0, 288, 76}, "options", ""},
    {"small", "Sync Mode", "DedazSyncMode", {288, 13, 383, 34}, "options", ""},
    {"small", "Sync Duration", "DedazSyncDuration_BeatTime", {288, 34, 383, 55}, "q", ""},
    {"small", "Visible Time", "DedazVisibleTime_ms", {288, 55, 383, 76}, "s16", ""},
    {"switch", "Freeze Ruriz", "DedazFreeze", {383, 4, 493, 33}, "", "OnOff_Button.png"},
    {"switch", "Transients", "DedazTransientDetection", {383, 21, 493, 50}, "", "OnOff_ButtonGreen.png"},
    {"switch", "Male 'Ess'", "DedazDeEsserMale", {383, 38, 493, 67}, "", "OnOff_ButtonOrange.png"},
    {"switch", "Female 'Ess'", "DedazDeEsserFemale", {383, 55, 493, 84}, "", "OnOff_ButtonOrange.png"},
};

// The first label and the three global dials take the same rows and parameter keys as in kRuriz,
// which puts Input Gain at index 2 on every strip. Tests that fetch getView(2) by number depend on
// that.
const std::vector<Row> kSpectrum = {
    {"label", "Global", "", {0, 0, 216, 10}, "", ""},
    {"label", "Spectrum", "", {216, 0, 552, 10}, "", ""},
    {"dial", "Input Gain", "GlobalInputGain", {0, 0, 72, 76}, "detent", ""},
    {"dial", "Metering Mode", "GlobalMeteringMode", {72, 0, 144, 76}, "options", ""},
    {"dial", "RMS Length", "GlobalRMSLength", {144, 0, 216, 76}, "", ""},
    {"dial", "Num Bands", "SpectrumNumBands", {216, 0, 288, 76}, "options", ""},
    {"dial", "Peak Reset", "SpectrumPeakReset", {288, 0, 360, 76}, "", ""},
    {"small", "Rotate", "SpectrumRotate", {360, 13, 432, 34}, "", ""},
    {"small", "Projector", "SpectrumProjectorFrequency", {360, 34, 432, 55}, "", ""},
    {"switch", "Freeze Spectrum", "SpectrumFreeze", {432, 4, 552, 33}, "", "OnOff_Button.png"},
    {"switch", "Linear Scale", "SpectrumLinearFrequencyScale", {432, 21, 552, 50}, "", "OnOff_Button.png"},
    {"switch", "Draw Line", "SpectrumDrawLine", {432, 38, 552, 67}, "", "OnOff_Button.png"},
    {"switch", "Draw Waterfall", "SpectrumDrawWaterfall", {432, 55, 552, 84}, "", "OnOff_Button.png"},
};

// Peak Reset, Rotate and the four switches carry the same parameter keys as in kSpectrum, so both
// strips edit the same values. With no Num Bands dial and a small column only 60 wide, the
// switches start at x 348 instead of 432.
const std::vector<Row> kStereofield = {
    {"label", "Global", "", {0, 0, 216, 10}, "", ""},
    {"label", "Stereofield", "", {216, 0, 468, 10}, "", ""},
    {"dial", "Input Gain", "GlobalInputGain", {0, 0, 72, 76}, "detent", ""},
    {"dial", "Metering Mode", "GlobalMeteringMode", {72, 0, 144, 76}, "options", ""},
    {"dial", "RMS Length", "GlobalRMSLength", {144, 0, 216, 76}, "", ""},
    {"dial", "Peak Reset", "SpectrumPeakReset", {216, 0, 288, 76}, "", ""},
    {"small", "Rotate", "SpectrumRotate", {288, 13, 348, 34}, "", ""},
    {"switch", "Freeze Spectrum", "SpectrumFreeze", {348, 4, 468, 33}, "", "OnOff_Button.png"},
    {"switch", "Linear Scale", "SpectrumLinearFrequencyScale", {348, 21, 468, 50}, "", "OnOff_Button.png"},
    {"switch", "Draw Line", "SpectrumDrawLine", {348, 38, 468, 67}, "", "OnOff_Button.png"},
    {"switch", "Draw Waterfall", "SpectrumDrawWaterfall", {348, 55, 468, 84}, "", "OnOff_Button.png"},
};

// Writes a dial's stepping in the notation of Row::settings. A detent hides everything else; a
// quantised dial with 4 steps gives "q4", one without a step count "q", an unquantised one with 16
// steps "s16", and a free dial the empty text.
std::string Settings(CDial* d) {
  if (d->isDetentOn()) return "detent";
  std::string s;
  if (d->isQuantized()) s = "q";
  if (d->quantizeSteps() > 0) s += (s.empty() ? "s" : "") + std::to_string(d->quantizeSteps());
  return s;
}

// "options" stands for the option count of the row's parameter.
std::string ExpectedSettings(const Row& r) {
  if (std::string(r.settings) != "options") return r.settings;
  for (const ParameterRow& row : kParameterRows)
    if (std::string(row.key) == r.key) return "q" + std::to_string(row.optionCount);
  // Settings never returns this text, so a misspelt key fails the comparison and names itself in
  // the message.
  return "no parameter " + std::string(r.key);
}

using Builder = CViewContainer* (*)(const ViewRect&, CFrame*, Framework::IPluginBase*, ColorScheme* const*,
                                    StripControls*);

// Owns one frame and one plugin for each test. Members are built before SetUp and destroyed after
// TearDown, so the frame is emptied and released while the plugin's parameters and the colour
// scheme still exist.
class StripsFixture : public ::testing::Test {
 protected:
  void SetUp() override { frame_ = new CFrame(ViewRect(0, 0, 1100, 730), nullptr, nullptr); }
  void TearDown() override {
    frame_->removeAll(true);
    frame_->release();
  }
  // Applies what the controls recorded, as the GUI thread's timer does.
  void tick(CViewContainer* strip, uint32_t ms = 25) {
    for (int32_t i = 0; i < strip->getViewCount(); ++i)
      if (auto* d = dynamic_cast<CDial*>(strip->getView(i))) d->onTimer(ms);
  }

  ZovTest::SettingsFolder settings_;
  ZovTest::PluginPtr plugin_ = ZovTest::MakePlugin();
  ColorScheme scheme_ = ColorSchemeAt(0);
  ColorScheme* schemePointer_ = &scheme_;
  CFrame* frame_ = nullptr;
};

// Walks the strip's children and the table side by side. A fatal assertion returns from this
// helper alone, so the calling test goes on with its next strip.
void ExpectTable(CViewContainer* strip, const std::vector<Row>& rows, const char* name) {
  ASSERT_NE(strip, nullptr) << name;
  ASSERT_EQ(strip->getViewCount(), int32_t(rows.size())) << name;
  EXPECT_TRUE(strip->getTransparency()) << name;
  EXPECT_EQ(Text(strip->getViewSize()), Text(kControlStripRect)) << name;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    CView* v = strip->getView(int32_t(i));
    const std::string where = std::string(name) + " row " + std::to_string(i + 1) + " " + r.text;
    EXPECT_EQ(Text(v->getViewSize()), Text(r.rect)) << where;
    const std::string kind = r.kind;
    if (kind == "label") {
      auto* l = dynamic_cast<CGroupLabel*>(v);
      ASSERT_NE(l, nullptr) << where;
      EXPECT_STREQ(l->title(), r.text) << where;
      EXPECT_EQ(l->titleRect().bottom, r.rect.top + 8) << where;
    } else if (kind == "switch") {
      auto* s = dynamic_cast<CSwitch*>(v);
      ASSERT_NE(s, nullptr) << where;
      EXPECT_STREQ(s->label(), r.text) << where;
      ASSERT_NE(s->boundParameter(), nullptr) << where;
      EXPECT_STREQ(s->boundParameter()->getKey(), r.key) << where;
      // Both sides must be the same bitmap object, not just equal pictures. Two null pointers
      // would also match, which is why the next check rules out null.
      EXPECT_EQ(s->image(), GetBitmap(r.image)) << where;
      EXPECT_NE(s->image(), nullptr) << where;
      const ViewRect inset(r.rect.left + 8, r.rect.top + 8, r.rect.right - 8, r.rect.bottom - 8);
      EXPECT_EQ(Text(s->getMouseArea()), Text(inset)) << where;
    } else {
      auto* d = dynamic_cast<CDial*>(v);
      ASSERT_NE(d, nullptr) << where;
      // A small dial is also a CDial, so the cast above accepts both kinds. Comparing the two
      // booleans fails a small dial in a "dial" row as well as a full one in a "small" row.
      EXPECT_EQ(dynamic_cast<CSmallDial*>(v) != nullptr, kind == "small") << where;
      EXPECT_STREQ(d->label(), r.text) << where;
      ASSERT_NE(d->boundParameter(), nullptr) << where;
      EXPECT_STREQ(d->boundParameter()->getKey(), r.key) << where;
      EXPECT_EQ(Settings(d), ExpectedSettings(r)) << where;
    }
  }
}

}  // namespace

TEST_F(StripsFixture, EachStripHoldsTheControlsOfItsTable) {
  // One structure serves all three builders: each must fill its own fields and leave those set by
  // earlier calls. Controls kept from two strips have an array, with index 0 for Spectrum and 1
  // for Stereofield.
  StripControls kept;
  CViewContainer* ruriz = CreateRurizStrip(kControlStripRect, frame_, plugin_.get(), &schemePointer_, &kept);
  CViewContainer* spectrum = CreateSpectrumStrip(kControlStripRect, frame_, plugin_.get(), &schemePointer_, &kept);
  CViewContainer* stereo = CreateStereofieldStrip(kControlStripRect, frame_, plugin_.get(), &schemePointer_, &kept);
  ExpectTable(ruriz, kRuriz, "Ruriz");
  ExpectTable(spectrum, kSpectrum, "Spectrum");
  ExpectTable(stereo, kStereofield, "Stereofield");
  ASSERT_EQ(frame_->getViewCount(), 3);
  EXPECT_EQ(frame_->getView(0), ruriz);
  EXPECT_EQ(frame_->getView(2), stereo);

  // The kept controls.
  EXPECT_EQ(kept.syncDurationDial, ruriz->getView(7));
  EXPECT_EQ(kept.visibleTimeDial, ruriz->getView(8));
  EXPECT_EQ(kept.numBandsDial, spectrum->getView(5));
  EXPECT_EQ(kept.peakResetDial[0], spectrum->getView(6));
  EXPECT_EQ(kept.rotateDial[0], spectrum->getView(7));
  EXPECT_EQ(kept.projectorDial, spectrum->getView(8));
  EXPECT_EQ(kept.drawLineSwitch[0], spectrum->getView(11));
  EXPECT_EQ(kept.peakResetDial[1], stereo->getView(5));
  EXPECT_EQ(kept.rotateDial[1], stereo->getView(6));
  EXPECT_EQ(kept.drawLineSwitch[1], stereo->getView(9));

  // Derived rectangles: text, text field in the frame, switch parts.
  auto* gain = dynamic_cast<CDial*>(ruriz->getView(2));
  // A full dial's text takes a 13 high band at its bottom, half a pixel inside the edges: 62.5 to
  // 75.5 of a height of 76.
  EXPECT_EQ(Text(gain->textRect()), Text(ViewRect(0.5, 62.5, 71.5, 75.5)));
  // The edit field lives in the frame, so the strip's offset is added: 0.5 + 150 = 150.5 and 62.5
  // + 455 = 517.5.
  EXPECT_EQ(Text(gain->textEdit()->editRect()), Text(ViewRect(150.5, 517.5, 221.5, 530.5)));
  auto* syncMode = dynamic_cast<CDial*>(ruriz->getView(6));
  EXPECT_EQ(Text(syncMode->textRect()), Text(ViewRect(313, 13, 383, 34)));
  EXPECT_EQ(Text(syncMode->textEdit()->editRect()), Text(ViewRect(463, 468, 533, 489)));
  auto* freeze = dynamic_cast<CSwitch*>(ruriz->getView(9));
  // The picture part is 32 wide and the text starts 29 in, so the two overlap by 3: the text
  // begins at 412, the picture ends at 415.
  EXPECT_EQ(Text(freeze->imageRect()), Text(ViewRect(383, 4, 415, 33)));
  EXPECT_EQ(Text(freeze->textRect()), Text(ViewRect(412, 4, 493, 33)));
  EXPECT_EQ(Text(freeze->getMouseArea()), Text(ViewRect(391, 12, 485, 25)));
}

TEST_F(StripsFixture, NullFrameBuildsNothingAndMissingParametersLeaveControlsUnbound) {
  for (Builder b : {Builder(&CreateRurizStrip), Builder(&CreateSpectrumStrip), Builder(&CreateStereofieldStrip)})
    EXPECT_EQ(b(kControlStripRect, nullptr, plugin_.get(), &schemePointer_, nullptr), nullptr);
  // Without plugin, colour scheme or kept controls the strip is still built, and a dial without a
  // parameter shows no value.
  CViewContainer* strip = CreateRurizStrip(kControlStripRect, frame_, nullptr, nullptr, nullptr);
  ASSERT_NE(strip, nullptr);
  auto* gain = dynamic_cast<CDial*>(strip->getView(2));
  EXPECT_EQ(gain->boundParameter(), nullptr);
  EXPECT_FALSE(gain->showsValue());
}

// Clicks between two switch rows hit no switch; a click in a row toggles it
// and writes the parameter.
TEST_F(StripsFixture, SwitchRowsLeaveGapsForClicks) {
  // The builder adds the strip to the frame itself, so the clicks below reach it through the frame
  // and the return value is not needed.
  CreateRurizStrip(kControlStripRect, frame_, plugin_.get(), &schemePointer_, nullptr);
  Framework::IPluginParameter* freeze = plugin_->getParameter(kParamScopeFreeze);
  Framework::IPluginParameter* transients = plugin_->getParameter(kParamShowTransients);
  const float transientsBefore = transients->getValue();
  // The freeze area covers y 12 to 25 and the transients area 29 to 42, so 27 and 26 fall in the
  // gap. The hit at 20 comes last because it changes the value that the gap clicks must leave at
  // 0.
  struct Case {
    double y;  // strip coordinates
    float freeze;
  } cases[] = {{27, 0.0f}, {26, 0.0f}, {20, 1.0f}};
  for (const Case& c : cases) {
    ViewPoint p(150 + 440, 455 + c.y);
    MouseButtons b = kLButton;
    frame_->onMouseDown(p, b);
    frame_->onMouseUp(p, b);
    EXPECT_EQ(freeze->getValue(), c.freeze) << c.y;
  }
  EXPECT_EQ(transients->getValue(), transientsBefore);
}

// One parameter, one dial per strip: a host change reaches all three on the
// GUI thread's next tick.
TEST_F(StripsFixture, InputGainMovesItsDialOnEveryStrip) {
  CViewContainer* strips[3] = {
      CreateRurizStrip(kControlStripRect, frame_, plugin_.get(), &schemePointer_, nullptr),
      CreateSpectrumStrip(kControlStripRect, frame_, plugin_.get(), &schemePointer_, nullptr),
      CreateStereofieldStrip(kControlStripRect, frame_, plugin_.get(), &schemePointer_, nullptr)};
  // A long tick puts the dials back to their labels, so a value shown later comes from the change
  // below.
  for (CViewContainer* s : strips) tick(s, 2000);
  Framework::IPluginParameter* gain = plugin_->getParameter(kParamInputGain);
  gain->setPlain(4.0f);
  for (CViewContainer* s : strips) {
    tick(s);
    auto* d = dynamic_cast<CDial*>(s->getView(2));
    EXPECT_FLOAT_EQ(d->getValue(), gain->getValueNormalized());
    EXPECT_TRUE(d->showsValue());
  }
}

// Pictures of the three strips, with pixel probes: the "Global" header line
// and its gap, a dial's knob, a switch that is on.
TEST_F(StripsFixture, DemoPicturesOfTheStrips) {
  std::filesystem::create_directories(ZOV_DEMO_DIR);
  // A known background makes the probes possible: a pixel that differs from it has been drawn on.
  frame_->setBackgroundColor(ColorRGBA{48, 47, 56, 255});
  plugin_->getParameter(kParamScopeFreeze)->setPlain(1.0f);
  plugin_->getParameter(kParamDrawWaterfall)->setPlain(1.0f);
  Builder builders[3] = {&CreateRurizStrip, &CreateSpectrumStrip, &CreateStereofieldStrip};
  const char* names[3] = {"strip_ruriz.png", "strip_spectrum.png", "strip_stereofield.png"};
  const uint32_t ground = ZovTest::OpaqueBgra(48, 47, 56);
  // The strips share one rectangle, so each is removed after its picture; otherwise the next would
  // be drawn over it.
  for (int i = 0; i < 3; ++i) {
    CViewContainer* strip = builders[i](kControlStripRect, frame_, plugin_.get(), &schemePointer_, nullptr);
    tick(strip, 2000);  // labels, not values
    frame_->setDirty(true);
    // The switch fades move at least 10 levels per pass.
    for (int pass = 0; pass < 30; ++pass) frame_->idle();
    // Thirty passes of at least 10 levels cover 300, more than the 255 of a full fade, so this
    // last full drawing shows the switches at rest.
    frame_->setDirty(true);
    frame_->idle();
    ASSERT_TRUE(ZovTest::SaveFramePng(*frame_, std::string(ZOV_DEMO_DIR) + "/" + names[i]));
    // The header line at y 4.5 in the strip, its tick down at x 2.5, nothing
    // under the line between the ticks.
    EXPECT_NE(ZovTest::FramePixel(*frame_, 150 + 20, 455 + 4), ground) << names[i];
    // Lines centred on half pixels fall in the pixel of the whole number: x 2.5 in column 2, y 4.5
    // in row 4. Row 8 is below the header line, where only the tick reaches.
    EXPECT_NE(ZovTest::FramePixel(*frame_, 150 + 2, 455 + 8), ground) << names[i];
    EXPECT_EQ(ZovTest::FramePixel(*frame_, 150 + 20, 455 + 8), ground) << names[i];
    // Something of the Input Gain knob at its centre.
    EXPECT_NE(ZovTest::FramePixel(*frame_, 150 + 36, 455 + 36), ground) << names[i];
    frame_->removeView(strip, true);
  }
}
