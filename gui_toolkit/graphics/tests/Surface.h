// Test fixture: a small 32-bit surface with a Graphics2D attached.
#pragma once

#include "gui_toolkit/graphics/Graphics2D.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

// Channels stand in the byte order of the surface's memory, blue first, so {255, 0, 0, 255} is
// opaque blue. ColorRGBA takes red first.
struct Px {
  int b, g, r, a;
  bool operator==(const Px&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Px& p) {
  return os << "(b" << p.b << " g" << p.g << " r" << p.r << " a" << p.a << ")";
}

struct Surface {
  int w, h;
  std::vector<uint8_t> mem;
  Graphics2D g;

  Surface(int width, int height) : w(width), h(height), mem(size_t(width) * height * 4, 0) {
    // g draws through a raw pointer into mem, so mem must not be resized or replaced after this.
    // The stride is in bytes, 4 per pixel.
    g.attach(mem.data(), uint32_t(w), uint32_t(h), w * 4);
  }
  // There is no bounds check: x must lie in [0, w) and y in [0, h).
  uint8_t* at(int x, int y) { return mem.data() + (size_t(y) * w + x) * 4; }
  Px pixel(int x, int y) {
    const uint8_t* p = at(x, y);
    return {p[0], p[1], p[2], p[3]};
  }
  void set(int x, int y, Px v) {
    uint8_t* p = at(x, y);
    p[0] = uint8_t(v.b);
    p[1] = uint8_t(v.g);
    p[2] = uint8_t(v.r);
    p[3] = uint8_t(v.a);
  }
  void fillAll(Px v) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) set(x, y, v);
  }
  PixelBuffer buffer() { return PixelBuffer::make(mem.data(), uint32_t(w), uint32_t(h), w * 4); }
  // Fill the whole surface with an opaque colour through the path code.
  void paintRect(double x1, double y1, double x2, double y2, ColorRGBA c) {
    g.noLine();
    g.setFillColor(c);
    g.rectangle(x1, y1, x2, y2);
  }
};
