// Render passes of an editor-sized frame (1100 x 730) with a few dozen views:
// the whole frame, a handful of dirty rectangles, and the cost of a dirty
// mark from another thread while render passes run.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/views/Frame.h"

namespace {

using Gui::CDrawContext;
using Gui::CFrame;
using Gui::CView;
using Gui::CViewContainer;

constexpr int kW = 1100;
constexpr int kH = 730;

// A display-like view: filled panel, a frame and a few lines.
class PanelView : public CView {
 public:
  PanelView(const ViewRect& r, ColorRGBA c) : CView(r), colour_(c) {}
  void draw(CDrawContext* context) override {
    const ViewRect& r = getViewSize();
    context->setFillColor(colour_);
    context->setFrameColor(ColorRGBA(220, 220, 220, 255));
    context->drawRect(r, kShapeFillAndStroke);
    context->setFrameColor(ColorRGBA(255, 200, 0, 255));
    for (int i = 1; i < 4; ++i) {
      const double y = r.top + (r.bottom - r.top) * i / 4;
      context->drawLine(r.left + 4, y, r.right - 4, y);
    }
    setDirty(false);
  }

 private:
  ColorRGBA colour_;
};

// Four pages side by side of 3 x 4 panels each, plus a row of meters: 52
// views in 5 containers.
struct Editor {
  Editor() {
    frame = new CFrame(ViewRect(0, 0, kW, kH), nullptr, nullptr);
    for (int page = 0; page < 4; ++page) {
      auto* container = new CViewContainer(ViewRect(page * 260 + 10, 10, page * 260 + 260, 610));
      container->setBackgroundColor(ColorRGBA(20, 20, 30 + page * 20, 255));
      for (int i = 0; i < 12; ++i) {
        auto* v = new PanelView(ViewRect((i % 3) * 80 + 5, (i / 3) * 145 + 5, (i % 3) * 80 + 80, (i / 3) * 145 + 145),
                                ColorRGBA(uint8_t(40 + i * 15), 80, 120, 255));
        container->addView(v);
        views.push_back(v);
      }
      frame->addView(container);
    }
    for (int i = 0; i < 4; ++i) {
      auto* meter = new PanelView(ViewRect(1060, 10 + i * 150, 1090, 150 + i * 150), ColorRGBA(0, 160, 60, 255));
      frame->addView(meter);
      views.push_back(meter);
    }
    frame->renderWithNewContext();
  }
  ~Editor() {
    frame->removeAll(true);
    frame->release();
  }
  CFrame* frame;
  std::vector<CView*> views;
};

void BM_RenderWholeFrame(benchmark::State& state) {
  Editor e;
  for (auto _ : state) {
    e.frame->setDirty(true);
    e.frame->renderWithNewContext();
  }
  state.counters["views"] = double(e.views.size());
}
BENCHMARK(BM_RenderWholeFrame)->Unit(benchmark::kMicrosecond);

void BM_RenderDirtyRects(benchmark::State& state) {
  Editor e;
  const int64_t n = state.range(0);
  for (auto _ : state) {
    for (int64_t i = 0; i < n; ++i) e.views[size_t(i * 7) % e.views.size()]->setDirty(true);
    e.frame->renderWithNewContext();
  }
  state.counters["rects"] = double(n);
}
BENCHMARK(BM_RenderDirtyRects)->Arg(1)->Arg(5)->Arg(10)->Unit(benchmark::kMicrosecond);

// A pass with nothing to draw: the fixed cost of making the draw context.
void BM_RenderNothing(benchmark::State& state) {
  Editor e;
  for (auto _ : state) e.frame->renderWithNewContext();
}
BENCHMARK(BM_RenderNothing)->Unit(benchmark::kMicrosecond);

// Uncontended, with range(0) small rectangles listed before: the first
// call appends (1, 2, 3, 4), every later one scans the whole list and finds
// it listed. 0 is the lock alone.
void BM_AddDirtyRect(benchmark::State& state) {
  Editor e;
  const int64_t listed = state.range(0);
  for (int64_t i = 0; i < listed; ++i) e.frame->addDirtyRect(ViewRect(double(i), 0, double(i) + 0.5, 1));
  for (auto _ : state) e.frame->addDirtyRect(ViewRect(1, 2, 3, 4));
}
BENCHMARK(BM_AddDirtyRect)->Arg(0)->Arg(32)->Arg(62);

// A view's setDirty (visible rectangle through two containers, then the
// list) from this thread while another thread renders continuously.
void BM_SetDirtyDuringRenderPasses(benchmark::State& state) {
  Editor e;
  std::atomic<bool> stop{false};
  std::atomic<int64_t> passes{0};
  std::thread renderer([&] {
    while (!stop.load(std::memory_order_relaxed)) {
      e.frame->setDirty(true);  // whole-frame passes: the longest drawing
      e.frame->renderWithNewContext();
      passes.fetch_add(1, std::memory_order_relaxed);
    }
  });
  while (passes.load() == 0) std::this_thread::yield();
  size_t i = 0;
  for (auto _ : state) e.views[i++ % e.views.size()]->setDirty(true);
  stop = true;
  renderer.join();
  state.counters["passes"] = double(passes.load());
}
BENCHMARK(BM_SetDirtyDuringRenderPasses)->UseRealTime();

}  // namespace
