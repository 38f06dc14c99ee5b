// Drawing throughput of Graphics2D on an editor-sized 32-bit surface.
// "MP/s" counters are megapixels written per second; the full scene reports
// its time per frame (the editor must stay far below 8 ms on one core).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gui_toolkit/graphics/ColumnSpans.h"
#include "gui_toolkit/graphics/Graphics2D.h"
#include "gui_toolkit/graphics/OSBitmap.h"

namespace {

constexpr int kW = 1100;
constexpr int kH = 730;

struct Editor {
  Editor() {
    bitmap.create(kW, kH);
    g.attach(bitmap.getPixels(), kW, kH, -int(bitmap.getStride()));
  }
  Gui::CPlatformBitmap bitmap;
  Graphics2D g;
};

void Megapixels(benchmark::State& state, double pixelsPerIteration) {
  state.counters["MP/s"] =
      benchmark::Counter(pixelsPerIteration * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_SolidFill(benchmark::State& state) {
  Editor e;
  e.g.noLine();
  e.g.setFillColor(ColorRGBA(40, 90, 200, int(state.range(0))));
  for (auto _ : state) {
    e.g.rectangle(0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  Megapixels(state, double(kW) * kH);
}
BENCHMARK(BM_SolidFill)->Arg(255)->Arg(128);

// Hairline outlines as the waterfall strokes them: 80 closed jagged
// polylines of 160 points each way, 0.5 px wide, alpha 135, drawn as thin
// bands (hairline strokes and column coverage on). The argument is how far
// a point may jump from its neighbour, in pixels (small: mostly shallow
// segments; large: mostly steep ones).
void BM_HairlineBands(benchmark::State& state) {
  Editor e;
  e.g.setFillColor(ColorRGBA(20, 24, 30, 255));
  e.g.noLine();
  e.g.rectangle(0, 0, kW, kH);
  e.g.setHairlineStrokes(true);
  e.g.setColumnCoverage(true);
  e.g.setLineWidth(0.5);
  e.g.setLineColor(ColorRGBA(0, 0, 0, 135));
  const double jump = double(state.range(0));
  std::vector<double> heights(81 * 160);
  uint32_t noise = 7;
  for (double& h : heights) {
    noise = noise * 1664525u + 1013904223u;
    h = jump * (double(noise >> 8) / double(1u << 24) - 0.5);
  }
  auto point = [&](int row, int c, double& x, double& y) {
    x = 20.0 + 4.3 * c + 3.1 * row;
    y = 150.0 + 5.2 * row + heights[size_t(row * 160 + c)] + 40.0 * std::sin(0.07 * c);
  };
  int64_t segments = 0;
  for (auto _ : state) {
    for (int row = 0; row < 80; ++row) {
      e.g.resetPath();
      double x, y;
      point(row, 0, x, y);
      e.g.moveTo(x, y);
      for (int c = 1; c < 160; ++c) point(row, c, x, y), e.g.lineTo(x, y);
      for (int c = 159; c >= 0; --c) point(row + 1, c, x, y), e.g.lineTo(x, y);
      e.g.closePolygon();
      e.g.drawPath(kPathStroke);
      segments += 320;
    }
    benchmark::ClobberMemory();
  }
  state.counters["segments/s"] = benchmark::Counter(double(segments), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HairlineBands)->Arg(2)->Arg(24)->Unit(benchmark::kMillisecond);

// A scope envelope: the band between 843 columns of jagged maxima and
// minima over 160 rows, filled with a three-colour vertical gradient
// (translucent in the middle), outlined 0.4 px wide. Argument: 0 the
// scanline rasteriser, 1 column coverage (the fill by the column span
// renderer, the exact outline by the column rasteriser), 2 column coverage
// with the outline as thin bands.
void BM_Envelope(benchmark::State& state) {
  Editor e;
  const int mode = int(state.range(0));
  e.g.setColumnCoverage(mode > 0);
  e.g.setHairlineStrokes(mode > 1);
  e.g.setEvenOddFill(true);
  std::vector<double> top(843), bottom(843);
  uint32_t noise = 3;
  for (int i = 0; i < 843; ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double v = 0.5 * std::sin(i * 0.21) + 0.35 * (double(noise >> 8) / double(1u << 24) - 0.5);
    top[size_t(i)] = std::trunc(200 - 80 * (v + 0.3)) + 0.5;
    bottom[size_t(i)] = std::trunc(200 - 80 * (v - 0.3)) + 0.5;
  }
  for (auto _ : state) {
    e.g.resetPath();
    e.g.moveTo(100, top[0]);
    for (int i = 0; i < 843; ++i) e.g.lineTo(100 + i, top[size_t(i)]);
    for (int i = 842; i >= 0; --i) e.g.lineTo(100 + i, bottom[size_t(i)]);
    e.g.closePolygon();
    e.g.setLineWidth(0.4);
    e.g.setLineColor(ColorRGBA(150, 160, 220, 255));
    e.g.fillLinearGradient3(100, 120, 100, 280, ColorRGBA(150, 160, 220, 255), ColorRGBA(150, 160, 220, 30),
                            ColorRGBA(150, 160, 220, 255));
    e.g.drawPath(kPathFillAndStroke);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Envelope)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A waterfall of 80 rows of 160 points, the ribbons between them filled
// with a slanted gradient and outlined as thin bands, nearer rows lower and
// to the left. Argument: 0 each ribbon drawn whole, 1 each only above the
// horizon of the ones in front (FloatingHorizon).
void BM_SurfacePlot(benchmark::State& state) {
  Editor e;
  e.g.setColumnCoverage(true);
  e.g.setHairlineStrokes(true);
  e.g.setEvenOddFill(true);
  const bool hide = state.range(0) == 1;
  std::vector<double> levels(81 * 160);
  uint32_t noise = 11;
  for (size_t i = 0; i < levels.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const double r = double(noise >> 8) / double(1u << 24);
    levels[i] = 60.0 * r * r * r + 20.0 * std::sin(0.05 * double(i % 160));
  }
  auto point = [&](int row, int c, double& x, double& y) {
    const double s = 1.0 - row / 79.0;
    x = 150.0 + 2.6 * c + 250.0 * s;
    y = 420.0 - levels[size_t(row * 160 + c)] + 0.6 * c - 150.0 * s;
  };
  std::vector<double> outlines(80 * 2 * 324);
  std::vector<int> sizes(80);
  for (int row = 0; row < 80; ++row) {
    double* o = &outlines[size_t(row) * 2 * 324];
    int n = 0;
    auto add = [&](double x, double y) { o[2 * n] = x, o[2 * n + 1] = y, ++n; };
    double x, y;
    for (int c = 0; c < 160; ++c) point(row, c, x, y), add(x, y);
    for (int c = 159; c >= 0; --c) point(row + 1, c, x, y), add(x, y);
    sizes[size_t(row)] = n;
  }
  FloatingHorizon horizon;
  std::vector<int32_t> hidden(80 * kW);
  std::vector<double> upper, lower;
  for (auto _ : state) {
    if (hide) {
      horizon.begin(0, kW);
      for (int row = 79; row >= 0; --row) {
        std::copy(horizon.rows(), horizon.rows() + kW, &hidden[size_t(row) * kW]);
        if (ColumnSpanRenderer::splitMonotone(&outlines[size_t(row) * 2 * 324], sizes[size_t(row)], upper, lower))
          horizon.add({upper.data(), int(upper.size() / 2)});
      }
    }
    for (int row = 0; row < 80; ++row) {
      if (hide) e.g.setHiddenRows(&hidden[size_t(row) * kW], 0, kW);
      const double* o = &outlines[size_t(row) * 2 * 324];
      e.g.resetPath();
      e.g.moveTo(o[0], o[1]);
      for (int i = 1; i < sizes[size_t(row)]; ++i) e.g.lineTo(o[2 * i], o[2 * i + 1]);
      e.g.closePolygon();
      e.g.setLineWidth(0.5);
      e.g.setLineColor(ColorRGBA(0, 0, 0, 135));
      e.g.fillLinearGradient3(150, 450, 600, 250, ColorRGBA(250, 180, 20, 255), ColorRGBA(240, 40, 30, 255),
                              ColorRGBA(180, 180, 220, 255));
      e.g.drawPath(kPathFillAndStroke);
    }
    e.g.clearHiddenRows();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SurfacePlot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GradientFill(benchmark::State& state) {
  Editor e;
  e.g.noLine();
  for (auto _ : state) {
    e.g.fillLinearGradient(0, 0, 0, kH, ColorRGBA(255, 200, 0, 220), ColorRGBA(0, 60, 255, 40), 1.0);
    e.g.rectangle(0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  Megapixels(state, double(kW) * kH);
}
BENCHMARK(BM_GradientFill);

void BM_ImageBlend(benchmark::State& state) {
  Editor e;
  Gui::CPlatformBitmap image;
  image.create(kW, kH);
  uint8_t* p = image.getPixels();
  for (uint32_t i = 0; i < image.getByteSize(); i += 4) {
    const uint8_t a = uint8_t((i / 4) % 256);
    p[i] = p[i + 1] = p[i + 2] = uint8_t(a / 2);
    p[i + 3] = a;
  }
  const PixelBuffer src = image.topDownBuffer();
  for (auto _ : state) {
    e.g.blendImage(src, 0, 0, kW - 1, kH - 1, 0, 0, uint32_t(state.range(0)));
    benchmark::ClobberMemory();
  }
  Megapixels(state, double(kW) * kH);
}
BENCHMARK(BM_ImageBlend)->Arg(255)->Arg(128);

void BM_ImageScaled(benchmark::State& state) {
  Editor e;
  Gui::CPlatformBitmap image;
  image.create(550, 365);
  const PixelBuffer src = image.topDownBuffer();
  e.g.setImageBlendColor(ColorRGBA(255, 255, 255, 255));
  e.g.setImageFilter(kImageFilterBilinear);
  e.g.setImageResample(kResampleAlways);
  for (auto _ : state) {
    e.g.transformImage(src, 0, 0, 550, 365, 0, 0, kW, kH);
    benchmark::ClobberMemory();
  }
  Megapixels(state, double(kW) * kH);
}
BENCHMARK(BM_ImageScaled);

void BM_BlendPixel(benchmark::State& state) {
  Editor e;
  std::vector<double> xs(65536), ys(65536);
  for (size_t i = 0; i < xs.size(); ++i) {
    xs[i] = 550 + 300 * std::sin(i * 0.013);
    ys[i] = 365 + 300 * std::cos(i * 0.0171);
  }
  e.g.setBlendMode(kBlendAdd);  // ignored by single pixels, as the goniometer sets it
  for (auto _ : state) {
    for (size_t i = 0; i < xs.size(); ++i) e.g.blendPixel(xs[i], ys[i], ColorRGBA(120, 255, 140, 80));
    benchmark::ClobberMemory();
  }
  Megapixels(state, double(xs.size()));
}
BENCHMARK(BM_BlendPixel);

// The editor surface copied to the window's pixel memory, unscaled, as the
// window layer does once per painted frame.
void BM_WindowCopy(benchmark::State& state) {
  Editor e;
  std::vector<uint8_t> window(size_t(kW) * kH * 4);
  PixelBuffer out = PixelBuffer::make(window.data(), kW, kH, kW * 4);
  const ViewRect whole(0, 0, kW, kH);
  for (auto _ : state) {
    e.bitmap.draw(&out, &whole, &whole);
    benchmark::ClobberMemory();
  }
  Megapixels(state, double(kW) * kH);
}
BENCHMARK(BM_WindowCopy);

// The analyser's heaviest frame: background, a gradient-filled spectrum
// curve, three additive envelope layers and the grid.
void BM_AnalyserScene(benchmark::State& state) {
  Editor e;
  Gui::CPlatformBitmap background;
  background.create(kW, kH);
  uint8_t* px = background.getPixels();
  for (uint32_t i = 0; i < background.getByteSize(); i += 4) {  // opaque, like the editor's artwork
    px[i] = 30;
    px[i + 1] = 24;
    px[i + 2] = uint8_t(i % 199);
    px[i + 3] = 255;
  }
  const PixelBuffer bg = background.topDownBuffer();
  std::vector<double> curve(kW + 1);
  for (int x = 0; x <= kW; ++x) curve[x] = 420 - 250 * std::exp(-x / 500.0) * (0.6 + 0.4 * std::sin(x * 0.05));
  Graphics2D& g = e.g;
  for (auto _ : state) {
    g.blendImage(bg, 0, 0, kW - 1, kH - 1, 0, 0, 255);

    g.fillLinearGradient(0, 150, 0, 700, ColorRGBA(255, 190, 40, 230), ColorRGBA(40, 60, 255, 30), 1.0);
    g.noLine();
    g.resetPath();
    g.moveTo(0, 700);
    for (int x = 0; x <= kW; ++x) g.lineTo(x, curve[x]);
    g.lineTo(kW, 700);
    g.closePolygon();
    g.drawPath(kPathFill);

    g.setBlendMode(kBlendAdd);
    g.noFill();
    g.setLineWidth(1.0);
    for (int layer = 0; layer < 3; ++layer) {
      g.setLineColor(ColorRGBA(80, 160, 255, 90));
      g.resetPath();
      for (int x = 0; x <= kW; ++x) {
        const double y = curve[x] + 30 * (layer + 1) * std::sin(x * 0.02 + layer);
        if (x == 0)
          g.moveTo(x, y);
        else
          g.lineTo(x, y);
      }
      g.drawPath(kPathStroke);
    }
    g.setBlendMode(kBlendAlpha);

    g.setLineColor(ColorRGBA(255, 255, 255, 40));
    for (int x = 50; x < kW; x += 50) g.line(x + 0.5, 0, x + 0.5, kH);
    for (int y = 50; y < kH; y += 50) g.line(0, y + 0.5, kW, y + 0.5);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AnalyserScene)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(20)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p95", [](const std::vector<double>& v) {
      std::vector<double> s(v);
      std::sort(s.begin(), s.end());
      return s[std::min(s.size() - 1, size_t(double(s.size()) * 0.95))];
    });

}  // namespace
