// The page button bar: faces from the pictures, selection by click and by
// value, and the cross-fade that advances with each draw.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "analyser_ui/ButtonBar.h"
#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/graphics/DrawingHelpers.h"

using namespace Gui;

namespace {

class Recorder : public CControlListener {
 public:
  void valueChanged(CControl* bar) override { values.push_back(bar->getValue()); }
  std::vector<float> values;
};

struct Bar {
  Bar() {
    picture->create(138, 90);
    bar->addButton(picture.get(), 118, 25, 0);
    bar->addButton(picture.get(), 118, 25, 0);
    bar->addButton(picture.get(), 48, 25, 1);
  }
  ~Bar() { bar->release(); }
  std::unique_ptr<CBitmap> picture = std::make_unique<CBitmap>();
  Recorder listener;
  CButtonBar* bar = new CButtonBar(ViewRect(312, 1, 756, 46), nullptr, &listener, 0x42544E42);
};

}  // namespace

TEST(ButtonBar, FacesSitInsideTheirPictures) {
  Bar b;
  ASSERT_EQ(b.bar->count(), 3);
  EXPECT_EQ(b.bar->getMax(), 2.0f);
  // A 90-pixel picture (45 per look) around a 25-pixel face: margin 10.
  const ButtonBarEntry& first = b.bar->entry(0);
  EXPECT_EQ(first.imageRect.bottom, 45.0);
  EXPECT_EQ(first.hitRect.left, 312 + 10.0);
  EXPECT_EQ(first.hitRect.top, 1 + 10.0);
  EXPECT_EQ(first.hitRect.right, 312 + 10.0 + 118);
  EXPECT_EQ(b.bar->entry(1).hitRect.left, 312 + 118 + 10.0);
  EXPECT_EQ(b.bar->entry(2).hitRect.left, 312 + 236 + 10.0);
  // A clone has the same faces, value, listener and tag.
  b.bar->setValue(2.0f);
  auto* copy = static_cast<CButtonBar*>(b.bar->clone());
  EXPECT_EQ(copy->count(), 3);
  EXPECT_EQ(copy->getValue(), 2.0f);
  EXPECT_EQ(copy->getTag(), 0x42544E42);
  EXPECT_EQ(copy->getListener(), &b.listener);
  EXPECT_EQ(copy->entry(2).hitRect.left, b.bar->entry(2).hitRect.left);
  for (const char* name : {"CButtonBar", "CControl", "CView"}) EXPECT_TRUE(copy->isTypeOf(name)) << name;
  EXPECT_FALSE(copy->isTypeOf("CViewContainer"));
  copy->release();
  // No picture, or an eleventh button: refused.
  b.bar->addButton(nullptr, 10, 10, 0);
  EXPECT_EQ(b.bar->count(), 3);
  for (int i = 3; i < 12; ++i) b.bar->addButton(b.picture.get(), 10, 10, 0);
  EXPECT_EQ(b.bar->count(), CButtonBar::kMaxButtons);
  EXPECT_EQ(b.bar->getMax(), 9.0f);
}

TEST(ButtonBar, ClicksSelectTheFirstFaceHoldingThePoint) {
  Bar b;
  struct Case {
    double x, y;
    float value;  // -1: no face, the value stays
    bool told;
  };
  const double faceTop = 11, edge = 312 + 10 + 118;  // the right edge of face 0 is the left edge of face 1
  const Case cases[] = {
      {330, faceTop + 5, 0.0f, true}, {edge, faceTop + 5, 0.0f, true}, {edge + 1, faceTop + 5, 1.0f, true},
      {600, faceTop, 2.0f, true},     {600, faceTop - 1, 2.0f, false}, {320, faceTop + 5, 2.0f, false},
  };
  for (const Case& c : cases) {
    b.listener.values.clear();
    ViewPoint p(c.x, c.y);
    MouseButtons buttons = kRButton;
    EXPECT_EQ(b.bar->onMouseDown(p, buttons), 1);
    EXPECT_EQ(b.bar->getValue(), c.value) << c.x << "," << c.y;
    EXPECT_EQ(b.listener.values.size(), c.told ? 1u : 0u) << c.x << "," << c.y;
  }
  // From outside: no listener call, not clamped.
  b.listener.values.clear();
  b.bar->setValue(-1.0f);
  EXPECT_EQ(b.bar->getValue(), -1.0f);
  EXPECT_TRUE(b.listener.values.empty());
}

// 510 levels per 360 ms and at least 10 per draw: draws 5 ms apart move by
// 10, a draw 180 ms after the last completes the change.
TEST(ButtonBar, SelectionFadesWithTheDraws) {
  Bar b;
  CBitmap surface;
  surface.create(800, 60);
  struct Case {
    float value;
    uint32_t msSinceLast;
    int32_t levels[3];
  };
  const Case steps[] = {
      {0.97f, 5, {10, 0, 0}},      // 0.97 + 0.02 truncates to 0
      {0.97f, 5, {20, 0, 0}},      //
      {0.97f, 180, {255, 0, 0}},   //
      {0.99f, 5, {245, 10, 0}},    // 0.99 selects 1
      {0.99f, 1000, {0, 255, 0}},  //
  };
  for (const Case& c : steps) {
    b.bar->setValue(c.value);
    b.bar->setFadeClock(GetTickCountMs() - c.msSinceLast);
    b.bar->draw(surface.getDrawContext());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b.bar->entry(i).fadeLevel, c.levels[i]) << c.value << " " << i;
  }
}
