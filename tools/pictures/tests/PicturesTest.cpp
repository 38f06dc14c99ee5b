// The headless pictures: one file per page, each showing its own page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/tests/support/TempFolder.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/tests/ViewFixtures.h"
#include "tools/pictures/Pictures.h"

namespace {

long Brightness(Zazod::CFrame& frame, int x0, int y0, int x1, int y1) {
  long sum = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = ZovTest::FramePixel(frame, x, y);
      sum += long(p & 0xFF) + long(p >> 8 & 0xFF) + long(p >> 16 & 0xFF);
    }
  return sum;
}

}  // namespace

TEST(Pictures, EveryPageIsDrawnWithItsButtonLitAndLiveDisplays) {
  setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
  CoreTest::TempFolder folder;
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
  const auto probe = [&](int page, Zazod::CFrame& frame) {
    // The page buttons' faces: 118 wide from x = 322, the System one 48.
    for (int b = 0; b < 4; ++b) seen[page].button[b] = Brightness(frame, 332 + 119 * b, 16, 360 + 119 * b, 30);
    seen[page].inputMeter = Brightness(frame, 20, 100, 130, 400);
    seen[page].goniometerCentre = Brightness(frame, 450, 150, 550, 300);
  };
  ASSERT_TRUE(
      ZovPictures::RenderPages(folder.path(), ZovPictures::MakeMusicSignal(1.0, 48000.0), options, paths, error, probe))
      << error;
  ASSERT_EQ(paths.size(), 4u);
  for (int page = 0; page < 4; ++page) {
    EXPECT_TRUE(std::filesystem::file_size(paths[page]) > 1000) << paths[page];
    // Its own button is lit: brighter than the same button on the other pages.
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
