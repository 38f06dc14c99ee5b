// The analyser's editor: open and close, the page switch and its requests,
// host-thread calls applied on the next idle tick, notifications, the
// update-check listener, and the analysis reaching the displays.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "analyser_ui/DisplayControl.h"
#include "analyser_ui/Goniometer.h"
#include "analyser_ui/LevelMeter.h"
#include "analyser_ui/Spectrum.h"
#include "analyser_ui/SystemPage.h"
#include "analyser_ui/tests/EditorSupport.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "testing/ViewFixtures.h"
#include "plugin_framework/HostParameterMap.h"

using namespace EditorTest;
using Gui::CView;

namespace {

std::string Text(const ViewRect& r) {
  char b[96];
  std::snprintf(b, sizeof b, "(%g, %g, %g, %g)", r.left, r.top, r.right, r.bottom);
  return b;
}

struct PageShown {
  bool containers[kEditorPageCount];
  bool inputMeter;
};

PageShown Shown(AnalyserEditor& e) {
  PageShown s{};
  for (int32_t p = 0; p < kEditorPageCount; ++p) s.containers[p] = e.pageContainer(p)->isVisible();
  s.inputMeter = e.inputMeter()->isVisible();
  return s;
}

void ExpectPage(AnalyserEditor& e, int32_t page, const char* what) {
  const PageShown s = Shown(e);
  for (int32_t p = 0; p < kEditorPageCount; ++p) EXPECT_EQ(s.containers[p], p == page) << what << " container " << p;
  EXPECT_EQ(s.inputMeter, page != kPageSystem) << what;
}

}  // namespace

TEST_F(EditorFixture, FirstOpenShowsRurizAndBuildsEveryDisplay) {
  EXPECT_FALSE(editor_->viewsReady());
  EXPECT_EQ(editor_->currentPage(), -1);
  int32_t w = 0, h = 0;
  editor_->getSize(w, h);
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 730);

  editor_->open(nullptr);
  ASSERT_TRUE(editor_->isOpen());
  EXPECT_TRUE(editor_->viewsReady());
  ExpectPage(*editor_, kPageRuriz, "first open");
  EXPECT_EQ(editor_->currentPage(), 0);
  EXPECT_EQ(processor_->getActivePage(), 0);
  EXPECT_FALSE(editor_->pageForced());

  // The places of the frame and the pages.
  EXPECT_EQ(Text(editor_->inputMeter()->getViewSize()), Text(ViewRect(10, 56, 135, 431)));
  EXPECT_EQ(Text(editor_->pageButtons()->getViewSize()), Text(ViewRect(312, 1, 756, 46)));
  EXPECT_EQ(editor_->pageButtons()->count(), 4);
  EXPECT_EQ(editor_->pageButtons()->getMax(), 3.0f);
  EXPECT_EQ(Text(editor_->pageContainer(kPageSystem)->getViewSize()), Text(ViewRect(10, 56, 990, 431)));
  for (int32_t p = 0; p < 3; ++p)
    EXPECT_EQ(Text(editor_->pageContainer(p)->getViewSize()), Text(ViewRect(145, 56, 990, 431)));
  // The scope binds one provider point per plot column.
  EXPECT_EQ(Text(editor_->scopeView()->plotRect()), Text(ViewRect(1, 13, 844, 362)));
  EXPECT_EQ(processor_->scopeFigures().pointCount, 843);
  // Stereofield construction values.
  EXPECT_EQ(Text(editor_->correlationMeter()->barRect()), Text(ViewRect(136, 347, 574, 363)));
  EXPECT_FLOAT_EQ(editor_->correlationMeter()->model().value(), 0.5f);
  const ViewRect& square = editor_->goniometer()->plotSquare();
  EXPECT_NEAR(square.right - square.left, 326.34, 0.01);
  EXPECT_NEAR(square.left, 191.83, 0.01);
  EXPECT_NEAR(square.top, 4.33, 0.01);
  // The host's rate (48 kHz here) already reached the goniometer.
  EXPECT_EQ(editor_->goniometer()->model().capacity(), Analysis::GoniometerModel::CapacityFor(48000.0f));

  editor_->close();
  EXPECT_FALSE(editor_->viewsReady());
  EXPECT_EQ(editor_->inputMeter(), nullptr);
  EXPECT_EQ(editor_->goniometer(), nullptr);
  EXPECT_EQ(editor_->pageContainer(0), nullptr);
  EXPECT_EQ(editor_->pageButtons(), nullptr);
  EXPECT_TRUE(editor_->pageForced());
  EXPECT_EQ(editor_->currentPage(), 0);
}

TEST_F(EditorFixture, PageButtonsSwitchPagesAndTheInputMeter) {
  editor_->open(nullptr);
  for (int32_t page : {2, 3, 1, 0, 3}) {
    click(page);
    ExpectPage(*editor_, page, "click");
    EXPECT_EQ(processor_->getActivePage(), page);
    EXPECT_EQ(editor_->pageButtons()->getValue(), float(page));
  }
  // Clicking the lit button again changes nothing but the input meter's
  // visibility being set again.
  editor_->inputMeter()->setVisible(true);
  click(kPageSystem);
  EXPECT_FALSE(editor_->inputMeter()->isVisible());
  // Reopening shows the remembered page again.
  editor_->close();
  editor_->open(nullptr);
  ExpectPage(*editor_, kPageSystem, "reopen");
}

// A restored page reaches the views on the GUI thread only: at the next
// open while closed, at the next idle tick while open.
TEST_F(EditorFixture, RequestedPagesApplyAtOpenOrOnTheNextIdleTick) {
  editor_->requestPage(2);
  EXPECT_EQ(editor_->currentPage(), 2);
  editor_->open(nullptr);
  ExpectPage(*editor_, kPageStereofield, "restored while closed");
  EXPECT_EQ(processor_->getActivePage(), 2);

  std::thread([&] { editor_->requestPage(1); }).join();
  ExpectPage(*editor_, kPageStereofield, "before the tick");
  idle();
  ExpectPage(*editor_, kPageSpectrum, "after the tick");
  EXPECT_EQ(editor_->pageButtons()->getValue(), 1.0f);

  // Page 7: no container, the input meter stays; the processor keeps its
  // last valid page.
  std::thread([&] { editor_->requestPage(7); }).join();
  idle();
  const PageShown s = Shown(*editor_);
  for (bool c : s.containers) EXPECT_FALSE(c);
  EXPECT_TRUE(s.inputMeter);
  EXPECT_EQ(editor_->currentPage(), 7);
  EXPECT_EQ(processor_->getActivePage(), 1);
}

// A page restored by a host thread while the GUI thread builds the window
// (here: held at the scope, which waits for the analysis lock, after the
// page buttons took the page) is shown by the first tick, not lost.
TEST_F(EditorFixture, PageRequestedWhileTheWindowIsBuiltIsShown) {
  std::thread gui;
  {
    const auto analysis = processor_->holdAnalysis();
    gui = std::thread([&] { editor_->open(nullptr); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    editor_->requestPage(kPageStereofield);
  }
  gui.join();
  idle();
  ExpectPage(*editor_, kPageStereofield, "after the first tick");
  EXPECT_EQ(editor_->pageButtons()->getValue(), float(kPageStereofield));
  EXPECT_EQ(processor_->getActivePage(), kPageStereofield);
}

// A host that answers the end of a gesture by setting the parameter (as
// automation in touch mode writes its last value), on the GUI thread: when
// close ends the gesture a held control left open, the editor holds no
// view of the closed window any more, so the change reaches none.
TEST(EditorClose, HostAnsweringAGesturesEndFindsNoViewOfTheClosedWindow) {
  struct Host : Framework::HostServices {
    AnalyserEditor* editor = nullptr;
    Framework::HostParameterMap map;
    int ends = 0;
    bool viewsHeld = false;
    bool endEdit(int32_t index) override {
      ++ends;
      viewsHeld = viewsHeld || editor->spectrumView() != nullptr || editor->scopeView() != nullptr ||
                  editor->strips().rotateDial[0] != nullptr || editor->presetNameField() != nullptr;
      map.setNormalized(index, map.getNormalized(index) < 0.5 ? 1.0 : 0.0);
      return true;
    }
  } host;
  setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
  ZovTest::SettingsFolder settings;
  settings.writeThreading("FALSE");
  std::unique_ptr<Framework::IPluginBase> plugin(CreatePluginInstance(&host, MakeFourCharCode("Tbsc")));
  plugin->setSampleRate(48000.0);
  auto* editor = dynamic_cast<AnalyserEditor*>(plugin->getEditor());
  ASSERT_NE(editor, nullptr);
  host.editor = editor;
  host.map.build(plugin.get());  // as the VST 2 and AAX adapters publish the parameters
  editor->open(nullptr);
  // A control held: the spectrum freeze switch's gesture is open.
  Framework::IPluginParameter* freeze = plugin->getParameter(kParamSpectrumFreeze);
  editor->getFrame()->beginEdit(freeze);
  editor->close();
  EXPECT_EQ(host.ends, 1);
  EXPECT_FALSE(host.viewsHeld);
  EXPECT_GT(freeze->getNormalized(), 0.5) << "the host's answer reached the plug-in";
  editor->open(nullptr);
  EXPECT_TRUE(editor->spectrumView()->frozen());
  editor->close();
}

// Host threads only record; the tick applies sample rate, tempo and
// parameters with their values at that moment.
TEST_F(EditorFixture, HostThreadCallsWaitForTheIdleTick) {
  editor_->open(nullptr);
  idle();
  Gui::CVUMeter_Stereo* meter = editor_->inputMeter();
  ASSERT_EQ(meter->left().meteringMode(), 0);
  std::thread host([&] {
    set(kParamMeteringMode, 3);      // K14
    set(kParamMeteringMode, 2.99f);  // replaces it: still K14 (2.99 + 0.02)
    set(kParamChannelMode, 3);
    plugin_->setSampleRate(96000.0);
  });
  host.join();
  EXPECT_EQ(meter->left().meteringMode(), 0);
  EXPECT_EQ(editor_->goniometer()->model().capacity(), Analysis::GoniometerModel::CapacityFor(48000.0f));
  EXPECT_EQ(editor_->scopeView()->lastChannelMode(), 0);
  idle();
  EXPECT_EQ(meter->left().meteringMode(), 3);
  EXPECT_EQ(editor_->midSideMeter()->left().meteringMode(), 3);
  EXPECT_EQ(editor_->goniometer()->model().capacity(), 8916);
  EXPECT_FLOAT_EQ(editor_->goniometer()->model().sampleRate(), 96000.0f);
  // Channel mode 3: the single trace instead of left and right.
  const Gui::CStereoScopeRenderer& r = editor_->scopeView()->renderer();
  EXPECT_EQ(editor_->scopeView()->lastChannelMode(), 3);
  EXPECT_TRUE(r.layer(0)->visible);
  EXPECT_FALSE(r.layer(1)->visible);
  EXPECT_TRUE(r.layer(5)->visible);

  // Recorded while closed: nothing; the next open reads the state itself.
  editor_->close();
  std::thread([&] { set(kParamMeteringMode, 4); }).join();
  editor_->open(nullptr);
  EXPECT_EQ(editor_->inputMeter()->left().meteringMode(), 4);
}

// The editor's notifications: the meter's reset message zeroes the over
// counts; anything else changes nothing and the answer is 0.
TEST_F(EditorFixture, ResetMessageClearsTheOverCounts) {
  editor_->open(nullptr);
  const std::vector<float> loud = Sine(1000.0, 1.5, 9600);
  feed(loud, loud);
  ASSERT_GT(processor_->snapshotResults().overCounts[kChannelLeft], 0.0f);
  // A text equal to the message but not the message itself is another one.
  const std::string copy = Gui::kNotifyResetInputVU;
  EXPECT_EQ(editor_->notify(nullptr, copy.c_str()), 0);
  EXPECT_GT(processor_->snapshotResults().overCounts[kChannelLeft], 0.0f);
  EXPECT_EQ(editor_->notify(nullptr, "kPresetChanged"), 0);
  EXPECT_EQ(editor_->notify(nullptr, Gui::kNotifyResetInputVU), 0);
  for (float c : processor_->snapshotResults().overCounts) EXPECT_EQ(c, 0.0f);
}

TEST_F(EditorFixture, DownloadProgressAndFinishReachTheTick) {
  static int boxes = 0;
  boxes = 0;
  gDownloadDoneBox = [](void*) {
    ++boxes;
    return true;
  };
  editor_->onDownloadFinished();  // closed: never announced
  editor_->open(nullptr);
  idle();
  EXPECT_EQ(editor_->downloadsAnnounced(), 0);
  struct Case {
    float fraction, shown;
  };
  for (const Case& c : {Case{-0.5f, 0.0f}, Case{0.25f, 0.25f}, Case{1.7f, 1.0f}}) {
    std::thread([&] { editor_->onDownloadProgress(c.fraction); }).join();
    idle();
    EXPECT_EQ(editor_->downloadGauge(), c.shown) << c.fraction;
    EXPECT_TRUE(editor_->downloadActive());
  }
  std::thread([&] { editor_->onDownloadFinished(); }).join();
  EXPECT_EQ(boxes, 0);
  idle();
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(editor_->downloadActive());
  EXPECT_EQ(editor_->getParentWindow(), nullptr);  // headless
  gDownloadDoneBox = nullptr;
}

TEST(HostInterfaceNames, ByHostKind) {
  struct Case {
    int32_t kind;
    const char* text;
  };
  for (const Case& c :
       {Case{0, "-"}, Case{1, "VST2"}, Case{2, "VST3"}, Case{5, "AAX"}, Case{6, "Doruv"}, Case{7, ""}, Case{-1, ""}})
    EXPECT_STREQ(HostInterfaceName(c.kind), c.text) << c.kind;
}

// ------------------------------------------------------------ hand-overs

// Full-scale and -6 dBFS sines: the input meters show their peaks, the
// Left/Right meter gets Left and Right, the mid/side meter Mid and Side.
TEST_F(EditorFixture, MetersReadTheSinesLevels) {
  editor_->open(nullptr);
  click(kPageStereofield);
  struct Case {
    double amplitude;
    float peakDb;
  };
  for (const Case& c : {Case{0.99999, 0.0f}, Case{0.5, -6.02f}}) {
    const std::vector<float> s = Sine(997.0, c.amplitude, 96000);
    const std::vector<float> silence(4800, 0.0f);
    // Drawn ten times a second: each picture shows the largest value since
    // the one before.
    for (size_t at = 0; at < s.size(); at += 4800) {
      feed(std::vector<float>(s.begin() + long(at), s.begin() + long(at) + 4800), silence);
      idle();
    }
    const auto l = editor_->inputMeter()->left().model().shown();
    const auto r = editor_->inputMeter()->right().model().shown();
    EXPECT_NEAR(20.0f * std::log10(l.peak), c.peakDb, 0.05f) << c.amplitude;
    EXPECT_LT(r.hold, 1e-3f);
    // Mid and Side are each half the left channel here.
    const auto m = editor_->midSideMeter()->left().model().shown();
    const auto side = editor_->midSideMeter()->right().model().shown();
    EXPECT_NEAR(20.0f * std::log10(m.peak), c.peakDb - 6.02f, 0.05f);
    EXPECT_NEAR(20.0f * std::log10(side.peak), c.peakDb - 6.02f, 0.05f);
  }
}

TEST_F(EditorFixture, CorrelationMeterFollowsInPhaseAntiPhaseAndUnrelatedInput) {
  editor_->open(nullptr);
  click(kPageStereofield);
  std::mt19937 random(3);
  std::normal_distribution<float> noise(0.0f, 0.3f);
  std::vector<float> a(96000), b(96000), minus(96000);
  for (size_t i = 0; i < a.size(); ++i) {
    a[i] = noise(random);
    b[i] = noise(random);
    minus[i] = -a[i];
  }
  struct Case {
    const std::vector<float>* right;
    float expected, tolerance;
  };
  for (const Case& c : {Case{&a, 1.0f, 0.01f}, Case{&minus, -1.0f, 0.01f}, Case{&b, 0.0f, 0.1f}}) {
    feed(a, *c.right);
    EXPECT_NEAR(editor_->correlationMeter()->model().value(), c.expected, c.tolerance);
  }
}

// What is hidden with its page gets nothing; a display whose lock a draw
// holds skips the chunk without the analysis waiting.
TEST_F(EditorFixture, HiddenAndBusyDisplaysSkipTheChunk) {
  editor_->open(nullptr);  // Ruriz
  const std::vector<float> s = Sine(500.0, 0.5, 4800);
  feed(s, s);
  EXPECT_FLOAT_EQ(editor_->correlationMeter()->model().value(), 0.5f);
  for (const auto& p : editor_->goniometer()->model().points()) ASSERT_EQ(p.y, 0.0);
  EXPECT_GT(editor_->inputMeter()->left().model().shown().hold, 0.4f);

  click(kPageStereofield);
  Gui::CGoniometer& g = *editor_->goniometer();
  std::atomic<bool> held{false}, release{false};
  std::thread draw([&] {
    g.model().lock().enter();
    held = true;
    while (!release) std::this_thread::yield();
    g.model().lock().leave();
  });
  while (!held) std::this_thread::yield();
  feed(Sine(500.0, 0.5, 48000), Sine(500.0, 0.5, 48000));
  release = true;
  draw.join();
  for (const auto& p : g.model().points()) ASSERT_EQ(p.y, 0.0);
  EXPECT_NEAR(editor_->correlationMeter()->model().value(), 1.0f, 0.01f);
  feed(s, s);
  EXPECT_NE(g.model().points().back().y, 0.0);

  // The views lock held (the GUI building or closing): the chunk reaches
  // no display and the analysis does not wait.
  const float before = editor_->inputMeter()->left().model().shown().hold;
  std::atomic<bool> inside{false}, leave{false};
  std::thread gui([&] {
    Core::ScopedLock guard(editor_->viewLock());
    inside = true;
    while (!leave) std::this_thread::yield();
  });
  while (!inside) std::this_thread::yield();
  const std::vector<float> loud = Sine(500.0, 0.9, 4800);
  feed(loud, loud);
  EXPECT_EQ(editor_->inputMeter()->left().model().shown().hold, before);
  leave = true;
  gui.join();
  feed(loud, loud);
  EXPECT_GT(editor_->inputMeter()->left().model().shown().hold, 0.85f);
}

// A mono signal is a vertical line through the goniometer's centre: the
// centre column brightens against silence, columns beside it do not.
TEST_F(EditorFixture, MonoSignalDrawsAVerticalLineOnTheGoniometer) {
  editor_->open(nullptr);
  click(kPageStereofield);
  Gui::CFrame& frame = *editor_->getFrame();
  const ViewRect& sq = editor_->goniometer()->plotSquare();
  const int32_t cx = int32_t(145 + (sq.left + sq.right) * 0.5);
  const int32_t top = int32_t(56 + sq.top), bottom = int32_t(56 + sq.bottom);
  auto brightness = [&](int32_t x) {
    long sum = 0;
    for (int32_t y = top + 20; y < bottom - 20; ++y)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        const uint32_t p = ZovTest::FramePixel(frame, x + dx, y);
        sum += long(p & 0xFF) + long(p >> 8 & 0xFF) + long(p >> 16 & 0xFF);
      }
    return sum;
  };
  feed(std::vector<float>(9600, 0.0f), std::vector<float>(9600, 0.0f));
  idle(2);
  const long silentCentre = brightness(cx), silentSide = brightness(cx + 60);
  const std::vector<float> s = Sine(220.0, 0.8, 9600);
  feed(s, s);
  idle(2);
  EXPECT_GT(brightness(cx), silentCentre + 2000);
  EXPECT_EQ(brightness(cx + 60), silentSide);
  EXPECT_EQ(brightness(cx - 60), brightness(cx - 60));
  for (const auto& p : editor_->goniometer()->model().points()) ASSERT_NEAR(p.x, (sq.right - sq.left) * 0.5, 1e-3);
}

// A tone at half the sample rate lands in the last bin the transform gives
// (N / 2): the hand-over carries it, the line shows it and "Highest" names
// Nyquist.
TEST_F(EditorFixture, ToneAtNyquistReachesTheSpectrumLine) {
  editor_->open(nullptr);
  click(kPageSpectrum);
  Gui::CSpectrum& view = *editor_->spectrumView();
  ASSERT_FALSE(view.waterfall());
  ASSERT_TRUE(view.drawLine());
  std::vector<float> nyquist(48000);
  for (size_t i = 0; i < nyquist.size(); ++i) nyquist[i] = (i % 2 == 0) ? 0.5f : -0.5f;
  for (int t = 0; t < 10; ++t) {
    feed(nyquist, nyquist);
    idle();
    view.onTimer(25);
  }
  Core::ScopedLock guard(view.data().bandLock());
  const int32_t last = view.data().binCount() / 2;
  const float* smoothed = view.data().smoothedMagnitudes();
  EXPECT_GT(smoothed[last], -20.0f);
  EXPECT_GT(smoothed[last], smoothed[last - 1]);
  EXPECT_FLOAT_EQ(view.data().highestFrequency(), view.data().nyquist());
  EXPECT_NEAR(view.data().highestLevel(), smoothed[last], 1e-4);
}

// Close waits for a running hand-over; after it no chunk reaches a view of
// the old window, and a reopened window gets fresh views.
TEST_F(EditorFixture, ReopenedWindowGetsNewDisplays) {
  editor_->open(nullptr);
  const std::vector<float> s = Sine(500.0, 0.5, 4800);
  feed(s, s);
  editor_->close();
  feed(s, s);  // no view: nothing to reach, nothing crashes
  editor_->open(nullptr);
  EXPECT_LT(editor_->inputMeter()->left().model().shown().hold, 1e-6f);
  feed(s, s);
  EXPECT_GT(editor_->inputMeter()->left().model().shown().hold, 0.4f);
}
