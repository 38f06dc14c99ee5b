/*
 * Smooths coverage scanlines before AGG's storage keeps them. Spans are unpacked into a flat byte
 * line, each nonzero sample is added to five outputs through precomputed tables, and the nonzero
 * results go into a scratch scanline that the base class stores. The line buffers and scratch
 * scanline are members reused by each filtered call.
 */
#include "gui_toolkit/graphics/LcdScanlineStorage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// The double-precision numbers one step below 0.4, 0.2 and 0.1.
constexpr double kPrimaryWeight = 0.39999999999999997;
constexpr double kSecondaryWeight = 0.19999999999999998;
constexpr double kTertiaryWeight = 0.09999999999999999;
}  // namespace

LcdScanlineStorage::Tables::Tables() {
  // A sample of 10 becomes 3, 1 and 0, not 4, 2 and 1, because the weights lie just under the
  // decimals.
  for (unsigned i = 0; i < 256; ++i) {
    primary[i] = uint8_t(std::floor(i * kPrimaryWeight));
    secondary[i] = uint8_t(std::floor(i * kSecondaryWeight));
    tertiary[i] = uint8_t(std::floor(i * kTertiaryWeight));
  }
}

const LcdScanlineStorage::Tables LcdScanlineStorage::kTables;

LcdScanlineStorage::LcdScanlineStorage() = default;

void LcdScanlineStorage::render(const agg::scanline_u8& sl) {
  if (!filterOn_) {
    agg::scanline_storage_aa8::render(sl);
    return;
  }
  const unsigned spans = sl.num_spans();
  if (spans == 0) return;

  // Extent from the first span's start to the last span's last sample.
  auto span = sl.begin();
  const int start = span->x;
  int end = start;
  for (unsigned i = 0; i < spans; ++i, ++span) {
    const int n = span->len < 0 ? -span->len : span->len;
    end = std::max(end, span->x + n - 1);
  }
  const int width = end - start + 1;
  // Index i in both buffers stands for x = base + i, with two spare places at each end. Samples at
  // x 10 to 12 give base 8, length 7 and output from x 8 to 14.
  const int base = start - 2;
  const size_t lineLength = size_t(width) + 4;
  if (input_.size() < lineLength) input_.resize(lineLength);
  if (filtered_.size() < lineLength) filtered_.resize(lineLength);
  std::memset(input_.data(), 0, lineLength);
  std::memset(filtered_.data(), 0, lineLength);

  span = sl.begin();
  for (unsigned i = 0; i < spans; ++i, ++span) {
    uint8_t* dst = input_.data() + (span->x - base);
    if (span->len < 0)
      std::memset(dst, *span->covers, size_t(-span->len));
    else
      std::memcpy(dst, span->covers, size_t(span->len));
  }

  for (int i = 2; i <= width + 1; ++i) {
    const uint8_t c = input_[size_t(i)];
    if (c == 0) continue;
    filtered_[size_t(i - 2)] += kTables.tertiary[c];
    filtered_[size_t(i - 1)] += kTables.secondary[c];
    filtered_[size_t(i)] += kTables.primary[c];
    filtered_[size_t(i + 1)] += kTables.secondary[c];
    filtered_[size_t(i + 2)] += kTables.tertiary[c];
  }

  scratch_.reset(base, base + width + 3);
  for (int i = 0; i <= width + 3; ++i) {
    const uint8_t v = filtered_[size_t(i)];
    if (v != 0) scratch_.add_cell(base + i, v);
  }
  // Samples of 1 or 2 give 0 in all three tables, so a faint row can end up empty and is not
  // stored.
  if (scratch_.num_spans() == 0) return;
  scratch_.finalize(sl.y());
  agg::scanline_storage_aa8::render(scratch_);
}
