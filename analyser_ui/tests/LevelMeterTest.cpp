#include "analyser_ui/LevelMeter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"

namespace {

using namespace Gui;

template <class T>
struct Owned {
  explicit Owned(T* v) : view(v) {}
  ~Owned() { view->release(); }
  T* operator->() { return view; }
  T& operator*() { return *view; }
  T* view;
};

Owned<CVUMeter_Mono> Mono() {
  return Owned<CVUMeter_Mono>(new CVUMeter_Mono(ViewRect(0, 0, 60, 300), nullptr, nullptr, nullptr));
}

TEST(MeterBallistics, EnvelopeCoefficientsAndHold) {
  struct Case {
    float rate, ms;
    double coefficient;
  } cases[] = {{44100, 300, 0.99965198},  {44100, 1000, 0.99989558}, {44100, 1500, 0.99993039},
               {44100, 5000, 0.99997912}, {44100, 0.09f, 0.0},       {44100, 0.0f, 0.0}};
  for (const Case& c : cases) {
    PeakHoldEnvelope e;
    e.sampleRate = c.rate;
    e.attackMs = e.releaseMs = c.ms;
    e.updateCoefficients();
    EXPECT_NEAR(e.attackCoefficient, c.coefficient, 1e-8) << c.ms;
  }
  PeakHoldEnvelope e;
  e.attackMs = 0.11f;
  e.updateCoefficients();
  EXPECT_GT(e.attackCoefficient, 0.0);
  EXPECT_LT(e.attackCoefficient, 1.0);
  for (auto [rate, samples] : {std::pair{44100.0f, 88200}, std::pair{48000.0f, 96000}}) {
    e.sampleRate = rate;
    e.holdMs = 2000;
    e.updateCoefficients();
    EXPECT_EQ(e.holdSamples, samples);
  }
}

TEST(MeterScales, LabelFractionsAndKReferences) {
  Owned<CVUMeter_Mono> m = Mono();
  const MeterScale& peak = m->scale(0);
  ASSERT_EQ(peak.labelCount, 8);
  const float fractions[8] = {1.0f, 0.872f, 0.762f, 0.667f, 0.583f, 0.444f, 0.242f, 0.0f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(MeterScaleFraction(peak, peak.labels[i].value), fractions[i], 0.001f) << i;
  EXPECT_STREQ(peak.labels[0].text, "+12");
  EXPECT_STREQ(peak.labels[2].text, "0");
  EXPECT_STREQ(peak.labels[3].text, "-6");
  EXPECT_EQ(m->scale(2).labelCount, 13);
  EXPECT_EQ(m->scale(3).labelCount, 14);
  EXPECT_STREQ(m->scale(3).labels[1].text, "+12");
  EXPECT_EQ(m->scale(4).labelCount, 15);
  EXPECT_STREQ(m->scale(4).labels[14].text, "-36");
  // K20: -20 dBFS sits at 0, 36/56 of the height; K12: -12 dBFS at 0.75.
  EXPECT_NEAR(MeterScaleFraction(m->scale(4), 20.0f * std::log10(0.1f) + 20.0f), 36.0f / 56.0f, 1e-5);
  EXPECT_NEAR(MeterScaleFraction(m->scale(2), -12.0f + 12.0f), 0.75f, 1e-5);
  EXPECT_EQ(m->scale(2).zoneCount, 3);
  EXPECT_EQ(m->scale(2).zones[1].color.toWord(), kColorLevelOrange.toWord());
}

TEST(MonoMeter, ShownValuesAreTheLargestSinceTheLastDrawing) {
  Owned<CVUMeter_Mono> m = Mono();
  CBitmap surface;
  surface.create(60, 300);
  m->model().setLevels(1.0f, 0.5f, 0, 441);  // full scale after silence: peak and hold at once
  EXPECT_FLOAT_EQ(m->model().shown().peak, 1.0f);
  EXPECT_FLOAT_EQ(m->model().shown().hold, 1.0f);
  m->draw(surface.getDrawContext());
  for (float p : {0.2f, 0.9f, 0.4f}) m->model().setLevels(p, 0.1f, 0, 441);
  // The peak envelope falls from 1.0 between the chunks; 0.9 is the largest shown.
  EXPECT_NEAR(m->model().shown().peak, 0.9f, 0.05f);
  m->draw(surface.getDrawContext());
  m->model().setLevels(0.05f, 0.01f, 0, 441);  // after a drawing the next result replaces it
  EXPECT_LT(m->model().shown().peak, 0.9f);
  m->draw(surface.getDrawContext());
  m->model().setLevels(0.5f, 0.5f, 0, 0);  // no frames: nothing stepped, zero shown, DR -96
  EXPECT_EQ(m->model().shown().peak, 0.0f);
  EXPECT_EQ(m->model().shown().dynamicRange, -96.0f);
}

// The dynamic range follows the distance of the hold and RMS maxima in
// decibels through drawings and level changes: steady levels of 0.5 and
// 0.25 settle at 6 dB, then 0.8 and 0.1 at 18 dB, then back at 6.
TEST(MonoMeter, DynamicRangeFollowsTheMaxima) {
  Owned<CVUMeter_Mono> m = Mono();
  CBitmap surface;
  surface.create(60, 300);
  const struct { float peak, rms, db; } steps[] = {{0.5f, 0.25f, 6.02f}, {0.8f, 0.1f, 18.06f}, {0.5f, 0.25f, 6.02f}};
  for (const auto& step : steps) {
    // 20 s in 10 ms chunks, drawn every 100 ms.
    for (int32_t chunk = 0; chunk < 2000; ++chunk) {
      m->model().setLevels(step.peak, step.rms, 0, 441);
      if (chunk % 10 == 9) m->draw(surface.getDrawContext());
    }
    EXPECT_NEAR(m->model().shown().dynamicRange, step.db, 0.05f) << step.peak << " " << step.rms;
  }
}

TEST(MonoMeter, PeakFallsInThreeHundredMillisecondsAndHoldsTwoSeconds) {
  Owned<CVUMeter_Mono> m = Mono();
  CBitmap surface;
  surface.create(60, 300);
  m->model().setLevels(1.0f, 0.0f, 0, 1);
  m->draw(surface.getDrawContext());
  m->model().setLevels(0.0f, 0.0f, 0, 13230);  // 300 ms of silence
  EXPECT_NEAR(m->model().shown().peak, 0.01f, 0.0005f);
  EXPECT_FLOAT_EQ(m->model().shown().hold, 1.0f);  // still held
  m->draw(surface.getDrawContext());
  m->model().setLevels(0.0f, 0.0f, 0, 88200 - 13230 + 220500);  // end of the hold, then 5 s
  EXPECT_NEAR(m->model().shown().hold, 0.01f, 0.001f);
  m->draw(surface.getDrawContext());
  // A steady RMS of 0.5 reaches 99 % in 1500 ms.
  m->model().setLevels(0.5f, 0.5f, 0, 66150);
  EXPECT_NEAR(m->model().shown().rms, 0.495f, 0.001f);
}

TEST(MonoMeter, OverCountTextsAndHighlight) {
  char text[32];
  struct Case {
    int32_t count;
    const char* text;
  } cases[] = {{0, "0 Overs"}, {1, "1 Overs"}, {9998, "9998 Overs"}, {9999, "Too Many!"}};
  for (const Case& c : cases) {
    CVUMeter_Mono::OverText(c.count, text);
    EXPECT_STREQ(text, c.text);
  }
  Owned<CVUMeter_Mono> m = Mono();
  CBitmap surface;
  surface.create(60, 300);
  m->model().setLevels(0.1f, 0.1f, 3, 10);
  m->draw(surface.getDrawContext());
  const int32_t faded = m->model().shown().overHighlight;
  EXPECT_EQ(faded, 240);                    // 255 less one draw's 15
  m->model().setLevels(0.1f, 0.1f, 3, 10);  // unchanged count: no new highlight
  EXPECT_EQ(m->model().shown().overHighlight, faded);
  m->model().setLevels(0.1f, 0.1f, 4, 10);
  EXPECT_EQ(m->model().shown().overHighlight, 255);
  m->model().setLevels(0.1f, 0.1f, 123456, 10);
  EXPECT_EQ(m->model().shown().overCount, 9999);
  m->model().setLevels(0.1f, 0.1f, -5, 10);
  EXPECT_EQ(m->model().shown().overCount, 0);
}

TEST(MonoMeter, ModeChangeClearsShownLevelsOnlyWhenItChanges) {
  Owned<CVUMeter_Mono> m = Mono();
  m->model().setLevels(0.5f, 0.5f, 0, 100);
  m->setMeteringMode(0);
  EXPECT_GT(m->model().shown().peak, 0.0f);
  m->setMeteringMode(3);
  EXPECT_EQ(m->model().shown().peak, 0.0f);
  EXPECT_EQ(m->model().shown().kReference, 14.0f);
  m->setMeteringMode(99);
  EXPECT_EQ(m->meteringMode(), 4);
}

TEST(StereoMeter, LayoutClickAndReadout) {
  Owned<CVUMeter_Stereo> s(new CVUMeter_Stereo(ViewRect(10, 56, 135, 431), nullptr, nullptr, nullptr));
  EXPECT_EQ(s->left().getViewSize().right, 62.5);
  EXPECT_EQ(s->right().getViewSize().left, 82.5);
  EXPECT_EQ(s->right().getViewSize().right, 135);
  EXPECT_EQ(s->labelRect().left, 62.5);
  EXPECT_EQ(s->labelRect().right, 82.5);
  s->setTitles("Left", "Right");
  s->left().model().setLevels(1.0f, 0.1f, 7, 100);
  s->right().model().setLevels(0.5f, 0.1f, 2, 100);
  ViewPoint p(20, 100);
  MouseButtons b;
  EXPECT_EQ(s->onMouseDown(p, b), 1);
  EXPECT_EQ(s->left().model().shown().overCount, 0);
  EXPECT_EQ(s->right().model().shown().overCount, 0);
  s->setMeteringMode(1);
  CBitmap surface;
  surface.create(200, 500);
  s->draw(surface.getDrawContext());  // histogram mode with no histogram: nothing breaks
}

// A full-scale and a -6 dBFS sine, drawn: the peak bar reaches the 0 dB and
// the -6 dB marks (pixel probes in the level column).
TEST(StereoMeter, SineLevelsReachTheirMarks) {
  CBitmap surface;
  surface.create(150, 450);
  Owned<CVUMeter_Stereo> s(new CVUMeter_Stereo(ViewRect(10, 56, 135, 431), nullptr, nullptr, nullptr));
  s->setTitles("Left", "Right");
  const float minus6 = std::pow(10.0f, -6.0f / 20.0f);
  s->left().model().setLevels(1.0f, 0.707f, 0, 480);
  s->right().model().setLevels(minus6, 0.354f, 0, 480);
  surface.getDrawContext()->clear();
  s->draw(surface.getDrawContext());
  const PixelBuffer& px = surface.getPixelBuffer();
  auto alpha = [&](double x, double y) { return px.firstRow[ptrdiff_t(y) * px.stride + 4 * int(x) + 3]; };
  const ViewRect& lc = s->left().levelRect();
  const ViewRect& rc = s->right().levelRect();
  const MeterScale& scale = s->left().scale(0);
  const double y0 = MeterScalePosition(scale, 0.0f, lc.top, lc.bottom);
  const double y6 = MeterScalePosition(scale, -6.0f, rc.top, rc.bottom);
  const double xl = lc.left + 2, xr = rc.left + 2;  // outside the RMS's middle half
  EXPECT_GT(alpha(xl, y0 + 3), 0);                  // left: filled up to 0 dB
  EXPECT_EQ(alpha(xl, y0 - 8), 0);                  // but not above (the hold line sits on 0 dB)
  EXPECT_GT(alpha(xr, y6 + 3), 0);                  // right: up to -6 dB
  EXPECT_EQ(alpha(xr, y0 + 3), 0);
}

TEST(StereoMeter, HistogramMaximumBelowTwoCountsAsOne) {
  Owned<CVUMeter_Stereo> s(new CVUMeter_Stereo(ViewRect(0, 0, 130, 300), nullptr, nullptr, nullptr));
  s->setMeteringMode(1);
  HistogramBin bins[kMeterHistogramBins];
  for (int i = 0; i < kMeterHistogramBins; ++i) bins[i] = {float(i - 96), float(i - 95), 1};
  s->left().model().setHistogram(bins, 0);
  CBitmap surface;
  surface.create(130, 300);
  surface.getDrawContext()->clear();
  s->draw(surface.getDrawContext());
  const PixelBuffer& px = surface.getPixelBuffer();
  const ViewRect& c = s->left().levelRect();
  const int y = int((c.top + c.bottom) / 2);
  EXPECT_GT(px.firstRow[ptrdiff_t(y) * px.stride + 4 * int(c.left + 3) + 3], 150);
  const ViewRect& rc = s->right().levelRect();
  EXPECT_EQ(px.firstRow[ptrdiff_t(y) * px.stride + 4 * int(rc.left + 3) + 3], 0);  // no bins on the right
}

// A meter on a page (not at the frame's origin) lists its own rectangle in
// frame coordinates, once, whichever half is marked (by its layout or a
// click) or the meter itself (after a hand-over): its halves are no child
// views, and their own rectangles would land elsewhere in the frame and have
// the meter drawn once per listed rectangle.
TEST(StereoMeter, AChangeListsTheMetersOwnRectangleOnce) {
  auto* frame = new CFrame(ViewRect(0, 0, 400, 450), nullptr, nullptr);
  auto* page = new CViewContainer(ViewRect(145, 56, 390, 431));
  auto* meter = new CVUMeter_Stereo(ViewRect(0, 0, 125, 375), frame, nullptr, nullptr);
  page->addView(meter);
  frame->addView(page);
  frame->idle();
  ViewPoint where(20, 100);
  MouseButtons buttons;
  const std::function<void()> changes[] = {
      [&] { meter->setDirty(true); },
      [&] { meter->left().setDirty(true); },
      [&] { meter->right().setTitle("Side"); },
      [&] { meter->left().onMouseDown(where, buttons); },
  };
  for (size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    changes[i]();
    ASSERT_EQ(frame->getDirtyRectCount(), 1);
    const ViewRect r = frame->getDirtyRect(0);
    EXPECT_EQ(r.left, 145);
    EXPECT_EQ(r.top, 56);
    EXPECT_EQ(r.right, 270);
    EXPECT_EQ(r.bottom, 431);
    frame->idle();
  }
  frame->removeAll(true);
  frame->release();
}

}  // namespace
