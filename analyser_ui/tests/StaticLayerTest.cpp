// The displays' static layers: a page drawn with them must show, frame after
// frame and after every change of scale, title, scheme or background, the
// very pixels it shows when each display draws everything itself.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analyser_ui/DisplayControl.h"
#include "analyser_ui/Goniometer.h"
#include "analyser_ui/LevelMeter.h"
#include "analyser_ui/Spectrum.h"
#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "testing/ViewFixtures.h"

namespace {

using namespace Gui;

// An opaque background with a pattern in every pixel (a copy from the wrong
// place, or a stale pixel, shows), counting its draws.
class PatternBitmap : public CBitmap {
 public:
  PatternBitmap(int32_t w, int32_t h, int seed) {
    create(w, h);
    const PixelBuffer& b = getPixelBuffer();
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = b.firstRow + int64_t(y) * b.stride + int64_t(x) * 4;
        p[0] = uint8_t(x * 7 + y * 3 + seed);
        p[1] = uint8_t(x * 3 + y * 11 + seed * 5);
        p[2] = uint8_t((x ^ y) + seed * 9);
        p[3] = 255;
      }
  }
  void draw(CDrawContext* context, const ViewRect& d, const ViewPoint& s) override {
    ++draws;
    CBitmap::draw(context, d, s);
  }
  int draws = 0;
};

constexpr int32_t kWidth = 720, kHeight = 450;

// A frame with a background, a transparent page and on it a stereo meter, a
// correlation meter and a spectrum, as on the Stereofield page.
struct Page {
  explicit Page(bool layers) : background(kWidth, kHeight, 1), otherBackground(kWidth, kHeight, 2) {
    scheme = DefaultColorScheme();
    frame = new CFrame(ViewRect(0, 0, kWidth, kHeight), nullptr, nullptr);
    frame->setBackground(&background);
    page = new CViewContainer(ViewRect(145, 56, 700, 431));
    page->setTransparency(true);
    meter = new CVUMeter_Stereo(ViewRect(0, 0, 125, 375), frame, nullptr, &schemePointer);
    meter->setTitles("Mid", "Side");
    correlation = new CCorrelationMeter(ViewRect(135, 345, 235, 375), nullptr, frame, &schemePointer);
    const ViewRect in = correlation->innerRect();
    correlation->setBarRect(ViewRect(in.left, in.top + 1, in.right, in.bottom - 11));
    correlation->setLabelRect(ViewRect(in.left + 1, in.bottom - 11, in.right - 1, in.bottom + 1));
    spectrum = new CSpectrum(ViewRect(200, 0, 555, 182), nullptr, frame, &schemePointer, &timers);
    spectrum->setTitle("Mid");
    spectrum->setShowTitle(true);
    spectrum->updateLayout();
    spectrum->data().setFFTSize(4096);
    spectrum->data().setSampleRate(48000.0f);
    meter->setStaticLayer(layers);
    correlation->setStaticLayer(layers);
    spectrum->setStaticLayer(layers);
    goniometer = new CGoniometer(ViewRect(135, 190, 435, 340), nullptr, frame, &schemePointer);
    goniometer->setStaticLayer(layers);
    page->addView(meter);
    page->addView(correlation);
    page->addView(spectrum);
    page->addView(goniometer);
    frame->addView(page);
    frame->setDirty(true);
  }
  ~Page() {
    frame->removeAll(true);
    frame->release();
  }
  void render() { frame->renderWithNewContext(); }
  // A tone handed to the spectrum, as the analysis and its timer do.
  void feedTone(float hz, float level) {
    std::vector<float> v(4096, -72.0f);
    v[size_t(hz / spectrum->data().binWidth())] = level;
    for (int i = 0; i < 4; ++i) {
      spectrum->data().markDrawn();
      spectrum->data().handOver(v.data(), 4096);
      spectrum->onTimer(25);
    }
    spectrum->setDirty(true);
  }
  uint32_t pixel(int32_t x, int32_t y) const {
    const PixelBuffer b = frame->getOffscreenBitmap()->topDownBuffer();
    uint32_t v;
    std::memcpy(&v, b.firstRow + int64_t(y) * b.stride + int64_t(x) * 4, 4);
    return v;
  }

  ZovTest::CManualClock clock;
  ZovTest::CManualTimerSource source;
  TimerService timers{&source, &clock};
  PatternBitmap background, otherBackground;
  ColorScheme scheme;
  ColorScheme* schemePointer = &scheme;
  CFrame* frame;
  CViewContainer* page;
  CVUMeter_Stereo* meter;
  CCorrelationMeter* correlation;
  CSpectrum* spectrum;
  CGoniometer* goniometer;
};

// The first pixel where the two frames differ, or "" when none does.
std::string FirstDifference(const Page& a, const Page& b) {
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x)
      if (a.pixel(x, y) != b.pixel(x, y))
        return "at " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(a.pixel(x, y)) +
               " with layers, " + std::to_string(b.pixel(x, y)) + " without";
  return "";
}

TEST(StaticLayer, PagesShowTheSamePixelsAsWithoutLayersThroughEveryChange) {
  Page layered(true), live(false);
  ViewPoint inside(62, 200);
  MouseButtons buttons;
  const float minus6 = std::pow(10.0f, -6.0f / 20.0f);
  struct Step {
    const char* what;
    std::function<void(Page&)> change;
  } steps[] = {
      {"first frame", [](Page&) {}},
      {"levels",
       [&](Page& p) {
         p.meter->left().model().setLevels(1.0f, 0.707f, 0, 480);
         p.meter->right().model().setLevels(minus6, 0.354f, 0, 480);
         p.meter->setDirty(true);
       }},
      {"levels again (from the layer)",
       [&](Page& p) {
         p.meter->left().model().setLevels(0.5f, 0.3f, 2, 480);
         p.meter->setDirty(true);
         p.correlation->model().setValue(-0.6f);
         p.correlation->setDirty(true);
       }},
      {"spectrum line", [](Page& p) { p.feedTone(1000.0f, -6.0f); }},
      {"spectrum line again", [](Page& p) { p.feedTone(2000.0f, -12.0f); }},
      {"spectrum bands",
       [](Page& p) {
         p.spectrum->setDrawLine(false);
         p.feedTone(1000.0f, -6.0f);
       }},
      {"fewer bands",
       [](Page& p) {
         p.spectrum->data().setBandCount(8);
         p.feedTone(500.0f, -6.0f);
       }},
      {"sample rate",
       [](Page& p) {
         p.spectrum->setDrawLine(true);
         p.spectrum->data().setSampleRate(96000.0f);
         p.feedTone(1000.0f, -6.0f);
       }},
      {"waterfall",
       [](Page& p) {
         p.spectrum->setWaterfall(true);
         p.feedTone(1000.0f, -6.0f);
       }},
      {"line after the waterfall",
       [](Page& p) {
         p.spectrum->setWaterfall(false);
         p.feedTone(3000.0f, -6.0f);
       }},
      {"goniometer",
       [](Page& p) {
         float left[512], right[512];
         for (int i = 0; i < 512; ++i) {
           left[i] = 0.7f * std::sin(0.05f * float(i));
           right[i] = 0.5f * std::sin(0.07f * float(i) + 0.3f);
         }
         p.goniometer->model().handOver(left, right, 512, 0.7f, 0.5f);
         p.goniometer->setDirty(true);
       }},
      {"goniometer again",
       [](Page& p) {
         float left[256], right[256];
         for (int i = 0; i < 256; ++i) left[i] = right[i] = 0.4f * std::sin(0.11f * float(i));
         p.goniometer->model().handOver(left, right, 256, 0.4f, 0.4f);
         p.goniometer->setDirty(true);
       }},
      {"K20 scale",
       [](Page& p) {
         p.meter->setMeteringMode(4);
         p.meter->left().model().setLevels(0.25f, 0.1f, 0, 480);
       }},
      {"histogram scale",
       [](Page& p) {
         p.meter->setMeteringMode(1);
         HistogramBin bins[kMeterHistogramBins];
         for (int i = 0; i < kMeterHistogramBins; ++i) bins[i] = {float(i - 96), float(i - 95), i % 7 + 1};
         p.meter->left().model().setHistogram(bins, 0);
       }},
      {"titles", [](Page& p) { p.meter->setTitles("Left", "Right"); }},
      {"scheme changed in place",
       [](Page& p) {
         p.scheme.colors[kSchemeFrame] = ColorRGBA(200, 40, 40, 255);
         p.scheme.colors[kSchemeSystemText] = ColorRGBA(20, 220, 90, 255);
         p.scheme.colors[kSchemeDisplay] = ColorRGBA(250, 250, 20, 200);
         p.meter->buildScales();
         p.frame->setDirty(true);
       }},
      {"readout under the pointer",
       [&](Page& p) {
         p.meter->setMeteringMode(0);
         p.meter->onMouseMoved(inside, buttons);
       }},
      {"pointer gone",
       [&](Page& p) {
         ViewPoint away(-1, -1);
         p.meter->onMouseExited(away, buttons);
       }},
      {"background of the frame",
       [](Page& p) {
         p.frame->setBackground(&p.otherBackground);
         p.meter->setDirty(true);
         p.correlation->setDirty(true);
         p.spectrum->setDirty(true);
         p.goniometer->setDirty(true);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change(layered);
    step.change(live);
    layered.render();
    live.render();
    ASSERT_EQ(FirstDifference(layered, live), "");
  }
}

// A redraw of the meter alone takes what lay under it from its layer: the
// frame's background is not drawn there again, and still shows through.
TEST(StaticLayer, TheBackgroundUnderADisplayComesFromItsLayer) {
  Page p(true);
  p.render();
  p.meter->setDirty(true);
  p.render();
  const int before = p.background.draws;
  // Paint over the meter's area: a redraw that missed a pixel leaves it red.
  const PixelBuffer b = p.frame->getOffscreenBitmap()->topDownBuffer();
  for (int32_t y = 56; y < 431; ++y)
    for (int32_t x = 145; x < 270; ++x)
      std::memcpy(b.firstRow + int64_t(y) * b.stride + int64_t(x) * 4, "\0\0\xff\xff", 4);
  p.meter->setDirty(true);
  p.render();
  EXPECT_EQ(p.background.draws, before);
  Page reference(false);
  reference.render();
  for (int32_t y = 56; y < 431; ++y)
    for (int32_t x = 145; x < 270; ++x) ASSERT_EQ(p.pixel(x, y), reference.pixel(x, y)) << x << "," << y;
  // Between the halves' columns and the labels, the background itself.
  const PixelBuffer bg = p.background.getPixelBuffer();
  uint32_t under;
  std::memcpy(&under, bg.firstRow + int64_t(60) * bg.stride + int64_t(145 + 62) * 4, 4);
  EXPECT_EQ(p.pixel(145 + 62, 60), under);
}

// A sibling drawn before a display under it would be hidden by the layer:
// the display then draws as without one.
TEST(StaticLayer, NotUsedOverAnotherView) {
  Page p(true);
  EXPECT_TRUE(p.meter->isOpaque());
  auto* under = new CViewContainer(ViewRect(100, 100, 200, 200));
  p.page->addViewBefore(under, p.meter);
  EXPECT_FALSE(p.meter->isOpaque());
  under->setVisible(false);
  EXPECT_TRUE(p.meter->isOpaque());
  // Edges between pixels: no layer either.
  p.correlation->setViewSize(ViewRect(135.5, 345, 235, 375));
  EXPECT_FALSE(p.correlation->isOpaque());
}

}  // namespace
