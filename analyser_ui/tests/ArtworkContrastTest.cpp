// The texts of the editor's artwork (the background's captions, hints and
// names, every one the artwork tool lists with its box, and the page
// buttons' labels) and of the side rail's list, measured on the rendered
// pixels of the four pages: each reads at 4.5:1 or better against what is
// behind it. The text's colour is the brightest pixel inside its box, the
// background the median of a ring just outside it, or of the box itself
// for a label on a button's face (relative luminance as WCAG defines it). The pages'
// pictures are kept in build/contrast.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analyser_ui/FeatureRail.h"
#include "analyser_ui/tests/EditorSupport.h"
#include "testing/ViewFixtures.h"

#ifndef ZOV_BACKGROUND_TEXTS
#define ZOV_BACKGROUND_TEXTS "BackgroundTexts.txt"
#endif
#ifndef ZOV_CONTRAST_DIR
#define ZOV_CONTRAST_DIR "."
#endif

namespace {

struct TextBox {
  std::string text;
  int left, top, right, bottom;
  // The text sits on a face of its own (a button): the background is what
  // the face shows inside the box, not the ring around it.
  bool onFace = false;
};

std::vector<TextBox> BackgroundTexts() {
  std::vector<TextBox> boxes;
  std::ifstream in(ZOV_BACKGROUND_TEXTS);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    TextBox b;
    s >> b.left >> b.top >> b.right >> b.bottom;
    std::getline(s >> std::ws, b.text);
    if (s || !b.text.empty()) boxes.push_back(b);
  }
  return boxes;
}

double Channel(uint32_t v) {
  const double c = double(v & 0xFF) / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Relative luminance of a FramePixel value (blue, green, red, alpha bytes).
double Luminance(uint32_t bgra) {
  return 0.0722 * Channel(bgra) + 0.7152 * Channel(bgra >> 8) + 0.2126 * Channel(bgra >> 16);
}

double Contrast(Gui::CFrame& frame, const TextBox& b) {
  double text = 0;
  for (int y = b.top; y < b.bottom; ++y)
    for (int x = b.left; x < b.right; ++x) text = std::max(text, Luminance(ZovTest::FramePixel(frame, x, y)));
  std::vector<double> ring;
  const int grow = b.onFace ? 0 : 2;
  for (int y = b.top - grow; y < b.bottom + grow; ++y)
    for (int x = b.left - grow; x < b.right + grow; ++x)
      if (b.onFace || y < b.top || y >= b.bottom || x < b.left || x >= b.right)
        ring.push_back(Luminance(ZovTest::FramePixel(frame, x, y)));
  std::nth_element(ring.begin(), ring.begin() + ring.size() / 2, ring.end());
  const double back = ring[ring.size() / 2];
  return (std::max(text, back) + 0.05) / (std::min(text, back) + 0.05);
}

TextBox Box(const std::string& text, const ViewRect& r, bool onFace = false) {
  return TextBox{
      text, int(std::floor(r.left)), int(std::floor(r.top)), int(std::ceil(r.right)), int(std::ceil(r.bottom)), onFace};
}

using ArtworkContrast = EditorTest::EditorFixture;

TEST_F(ArtworkContrast, EveryTextOfTheArtworkAndTheRailReadsAtFourAndAHalfToOne) {
  const std::vector<TextBox> artwork = BackgroundTexts();
  ASSERT_GE(artwork.size(), 15u) << "the artwork tool lists its texts in " << ZOV_BACKGROUND_TEXTS;
  std::filesystem::create_directories(ZOV_CONTRAST_DIR);
  editor_->open(nullptr);
  const std::vector<float> tone = EditorTest::Sine(440.0, 0.5, 4096);
  const char* names[kEditorPageCount] = {"ruriz", "spectrum", "stereofield", "system"};
  for (int32_t page = 0; page < kEditorPageCount; ++page) {
    click(page);
    feed(tone, tone);
    idle(3);
    // The page buttons cross-fade to the lit one by the clock; what is
    // measured is the face the fade ends on, however fast the ticks came.
    for (int32_t tick = 0; tick < 64 && editor_->pageButtons()->isDirty(); ++tick) idle();
    ASSERT_FALSE(editor_->pageButtons()->isDirty()) << "the page buttons never stop fading";
    Gui::CFrame& frame = *editor_->getFrame();
    frame.setDirty(true);
    frame.renderWithNewContext();
    ZovTest::SaveFramePng(frame, std::string(ZOV_CONTRAST_DIR) + "/" + names[page] + ".png");
    std::vector<TextBox> boxes = artwork;
    Gui::CFeatureRail* rail = editor_->featureRail();
    ASSERT_NE(rail, nullptr);
    for (int32_t g = 0; g < 2; ++g) boxes.push_back(Box(g == 0 ? "ANALYSIS" : "METERS", rail->headingRect(g)));
    // The page buttons' labels, on their faces (the lit one on its own).
    const char* labels[kEditorPageCount] = {"Ruriz", "Spectrum", "Stereofield", "System"};
    for (int32_t p = 0; p < kEditorPageCount; ++p) {
      ViewRect face = editor_->pageButtons()->entry(p).hitRect;
      face = ViewRect(face.left + 4, face.top + 6, face.right - 4, face.bottom - 6);
      boxes.push_back(Box(std::string(labels[p]) + (p == page ? " (lit)" : ""), face, true));
    }
    for (int32_t i = 0; i < Gui::CFeatureRail::kItemCount; ++i) {
      const auto item = Gui::CFeatureRail::Item(i);
      boxes.push_back(
          Box(std::string(Gui::CFeatureRail::Label(item)) + (rail->isLit(item) ? " (lit)" : ""), rail->textRect(item)));
    }
    for (const TextBox& b : boxes)
      EXPECT_GE(Contrast(frame, b), 4.5) << names[page] << ": \"" << b.text << "\" at " << b.left << "," << b.top;
  }
  editor_->close();
}

// The rail tells what runs: the page's analyses and the metering mode.
TEST_F(ArtworkContrast, TheRailLightsWhatThePageShowsAndTheMeteringMode) {
  using R = Gui::CFeatureRail;
  editor_->open(nullptr);
  R* rail = editor_->featureRail();
  auto lit = [&] {
    std::string s;
    for (int32_t i = 0; i < R::kItemCount; ++i)
      if (rail->isLit(R::Item(i))) s += std::string(s.empty() ? "" : ",") + R::Label(R::Item(i));
    return s;
  };
  struct Case {
    int32_t page;
    std::vector<std::pair<int32_t, float>> settings;
    const char* lit;
  } cases[] = {
      {kPageRuriz, {}, "SCOPE,PEAK,RMS"},
      {kPageRuriz, {{kParamShowTransients, 1}, {kParamEssFemale, 1}}, "SCOPE,TRANSIENTS,'ESS',PEAK,RMS"},
      {kPageSpectrum, {{kParamDrawWaterfall, 1}, {kParamMeteringMode, 1}}, "SPECTRUM,WATERFALL,HISTOGRAM"},
      {kPageStereofield, {{kParamMeteringMode, 4}}, "GONIOMETER,CORRELATION,MID / SIDE,RMS,K-SCALE"},
      {kPageSystem, {{kParamMeteringMode, 0}}, "PEAK,RMS"},
  };
  for (const Case& c : cases) {
    for (int32_t p : {kParamShowTransients, kParamEssMale, kParamEssFemale, kParamDrawWaterfall, kParamMeteringMode})
      set(p, 0);
    for (const auto& [index, value] : c.settings) set(index, value);
    click(c.page);
    idle();
    EXPECT_EQ(lit(), c.lit) << "page " << c.page;
    EXPECT_EQ(editor_->stripPlate()->isVisible(), c.page != kPageSystem);
  }
  editor_->close();
}

}  // namespace
