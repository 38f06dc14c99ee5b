#include "analyser_ui/Spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/NullPlatformFrame.h"
#include "testing/ViewFixtures.h"

namespace {

using namespace Gui;

TEST(SpectrumText, NoteNamesAndBandLabels) {
  struct Note {
    double hz;
    const char* name;
  } notes[] = {{440.0, "A1"},  {261.626, "C1"}, {480.0, "#A1"}, {493.833, "B1"}, {500.0, "B2"},
               {20.0, "#D-3"}, {0.0, "-"},      {-3.0, "-"},    {NAN, "-"},      {INFINITY, "-"}};
  for (const Note& n : notes) {
    char text[16];
    SpectrumNoteName(n.hz, text);
    EXPECT_STREQ(text, n.name) << n.hz;
  }
  struct Label {
    int32_t centre, value;
  } labels[] = {{22, 20}, {23, 25}, {1370, 1250}, {1380, 1500}, {100, 100}, {27, 25}};
  for (const Label& l : labels) EXPECT_EQ(SpectrumBandLabelValue(l.centre), l.value) << l.centre;
}

struct TimerFixture {
  ZovTest::CManualClock clock;
  ZovTest::CManualTimerSource source;
  TimerService timers{&source, &clock};
};

class SpectrumViewTest : public ::testing::Test {
 protected:
  SpectrumViewTest() {
    view_ = new CSpectrum(ViewRect(0, 0, 602, 302), nullptr, nullptr, nullptr, &t_.timers);
    view_->data().setFFTSize(4096);
    view_->data().setSampleRate(48000.0f);
    surface_.create(602, 302);
  }
  ~SpectrumViewTest() override { view_->release(); }
  void feedTone(float hz, float level, int ticks) {
    std::vector<float> v(4096, -72.0f);
    const int bin = int(hz / view_->data().binWidth());
    v[size_t(bin)] = level;
    for (int i = 0; i < ticks; ++i) {
      view_->data().markDrawn();
      view_->data().handOver(v.data(), 4096);
      view_->onTimer(25);
    }
  }
  uint8_t alpha(int x, int y) {
    const PixelBuffer& p = surface_.getPixelBuffer();
    return p.firstRow[ptrdiff_t(y) * p.stride + 4 * x + 3];
  }
  TimerFixture t_;
  CSpectrum* view_ = nullptr;
  CBitmap surface_;
};

// The strongest tone's peak sits at its frequency on the axis.
TEST_F(SpectrumViewTest, LineModePeakSitsAtTheTonesFrequency) {
  feedTone(1000.0f, 0.0f, 20);
  surface_.getDrawContext()->clear();
  view_->draw(surface_.getDrawContext());
  const ViewRect& in = view_->innerRect();
  const float w = float(in.right - in.left);
  const int x = int(in.left + view_->data().frequencyToX(1000.0f, w, false));
  // Find the curve's top in the tone's column and a quiet column.
  auto topOf = [&](int column) {
    for (int y = int(in.top) + 14; y < int(in.bottom); ++y)
      if (alpha(column, y) > 40) return y;
    return int(in.bottom);
  };
  EXPECT_LT(topOf(x), int(in.top) + 100);
  EXPECT_GT(topOf(x - 60), int(in.bottom) - 40);
  EXPECT_NEAR(view_->data().highestFrequency(), 1000.0f, view_->data().binWidth());
}

TEST_F(SpectrumViewTest, BandModeBarsAndTheirPeakMarks) {
  view_->setDrawLine(false);
  view_->data().setBandCount(8);
  feedTone(1000.0f, -6.0f, 30);
  surface_.getDrawContext()->clear();
  view_->draw(surface_.getDrawContext());
  const ViewRect& in = view_->innerRect();
  const float w = float(in.right - in.left);
  const int x = int(in.left + view_->data().frequencyToX(1000.0f, w, false));
  const int base = int(in.bottom) - 10;
  EXPECT_GT(alpha(x, base - 100), 0);  // a tall bar at 1 kHz
  EXPECT_EQ(alpha(int(in.left) + 10, base - 100), 0);
}

// 100 px of drag in waterfall mode: +0.35, one begin/automate/end gesture.
// In a window nobody can see the curve waits; the first tick seen again
// gets the time missed, so held peaks have run out their hold.
TEST(SpectrumUnseen, TimerWorkWaitsAndTheMissedTimeIsHandedOn) {
  TimerFixture t;
  CFrame frame(ViewRect(0, 0, 602, 302), nullptr, nullptr);
  auto* view = new CSpectrum(ViewRect(0, 0, 602, 302), nullptr, &frame, nullptr, &t.timers);
  frame.addView(view);
  auto& platform = *static_cast<CNullPlatformFrame*>(frame.getPlatformFrame());
  SpectrumBandData& data = view->data();
  data.setFFTSize(4096);
  data.setSampleRate(48000.0f);
  const int bin = int(1000.0f / data.binWidth());
  std::vector<float> levels(4096, -72.0f);
  auto tick = [&](float level) {
    levels[size_t(bin)] = level;
    data.markDrawn();
    data.handOver(levels.data(), 4096);
    view->onTimer(25);
  };
  for (int i = 0; i < 20; ++i) tick(0.0f);
  const float peak = data.binPeaks()[bin];
  const float smoothed = data.smoothedMagnitudes()[bin];
  ASSERT_GT(peak, -10.0f);

  platform.setShowing(false);
  for (int i = 0; i < 200; ++i) tick(-60.0f);  // 5 s, longer than the 3 s hold
  EXPECT_EQ(data.smoothedMagnitudes()[bin], smoothed) << "no smoothing while unseen";
  EXPECT_EQ(data.binPeaks()[bin], peak);

  platform.setShowing(true);
  EXPECT_TRUE(frame.isFrameDirtyFlagSet()) << "seen again, the whole frame is drawn";
  tick(-60.0f);
  EXPECT_LT(data.smoothedMagnitudes()[bin], smoothed);
  tick(-60.0f);
  EXPECT_LT(data.binPeaks()[bin], peak) << "the hold ran out while unseen: the peak falls at once";
}

TEST(SpectrumDrag, RotateDragIsOneGesture) {
  ZovTest::CFakeHostCallback host;
  ZovTest::CFakePlugin plugin{&host};
  ZovTest::CFakeParameter rotate(21, 0.0f, 1.0f, 0.2f);
  struct Editor : EditorBase {
    using EditorBase::EditorBase;
    void createViews(CFrame* frame) override {
      spectrum = new CSpectrum(ViewRect(0, 0, 400, 200), nullptr, frame, nullptr, &timers.timers);
      frame->addView(spectrum);
    }
    TimerFixture timers;
    CSpectrum* spectrum = nullptr;
  } editor(&plugin);
  editor.setSize(400, 200);
  editor.open(nullptr);
  CSpectrum* s = editor.spectrum;
  s->setRotateParameter(&rotate);
  s->setWaterfall(true);
  ViewPoint p(100, 100);
  MouseButtons left(2);
  EXPECT_EQ(s->onMouseDown(p, left), 1);
  EXPECT_TRUE(s->dragActive());
  for (double x : {120.0, 160.0, 200.0}) {
    ViewPoint q(x, 140);
    s->onMouseMoved(q, left);
  }
  s->onMouseUp(p, left);
  EXPECT_NEAR(rotate.getValue(), 0.2f + 0.35f, 1e-4);
  const std::vector<std::string> log = host.entries();
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log.front(), "begin 21");
  EXPECT_EQ(log.back(), "end 21");
  EXPECT_EQ(std::count(log.begin(), log.end(), "begin 21"), 1);
  // Past the range: clamped at 1; outside waterfall mode a press does nothing.
  s->onMouseDown(p, left);
  ViewPoint far(2000, 100);
  s->onMouseMoved(far, left);
  s->onMouseUp(far, left);
  EXPECT_FLOAT_EQ(rotate.getValue(), 1.0f);
  s->setWaterfall(false);
  EXPECT_EQ(s->onMouseDown(p, left), 1);
  EXPECT_FALSE(s->dragActive());
  editor.close();
}

TEST_F(SpectrumViewTest, WaterfallGeometryAtRotate0And1) {
  const ViewRect& in = view_->innerRect();
  const double W = in.right - in.left, H = in.bottom - in.top;
  struct Case {
    float rotate, width, height;
  } cases[] = {{0.0f, 0.40f, 0.50f}, {1.0f, 0.75f, 0.15f}};
  ZovTest::CFakeParameter rotate(21, 0.0f, 1.0f, 0.0f);
  view_->setRotateParameter(&rotate);
  for (const Case& c : cases) {
    rotate.setPlain(c.rotate);
    view_->draw(surface_.getDrawContext());
    EXPECT_FLOAT_EQ(view_->rotate(), c.rotate);
    const ViewPoint a = view_->landscapePoint(0, 0, 0), b = view_->landscapePoint(1, 1, 0);
    EXPECT_NEAR((b.x - a.x + 10) / W, c.width, 1e-6);
    const double d = H - c.height * H;
    EXPECT_NEAR((b.y - a.y - d / 2 + 10) / H, c.height, 1e-6);
  }
}

// The landscape is lit and the same wherever the view sits in its frame:
// drawn at an offset (as inside a page) every ribbon and the curtain still
// show, from the back to the front.
TEST_F(SpectrumViewTest, WaterfallPictureHasRibbonsAndTheCurtain) {
  view_->setWaterfall(true);
  feedTone(1000.0f, 3.0f, 80);
  surface_.getDrawContext()->clear();
  view_->draw(surface_.getDrawContext());
  int lit = 0;
  for (int y = 10; y < 290; y += 7)
    for (int x = 10; x < 590; x += 7) lit += alpha(x, y) > 0;
  EXPECT_GT(lit, 500);

  const int offsets[][2] = {{40, 30}, {300, 8}};
  for (const auto& o : offsets) {
    CBitmap framed;
    framed.create(602 + 320, 302 + 40);
    CDrawContext* dc = framed.getDrawContext();
    dc->clear();
    dc->offset = ViewPoint(o[0], o[1]);
    dc->setClipRect(ViewRect(0, 0, 602, 302));
    view_->draw(dc);
    const PixelBuffer& p = framed.getPixelBuffer();
    int differ = 0;
    for (int y = 0; y < 302; ++y)
      for (int x = 0; x < 602; ++x) {
        const int there = p.firstRow[ptrdiff_t(y + o[1]) * p.stride + 4 * (x + o[0]) + 3];
        differ += std::abs(there - int(alpha(x, y))) > 8;
      }
    EXPECT_LT(differ, 602 * 302 / 200) << o[0] << ", " << o[1];
  }
}

// The largest difference of two pixels' channels.
int Differ(uint32_t a, uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 32; shift += 8)
    most = std::max(most, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
  return most;
}

// Seen from above, the curtain's level labels lie where the landscape
// leaves the view free, not on its data: every pixel the curtain adds
// outside its own band shows the floor where the picture without the
// curtain has no data. And they are there to read.
TEST_F(SpectrumViewTest, WaterfallCurtainLabelsLieOffTheData) {
  ZovTest::CFakeParameter rotate(21, 0.0f, 1.0f, 0.0f);
  view_->setRotateParameter(&rotate);
  view_->setWaterfall(true);
  view_->setProjectorFrequency(1000.0f);
  auto picture = [&](bool data, bool curtain) {
    // Every one of the 80 lines at the same level (the newest line's
    // smoothing settled first).
    std::vector<float> v(4096, data ? -20.0f : -72.0f);
    for (int pass = 0; pass < 2; ++pass) {
      view_->clearDisplay();
      for (int i = 0; i < 80; ++i) {
        view_->data().markDrawn();
        view_->data().handOver(v.data(), 4096);
        view_->onTimer(25);
      }
    }
    view_->setShowProjector(curtain);
    surface_.getDrawContext()->clear();
    view_->draw(surface_.getDrawContext());
    const PixelBuffer& p = surface_.getPixelBuffer();
    std::vector<uint32_t> out(size_t(602) * 302);
    for (int y = 0; y < 302; ++y)
      for (int x = 0; x < 602; ++x)
        std::memcpy(&out[size_t(y) * 602 + x], p.firstRow + ptrdiff_t(y) * p.stride + 4 * x, 4);
    return out;
  };
  for (float r : {1.0f, 0.9f}) {
    SCOPED_TRACE(::testing::Message() << "rotate " << r);
    rotate.setPlain(r);
    const std::vector<uint32_t> labelled = picture(true, true), plain = picture(true, false),
                                floor = picture(false, false);
    // The curtain's own band: its four corners, a pixel and a half around.
    const ViewRect& in = view_->innerRect();
    const float up = view_->data().frequencyToX(1000.0f, float(in.right - in.left), false) / float(in.right - in.left);
    const ViewPoint c[4] = {view_->landscapePoint(up, 0, 0), view_->landscapePoint(up, 1, 0),
                            view_->landscapePoint(up, 1, 1), view_->landscapePoint(up, 0, 1)};
    auto inBand = [&](double x, double y) {
      bool left = true, right = true;  // within 1.5 pixels on one side of every edge
      for (int k = 0; k < 4; ++k) {
        const ViewPoint& a = c[k];
        const ViewPoint& b = c[(k + 1) % 4];
        const double side = ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x)) / std::hypot(b.x - a.x, b.y - a.y);
        left = left && side > -1.5;
        right = right && side < 1.5;
      }
      return left || right;
    };
    int label = 0, white = 0, onData = 0;
    for (int y = 0; y < 302; ++y)
      for (int x = 0; x < 602; ++x) {
        const size_t i = size_t(y) * 602 + x;
        // A label darkens what lies under it or writes white on it.
        if (Differ(labelled[i], plain[i]) < 40 || inBand(x + 0.5, y + 0.5)) continue;
        ++label;
        // The white of the texts, as bright as thin 9-pixel glyphs get.
        white += (labelled[i] & 0xFF) > 150 && (labelled[i] >> 8 & 0xFF) > 150 && (labelled[i] >> 16 & 0xFF) > 150;
        onData += Differ(plain[i], floor[i]) >= 40;
      }
    EXPECT_GT(label, 1000) << "the labels are drawn";
    EXPECT_GT(white, 30) << "with their texts";
    EXPECT_EQ(onData, 0) << "label pixels over the data";
  }
}

TEST_F(SpectrumViewTest, BecomingVisibleClearsAndReadoutFollowsTheOptions) {
  feedTone(1000.0f, 0.0f, 5);
  view_->setVisible(false);
  view_->setVisible(true);
  EXPECT_FLOAT_EQ(view_->data().magnitudes()[85], -72.0f);
  view_->setDisplayOption(false);
  view_->setWaterfall(false);
  // The readout is off now: a pointer inside draws no crosshair.
  ViewPoint p(300, 150);
  MouseButtons none;
  view_->onMouseMoved(p, none);
  surface_.getDrawContext()->clear();
  view_->draw(surface_.getDrawContext());
  EXPECT_EQ(alpha(300, 40), 0);
  view_->setDisplayOption(true);
  view_->setWaterfall(false);
  surface_.getDrawContext()->clear();
  view_->draw(surface_.getDrawContext());
  EXPECT_GT(alpha(300, 40), 0);  // the crosshair's vertical line
}

}  // namespace

// The floor grid comes from a layer stroked when the rotation, the size or
// the scheme changes: the picture matches the grid stroked straight onto the
// background (at a fractional offset, where the grid is stroked directly,
// trivially), and each such change rebuilds it.
TEST_F(SpectrumViewTest, FloorLayerMatchesTheDirectGridAndFollowsItsInputs) {
  view_->setWaterfall(true);
  feedTone(1000.0f, 3.0f, 80);
  ZovTest::CFakeParameter rotate(21, 0.0f, 1.0f, 0.0f);
  view_->setRotateParameter(&rotate);
  auto picture = [&](bool layer, ViewPoint offset) {
    auto bitmap = std::make_unique<CBitmap>();
    bitmap->create(640, 330);
    CDrawContext* dc = bitmap->getDrawContext();
    dc->setFillColor(ColorRGBA(20, 24, 30, 255));
    dc->drawRect(ViewRect(0, 0, 640, 330), kShapeFill);
    dc->offset = offset;
    dc->setClipRect(view_->getViewSize());  // as its container clips it
    view_->floorLayerEnabled_ = layer;
    view_->draw(dc);
    view_->floorLayerEnabled_ = true;
    return bitmap;
  };
  const ViewPoint offsets[] = {ViewPoint(0, 0), ViewPoint(37, 21), ViewPoint(7.5, 3.25)};
  for (float r : {0.0f, 0.65f, 1.0f}) {
    rotate.setPlain(r);
    for (const ViewPoint& o : offsets) {
      auto direct = picture(false, o);
      auto cached = picture(true, o);
      const PixelBuffer& a = direct->getPixelBuffer();
      const PixelBuffer& b = cached->getPixelBuffer();
      int worst = 0, differ = 0;
      for (uint32_t y = 0; y < a.height; ++y)
        for (uint32_t x = 0; x < a.width * 4; ++x) {
          const int d =
              std::abs(int(a.firstRow[ptrdiff_t(y) * a.stride + x]) - int(b.firstRow[ptrdiff_t(y) * b.stride + x]));
          worst = std::max(worst, d);
          differ += d > 1;
        }
      EXPECT_LE(worst, 3) << r << " " << o.x;
      EXPECT_LT(differ, 200) << r << " " << o.x;
    }
  }
  auto builds = view_->floorLayerBuilds();
  picture(true, ViewPoint(0, 0));
  picture(true, ViewPoint(37, 21));
  EXPECT_EQ(view_->floorLayerBuilds(), builds);  // the layer does not depend on the view's position
  builds = view_->floorLayerBuilds();
  rotate.setPlain(0.3f);
  picture(true, ViewPoint(37, 21));
  EXPECT_EQ(view_->floorLayerBuilds(), builds + 1);
  ColorScheme scheme = DefaultColorScheme();
  scheme.colors[kSchemeDisplayFaint] = ColorRGBA(250, 10, 10, 200);
  view_->setColorScheme(&scheme);
  picture(true, ViewPoint(37, 21));
  EXPECT_EQ(view_->floorLayerBuilds(), builds + 2);
  view_->setViewSize(ViewRect(0, 0, 500, 250), false);
  picture(true, ViewPoint(37, 21));
  EXPECT_EQ(view_->floorLayerBuilds(), builds + 3);
  view_->setColorScheme(nullptr);
}

// Jagged, uneven waterfall rows: a noise floor with a few strong tones on
// the left.
void FeedJaggedRows(CSpectrum* view) {
  std::vector<float> v(4096);
  uint32_t seed = 12345;
  for (int tick = 0; tick < 90; ++tick) {
    for (float& x : v) {
      seed = seed * 1664525u + 1013904223u;
      x = -72.0f + 50.0f * float(seed >> 8) / float(1 << 24);
    }
    for (int bin : {9, 23, 40, 85, 300}) v[size_t(bin + tick % 3)] = 6.0f - float(bin % 7);
    view->data().markDrawn();
    view->data().handOver(v.data(), 4096);
    view->onTimer(25);
  }
}

// Pixels of two pictures with a channel more than 8 (32) apart, rows that
// differ at all.
struct PictureDifference {
  int pixelsOver8 = 0, pixelsOver32 = 0, rows = 0;
  double sum = 0;  // of the largest channel difference of every pixel
};
PictureDifference Differ(const PixelBuffer& a, const PixelBuffer& b) {
  PictureDifference d;
  for (uint32_t y = 0; y < a.height; ++y) {
    const uint8_t* p = a.firstRow + ptrdiff_t(y) * a.stride;
    const uint8_t* q = b.firstRow + ptrdiff_t(y) * b.stride;
    d.rows += std::memcmp(p, q, a.width * 4) != 0;
    for (uint32_t i = 0; i < a.width * 4; i += 4) {
      int m = 0;
      for (int k = 0; k < 4; ++k) m = std::max(m, std::abs(int(p[i + k]) - int(q[i + k])));
      d.pixelsOver8 += m > 8;
      d.pixelsOver32 += m > 32;
      d.sum += m;
    }
  }
  return d;
}

// One waterfall picture on a fresh bitmap, drawn as a scene says.
struct WaterfallScene {
  float rotate;
  bool projector;
  ViewPoint offset;
  ViewRect clip;             // view coordinates
  bool transform = false;    // a rotated, scaled and moved world
  bool translucent = false;  // additive drawing at a master alpha of 0.6
};

std::unique_ptr<CBitmap> DrawWaterfall(CSpectrum* view, const WaterfallScene& s, bool hidden) {
  auto bitmap = std::make_unique<CBitmap>();
  bitmap->create(680, 360);
  CDrawContext* dc = bitmap->getDrawContext();
  dc->setFillColor(ColorRGBA(20, 24, 30, 255));
  dc->drawRect(ViewRect(0, 0, 680, 360), kShapeFill);
  if (s.transform) {
    agg::trans_affine t = agg::trans_affine_rotation(0.1) * agg::trans_affine_scaling(0.9);
    t *= agg::trans_affine_translation(40.0, -10.0);
    EXPECT_TRUE(dc->getGraphics()->setWorldTransform(t));
  }
  if (s.translucent) {
    dc->getGraphics()->setMasterAlpha(0.6);
    dc->setDrawMode(kDrawModeAdditive);
  }
  dc->offset = s.offset;
  dc->setClipRect(s.clip);
  view->setShowProjector(s.projector);
  view->setWaterfallHiddenRows(hidden);
  view->draw(dc);
  return bitmap;
}

// The waterfall's rows drawn each only above the horizon of the rows in
// front of it are the picture of drawing every row whole over the ones
// behind: at each rotation, with and without the curtain, at a fractional
// offset and under a clip over part of the view, but for the pixels where two
// rows in front meet (what lies behind both shows there a little when drawn
// whole). Translucent additive drawing and a world transform draw every row
// whole either way.
TEST_F(SpectrumViewTest, WaterfallRowsAboveTheirHorizonAreThePictureOfWholeRows) {
  view_->setWaterfall(true);
  FeedJaggedRows(view_);
  ZovTest::CFakeParameter rotate(21, 0.0f, 1.0f, 0.0f);
  view_->setRotateParameter(&rotate);

  struct Case {
    WaterfallScene scene;
    bool same;  // every row drawn whole either way
  };
  const ViewRect all(0, 0, 602, 302);
  const Case cases[] = {
      {{0.0f, true, ViewPoint(0, 0), all}, false},
      {{0.65f, true, ViewPoint(0, 0), all}, false},
      {{1.0f, true, ViewPoint(0, 0), all}, false},
      {{0.0f, false, ViewPoint(0, 0), all}, false},
      {{0.65f, true, ViewPoint(17.5, 9.25), all}, false},
      {{0.0f, false, ViewPoint(3.75, 0.5), ViewRect(130.4, 40.6, 401.3, 250.2)}, false},
      {{0.65f, true, ViewPoint(20, 10), ViewRect(250, 0, 602, 302)}, false},
      {{0.65f, true, ViewPoint(2, 3), all, false, true}, true},
      {{0.3f, true, ViewPoint(5, 4), all, true}, true},
  };
  for (const Case& c : cases) {
    const WaterfallScene& s = c.scene;
    SCOPED_TRACE(testing::Message() << "rotate " << s.rotate << " projector " << s.projector << " offset " << s.offset.x
                                    << "," << s.offset.y);
    rotate.setPlain(s.rotate);
    const auto whole = DrawWaterfall(view_, s, false);
    const auto cut = DrawWaterfall(view_, s, true);
    const PictureDifference d = Differ(whole->getPixelBuffer(), cut->getPixelBuffer());
    constexpr int kPixels = 680 * 360;
    if (c.same) {
      EXPECT_EQ(d.rows, 0);
    } else {
      EXPECT_GT(d.rows, 0);  // the rows were cut
      EXPECT_LE(d.pixelsOver8, kPixels * 25 / 1000);
      EXPECT_LE(d.pixelsOver32, kPixels / 1000);
      EXPECT_LE(d.sum, 0.5 * kPixels);
    }
  }
  view_->setWaterfallHiddenRows(true);
}
