// The control base: change detection, clamping, the reset gesture's one
// bracket, square mapping, registration with the editor (and the entry a
// removed control must not leave behind), edit brackets that always match,
// hints.
#include <gtest/gtest.h>

#include "gui_toolkit/views/Control.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "gui_toolkit/views/tests/ControlFixtures.h"

namespace {

using namespace Gui;
using ZovTest::CFakeParameter;
using Log = std::vector<std::string>;

class CTestControl : public CControl {
 public:
  CTestControl(const ViewRect& r, CFrame* f, CControlListener* l, int32_t tag = 0) : CControl(r, f, l, tag) {}
  void draw(CDrawContext*) override { setDirty(false); }
  CView* clone() const override { return new CTestControl(*this); }
  int32_t parameterCalls = 0;
  void onParameterChanged(Framework::IPluginParameter* p) override {
    ++parameterCalls;
    CControl::onParameterChanged(p);
  }
};

class ControlBase : public ZovTest::ControlTest {
 protected:
  CTestControl* add(CFakeParameter* p = nullptr) {
    auto* c = new CTestControl(ViewRect(10, 10, 50, 50), frame_, &listener_);
    frame_->addView(c);
    if (p) c->setParameter(p);
    return c;
  }
};

TEST_F(ControlBase, ChangeDetectionAndClampOrder) {
  CTestControl* c = add();
  EXPECT_TRUE(c->isDirty());  // new
  c->setDirty(false);
  EXPECT_FALSE(c->isDirty());
  c->setValue(0.3f);  // no setDirty, yet dirty
  EXPECT_TRUE(c->isDirty());
  c->setValue(-1.0f);
  c->setDirty(true);
  EXPECT_EQ(c->getOldValue(), 0.0f);
  EXPECT_TRUE(c->isDirty());

  struct Case {
    float min, max, value, clamped;
  } cases[] = {{0.0f, 1.0f, 1.5f, 1.0f},
               {0.0f, 1.0f, -0.5f, 0.0f},
               {0.0f, 1.0f, 0.5f, 0.5f},
               // The maximum is tested first: in an inverted range everything
               // above the maximum becomes the maximum.
               {0.8f, 0.2f, 0.5f, 0.2f},
               {0.8f, 0.2f, 0.9f, 0.2f},
               {0.8f, 0.2f, 0.1f, 0.8f}};
  for (const Case& k : cases) {
    c->setMin(k.min);
    c->setMax(k.max);
    c->setValue(k.value);
    c->clampValue();
    EXPECT_FLOAT_EQ(c->getValue(), k.clamped) << k.min << ".." << k.max << " " << k.value;
  }
}

TEST_F(ControlBase, ResetGestureIsOneBracketWithTheDefault) {
  CFakeParameter p(5, 0.0f, 4.0f, 1.0f);  // default plain 1 = normalised 0.25
  CTestControl* c = add(&p);
  c->setValue(0.9f);
  struct Case {
    MouseButtons buttons;
    bool acts;
  } cases[] = {{kMButton, true},           {kControl | kLButton, true},
               {kMButton | kShift, false}, {kControl | kLButton | kDoubleClick, false},
               {kLButton, false},          {kRButton | kMButton, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.buttons);
    c->setValue(0.9f);
    p.setNormalized(0.9, Framework::kSourceHost);
    clearLogs();
    p.lastSource = -1;
    EXPECT_EQ(c->checkDefaultValue(k.buttons), k.acts);
    if (k.acts) {
      EXPECT_FLOAT_EQ(c->getValue(), 0.25f);
      EXPECT_NEAR(p.getNormalized(), 0.25, 1e-6);
      EXPECT_EQ(p.lastSource.load(), Framework::kSourceControl);
      EXPECT_EQ(listener_.entries, (Log{"begin", "value", "end"}));
      EXPECT_EQ(host(), (Log{"begin 5", "automate 5 0.25", "end 5"}));
    } else {
      EXPECT_FLOAT_EQ(c->getValue(), 0.9f);
      EXPECT_TRUE(listener_.entries.empty());
      EXPECT_TRUE(host().empty());
    }
  }
}

TEST_F(ControlBase, SquareMappingBothWaysAndForeignParameters) {
  CFakeParameter p(1), other(2);
  CTestControl* c = add();
  c->setSquareMapping(true);
  c->setParameter(&p);
  p.setNormalized(0.25, Framework::kSourceHost);
  c->onParameterChanged(&p);
  EXPECT_FLOAT_EQ(c->getValue(), 0.5f);
  c->setValue(0.5f);
  c->valueChanged();
  EXPECT_NEAR(p.getNormalized(), 0.25, 1e-6);
  // Reset writes the default back, not its square.
  p.setDefault(0.36f);
  c->checkDefaultValue(kMButton);
  EXPECT_NEAR(p.getNormalized(), 0.36, 1e-6);

  c->setValue(0.7f);
  c->onParameterChanged(&other);
  c->onParameterChanged(nullptr);
  EXPECT_FLOAT_EQ(c->getValue(), 0.7f);
}

TEST_F(ControlBase, RegistrationFollowsBinding) {
  CFakeParameter a(1), b(2);
  // Bound before it has a frame: not registered yet; attached under the
  // editor: shows the value and is listed, so it follows later changes.
  a.setNormalized(0.6, Framework::kSourceHost);
  auto* early = new CTestControl(ViewRect(0, 0, 10, 10), nullptr, nullptr);
  early->setParameter(&a);
  EXPECT_EQ(editor_.registeredControlCount(&a), 0);
  frame_->addView(early);
  EXPECT_FLOAT_EQ(early->getValue(), 0.6f);
  EXPECT_EQ(editor_.registeredControlCount(&a), 1);
  early->parameterCalls = 0;
  editor_.parameterChanged(&a, nullptr);
  EXPECT_EQ(early->parameterCalls, 1);
  frame_->removeView(early, true);
  EXPECT_EQ(editor_.registeredControlCount(&a), 0);

  CTestControl* c = add(&a);
  EXPECT_EQ(editor_.registeredControlCount(&a), 1);
  c->setParameter(&b);
  EXPECT_EQ(editor_.registeredControlCount(&a), 0);
  EXPECT_EQ(editor_.registeredControlCount(&b), 1);
  c->parameterCalls = 0;
  editor_.parameterChanged(&a, nullptr);
  EXPECT_EQ(c->parameterCalls, 0);
  editor_.parameterChanged(&b, nullptr);
  EXPECT_EQ(c->parameterCalls, 1);
  // The sender is skipped.
  editor_.parameterChanged(&b, c);
  EXPECT_EQ(c->parameterCalls, 1);

  // A copy starts unbound and unregistered.
  CView* copy = c->clone();
  EXPECT_EQ(static_cast<CControl*>(copy)->getParameter(), nullptr);
  EXPECT_EQ(editor_.registeredControlCount(&b), 1);
  copy->release();
}

// A control removed (and so destroyed) while the editor stays open leaves no
// entry behind: the next parameter change calls nobody (under the sanitizer
// build, the dangling entry is a use after free).
TEST_F(ControlBase, RemovedControlLeavesNoEntryInTheEditor) {
  CFakeParameter p(3);
  auto* box = new CViewContainer(ViewRect(0, 0, 100, 100));
  frame_->addView(box);
  auto* c = new CTestControl(ViewRect(0, 0, 10, 10), frame_, nullptr);
  box->addView(c);
  c->setParameter(&p);
  ASSERT_EQ(editor_.registeredControlCount(&p), 1);

  box->removeView(c, true);  // removed and released: gone
  EXPECT_EQ(editor_.registeredControlCount(&p), 0);
  editor_.parameterChanged(&p, nullptr);

  // Removed without release and added again elsewhere: listed once more.
  auto* kept = new CTestControl(ViewRect(0, 0, 10, 10), frame_, nullptr);
  box->addView(kept);
  kept->setParameter(&p);
  box->removeView(kept, false);
  EXPECT_EQ(editor_.registeredControlCount(&p), 0);
  frame_->addView(kept);
  EXPECT_EQ(editor_.registeredControlCount(&p), 1);
  EXPECT_EQ(kept->getRegisteredEditor(), &editor_);

  // Closing the editor's tree unregisters everything.
  frame_->removeAll(true);
  EXPECT_EQ(editor_.registeredControlCount(&p), 0);
  editor_.parameterChanged(&p, nullptr);
}

TEST_F(ControlBase, HostHearsOnlyMatchedBrackets) {
  CFakeParameter p(7), q(8), hidden(-1);
  // An end with no begin is dropped; nested begins need as many ends.
  editor_.endEdit(&p);
  editor_.beginEdit(&p);
  editor_.beginEdit(&p);
  editor_.beginEdit(&q);
  editor_.endEdit(&p);
  editor_.endEdit(&q);
  editor_.endEdit(&q);
  editor_.endEdit(&p);
  editor_.endEdit(&p);
  editor_.beginEdit(&hidden);
  editor_.endEdit(&hidden);
  EXPECT_EQ(host(), (Log{"begin 7", "begin 7", "begin 8", "end 7", "end 8", "end 7"}));

  // Through a control: the listener hears every call, the host the brackets.
  clearLogs();
  CTestControl* c = add(&p);
  c->endEdit();
  c->beginEdit();
  c->automate();
  c->endEdit();
  EXPECT_EQ(listener_.entries, (Log{"end", "begin", "end"}));
  EXPECT_EQ(host(), (Log{"begin 7", "automate 7 0", "end 7"}));
  EXPECT_EQ(frame_->getFocusView(), c);  // beginEdit takes the focus
}

TEST_F(ControlBase, HintsAndModifierClicks) {
  CTestControl* c = add();
  ViewPoint in(20, 20), out(80, 80);
  MouseButtons none = 0, left = kLButton;
  EXPECT_EQ(c->onMouseMoved(in, none), 1);
  EXPECT_EQ(c->onMouseMoved(out, none), 0);
  c->onMouseEntered(in, left);  // a button held: no hint
  c->onMouseExited(in, none);
  c->showHint("tip");
  EXPECT_EQ(editor_.hints, (Log{"", "", "tip"}));
  c->setEnabled(false);
  c->showHint("tip");
  EXPECT_EQ(editor_.hints.size(), 3u);

  struct Taker : CControlListener {
    void valueChanged(CControl*) override {}
    int32_t controlModifierClicked(CControl*, MouseButtons b) override { return b & kShift ? 1 : 0; }
  } taker;
  c->setListener(&taker);
  MouseButtons shift = kLButton | kShift;
  EXPECT_EQ(c->onModifierClick(shift), 1);
  EXPECT_EQ(c->onModifierClick(left), 0);
}

}  // namespace
