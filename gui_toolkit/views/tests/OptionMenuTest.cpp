// Option menus: the value rule, list and choice indexes, check styles, the
// pop-up's result reaching the right menu and listener, a bound menu with
// separators mapping its parameter both ways, and the native model built
// from a real menu tree.
#include <gtest/gtest.h>

#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/OptionMenu.h"
#include "gui_toolkit/views/tests/ControlFixtures.h"

namespace {

using namespace Gui;
using Log = std::vector<std::string>;
using ZovTest::CFakeParameter;
using ZovTest::NativeFakes;

class OptionMenus : public ZovTest::ControlTest {
 protected:
  COptionMenu* make(std::initializer_list<const char*> titles, uint32_t style = 0, int32_t tag = 0) {
    auto* m = new COptionMenu(ViewRect(20, 20, 100, 40), frame_, &listener_, tag, nullptr, nullptr, style);
    for (const char* t : titles) m->addEntry(t);
    frame_->addView(m);
    return m;
  }
  static std::string title(const CMenuItem* e) { return e && e->getTitle() ? e->getTitle() : "(none)"; }
};

TEST_F(OptionMenus, ValueSelectsFloorOfValuePlusTwoHundredths) {
  COptionMenu* m = make({"A", "B", "C", "D"});
  struct Case {
    float v;
    int32_t index;  // expected current list index afterwards
  } cases[] = {{2.99f, 3}, {-0.01f, 0}, {1.5f, 1}, {-0.03f, 1}, {4.0f, 1}, {3.98f, 1}, {3.97f, 3}};
  for (const Case& c : cases) {
    m->setValue(c.v);
    EXPECT_EQ(m->getCurrentIndex(true), c.index) << c.v;
  }
  // Refused values leave the value too.
  m->setValue(1.0f);
  m->setValue(9.0f);
  EXPECT_EQ(m->getValue(), 1.0f);
}

TEST_F(OptionMenus, ListAndChoiceIndexes) {
  COptionMenu* m = make({"A", "-", "B"});
  EXPECT_EQ(m->getEntryCount(), 3);
  EXPECT_TRUE(m->getEntry(1)->isSeparator());
  EXPECT_TRUE(m->setCurrent(1, false));  // the second real entry
  EXPECT_EQ(title(m->getCurrent()), "B");
  EXPECT_EQ(m->getCurrentIndex(false), 1);
  EXPECT_EQ(m->getCurrentIndex(true), 2);
  EXPECT_FALSE(m->setCurrent(1, true));  // a separator
  EXPECT_EQ(m->getCurrentIndex(true), 2);
  EXPECT_TRUE(m->setCurrent(7, false));  // past the end: the last entry
  EXPECT_EQ(m->getCurrentIndex(true), 2);
  EXPECT_TRUE(m->setCurrent(-4, false));
  EXPECT_EQ(m->getCurrentIndex(true), 2);
  EXPECT_EQ(m->listIndexOfChoice(0), 0);
  EXPECT_EQ(m->listIndexOfChoice(1), 2);
  EXPECT_EQ(m->listIndexOfChoice(2), -1);

  // "-" appends whatever the index; entries insert where asked.
  m->addEntry("-", 0);
  EXPECT_TRUE(m->getEntry(3)->isSeparator());
  m->addEntry("Z", 0);
  EXPECT_EQ(title(m->getEntry(0)), "Z");
  m->addEntry("Y", 99);
  EXPECT_EQ(title(m->getEntry(5)), "Y");
  EXPECT_EQ(title(m->getEntry(-1)), "Z");
  EXPECT_EQ(m->getEntry(6), nullptr);
  EXPECT_TRUE(m->removeEntry(0));
  EXPECT_FALSE(m->removeEntry(9));
  EXPECT_EQ(m->getEntryCount(), 5);
  EXPECT_TRUE(m->removeAllEntry());
  EXPECT_EQ(m->getEntry(0), nullptr);
}

TEST_F(OptionMenus, CheckStyles) {
  COptionMenu* alone = make({"A", "B", "C"}, kMultipleCheckStyle);
  alone->checkEntry(0, true);
  alone->checkEntry(2, true);
  alone->setValue(1.0f);
  EXPECT_FALSE(alone->isCheckedEntry(0));
  EXPECT_TRUE(alone->isCheckedEntry(1));
  EXPECT_FALSE(alone->isCheckedEntry(2));

  COptionMenu* toggling = make({"A", "B"}, kCheckStyle);
  toggling->setCurrent(1);
  EXPECT_TRUE(toggling->isCheckedEntry(1));
  toggling->setCurrent(1);
  EXPECT_FALSE(toggling->isCheckedEntry(1));
  EXPECT_FALSE(toggling->checkEntry(5, true));
  toggling->setPrefixNumbers(3);
  toggling->setPrefixNumbers(9);
  toggling->setPrefixNumbers(-1);
  EXPECT_EQ(toggling->getPrefixNumbers(), 3);
}

// The pop-up answers (submenu, 2): the submenu takes the value and tells its
// own listener; the clicked menu owns the edit bracket.
TEST_F(OptionMenus, ChoiceInASubmenuReachesThatSubmenu) {
  ZovTest::CRecordingListener subListener;
  auto* sub = new COptionMenu(ViewRect(0, 0, 10, 10), nullptr, &subListener, 7);
  for (const char* t : {"X", "Y", "Z"}) sub->addEntry(t);
  COptionMenu* top = make({"A"}, 0, 3);
  top->addSubMenu(sub, "More");
  sub->release();  // the entry holds it
  NativeFakes::instance().popupScript = [sub](COptionMenu*) { return OptionMenuResult{sub, 2}; };

  ViewPoint at(30, 30);
  MouseButtons right = kRButton;
  EXPECT_EQ(frame_->onMouseDown(at, right), kMouseDownHandledNoTracking);
  EXPECT_EQ(sub->getCurrentIndex(true), 2);
  EXPECT_EQ(subListener.entries, (Log{"value 7"}));
  EXPECT_EQ(listener_.entries, (Log{"begin 3", "end 3"}));
  int32_t index = -1;
  EXPECT_EQ(top->getLastResult(index), sub);
  EXPECT_EQ(index, 2);

  // Dismissed: nothing changes, and the last result is cleared.
  NativeFakes::instance().popupScript = nullptr;
  listener_.entries.clear();
  EXPECT_FALSE(top->popup());
  EXPECT_EQ(top->getLastResult(index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_TRUE(listener_.entries.empty());

  // A menu that is not part of this tree is no answer.
  auto* stranger = new COptionMenu(ViewRect(0, 0, 10, 10), nullptr, nullptr, 0);
  stranger->addEntry("S");
  NativeFakes::instance().popupScript = [stranger](COptionMenu*) { return OptionMenuResult{stranger, 0}; };
  EXPECT_FALSE(top->popup());
  stranger->release();

  // Middle button: not handled, no pop-up.
  const int32_t popups = NativeFakes::instance().popups;
  MouseButtons middle = kMButton;
  EXPECT_EQ(top->onMouseDown(at, middle), kMouseDownNotHandled);
  EXPECT_EQ(NativeFakes::instance().popups, popups);
}

// A bound menu with separators: the parameter's plain value is the choice
// index both ways, so automation and state restore land on the entry that
// wrote it.
TEST_F(OptionMenus, BoundMenuWithSeparatorsMapsChoicesBothWays) {
  CFakeParameter p(4, 0.0f, 2.0f, 0.0f);  // three choices
  COptionMenu* m = make({"Low", "-", "Mid", "-", "High"});
  m->setParameter(&p);
  EXPECT_EQ(title(m->getCurrent()), "Low");

  // The user picks High (list index 4): the parameter gets choice 2.
  NativeFakes::instance().popupScript = [m](COptionMenu*) { return OptionMenuResult{m, 4}; };
  ASSERT_TRUE(m->popup());
  EXPECT_NEAR(p.getNormalized(), 1.0, 1e-6);
  EXPECT_EQ(p.lastSource.load(), Framework::kSourceControl);
  EXPECT_EQ(host(), (Log{"begin 4", "automate 4 1", "end 4"}));

  // The host sets choice 1 (Mid) and then each choice in turn.
  struct Case {
    double normalised;
    const char* shown;
  } cases[] = {{0.5, "Mid"}, {0.0, "Low"}, {1.0, "High"}, {0.49, "Mid"}};
  for (const Case& c : cases) {
    p.setNormalized(c.normalised, Framework::kSourceHost);
    editor_.parameterChanged(&p, nullptr);
    EXPECT_EQ(title(m->getCurrent()), c.shown) << c.normalised;
  }
}

TEST_F(OptionMenus, NativeModelOfARealTreeMapsBackToItsEntries) {
  auto* s1 = new COptionMenu(ViewRect(0, 0, 10, 10), nullptr, nullptr, 0, nullptr, nullptr, kCheckStyle);
  s1->addEntry("X");
  s1->addEntry("Y", -1, kMenuItemChecked);
  auto* s2 = new COptionMenu(ViewRect(0, 0, 10, 10), nullptr, nullptr, 0);
  s2->addEntry("Z");
  COptionMenu* top = make({"A"});
  top->addSubMenu(s1, "S1");
  top->addEntry("B", -1, kMenuItemDisabled);
  top->addSubMenu(s2, "S2");
  top->setPrefixNumbers(2);
  s1->release();
  s2->release();

  const NativeMenu n = BuildNativeMenu(top);
  ASSERT_EQ(n.levels.size(), 3u);
  EXPECT_EQ(n.levels[0].items[2].text, "3 B");
  EXPECT_EQ(n.levels[0].items[2].flags, kNativeMenuGreyed);
  EXPECT_EQ(n.levels[1].items[1].flags, kNativeMenuChecked);
  struct Case {
    int32_t command;
    COptionMenu* menu;
    int32_t index;
  } cases[] = {{0, top, 0}, {2, top, 2}, {4, s1, 0}, {5, s1, 1}, {6, s2, 0}, {1, nullptr, 0}, {7, nullptr, 0}};
  for (const Case& c : cases) {
    const OptionMenuResult r = ResolveNativeCommand(n, c.command);
    EXPECT_EQ(r.menu, c.menu) << c.command;
    EXPECT_EQ(r.index, c.index) << c.command;
  }

  // A pop-up that works as the window layer does: model, choice, result.
  NativeFakes::instance().popupScript = [](COptionMenu* menu) {
    return ResolveNativeCommand(BuildNativeMenu(menu), 5);
  };
  ASSERT_TRUE(top->popup());
  EXPECT_EQ(s1->getCurrentIndex(true), 1);
}

TEST_F(OptionMenus, AnchorUnderTheControlOrOverIt) {
  COptionMenu* below = make({"A"});
  ViewPoint p;
  ASSERT_TRUE(below->popupAnchor(p));
  EXPECT_EQ(p.x, 20);
  EXPECT_EQ(p.y, 40);
  COptionMenu* above = make({"A"}, kOptionMenuPopupAbove);
  ASSERT_TRUE(above->popupAnchor(p));
  EXPECT_EQ(p.y, 20);
}

TEST_F(OptionMenus, CloneSharesEntriesAndStartsFresh) {
  COptionMenu* m = make({"A", "B"});
  m->setCurrent(1);
  m->setPrefixNumbers(2);
  m->setItemsPerColumn(5);
  auto* copy = static_cast<COptionMenu*>(m->clone());
  EXPECT_EQ(copy->getEntryCount(), 2);
  EXPECT_EQ(copy->getEntry(1), m->getEntry(1));
  EXPECT_EQ(copy->getCurrentIndex(true), -1);
  EXPECT_EQ(copy->getPrefixNumbers(), 0);
  EXPECT_EQ(copy->getItemsPerColumn(), 5);
  EXPECT_EQ(copy->getEntry(1)->getNbReference(), 2);
  copy->release();
  EXPECT_EQ(m->getEntry(1)->getNbReference(), 1);
  EXPECT_TRUE(m->isTypeOf("CParamDisplay"));
  EXPECT_STREQ(m->getClassName(), "COptionMenu");
}

}  // namespace
