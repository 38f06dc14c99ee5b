// Parameters reflected in the views: the spectrum options, the sync dials
// per sync mode, the strip controls enabled by the drawing modes, and the
// header, panel and strips the editor builds.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "analyser_ui/ControlStrips.h"
#include "analyser_ui/ScopeView.h"
#include "analyser_ui/Dial.h"
#include "analyser_ui/PresetBrowser.h"
#include "analyser_ui/Spectrum.h"
#include "analyser_ui/Switch.h"
#include "analyser_ui/SystemPage.h"
#include "analyser_ui/tests/EditorSupport.h"
#include "gui_toolkit/views/TextEdit.h"

using namespace EditorTest;

namespace {

// Opening with a null parent still builds the whole set of views, so the test can inspect them
// without a host window. The pointers the editor hands out are valid only between open and close.
TEST_F(EditorFixture, BuildsTheHeaderPanelAndStrips) {
  editor_->open(nullptr);
  ASSERT_NE(editor_->presetNameField(), nullptr);
  // Compares the text itself, not the pointers: the field has to show the name the processor holds
  // at the moment of opening.
  EXPECT_STREQ(editor_->presetNameField()->getTextPointer(), processor_->presetName());
  ASSERT_NE(editor_->presetBrowser(), nullptr);
  EXPECT_NE(editor_->systemInfo(), nullptr);
  for (int32_t p = 0; p < 3; ++p) EXPECT_NE(editor_->pageStrip(p), nullptr) << p;
  EXPECT_EQ(editor_->pageStrip(kPageSystem), nullptr);
  // Exactly one strip shows on pages 0..2, none on the System page.
  for (int32_t page : {0, 2, 3}) {
    click(page);
    // With page 2, for example, p == page holds for strip 2 alone, so strips 0 and 1 must be
    // hidden; with page 3 it is false for p = 0, 1 and 2.
    for (int32_t p = 0; p < 3; ++p) EXPECT_EQ(editor_->pageStrip(p)->isVisible(), p == page) << page << " " << p;
  }
  editor_->close();
  // Closing must reset the accessors to null, including the dial pointers in the strips structure,
  // so that nothing can reach a destroyed view through them.
  EXPECT_EQ(editor_->presetNameField(), nullptr);
  EXPECT_EQ(editor_->strips().syncDurationDial, nullptr);
}

TEST_F(EditorFixture, SpectrumOptionsReachAllThreeViews) {
  editor_->open(nullptr);
  set(kParamNumBands, 0);
  // Value 0 is a choice, not a count: it selects 8 bands.
  EXPECT_EQ(editor_->spectrumView()->data().bandCount(), 8);
  EXPECT_EQ(editor_->midSpectrumView()->data().bandCount(), 32);  // fixed on the Stereofield page
  set(kParamAnalyzeMode, 1);
  // The band function is compared by address, so each view must hold this very function.
  for (Gui::CSpectrum* s : {editor_->spectrumView(), editor_->midSpectrumView(), editor_->sideSpectrumView()})
    EXPECT_EQ(s->data().bandValueFunction(), &Gui::SpectrumBandEnergy);
  set(kParamPeakReset, 0);
  // 0 switches the peak decay off, while 48 below gives a hold time of 500 ms.
  EXPECT_FALSE(editor_->sideSpectrumView()->data().peakDecay());
  set(kParamPeakReset, 48);
  EXPECT_FLOAT_EQ(editor_->spectrumView()->data().peakHoldTime(), 500.0f);
  plugin_->getParameter(kParamProjectorFrequency)->setNormalized(0.0, Framework::kSourceHost);
  set(kParamFftSize, 1);  // another size: the views follow the processor's
  // The expected size is read from the processor, so the check holds for whatever size choice 1
  // selects. The bin count equals the full FFT size, not half of it.
  EXPECT_EQ(editor_->spectrumView()->data().binCount(), processor_->snapshotResults().fftSize);
  EXPECT_EQ(editor_->midSpectrumView()->data().binCount(), processor_->snapshotResults().fftSize);
}

// The scope's marker layers: 3 while "Transients" is on, 4 while either
// 'Ess' switch is on, whichever of the two was set or replayed last.
TEST_F(EditorFixture, ScopeMarkerLayersFollowTheirSwitches) {
  // Values in beforeOpen test that opening replays the stored parameters into the layers; those in
  // whileOpen test live changes. "male on, then off" stores 1, opens with layer 4 shown, then sets
  // 0, which must hide it again.
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, float>> beforeOpen, whileOpen;
    bool transients, ess;
  } cases[] = {
      {"nothing on", {}, {}, false, false},
      {"male on, then opened", {{kParamEssMale, 1}}, {}, false, true},
      {"female on, then opened", {{kParamEssFemale, 1}}, {}, false, true},
      {"transients and male on, then opened", {{kParamShowTransients, 1}, {kParamEssMale, 1}}, {}, true, true},
      {"male on while open", {}, {{kParamEssMale, 1}}, false, true},
      {"female, then male while open", {}, {{kParamEssFemale, 1}, {kParamEssMale, 1}}, false, true},
      {"male, then female while open", {}, {{kParamEssMale, 1}, {kParamEssFemale, 1}}, false, true},
      {"male on, then off", {{kParamEssMale, 1}}, {{kParamEssMale, 0}}, false, false},
      {"transients on, then off", {{kParamShowTransients, 1}}, {{kParamShowTransients, 0}}, false, false},
  };
  for (const Case& c : cases) {
    // Each case needs a new set-up: "male on while open" expects layer 3 hidden although the case
    // before it switched transients on.
    make(false);
    for (const auto& [index, value] : c.beforeOpen) set(index, value);
    editor_->open(nullptr);
    for (const auto& [index, value] : c.whileOpen) set(index, value);
    const Gui::CStereoScopeRenderer& r = editor_->scopeView()->renderer();
    EXPECT_EQ(r.layer(3)->visible, c.transients) << c.name;
    EXPECT_EQ(r.layer(4)->visible, c.ess) << c.name;
    editor_->close();
  }
}

// The sync dials follow the sync mode (5.127's table).
TEST_F(EditorFixture, SyncDialsPerSyncMode) {
  editor_->open(nullptr);
  // Held by reference, so the checks after each mode change read the current controls. The dials
  // stay in place and are bound to another parameter.
  const Gui::StripControls& s = editor_->strips();
  ASSERT_NE(s.syncDurationDial, nullptr);
  ASSERT_NE(s.visibleTimeDial, nullptr);
  set(kParamSyncMode, 3);  // Pitch
  EXPECT_EQ(s.syncDurationDial->getParameter(), plugin_->getParameter(kParamSyncPitch));
  EXPECT_TRUE(s.syncDurationDial->getEnabled());
  // In this mode the visible time is a multiplier; in Free mode the same dial must move to the
  // parameter in milliseconds.
  EXPECT_EQ(s.visibleTimeDial->getParameter(), plugin_->getParameter(kParamVisibleTimeMultiplier));
  set(kParamSyncMode, 2);  // Beat Time
  EXPECT_EQ(s.syncDurationDial->getParameter(), plugin_->getParameter(kParamSyncBeatTime));
  set(kParamSyncMode, 0);  // Free: disabled, the wheel on the visible time in ms
  EXPECT_FALSE(s.syncDurationDial->getEnabled());
  EXPECT_EQ(s.visibleTimeDial->getParameter(), plugin_->getParameter(kParamVisibleTimeMs));
}

TEST_F(EditorFixture, DrawingModesEnableTheStripControls) {
  editor_->open(nullptr);
  const Gui::StripControls& s = editor_->strips();
  ASSERT_NE(s.numBandsDial, nullptr);
  set(kParamDrawWaterfall, 1);
  EXPECT_TRUE(s.rotateDial[0]->getEnabled());
  EXPECT_TRUE(s.projectorDial->getEnabled());
  // The band count is disabled by either drawing mode, so it comes back only at the end, when
  // waterfall and line are both off.
  EXPECT_FALSE(s.numBandsDial->getEnabled());
  EXPECT_FALSE(s.peakResetDial[0]->getEnabled());
  EXPECT_FALSE(s.drawLineSwitch[0]->getEnabled());
  EXPECT_TRUE(s.rotateDial[1]->getEnabled());
  set(kParamDrawWaterfall, 0);
  set(kParamDrawLine, 1);
  EXPECT_FALSE(s.numBandsDial->getEnabled());
  // Peak reset tells the two modes apart: waterfall disables it, line drawing leaves it usable.
  // The rotate dial does the opposite.
  EXPECT_TRUE(s.peakResetDial[0]->getEnabled());
  EXPECT_FALSE(s.rotateDial[0]->getEnabled());
  set(kParamDrawLine, 0);
  EXPECT_TRUE(s.numBandsDial->getEnabled());
}

}  // namespace
