// The native edit field on a real X server: where it opens, what it shows,
// typing with UTF-8, Return, Tab and focus loss, each with the control
// deleting the field inside the callback as the text edit does.
#include "gui_toolkit/x11/tests/X11TestHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gui_toolkit/x11/X11FrameWindow.h"
#include "gui_toolkit/x11/X11TextEdit.h"

namespace Gui::X11 {
namespace {

using Testing::TestHost;

constexpr int kW = 300, kH = 120;

// A frame that paints a flat grey and takes every click.
class FlatClient : public IFrameWindowClient {
 public:
  FlatClient() {
    bitmap.create(kW, kH);
    PixelBuffer b = bitmap.topDownBuffer();
    for (uint32_t y = 0; y < b.height; ++y)
      for (uint32_t x = 0; x < b.width; ++x) {
        uint8_t* p = b.firstRow + int64_t(y) * b.stride + 4 * x;
        p[0] = p[1] = p[2] = 0x50;
        p[3] = 255;
      }
  }
  int32_t windowMouseDown(ViewPoint, MouseButtons) override {
    ++downs;
    return 1;
  }
  void windowMouseUp(ViewPoint, MouseButtons) override {}
  void windowMouseMoved(ViewPoint, MouseButtons) override {}
  void windowMouseExited(ViewPoint, MouseButtons) override {}
  void windowWheel(ViewPoint, float, MouseButtons) override {}
  bool windowKeyDown(const KeyRecord&) override { return true; }
  bool windowKeyUp(const KeyRecord&) override { return true; }
  IOSBitmap* windowBitmap() override { return &bitmap; }
  bool windowDrag(DragPhase, const DropItems*, ViewPoint) override { return false; }
  CPlatformBitmap bitmap;
  int downs = 0;
};

// The text edit's side: records what the field reports and deletes the
// field where the control would.
class Control : public ITextEditCallback {
 public:
  ColorRGBA getBackColor() override { return {255, 255, 230, 255}; }
  ColorRGBA getFontColor() override { return {20, 20, 20, 255}; }
  double getFontHeight() override { return fontHeight; }
  int32_t getTextAlignment() override { return alignment; }
  const char* getText() override { return text.c_str(); }
  ViewRect getEditRect() override { return rect; }
  ViewRect getVisibleEditRect() override { return rect; }
  ViewPoint getTextInset() override { return {2, 0}; }
  void platformLooseFocus(bool returnPressed) override {
    log.push_back(returnPressed ? "commit" : "close");
    if (field) committed = field->getText();
    field.reset();  // the control deletes the field inside the call
  }
  bool platformKeyDown(const KeyRecord& key) override {
    log.push_back("key " + std::to_string(key.virt) + " " + std::to_string(key.modifier));
    field.reset();  // the frame's Tab traversal closes the field
    return true;
  }
  ViewRect scaleRect(const ViewRect& r) override { return r; }

  std::unique_ptr<TextEdit> field;
  std::vector<std::string> log;
  std::string text = "100";
  std::string committed;
  double fontHeight = 11;
  int alignment = 0;
  ViewRect rect{40, 30, 140, 60};
};

class TextEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<TestHost>(kW, kH);
    if (!host_->ok()) GTEST_SKIP() << host_->whyNot();
    frame_ = FrameWindow::create(host_->parent(), kW, kH, &client_);
    ASSERT_NE(frame_, nullptr);
    ASSERT_TRUE(host_->waitMapped(frame_->window()));
    frame_->invalidRect(ViewRect(0, 0, kW, kH));
    ASSERT_TRUE(settle());
  }
  void TearDown() override { control_.field.reset(); }
  void open() {
    control_.field = std::make_unique<TextEdit>(*frame_, &control_);
    EXPECT_TRUE(host_->waitMapped(control_.field->window()));
    EXPECT_TRUE(settle());
  }
  // Everything the server has for our connection so far is handled.
  bool settle() {
    return host_->settle(frame_->connection().display(), [this] { frame_->dispatchEvents(); });
  }
  bool pumpUntil(const std::function<bool()>& done) {
    return TestHost::pumpUntil([this] { frame_->dispatchEvents(); }, done);
  }

  std::unique_ptr<TestHost> host_;
  FlatClient client_;
  Control control_;
  std::unique_ptr<FrameWindow> frame_;
};

TEST_F(TextEditTest, OpensCentredOverTheControlWithItsTextSelected) {
  open();
  TextEdit& f = *control_.field;
  // 30 pixels high with an 11-pixel font: 14 high, 8 above and below.
  EXPECT_EQ(f.x(), 42);
  EXPECT_EQ(f.y(), 38);
  EXPECT_EQ(f.width(), 96);
  EXPECT_EQ(f.height(), 14);
  EXPECT_EQ(f.fontHeight(), 11);
  EXPECT_EQ(f.model().selectionStart(), 0u);
  EXPECT_EQ(f.model().selectionEnd(), 3u);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(host_->display, &focus, &revert);
  EXPECT_EQ(focus, f.window());
  // Background in the control's colour, the selected text on the
  // selection colour; around the field the frame's picture.
  EXPECT_EQ(host_->pixel(f.window(), f.width() - 2, 1), 0xFFFFE6u);
  EXPECT_EQ(host_->pixel(f.window(), 1, 0), 0x3399FFu);
  EXPECT_EQ(host_->pixel(frame_->window(), 41, 45), 0x505050u);
  host_->savePng(frame_->window(), std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/text_edit_open.png");
}

TEST_F(TextEditTest, TypingReplacesTheSelectionAndReturnCommitsOnce) {
  open();
  host_->typeText("250");
  ASSERT_TRUE(pumpUntil([&] { return control_.field && control_.field->model().text() == "250"; }));
  host_->savePng(frame_->window(), std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/text_edit_typed.png");
  host_->tap(XK_Return);
  host_->tap(XK_Return);  // the field is gone: nothing more
  ASSERT_TRUE(pumpUntil([&] { return !control_.field; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(control_.log, (std::vector<std::string>{"commit"}));
  EXPECT_EQ(control_.committed, "250");
}

TEST_F(TextEditTest, AnAccentedLetterArrivesAsUtf8) {
  open();
  host_->typeSymbol(XK_eacute);
  pumpUntil([&] { return control_.field && control_.field->model().text() != "100"; });
  EXPECT_EQ(std::string(control_.field->getText()), "\xC3\xA9");
}

TEST_F(TextEditTest, EditingKeysAndClickToCaret) {
  control_.text = "abcdef";
  open();
  host_->tap(XK_End);
  host_->tap(XK_BackSpace);  // abcde
  host_->tap(XK_Home);
  host_->tap(XK_Delete);  // bcde
  host_->key(XK_Shift_L, true);
  host_->tap(XK_Right);
  host_->tap(XK_Right);
  host_->key(XK_Shift_L, false);
  host_->typeText("x");  // xde
  pumpUntil([&] { return control_.field->model().text() == "xde"; });
  ASSERT_EQ(control_.field->model().text(), "xde");
  // A click left of the text puts the caret at its start.
  host_->moveTo(control_.field->window(), 1, 5);
  host_->click(1);
  ASSERT_TRUE(pumpUntil([&] { return control_.field->model().caret() == 0; }));
  EXPECT_FALSE(control_.field->model().hasSelection());
  EXPECT_TRUE(control_.log.empty());
}

// Delete and Right take whole characters of two, three and four bytes.
TEST_F(TextEditTest, DeleteAndRightKeysTakeWholeCharacters) {
  control_.text = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";  // e acute, euro, grinning face, z
  open();
  host_->tap(XK_Home);
  host_->tap(XK_Delete);  // the e acute goes
  host_->tap(XK_Right);   // past the euro
  host_->tap(XK_Delete);  // the face goes
  host_->tap(XK_Right);   // past the z: the end
  host_->typeText("q");
  ASSERT_TRUE(pumpUntil([&] {
    return control_.field && control_.field->model().text() ==
                                 "\xE2\x82\xAC"
                                 "zq";
  })) << control_.field->model().text();
  EXPECT_EQ(control_.field->model().caret(), 5u);
}

TEST_F(TextEditTest, TabAndShiftTabGoToTheFrameWithoutCommit) {
  for (bool shift : {false, true}) {
    control_.log.clear();
    open();
    if (shift) host_->key(XK_Shift_L, true);
    host_->tap(XK_Tab);
    if (shift) host_->key(XK_Shift_L, false);
    ASSERT_TRUE(pumpUntil([&] { return !control_.field; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(control_.log, (std::vector<std::string>{shift ? "key 2 1" : "key 2 0"}));
  }
}

TEST_F(TextEditTest, AClickInTheFrameClosesWithoutCommitBeforeTheFrameHearsOfIt) {
  open();
  host_->moveTo(frame_->window(), 200, 90);
  host_->click(1);
  ASSERT_TRUE(pumpUntil([&] { return !control_.field && client_.downs == 1; }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(control_.log, (std::vector<std::string>{"close"}));
}

TEST_F(TextEditTest, AnotherWindowTakingTheFocusClosesTheField) {
  open();
  XSetInputFocus(host_->display, host_->window, RevertToParent, CurrentTime);
  XSync(host_->display, 0);
  ASSERT_TRUE(pumpUntil([&] { return !control_.field; }));
  EXPECT_EQ(control_.log, (std::vector<std::string>{"close"}));
}

TEST_F(TextEditTest, DeletingTheFieldCallsNoCallbackAndKeysFromTheHostEdit) {
  open();
  KeyRecord digit;
  digit.character = '7';
  EXPECT_EQ(control_.field->onKeyDown(digit), 1);
  KeyRecord tab;
  tab.virt = VKEY_TAB;
  EXPECT_EQ(control_.field->onKeyDown(tab), -1);
  KeyRecord escape;
  escape.virt = VKEY_ESCAPE;
  EXPECT_EQ(control_.field->onKeyDown(escape), 1);
  EXPECT_EQ(std::string(control_.field->getText()), "7");
  control_.field.reset();
  ASSERT_TRUE(settle());
  EXPECT_TRUE(control_.log.empty());
}

}  // namespace
}  // namespace Gui::X11
