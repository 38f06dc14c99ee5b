// The headless pictures: one file per page, each showing its own page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "analyser_ui/AnalyserEditor.h"
#include "analyser_ui/ScopeView.h"
#include "analyser_ui/Spectrum.h"
#include "analysis/processor/AnalyserParameters.h"
#include "testing/TempFolder.h"
#include "gui_toolkit/views/Frame.h"
#include "testing/ViewFixtures.h"
#include "tools/pictures/Pictures.h"

namespace {

struct Rgb {
  int r, g, b;
  int sum() const { return r + g + b; }
};

Rgb PixelAt(Gui::CFrame& frame, int x, int y) {
  const uint32_t p = ZovTest::FramePixel(frame, x, y);
  return {int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
}

// The transients' green and the 'Ess' marks' orange over the dark plot.
bool Greenish(Rgb c) { return c.g - c.b > 40 && c.g >= c.r; }
bool Orangeish(Rgb c) { return c.r - c.b > 40 && c.r > c.g + 15; }

// A view's rectangle r (in its parent's coordinates) in the frame's.
ViewRect InFrame(const Gui::CView& view, const ViewRect& r) {
  ViewPoint a(r.left, r.top), b(r.right, r.bottom);
  view.localToFrame(a);
  view.localToFrame(b);
  return ViewRect(a.x, a.y, b.x, b.y);
}

ZovPictures::Options QuickOptions(double seconds, bool realTime) {
  ZovPictures::Options options;
  options.secondsPerPage = seconds;
  options.realTime = realTime;
  return options;
}

long Brightness(Gui::CFrame& frame, int x0, int y0, int x1, int y1) {
  long sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = ZovTest::FramePixel(frame, x, y);
      sum += long(p & 0xFF) + long(p >> 8 & 0xFF) + long(p >> 16 & 0xFF);
    }
  return sum;
}

// How far blue stands above red: the lit face is the accent's blue, an unlit
// one a neutral grey, whatever either's brightness.
long Blueness(Gui::CFrame& frame, int x0, int y0, int x1, int y1) {
  long sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = ZovTest::FramePixel(frame, x, y);
      sum += long(p & 0xFF) - long(p >> 16 & 0xFF);
    }
  return sum;
}

}  // namespace

TEST(Pictures, EveryPageIsDrawnWithItsButtonLitAndLiveDisplays) {
  setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
  ZovTest::TempFolder folder;
  ZovPictures::Options options;
  options.secondsPerPage = 0.4;
  options.realTime = false;
  options.preRollSeconds = 0.5;
  struct Seen {
    long button[4];
    long inputMeter, goniometerCentre;
  } seen[4] = {};
  std::vector<std::string> paths;
  std::string error;
  const auto probe = [&](int page, AnalyserEditor& editor) {
    Gui::CFrame& frame = *editor.getFrame();
    // The page buttons' faces: 118 wide from x = 322, the System one 48.
    for (int b = 0; b < 4; ++b) seen[page].button[b] = Blueness(frame, 332 + 119 * b, 16, 360 + 119 * b, 30);
    seen[page].inputMeter = Brightness(frame, 20, 100, 130, 400);
    seen[page].goniometerCentre = Brightness(frame, 450, 150, 550, 300);
  };
  ASSERT_TRUE(
      ZovPictures::RenderPages(folder.path(), ZovPictures::MakeMusicSignal(1.0, 48000.0), options, paths, error, probe))
      << error;
  ASSERT_EQ(paths.size(), 4u);
  for (int page = 0; page < 4; ++page) {
    EXPECT_TRUE(std::filesystem::file_size(paths[page]) > 1000) << paths[page];
    // Its own button is lit: bluer than the same button on the other pages.
    for (int other = 0; other < 4; ++other) {
      if (other != page) {
        EXPECT_GT(seen[page].button[page], seen[other].button[page]) << page << " " << other;
      }
    }
  }
  // The input meter shows on pages 0-2 and not on System.
  EXPECT_NE(seen[0].inputMeter, seen[3].inputMeter);
  // The goniometer's points brighten the middle of the Stereofield page.
  EXPECT_GT(seen[2].goniometerCentre, seen[0].goniometerCentre);
}

// The Ruriz page on the 100 Hz sine with clicks and 'Ess' bursts: with the
// detections on, a green band starts at every click and orange marks fill
// the bursts; with them off neither shows. Both grids draw their lines where
// 120 bpm and 250 ms steps put them on a 5000 ms picture.
TEST(Pictures, RurizMarkersShowAtTheTransientsAndTheEss) {
  setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
  ZovTest::TempFolder folder;
  const ZovPictures::Signal signal = ZovPictures::MakeRurizMarkerSignal(4.0, 48000.0);
  struct Seen {
    int clicks = 0, clicksWithBand = 0, bandStarts = 0, bandStartsAtClicks = 0;
    int essColumns = 0, essColumnsOrange = 0, quietColumnsOrange = 0;
    int greenPixels = 0, orangePixels = 0;
    int beatLines = 0, beatLinesSeen = 0, msLines = 0, msLinesSeen = 0;
  } seen[2];
  for (int on = 0; on < 2; ++on) {
    ZovPictures::Shot shot = ZovPictures::RurizMarkerShot();
    if (!on) {
      shot.name = "ruriz-markers-off";
      shot.parameters = {{kParamShowTransients, 0.0}, {kParamEssMale, 0.0}};
    }
    Seen& s = seen[on];
    const auto probe = [&](int, AnalyserEditor& editor) {
      Gui::CFrame& frame = *editor.getFrame();
      Gui::CScopeDisplay& scope = *editor.scopeView();
      const ViewRect plot = InFrame(scope, scope.plotRect());
      const int left = int(plot.left), top = int(plot.top);
      const double h = plot.bottom - plot.top;
      const int columns = scope.renderer().pointCount();
      ASSERT_EQ(columns, 843);
      // Where the signal is, from the scope's own layers: the left trace
      // (layer 1) and the 'Ess' gate (layer 4).
      const std::vector<float>& trace = scope.renderer().layer(1)->buffer;
      const std::vector<float>& gate = scope.renderer().layer(4)->buffer;
      // Transients in the upper quarter (above the trace), 'Ess' marks in
      // the middle half (between the two traces).
      const int yMarker = top + int(0.15 * h), yEss = top + int(0.5 * h);
      std::vector<bool> green(static_cast<size_t>(columns)), orange(static_cast<size_t>(columns));
      for (int i = 0; i < columns; ++i) {
        green[size_t(i)] = Greenish(PixelAt(frame, left + i, yMarker));
        orange[size_t(i)] = Orangeish(PixelAt(frame, left + i, yEss));
        s.greenPixels += green[size_t(i)];
        s.orangePixels += orange[size_t(i)];
      }
      auto near = [&](const std::vector<bool>& v, int i, int reach) {
        for (int k = std::max(0, i - reach); k <= std::min(columns - 1, i + reach); ++k)
          if (v[size_t(k)]) return true;
        return false;
      };
      std::vector<bool> click(static_cast<size_t>(columns));
      // A click: the trace above 0.75 outside the bursts (which reach 0.91).
      for (int i = 0; i < columns; ++i)
        click[size_t(i)] = trace[size_t(2 * i + 1)] > 0.75f && gate[size_t(2 * i + 1)] < 0.05f;
      for (int i = 1; i < columns - 12; ++i) {
        if (click[size_t(i)] && !click[size_t(i - 1)]) {
          ++s.clicks;
          s.clicksWithBand += near(green, i + 1, 2);
        }
        if (green[size_t(i)] && !green[size_t(i - 1)]) {
          ++s.bandStarts;
          s.bandStartsAtClicks += near(click, i, 2);
        }
        const float g = gate[size_t(2 * i + 1)];
        if (g > 0.2f) {
          ++s.essColumns;
          s.essColumnsOrange += orange[size_t(i)];
        } else if (g == 0.0f) {
          s.quietColumnsOrange += orange[size_t(i)];
        }
      }
      // Grid lines: every beat (1.5 px) in the upper marker band and every
      // 500 ms (0.5 px, full colour) in the lower one, brighter than the
      // plot 3 px beside them (where no marker band lies).
      const ViewRect upper = InFrame(scope, scope.upperMarkerBand()), lower = InFrame(scope, scope.lowerMarkerBand());
      auto line = [&](double ms, const ViewRect& band, int& lines, int& linesSeen) {
        const int x = int(std::floor(band.left + std::trunc(843.0 * ms / 5000.0)));
        const int y = int((band.top + band.bottom) / 2);
        if (near(green, x - left, 4)) return;
        ++lines;
        const int here = PixelAt(frame, x, y).sum();
        linesSeen += here > PixelAt(frame, x - 3, y).sum() + 30 && here > PixelAt(frame, x + 3, y).sum() + 30;
      };
      for (int beat = 1; beat < 10; ++beat) line(beat * 500.0, upper, s.beatLines, s.beatLinesSeen);
      for (int k = 1; k < 10; ++k) line(k * 500.0, lower, s.msLines, s.msLinesSeen);
    };
    std::vector<std::string> paths;
    std::string error;
    // With the detections on, 5.5 s fill the 5 s picture; off, 2 s show
    // enough clicks and bursts without marks.
    ZovPictures::Options options = QuickOptions(on ? 1.5 : 0.5, false);
    options.preRollSeconds = on ? 4.0 : 1.5;
    ASSERT_TRUE(ZovPictures::RenderShots(folder.path(), signal, options, {shot}, paths, error, probe)) << error;
  }
  const Seen& on = seen[1];
  const Seen& off = seen[0];
  // Two clicks a second over the 5 s picture.
  EXPECT_GE(on.clicks, 8);
  EXPECT_EQ(on.clicksWithBand, on.clicks);
  EXPECT_EQ(on.bandStartsAtClicks, on.bandStarts);
  EXPECT_GE(on.bandStarts, on.clicks);
  // Four or five bursts of 0.4 s: over 150 columns of a raised gate (the
  // gate settles near the share of the burst's samples above -24 dBFS in
  // the band, about 0.4 here).
  EXPECT_GT(on.essColumns, 150);
  EXPECT_GE(on.essColumnsOrange, on.essColumns * 9 / 10);
  EXPECT_EQ(on.quietColumnsOrange, 0);
  EXPECT_EQ(off.greenPixels, 0);
  EXPECT_EQ(off.orangePixels, 0);
  for (const Seen* s : {&on, &off}) {
    EXPECT_GE(s->beatLines, 5);
    EXPECT_EQ(s->beatLinesSeen, s->beatLines);
    EXPECT_GE(s->msLines, 5);
    EXPECT_EQ(s->msLinesSeen, s->msLines);
  }
}

// The Spectrum page on 100 Hz (-6 dBFS), 1 kHz and 5 kHz: in line mode the
// curve's highest point sits over 100 Hz on the logarithmic axis; in band
// mode (8 and 128 bands) the tallest bar is the band that holds 100 Hz.
TEST(Pictures, SpectrumPeakSitsAtTheStrongestTone) {
  setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
  ZovTest::TempFolder folder;
  const double rate = 48000.0;
  const std::vector<ZovPictures::Shot> all = ZovPictures::SpectrumShots(rate);
  const std::vector<ZovPictures::Shot> shots(all.begin(), all.begin() + 3);  // line, 8 and 128 bands
  ASSERT_EQ(shots[0].name, "spectrum-line");
  ASSERT_EQ(shots[2].name, "spectrum-bands128");
  struct Seen {
    int peakX = -1, expectedX = -1, bandLeft = 0, bandRight = 0;
  } seen[3];
  const auto probe = [&](int shot, AnalyserEditor& editor) {
    Gui::CFrame& frame = *editor.getFrame();
    const Gui::CSpectrum& view = *editor.spectrumView();
    const ViewRect in = InFrame(view, view.innerRect());
    const double w = in.right - in.left;
    // The axis: 20 Hz at the left edge to Nyquist at the right, logarithmic.
    auto xOf = [&](double hz) { return in.left + w * std::log(hz / 20.0) / std::log(rate / 2 / 20.0); };
    // Highest lit pixel per column (the level labels' strip at the left and
    // the Highest text at the top are left out).
    const int y0 = int(in.top) + 16, y1 = int(in.bottom) - 14;
    // The plot's ground: its top right corner, above every tone.
    const int background = PixelAt(frame, int(in.right) - 20, y0 + 4).sum();
    int bestY = y1;
    for (int x = int(in.left) + 30; x < int(in.right) - 2; ++x)
      for (int y = y0; y < bestY; ++y)
        if (PixelAt(frame, x, y).sum() > background + 90) {
          bestY = y;
          seen[shot].peakX = x;
          break;
        }
    seen[shot].expectedX = int(xOf(100.0));
    if (shot > 0) {
      // The band that holds 100 Hz: 8 or 128 logarithmic bands from 20 Hz.
      const int bands = shot == 1 ? 8 : 128;
      const double factor = std::pow(rate / 2 / 20.0, 1.0 / bands);
      const int k = int(std::log(100.0 / 20.0) / std::log(factor));
      seen[shot].bandLeft = int(xOf(20.0 * std::pow(factor, k)));
      seen[shot].bandRight = int(xOf(20.0 * std::pow(factor, k + 1)));
    }
  };
  std::vector<std::string> paths;
  std::string error;
  ASSERT_TRUE(ZovPictures::RenderShots(folder.path(), ZovPictures::MakeToneSignal(1.0, rate), QuickOptions(0.7, true),
                                       shots, paths, error, probe))
      << error;
  EXPECT_NEAR(seen[0].peakX, seen[0].expectedX, 4);
  for (int shot = 1; shot < 3; ++shot) {
    EXPECT_GE(seen[shot].peakX, seen[shot].bandLeft - 1) << shot;
    EXPECT_LE(seen[shot].peakX, seen[shot].bandRight + 1) << shot;
  }
}
