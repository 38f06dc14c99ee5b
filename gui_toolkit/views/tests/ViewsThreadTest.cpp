// Cross-thread paths of the view tree: dirty marks from other threads while
// render passes run, and the try-locks of the editor's idle and the timer
// tick. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "gui_toolkit/views/NullPlatformFrame.h"
#include "testing/ViewFixtures.h"
#include "plugin_framework/IdleList.h"

namespace {

using Gui::CFrame;
using Gui::CViewContainer;
using ZovTest::CRecordingView;

using Clock = std::chrono::steady_clock;

// Spins until flag is set or the time is up; answers whether it was set.
bool WaitFor(const std::atomic<bool>& flag, std::chrono::milliseconds limit = std::chrono::milliseconds(5000)) {
  const auto end = Clock::now() + limit;
  while (!flag.load()) {
    if (Clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST(ViewsThreads, DirtyMarksFromSeveralThreadsDuringRenderPassesAreAllDrawn) {
  auto* frame = new CFrame(ViewRect(0, 0, 400, 300), nullptr, nullptr);
  // Two pages of 4 x 5 views each, so marks travel through nested containers.
  std::vector<CRecordingView*> views;
  for (int page = 0; page < 2; ++page) {
    auto* container = new CViewContainer(ViewRect(page * 200, 0, page * 200 + 200, 300));
    for (int i = 0; i < 20; ++i) {
      auto* v = new CRecordingView(ViewRect((i % 4) * 50, (i / 4) * 60, (i % 4) * 50 + 45, (i / 4) * 60 + 55), "v");
      v->fill = ColorRGBA(uint8_t(i * 10), 100, 200, 255);
      container->addView(v);
      views.push_back(v);
    }
    frame->addView(container);
  }
  frame->idle();

  for (CRecordingView* v : views) v->drawCount = 0;

  constexpr int kThreads = 4;
  constexpr int kMarksPerThread = 4000;
  std::atomic<int> running{kThreads};
  std::vector<std::thread> markers;
  for (int t = 0; t < kThreads; ++t)
    markers.emplace_back([&, t] {
      std::minstd_rand random(uint32_t(t + 1));
      for (int i = 0; i < kMarksPerThread; ++i) views[random() % views.size()]->setDirty(true);
      // Every view once more at the end.
      for (size_t i = size_t(t); i < views.size(); i += kThreads) views[i]->setDirty(true);
      --running;
    });
  int passes = 0;
  while (running.load() > 0) {
    frame->idle();
    ++passes;
  }
  for (std::thread& m : markers) m.join();

  frame->idle();  // one pass takes everything that is left
  EXPECT_EQ(frame->getDirtyRectCount(), 0);
  EXPECT_FALSE(frame->isFrameDirtyFlagSet());
  std::vector<int32_t> drawn;
  for (size_t i = 0; i < views.size(); ++i) {
    EXPECT_GE(views[i]->drawCount.load(), 1) << "view " << i;
    EXPECT_FALSE(views[i]->isDirty()) << "a mark of view " << i << " was lost";
    drawn.push_back(views[i]->drawCount.load());
  }
  frame->idle();
  for (size_t i = 0; i < views.size(); ++i)
    EXPECT_EQ(views[i]->drawCount.load(), drawn[i]) << "nothing is left for a further pass";
  EXPECT_GT(passes, 0);
  frame->removeAll(true);
  frame->release();
}

TEST(ViewsThreads, ADirtyMarkReturnsWhileARenderPassIsDrawing) {
  auto* frame = new CFrame(ViewRect(0, 0, 100, 50), nullptr, nullptr);
  auto* slow = new CRecordingView(ViewRect(0, 0, 40, 40), "slow");
  auto* other = new CRecordingView(ViewRect(50, 0, 90, 40), "other");
  frame->addView(slow);
  frame->addView(other);
  frame->idle();

  std::atomic<bool> drawing{false}, marked{false}, markedInTime{false};
  slow->onDraw = [&](CRecordingView&) {
    drawing = true;
    markedInTime = WaitFor(marked);  // the pass is held here until the mark is back
  };
  std::thread marker([&] {
    WaitFor(drawing);
    other->setDirty(true);
    frame->addDirtyRect(ViewRect(1, 2, 3, 4));
    marked = true;
  });
  slow->setDirty(true);
  frame->idle();
  marker.join();
  slow->onDraw = nullptr;
  EXPECT_TRUE(markedInTime.load()) << "a dirty mark waited for the render pass";
  // Both marks wait for the next pass.
  EXPECT_EQ(frame->getDirtyRectCount(), 2);
  other->drawCount = 0;
  frame->idle();
  EXPECT_EQ(other->drawCount.load(), 1);
  frame->removeAll(true);
  frame->release();
}

// The editor's idle only tries its lock: a pass while another thread holds
// it is skipped, the next one draws.
TEST(ViewsThreads, EditorIdleSkipsThePassWhileAnotherThreadHoldsTheLock) {
  struct Editor : Gui::EditorBase {
    using EditorBase::EditorBase;
    using EditorBase::editorLock;
    void createViews(CFrame* frame) override {
      view = new CRecordingView(ViewRect(0, 0, 20, 20), "V");
      frame->addView(view);
    }
    void onIdle() override { ++idles; }
    CRecordingView* view = nullptr;
    int idles = 0;
  };
  ZovTest::CFakePlugin plugin;
  Editor editor(&plugin);
  editor.setSize(40, 40);
  editor.open(nullptr);
  editor.getFrame()->presentPacer().setInterval(0);  // every tick presents
  const int idlesAfterOpen = editor.idles;
  editor.view->setDirty(true);

  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    editor.editorLock().enter();
    held = true;
    WaitFor(release);
    editor.editorLock().leave();
  });
  ASSERT_TRUE(WaitFor(held));
  editor.idle();
  EXPECT_EQ(editor.idles, idlesAfterOpen);
  EXPECT_EQ(editor.view->drawCount.load(), 1);
  release = true;
  holder.join();

  editor.idle();
  EXPECT_EQ(editor.idles, idlesAfterOpen + 1);
  EXPECT_EQ(editor.view->drawCount.load(), 2);
  editor.close();
  Framework::IdleList::instance().onTimer();
}

// A parameter change reported on a host thread waits for a running idle
// pass, never overlaps it, and reaches every bound control.
TEST(ViewsThreads, ParameterFanOutFromAHostThreadDuringIdlePasses) {
  struct Bound : CRecordingView {
    Bound() : CRecordingView(ViewRect(0, 0, 10, 10), "bound") {}
    void onParameterChanged(Framework::IPluginParameter*) override {
      ++changes;
      setDirty(true);
    }
    std::atomic<int> changes{0};
  };
  struct Editor : Gui::EditorBase {
    using EditorBase::EditorBase;
    void createViews(CFrame* frame) override {
      control = new Bound();
      frame->addView(control);
      registerControl(control, &parameter);
    }
    ZovTest::CFakeParameter parameter{4};
    Bound* control = nullptr;
  };
  ZovTest::CFakePlugin plugin;
  Editor editor(&plugin);
  editor.setSize(20, 20);
  editor.open(nullptr);
  editor.getFrame()->presentPacer().setInterval(0);  // every tick presents
  std::atomic<bool> done{false};
  std::thread host([&] {
    for (int i = 0; i < 2000; ++i) editor.parameterChanged(&editor.parameter, nullptr);
    done = true;
  });
  while (!done) editor.idle();
  host.join();
  EXPECT_EQ(editor.control->changes.load(), 2000);
  editor.idle();
  EXPECT_FALSE(editor.control->isDirty());
  editor.close();
  Framework::IdleList::instance().onTimer();
}

struct Recorder : Gui::CTimerObject {
  void onTimer(uint32_t elapsed) override {
    calls.push_back(elapsed);
    if (then) then(*this);
  }
  std::vector<uint32_t> calls;
  std::function<void(Recorder&)> then;
};

TEST(ViewsThreads, ATimerTickThatFindsTheLockHeldIsDropped) {
  ZovTest::CManualClock clock;
  ZovTest::CManualTimerSource source;
  Gui::TimerService service(&source, &clock);
  Recorder listed, blocker;
  service.registerTimer(&listed, 25, false);
  std::atomic<bool> inside{false}, release{false};
  // callNow runs onTimer under the service lock: hold it there.
  blocker.then = [&](Recorder&) {
    inside = true;
    WaitFor(release);
  };
  std::thread holder([&] { service.registerTimer(&blocker, 25, true); });
  ASSERT_TRUE(WaitFor(inside));
  clock.advance(25);
  service.onTick();
  EXPECT_TRUE(listed.calls.empty());
  release = true;
  holder.join();
  blocker.then = nullptr;
  clock.advance(25);
  service.onTick();
  ASSERT_EQ(listed.calls.size(), 1u);
  EXPECT_EQ(listed.calls[0], 50u) << "the next call gets the full elapsed time";
}

}  // namespace
