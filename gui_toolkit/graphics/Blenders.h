// Pixel blenders and the compositing operation table plugged into AGG's
// pixel-format templates.
//
// The surface holds 32-bit pixels in memory order blue, green, red, alpha.
// Every formula below is 8-bit integer arithmetic with the rounding fixed
// here, so that a pixel comes out the same whatever AGG release the pixel
// format templates come from (AGG's own blenders changed their rounding over
// the releases and its own table has only 24 operations). Unsigned wrap-around
// in the operations is deliberate: destinations drawn with plain alpha are not
// premultiplied, and such pixels give the same (odd but defined) values here
// as in the original 8-bit formulas.
//
// Thread contract: stateless, callable from any thread.
#pragma once

#include <agg_basics.h>
#include <agg_color_rgba.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace Gui::Blend {

using value_type = agg::int8u;

static_assert(std::endian::native == std::endian::little, "pixels are packed as little-endian words");

// Byte offsets of the channels inside one pixel.
enum : unsigned { kB = 0, kG = 1, kR = 2, kA = 3 };

// Number of compositing operations; blend mode kCompOpCount itself is plain
// alpha blending through PlainAlphaBlender.
constexpr int kCompOpCount = 28;

// One compositing operation: source already premultiplied, cover 0..255.
using CompOpFunc = void (*)(value_type* p, unsigned sr, unsigned sg, unsigned sb, unsigned sa, unsigned cover);

// The 28 operations in blend-mode order (0 clear ... 27 invert-rgb).
extern const CompOpFunc kCompOpTable[kCompOpCount];

// The types AGG's pixel formats ask of a blender: 8-bit BGRA.
struct BlenderTypes {
  using color_type = agg::rgba8;
  using order_type = agg::order_bgra;
  using value_type = agg::int8u;
  using calc_type = agg::int32u;

  static AGG_INLINE void setOpaque(value_type* p, unsigned r, unsigned g, unsigned b) {
    p[kR] = value_type(r);
    p[kG] = value_type(g);
    p[kB] = value_type(b);
    p[kA] = 255;
  }
};

inline CompOpFunc compOp(unsigned op) { return kCompOpTable[op < unsigned(kCompOpCount) ? op : 3u]; }

// Plain alpha blending of a non-premultiplied source colour (blend mode 28).
// The effective alpha is (alpha * (cover + 1)) >> 8; each colour channel moves
// towards the source by that alpha, the destination alpha is combined as
// alpha + da - alpha * da.
struct PlainAlphaBlender : BlenderTypes {
  static AGG_INLINE void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha,
                                   unsigned cover) {
    blend_pix(p, cr, cg, cb, (alpha * (cover + 1)) >> 8);
  }

  static AGG_INLINE void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha) {
    if (alpha == 255) {
      setOpaque(p, cr, cg, cb);
      return;
    }
    const calc_type r = p[kR];
    const calc_type g = p[kG];
    const calc_type b = p[kB];
    const calc_type a = p[kA];
    p[kR] = value_type(((cr - r) * alpha + (r << 8)) >> 8);
    p[kG] = value_type(((cg - g) * alpha + (g << 8)) >> 8);
    p[kB] = value_type(((cb - b) * alpha + (b << 8)) >> 8);
    p[kA] = value_type((alpha + a) - ((alpha * a + 255) >> 8));
  }

  // A colour as the 32-bit word of its pixel (little-endian memory order).
  static AGG_INLINE uint32_t packColor(unsigned r, unsigned g, unsigned b, unsigned a) {
    return uint32_t(b) << (8 * kB) | uint32_t(g) << (8 * kG) | uint32_t(r) << (8 * kR) | uint32_t(a) << (8 * kA);
  }

  // blend_pix of a packed colour with a cover, bit for bit: each channel
  // becomes (d (256 - alpha) + s alpha) >> 8, which never exceeds 16 bits,
  // so blue and red share one multiplication.
  static AGG_INLINE void blendPacked(value_type* p, uint32_t colour, unsigned cover) {
    static_assert(kB == 0 && kG == 1 && kR == 2 && kA == 3);
    const uint32_t sa = colour >> 24;
    if (sa == 0) return;
    const uint32_t alpha = (sa * (cover + 1)) >> 8;
    if (alpha == 255) {
      const uint32_t opaque = colour | 0xFF000000u;
      std::memcpy(p, &opaque, 4);
      return;
    }
    mixPacked(p, colour, alpha);
  }

  // blendPacked of an opaque packed colour (alpha 255), whose alpha with a
  // cover is the cover itself: (255 (cover + 1)) >> 8 == cover.
  static AGG_INLINE void blendOpaquePacked(value_type* p, uint32_t colour, unsigned cover) {
    if (cover == 255) {
      std::memcpy(p, &colour, 4);
      return;
    }
    mixPacked(p, colour, cover);
  }

 private:
  static AGG_INLINE void mixPacked(value_type* p, uint32_t colour, uint32_t alpha);
};

// The blend of one packed colour at one alpha below 255 (the colour's own
// alpha byte is not read), with the source side premultiplied once: for
// many pixels of the same colour. apply gives blend_pix's bits.
struct PlainAlphaMix {
  PlainAlphaMix(uint32_t colour, uint32_t alpha)
      : alpha_(alpha),
        keep_(256 - alpha),
        sourceRB_((colour & 0x00FF00FFu) * alpha),
        sourceG_(((colour >> 8) & 0xFFu) * alpha) {}

  AGG_INLINE void apply(value_type* p) const {
    uint32_t d;
    std::memcpy(&d, p, 4);
    d = mix(d);
    std::memcpy(p, &d, 4);
  }

  uint32_t alpha() const { return alpha_; }

  // The blend of a pixel's 32-bit word.
  AGG_INLINE uint32_t mix(uint32_t d) const {
    const uint32_t rb = (((d & 0x00FF00FFu) * keep_ + sourceRB_) >> 8) & 0x00FF00FFu;
    const uint32_t g = ((((d >> 8) & 0xFFu) * keep_ + sourceG_) >> 8) & 0xFFu;
    const uint32_t da = d >> 24;
    const uint32_t a = ((alpha_ + da) - ((alpha_ * da + 255) >> 8)) & 0xFFu;
    return rb | g << 8 | a << 24;
  }

 private:
  uint32_t alpha_;
  uint32_t keep_;
  uint32_t sourceRB_;
  uint32_t sourceG_;
};

AGG_INLINE void PlainAlphaBlender::mixPacked(value_type* p, uint32_t colour, uint32_t alpha) {
  PlainAlphaMix(colour, alpha).apply(p);
}

// Source-over of a premultiplied source (images).
struct PremultipliedBlender : BlenderTypes {
  static AGG_INLINE void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha,
                                   unsigned cover) {
    alpha = (alpha * (cover + 1)) >> 8;
    if (alpha == 255) {
      setOpaque(p, cr, cg, cb);
      return;
    }
    const calc_type s1a = 255 - alpha;
    const calc_type c = cover + 1;
    p[kR] = value_type((p[kR] * s1a + cr * c) >> 8);
    p[kG] = value_type((p[kG] * s1a + cg * c) >> 8);
    p[kB] = value_type((p[kB] * s1a + cb * c) >> 8);
    p[kA] = value_type(255 - ((s1a * (255 - p[kA])) >> 8));
  }

  static AGG_INLINE void blend_pix(value_type* p, unsigned cr, unsigned cg, unsigned cb, unsigned alpha) {
    const calc_type s1a = 255 - alpha;
    p[kR] = value_type(((p[kR] * s1a) >> 8) + cr);
    p[kG] = value_type(((p[kG] * s1a) >> 8) + cg);
    p[kB] = value_type(((p[kB] * s1a) >> 8) + cb);
    p[kA] = value_type(255 - ((s1a * (255 - p[kA])) >> 8));
  }

  // The blend above of source pixel s over pixel d as 32-bit words (alpha
  // in the top byte): blue and red share one multiplication, and each
  // channel's sum wraps within its byte as the byte-wise one does.
  static AGG_INLINE uint32_t blendWord(uint32_t d, uint32_t s) {
    static_assert(kA == 3, "alpha in the word's top byte");
    const uint32_t keep = 255 - (s >> 24);
    const uint32_t rb = ((((d & 0x00FF00FFu) * keep) >> 8 & 0x00FF00FFu) + (s & 0x00FF00FFu)) & 0x00FF00FFu;
    const uint32_t g = ((((d >> 8) & 0xFFu) * keep >> 8) + ((s >> 8) & 0xFFu)) & 0xFFu;
    const uint32_t da = 255 - ((keep * (255 - (d >> 24))) >> 8);
    return rb | g << 8 | (da & 0xFFu) << 24;
  }
};

// Compositing with a plain source colour: each colour channel is first
// premultiplied as (c * a + 255) >> 8.
struct CompOpAdaptor : BlenderTypes {
  static AGG_INLINE void blend_pix(unsigned op, value_type* p, unsigned r, unsigned g, unsigned b, unsigned a,
                                   unsigned cover) {
    compOp(op)(p, (r * a + 255) >> 8, (g * a + 255) >> 8, (b * a + 255) >> 8, a, cover);
  }
};

// Compositing with a source that is premultiplied already (images).
struct CompOpAdaptorPremultiplied : BlenderTypes {
  static AGG_INLINE void blend_pix(unsigned op, value_type* p, unsigned r, unsigned g, unsigned b, unsigned a,
                                   unsigned cover) {
    compOp(op)(p, r, g, b, a, cover);
  }
};

}  // namespace Gui::Blend
