/*
 * Checks that bitmaps are cached by name and that the default colour scheme takes its background
 * from that same cache. Lookups are compared by pointer, and cache sizes against a count taken
 * after the first load, not a fixed number.
 */
#include "analyser_ui/ColorScheme.h"

#include <gtest/gtest.h>

namespace {

TEST(BitmapCache, OneBitmapPerNameAndNothingForMissingImages) {
  Gui::CBitmap* background = GetBitmap("Background.png");
  ASSERT_NE(background, nullptr);
  EXPECT_GT(background->getWidth(), 0.0);
  const int cached = BitmapCacheSize();
  EXPECT_EQ(GetBitmap("Background.png"), background);
  EXPECT_EQ(BitmapCacheSize(), cached);
  // Another letter case is another name: loaded and cached again.
  Gui::CBitmap* lower = GetBitmap("background.png");
  ASSERT_NE(lower, nullptr);
  EXPECT_NE(lower, background);
  EXPECT_EQ(BitmapCacheSize(), cached + 1);
  EXPECT_EQ(GetBitmap("NoSuchImage.png"), nullptr);
  // The failed lookup leaves no entry behind: the size is still the one reached by adding the
  // lower-case name.
  EXPECT_EQ(BitmapCacheSize(), cached + 1);
  EXPECT_EQ(GetBitmap(nullptr), nullptr);
}

TEST(ColorScheme, DefaultColoursAndASharedBackground) {
  const ColorScheme& s = DefaultColorScheme();
  EXPECT_EQ(s.background, GetBitmap("Background.png"));
  struct Expect {
    int index;
    ColorRGBA colour;
  } table[] = {{0, {250, 200, 60, 225}},  {1, {125, 100, 30, 225}},  {2, {255, 255, 255, 255}},
               {3, {161, 163, 193, 200}}, {5, {161, 163, 193, 130}}, {6, {161, 163, 193, 120}},
               {7, {161, 163, 193, 60}},  {8, {161, 163, 193, 20}},  {9, {237, 28, 36, 185}},
               {10, {181, 230, 29, 185}}, {11, {255, 164, 27, 185}}, {12, {181, 230, 29, 185}},
               {13, {255, 164, 27, 185}}, {14, {237, 28, 36, 185}},  {15, {161, 163, 193, 200}}};
  for (const Expect& e : table) EXPECT_EQ(s.colors[e.index].toWord(), e.colour.toWord()) << e.index;
  // Copied by value: the copy shares the background pointer but has its own colours, so writing to
  // it must leave the default scheme as it was.
  ColorScheme copy = ColorSchemeAt(0);
  EXPECT_EQ(copy.background, s.background);
  copy.colors[0] = {1, 2, 3, 4};
  EXPECT_EQ(DefaultColorScheme().colors[0].toWord(), kColorAmber.toWord());
}

}  // namespace
