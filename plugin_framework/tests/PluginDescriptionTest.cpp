// The description list: growth in steps of 5 with the null-slot invariant,
// independent copies, assign and clear, and the value-returning copy that
// GetPluginDescription relies on.
#include <gtest/gtest.h>

#include <utility>

#include "plugin_framework/PluginDescription.h"

namespace {

// Descriptions are given a number in outputPairs, by which the tests follow them through add,
// assign, copy and move. A list holds pointers to descriptions of its own, so copying duplicates
// them, while a move leaves the source empty. Slots from count up to capacity must be null, and
// this is checked after growth and after a refill.
PluginDescription Numbered(uint32_t n) {
  PluginDescription d;
  // The number is added to the lowest byte, which is the last character: 5 turns Tb00 into Tb05.
  d.code = MakeFourCharCode("Tb00") + n;
  d.name = "Numbered";
  d.outputPairs = n;
  return d;
}

void ExpectNullTail(const PluginDescriptionList& list) {
  for (int32_t i = list.count; i < list.capacity; ++i) EXPECT_EQ(list.items[i], nullptr) << i;
}

TEST(PluginDescriptionList, GrowsByFiveAndKeepsOrder) {
  PluginDescriptionList list;
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.capacity, 5);
  ExpectNullTail(list);
  for (uint32_t i = 0; i < 5; ++i) list.add(Numbered(i));
  EXPECT_EQ(list.capacity, 5);
  // The five slots are full, so the sixth add grows the array to 10.
  list.add(Numbered(5));
  EXPECT_EQ(list.count, 6);
  EXPECT_EQ(list.capacity, 10);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(list.get(static_cast<int32_t>(i))->outputPairs, i);
  ExpectNullTail(list);
  EXPECT_EQ(list.get(6), nullptr);
  EXPECT_EQ(list.get(-1), nullptr);
}

TEST(PluginDescriptionList, CopiesAreIndependent) {
  PluginDescription d = Numbered(1);
  PluginDescriptionList list;
  list.add(d);
  list.add(d);
  ASSERT_NE(list.get(0), list.get(1));
  list.get(0)->outputPairs = 9;
  EXPECT_EQ(list.get(1)->outputPairs, 1u);
  EXPECT_EQ(d.outputPairs, 1u);
}

TEST(PluginDescriptionList, AssignClearAndRefill) {
  PluginDescriptionList seven;
  for (uint32_t i = 0; i < 7; ++i) seven.add(Numbered(i));
  PluginDescriptionList other;
  other.add(Numbered(42));
  // Replaces the old entry instead of appending, and seven items round up to a capacity of 10.
  other.assign(seven);
  EXPECT_EQ(other.count, 7);
  EXPECT_EQ(other.capacity, 10);
  EXPECT_EQ(other.get(6)->outputPairs, 6u);
  EXPECT_NE(other.get(0), seven.get(0));

  other.clear();
  EXPECT_EQ(other.count, 0);
  // A cleared list has no array at all, unlike a new one with five slots, so the next add must
  // allocate from nothing.
  EXPECT_EQ(other.capacity, 0);
  EXPECT_EQ(other.items, nullptr);
  EXPECT_EQ(other.get(0), nullptr);
  other.add(Numbered(3));
  EXPECT_EQ(other.count, 1);
  EXPECT_EQ(other.capacity, 5);
  ExpectNullTail(other);
}

TEST(PluginDescriptionList, ValueCopiesAndMovesOwnTheirDescriptions) {
  PluginDescriptionList a;
  a.add(Numbered(1));
  PluginDescriptionList b(a);
  EXPECT_NE(a.get(0), b.get(0));
  PluginDescriptionList c(std::move(a));
  EXPECT_EQ(c.count, 1);
  EXPECT_EQ(a.count, 0);
  b = c;
  // b already holds a copy of c's item; the move replaces it, so the count stays 1.
  b = std::move(c);
  EXPECT_EQ(b.count, 1);
  PluginDescriptionList& same = b;
  b = same;  // self-assignment keeps the list
  EXPECT_EQ(b.count, 1);
  // Releasing the old items before copying would lose this one.
  EXPECT_EQ(b.get(0)->outputPairs, 1u);
}

// 'T' is 0x54 and fills the top byte; 'c' is 0x63 and fills the lowest.
TEST(PluginDescription, FourCharCodeHasFirstCharacterOnTop) { EXPECT_EQ(MakeFourCharCode("Tbsc"), 0x54627363u); }

}  // namespace
