// Text drawing with a warm glyph cache, and the start-up cost of the packs.
#include <benchmark/benchmark.h>

#include <vector>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/ResourceArchive.h"

namespace {

// A 12-character label in the default font, as the dials and displays draw
// their texts (LCD sub-pixel rendering, centred in a box).
void BM_DrawLabelWarmCache(benchmark::State& state) {
  std::vector<uint8_t> pixels(200 * 40 * 4, 0);
  Graphics2D g;
  g.attach(pixels.data(), 200, 40, 200 * 4);
  Gui::CFontDesc* font = Gui::DefaultFont();
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  font->setFaceSelect(0);
  font->getFaceData(data, length);
  g.setFont(font->getFaceName(), data, int32_t(length), double(state.range(0)), 2, 0.0);
  g.setFillColorRGBA(255, 255, 255, 255);
  g.setTextAlignment(2, 2);
  g.drawText(100, 20, "Input Gain 3", false, 0, 0);  // warms the cache
  for (auto _ : state) {
    g.drawText(100, 20, "Input Gain 3", false, 0, 0);
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DrawLabelWarmCache)->Arg(10)->Arg(12);

const char* const kImages[] = {
    "ArrowDownBig.png",      "ArrowLeftBig.png",       "ArrowRightBig.png",     "Background.png",
    "ButtonDedaz.png",       "ButtonSpectrum.png",     "ButtonStereofield.png", "ButtonSystem.png",
    "NormalDial.png",        "NormalDialBG.png",       "NormalDialLedRing.png", "OnOff_Button.png",
    "OnOff_ButtonGreen.png", "OnOff_ButtonOrange.png", "GorvaneDial.png",       "GorvaneDialBG.png"};

// Start-up: the two faces copied out of the font pack, the image pack opened
// and all 16 images decoded into bitmaps.
void BM_OpenPacksAndDecodeAllImages(benchmark::State& state) {
  for (auto _ : state) {
    Gui::CFontDesc fonts;
    const ResourcePackData fontPack = FontPack();
    fonts.loadFromPack(fontPack.data, fontPack.length, Gui::kRegularFontName, Gui::kBoldFontName);
    const ResourcePackData images = ImagePack();
    ResourceArchive::open(images.data, images.length);
    std::vector<Gui::CBitmap*> bitmaps;
    for (const char* name : kImages) bitmaps.push_back(new Gui::CBitmap(name, false));
    ResourceArchive::close();
    benchmark::DoNotOptimize(bitmaps.data());
    for (Gui::CBitmap* b : bitmaps) b->release();
  }
}
BENCHMARK(BM_OpenPacksAndDecodeAllImages)->Unit(benchmark::kMillisecond);

}  // namespace
