/*
 * Checks LcdScanlineStorage by feeding it hand-built AGG scanlines and comparing what it gives
 * back. The filter tests send (x, cover) samples through Render, which stores one row and sweeps
 * it out again into a map of covers and a span count. With the filter off, the storage is instead
 * compared byte for byte with a plain agg::scanline_storage_aa8 that was given the same rows.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "gui_toolkit/graphics/LcdScanlineStorage.h"

namespace {

struct Stored {
  std::map<int, int> covers;  // x -> cover, row 0 only
  int spans = 0;
  int rows = 0;
};

// Renders one scanline of the given (x, cover) samples at y = 0 and reads the
// storage back through AGG's own sweep.
Stored Render(LcdScanlineStorage& storage, const std::vector<std::pair<int, int>>& samples) {
  agg::scanline_u8 sl;
  sl.reset(-100, 100);
  for (auto [x, c] : samples) sl.add_cell(x, unsigned(c));
  sl.finalize(0);
  // Drops what the previous call stored, so one storage can serve a whole loop of cases.
  storage.prepare();
  if (sl.num_spans() > 0) storage.render(sl);
  Stored out;
  agg::scanline_u8 back;
  // With nothing stored the rewind fails, and the default Stored (no covers, zero spans) is the
  // result.
  if (!storage.rewind_scanlines()) return out;
  // The scanline needs its cover buffer sized to the stored range before the sweep writes into it.
  back.reset(storage.min_x(), storage.max_x());
  while (storage.sweep_scanline(back)) {
    ++out.rows;
    auto span = back.begin();
    for (unsigned i = 0; i < back.num_spans(); ++i, ++span) {
      ++out.spans;
      for (int k = 0; k < span->len; ++k) out.covers[span->x + k] = span->covers[k];
    }
  }
  return out;
}

std::vector<std::pair<int, int>> SolidRun(int x, int n, int cover) {
  std::vector<std::pair<int, int>> v;
  for (int i = 0; i < n; ++i) v.push_back({x + i, cover});
  return v;
}

}  // namespace

TEST(LcdScanlineStorage, WeightTablesRoundDownFromJustBelowTheDecimals) {
  // An exact product ends one lower: 10 at 0.4 would be 4 but gives 3, and 5 at 0.2 would be 1 but
  // gives 0.
  struct Case {
    uint8_t (*table)(unsigned);
    unsigned in;
    int out;
  } cases[] = {
      {LcdScanlineStorage::primary, 3, 1},      {LcdScanlineStorage::primary, 5, 1},
      {LcdScanlineStorage::primary, 10, 3},     {LcdScanlineStorage::primary, 255, 101},
      {LcdScanlineStorage::secondary, 5, 0},    {LcdScanlineStorage::secondary, 10, 1},
      {LcdScanlineStorage::secondary, 255, 50}, {LcdScanlineStorage::tertiary, 10, 0},
      {LcdScanlineStorage::tertiary, 20, 1},    {LcdScanlineStorage::tertiary, 255, 25},
  };
  for (const Case& c : cases) EXPECT_EQ(c.table(c.in), c.out) << c.in;
}

TEST(LcdScanlineStorage, FilterSpreadsEachSampleOverTwoNeighboursEachSide) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> in;
    std::map<int, int> expected;
    int spans;
  };
  // Covers are sums of the weighted neighbours. In the run of six, x = 0 gets 101 of its own, 50
  // from x = 1 and 25 from x = 2, so 176; from x = 2 all five terms are present, giving 251, which
  // still fits a byte.
  std::vector<Case> cases = {
      {"one full sample", {{10, 255}}, {{8, 25}, {9, 50}, {10, 101}, {11, 50}, {12, 25}}, 1},
      {"one faint sample: outer weights vanish", {{20, 9}}, {{19, 1}, {20, 3}, {21, 1}}, 1},
      {"six full samples",
       SolidRun(0, 6, 255),
       {{-2, 25}, {-1, 75}, {0, 176}, {1, 226}, {2, 251}, {3, 251}, {4, 226}, {5, 176}, {6, 75}, {7, 25}},
       1},
      {"samples below 3 store nothing", {{5, 2}, {6, 1}, {7, 2}}, {}, 0},
  };
  // Two single full samples 6 apart: their spreads meet nowhere in the gap's
  // middle, so the result splits into two spans; 4 apart they join.
  cases.push_back({"far apart: two spans",
                   {{0, 255}, {6, 255}},
                   {{-2, 25}, {-1, 50}, {0, 101}, {1, 50}, {2, 25}, {4, 25}, {5, 50}, {6, 101}, {7, 50}, {8, 25}},
                   2});
  // At x = 2 both samples are two away, so 25 + 25 = 50 closes the gap.
  cases.push_back({"gap of 3 filled by both neighbours",
                   {{0, 255}, {4, 255}},
                   {{-2, 25}, {-1, 50}, {0, 101}, {1, 50}, {2, 50}, {3, 50}, {4, 101}, {5, 50}, {6, 25}},
                   1});
  LcdScanlineStorage storage;
  storage.setFilter(true);
  for (const Case& c : cases) {
    const Stored s = Render(storage, c.in);
    EXPECT_EQ(s.covers, c.expected) << c.what;
    EXPECT_EQ(s.spans, c.spans) << c.what;
    // An empty map has no first or last key to compare the bounds with.
    if (!c.expected.empty()) {
      EXPECT_EQ(storage.min_x(), c.expected.begin()->first) << c.what;
      EXPECT_EQ(storage.max_x(), c.expected.rbegin()->first) << c.what;
    }
  }
}

TEST(LcdScanlineStorage, FilterOffStoresExactlyWhatAggStores) {
  LcdScanlineStorage lcd;
  lcd.setFilter(false);
  agg::scanline_storage_aa8 plain;
  agg::scanline_u8 sl;
  lcd.prepare();
  plain.prepare();
  for (int y = 0; y < 3; ++y) {
    sl.reset(-10, 40);
    // The step of 3 leaves gaps, so each cell is a span of its own; covers peak at 40 + 19 * 9 =
    // 211, within 8 bits.
    for (int x = y; x < 20; x += 3) sl.add_cell(x, unsigned(40 + x * 9));
    sl.finalize(y);
    lcd.render(sl);
    plain.render(sl);
  }
  ASSERT_EQ(lcd.byte_size(), plain.byte_size());
  std::vector<agg::int8u> a(lcd.byte_size()), b(plain.byte_size());
  lcd.serialize(a.data());
  plain.serialize(b.data());
  EXPECT_EQ(a, b);
}
