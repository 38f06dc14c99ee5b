// View base and container: ownership, dirty marks, visibility, hit tests and
// event routing through the tree.
#include <gtest/gtest.h>

#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/NullPlatformFrame.h"
#include "testing/ViewFixtures.h"

namespace {

using Gui::CFrame;
using Gui::CView;
using Gui::CViewContainer;
using ZovTest::CRecordingView;
using ZovTest::EventLog;

// Counts destructions so a test can tell whether release deleted a view.
struct CountedView : CView {
  explicit CountedView(int* deaths) : CView(ViewRect(0, 0, 10, 10)), deaths_(deaths) {}
  ~CountedView() override { ++*deaths_; }
  // Not owned: the destructor writes through it, so the counter must outlive the view.
  int* deaths_;
};

// A frame that tears down its tree when the test ends.
struct FrameFixture : ::testing::Test {
  void SetUp() override { frame = new CFrame(ViewRect(0, 0, 200, 100), nullptr, nullptr); }
  void TearDown() override {
    // Releases the views still in the tree, so a test that hands a view to the frame need not free
    // it.
    frame->removeAll(true);
    frame->release();
  }
  // Drops the first pass's whole-frame mark and the list.
  void settle() {
    frame->idle();
    platform()->clearRecords();
  }
  // The cast is unchecked and holds only as long as the frame made in SetUp has a
  // CNullPlatformFrame behind it.
  Gui::CNullPlatformFrame* platform() { return static_cast<Gui::CNullPlatformFrame*>(frame->getPlatformFrame()); }
  // Copies the list in its own order, so a test can also check which area was listed first.
  std::vector<ViewRect> dirtyRects() {
    std::vector<ViewRect> out;
    for (int32_t i = 0; i < frame->getDirtyRectCount(); ++i) out.push_back(frame->getDirtyRect(i));
    return out;
  }
  CFrame* frame = nullptr;
  // TearDown runs before the fixture's members are destroyed, so the log is still there while the
  // views that write to it go away.
  EventLog log;
};

void ExpectRect(const ViewRect& r, double l, double t, double rr, double b) {
  EXPECT_DOUBLE_EQ(r.left, l);
  EXPECT_DOUBLE_EQ(r.top, t);
  EXPECT_DOUBLE_EQ(r.right, rr);
  EXPECT_DOUBLE_EQ(r.bottom, b);
}

TEST(ViewOwnership, ReleaseDeletesAtZeroAndRetainKeepsAlive) {
  int deaths = 0;
  auto* a = new CountedView(&deaths);
  a->release();
  EXPECT_EQ(deaths, 1);

  auto* b = new CountedView(&deaths);
  // A new view starts with one reference. retain makes it 2, the first release brings it back to
  // 1, and the second reaches 0 and deletes.
  b->retain();
  b->release();
  EXPECT_EQ(deaths, 1);
  b->release();
  EXPECT_EQ(deaths, 2);
}

TEST(ViewOwnership, ContainerTakesOverTheCreatorsReference) {
  int deaths = 0;
  auto* container = new CViewContainer(ViewRect(0, 0, 50, 50));
  auto* kept = new CountedView(&deaths);
  auto* dropped = new CountedView(&deaths);
  ASSERT_TRUE(container->addView(kept));
  ASSERT_TRUE(container->addView(dropped));
  EXPECT_FALSE(container->addView(nullptr));

  // With false the container gives its reference back instead of releasing it, so kept survives
  // and belongs to the test again.
  EXPECT_TRUE(container->removeView(kept, false));
  EXPECT_EQ(deaths, 0);
  EXPECT_FALSE(kept->isAttached());
  // A view that is no longer a child is refused before the release flag counts; a release here
  // would delete kept.
  EXPECT_FALSE(container->removeView(kept, true));  // not a child any more
  EXPECT_EQ(deaths, 0);
  EXPECT_TRUE(container->removeView(dropped, true));
  EXPECT_EQ(deaths, 1);

  // Hands the reference over once more, so the container's end accounts for the second death.
  container->addView(kept);
  container->release();  // the destructor releases its children
  EXPECT_EQ(deaths, 2);
}

TEST(ViewOwnership, BackgroundAndFrameAreCountedReferences) {
  auto* frame = new CFrame(ViewRect(0, 0, 20, 20), nullptr, nullptr);
  auto* bitmap = new Gui::CBitmap();
  auto* view = new CView(ViewRect(0, 0, 5, 5), frame);
  // One reference is the creator's, the other is held by the view that was built with this frame.
  EXPECT_EQ(frame->getNbReference(), 2);
  view->setBackground(bitmap);
  EXPECT_EQ(bitmap->getNbReference(), 2);

  CView* copy = view->clone();
  // Creator, view and clone each hold the bitmap. The clone takes no frame, so the frame's count
  // does not rise.
  EXPECT_EQ(bitmap->getNbReference(), 3);
  EXPECT_EQ(copy->getFrame(), nullptr);
  copy->release();
  view->release();
  EXPECT_EQ(bitmap->getNbReference(), 1);
  EXPECT_EQ(frame->getNbReference(), 1);
  bitmap->release();
  frame->release();
}

// The source is attached, hidden, disabled and dirty before it is cloned. The copy keeps its tag
// but starts with fresh state, so it can be added elsewhere without carrying over the old parent
// or a stale mark.
TEST(ViewOwnership, CloneOfAnAttachedViewIsDetachedCleanAndVisible) {
  auto* frame = new CFrame(ViewRect(0, 0, 20, 20), nullptr, nullptr);
  auto* view = new CView(ViewRect(1, 2, 3, 4));
  view->setTag(7);
  frame->addView(view);
  view->setVisible(false);
  view->setEnabled(false);
  view->setDirty(true);

  CView* copy = view->clone();
  EXPECT_FALSE(copy->isAttached());
  EXPECT_FALSE(copy->isDirty());
  EXPECT_TRUE(copy->isVisible());
  EXPECT_TRUE(copy->getEnabled());
  EXPECT_EQ(copy->getTag(), 7);
  EXPECT_EQ(copy->getParentView(), nullptr);
  copy->release();
  frame->removeAll(true);
  frame->release();
}

TEST_F(FrameFixture, HiddenViewStillListsItsAreaSoTheBackgroundIsRepainted) {
  auto* view = new CView(ViewRect(10, 10, 20, 20));
  frame->addView(view);
  settle();
  // Once hidden, the view paints nothing itself; its area has to be listed so that whatever lies
  // behind it is drawn there.
  view->setVisible(false);
  ASSERT_EQ(frame->getDirtyRectCount(), 1);
  ExpectRect(frame->getDirtyRect(0), 10, 10, 20, 20);
}

TEST_F(FrameFixture, SetViewSizeListsOldAndNewAreaOnlyWhenAsked) {
  auto* view = new CView(ViewRect(10, 10, 20, 20));
  frame->addView(view);
  settle();
  // Moves without a mark, yet the new position counts: the next call lists 50..60 as the old area,
  // not the original 10..20.
  view->setViewSize(ViewRect(50, 10, 60, 20), false);
  EXPECT_EQ(frame->getDirtyRectCount(), 0);
  view->setViewSize(ViewRect(80, 10, 90, 20), true);
  auto rects = dirtyRects();
  ASSERT_EQ(rects.size(), 2u);
  ExpectRect(rects[0], 50, 10, 60, 20);
  ExpectRect(rects[1], 80, 10, 90, 20);
  // The mouse area stays where the view was made.
  ExpectRect(view->getMouseArea(), 10, 10, 20, 20);
}

// Offsets add up along the parents: left 100 + 10 + 20 = 130 and top 20 + 10 - 5 = 25. Clipping to
// inner then cuts the right side from 170 to 140 and raises the top from 25 to 30.
TEST_F(FrameFixture, DirtyRectOfANestedViewIsInFrameCoordinatesAndClipped) {
  auto* page = new CViewContainer(ViewRect(100, 20, 150, 70));
  auto* inner = new CViewContainer(ViewRect(10, 10, 40, 40));
  auto* view = new CView(ViewRect(20, -5, 60, 10));  // sticks out right and top
  inner->addView(view);
  page->addView(inner);
  frame->addView(page);
  settle();
  view->setDirty(true);
  ASSERT_EQ(frame->getDirtyRectCount(), 1);
  // inner spans frame x 110..140, y 30..60; the view's 130..170 x 25..40.
  ExpectRect(frame->getDirtyRect(0), 130, 30, 140, 40);

  // Local means the coordinates of the parent, the ones the view's own rect uses, not an offset
  // from the view's corner: with inner at 110, 30 the point becomes 135 - 110 = 25 and 35 - 30 =
  // 5. localToFrame undoes exactly that.
  ViewPoint p(135, 35);
  view->frameToLocal(p);
  EXPECT_DOUBLE_EQ(p.x, 25);
  EXPECT_DOUBLE_EQ(p.y, 5);
  view->localToFrame(p);
  EXPECT_DOUBLE_EQ(p.x, 135);
  EXPECT_DOUBLE_EQ(p.y, 35);
}

// The parent is 50 x 50 and the child rects are in its coordinates, so a child that starts at 50
// shares only an edge with it. No area overlaps, and the view counts as not visible.
TEST_F(FrameFixture, EffectiveVisibility) {
  struct Case {
    const char* name;
    ViewRect rect;
    bool visible;
    bool parentVisible;
    bool expected;
  };
  const Case cases[] = {
      {"inside", ViewRect(5, 5, 10, 10), true, true, true},
      {"partly outside", ViewRect(40, 40, 60, 60), true, true, true},
      {"touches right edge only", ViewRect(50, 10, 60, 20), true, true, false},
      {"touches bottom edge only", ViewRect(10, 50, 20, 60), true, true, false},
      {"wholly outside", ViewRect(70, 70, 80, 80), true, true, false},
      {"hidden", ViewRect(5, 5, 10, 10), false, true, false},
      {"parent hidden", ViewRect(5, 5, 10, 10), true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* parent = new CViewContainer(ViewRect(20, 20, 70, 70));
    auto* view = new CView(c.rect);
    parent->addView(view);
    frame->addView(parent);
    view->setVisible(c.visible);
    // The qualified call bypasses virtual dispatch, so CView's own version runs on the parent
    // whatever a container class may override.
    parent->CView::setVisible(c.parentVisible);
    EXPECT_EQ(view->isEffectivelyVisible(), c.expected);
    frame->removeView(parent, true);
  }
}

// All four edges belong to the view, unlike the overlap rule for effective visibility. Two
// neighbours that share an edge therefore both hit on it.
TEST(ViewEvents, HitTestIncludesRightAndBottomEdges) {
  CView view(ViewRect(10, 10, 20, 20));
  EXPECT_TRUE(view.hitTest(ViewPoint(20, 20)));
  EXPECT_TRUE(view.hitTest(ViewPoint(10, 10)));
  EXPECT_FALSE(view.hitTest(ViewPoint(20.01, 15)));
  EXPECT_FALSE(view.hitTest(ViewPoint(9.99, 15)));
}

TEST(ViewEvents, WheelAxisZeroNegatesTheDistance) {
  CRecordingView view(ViewRect(0, 0, 10, 10), "A");
  MouseButtons b = 0;
  // Axis 0 reaches the view with its sign flipped, 1.5 as -1.5; axis 1 passes through unchanged.
  for (auto [axis, expected] : {std::pair{0, -1.5f}, std::pair{1, 1.5f}}) {
    float distance = 1.5f;
    view.onWheelAxis(ViewPoint(1, 1), axis, distance, b);
    EXPECT_FLOAT_EQ(view.lastWheelDistance, expected) << "axis " << axis;
  }
}

// A class answers to its own name and to those of its bases, but not to a derived one, and the
// whole name has to match: "Frame" is not "CFrame".
TEST(ViewEvents, TypeNamesFollowTheClassChain) {
  auto* frame = new CFrame(ViewRect(0, 0, 10, 10), nullptr, nullptr);
  CViewContainer container(ViewRect(0, 0, 1, 1));
  CView view(ViewRect(0, 0, 1, 1));
  EXPECT_TRUE(view.isTypeOf("CView"));
  EXPECT_FALSE(view.isTypeOf("CViewContainer"));
  EXPECT_TRUE(container.isTypeOf("CView"));
  EXPECT_TRUE(container.isTypeOf("CViewContainer"));
  EXPECT_FALSE(container.isTypeOf("CFrame"));
  EXPECT_TRUE(frame->isTypeOf("CFrame"));
  EXPECT_TRUE(frame->isTypeOf("CViewContainer"));
  EXPECT_FALSE(frame->isTypeOf("Frame"));
  // A frame cannot be cloned, so callers of clone must expect null.
  EXPECT_EQ(frame->clone(), nullptr);
  frame->release();
}

// Two overlapping children A (below) and B (on top) inside a container at
// (20, 10), in a frame.
struct RoutingFixture : FrameFixture {
  // In page coordinates A covers 0..50 and B 30..80 on both axes, and B is on top because it is
  // added last. Subtracting the page's 20, 10 gives the points used below: (25, 15) is 5,5 on A
  // only, (60, 50) is 40,40 on both, and (100, 80) is 80,70 on B only.
  void SetUp() override {
    FrameFixture::SetUp();
    page = new CViewContainer(ViewRect(20, 10, 120, 90));
    a = new CRecordingView(ViewRect(0, 0, 50, 50), "A", &log);
    b = new CRecordingView(ViewRect(30, 30, 80, 80), "B", &log);
    page->addView(a);
    page->addView(b);
    frame->addView(page);
  }
  int32_t down(double x, double y, MouseButtons buttons = kLButton) {
    ViewPoint p(x, y);
    return frame->onMouseDown(p, buttons);
  }
  int32_t move(double x, double y, MouseButtons buttons = kLButton) {
    ViewPoint p(x, y);
    return frame->onMouseMoved(p, buttons);
  }
  int32_t up(double x, double y, MouseButtons buttons = kLButton) {
    ViewPoint p(x, y);
    return frame->onMouseUp(p, buttons);
  }
  CViewContainer* page = nullptr;
  CRecordingView* a = nullptr;
  CRecordingView* b = nullptr;
};

TEST_F(RoutingFixture, TopmostChildIsAskedFirstAndAPassGoesBelow) {
  b->mouseDownResult = Gui::kMouseDownNotHandled;
  a->mouseDownResult = Gui::kMouseDownHandled;
  EXPECT_EQ(down(60, 50), 1);  // page-local (40, 40): both hit
  // Entries carry the point in page coordinates and the button bits, b2 for kLButton alone. B is
  // asked first and declines, so the same point goes on to A, which becomes the tracked child.
  EXPECT_EQ(log.matching("down"), (std::vector<std::string>{"down B 40,40 b2", "down A 40,40 b2"}));
  EXPECT_EQ(page->getMouseDownView(), a);
}

TEST_F(RoutingFixture, MouseDownResultsDecideTracking) {
  struct Case {
    int32_t result;
    int32_t expected;
    bool tracked;
  };
  // The point hits A only, so A's answer alone decides. 1 is handled and tracked, 3 is passed back
  // but not tracked, and 0 ends up as 2, the same as an explicit 2.
  for (const Case& c : {Case{1, 1, true}, Case{3, 3, false}, Case{2, 2, false}, Case{0, 2, false}}) {
    SCOPED_TRACE(c.result);
    a->mouseDownResult = c.result;
    EXPECT_EQ(down(25, 15), c.expected);
    EXPECT_EQ(page->getMouseDownView() == a, c.tracked);
    // Ends the tracking, so the next case starts without a tracked child.
    up(25, 15);
  }
}

TEST_F(RoutingFixture, TrackedChildGetsMovesOutsideAndTheRelease) {
  a->mouseDownResult = 1;
  a->mouseMovedResult = 1;
  ASSERT_EQ(down(25, 15), 1);
  log.clear();
  // At 80,70 the point lies outside A and on B, but the tracked child takes the move and B hears
  // nothing of it.
  move(100, 80);  // over B only
  EXPECT_EQ(log.matching("moved"), (std::vector<std::string>{"moved A 80,70 b2"}));
  EXPECT_EQ(up(100, 80), 1);
  EXPECT_EQ(log.matching("up"), (std::vector<std::string>{"up A 80,70 b2"}));
  // The release clears the tracking on both levels, in the page and in the frame above it.
  EXPECT_EQ(page->getMouseDownView(), nullptr);
  EXPECT_EQ(frame->getMouseDownView(), nullptr);
}

TEST_F(FrameFixture, ReleaseOutsideTheTrackedChildSendsExitedBeforeUp) {
  auto* view = new CRecordingView(ViewRect(10, 10, 30, 30), "V", &log);
  view->mouseDownResult = 1;
  frame->addView(view);
  // The view ends at x 30 and its edge counts as inside, so a release at 30 sends only the up; at
  // 31 the exited comes first. The view sits directly in the frame, so the logged points need no
  // offset.
  for (auto [x, exits] : {std::pair{30.0, false}, std::pair{31.0, true}}) {
    ViewPoint p(15, 15);
    MouseButtons b = kLButton;
    ASSERT_EQ(frame->onMouseDown(p, b), 1);
    log.clear();
    ViewPoint q(x, 20);
    frame->onMouseUp(q, b);
    std::vector<std::string> expected;
    if (exits) expected.push_back("exited V " + std::to_string(int(x)) + ",20 b2");
    expected.push_back("up V " + std::to_string(int(x)) + ",20 b2");
    EXPECT_EQ(log.entries(), expected) << "released at x " << x;
  }
}

TEST_F(RoutingFixture, RemovingTheTrackedChildSendsMovesToTheViewsBelow) {
  a->mouseDownResult = 1;
  b->mouseDownResult = 2;
  b->mouseMovedResult = 1;
  ASSERT_EQ(down(60, 50), 1);
  // Removing the tracked child also drops the tracking. Otherwise the next move would still go to
  // A, which is no longer in the tree.
  page->removeView(a, false);
  log.clear();
  move(60, 50);
  EXPECT_EQ(log.matching("moved"), (std::vector<std::string>{"moved B 40,40 b2"}));
  // removeView with false left the reference with the test, and TearDown no longer reaches A.
  a->release();
}

// No press came before, so there is no tracked child and the hit test alone picks the receiver.
// Unlike a press, a release does not skip a view whose mouse input is off.
TEST_F(RoutingFixture, ReleaseWithoutTrackingGoesToTopmostHitEvenWhenNotMouseEnabled) {
  b->setMouseEnabled(false);
  EXPECT_EQ(up(60, 50), 1);
  EXPECT_EQ(log.matching("up"), (std::vector<std::string>{"up B 40,40 b2"}));
}

TEST_F(RoutingFixture, DisabledHiddenAndMouseDisabledChildrenAreSkipped) {
  a->mouseDownResult = 1;
  b->mouseDownResult = 1;
  // The unary plus turns each lambda into a plain function pointer; the list needs a single
  // element type, and every lambda has its own.
  for (auto disable : {+[](CView* v) { v->setEnabled(false); }, +[](CView* v) { v->setVisible(false); },
                       +[](CView* v) { v->setMouseEnabled(false); }}) {
    // Resets all three switches, so each round tests one of them by itself.
    b->setEnabled(true);
    b->setVisible(true);
    b->setMouseEnabled(true);
    disable(b);
    EXPECT_EQ(down(60, 50), 1);
    // Both views would answer 1, so only the tracked child shows that B was passed over.
    EXPECT_EQ(page->getMouseDownView(), a);
    up(60, 50);
  }
}

TEST_F(RoutingFixture, MouseOverFollowsTheMouse) {
  move(25, 15);
  move(90, 80);   // page-local (70, 70): B only
  move(190, 95);  // outside the page: the page passes the point on as it got it
  // The log is filtered by event, so the order is checked among the entered and among the exited
  // entries, not between the two.
  EXPECT_EQ(log.matching("entered"), (std::vector<std::string>{"entered A 5,5 b2", "entered B 70,70 b2"}));
  // A is left at the new point, 70,70. B's exit carries 190,95, not the 170,85 that subtracting
  // the page's origin would give.
  EXPECT_EQ(log.matching("exited"), (std::vector<std::string>{"exited A 70,70 b2", "exited B 190,95 b2"}));
}

TEST_F(RoutingFixture, ModifierClickOnAControlIsAskedFirst) {
  b->actsAsControl = true;
  b->mouseDownResult = 1;
  b->modifierClickResult = 1;
  EXPECT_EQ(down(60, 50, kLButton | kShift), 1);
  EXPECT_EQ(log.count("down B 40,40 b18"), 0);
  // A click taken by the modifier hook starts no tracking, so no release is needed before the next
  // press.
  EXPECT_EQ(page->getMouseDownView(), nullptr);

  b->modifierClickResult = 0;  // declined: the control gets the click
  EXPECT_EQ(down(60, 50, kLButton | kShift), 1);
  EXPECT_EQ(page->getMouseDownView(), b);
  // Ends the tracking, so that the plain click below counts as a new press.
  up(60, 50);

  // Without a modifier the hook is not asked.
  log.clear();
  down(60, 50);
  EXPECT_TRUE(log.matching("modifierclick").empty());
}

TEST_F(RoutingFixture, KeysReachHiddenAndDisabledChildrenTopmostFirst) {
  b->setVisible(false);
  a->setEnabled(false);
  a->keyDownResult = 1;
  KeyRecord key;
  key.virt = VKEY_SPACE;
  // Neither visibility nor the enabled state filters keys. B is on top and is asked first; it does
  // not take the key, so A's answer of 1 is the result.
  EXPECT_EQ(frame->onKeyDown(key), 1);
  EXPECT_EQ(log.matching("key"), (std::vector<std::string>{"keydown B", "keydown A"}));
}

TEST_F(RoutingFixture, NotifyAnswersTheContainerMessageByIdentity) {
  EXPECT_EQ(page->notify(nullptr, Gui::kMsgCheckIfViewContainer), 1);
  // An array with an address of its own: the message is compared as a pointer, so the text does
  // not matter and the answer is 0.
  const char sameText[] = "kMsgCheckIfViewContainer";
  EXPECT_EQ(page->notify(nullptr, sameText), 0);
  CViewContainer empty(ViewRect(0, 0, 1, 1));
  EXPECT_EQ(empty.notify(nullptr, "anything"), 0);
}

TEST_F(RoutingFixture, GetViewAtAndDropUseLocalPoints) {
  // With false the search stops at the frame's direct child; with true it goes on into the
  // containers and finds the view inside.
  EXPECT_EQ(frame->getViewAt(ViewPoint(25, 15), false), page);
  EXPECT_EQ(frame->getViewAt(ViewPoint(25, 15), true), a);
  EXPECT_EQ(frame->getViewAt(ViewPoint(60, 50), true), b);
  EXPECT_EQ(frame->getViewAt(ViewPoint(5, 5), true), nullptr);
  EXPECT_EQ(frame->getContainerAt(ViewPoint(25, 15), true), page);
  // Where no child is hit, getViewAt has nothing to return, but getContainerAt answers the
  // container that was asked.
  EXPECT_EQ(frame->getContainerAt(ViewPoint(5, 5), true), frame);
}

TEST_F(FrameFixture, DragsAreOfferedInLocalPointsAndEndWithALeave) {
  auto* page = new CViewContainer(ViewRect(10, 20, 110, 90));
  auto* target = new CRecordingView(ViewRect(0, 0, 10, 10), "T", &log);
  auto* other = new CRecordingView(ViewRect(50, 0, 60, 10), "O", &log);
  page->addView(target);
  page->addView(other);
  frame->addView(page);
  // Lets the target accept, so the true answer of the last drop can only come from it.
  target->dropResult = true;

  frame->onDragEnter(nullptr, ViewPoint(15, 25));
  page->onDragMove(nullptr, ViewPoint(16, 25));
  page->onDragMove(nullptr, ViewPoint(65, 25));             // over the other view
  // Moving off a child sends its leave with the new point, here 90,60. With no child under the
  // point there is nothing to drop on, so the answer is false.
  EXPECT_FALSE(page->onDrop(nullptr, ViewPoint(100, 80)));  // over nothing
  // No child is current any more after the failed drop. The target still gets the drop, without a
  // dragenter before it, and a leave closes it.
  EXPECT_TRUE(page->onDrop(nullptr, ViewPoint(15, 25)));
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"dragenter T 5,5 b0", "dragmove T 6,5 b0", "dragleave T 55,5 b0",
                                                     "dragenter O 55,5 b0", "dragleave O 90,60 b0", "drop T 5,5 b0",
                                                     "dragleave T 5,5 b0"}));
}

}  // namespace
