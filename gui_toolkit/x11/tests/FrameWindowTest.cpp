// The frame window under a real X server: painting from the bitmap, mouse,
// wheel, keys, leave, auto-repeat, keys no view takes, a host that destroys
// its window first, and the error handler.
#include "gui_toolkit/x11/tests/X11TestHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui_toolkit/x11/X11Connection.h"
#include "gui_toolkit/x11/X11FrameWindow.h"

namespace Gui::X11 {
namespace {

using Testing::TestHost;

// One callback as the client saw it. RecordingClient fills these fields by position and leaves the
// trailing ones at zero, so their order must match the braces in its push_back calls.
struct Event {
  std::string kind;
  double x = 0, y = 0;
  MouseButtons buttons = 0;
  float distance = 0;
  int virt = 0, modifier = 0;
  int character = 0;
};

// Stands in for the frame: it owns the bitmap that the window paints from and appends each input
// callback to one list, so tests can check order across kinds as well as counts.
class RecordingClient : public IFrameWindowClient {
 public:
  RecordingClient(int w, int h) { bitmap.create(uint32_t(w), uint32_t(h)); }
  int32_t windowMouseDown(ViewPoint p, MouseButtons b) override {
    events.push_back({"down", p.x, p.y, b});
    return 1;
  }
  void windowMouseUp(ViewPoint p, MouseButtons b) override { events.push_back({"up", p.x, p.y, b}); }
  void windowMouseMoved(ViewPoint p, MouseButtons b) override { events.push_back({"move", p.x, p.y, b}); }
  void windowMouseExited(ViewPoint p, MouseButtons b) override { events.push_back({"exit", p.x, p.y, b}); }
  void windowWheel(ViewPoint p, float d, MouseButtons b) override { events.push_back({"wheel", p.x, p.y, b, d}); }
  // The key is recorded before the answer is given, so a refused key still shows up in events. The
  // test for keys that no view takes waits on exactly that.
  bool windowKeyDown(const KeyRecord& k) override {
    events.push_back({"keydown", 0, 0, 0, 0, k.virt, k.modifier, k.character});
    return takeKeys;
  }
  bool windowKeyUp(const KeyRecord& k) override {
    events.push_back({"keyup", 0, 0, 0, 0, k.virt, k.modifier, k.character});
    return takeKeys;
  }
  IOSBitmap* windowBitmap() override { return &bitmap; }
  bool windowDrag(DragPhase phase, const DropItems* items, ViewPoint p) override {
    // Indexed by the numeric value of the phase, so DragPhase has to run enter, drag, leave, drop
    // from 0.
    static const char* names[] = {"enter", "drag", "leave", "drop"};
    events.push_back({names[int(phase)], p.x, p.y});
    // A phase without items leaves the list from an earlier phase in place.
    if (items != nullptr) dropped = *items;
    return true;
  }

  int count(const std::string& kind) const {
    int n = 0;
    for (const Event& e : events) n += e.kind == kind;
    return n;
  }
  // Returns copies in arrival order, so the result stays valid when events grows or is cleared
  // afterwards.
  std::vector<Event> only(const std::string& kind) const {
    std::vector<Event> out;
    for (const Event& e : events)
      if (e.kind == kind) out.push_back(e);
    return out;
  }
  // Fills the bitmap (rows top-down as drawn) with a colour function.
  template <class F>
  void fill(F colour) {
    PixelBuffer b = bitmap.topDownBuffer();
    for (uint32_t y = 0; y < b.height; ++y)
      for (uint32_t x = 0; x < b.width; ++x) {
        // The colour is 0xRRGGBB and goes into memory blue first: 0x3366CC becomes the bytes CC,
        // 66, 33 and then 255.
        const uint32_t c = colour(int(x), int(y));
        // The row offset is computed in 64 bits before the stride is applied; x counts pixels of
        // four bytes.
        uint8_t* p = b.firstRow + int64_t(y) * b.stride + 4 * x;
        p[0] = uint8_t(c);
        p[1] = uint8_t(c >> 8);
        p[2] = uint8_t(c >> 16);
        p[3] = 255;
      }
  }

  CPlatformBitmap bitmap;
  std::vector<Event> events;
  bool takeKeys = true;
  DropItems dropped;
};

constexpr int kW = 240, kH = 160;

class FrameWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host is 40 pixels larger each way, which leaves a strip where the pointer is over the
    // host but not over the frame window. SetUp parks it there at (260, 180), beyond the 240 by
    // 160 frame.
    host_ = std::make_unique<TestHost>(kW + 40, kH + 40);
    // Without a usable server the test is skipped, not failed, and its body does not run.
    if (!host_->ok()) GTEST_SKIP() << host_->whyNot();
    window_ = FrameWindow::create(host_->parent(), kW, kH, &client_);
    ASSERT_NE(window_, nullptr);
    ASSERT_TRUE(host_->waitMapped(window_->window()));
    // Start every test with the pointer away from the window.
    host_->moveTo(host_->window, kW + 20, kH + 20);
    ASSERT_TRUE(host_->pointerOver(host_->window));
    ASSERT_TRUE(settle());
    // Creating the window and moving the pointer may already have produced callbacks. They are
    // handled by the settle above and dropped here, so each test counts from zero.
    client_.events.clear();
  }
  // Everything the server has for our connection so far is handled (our
  // own requests, drawing included, are done).
  bool settle() {
    return host_->settle(window_->connection().display(), [this] { window_->dispatchEvents(); });
  }
  // The window handles its events only when dispatchEvents runs, and that happens on the test's
  // own thread. Waiting without pumping would therefore never see a callback.
  bool pumpUntil(const std::function<bool()>& done) {
    return TestHost::pumpUntil([this] { window_->dispatchEvents(); }, done);
  }

  // Members are destroyed in reverse order: the window goes first, while the client it calls and
  // the host that holds its parent still exist.
  std::unique_ptr<TestHost> host_;
  RecordingClient client_{kW, kH};
  std::unique_ptr<FrameWindow> window_;
};

TEST_F(FrameWindowTest, WindowShowsTheBitmapAndAnInvalidationRepaintsOnlyItsRectangle) {
  // Red grows with x and green with y, so a shifted, flipped or channel-swapped copy differs. At
  // (120, 80) both are 127, which gives 0x7F7F40.
  client_.fill([](int x, int y) { return uint32_t((x * 255 / kW) << 16 | (y * 255 / kH) << 8 | 0x40); });
  window_->invalidRect(ViewRect(0, 0, kW, kH));
  ASSERT_TRUE(settle());
  int w = 0, h = 0;
  const std::vector<uint8_t> shown = host_->capture(window_->window(), w, h);
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  PixelBuffer b = client_.bitmap.topDownBuffer();
  // Mismatches are counted so that a failure prints one number instead of thousands of lines.
  // Three bytes per pixel are compared; the fourth is left out because it carries no visible
  // colour.
  int differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      differing += std::memcmp(&shown[(size_t(y) * kW + x) * 4], b.firstRow + int64_t(y) * b.stride + 4 * x, 3) != 0;
  EXPECT_EQ(differing, 0);
  host_->savePng(window_->window(), std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/frame_window_gradient.png");

  // A new picture, but only (10.5, 20.2)-(30.2, 40.7) invalidated: the
  // window shows the new colour in the rounded-out rectangle (10, 20)-(31, 41)
  // and the old picture everywhere else.
  client_.fill([](int, int) { return 0xFF00FFu; });
  window_->invalidRect(ViewRect(10.5, 20.2, 30.2, 40.7));
  ASSERT_TRUE(settle());
  struct Probe {
    int x, y;
    bool inside;
  } probes[] = {{10, 20, true},  {30, 40, true},  {20, 30, true},  {9, 20, false},
                {31, 30, false}, {20, 19, false}, {20, 41, false}, {200, 100, false}};
  // The probes sit on both sides of each edge. Right and bottom are exclusive: (30, 40) is the
  // last repainted pixel, while x = 31 and y = 41 still show the old picture.
  for (const Probe& p : probes) {
    // The bitmap is magenta all over by now, so the old colour has to be computed again from the
    // gradient's formula.
    const uint32_t old = uint32_t((p.x * 255 / kW) << 16 | (p.y * 255 / kH) << 8 | 0x40);
    EXPECT_EQ(host_->pixel(window_->window(), p.x, p.y), p.inside ? 0xFF00FFu : old) << p.x << "," << p.y;
  }
}

TEST_F(FrameWindowTest, ExposeRepaintsWhatAnotherWindowUncovered) {
  client_.fill([](int, int) { return 0x3366CCu; });
  window_->invalidRect(ViewRect(0, 0, kW, kH));
  ASSERT_TRUE(settle());
  // A window of the host over ours, then gone again: X asks us to repaint.
  XSetWindowAttributes a{};
  a.background_pixel = 0xFFFFFF;
  a.override_redirect = 1;
  // The cover is a child of the host like the frame window, so it can be stacked above it. It
  // spans 5 to 65 both ways and hides the probe at (20, 20).
  Window cover = XCreateWindow(host_->display, host_->window, 5, 5, 60, 60, 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
  XMapRaised(host_->display, cover);
  XSync(host_->display, 0);
  ASSERT_TRUE(host_->waitMapped(cover));
  // The cover must really be on the screen before it is removed, otherwise the blue found later
  // would prove nothing. The result is not used here because the next line checks the pixel
  // itself.
  pumpUntil([&] { return host_->screenPixel(window_->window(), 20, 20) == 0xFFFFFFu; });
  ASSERT_EQ(host_->screenPixel(window_->window(), 20, 20), 0xFFFFFFu);
  // Taken while the cover is up. The colour alone could come back from a server that keeps covered
  // contents; a higher count shows that the window painted.
  const int before = window_->paintCount();
  XDestroyWindow(host_->display, cover);
  XSync(host_->display, 0);
  EXPECT_TRUE(pumpUntil([&] { return host_->screenPixel(window_->window(), 20, 20) == 0x3366CCu; }));
  EXPECT_GT(window_->paintCount(), before);
}

TEST_F(FrameWindowTest, ButtonsDoubleClickAndWheel) {
  host_->moveTo(window_->window(), 50, 60);
  host_->clicks(1, 3);  // the second within 500 ms and 2 px: a double click; the third a single one again
  host_->click(3);
  // X delivers wheel steps as presses of button 4 (up) and button 5 (down).
  host_->button(4, true);
  host_->button(4, false);
  host_->button(5, true);
  host_->button(5, false);
  // The wheel steps were sent last and events arrive in order, so once both are here the clicks
  // before them have been recorded too.
  ASSERT_TRUE(pumpUntil([&] { return client_.count("wheel") == 2; }));
  const auto downs = client_.only("down");
  ASSERT_EQ(downs.size(), 4u);
  EXPECT_EQ(downs[0].buttons, kLButton);
  EXPECT_EQ(downs[1].buttons, kLButton | kDoubleClick);
  EXPECT_EQ(downs[2].buttons, kLButton);
  EXPECT_EQ(downs[3].buttons, kRButton);
  EXPECT_EQ(downs[0].x, 50);
  EXPECT_EQ(downs[0].y, 60);
  const auto ups = client_.only("up");
  ASSERT_EQ(ups.size(), 4u);
  EXPECT_EQ(ups[0].buttons, 0);  // the released button is no longer held
  const auto wheels = client_.only("wheel");
  EXPECT_EQ(wheels[0].distance, 1.0f);
  EXPECT_EQ(wheels[1].distance, -1.0f);
  EXPECT_EQ(wheels[0].buttons, 0);
  EXPECT_EQ(client_.count("down"), 4) << "wheel steps are not clicks";
}

TEST_F(FrameWindowTest, SecondPressFarAwayOrWithAnotherButtonIsNoDoubleClick) {
  host_->moveTo(window_->window(), 50, 60);
  host_->click(1);
  host_->moveTo(window_->window(), 53, 60);  // 3 px away
  host_->click(1);
  // This press is at the same spot as the one before, so the button alone rules out a pair.
  host_->click(3);  // another button
  ASSERT_TRUE(pumpUntil([&] { return client_.count("down") == 3; }));
  for (const Event& e : client_.only("down")) EXPECT_EQ(e.buttons & kDoubleClick, 0);
}

TEST_F(FrameWindowTest, DragKeepsReportingOutsideAndLeaveComesAfterRelease) {
  host_->moveTo(window_->window(), 20, 20);
  host_->key(XK_Shift_L, true);
  host_->button(1, true);
  host_->moveTo(window_->window(), 60, 30);
  // While a button is held X grabs the pointer for the pressed window, so motion keeps coming with
  // coordinates past its edge, here x = 250.
  host_->moveTo(window_->window(), kW + 10, 30);  // outside, button held: still ours
  // Waits for the outside position itself, because the earlier move inside would already satisfy a
  // plain count of moves.
  ASSERT_TRUE(pumpUntil([&] {
    for (const Event& e : client_.events)
      if (e.kind == "move" && e.x == kW + 10) return true;
    return false;
  }));
  EXPECT_EQ(client_.count("exit"), 0);
  const auto moves = client_.only("move");
  EXPECT_EQ(moves.back().buttons, kLButton | kShift);
  // The release ends the grab, and only then may the exit be reported.
  host_->button(1, false);
  host_->key(XK_Shift_L, false);
  ASSERT_TRUE(pumpUntil([&] { return client_.count("exit") == 1; }));
  EXPECT_EQ(client_.only("up").size(), 1u);
}

TEST_F(FrameWindowTest, PointerLeavingTheWindowIsReportedOnce) {
  host_->moveTo(window_->window(), 20, 20);
  host_->moveTo(window_->window(), 30, 20);
  host_->moveTo(host_->window, kW + 20, 10);
  ASSERT_TRUE(pumpUntil([&] { return client_.count("exit") == 1; }));
  host_->moveTo(host_->window, kW + 30, 10);
  // That something does not happen cannot be waited for. Settling handles whatever the server has
  // sent, so a second exit would be in the list by now.
  ASSERT_TRUE(settle());
  EXPECT_EQ(client_.count("exit"), 1);
}

TEST_F(FrameWindowTest, KeysReachTheFrameWithLibraryCodesAndModifiers) {
  host_->moveTo(window_->window(), 20, 20);
  host_->click(1);  // takes the keyboard focus
  host_->key(XK_Shift_L, true);
  host_->tap(XK_Tab);  // Shift+Tab: ISO_Left_Tab on most keymaps
  host_->key(XK_Shift_L, false);
  host_->key(XK_Control_L, true);
  host_->tap(XK_Left);
  host_->key(XK_Control_L, false);
  host_->tap(XK_F12);
  host_->tap(XK_a);  // no library code: it arrives with the character it types
  host_->tap(XK_space);
  // Space is the last key tapped, so its release means that all the key downs before it have been
  // recorded.
  ASSERT_TRUE(pumpUntil([&] {
    for (const Event& e : client_.events)
      if (e.kind == "keyup" && e.virt == VKEY_SPACE) return true;
    return false;
  }));
  // X gives the modifier state from just before the event, so Shift and Control report 0 for their
  // own press, while Tab under Shift reports 1 and Left under Control 8.
  struct Want {
    int virt, modifier, character;
  } wanted[] = {{VKEY_SHIFT, 0, 0},   {VKEY_TAB, 1, 0}, {VKEY_CONTROL, 0, 0}, {VKEY_LEFT, 8, 0},
                {VKEY_F1 + 11, 0, 0}, {0, 0, 'a'},      {VKEY_SPACE, 0, ' '}};
  const auto downs = client_.only("keydown");
  std::vector<std::vector<int>> got;
  for (const Event& e : downs) got.push_back({e.virt, e.modifier, e.character});
  std::vector<std::vector<int>> want;
  for (const Want& w : wanted) want.push_back({w.virt, w.modifier, w.character});
  // Comparing whole sequences also catches missing, extra or reordered keys, and a failure prints
  // both lists.
  EXPECT_EQ(got, want);
}

TEST_F(FrameWindowTest, HeldKeyRepeatsAsKeyDownsWithoutKeyUpsBetween) {
  host_->moveTo(window_->window(), 20, 20);
  host_->click(1);
  ASSERT_TRUE(settle());
  client_.events.clear();
  // Held until the server's auto-repeat (660 ms delay) has repeated it twice.
  host_->key(XK_Right, true);
  // Three key downs are the press itself plus two repeats. This must not end the test on failure:
  // the release below has to be sent, or the key would stay held on the server.
  EXPECT_TRUE(pumpUntil([&] { return client_.count("keydown") >= 3; })) << "no auto-repeat on this server";
  host_->key(XK_Right, false);
  ASSERT_TRUE(pumpUntil([&] { return client_.count("keyup") == 1; }));
  std::string order;
  for (const Event& e : client_.events) order += e.kind == "keydown" ? "d" : e.kind == "keyup" ? "u" : "";
  ASSERT_GE(order.size(), 3u) << "no auto-repeat on this server";
  // A run of downs closed by one up, such as "dddu". Plain X auto-repeat puts a release before
  // each repeated press, which would show as "dududu".
  EXPECT_EQ(order, std::string(order.size() - 1, 'd') + "u");
  EXPECT_TRUE(window_->connection().detectableAutoRepeat());
}

TEST_F(FrameWindowTest, KeyNoViewTakesGoesOnToTheHostWindow) {
  host_->moveTo(window_->window(), 20, 20);
  host_->click(1);
  ASSERT_TRUE(settle());
  client_.takeKeys = false;
  host_->tap(XK_Escape);  // a library key nobody takes
  host_->tap(XK_a);       // a character nobody takes
  ASSERT_TRUE(pumpUntil([&] { return client_.count("keyup") == 2; }));
  // Our connection has sent the keys on; a round trip brings them to the
  // host's connection.
  ASSERT_TRUE(settle());
  // The 0 tells XSync to keep queued events. Discarding them would throw away the forwarded keys
  // that the loop below reads.
  XSync(host_->display, 0);
  std::vector<KeySym> atHost;
  while (XPending(host_->display)) {
    XEvent e;
    XNextEvent(host_->display, &e);
    // Forwarded keys come through XSendEvent and carry the send_event flag, which tells them from
    // keys the server delivers to the host directly.
    if (e.type == KeyPress && e.xkey.window == host_->window && e.xkey.send_event)
      atHost.push_back(XLookupKeysym(&e.xkey, 0));
  }
  EXPECT_EQ(atHost, (std::vector<KeySym>{XK_Escape, XK_a}));
}

TEST_F(FrameWindowTest, HostDestroyingItsWindowFirstLeavesAWindowThatDoesNothing) {
  // Destroying a window destroys its children too, so the frame window disappears with its parent.
  XDestroyWindow(host_->display, host_->window);
  host_->window = 0;
  XSync(host_->display, 0);
  // The window learns of its end from an event, so alive() changes only once that event has been
  // dispatched.
  ASSERT_TRUE(pumpUntil([&] { return !window_->alive(); }));
  // Every operation after that is harmless; so is closing.
  ViewPoint p;
  EXPECT_FALSE(window_->getCurrentMousePosition(p));
  window_->invalidRect(ViewRect(0, 0, 10, 10));
  window_->setCursor(3);
  EXPECT_FALSE(window_->setSize(10, 10));
  window_.reset();
}

TEST_F(FrameWindowTest, CallsOnAWindowTheHostDestroyedBehindOurBackDoNotEndTheProcess) {
  // No DestroyNotify read yet: our requests hit a window that is gone.
  XDestroyWindow(host_->display, host_->window);
  host_->window = 0;
  XSync(host_->display, 0);
  // Nothing is dispatched between the destruction and the calls below, so the window still takes
  // itself for alive and sends real requests.
  const int before = window_->connection().errorCount();
  window_->setCursor(2);
  window_->focusWindow(window_->window());
  // Errors arrive asynchronously, so a round trip is needed before the count can be compared.
  // Xlib's default handler would end the process here, so getting this far is part of the test.
  EXPECT_TRUE(window_->connection().syncAndCheck(before));
  window_.reset();  // XDestroyWindow on a gone window: absorbed as well
}

// A global, because Xlib calls its error handler as a plain function without user data.
int gForeignErrors = 0;
int ForeignHandler(Display*, XErrorEvent*) {
  ++gForeignErrors;
  return 0;
}

TEST(ErrorHandler, ChainsForeignErrorsAndIsRestoredWithTheLastConnection) {
  Display* foreign = OpenDisplayWithRetry();
  if (foreign == nullptr) GTEST_SKIP() << "no X display";
  // Installed before the first Connection opens, so that it is the handler to which foreign errors
  // are passed on and which comes back at the end.
  auto* previous = XSetErrorHandler(&ForeignHandler);
  {
    auto first = Connection::open();
    auto second = Connection::open();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(ErrorHandlerInstalled());
    // An error on one of ours: recorded there, nowhere else.
    XMapWindow(first->display(), 0x7FFFFFF0);
    EXPECT_TRUE(first->syncAndCheck(0));
    EXPECT_EQ(first->lastError(), BadWindow);
    EXPECT_EQ(second->errorCount(), 0);
    EXPECT_EQ(gForeignErrors, 0);
    // An error on the host's connection: its own handler hears of it.
    XMapWindow(foreign, 0x7FFFFFF0);
    XSync(foreign, 0);
    EXPECT_EQ(gForeignErrors, 1);
    first.reset();
    EXPECT_TRUE(ErrorHandlerInstalled());
  }
  EXPECT_FALSE(ErrorHandlerInstalled());
  // XSetErrorHandler returns the handler it replaces, so this one call checks that ForeignHandler
  // was put back and also restores the previous one.
  EXPECT_EQ(XSetErrorHandler(previous), &ForeignHandler);
  XCloseDisplay(foreign);
}

TEST(FrameWindowCreate, RefusesAParentThatIsNoWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  RecordingClient client(10, 10);
  EXPECT_EQ(FrameWindow::create(nullptr, 10, 10, &client), nullptr);
  // The parent is passed as a window id cast to a pointer; this id names no window on the server.
  EXPECT_EQ(FrameWindow::create(reinterpret_cast<void*>(uintptr_t(0x7FFFFFF0)), 10, 10, &client), nullptr);
  // A refused creation must also close whatever connection it opened for the attempt.
  EXPECT_EQ(OpenConnectionCount(), 0);
}

}  // namespace
}  // namespace Gui::X11
