/*
 * Ties the control tests to one shared NativeFakes record: the fake platform frame notes the
 * latest text field there and counts pop-ups, and a test can read these back or supply the pop-up
 * script. SetUp renews the record and installs the factory before it builds the frame; TearDown
 * empties and releases the frame, then checks that no field survived.
 */
#include "gui_toolkit/views/tests/ControlFixtures.h"

#include <cstdio>

#include "gui_toolkit/graphics/DrawContext.h"
#include "gui_toolkit/views/Frame.h"

namespace ZovTest {

NativeFakes& NativeFakes::instance() {
  static NativeFakes fakes;
  return fakes;
}

Gui::IOSTextEdit* CFakeNativePlatformFrame::createTextEdit(Gui::CFrame*, Gui::ITextEditCallback* callback,
                                                           Gui::CView*) {
  NativeFakes& f = NativeFakes::instance();
  f.field = new CFakeTextField(callback, &f.fieldsAlive);
  return f.field;
}

Gui::IOSOptionMenu* CFakeNativePlatformFrame::createOptionMenu(Gui::CFrame*) {
  NativeFakes& f = NativeFakes::instance();
  ++f.popups;
  return new CFakePopup(f.popupScript);
}

void CTextParameter::valueToString(double plain, Core::IString& text) {
  char t[64];
  std::snprintf(t, sizeof t, "v=%g", plain);
  text.set(t);
}

void CTextParameter::setValueFromString(Core::IString& text) {
  // Recorded before the base class gets the text, which it receives as a modifiable reference.
  typed.push_back(text.get());
  CFakeParameter::setValueFromString(text);
}

void ControlTest::SetUp() {
  NativeFakes::instance() = NativeFakes();
  Gui::SetPlatformFrameFactory(&factory_);
  frame_ = new Gui::CFrame(ViewRect(0, 0, 200, 200), nullptr, &editor_);
}

void ControlTest::TearDown() {
  frame_->removeAll(true);
  frame_->release();
  Gui::SetPlatformFrameFactory(nullptr);
  EXPECT_EQ(NativeFakes::instance().fieldsAlive, 0) << "a native field outlived its text edit";
}

Gui::CBitmap* MakeStrip(int32_t w, int32_t h, int32_t frames, const std::function<ColorRGBA(int32_t)>& colours) {
  auto* strip = new Gui::CBitmap();
  strip->create(w, h * frames);
  Gui::CDrawContext* c = strip->getDrawContext();
  for (int32_t i = 0; i < frames; ++i) {
    // Frames are stacked downwards: with h 10, frame 2 fills y 20 to 30.
    c->setFillColor(colours(i));
    c->drawRect(ViewRect(0, double(i) * h, w, double(i + 1) * h), kShapeFill);
  }
  return strip;
}

}  // namespace ZovTest
