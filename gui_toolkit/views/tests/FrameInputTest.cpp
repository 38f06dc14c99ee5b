// The frame's input side: mouse state, control+left, modal view, focus and
// Tab traversal, wheel dispatch, cursor.
#include <gtest/gtest.h>

#include "gui_toolkit/views/NullPlatformFrame.h"
#include "testing/ViewFixtures.h"

namespace {

using Gui::CFrame;
using Gui::CNullPlatformFrame;
using Gui::CView;
using Gui::CViewContainer;
using ZovTest::CRecordingView;
using ZovTest::EventLog;

// Each test gets a fresh 200 by 100 frame. A view stored in modal carries a reference of the
// test's own, so TearDown detaches it from the frame before giving that reference back. The views
// write into log through a plain pointer; the frame is released in TearDown, before the fixture's
// members are destroyed.
struct InputFixture : ::testing::Test {
  void SetUp() override { frame = new CFrame(ViewRect(0, 0, 200, 100), nullptr, nullptr); }
  void TearDown() override {
    frame->setModalView(nullptr);
    if (modal != nullptr) modal->release();
    frame->removeAll(true);
    frame->release();
  }
  CNullPlatformFrame* platform() { return static_cast<CNullPlatformFrame*>(frame->getPlatformFrame()); }
  // The rectangle counts from the corner of the view it is added to. Views added later lie above
  // earlier ones, which the wheel test relies on.
  CRecordingView* add(const ViewRect& r, const char* name, CViewContainer* into = nullptr) {
    auto* v = new CRecordingView(r, name, &log);
    (into != nullptr ? into : frame)->addView(v);
    return v;
  }
  int32_t down(double x, double y, MouseButtons b = kLButton) {
    ViewPoint p(x, y);
    return frame->onMouseDown(p, b);
  }
  int32_t key(uint8_t virt, uint8_t modifier = 0) {
    KeyRecord k;
    k.virt = virt;
    k.modifier = modifier;
    return frame->onKeyDown(k);
  }
  CFrame* frame = nullptr;
  CRecordingView* modal = nullptr;
  EventLog log;
};

// Control with the left button becomes kMButton alone: the second row shows Shift and the
// double-click flag dropped with it. Without Control the left button keeps its Shift, and Control
// with the right button passes as it is.
TEST_F(InputFixture, ControlLeftArrivesAsAPlainMiddleClick) {
  struct Case {
    MouseButtons in;
    MouseButtons out;
  };
  const Case cases[] = {
      {kLButton | kControl, kMButton},
      {kLButton | kControl | kShift | kDoubleClick, kMButton},
      {kLButton | kShift, kLButton | kShift},
      {kRButton | kControl, kRButton | kControl},
  };
  CRecordingView* v = add(ViewRect(0, 0, 50, 50), "A");
  for (const Case& c : cases) {
    MouseButtons b = c.in;
    ViewPoint p(10, 10);
    frame->onMouseDown(p, b);
    EXPECT_EQ(v->lastButtons, c.out) << std::hex << c.in;
    EXPECT_EQ(b, c.in) << "the caller's record is left alone";
    EXPECT_EQ(frame->getCurrentMouseButtons(), 0) << "live buttons come from the platform frame";
  }
}

TEST_F(InputFixture, MouseLocationIsTheLastEventsNotTheLiveCursor) {
  ViewPoint out;
  frame->getMouseLocation(out);
  EXPECT_EQ(out.x, -1);
  EXPECT_EQ(out.y, -1);
  // The live position and button differ from the event's, so each check below shows where its
  // answer came from: 12,34 from the event, kRButton from the platform.
  platform()->setLiveMouse(ViewPoint(150, 90), kRButton);
  ViewPoint p(12, 34);
  MouseButtons b = kLButton;
  frame->onMouseMoved(p, b);
  ASSERT_TRUE(frame->getCurrentMouseLocation(out));
  EXPECT_EQ(out.x, 12);
  EXPECT_EQ(out.y, 34);
  // Buttons: live when the platform answers, else the last stored.
  EXPECT_EQ(frame->getCurrentMouseButtons(), kRButton);
  platform()->setAnswersMouseButtons(false);
  EXPECT_EQ(frame->getCurrentMouseButtons(), kLButton);
  // Exited does not store the point.
  ViewPoint gone(500, 500);
  frame->onMouseExited(gone, b);
  frame->getMouseLocation(out);
  EXPECT_EQ(out.x, 12);
}

TEST_F(InputFixture, ModalViewTakesEveryClickAndNothingElseSeesOne) {
  CRecordingView* below = add(ViewRect(0, 0, 200, 100), "below");
  below->mouseDownResult = 1;
  modal = new CRecordingView(ViewRect(50, 20, 100, 60), "modal", &log);
  ASSERT_TRUE(frame->setModalView(modal));

  // Here answer is what the modal view returns and expected what the frame returns. An inside
  // click answered with 1 makes the modal view the mouse-down view; 3 comes back as 2, and the
  // outside click gives 2 although the answer is set to 1. The first row leaves a tracked view
  // behind, so the next ones also check that it does not linger.
  struct Case {
    double x, y;
    int32_t answer;
    int32_t expected;
    bool tracked;
  };
  const Case cases[] = {
      {60, 30, 1, 1, true},   // inside, handled
      {60, 30, 3, 2, false},  // inside, handled without tracking: still 2
      {60, 30, 2, 2, false},
      {10, 10, 1, 2, false},  // outside
  };
  for (const Case& c : cases) {
    modal->mouseDownResult = c.answer;
    log.clear();
    EXPECT_EQ(down(c.x, c.y), c.expected);
    EXPECT_EQ(frame->getMouseDownView() == modal, c.tracked);
    EXPECT_TRUE(log.matching("down below").empty());
  }
  // Moves go to the modal view only, in frame coordinates.
  log.clear();
  // 5,5 lies outside the modal view, which starts at 50,20, and still reaches it. The logged 5,5
  // shows that the corner was not subtracted.
  ViewPoint p(5, 5);
  MouseButtons b = 0;
  frame->onMouseMoved(p, b);
  EXPECT_EQ(log.matching("moved"), (std::vector<std::string>{"moved modal 5,5 b0"}));
  // The modal view is the last child: drawn last.
  EXPECT_EQ(frame->getView(frame->getViewCount() - 1), modal);
}

TEST_F(InputFixture, SecondModalViewOrAnAttachedOneIsRefused) {
  modal = new CRecordingView(ViewRect(0, 0, 10, 10), "modal", &log);
  ASSERT_TRUE(frame->setModalView(modal));
  auto* second = new CRecordingView(ViewRect(0, 0, 10, 10), "second");
  EXPECT_FALSE(frame->setModalView(second));
  EXPECT_EQ(frame->getModalView(), modal);
  // The frame did not take over the refused view, so the test still holds its reference and gives
  // it back itself.
  second->release();

  ASSERT_TRUE(frame->setModalView(nullptr));
  EXPECT_EQ(frame->getModalView(), nullptr);
  EXPECT_FALSE(frame->isChild(modal));
  EXPECT_FALSE(modal->isAttached());
  CRecordingView* attached = add(ViewRect(0, 0, 5, 5), "attached");
  EXPECT_FALSE(frame->setModalView(attached));
}

TEST_F(InputFixture, MouseDownOutsideTheFocusViewDropsTheFocusFirst) {
  CRecordingView* field = add(ViewRect(0, 0, 50, 20), "field");
  add(ViewRect(100, 0, 150, 20), "other");
  field->setWantsFocus(true);
  frame->setFocusView(field);
  log.clear();
  // 120,10 hits other and misses field, which ends at x 50. The focus is given up before the click
  // is passed on, so the loosefocus entry comes first.
  down(120, 10);
  EXPECT_EQ(frame->getFocusView(), nullptr);
  auto entries = log.entries();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[0], "loosefocus field");
  EXPECT_EQ(entries[1], "down other 120,10 b2");

  frame->setFocusView(field);
  down(50, 20);  // on the edge: inside
  EXPECT_EQ(frame->getFocusView(), field);
}

TEST_F(InputFixture, FocusChangeMarksViewsThatWantFocusAndIgnoresReentry) {
  CRecordingView* a = add(ViewRect(0, 0, 10, 10), "A");
  CRecordingView* b = add(ViewRect(20, 0, 30, 10), "B");
  a->setWantsFocus(true);
  // Runs the pending pass, so that A being dirty afterwards comes from the focus change and not
  // from having just been added.
  frame->idle();
  frame->setFocusView(a);
  EXPECT_TRUE(a->isDirty());
  EXPECT_TRUE(log.matching("takefocus").empty()) << "the new focus view is not called";
  // A focus change from inside looseFocus has no effect.
  a->onLooseFocus = [&](CRecordingView&) { frame->setFocusView(a); };
  // A's handler runs in the middle of this call and asks for A again. Had the frame obeyed, the
  // focus would have gone back to A or the calls would have nested; B as the focus view and a
  // single loosefocus entry show that the inner request was dropped.
  frame->setFocusView(b);
  EXPECT_EQ(frame->getFocusView(), b);
  EXPECT_EQ(log.count("loosefocus A"), 1);
  EXPECT_FALSE(b->isDirty()) << "B does not want the focus: not marked";
}

TEST_F(InputFixture, KeyOrderFocusThenModalThenTree) {
  CRecordingView* tree = add(ViewRect(0, 0, 10, 10), "tree");
  CRecordingView* focus = add(ViewRect(20, 0, 30, 10), "focus");
  frame->setFocusView(focus);
  modal = new CRecordingView(ViewRect(40, 0, 50, 10), "modal", &log);
  frame->setModalView(modal);
  // This is the one view that handles the key, and it was added first, so a walk from the last
  // child to the first reaches it at the end. That puts the whole order into the log.
  tree->keyDownResult = 1;
  EXPECT_EQ(key(VKEY_SPACE), 1);
  // The modal view is also a child, asked again by the tree walk.
  EXPECT_EQ(log.matching("keydown"), (std::vector<std::string>{"keydown focus", "keydown modal", "keydown modal",
                                                               "keydown focus", "keydown tree"}));
  log.clear();
  KeyRecord k;
  EXPECT_EQ(frame->onKeyUp(k), -1);
  // Key-up has no walk over the children: tree is not asked, and when neither the focus view nor
  // the modal view handles the key the frame answers -1.
  EXPECT_EQ(log.matching("keyup"), (std::vector<std::string>{"keyup focus", "keyup modal"}));
  modal->keyUpResult = 1;
  EXPECT_EQ(frame->onKeyUp(k), 1);
}

TEST_F(InputFixture, TabTraversal) {
  // a b (no focus) [c d] e, with c and d inside a container.
  CRecordingView* a = add(ViewRect(0, 0, 10, 10), "a");
  CRecordingView* b = add(ViewRect(10, 0, 20, 10), "b");
  auto* box = new CViewContainer(ViewRect(20, 0, 60, 10));
  frame->addView(box);
  CRecordingView* c = add(ViewRect(0, 0, 10, 10), "c", box);
  CRecordingView* d = add(ViewRect(10, 0, 20, 10), "d", box);
  CRecordingView* e = add(ViewRect(60, 0, 70, 10), "e");
  for (CRecordingView* v : {a, c, d, e}) v->setWantsFocus(true);
  (void)b;

  struct Case {
    CView* from;
    uint8_t modifier;
    int32_t result;
    CView* after;
  };
  const Case cases[] = {
      {nullptr, 0, 1, a},
      {a, 0, 1, c},                        // b does not want the focus; into the container
      {c, 0, 1, d},                        // within the container
      {d, 0, 1, e},                        // climbs out of the container
      {e, 0, -1, nullptr},                 // last: no successor, focus cleared
      {nullptr, kKeyModifierShift, 1, e},  // Shift+Tab from nothing starts at the end
      {e, kKeyModifierShift, 1, d},
      {c, kKeyModifierShift, 1, a},
      {a, kKeyModifierShift, -1, nullptr},
  };
  for (const Case& t : cases) {
    // Set anew for each row, so the rows do not depend on one another. In the row from c with
    // Shift, the search leaves the container backwards, passes over b and ends on a.
    frame->setFocusView(t.from);
    EXPECT_EQ(key(VKEY_TAB, t.modifier), t.result);
    EXPECT_EQ(frame->getFocusView(), t.after);
  }
}

// The container is the frame's last child, so the search climbs out of it and finds nothing. Tab
// does not wrap round within one key press: the first press clears the focus, and the second
// starts from no focus and finds the view again.
TEST_F(InputFixture, TabFromTheLastFocusableViewInsideAContainerClearsTheFocus) {
  auto* box = new CViewContainer(ViewRect(0, 0, 50, 50));
  frame->addView(box);
  CRecordingView* only = add(ViewRect(0, 0, 10, 10), "only", box);
  only->setWantsFocus(true);
  frame->setFocusView(only);
  EXPECT_EQ(key(VKEY_TAB), -1);
  EXPECT_EQ(frame->getFocusView(), nullptr);
  EXPECT_EQ(key(VKEY_TAB), 1) << "the next Tab starts from the beginning";
  EXPECT_EQ(frame->getFocusView(), only);
}

// The modal view never asks for the focus while a does, yet Tab picks the modal view: the usual
// search through the children is not used. The second Tab answers -1 rather than moving on to a.
TEST_F(InputFixture, TabWithAModalViewStaysOnIt) {
  add(ViewRect(0, 0, 10, 10), "a")->setWantsFocus(true);
  modal = new CRecordingView(ViewRect(50, 0, 60, 10), "modal", &log);
  frame->setModalView(modal);
  EXPECT_EQ(key(VKEY_TAB), 1);
  EXPECT_EQ(frame->getFocusView(), modal);
  EXPECT_EQ(key(VKEY_TAB), -1) << "from the modal view there is nowhere to go";
}

// Both views contain 10,10 and top was added later, so it is asked first. Accepting the wheel also
// makes it the mouse-down view, which a later wheel taken by under does not change.
TEST_F(InputFixture, WheelGoesToTheTopmostHitChildUnchanged) {
  CRecordingView* under = add(ViewRect(0, 0, 100, 100), "under");
  CRecordingView* top = add(ViewRect(0, 0, 50, 50), "top");
  top->setWantsWheel(false);  // the frame does not ask
  top->wheelResult = true;
  under->wheelResult = true;
  ViewPoint p(10, 10);
  MouseButtons b = 0;
  float distance = -2.5f;
  EXPECT_TRUE(frame->onWheel(p, distance, b));
  EXPECT_FLOAT_EQ(top->lastWheelDistance, -2.5f);
  EXPECT_TRUE(log.matching("wheel under").empty());
  EXPECT_EQ(frame->getMouseDownView(), top);

  top->wheelResult = false;  // declined: the next child below is asked
  ViewPoint q(10, 10);
  EXPECT_TRUE(frame->onWheel(q, distance, b));
  EXPECT_EQ(log.matching("wheel under").size(), 1u);
  EXPECT_EQ(frame->getMouseDownView(), top) << "an existing mouse-down view is kept";
  under->wheelResult = false;
  EXPECT_FALSE(frame->onWheel(q, distance, b));
  // Stored as the last mouse state.
  ViewPoint last;
  frame->getMouseLocation(last);
  EXPECT_EQ(last.x, 10);
}

TEST_F(InputFixture, RemovedViewsAreForgottenAsFocusAndMouseOver) {
  CRecordingView* a = add(ViewRect(0, 0, 50, 50), "A");
  frame->setFocusView(a);
  ViewPoint p(10, 10);
  MouseButtons b = 0;
  frame->onMouseMoved(p, b);
  ASSERT_EQ(frame->getMouseOverView(), a);
  // The frame hands out both views as pointers. If they outlived the removal, a later key or mouse
  // event could go to a view that is no longer in the tree.
  frame->removeView(a, true);
  EXPECT_EQ(frame->getFocusView(), nullptr);
  EXPECT_EQ(frame->getMouseOverView(), nullptr);
}

TEST_F(InputFixture, CursorGoesToThePlatformFrameAndIsResetOnDestruction) {
  frame->setCursor(Gui::kCursorHand);
  EXPECT_EQ(platform()->currentCursor(), Gui::kCursorHand);
  // The destructor resets it; a platform frame kept alive shows that.
  auto* other = new CFrame(ViewRect(0, 0, 10, 10), nullptr, nullptr);
  auto* otherPlatform = static_cast<CNullPlatformFrame*>(other->getPlatformFrame());
  // This extra reference keeps the platform frame alive past other->release(), so its list of
  // cursors can still be read. The last line of the test gives it back.
  otherPlatform->retain();
  other->setCursor(Gui::kCursorWait);
  other->release();
  EXPECT_EQ(otherPlatform->cursors(), (std::vector<int32_t>{Gui::kCursorWait, Gui::kCursorDefault}));
  otherPlatform->release();
}

}  // namespace
