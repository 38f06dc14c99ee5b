// Text edits: opening the native field, the commit rules (Return commits
// once in one bracket, an unchanged Return sends nothing, closing without
// Return sends one empty bracket), drags with fine mode, resets, the plain
// value in every path, and the field's geometry.
#include <gtest/gtest.h>

#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/TextEdit.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "gui_toolkit/views/tests/ControlFixtures.h"

namespace {

using namespace Gui;
using Log = std::vector<std::string>;
using ZovTest::CTextParameter;
using ZovTest::NativeFakes;

class TextEdits : public ZovTest::ControlTest {
 protected:
  // A CValueEdit at (20, 20)-(80, 40), bound to p when given.
  CValueEdit* make(CTextParameter* p, bool drag = false) {
    auto* t = new CValueEdit(ViewRect(20, 20, 80, 40), 0, "start", nullptr, 0, p);
    t->setListener(&listener_);
    t->setDragValue(drag);
    frame_->addView(t);
    if (p) t->setParameter(p);  // now with a frame: registered
    return t;
  }
  int32_t click(double x, double y, MouseButtons b) {
    ViewPoint w(x, y);
    return frame_->onMouseDown(w, b);
  }
  ZovTest::CFakeTextField* field() { return NativeFakes::instance().field; }
};

TEST_F(TextEdits, DoubleClickOpensTheFieldSingleClickDoesNot) {
  CValueEdit* t = make(nullptr);
  EXPECT_EQ(click(30, 30, kLButton), kMouseDownNotHandled);
  EXPECT_FALSE(t->isEditOpen());
  EXPECT_EQ(click(30, 30, kLButton | kDoubleClick), kMouseDownHandledNoTracking);
  ASSERT_TRUE(t->isEditOpen());
  EXPECT_EQ(field()->text, "start");
  EXPECT_EQ(frame_->getFocusView(), t);
  // A second double click keeps the one field.
  ZovTest::CFakeTextField* first = field();
  click(30, 30, kLButton | kDoubleClick);
  EXPECT_EQ(field(), first);
  EXPECT_EQ(NativeFakes::instance().fieldsAlive, 1);
  // Keys go to the open field.
  KeyRecord esc{0, VKEY_ESCAPE, 0};
  EXPECT_EQ(t->onKeyDown(esc), 1);
  EXPECT_EQ(field()->keys, (std::vector<int32_t>{VKEY_ESCAPE}));

  // Not editable: no hit, no field.
  auto* fixed = make(nullptr);
  fixed->setEditable(false);
  EXPECT_FALSE(fixed->hitTest(ViewPoint(30, 30)));
}

TEST_F(TextEdits, ReturnCommitsOnceToTheParameter) {
  CTextParameter p(5, 0.0f, 1000.0f, 100.0f);
  p.setDisplayType(Framework::kDisplayPlain);
  CValueEdit* t = make(&p);
  click(30, 30, kLButton | kDoubleClick);
  clearLogs();
  field()->text = "250";
  field()->callback->platformLooseFocus(true);
  EXPECT_FALSE(t->isEditOpen());
  EXPECT_EQ(p.typed, (Log{"250"}));
  EXPECT_EQ(host(), (Log{"begin 5", "automate 5 0.25", "end 5"}));
  EXPECT_EQ(listener_.entries, (Log{"begin", "value", "end"}));
  EXPECT_EQ(frame_->getFocusView(), nullptr);
  // The text follows the parameter's change, which the editor hands back.
  editor_.parameterChanged(&p, nullptr);
  EXPECT_STREQ(t->getTextPointer(), "v=250");
}

TEST_F(TextEdits, ClosingWithoutReturnCommitsNothing) {
  CTextParameter p(5, 0.0f, 1000.0f, 100.0f);
  struct Case {
    const char* name;
    std::string typed;
    bool withReturn;
    Log host;
  } cases[] = {
      {"unchanged Return", "v=100", true, {}},
      {"changed, focus lost", "999", false, {"begin 5", "end 5"}},
      {"unchanged, focus lost", "v=100", false, {}},
  };
  CValueEdit* t = make(&p);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    click(30, 30, kLButton | kDoubleClick);
    ASSERT_TRUE(t->isEditOpen());
    clearLogs();
    field()->text = c.typed;
    field()->callback->platformLooseFocus(c.withReturn);
    EXPECT_FALSE(t->isEditOpen());
    EXPECT_EQ(host(), c.host);
    EXPECT_TRUE(p.typed.empty());
    EXPECT_NEAR(p.getNormalized(), 0.1, 1e-6);
  }
  // A click elsewhere closes the field the same way.
  click(30, 30, kLButton | kDoubleClick);
  field()->text = "999";
  clearLogs();
  click(150, 150, kLButton);
  EXPECT_FALSE(t->isEditOpen());
  EXPECT_EQ(host(), (Log{"begin 5", "end 5"}));
  // Tab from the field: the frame's traversal closes it without a commit.
  click(30, 30, kLButton | kDoubleClick);
  field()->text = "999";
  EXPECT_FALSE(field()->callback->platformKeyDown(KeyRecord{0, VKEY_TAB, 0}));
  EXPECT_FALSE(t->isEditOpen());
  EXPECT_TRUE(p.typed.empty());
}

TEST_F(TextEdits, UnboundReturnStoresTheTypedText) {
  CValueEdit* t = make(nullptr);
  click(30, 30, kLButton | kDoubleClick);
  field()->text = "hello \xC3\xA9";
  field()->callback->platformLooseFocus(true);
  EXPECT_STREQ(t->getTextPointer(), "hello \xC3\xA9");
  EXPECT_EQ(listener_.entries, (Log{"begin", "value", "end"}));
  EXPECT_TRUE(host().empty());  // no parameter, no host
}

TEST_F(TextEdits, DestroyedWhileOpenClosesTheFieldByTheSameRule) {
  CTextParameter p(5, 0.0f, 1000.0f, 100.0f);
  CValueEdit* t = make(&p);
  click(30, 30, kLButton | kDoubleClick);
  field()->text = "300";
  clearLogs();
  frame_->removeView(t, true);
  EXPECT_EQ(NativeFakes::instance().fieldsAlive, 0);
  EXPECT_EQ(frame_->getFocusView(), nullptr);
  EXPECT_TRUE(p.typed.empty());
}

// The parameter's plain value, in every path: construction, parameter
// change, drag and reset (range 0..1000, so a normalised value would read
// differently).
TEST_F(TextEdits, TextShowsThePlainValueInEveryPath) {
  CTextParameter p(5, 0.0f, 1000.0f, 200.0f);
  auto* t = new CValueEdit(ViewRect(20, 20, 80, 40), 0, nullptr, nullptr, 0, &p);
  EXPECT_STREQ(t->getTextPointer(), "v=200");
  t->setDragValue(true);
  frame_->addView(t);
  t->setParameter(&p);
  p.setNormalized(0.5, Framework::kSourceHost);
  editor_.parameterChanged(&p, nullptr);
  EXPECT_STREQ(t->getTextPointer(), "v=500");
  // Drag 20 pixels up: 0.6.
  ViewPoint at(30, 30), up(30, 10);
  MouseButtons left = kLButton;
  ASSERT_EQ(frame_->onMouseDown(at, left), 1);
  frame_->onMouseMoved(up, left);
  frame_->onMouseUp(up, left);
  EXPECT_STREQ(t->getTextPointer(), "v=600");
  // Reset to the default.
  MouseButtons middle = kMButton;
  frame_->onMouseDown(at, middle);
  EXPECT_STREQ(t->getTextPointer(), "v=200");
  // The dials' own path: setValue with the plain value.
  t->setValue(750.0f);
  EXPECT_STREQ(t->getTextPointer(), "v=750");
}

TEST_F(TextEdits, DragsWithFineModeAndLimits) {
  struct Case {
    float start;
    MouseButtons buttons;
    double up;
    float expected;
  } cases[] = {
      {0.2f, kLButton, 100, 0.7f}, {0.2f, kRButton, 100, 0.25f}, {0.2f, kLButton | kShift, 100, 0.25f},
      {0.9f, kLButton, 100, 1.0f}, {0.1f, kLButton, -100, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " b" << c.buttons << " up " << c.up);
    CTextParameter p(6, 0.0f, 1.0f, c.start);
    CValueEdit* t = make(&p, true);
    clearLogs();
    ViewPoint at(30, 30), to(30, 30 - c.up);
    MouseButtons b = c.buttons;
    ASSERT_EQ(frame_->onMouseDown(at, b), 1);
    frame_->onMouseMoved(to, b);
    frame_->onMouseUp(to, b);
    EXPECT_NEAR(t->getValue(), c.expected, 1e-5);
    EXPECT_NEAR(p.getNormalized(), c.expected, 1e-5);
    const Log h = host();
    ASSERT_GE(h.size(), 2u);
    EXPECT_EQ(h.front(), "begin 6");
    EXPECT_EQ(h.back(), "end 6");
    frame_->removeView(t, true);
  }
  // The control's own range narrows what 0..1 allows.
  CTextParameter p(6, 0.0f, 1.0f, 0.5f);
  CValueEdit* t = make(&p, true);
  t->setMax(0.6f);
  ViewPoint at(30, 30), to(30, -170);
  MouseButtons left = kLButton;
  frame_->onMouseDown(at, left);
  frame_->onMouseMoved(to, left);
  EXPECT_FLOAT_EQ(t->getValue(), 0.6f);
  frame_->onMouseUp(to, left);
}

TEST_F(TextEdits, ShiftHalfwayDoesNotJump) {
  CTextParameter p(6, 0.0f, 1.0f, 0.0f);
  CValueEdit* t = make(&p, true);
  ViewPoint at(30, 30), mid(30, -20), next(30, -21), further(30, -31);
  MouseButtons left = kLButton, shift = kLButton | kShift;
  frame_->onMouseDown(at, left);
  frame_->onMouseMoved(mid, left);
  EXPECT_NEAR(t->getValue(), 0.25f, 1e-6);
  // Shift pressed: the step where it happened is still coarse (51 pixels
  // give 0.255, not the fine 0.0255); from there on ten times finer.
  frame_->onMouseMoved(next, shift);
  EXPECT_NEAR(t->getValue(), 0.255f, 1e-5);
  frame_->onMouseMoved(further, shift);
  EXPECT_NEAR(t->getValue(), 0.26f, 1e-5);
  frame_->onMouseUp(further, shift);
}

TEST_F(TextEdits, MiddleClickResetsOnlyADraggableEdit) {
  CTextParameter p(6, 0.0f, 1.0f, 0.3f);
  CValueEdit* still = make(&p, false);
  p.setNormalized(0.9, Framework::kSourceHost);
  MouseButtons middle = kMButton;
  ViewPoint at(30, 30);
  EXPECT_EQ(still->onMouseDown(at, middle), kMouseDownNotHandled);
  EXPECT_NEAR(p.getNormalized(), 0.9, 1e-6);
  frame_->removeView(still, true);

  CValueEdit* t = make(&p, true);
  clearLogs();
  EXPECT_EQ(frame_->onMouseDown(at, middle), kMouseDownHandledNoTracking);
  EXPECT_NEAR(p.getNormalized(), 0.3, 1e-6);
  EXPECT_EQ(host(), (Log{"begin 6", "automate 6 0.3", "end 6"}));
  EXPECT_FALSE(t->isEditOpen());
}

// A press without left or right button is not tracked: its bracket must not
// stay open.
TEST_F(TextEdits, UntrackedPressClosesItsBracket) {
  CTextParameter p(6, 0.0f, 1.0f, 0.3f);
  make(&p, true);
  clearLogs();
  ViewPoint at(30, 30);
  MouseButtons extra = kButton4;
  EXPECT_EQ(frame_->onMouseDown(at, extra), kMouseDownNotHandled);
  EXPECT_EQ(host(), (Log{"begin 6", "end 6"}));
}

// The base text edit's click opens a bracket that no release closes; it is
// closed at once.
TEST_F(TextEdits, PlainTextEditClickIsAClosedBracket) {
  CTextParameter p(9, 0.0f, 1.0f, 0.3f);
  auto* t = new CTextEdit(ViewRect(20, 20, 80, 40), frame_);
  frame_->addView(t);
  t->setParameter(&p);
  t->setListener(&listener_);
  ViewPoint at(30, 30);
  MouseButtons left = kLButton;
  EXPECT_EQ(t->onMouseDown(at, left), kMouseDownHandledNoTracking);
  EXPECT_EQ(host(), (Log{"begin 9", "end 9"}));
  EXPECT_EQ(listener_.entries, (Log{"begin", "end"}));
  // With the double-click style a single click does nothing.
  t->setStyle(kDoubleClickStyle);
  frame_->setFocusView(nullptr);
  EXPECT_EQ(t->onMouseDown(at, left), kMouseDownNotHandled);
}

TEST_F(TextEdits, FieldGeometryInFrameCoordinates) {
  auto* box = new CViewContainer(ViewRect(40, 50, 190, 190));
  frame_->addView(box);
  auto* t = new CValueEdit(ViewRect(10, 10, 90, 40), 0, "x", nullptr, 0, nullptr);
  box->addView(t);
  // 30 high, edit font height 9: a field of 12, centred.
  const ViewRect r = t->getEditRect();
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  const TextFieldGeometry g = ComputeTextFieldGeometry(*t);
  EXPECT_DOUBLE_EQ(g.rect.top, 69);
  EXPECT_DOUBLE_EQ(g.rect.bottom, 81);
  EXPECT_EQ(g.fontHeight, 9);
  EXPECT_EQ(g.alignment, 1);

  t->setMaxLength(300);
  EXPECT_EQ(t->getMaxLength(), 254);
  t->setFontColor(ColorRGBA(200, 100, 50, 128));
  const ColorRGBA c = t->getFontColor();
  EXPECT_EQ(c.alpha, 255);
  EXPECT_EQ(c.red, 100);
}

TEST(TextEditConstruction, FromItsSettingsRecord) {
  CValueEdit::CInfo info;
  CView* made = nullptr;
  info.size = ViewRect(0, 0, 60, 20);
  info.result = &made;
  info.maxLength = 400;
  info.dragValue = true;
  info.backColor = ColorRGBA(1, 2, 3, 255);
  info.construct();
  ASSERT_NE(made, nullptr);
  auto* t = static_cast<CValueEdit*>(made);
  EXPECT_EQ(t->getMaxLength(), 254);
  EXPECT_TRUE(t->getDragValue());
  EXPECT_TRUE(t->wantsFocus());
  EXPECT_TRUE(t->getTransparency());
  EXPECT_EQ(t->getEditFontHeight(), 11);
  EXPECT_EQ(t->getFontSize(), 11);
  EXPECT_TRUE(t->isTypeOf("CTextEdit"));
  EXPECT_TRUE(t->isTypeOf("CControl"));
  EXPECT_FALSE(t->isTypeOf("COptionMenu"));
  // Texts are cut to 255 bytes, never inside a character.
  const std::string longText = std::string(254, 'a') + "\xC3\xA9";
  t->setText(longText.c_str());
  EXPECT_EQ(std::string(t->getTextPointer()), std::string(254, 'a'));
  made->release();
}

}  // namespace
