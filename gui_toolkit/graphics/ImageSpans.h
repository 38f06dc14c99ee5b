// Image span generators for the table filters and for affine resampling.
//
// They sample exactly as AGG's span_image_filter_rgba_2x2,
// span_image_filter_rgba and span_image_resample_rgba_affine do (same
// interpolator, image accessor, filter table and tap order), but round the
// weighted sum: each accumulator starts at half the filter scale (8192)
// before the taps are added. AGG releases differ here (some start at 0 and
// so truncate, which leaves a pixel up to two levels darker than the
// rounded result), and the pictures must not depend on which release the
// headers come from. Nearest neighbour and bilinear filtering keep AGG's
// generators: they have no such difference.
//
// Output: premultiplied rgba8, alpha clamped to 255 and each colour channel
// to the alpha, negative sums (filters with negative lobes) to 0.
//
// Thread contract: a generator is used by one thread for one drawing.
#pragma once

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_image_filters.h>
#include <agg_span_image_filter.h>

namespace Gui::Images {

using SpanValue = agg::int8u;

// The clamping every table filter ends with, then the span pixel.
template <class Order>
AGG_INLINE void storeFiltered(agg::rgba8* span, long fg[4]) {
  for (int i = 0; i < 4; ++i)
    if (fg[i] < 0) fg[i] = 0;
  if (fg[Order::A] > 255) fg[Order::A] = 255;
  if (fg[Order::R] > fg[Order::A]) fg[Order::R] = fg[Order::A];
  if (fg[Order::G] > fg[Order::A]) fg[Order::G] = fg[Order::A];
  if (fg[Order::B] > fg[Order::A]) fg[Order::B] = fg[Order::A];
  span->r = SpanValue(fg[Order::R]);
  span->g = SpanValue(fg[Order::G]);
  span->b = SpanValue(fg[Order::B]);
  span->a = SpanValue(fg[Order::A]);
}

AGG_INLINE void addTap(long fg[4], const SpanValue* p, long weight) {
  fg[0] += weight * p[0];
  fg[1] += weight * p[1];
  fg[2] += weight * p[2];
  fg[3] += weight * p[3];
}

AGG_INLINE void startRounded(long fg[4]) { fg[0] = fg[1] = fg[2] = fg[3] = agg::image_filter_scale / 2; }

// Filters whose table has diameter 2 (hanning, hermite): four taps.
template <class Source, class Interpolator>
class FilterSpan2x2 : public agg::span_image_filter<Source, Interpolator> {
 public:
  using Base = agg::span_image_filter<Source, Interpolator>;
  using color_type = agg::rgba8;
  using order_type = typename Source::order_type;

  FilterSpan2x2(Source& src, Interpolator& inter, agg::image_filter_lut& filter) : Base(src, inter, &filter) {}

  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    Base::interpolator().begin(x + Base::filter_dx_dbl(), y + Base::filter_dy_dbl(), len);
    const agg::int16* weights =
        Base::filter().weight_array() + ((Base::filter().diameter() / 2 - 1) << agg::image_subpixel_shift);
    constexpr int kScale = agg::image_subpixel_scale;
    do {
      int xHr, yHr;
      Base::interpolator().coordinates(&xHr, &yHr);
      xHr -= Base::filter_dx_int();
      yHr -= Base::filter_dy_int();
      const int xLr = xHr >> agg::image_subpixel_shift;
      const int yLr = yHr >> agg::image_subpixel_shift;
      xHr &= agg::image_subpixel_mask;
      yHr &= agg::image_subpixel_mask;
      long fg[4];
      startRounded(fg);
      auto weight = [&](int wx, int wy) {
        return long((weights[wx] * weights[wy] + agg::image_filter_scale / 2) >> agg::image_filter_shift);
      };
      addTap(fg, reinterpret_cast<const SpanValue*>(Base::source().span(xLr, yLr, 2)),
             weight(xHr + kScale, yHr + kScale));
      addTap(fg, reinterpret_cast<const SpanValue*>(Base::source().next_x()), weight(xHr, yHr + kScale));
      addTap(fg, reinterpret_cast<const SpanValue*>(Base::source().next_y()), weight(xHr + kScale, yHr));
      addTap(fg, reinterpret_cast<const SpanValue*>(Base::source().next_x()), weight(xHr, yHr));
      for (long& v : fg) v >>= agg::image_filter_shift;
      storeFiltered<order_type>(span, fg);
      ++span;
      ++Base::interpolator();
    } while (--len);
  }
};

// Any table filter: diameter x diameter taps.
template <class Source, class Interpolator>
class FilterSpan : public agg::span_image_filter<Source, Interpolator> {
 public:
  using Base = agg::span_image_filter<Source, Interpolator>;
  using color_type = agg::rgba8;
  using order_type = typename Source::order_type;

  FilterSpan(Source& src, Interpolator& inter, agg::image_filter_lut& filter) : Base(src, inter, &filter) {}

  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    Base::interpolator().begin(x + Base::filter_dx_dbl(), y + Base::filter_dy_dbl(), len);
    const unsigned diameter = Base::filter().diameter();
    const int start = Base::filter().start();
    const agg::int16* weights = Base::filter().weight_array();
    do {
      Base::interpolator().coordinates(&x, &y);
      x -= Base::filter_dx_int();
      y -= Base::filter_dy_int();
      const int xLr = x >> agg::image_subpixel_shift;
      const int yLr = y >> agg::image_subpixel_shift;
      const int xFract = x & agg::image_subpixel_mask;
      int yHr = agg::image_subpixel_mask - (y & agg::image_subpixel_mask);
      long fg[4];
      startRounded(fg);
      const SpanValue* p = reinterpret_cast<const SpanValue*>(Base::source().span(xLr + start, yLr + start, diameter));
      for (unsigned row = 0;;) {
        const int weightY = weights[yHr];
        int xHr = agg::image_subpixel_mask - xFract;
        for (unsigned column = 0;;) {
          addTap(fg, p, (weightY * weights[xHr] + agg::image_filter_scale / 2) >> agg::image_filter_shift);
          if (++column == diameter) break;
          xHr += agg::image_subpixel_scale;
          p = reinterpret_cast<const SpanValue*>(Base::source().next_x());
        }
        if (++row == diameter) break;
        yHr += agg::image_subpixel_scale;
        p = reinterpret_cast<const SpanValue*>(Base::source().next_y());
      }
      for (long& v : fg) v >>= agg::image_filter_shift;
      storeFiltered<order_type>(span, fg);
      ++span;
      ++Base::interpolator();
    } while (--len);
  }
};

// Affine resampling: the filter footprint widened by the mapping's scale
// (AGG's span_image_resample_affine supplies the radii), the weighted sum
// divided by the total weight.
template <class Source>
class ResampleSpanAffine : public agg::span_image_resample_affine<Source> {
 public:
  using Base = agg::span_image_resample_affine<Source>;
  using color_type = agg::rgba8;
  using order_type = typename Source::order_type;
  using interpolator_type = typename Base::interpolator_type;

  ResampleSpanAffine(Source& src, interpolator_type& inter, agg::image_filter_lut& filter) : Base(src, inter, filter) {}

  void generate(agg::rgba8* span, int x, int y, unsigned len) {
    Base::interpolator().begin(x + Base::filter_dx_dbl(), y + Base::filter_dy_dbl(), len);
    const int diameter = int(Base::filter().diameter());
    const int filterScale = diameter << agg::image_subpixel_shift;
    const int radiusX = (diameter * Base::m_rx) >> 1;
    const int radiusY = (diameter * Base::m_ry) >> 1;
    const int lenXLr = (diameter * Base::m_rx + agg::image_subpixel_mask) >> agg::image_subpixel_shift;
    const agg::int16* weights = Base::filter().weight_array();
    do {
      Base::interpolator().coordinates(&x, &y);
      x += Base::filter_dx_int() - radiusX;
      y += Base::filter_dy_int() - radiusY;
      long fg[4];
      startRounded(fg);
      const int yLr = y >> agg::image_subpixel_shift;
      int yHr =
          ((agg::image_subpixel_mask - (y & agg::image_subpixel_mask)) * Base::m_ry_inv) >> agg::image_subpixel_shift;
      long totalWeight = 0;
      const int xLr = x >> agg::image_subpixel_shift;
      const int xHrStart =
          ((agg::image_subpixel_mask - (x & agg::image_subpixel_mask)) * Base::m_rx_inv) >> agg::image_subpixel_shift;
      const SpanValue* p = reinterpret_cast<const SpanValue*>(Base::source().span(xLr, yLr, unsigned(lenXLr)));
      for (;;) {
        const int weightY = weights[yHr];
        int xHr = xHrStart;
        for (;;) {
          const long weight = (weightY * weights[xHr] + agg::image_filter_scale / 2) >> agg::image_filter_shift;
          addTap(fg, p, weight);
          totalWeight += weight;
          xHr += Base::m_rx_inv;
          if (xHr >= filterScale) break;
          p = reinterpret_cast<const SpanValue*>(Base::source().next_x());
        }
        yHr += Base::m_ry_inv;
        if (yHr >= filterScale) break;
        p = reinterpret_cast<const SpanValue*>(Base::source().next_y());
      }
      // A footprint whose weights cancel (possible only with negative lobes)
      // gives black rather than a division by zero.
      if (totalWeight == 0) {
        fg[0] = fg[1] = fg[2] = fg[3] = 0;
      } else {
        for (long& v : fg) v /= totalWeight;
      }
      storeFiltered<order_type>(span, fg);
      ++span;
      ++Base::interpolator();
    } while (--len);
  }
};

}  // namespace Gui::Images
