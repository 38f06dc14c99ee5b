/*
 * Checks how note value lists are built from a table of lengths and a mask of kinds, and how an
 * entry becomes milliseconds at a tempo. The mask bits 2, 4 and 8 select plain, triplet and dotted
 * entries. Building into an existing list replaces its contents, and the conversion falls back to
 * 2000 ms when index or tempo is unusable.
 */
#include "analysis/NoteValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

TEST(NoteValues, StandardPlainList) {
  struct Row {
    const char* name;
    const char* shortName;
    double length;
  };
  const Row rows[] = {{"1/32", "1/32", 0.03125}, {"1/16", "1/16", 0.0625}, {"1/8", "1/8", 0.125},
                      {"1/4", "1/4", 0.25},      {"1/2", "1/2", 0.5},      {"1 Bar", "1/1", 1},
                      {"2 Bars", "2/1", 2},      {"4 Bars", "4/1", 4},     {"8 Bars", "8/1", 8}};
  const CNoteValueList& list = StandardNoteValueList();
  ASSERT_EQ(list.count(), 9);
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(list[i].name, rows[i].name);
    EXPECT_STREQ(list[i].shortName, rows[i].shortName);
    // Exact comparison works because these lengths are all powers of two.
    EXPECT_EQ(list[i].length, rows[i].length);
    EXPECT_EQ(list[i].kind, 2u);
  }
}

TEST(NoteValues, Milliseconds) {
  const CNoteValueList& list = StandardNoteValueList();
  struct Case {
    int index;
    double bpm;
    double ms;
  };
  // A length of 1 lasts four beats, so ms = length * 240000 / bpm: 0.25 at 120 gives 500, and 8 at
  // 60 gives 32000. Indices -1 and 9 and the tempos 0, -3 and NaN give the fallback.
  const Case cases[] = {{3, 120, 500},  {5, 120, 2000}, {-1, 120, 2000}, {9, 120, 2000}, {8, 60, 32000},
                        {0, 120, 62.5}, {5, 0, 2000},   {5, -3, 2000},   {5, NAN, 2000}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(NoteValueToMs(list, c.index, c.bpm), c.ms) << c.index << " " << c.bpm;
}

TEST(NoteValues, TripletsAndDotted) {
  CNoteValueList list;
  // Mask 6 is 2 + 4: nine plain entries come first, then nine triplets in the same order, so entry
  // 9 + i belongs to entry i.
  BuildNoteValueList(&list, kStandardNoteLengths, 6);
  ASSERT_EQ(list.count(), 18);
  const char* triplets[] = {"1/32T", "1/16T", "1/8T", "1/4T", "1/2T", "1T Bar", "2T Bars", "4T Bars", "8T Bars"};
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(list[9 + i].name, triplets[i]);
    EXPECT_EQ(list[9 + i].kind, 4u);
    EXPECT_DOUBLE_EQ(list[9 + i].length, list[i].length * 0.6666666666666666);
  }
  EXPECT_STREQ(list[14].shortName, "1/1T");
  // Only dotted entries remain, each 1.5 times the plain length: 0.25 becomes 0.375.
  BuildNoteValueList(&list, kStandardNoteLengths, 8);
  ASSERT_EQ(list.count(), 9);
  EXPECT_STREQ(list[3].name, "1/4D");
  EXPECT_STREQ(list[6].name, "2D Bars");
  EXPECT_DOUBLE_EQ(list[3].length, 0.375);
}

TEST(NoteValues, EmptyTables) {
  CNoteValueList list;
  // A zero ends the table, so the 1.0 behind it must not become an entry.
  const float empty[] = {0.0f, 1.0f};
  BuildNoteValueList(&list, empty, 2);
  EXPECT_EQ(list.count(), 0);
  EXPECT_DOUBLE_EQ(NoteValueToMs(list, 0, 120), 2000);
  BuildNoteValueList(&list, nullptr, 14);
  EXPECT_EQ(list.count(), 0);
  EXPECT_EQ(BuildNoteValueList(nullptr, kStandardNoteLengths, 2), nullptr);
}

}  // namespace
