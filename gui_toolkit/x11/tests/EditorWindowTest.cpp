// A toolkit editor in a real window: a harness host window, an editor base
// with a few views in it, the X11 platform frame installed, events driven
// the way the adapters drive them (window events of the parent, then the
// editor's idle).
#include "gui_toolkit/x11/tests/X11TestHost.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/EditorBase.h"
#include "testing/ViewFixtures.h"
#include "gui_toolkit/x11/X11Connection.h"
#include "gui_toolkit/x11/X11PlatformFrame.h"
#include "platform/ModalWait.h"
#include "plugin_framework/WindowEvents.h"

namespace Gui::X11 {
namespace {

using Testing::TestHost;
using ZovTest::CFakeHostCallback;
using ZovTest::CFakeParameter;
using ZovTest::CFakePlugin;
using ZovTest::CRecordingView;
using ZovTest::EventLog;

constexpr int kW = 320, kH = 200;

// A vertical fader that sends the edit bracket as a control does: begin on
// press, the value (top = 1, bottom = 0) and automate on every move, end on
// release.
class DemoFader : public CView {
 public:
  DemoFader(const ViewRect& size, Framework::IPluginParameter* parameter) : CView(size), parameter_(parameter) {}
  void draw(CDrawContext* context) override {
    const ViewRect& r = getViewSize();
    context->setFillColor(ColorRGBA(40, 40, 60, 255));
    context->drawRect(r, kShapeFill);
    const double y = r.bottom - (r.bottom - r.top) * parameter_->getNormalized();
    context->setFillColor(ColorRGBA(230, 160, 40, 255));
    context->drawRect(ViewRect(r.left, y, r.right, r.bottom), kShapeFill);
    setDirty(false);
  }
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override {
    if (!(buttons & kLButton)) return kMouseDownNotHandled;
    getFrame()->beginEdit(parameter_);
    moveTo(where);
    return kMouseDownHandled;
  }
  int32_t onMouseMoved(ViewPoint& where, MouseButtons& buttons) override {
    if (buttons & kLButton) moveTo(where);
    return 1;
  }
  int32_t onMouseUp(ViewPoint&, MouseButtons&) override {
    getFrame()->endEdit(parameter_);
    return 1;
  }

 private:
  void moveTo(const ViewPoint& where) {
    const ViewRect& r = getViewSize();
    const double v = std::clamp((r.bottom - where.y) / (r.bottom - r.top), 0.0, 1.0);
    parameter_->setNormalized(v, 4);
    getFrame()->automate(parameter_);
    setDirty(true);
  }
  Framework::IPluginParameter* parameter_;
};

// The pad: a recording view that also keeps every key-down record.
class PadView : public CRecordingView {
 public:
  using CRecordingView::CRecordingView;
  int32_t onKeyDown(KeyRecord& key) override {
    keyDowns.push_back({key.virt, key.modifier});
    return CRecordingView::onKeyDown(key);
  }
  std::vector<std::pair<int, int>> keyDowns;
};

class DemoEditor : public EditorBase {
 public:
  DemoEditor(Framework::IPluginBase* plugin, Framework::IPluginParameter* parameter, EventLog* log)
      : EditorBase(plugin), parameter_(parameter), log_(log) {
    setSize(kW, kH);
  }
  void createViews(CFrame* frame) override {
    auto* background = new CRecordingView(ViewRect(0, 0, kW, kH), "bg", nullptr);
    background->fill = ColorRGBA(70, 90, 110, 255);
    frame->addView(background);
    pad = new PadView(ViewRect(20, 20, 120, 120), "pad", log_);
    pad->fill = ColorRGBA(200, 60, 60, 255);
    pad->mouseDownResult = kMouseDownHandled;
    pad->wheelResult = true;
    pad->keyDownResult = kKeyHandled;
    pad->keyUpResult = kKeyHandled;
    frame->addView(pad);
    frame->addView(new DemoFader(ViewRect(200, 20, 230, 180), parameter_));
    frame->setFocusView(pad);
  }
  PadView* pad = nullptr;

 private:
  Framework::IPluginParameter* parameter_;
  EventLog* log_;
};

class EditorWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<TestHost>(kW, kH);
    if (!host_->ok()) GTEST_SKIP() << host_->whyNot();
    InstallX11PlatformFrameFactory();
    editor_ = std::make_unique<DemoEditor>(&plugin_, &parameter_, &log_);
    editor_->open(host_->parent());
    ASSERT_NE(editor_->getFrame(), nullptr);
    window_ =
        static_cast<Window>(reinterpret_cast<uintptr_t>(editor_->getFrame()->getPlatformFrame()->getSystemWindow()));
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(host_->waitMapped(window_));
    // Shown: the pad and the background are on the screen.
    ASSERT_TRUE(pumpUntil(
        [&] { return host_->pixel(window_, 50, 50) == 0xC83C3Cu && host_->pixel(window_, 10, 10) == 0x465A6Eu; }));
    host_->moveTo(host_->window, kW - 5, kH - 5);
    ASSERT_TRUE(host_->pointerOver(window_));
    ASSERT_TRUE(settle());
    log_.clear();
  }
  void TearDown() override {
    if (editor_) editor_->close();
    editor_.reset();
    SetPlatformFrameFactory(nullptr);
  }
  // As the adapters do on each host tick.
  void tick() {
    Framework::DispatchWindowEvents(host_->parent());
    editor_->idle();
  }
  // The editor's own display connection.
  Display* ours() {
    return static_cast<CFrameX11*>(editor_->getFrame()->getPlatformFrame())->window()->connection().display();
  }
  bool settle() {
    return host_->settle(ours(), [this] { tick(); });
  }
  bool pumpUntil(const std::function<bool()>& done) {
    return TestHost::pumpUntil([this] { tick(); }, done);
  }

  std::unique_ptr<TestHost> host_;
  CFakeHostCallback callback_;
  CFakePlugin plugin_{&callback_};
  CFakeParameter parameter_{7, 0.0f, 1.0f, 0.0f};
  EventLog log_;
  std::unique_ptr<DemoEditor> editor_;
  Window window_ = 0;
};

TEST_F(EditorWindowTest, WindowPixelsEqualTheOffscreenBitmapAfterARenderPass) {
  int w = 0, h = 0;
  const std::vector<uint8_t> shown = host_->capture(window_, w, h);
  ASSERT_EQ(w, kW);
  ASSERT_EQ(h, kH);
  CFrame& frame = *editor_->getFrame();
  int differing = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t want = ZovTest::FramePixel(frame, x, y) & 0xFFFFFFu;
      const uint8_t* p = &shown[(size_t(y) * kW + x) * 4];
      const uint32_t got = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
      differing += got != want;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(host_->pixel(window_, 50, 50), 0xC83C3Cu);  // the pad
  EXPECT_EQ(host_->pixel(window_, 10, 10), 0x465A6Eu);  // the background
  host_->savePng(window_, std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/editor_window.png");
}

TEST_F(EditorWindowTest, DraggingTheFaderSendsOneEditBracketAndEndsAtThePointerValue) {
  host_->moveTo(window_, 215, 170);
  host_->button(1, true);
  for (int y = 150; y >= 60; y -= 30) host_->moveTo(window_, 215, y);
  host_->moveTo(window_, 215, 52);  // (180 - 52) / 160 = 0.8
  host_->button(1, false);
  ASSERT_TRUE(pumpUntil([&] {
    const auto e = callback_.entries();
    return !e.empty() && e.back() == "end 7";
  }));
  const std::vector<std::string> e = callback_.entries();
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(e.front(), "begin 7");
  EXPECT_EQ(std::count(e.begin(), e.end(), "begin 7"), 1);
  for (size_t i = 1; i + 1 < e.size(); ++i) EXPECT_EQ(e[i].rfind("automate 7 ", 0), 0u) << e[i];
  EXPECT_NEAR(parameter_.getNormalized(), 0.8, 1e-6);
  // The fader's picture followed: orange down from y = 52.
  EXPECT_TRUE(host_->pixelBecomes(window_, 215, 60, 0xE6A028u, [this] { tick(); }));
  EXPECT_EQ(host_->pixel(window_, 215, 45), 0x28283Cu);
}

// Each step waits for what it needs: the clicks heard by the pad, the
// keyboard focus the click gave the window, the wheel steps heard.
TEST_F(EditorWindowTest, DoubleClickWheelAndShiftTabReachTheViews) {
  host_->moveTo(window_, 60, 70);
  ASSERT_TRUE(host_->pointerOver(window_));
  host_->clicks(1, 2);
  ASSERT_TRUE(pumpUntil([&] { return log_.matching("down pad").size() == 2; }));
  const auto downs = log_.matching("down pad");
  EXPECT_EQ(downs[0], "down pad 60,70 b2");  // the frame's coordinates: the pad is its child
  EXPECT_EQ(downs[1], "down pad 60,70 b" + std::to_string(kLButton | kDoubleClick));
  ASSERT_TRUE(host_->focusIs(window_, [this] { tick(); }));
  host_->button(4, true);
  host_->button(4, false);
  host_->button(5, true);
  host_->button(5, false);
  ASSERT_TRUE(pumpUntil([&] { return log_.matching("wheel pad").size() == 2; }));
  EXPECT_EQ(editor_->pad->lastWheelDistance, -1.0f);
  host_->key(XK_Shift_L, true);
  host_->tap(XK_Tab);
  host_->key(XK_Shift_L, false);
  ASSERT_TRUE(pumpUntil([&] { return editor_->pad->keyDowns.size() == 2; }));
  // Shift, then Tab with the shift modifier.
  EXPECT_EQ(editor_->pad->keyDowns, (std::vector<std::pair<int, int>>{{VKEY_SHIFT, 0}, {VKEY_TAB, 1}}));
  ASSERT_TRUE(settle());
  EXPECT_EQ(log_.matching("down pad").size(), 2u);
  EXPECT_EQ(log_.matching("wheel pad").size(), 2u);
}

TEST_F(EditorWindowTest, ClosingAndReopeningLeavesNoWindowOrConnectionBehind) {
  for (int i = 0; i < 20; ++i) {
    editor_->close();
    EXPECT_EQ(OpenConnectionCount(), 0);
    EXPECT_EQ(Framework::WindowEventSources::instance().find(host_->parent()), nullptr);
    editor_->open(host_->parent());
    ASSERT_EQ(OpenConnectionCount(), 1);
    tick();
  }
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  XQueryTree(host_->display, host_->window, &root, &parent, &children, &count);
  if (children != nullptr) XFree(children);
  EXPECT_EQ(count, 1u);
}

TEST_F(EditorWindowTest, WhileABoxBlocksTheWindowRepaintsAndTicksButTakesNoInput) {
  ASSERT_TRUE(Platform::HasModalWaitService());
  host_->moveTo(window_, 60, 70);
  ASSERT_TRUE(host_->pointerOver(window_));
  host_->click(1);
  // The click is on our connection (a round trip after the host's).
  XSync(host_->display, 0);
  XSync(ours(), 0);
  editor_->pad->fill = ColorRGBA(20, 200, 20, 255);
  editor_->pad->setDirty(true);
  // What a message box's wait does while it lasts, until the window shows
  // what the idle tick rendered.
  EXPECT_TRUE(TestHost::pollUntil([&] {
    Platform::ServiceModalWait();
    return host_->pixel(window_, 60, 70) == 0x14C814u;
  })) << "the idle tick rendered, the window shows it";
  EXPECT_TRUE(log_.matching("down pad").empty()) << "no input during the wait";
  editor_->close();
  EXPECT_FALSE(Platform::HasModalWaitService());
}

TEST_F(EditorWindowTest, DialogsBelongToTheHostsTopLevelWindow) {
  // The host gives a slot window inside its top-level window.
  editor_->close();
  const Window slot = XCreateSimpleWindow(host_->display, host_->window, 0, 0, kW, kH, 0, 0, 0);
  XMapWindow(host_->display, slot);
  XSync(host_->display, 0);
  void* slotId = reinterpret_cast<void*>(uintptr_t(slot));
  editor_->open(slotId);
  EXPECT_EQ(Platform::ResolveDialogOwner(uint64_t(slot)), uint64_t(host_->window));
  editor_->close();
  XDestroyWindow(host_->display, slot);
  XSync(host_->display, 0);
}

// How a host takes the editor out of sight, and brings it back.
struct HidingCase {
  const char* name;
  // Hides (true) or shows (false) the editor's window.
  void (*apply)(TestHost& host, Window& cover, bool hide);
};

const HidingCase kHidingCases[] = {
    {"the host unmaps its window",
     [](TestHost& host, Window&, bool hide) {
       if (hide)
         XUnmapWindow(host.display, host.window);
       else
         XMapWindow(host.display, host.window);
       XSync(host.display, 0);
     }},
    {"another window covers it wholly",
     [](TestHost& host, Window& cover, bool hide) {
       if (hide) {
         XWindowAttributes a{};
         XGetWindowAttributes(host.display, host.window, &a);
         XSetWindowAttributes attributes{};
         attributes.override_redirect = 1;
         attributes.background_pixel = 0x101010;
         cover = XCreateWindow(host.display, DefaultRootWindow(host.display), a.x - 10, a.y - 10,
                               unsigned(a.width + 20), unsigned(a.height + 20), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
         XMapRaised(host.display, cover);
       } else {
         XDestroyWindow(host.display, cover);
         cover = 0;
       }
       XSync(host.display, 0);
     }},
};

TEST_F(EditorWindowTest, AWindowNobodyCanSeeDrawsNothingAndItsFirstPresentWhenSeenIsComplete) {
  CFrame& frame = *editor_->getFrame();
  IFrame& platform = *frame.getPlatformFrame();
  for (const HidingCase& c : kHidingCases) {
    SCOPED_TRACE(c.name);
    Window cover = 0;
    c.apply(*host_, cover, true);
    ASSERT_TRUE(pumpUntil([&] { return !platform.isShowing(); }));
    // Changes keep coming while hidden: the pad's colour, the fader.
    const int64_t presents = frame.presentCount();
    const int32_t padDraws = editor_->pad->drawCount;
    editor_->pad->fill = ColorRGBA(20, 200, 20, 255);
    editor_->pad->setDirty(true);
    parameter_.setNormalized(0.5, 4);
    frame.setDirty(true);
    for (int i = 0; i < 50; ++i) tick();
    EXPECT_EQ(frame.presentCount(), presents) << "nothing presented";
    EXPECT_EQ(editor_->pad->drawCount, padDraws) << "nothing drawn";

    c.apply(*host_, cover, false);
    const double pixels = frame.drawnPixelCount();
    ASSERT_TRUE(pumpUntil([&] { return frame.presentCount() > presents; }));
    // The first present draws and shows the whole frame as it is now.
    EXPECT_EQ(frame.presentCount(), presents + 1);
    EXPECT_EQ(frame.drawnPixelCount() - pixels, double(kW * kH));
    EXPECT_EQ(host_->pixel(window_, 60, 70), 0x14C814u);    // the pad's new colour
    EXPECT_EQ(host_->pixel(window_, 215, 150), 0xE6A028u);  // the fader, half way up
    EXPECT_EQ(host_->pixel(window_, 215, 60), 0x28283Cu);
    EXPECT_EQ(host_->pixel(window_, 10, 10), 0x465A6Eu);  // the background
    editor_->pad->fill = ColorRGBA(200, 60, 60, 255);
    editor_->pad->setDirty(true);
    ASSERT_TRUE(pumpUntil([&] { return host_->pixel(window_, 60, 70) == 0xC83C3Cu; }));
  }
  host_->savePng(window_, std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/editor_window_shown_again.png");
}

TEST_F(EditorWindowTest, TheFrameDrawsIntoTheWindowsPictureAndAPresentWaitsForNothing) {
  CFrame& frame = *editor_->getFrame();
  auto& platform = static_cast<CFrameX11&>(*frame.getPlatformFrame());
  ASSERT_NE(platform.window(), nullptr);
  // Xvfb on a local socket shares the picture's memory: the frame draws into
  // it, and a present only tells the server which rectangles to take.
  EXPECT_TRUE(platform.window()->sharedWithServer());
  EXPECT_TRUE(frame.getOffscreenBitmap()->adopted());
  const int waits = platform.window()->serverWaits();
  for (int i = 0; i < 6; ++i) {
    const int64_t presents = frame.presentCount();
    editor_->pad->fill = i % 2 ? ColorRGBA(200, 60, 60, 255) : ColorRGBA(20, 200, 20, 255);
    editor_->pad->setDirty(true);
    ASSERT_TRUE(pumpUntil([&] { return frame.presentCount() > presents; }));
    EXPECT_EQ(host_->pixel(window_, 60, 70), i % 2 ? 0xC83C3Cu : 0x14C814u);
    EXPECT_EQ(host_->pixel(window_, 10, 10), 0x465A6Eu);
  }
  // The server answered each present before the next one drew over it.
  EXPECT_EQ(platform.window()->serverWaits(), waits);
}

// An X server of the test's own, started with extra arguments and ended by
// its process id; the display number it chose (-displayfd).
class PrivateServer {
 public:
  explicit PrivateServer(const std::vector<std::string>& extra) {
    int fds[2];
    if (pipe(fds) != 0) return;
    std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      // The server ends with the test process, also when that one dies.
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      close(fds[0]);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execvp("Xvfb", argv.data());
      _exit(127);
    }
    close(fds[1]);
    if (pid_ > 0) {
      // The server writes its display number once it takes connections.
      char text[32] = {};
      size_t have = 0;
      while (have + 1 < sizeof text) {
        const ssize_t n = read(fds[0], text + have, sizeof text - 1 - have);
        if (n <= 0) break;
        have += size_t(n);
        if (std::memchr(text, '\n', have) != nullptr) break;
      }
      if (have > 0 && text[0] >= '0' && text[0] <= '9') number_ = std::atoi(text);
    }
    close(fds[0]);
  }
  ~PrivateServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;
  int number() const { return number_; }

 private:
  pid_t pid_ = -1;
  int number_ = -1;
};

// $DISPLAY for the scope of a test, the old one back after it.
class DisplayVariable {
 public:
  explicit DisplayVariable(const std::string& value) {
    const char* old = std::getenv("DISPLAY");
    if (old != nullptr) old_ = old;
    had_ = old != nullptr;
    setenv("DISPLAY", value.c_str(), 1);
  }
  ~DisplayVariable() {
    if (had_)
      setenv("DISPLAY", old_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }
  DisplayVariable(const DisplayVariable&) = delete;
  DisplayVariable& operator=(const DisplayVariable&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

TEST(EditorWindowFallback, WithoutSharedMemoryEveryPresentStillReachesTheWindow) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  struct ServerCase {
    const char* name;
    std::vector<std::string> arguments;
    const char* host;  // before the display number
  };
  const ServerCase cases[] = {
      {"a server without the MIT-SHM extension", {"-extension", "MIT-SHM"}, ":"},
      // The server has the extension, but a remote one could not see our
      // memory: over TCP it is not asked.
      {"a server reached over TCP", {"-listen", "tcp", "-nolisten", "unix"}, "localhost:"},
  };
  for (const ServerCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrivateServer server(c.arguments);
    if (server.number() < 0) GTEST_SKIP() << "could not start Xvfb";
    DisplayVariable display(c.host + std::to_string(server.number()));
    TestHost host(kW, kH);
    ASSERT_TRUE(host.ok()) << host.whyNot();
    InstallX11PlatformFrameFactory();
    CFakeHostCallback callback;
    CFakePlugin plugin{&callback};
    CFakeParameter parameter{7, 0.0f, 1.0f, 0.0f};
    EventLog log;
    DemoEditor editor(&plugin, &parameter, &log);
    editor.open(host.parent());
    CFrame& frame = *editor.getFrame();
    auto& platform = static_cast<CFrameX11&>(*frame.getPlatformFrame());
    ASSERT_NE(platform.window(), nullptr);
    EXPECT_FALSE(platform.window()->sharedWithServer());
    const Window window = platform.window()->window();
    auto tick = [&] {
      Framework::DispatchWindowEvents(host.parent());
      editor.idle();
    };
    for (const ColorRGBA colour : {ColorRGBA(20, 200, 20, 255), ColorRGBA(30, 30, 220, 255)}) {
      editor.pad->fill = colour;
      editor.pad->setDirty(true);
      const uint32_t want = uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
      ASSERT_TRUE(TestHost::pumpUntil(tick, [&] { return host.pixel(window, 60, 70) == want; }));
    }
    int w = 0, h = 0;
    const std::vector<uint8_t> shown = host.capture(window, w, h);
    ASSERT_EQ(w, kW);
    int differing = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const uint8_t* p = &shown[(size_t(y) * kW + x) * 4];
        differing += (uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16) !=
                     (ZovTest::FramePixel(frame, x, y) & 0xFFFFFFu);
      }
    EXPECT_EQ(differing, 0);
    editor.close();
    SetPlatformFrameFactory(nullptr);
  }
}

TEST_F(EditorWindowTest, HostDestroyingItsWindowBeforeCloseIsSurvived) {
  void* const parent = host_->parent();
  XDestroyWindow(host_->display, host_->window);
  host_->window = 0;
  // Our connection hears of it, as the adapter's ticks for that parent go on.
  ASSERT_TRUE(host_->settle(ours(), [&] {
    Framework::DispatchWindowEvents(parent);
    editor_->idle();
  }));
  editor_->getFrame()->setDirty(true);
  tick();
  editor_->close();
  EXPECT_EQ(OpenConnectionCount(), 0);
  EXPECT_FALSE(ErrorHandlerInstalled());
}

}  // namespace
}  // namespace Gui::X11
