// Where the native field sits over its text edit and how big its font is.
#include <gtest/gtest.h>

#include "gui_toolkit/views/NativeControls.h"

namespace {

using namespace Gui;

// Feeds chosen rectangles, font heights, insets and scales to ComputeTextFieldGeometry through a
// stub callback and checks the rectangle, font size and alignment that come back. FixedCallback
// answers the geometry queries from its public fields, whose initial values let a test set just
// what it varies. No native field is opened, so the arithmetic is tested alone.
class FixedCallback : public ITextEditCallback {
 public:
  ViewRect rect;
  double fontHeight = 11.0;
  int32_t alignment = 1;
  ViewPoint inset;
  double scale = 1.0;

  ColorRGBA getBackColor() override { return {}; }
  ColorRGBA getFontColor() override { return {}; }
  double getFontHeight() override { return fontHeight; }
  int32_t getTextAlignment() override { return alignment; }
  const char* getText() override { return ""; }
  ViewRect getEditRect() override { return rect; }
  ViewRect getVisibleEditRect() override { return rect; }
  ViewPoint getTextInset() override { return inset; }
  void platformLooseFocus(bool) override {}
  bool platformKeyDown(const KeyRecord&) override { return false; }
  // Scaling multiplies each edge about the origin, so position grows along with size: a top of 108
  // at scale 2 becomes 216.
  ViewRect scaleRect(const ViewRect& r) override {
    return {r.left * scale, r.top * scale, r.right * scale, r.bottom * scale};
  }
};

TEST(TextFieldGeometry, CentredAtFontHeightPlusThreeOrAsHighAsTheControl) {
  struct Case {
    ViewRect control;
    double fontHeight;
    // With inset {2, 3} a control 30 high leaves 24; the field of 14 then has 5 spare on each
    // side, which puts its top at 3 + 5 = 8.
    ViewPoint inset;
    double scale;
    ViewRect field;
    // A whole number: font height 9.6 gives 9, while the field's height keeps the fraction, 12.6
    // in 20, leaving 3.7 above and below.
    int32_t font;
  } cases[] = {
      // 30 high, font 11: 14 high, 8 above and below.
      {{10, 100, 90, 130}, 11.0, {}, 1.0, {10, 108, 90, 122}, 11},
      // 10 high: exactly the control, font 10.
      {{0, 0, 50, 10}, 11.0, {}, 1.0, {0, 0, 50, 10}, 10},
      // Inset taken off each side first.
      {{0, 0, 50, 30}, 11.0, {2, 3}, 1.0, {2, 8, 48, 22}, 11},
      // The rectangle is scaled, the font height is not.
      {{10, 100, 90, 130}, 11.0, {}, 2.0, {20, 216, 180, 244}, 11},
      {{0, 0, 40, 20}, 9.6, {}, 1.0, {0, 3.7, 40, 16.3}, 9},
  };
  for (const Case& c : cases) {
    FixedCallback cb;
    cb.rect = c.control;
    cb.fontHeight = c.fontHeight;
    cb.inset = c.inset;
    cb.scale = c.scale;
    const TextFieldGeometry g = ComputeTextFieldGeometry(cb);
    SCOPED_TRACE(testing::Message() << "control top " << c.control.top << " bottom " << c.control.bottom);
    EXPECT_NEAR(g.rect.left, c.field.left, 1e-9);
    EXPECT_NEAR(g.rect.top, c.field.top, 1e-9);
    EXPECT_NEAR(g.rect.right, c.field.right, 1e-9);
    EXPECT_NEAR(g.rect.bottom, c.field.bottom, 1e-9);
    EXPECT_EQ(g.fontHeight, c.font);
  }
}

TEST(TextFieldGeometry, AlignmentLeftRightOrCentre) {
  FixedCallback cb;
  cb.rect = {0, 0, 10, 10};
  // Values outside 0 to 2, here 5 and -1, fall back to 1.
  const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {5, 1}, {-1, 1}};
  for (auto [given, used] : cases) {
    cb.alignment = given;
    EXPECT_EQ(ComputeTextFieldGeometry(cb).alignment, used) << given;
  }
}

}  // namespace
