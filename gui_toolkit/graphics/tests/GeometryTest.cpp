/*
 * Pins down the arithmetic of rectangles, points and packed colours. Most rectangle operations
 * here change their object in place, so the tests read its edges afterwards. Expected edges are
 * small whole numbers, which floating point holds exactly, so no tolerance is needed.
 */
#include "gui_toolkit/graphics/Geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(ViewRect, EmptinessHalfOpenInsideAndNaN) {
  // Reversed edges count as empty, and so does a NaN edge. Comparisons with NaN are false, so a
  // check written as left >= right would miss it.
  struct Case {
    ViewRect r;
    bool empty;
  } cases[] = {
      {{0, 0, 0, 10}, true},  {{0, 0, 10, 0}, true},    {{0, 0, 10, 10}, false},
      {{10, 0, 0, 10}, true}, {{0, NAN, 10, 10}, true}, {{NAN, 0, 10, 10}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.r.isEmpty(), c.empty) << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;

  const ViewRect r(0, 0, 10, 10);
  EXPECT_TRUE(r.pointInside({0, 0}));
  EXPECT_TRUE(r.pointInside({9.999, 9.999}));
  EXPECT_FALSE(r.pointInside({10, 5}));
  EXPECT_FALSE(r.pointInside({5, 10}));
}

TEST(ViewRect, BoundCollapsesDisjointOntoNearEdge) {
  ViewRect a(0, 0, 10, 10);
  // Plain intersection would give left 20 and right 10; right and bottom must end at 20 instead,
  // leaving zero size rather than reversed edges.
  a.bound({20, 20, 30, 30});
  EXPECT_EQ(a.left, 20);
  EXPECT_EQ(a.top, 20);
  EXPECT_EQ(a.right, 20);
  EXPECT_EQ(a.bottom, 20);
  EXPECT_TRUE(a.isEmpty());

  ViewRect b(0, 0, 10, 10);
  b.bound({5, -5, 15, 8});
  EXPECT_EQ(b.left, 5);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 10);
  EXPECT_EQ(b.bottom, 8);
}

TEST(ViewRect, MoveInsideLeftTopEdgeWins) {
  // The last case is 23 high in bounds of 10 and cannot fit: it moves down by 3 so that top is 0,
  // and bottom stays outside at 23.
  struct Case {
    ViewRect r, bounds;
    double dx, dy;
  } cases[] = {
      {{-5, 0, 15, 10}, {0, 0, 10, 10}, 5, 0},
      {{5, 5, 15, 15}, {0, 0, 10, 10}, -5, -5},
      {{2, 2, 4, 4}, {0, 0, 10, 10}, 0, 0},
      {{0, -3, 4, 20}, {0, 0, 10, 10}, 0, 3},
  };
  for (auto c : cases) {
    const ViewRect before = c.r;
    const ViewPoint d = c.r.moveInside(c.bounds);
    EXPECT_EQ(d.x, c.dx);
    EXPECT_EQ(d.y, c.dy);
    EXPECT_EQ(c.r.left, before.left + c.dx);
    EXPECT_EQ(c.r.bottom, before.bottom + c.dy);
  }
}

TEST(ViewRect, SizeOffsetMoveCentre) {
  ViewRect r(1, 2, 0, 0);
  r.setSize({10, 20});
  EXPECT_EQ(r.right, 11);
  EXPECT_EQ(r.bottom, 22);
  r.offset({1, 1});
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.bottom, 23);
  r.moveTo({0, 0});
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, 10);
  EXPECT_EQ(r.bottom, 20);
  EXPECT_EQ(r.getCenter().x, 5);
  EXPECT_EQ(r.getCenter().y, 10);
  EXPECT_EQ(r.getBottomLeft().y, 20);

  ViewPoint p;
  p.assign({3, 4});
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
}

TEST(ColorRGBA, TravelsAsOneWordRedLowest) {
  const ColorRGBA c(1, 2, 3, 4);
  uint32_t w;
  // Copies the object's raw bytes: 1, 2, 3, 4 in memory read as 0x04030201 on a little-endian
  // machine.
  std::memcpy(&w, &c, 4);
  EXPECT_EQ(w & 0xFF, 1u);
  EXPECT_EQ(w >> 24, 4u);
  EXPECT_EQ(c.toWord(), w);
  EXPECT_EQ(ColorRGBA::fromWord(0x04030201u), c);
  EXPECT_EQ(kColorGrey, ColorRGBA(127, 127, 127, 255));
  EXPECT_EQ(kColorTransparentWhite, ColorRGBA(255, 255, 255, 0));
}
