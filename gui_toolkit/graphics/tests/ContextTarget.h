// Test fixture: a surface lent to a draw context as a frame would lend its
// own, with probes for its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/graphics/Graphics2D.h"

namespace GuiTest {

using namespace Gui;

// Owns a zeroed pixel buffer, four bytes to a pixel, and lends it to a Graphics2D and a draw
// context, so that drawing through either can be read back from the same bytes.
struct Target {
  uint32_t w, h;
  std::vector<uint8_t> pixels;
  Graphics2D g;
  CDrawContext context;
  Target(uint32_t width, uint32_t height)
      : w(width), h(height), pixels(size_t(width) * height * 4, 0), context(nullptr, Surface(this), nullptr, nullptr) {}
  // Called while context is being initialised, so pixels and g must stay declared before it.
  static CDrawContext::FrameSurface Surface(Target* t) {
    t->g.attach(t->pixels.data(), t->w, t->h, int32_t(t->w * 4));
    return {ViewRect(0, 0, t->w, t->h), &t->g, nullptr, ViewPoint()};
  }
  // x and y must lie inside the surface; at width 40, pixel (2, 1) starts at byte 168.
  const uint8_t* at(int x, int y) const { return &pixels[size_t(y * int(w) + x) * 4]; }
  bool ink(int x, int y) const { return at(x, y)[3] != 0 || at(x, y)[0] || at(x, y)[1] || at(x, y)[2]; }
  // Counts inked rows, not their span: ink in rows 3 and 7 alone returns 2 with first 3 and last
  // 7. A blank surface returns 0 and leaves both at -1.
  int inkRows(int& first, int& last) const {
    int n = 0;
    first = -1;
    last = -1;
    for (int y = 0; y < int(h); ++y) {
      bool any = false;
      for (int x = 0; x < int(w); ++x) any |= ink(x, y);
      if (any) {
        if (first < 0) first = y;
        last = y;
        ++n;
      }
    }
    return n;
  }
};

}  // namespace GuiTest
