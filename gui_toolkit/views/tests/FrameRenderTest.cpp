// Render passes of the frame: dirty-list rules, what a pass draws, where it
// draws, and what it tells the window.
#include <gtest/gtest.h>

#include <string>

#include "gui_toolkit/views/NullPlatformFrame.h"
#include "testing/ViewFixtures.h"

#ifndef ZOV_VIEWS_OUTPUT_DIR
// The build can name another directory for the saved pictures; otherwise they land in the working
// directory of the test run.
#define ZOV_VIEWS_OUTPUT_DIR "."
#endif

namespace {

using Gui::CFrame;
using Gui::CNullPlatformFrame;
using Gui::CViewContainer;
using ZovTest::CRecordingView;
using ZovTest::EventLog;
using ZovTest::FramePixel;
using ZovTest::OpaqueBgra;

// Written over the whole bitmap before a pass, so that a pixel still holding this value afterwards
// was not drawn by it.
constexpr uint32_t kSentinel = 0x12345678u;

// Each test gets a fresh 120 by 80 frame that starts out dirty, so most tests call settle before
// they measure anything. The pacing tests build on this fixture too.
struct RenderFixture : ::testing::Test {
  void SetUp() override { frame = new CFrame(ViewRect(0, 0, 120, 80), nullptr, nullptr); }
  void TearDown() override {
    frame->removeAll(true);
    frame->release();
  }
  CNullPlatformFrame* platform() { return static_cast<CNullPlatformFrame*>(frame->getPlatformFrame()); }
  CRecordingView* addView(const ViewRect& r, const char* name, ColorRGBA fill = ColorRGBA()) {
    auto* v = new CRecordingView(r, name, &log);
    v->fill = fill;
    frame->addView(v);
    return v;
  }
  // First pass (whole frame), then a clean slate.
  void settle() {
    // The pass has to run before the records are cleared. The other way round, the first
    // whole-frame draw would show up in the counts and logs of the test proper.
    frame->idle();
    platform()->clearRecords();
    log.clear();
  }
  std::vector<ViewRect> dirtyRects() {
    std::vector<ViewRect> out;
    for (int32_t i = 0; i < frame->getDirtyRectCount(); ++i) out.push_back(frame->getDirtyRect(i));
    return out;
  }
  CFrame* frame = nullptr;
  EventLog log;
};

// The rows build on one another: the list is not emptied between them, and each rectangle is
// tested against all those listed before. A larger rectangle does not push out the smaller ones it
// covers, so after "enclosing" the earlier entries are still expected, in the order they were
// added.
TEST_F(RenderFixture, DirtyListKeepsRectanglesUnmergedAndDropsEnclosedOnes) {
  settle();
  struct Case {
    const char* name;
    ViewRect added;
    bool listed;
  };
  const ViewRect first(10, 10, 50, 50);
  const Case cases[] = {
      {"equal", first, false},
      {"inside", ViewRect(20, 20, 30, 30), false},
      {"sharing the edges", ViewRect(10, 10, 50, 20), false},
      // One row or column past a listed rectangle is not inside it: that row
      // or column would never be redrawn.
      {"one row taller below", ViewRect(10, 10, 50, 51), true},
      {"one row taller above", ViewRect(10, 9, 50, 50), true},
      {"one column wider right", ViewRect(10, 10, 51, 50), true},
      {"one column wider left", ViewRect(9, 10, 50, 50), true},
      {"overlapping", ViewRect(40, 40, 60, 60), true},
      {"enclosing", ViewRect(0, 0, 100, 70), true},
      {"empty", ViewRect(5, 5, 5, 9), false},  // inside the enclosing one
      {"inverted outside", ViewRect(110, 75, 105, 70), true},
  };
  frame->addDirtyRect(first);
  std::vector<ViewRect> expected{first};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frame->addDirtyRect(c.added);
    if (c.listed) expected.push_back(c.added);
    auto rects = dirtyRects();
    ASSERT_EQ(rects.size(), expected.size());
    for (size_t i = 0; i < rects.size(); ++i) EXPECT_TRUE(rects[i] == expected[i]) << i;
  }
}

TEST_F(RenderFixture, FullListTurnsIntoOneWholeFrameDraw) {
  CRecordingView* view = addView(ViewRect(0, 0, 120, 80), "A");
  settle();
  // Sixty-four columns one pixel wide, none inside another, fill the list exactly. The next call
  // sets the whole-frame flag although 0,0,1,1 is already listed, so fullness is decided before
  // the test for enclosed rectangles. The list itself stays at 64 until the pass empties it.
  for (int i = 0; i < 64; ++i) frame->addDirtyRect(ViewRect(i, 0, i + 1, 1));
  EXPECT_EQ(frame->getDirtyRectCount(), 64);
  EXPECT_FALSE(frame->isFrameDirtyFlagSet());
  frame->addDirtyRect(ViewRect(0, 0, 1, 1));  // even one already listed
  EXPECT_TRUE(frame->isFrameDirtyFlagSet());
  EXPECT_EQ(frame->getDirtyRectCount(), 64);

  view->drawCount = 0;
  frame->idle();
  EXPECT_EQ(view->drawCount.load(), 1);
  EXPECT_EQ(frame->getDirtyRectCount(), 0);
  EXPECT_FALSE(frame->isFrameDirtyFlagSet());
  ASSERT_EQ(platform()->invalidations().size(), 1u);
  EXPECT_TRUE(platform()->invalidations()[0] == ViewRect(0, 0, 120, 80));
}

TEST_F(RenderFixture, WhatAPassDrawsAndInvalidates) {
  // The window gets what was drawn, inside the frame, overlapping
  // rectangles joined; nothing drawn, nothing invalidated.
  struct Case {
    const char* name;
    std::vector<ViewRect> rects;
    std::vector<std::string> draws;
    std::vector<ViewRect> invalidated;
  };
  // Each listed rectangle is drawn on its own, and joining applies to what the window is told. In
  // "two overlapping" the first rectangle touches B alone and the second both views, hence B, A,
  // B. In "a third joining two" 8,6,62,8 grows with the first to 5,5,62,10, which then meets the
  // second and becomes 5,5,70,10. Between the views no view draws, but the frame's own area was
  // repainted, so the window still hears of it.
  const Case cases[] = {
      {"nothing listed", {}, {}, {}},
      {"empty rectangle", {ViewRect(20, 20, 20, 40)}, {}, {}},
      {"inverted rectangle", {ViewRect(30, 30, 10, 10)}, {}, {}},
      {"one view", {ViewRect(5, 5, 10, 10)}, {"draw A"}, {ViewRect(5, 5, 10, 10)}},
      {"two overlapping, in order",
       {ViewRect(50, 5, 70, 20), ViewRect(5, 5, 60, 10)},
       {"draw B", "draw A", "draw B"},
       {ViewRect(5, 5, 70, 20)}},
      {"two apart",
       {ViewRect(5, 5, 10, 10), ViewRect(60, 30, 70, 35)},
       {"draw A", "draw B"},
       {ViewRect(5, 5, 10, 10), ViewRect(60, 30, 70, 35)}},
      {"a third joining two",
       {ViewRect(5, 5, 10, 10), ViewRect(60, 5, 70, 10), ViewRect(8, 6, 62, 8)},
       {"draw A", "draw B", "draw A", "draw B"},
       {ViewRect(5, 5, 70, 10)}},
      {"between the views", {ViewRect(42, 50, 48, 60)}, {}, {ViewRect(42, 50, 48, 60)}},
      {"sticking out of the frame", {ViewRect(100, 70, 130, 90)}, {}, {ViewRect(100, 70, 120, 80)}},
  };
  addView(ViewRect(0, 0, 40, 40), "A");
  addView(ViewRect(50, 0, 100, 40), "B");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settle();
    // The count runs on over all rows, so the check uses the difference. A pass adds one present
    // however many rectangles it drew.
    const int64_t presents = frame->presentCount();
    for (const ViewRect& r : c.rects) frame->addDirtyRect(r);
    frame->idle();
    EXPECT_EQ(log.matching("draw"), c.draws);
    const std::vector<ViewRect> got = platform()->invalidations();
    ASSERT_EQ(got.size(), c.invalidated.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(got[i] == c.invalidated[i]) << i;
    EXPECT_EQ(frame->presentCount() - presents, c.invalidated.empty() ? 0 : 1);
  }
}

TEST_F(RenderFixture, OnlyPixelsInsideTheDirtyRectangleChange) {
  auto* page = new CViewContainer(ViewRect(10, 10, 110, 70));
  page->setBackgroundColor(ColorRGBA(0, 0, 255, 255));
  auto* inner = new CRecordingView(ViewRect(5, 5, 95, 55), "A", &log);
  inner->fill = ColorRGBA(255, 0, 0, 255);
  page->addView(inner);
  frame->addView(page);
  settle();

  // Comes after settle, which has already painted the page. From here on, a pixel that is not the
  // sentinel was written by the one pass under test.
  ZovTest::FillFrame(*frame, kSentinel);
  const ViewRect dirty(30, 25, 47, 40);
  frame->addDirtyRect(dirty);
  frame->idle();
  ZovTest::SaveFramePng(*frame, std::string(ZOV_VIEWS_OUTPUT_DIR) + "/dirty_rect_only.png");

  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) {
      // The right and bottom edges are outside: columns 30 to 46 and rows 25 to 39. The whole area
      // lies within inner, which covers 15,15 to 105,65 in the frame, so red is expected
      // throughout and no blue of the page.
      const bool inside = x >= 30 && x < 47 && y >= 25 && y < 40;
      const uint32_t p = FramePixel(*frame, x, y);
      ASSERT_EQ(p, inside ? OpaqueBgra(255, 0, 0) : kSentinel) << x << "," << y;
    }
  // The view saw the dirty rectangle as its clip, in its own coordinates.
  EXPECT_DOUBLE_EQ(inner->lastClip.left, 20);
  // The clip counts from the page's corner at 10,10, not from the view's own corner: top is 25 -
  // 10 = 15, and right is 47 - 10 = 37.
  EXPECT_DOUBLE_EQ(inner->lastClip.top, 15);
  EXPECT_DOUBLE_EQ(inner->lastClip.right, 37);
  EXPECT_DOUBLE_EQ(inner->lastClip.bottom, 30);
}

// An opaque view paints what lay under it itself: here exactly what the
// containers' backgrounds would have shown, drawn by drawBackgroundsUnder
// when its container says it left its background out.
class CUnderPainter : public CRecordingView {
 public:
  CUnderPainter(const ViewRect& r, EventLog* log) : CRecordingView(r, "opaque", log) {}
  bool isOpaque() const override { return opaque; }
  // The background has to go down before the base class draws, or it would cover the view. The
  // cast needs the parent to be a CViewContainer. The value in skipped is that of the latest draw,
  // so a test reads it after the pass it cares about.
  void draw(Gui::CDrawContext* context) override {
    skipped = beneathSkipped();
    if (skipped) static_cast<CViewContainer*>(getParentView())->drawBackgroundsUnder(context, getViewSize());
    CRecordingView::draw(context);
  }
  bool opaque = true;
  bool skipped = false;
};

TEST_F(RenderFixture, NoBackgroundUnderAnOpaqueViewThatCoversTheDirtyRectangle) {
  // In the frame the view covers 15,15 to 105,65, so 50,40 is under it and 14,14 is on the page
  // beside it. When the dirty area is the view's own, the page may leave its background out and
  // 14,14 keeps the sentinel. With the whole page dirty, the strip beside the view needs the blue
  // background, so nothing is skipped. A transparent page lets the frame's black through, although
  // its own colour is blue.
  struct Case {
    const char* what;
    bool opaque, pageTransparent, wholePage;
    bool skipped;
    uint32_t under;  // the pixel under the view afterwards
  } cases[] = {
      {"the view's rectangle", true, false, false, true, OpaqueBgra(0, 0, 255)},
      {"through a transparent page", true, true, false, true, OpaqueBgra(0, 0, 0)},
      {"a rectangle larger than the view", true, false, true, false, OpaqueBgra(0, 0, 255)},
      {"a view that is not opaque", false, false, false, false, OpaqueBgra(0, 0, 255)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The frame is shared by all rows; without this the page of the previous row would still lie
    // beneath the new one.
    frame->removeAll(true);
    frame->setBackgroundColor(ColorRGBA(0, 0, 0, 255));
    auto* page = new CViewContainer(ViewRect(10, 10, 110, 70));
    page->setBackgroundColor(ColorRGBA(0, 0, 255, 255));
    page->setTransparency(c.pageTransparent);
    auto* view = new CUnderPainter(ViewRect(5, 5, 95, 55), &log);
    view->opaque = c.opaque;
    page->addView(view);
    frame->addView(page);
    settle();
    ZovTest::FillFrame(*frame, kSentinel);
    if (c.wholePage)
      page->setDirty(true);
    else
      view->setDirty(true);
    frame->idle();
    EXPECT_EQ(view->skipped, c.skipped);
    EXPECT_EQ(FramePixel(*frame, 50, 40), c.under);
    EXPECT_EQ(FramePixel(*frame, 14, 14), c.wholePage ? OpaqueBgra(0, 0, 255) : kSentinel);
  }
}

// In frame coordinates the page is 20,10 to 80,60, under is 10,0 to 50,40 and over is 40,30 to
// 110,50. Their overlap holds 49,39, where the later child wins. The view outside starts at x 90,
// past the page's right edge, so it is not just clipped away but not called at all, as the log
// shows.
TEST_F(RenderFixture, NestedChildrenAreClippedToTheirContainersAndDrawnInOrder) {
  frame->setBackgroundColor(ColorRGBA(0, 0, 0, 255));
  auto* page = new CViewContainer(ViewRect(20, 10, 80, 60));
  page->setBackgroundColor(ColorRGBA(0, 0, 255, 255));
  auto* under = new CRecordingView(ViewRect(-10, -10, 30, 30), "under", &log);  // sticks out top-left
  under->fill = ColorRGBA(255, 0, 0, 255);
  auto* over = new CRecordingView(ViewRect(20, 20, 90, 40), "over", &log);  // sticks out right
  over->fill = ColorRGBA(0, 255, 0, 255);
  auto* outside = new CRecordingView(ViewRect(70, 0, 80, 10), "outside", &log);  // wholly outside
  outside->fill = ColorRGBA(255, 255, 255, 255);
  page->addView(under);
  page->addView(over);
  page->addView(outside);
  frame->addView(page);
  frame->idle();
  ZovTest::SaveFramePng(*frame, std::string(ZOV_VIEWS_OUTPUT_DIR) + "/nested_clip.png");

  struct Probe {
    int x, y;
    uint32_t expected;
    const char* what;
  };
  const Probe probes[] = {
      {15, 5, OpaqueBgra(0, 0, 0), "frame background left of the page"},
      {20, 10, OpaqueBgra(255, 0, 0), "under, clipped at the page's corner"},
      {49, 39, OpaqueBgra(0, 255, 0), "over drawn on top of under"},
      {79, 35, OpaqueBgra(0, 255, 0), "over up to the page's right edge"},
      {80, 35, OpaqueBgra(0, 0, 0), "nothing right of the page"},
      {75, 15, OpaqueBgra(0, 0, 255), "page background where nothing lies"},
  };
  for (const Probe& p : probes) EXPECT_EQ(FramePixel(*frame, p.x, p.y), p.expected) << p.what;
  EXPECT_EQ(log.matching("draw"), (std::vector<std::string>{"draw under", "draw over"}));
}

TEST_F(RenderFixture, RectangleAddedWhileDrawingIsDrawnByTheNextPass) {
  CRecordingView* a = addView(ViewRect(0, 0, 40, 40), "A");
  CRecordingView* b = addView(ViewRect(50, 0, 100, 40), "B");
  settle();
  // Runs inside the pass that idle has started. B's rectangle must neither join that pass nor be
  // lost when it ends, so the list being drawn has to be kept apart from the one that collects new
  // requests.
  a->onDraw = [&](CRecordingView&) { b->setDirty(true); };
  a->setDirty(true);
  frame->idle();
  EXPECT_EQ(log.matching("draw"), (std::vector<std::string>{"draw A"}));
  a->onDraw = nullptr;
  log.clear();
  frame->idle();
  EXPECT_EQ(log.matching("draw"), (std::vector<std::string>{"draw B"}));
  EXPECT_FALSE(b->isDirty());
}

TEST_F(RenderFixture, SetSizeChangesTheWindowAndSetViewSizeBoth) {
  settle();
  EXPECT_TRUE(frame->setSize(200, 150));
  ASSERT_EQ(platform()->sizeRequests().size(), 1u);
  EXPECT_TRUE(platform()->sizeRequests()[0] == ViewRect(0, 0, 200, 150));
  // Asking for 200 by 150 goes to the window and marks the frame dirty, while the frame's own
  // rectangle stays as it was. The setViewSize call below changes both.
  EXPECT_TRUE(frame->getViewSize() == ViewRect(0, 0, 120, 80));
  EXPECT_TRUE(frame->isFrameDirtyFlagSet());

  frame->setViewSize(ViewRect(0, 0, 90, 60));
  EXPECT_TRUE(platform()->sizeRequests().back() == ViewRect(0, 0, 90, 60));
  EXPECT_TRUE(frame->getViewSize() == ViewRect(0, 0, 90, 60));
  ViewRect window;
  EXPECT_TRUE(frame->getSize(window));
  EXPECT_TRUE(window == ViewRect(0, 0, 90, 60));
}

TEST_F(RenderFixture, InvalidateAllRepaintsWithoutDrawing) {
  CRecordingView* a = addView(ViewRect(0, 0, 40, 40), "A");
  settle();
  a->drawCount = 0;
  // Makes the flag true first, so the check after invalidateAll shows that it was cleared. The
  // window is told to repaint from the existing bitmap, and the idle that follows finds nothing
  // left to draw.
  frame->setDirty(true);
  frame->invalidateAll();
  EXPECT_FALSE(frame->isFrameDirtyFlagSet());
  EXPECT_EQ(platform()->invalidationCount(), 1);
  frame->idle();
  EXPECT_EQ(a->drawCount.load(), 0);
}

TEST_F(RenderFixture, AContextMadeFromTheFrameDrawsIntoItsBitmap) {
  settle();
  Gui::CDrawContext context(frame, nullptr, nullptr);
  EXPECT_EQ(context.getGraphics(), frame->getGraphics());
  const ViewRect clip = context.getClipRect();
  EXPECT_TRUE(clip == ViewRect(0, 0, 120, 80));
  context.setFillColor(ColorRGBA(0, 255, 0, 255));
  context.drawRect(ViewRect(100, 60, 110, 70), kShapeFill);
  EXPECT_EQ(FramePixel(*frame, 105, 65), OpaqueBgra(0, 255, 0));
}

TEST_F(RenderFixture, ContainersRestoreTheContextsOffsetAndClipAfterTheirSubtree) {
  // The fractions tell flooring from rounding: 10.75 has to give 10, where rounding would give 11.
  auto* page = new CViewContainer(ViewRect(10.75, 20.25, 60, 70));
  CRecordingView* inner = nullptr;
  {
    inner = new CRecordingView(ViewRect(5, 5, 30, 30), "inner", &log);
    page->addView(inner);
  }
  frame->addView(page);
  settle();
  // The test draws with a context of its own instead of calling idle, so it can look at the offset
  // during the draw and again afterwards. It has to release the context itself.
  Gui::CDrawContext* context = frame->makeDrawContext();
  ViewPoint seenOffset;
  inner->onDraw = [&](CRecordingView&) { seenOffset = context->offset; };
  frame->drawRect(context, ViewRect(0, 0, 120, 80));
  // The interior starts on whole pixels: the corner is floored.
  EXPECT_DOUBLE_EQ(seenOffset.x, 10);
  EXPECT_DOUBLE_EQ(seenOffset.y, 20);
  EXPECT_DOUBLE_EQ(context->offset.x, 0);
  EXPECT_DOUBLE_EQ(context->offset.y, 0);
  EXPECT_TRUE(context->getClipRect() == ViewRect(0, 0, 120, 80));
  // The view's clip is its rectangle inside the page, in page coordinates.
  EXPECT_TRUE(inner->lastClip == ViewRect(5, 5, 30, 30));
  EXPECT_EQ(platform()->invalidationCount(), 0) << "drawRect alone does not invalidate the window";
  context->release();
}

// A platform frame that is not there: no rendering, no window answers.
struct NoPlatformFactory : Gui::IPlatformFrameFactory {
  Gui::IFrame* createPlatformFrame(CFrame*, const ViewRect&, void*) override { return nullptr; }
};

// The factory is a global setting and this one lives on the stack, so it is taken out again as
// soon as the constructor has used it. Leaving it in would affect later tests and leave a dangling
// pointer.
TEST(FrameWithoutPlatform, AnswersFalseAndNeverRenders) {
  NoPlatformFactory factory;
  Gui::SetPlatformFrameFactory(&factory);
  auto* frame = new CFrame(ViewRect(0, 0, 30, 30), nullptr, nullptr);
  Gui::SetPlatformFrameFactory(nullptr);
  auto* view = new CRecordingView(ViewRect(0, 0, 10, 10), "A");
  frame->addView(view);
  frame->idle();
  EXPECT_EQ(view->drawCount.load(), 0);
  // Nonzero at the start, so the checks show that getPosition writes zeros even when it answers
  // false.
  double x = 5, y = 5;
  EXPECT_FALSE(frame->getPosition(x, y));
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  ViewRect r;
  EXPECT_FALSE(frame->getSize(r));
  EXPECT_FALSE(frame->setSize(10, 10));
  EXPECT_EQ(frame->createOptionMenu(), nullptr);
  frame->setCursor(3);
  EXPECT_EQ(frame->getCurrentMouseButtons(), 0);
  frame->removeAll(true);
  frame->release();
}

TEST(FramePlatformSeam, FactoryGetsTheFrameSizeAndParentWindow) {
  // Notes what the frame's constructor passes in, then hands back a working platform frame so that
  // the frame can be used as normal. The parent window is just the address of a local int, there
  // to be compared.
  struct Recording : Gui::IPlatformFrameFactory {
    Gui::IFrame* createPlatformFrame(CFrame* f, const ViewRect& size, void* window) override {
      frame = f;
      rect = size;
      parent = window;
      return new CNullPlatformFrame(f, size, window);
    }
    CFrame* frame = nullptr;
    ViewRect rect;
    void* parent = nullptr;
  } factory;
  int parentWindow = 0;
  Gui::SetPlatformFrameFactory(&factory);
  auto* frame = new CFrame(ViewRect(0, 0, 64, 32), &parentWindow, nullptr);
  Gui::SetPlatformFrameFactory(nullptr);
  EXPECT_EQ(factory.frame, frame);
  EXPECT_EQ(factory.parent, &parentWindow);
  EXPECT_TRUE(factory.rect == ViewRect(0, 0, 64, 32));
  EXPECT_EQ(frame->getOffscreenBitmap()->getWidth(), 64u);
  EXPECT_EQ(frame->getOffscreenBitmap()->getHeight(), 32u);
  frame->release();
}

}  // namespace

// ------------------------------------------------------------- pacing

struct FakeClock : Gui::IPresentClock {
  // Time stands still until the test changes now, which makes the presents the same on every run.
  int64_t nowMicroseconds() override { return now; }
  int64_t now = 0;
};

// The base SetUp comes first because it creates the frame that takes the clock. The frame keeps
// using that clock, a member here, and is released in TearDown before the member goes.
struct PacingFixture : RenderFixture {
  void SetUp() override {
    RenderFixture::SetUp();
    frame->setPresentClock(&clock);
    view = addView(ViewRect(0, 0, 40, 40), "A");
  }
  // Host ticks every millisecond from 0 to last (microseconds); before each
  // tick the view changes when a change time has come. Answers the ticks
  // that presented.
  std::vector<int64_t> run(std::vector<int64_t> changes, int64_t last) {
    std::vector<int64_t> presented;
    size_t next = 0;
    for (clock.now = 0; clock.now <= last; clock.now += 1000) {
      bool changed = false;
      // Takes in all the changes that have come due by this tick, so the times must be in
      // ascending order. A change at 16900 is seen at tick 17000, and several in one gap lead to a
      // single setDirty.
      while (next < changes.size() && changes[next] <= clock.now) {
        ++next;
        changed = true;
      }
      if (changed) view->setDirty(true);
      const int64_t updates = platform()->updateCount();
      const int64_t draws = view->drawCount.load();
      if (frame->presentIfDue()) {
        presented.push_back(clock.now);
        EXPECT_EQ(view->drawCount.load(), draws + 1) << "a present draws what changed, at " << clock.now;
      } else {
        EXPECT_EQ(platform()->updateCount(), updates) << "a tick without a present renders nothing";
      }
    }
    return presented;
  }
  FakeClock clock;
  CRecordingView* view = nullptr;
};

TEST_F(PacingFixture, PresentsFollowTheSlotsAndNeverHoldAChangeBackLongerThanOneInterval) {
  // 60 a second: slots 16 667 us apart.
  ASSERT_EQ(frame->presentPacer().interval(), 16667);
  struct Case {
    const char* name;
    std::vector<int64_t> changes;
    int64_t last;
    std::vector<int64_t> presents;
  };
  // The slots after a present at 0 are 16667, 33334 and 50001, and the first ticks to reach them
  // are 17000, 34000 and 51000. After the quiet spell, the change at 100300 is seen and presented
  // at 101000; the grid restarts there, so the change at 102000 waits for 117667 and is presented
  // at 118000.
  std::vector<int64_t> everyTick;
  for (int64_t t = 0; t <= 60000; t += 1000) everyTick.push_back(t);
  const Case cases[] = {
      {"the first change at once", {0}, 40000, {0}},
      {"the frame's own first draw, then nothing", {}, 40000, {0}},
      {"a change during the wait at the next slot", {0, 5000}, 40000, {0, 17000}},
      {"two changes during one wait in one present", {0, 3000, 9000}, 40000, {0, 17000}},
      {"a change just after a slot at the tick after it", {0, 16900}, 40000, {0, 17000}},
      {"after a quiet spell at once, starting a new grid", {0, 100300, 102000}, 130000, {0, 101000, 118000}},
      {"changes on every tick: one present per slot", everyTick, 60000, {0, 17000, 34000, 51000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The run below sets the clock back to 0, so a pacer that remembered slots from the previous
    // row would be waiting for times far ahead.
    frame->presentPacer() = Gui::CPresentPacer();
    frame->setDirty(true);  // as a new frame is
    EXPECT_EQ(run(c.changes, c.last), c.presents);
  }
}

// The slots stay on a grid of 16667 and are not counted from the late tick that served them. The
// last one within the run is 59 * 16667 = 983353, presented at 984000, which makes 60. Counting on
// from each tick would give steps of 17000 and just 59 presents.
TEST_F(PacingFixture, AtMostSixtyPresentsASecondAtTheHostsMillisecondTicks) {
  std::vector<int64_t> changes;
  for (int64_t t = 0; t < 1000000; t += 1000) changes.push_back(t);
  const std::vector<int64_t> presents = run(changes, 999000);
  EXPECT_EQ(presents.size(), 60u);
  for (size_t i = 1; i < presents.size(); ++i) EXPECT_LE(presents[i] - presents[i - 1], 17000) << i;
  // The changes from 985000 to 999000 all mark the same view, and equal rectangles are listed
  // once, hence one entry.
  EXPECT_EQ(frame->getDirtyRectCount(), 1) << "the last change waits for its slot, it is not lost";
}

TEST_F(PacingFixture, NoPacingPresentsOnEveryTickThatFindsSomethingDirty) {
  // With no interval the dirty state alone decides: the ticks at 3000 and 4000 find nothing
  // changed and present nothing. The frame is dirty from the start, but that falls together with
  // the change at 0.
  frame->presentPacer().setInterval(0);
  std::vector<int64_t> changes{0, 1000, 2000, 5000};
  EXPECT_EQ(run(changes, 8000), changes);
}
