#pragma once
// The anti-aliased glyph storage of the glyph engine: AGG's 8-bit scanline
// storage, with an optional sub-pixel filter.
//
// With the filter on, incoming scanlines carry coverage at three samples per
// pixel (one per colour channel). Before a scanline is stored every sample is
// spread over itself and two neighbours on each side with the weights
//
//     tertiary  secondary  primary  secondary  tertiary
//       ~0.1      ~0.2      ~0.4      ~0.2       ~0.1
//
// (each the double one step below the decimal, products rounded down; a full
// sample gives 25 + 50 + 101 + 50 + 25 = 251, so no sum exceeds 255). The
// filtered glyph is what the glyph cache keeps: the filter runs once per glyph
// and font, never while drawing. Samples never spread across rows.
#include <agg_scanline_storage_aa.h>
#include <agg_scanline_u.h>

#include <cstdint>
#include <vector>

class LcdScanlineStorage : public agg::scanline_storage_aa8 {
 public:
  LcdScanlineStorage();

  void setFilter(bool on) { filterOn_ = on; }
  bool filter() const { return filterOn_; }

  // Stores one finished scanline (through the filter when it is on).
  void render(const agg::scanline_u8& sl);

  static uint8_t primary(unsigned i) { return kTables.primary[i]; }
  static uint8_t secondary(unsigned i) { return kTables.secondary[i]; }
  static uint8_t tertiary(unsigned i) { return kTables.tertiary[i]; }

 private:
  struct Tables {
    uint8_t primary[256];
    uint8_t secondary[256];
    uint8_t tertiary[256];
    Tables();
  };
  static const Tables kTables;

  bool filterOn_ = true;
  std::vector<uint8_t> input_;
  std::vector<uint8_t> filtered_;
  agg::scanline_u8 scratch_;
};
