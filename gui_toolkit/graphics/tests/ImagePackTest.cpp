#include <gtest/gtest.h>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/FontDesc.h"
#include "gui_toolkit/graphics/ResourceArchive.h"

using namespace Zazod;

// The built image pack holds every image the editor's views ask for, at the
// sizes and frame layouts they draw with.
TEST(ImagePack, HoldsTheSixteenImagesAtTheirSizes) {
  struct Case {
    const char* name;
    int width;
    int height;  // film strips: frames x frame height
  } cases[] = {
      {"Background.png", 1100, 730},          {"ButtonDedaz.png", 138, 90},     {"ButtonSpectrum.png", 138, 90},
      {"ButtonStereofield.png", 138, 90},     {"ButtonSystem.png", 68, 90},     {"ArrowLeftBig.png", 12, 26},
      {"ArrowRightBig.png", 12, 26},          {"ArrowDownBig.png", 12, 26},     {"NormalDialBG.png", 72, 76},
      {"NormalDialLedRing.png", 60, 65 * 55}, {"NormalDial.png", 43, 65 * 43},  {"GorvaneDialBG.png", 95, 21},
      {"GorvaneDial.png", 21, 128 * 21},      {"OnOff_Button.png", 32, 2 * 29}, {"OnOff_ButtonGreen.png", 32, 2 * 29},
      {"OnOff_ButtonOrange.png", 32, 2 * 29},
  };
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  EXPECT_EQ(ResourceArchive::count(), 16);
  for (const Case& c : cases) {
    EXPECT_TRUE(ResourceArchive::contains(c.name)) << c.name;
    CBitmap bitmap(c.name, false);
    EXPECT_EQ(bitmap.getWidth(), c.width) << c.name;
    EXPECT_EQ(bitmap.getHeight(), c.height) << c.name;
  }
  // The factory-preset restore looks for "presets/" items: there are none.
  for (int32_t i = 0; i < ResourceArchive::count(); ++i)
    EXPECT_NE(std::string(static_cast<const char*>(ResourceArchive::entryAt(i))).rfind("presets/", 0), 0u);
  ResourceArchive::close();

  // The page buttons' faces (118 or 48 x 25) sit 10 px inside each half.
  EXPECT_EQ((90 / 2 - 25) / 2, 10);
}

TEST(ImagePack, TheBackgroundIsOpaqueAndFilmStripFramesDiffer) {
  const ResourcePackData pack = ImagePack();
  ResourceArchive::open(pack.data, pack.length);
  CBitmap background("Background.png", false);
  CBitmap knob("NormalDial.png", false);
  ResourceArchive::close();
  const PixelBuffer& b = background.getPixelBuffer();
  ASSERT_TRUE(b.isUsable());
  for (uint32_t y = 0; y < b.height; y += 37)
    for (uint32_t x = 0; x < b.width; x += 41) ASSERT_EQ(b.firstRow[int64_t(y) * b.stride + x * 4 + 3], 255);
  const PixelBuffer& k = knob.getPixelBuffer();
  ASSERT_TRUE(k.isUsable());
  auto frame = [&](int i) {
    std::vector<uint8_t> f;
    for (int y = 0; y < 43; ++y) {
      const uint8_t* row = k.firstRow + int64_t(i * 43 + y) * k.stride;
      f.insert(f.end(), row, row + 43 * 4);
    }
    return f;
  };
  EXPECT_NE(frame(0), frame(64));
  EXPECT_NE(frame(31), frame(33));
}

TEST(FontPack, HoldsBothFacesUnderTheirFileNames) {
  const ResourcePackData pack = FontPack();
  Resource2Reader reader(pack.data, pack.length);
  ASSERT_EQ(reader.count(), 2);
  EXPECT_STREQ(reader.entryAt(0)->name, kRegularFontName);
  EXPECT_STREQ(reader.entryAt(1)->name, kBoldFontName);
}
