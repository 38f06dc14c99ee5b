// The toolkit's controls in a real window through the X11 platform frame:
// the knob dragged with the mouse, the text edit's native field, the option
// menu's native pop-up, a drop. Events are driven as the adapters drive
// them (the parent's window events, then the editor's idle).
#include "gui_toolkit/x11/tests/X11TestHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/String.h"
#include "gui_toolkit/graphics/Bitmap.h"
#include "gui_toolkit/views/AnimKnob.h"
#include "gui_toolkit/views/DragContainer.h"
#include "gui_toolkit/views/Frame.h"
#include "gui_toolkit/views/OptionMenu.h"
#include "gui_toolkit/views/TextEdit.h"
#include "gui_toolkit/views/EditorBase.h"
#include "testing/ViewFixtures.h"
#include "gui_toolkit/x11/X11PlatformFrame.h"
#include "gui_toolkit/x11/X11PopupMenu.h"
#include "plugin_framework/WindowEvents.h"

namespace Gui::X11 {
namespace {

using Testing::TestHost;
using ZovTest::CFakeHostCallback;
using ZovTest::CFakeParameter;
using ZovTest::CFakePlugin;

constexpr int kW = 360, kH = 220;

// Notes each report in order, repeats included, so an empty list proves that no control reported a
// change.
class Listener : public CControlListener {
 public:
  void valueChanged(CControl* control) override { changed.push_back(control); }
  std::vector<CControl*> changed;
};

// A view that keeps what is dropped on it.
class DropZone : public CView {
 public:
  using CView::CView;
  // Walks the container until it returns null and keeps each item as "type:bytes", for example
  // "0:/tmp/c.txt". The string is built from the given size, so a zero byte at the end of the data
  // stays visible to the test.
  bool onDrop(CDragContainer* drag, const ViewPoint&) override {
    int32_t size = 0, type = 0;
    for (const void* item = drag->first(size, type); item != nullptr; item = drag->next(size, type))
      dropped.push_back(std::to_string(type) + ":" + std::string(static_cast<const char*>(item), size_t(size)));
    return true;
  }
  void onDragEnter(CDragContainer* drag, const ViewPoint&) override { entered.push_back(drag->getDataType(0)); }
  void draw(CDrawContext*) override { setDirty(false); }
  std::vector<std::string> dropped;
  std::vector<int32_t> entered;
};

// An editor with one control of each kind under test. The controls are public so that tests can
// read their state directly, and script lets a test act from the idle pass.
class ControlsEditor : public EditorBase {
 public:
  ControlsEditor(Framework::IPluginBase* plugin, CFakeParameter* knobParameter, CFakeParameter* textParameter)
      : EditorBase(plugin), knobParameter_(knobParameter), textParameter_(textParameter) {
    setSize(kW, kH);
    // A film strip of 65 frames, each a darker-to-lighter grey square.
    strip_.create(40, 40 * 65);
    Graphics2D* g = strip_.getGraphics();
    for (int i = 0; i < 65; ++i) {
      g->noLine();
      // The brightest frame reaches 60 + 64 * 3 = 252, which still fits in a byte.
      g->setFillColor(ColorRGBA(uint8_t(60 + i * 3), uint8_t(60 + i * 3), 80, 255));
      g->rectangle(0, i * 40, 40, i * 40 + 40);
    }
  }
  void createViews(CFrame* frame) override {
    auto* background = new ZovTest::CRecordingView(ViewRect(0, 0, kW, kH), "bg");
    background->fill = ColorRGBA(50, 55, 60, 255);
    frame->addView(background);
    knob = new CAnimKnob(ViewRect(20, 140, 60, 180), frame, &listener, 1, 65, 40, &strip_, ViewPoint(0, 0),
                         knobParameter_);
    frame->addView(knob);
    valueEdit = new CValueEdit(ViewRect(100, 60, 180, 90), 2, "", nullptr, kDoubleClickStyle, textParameter_);
    frame->addView(valueEdit);
    // Has no parameter, so its text is exactly what was typed and not a parameter's formatting of
    // it.
    nameEdit = new CValueEdit(ViewRect(100, 120, 220, 140), 3, "abc", nullptr, kDoubleClickStyle, nullptr);
    frame->addView(nameEdit);
    menu = new COptionMenu(ViewRect(240, 20, 320, 40), frame, &listener, 4);
    menu->addEntry("One");
    menu->addEntry("Two");
    sub = new COptionMenu(ViewRect(0, 0, 10, 10), frame, nullptr, 5);
    sub->addEntry("Alpha");
    sub->addEntry("Beta");
    menu->addSubMenu(sub, "More");
    sub->release();  // the entry holds its own reference
    frame->addView(menu);
    drop = new DropZone(ViewRect(240, 120, 340, 200));
    frame->addView(drop);
  }
  void onIdle() override {
    if (script) script();
  }

  Listener listener;
  CAnimKnob* knob = nullptr;
  CValueEdit* valueEdit = nullptr;
  CValueEdit* nameEdit = nullptr;
  COptionMenu* menu = nullptr;
  COptionMenu* sub = nullptr;
  DropZone* drop = nullptr;
  // Runs on every idle pass, also inside a pop-up menu's loop.
  std::function<void()> script;

 private:
  CFakeParameter* knobParameter_;
  CFakeParameter* textParameter_;
  CBitmap strip_;
};

// Opens the editor in a host window and drives it through two X connections: the host's, which
// sends the input, and the editor's own, which receives it. What has happened on one says nothing
// about the other, so tests wait with settle or pumpUntil before they check a result.
class ControlsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = std::make_unique<TestHost>(kW, kH);
    // Where the test host cannot be set up the tests are skipped, not failed.
    if (!host_->ok()) GTEST_SKIP() << host_->whyNot();
    InstallX11PlatformFrameFactory();
    editor_ = std::make_unique<ControlsEditor>(&plugin_, &knobParameter_, &textParameter_);
    editor_->open(host_->parent());
    window_ = Window(reinterpret_cast<uintptr_t>(editor_->getFrame()->getPlatformFrame()->getSystemWindow()));
    ASSERT_NE(window_, 0u);
    ASSERT_TRUE(host_->waitMapped(window_));
    // The pointer is parked on bare background, right of and below all the controls, so that it
    // does not start a test over one of them.
    host_->moveTo(host_->window, kW - 5, kH - 5);
    ASSERT_TRUE(host_->pointerOver(window_));
    ASSERT_TRUE(settle());
    // Whatever opening the editor logged is dropped; a test sees only the edits it caused.
    callback_.log.clear();
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp, when there is no editor.
    if (editor_) {
      // The script refers to local variables of the test body, which no longer exist here, and
      // closing might still run an idle pass.
      editor_->script = nullptr;
      editor_->close();
    }
    editor_.reset();
    // The factory is global and would otherwise stay installed for later tests.
    SetPlatformFrameFactory(nullptr);
  }
  // One round as an adapter makes it: first the window events, then the editor's idle, which also
  // runs the script.
  void tick() {
    Framework::DispatchWindowEvents(host_->parent());
    editor_->idle();
  }
  // Everything the server has for the editor's connection so far is handled.
  bool settle() {
    return host_->settle(
        static_cast<CFrameX11*>(editor_->getFrame()->getPlatformFrame())->window()->connection().display(),
        [this] { tick(); });
  }
  bool pumpUntil(const std::function<bool()>& done) {
    return TestHost::pumpUntil([this] { tick(); }, done);
  }
  void doubleClick(int x, int y) {
    host_->moveTo(window_, x, y);
    EXPECT_TRUE(host_->pointerOver(window_));
    host_->clicks(1, 2);
  }
  // The field's window: the frame window's one child.
  Window fieldWindow() {
    // Gives 0 unless there is exactly one child, so tests use it both to wait for the field to
    // open and to wait for it to close.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(host_->display, window_, &root, &parent, &children, &count);
    const Window w = count == 1 ? children[0] : 0;
    // Xlib allocates the list of children and leaves freeing it to the caller.
    if (children != nullptr) XFree(children);
    return w;
  }
  std::vector<std::string> edits() { return callback_.entries(); }

  std::unique_ptr<TestHost> host_;
  CFakeHostCallback callback_;
  CFakePlugin plugin_{&callback_};
  CFakeParameter knobParameter_{1, 0.0f, 1.0f, 0.0f};
  // 100 in a range of 0 to 1000 is 0.1 normalized, the value the tests below compare with.
  CFakeParameter textParameter_{2, 0.0f, 1000.0f, 100.0f};
  // Declared after the plug-in and the parameters, so it is destroyed before the objects it points
  // to.
  std::unique_ptr<ControlsEditor> editor_;
  Window window_ = 0;
};

TEST_F(ControlsWindowTest, KnobDraggedWithTheMouseSendsOneBracketAndEndsAtTheDraggedValue) {
  host_->moveTo(window_, 40, 160);
  host_->button(1, true);
  // Ten moves from the press at y = 160 up to 60, so the knob sees a drag in steps and not one
  // jump.
  for (int y = 150; y >= 60; y -= 10) host_->moveTo(window_, 40, y);  // 100 pixels up of 200 for the range
  host_->button(1, false);
  ASSERT_TRUE(pumpUntil([&] {
    const auto e = edits();
    return !e.empty() && e.back() == "end 1";
  }));
  const auto e = edits();
  EXPECT_EQ(e.front(), "begin 1");
  EXPECT_EQ(std::count(e.begin(), e.end(), "begin 1"), 1);
  // Three entries mean at least one automate between begin and end.
  ASSERT_GE(e.size(), 3u);
  // rfind with position 0 matches only at the start of the string, so everything between the first
  // and last entry has to be an automate of parameter 1.
  for (size_t i = 1; i + 1 < e.size(); ++i) EXPECT_EQ(e[i].rfind("automate 1 ", 0), 0u) << e[i];
  // Half of the range from a start at 0 gives 0.5; the tolerance is about one hundredth of the
  // range.
  EXPECT_NEAR(knobParameter_.getNormalized(), 0.5, 0.011);
  host_->savePng(window_, std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/controls_knob.png");
}

TEST_F(ControlsWindowTest, DoubleClickOpensTheFieldSelectedAndReturnCommitsOnceInOneBracket) {
  doubleClick(140, 75);
  ASSERT_TRUE(pumpUntil([&] { return fieldWindow() != 0; }));
  const Window field = fieldWindow();
  ASSERT_TRUE(host_->waitMapped(field));
  ASSERT_TRUE(settle());
  // The whole (centred) text is selected: above it the selection colour.
  XWindowAttributes a{};
  XGetWindowAttributes(host_->display, field, &a);
  // The selection is painted over the full height of the field, so the top row in the middle shows
  // its colour, 51, 153, 255 or 0x3399FF, without hitting a letter.
  EXPECT_TRUE(host_->pixelBecomes(field, a.width / 2, 0, 0x3399FFu, [this] { tick(); }));
  host_->savePng(window_, std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/controls_field_open.png");
  // The open field has all its text selected, so the typed digits replace it and are not added to
  // it.
  host_->typeText("250");
  host_->tap(XK_Return);
  ASSERT_TRUE(pumpUntil([&] { return fieldWindow() == 0; }));
  ASSERT_TRUE(settle());
  // The parameter parses the text its own way; what it took is what the
  // one automate carried.
  CFakeParameter parsed{2, 0.0f, 1000.0f, 100.0f};
  // A second parameter with the same range parses the same text, so the test need not know the
  // parsing rules.
  Core::CStringBuffer<64> text;
  text.set("250");
  parsed.setValueFromString(text);
  // Were the parsed value equal to the start value 0.1, the next check would pass even without a
  // commit.
  ASSERT_NE(parsed.getNormalized(), 0.1);
  EXPECT_EQ(textParameter_.getNormalized(), parsed.getNormalized());
  const auto e = edits();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0], "begin 2");
  EXPECT_EQ(e[1].rfind("automate 2 ", 0), 0u);
  // "automate 2 " is 11 characters long, so the number starts at index 11.
  EXPECT_NEAR(std::stod(e[1].substr(11)), parsed.getNormalized(), 1e-6);
  EXPECT_EQ(e[2], "end 2");
  host_->savePng(window_, std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/controls_field_committed.png");
}

TEST_F(ControlsWindowTest, AnAccentedLetterTypedInTheFieldArrivesAsUtf8) {
  doubleClick(160, 130);
  ASSERT_TRUE(pumpUntil([&] { return fieldWindow() != 0; }));
  ASSERT_TRUE(host_->waitMapped(fieldWindow()));
  ASSERT_TRUE(settle());
  host_->typeSymbol(XK_eacute);
  ASSERT_TRUE(settle());  // the new key map and the letter are handled before Return
  host_->tap(XK_Return);
  ASSERT_TRUE(pumpUntil([&] { return fieldWindow() == 0; }));
  // C3 A9 is the UTF-8 form of U+00E9. The letter stands alone because typing it replaced the
  // selected "abc".
  EXPECT_EQ(std::string(editor_->nameEdit->getTextPointer()), "\xC3\xA9");
}

// Both ways of closing run in one fixture, so the second case also needs the first to have left
// the parameter at 0.1.
TEST_F(ControlsWindowTest, TabAndAnOutsideClickCloseTheFieldWithoutCommit) {
  struct Case {
    const char* name;
    std::function<void()> close;
  } cases[] = {
      {"tab", [&] { host_->tap(XK_Tab); }},
      {"outside click",
       [&] {
         // At (10, 10) there is only the background, so the click does nothing but take the focus
         // from the field.
         host_->moveTo(window_, 10, 10);
         host_->click(1);
       }},
  };
  for (const Case& c : cases) {
    callback_.log.clear();
    doubleClick(140, 75);
    ASSERT_TRUE(pumpUntil([&] { return fieldWindow() != 0; })) << c.name;
    ASSERT_TRUE(host_->waitMapped(fieldWindow())) << c.name;
    ASSERT_TRUE(settle()) << c.name;
    // Without a changed text a wrong commit could go unnoticed, as it would write the old value
    // again.
    host_->typeText("9");
    ASSERT_TRUE(settle()) << c.name;
    c.close();
    ASSERT_TRUE(pumpUntil([&] { return fieldWindow() == 0; })) << c.name;
    // A late commit would arrive after the window has gone, so the remaining events are handled
    // before the log is read.
    ASSERT_TRUE(settle()) << c.name;
    for (const std::string& e : edits()) EXPECT_EQ(e.rfind("automate", 0), std::string::npos) << c.name << ": " << e;
    EXPECT_NEAR(textParameter_.getNormalized(), 0.1, 1e-6) << c.name;
  }
}

// Screen position of entry `item` of the menu window at `depth`.
bool EntryCentre(Display* d, COptionMenu* top, size_t depth, int level, int item, int& x, int& y) {
  const std::vector<WindowId> windows = OpenMenuWindows();
  // The window is not open yet. The caller's script gets false and tries again on the next idle
  // pass.
  if (windows.size() <= depth) return false;
  const NativeMenu native = BuildNativeMenu(top);
  int w = 0, h = 0;
  // The boxes come from the menu's own layout function, so the test does not depend on entry
  // heights or font sizes.
  const auto boxes = PopupMenu::layout(native.levels[size_t(level)], w, h);
  Window child = 0;
  // Gives the window's top-left corner in root coordinates; the entry's centre is then added. A
  // box at x = 2 that is 100 wide adds 52.
  XTranslateCoordinates(d, windows[depth], DefaultRootWindow(d), 0, 0, &x, &y, &child);
  x += boxes[size_t(item)].x + boxes[size_t(item)].w / 2;
  y += boxes[size_t(item)].y + boxes[size_t(item)].h / 2;
  return true;
}

// The menu runs its own loop while it is open, so the test body cannot steer it. The script does
// so in steps: step 0 notes the menu's position and moves the pointer to "More", step 1 waits for
// the submenu and clicks "Beta", and step 2 leaves the menu alone until it has closed.
TEST_F(ControlsWindowTest, MenuOpensUnderItsControlAndAClickInASubmenuReportsThatItem) {
  int step = 0;
  int menuX = -1, menuY = -1;
  editor_->script = [&] {
    int x = 0, y = 0;
    if (step == 0 && !OpenMenuWindows().empty()) {
      XWindowAttributes a{};
      XGetWindowAttributes(host_->display, OpenMenuWindows()[0], &a);
      menuX = a.x;
      menuY = a.y;
      // Entries count from 0, so "More" is entry 2 after "One" and "Two".
      if (EntryCentre(host_->display, editor_->menu, 0, 0, 2, x, y)) {  // "More"
        XTestFakeMotionEvent(host_->display, -1, x, y, 0);
        // The host's connection buffers requests; the sync makes sure that the move reaches the
        // server.
        XSync(host_->display, 0);
        step = 1;
      }
    } else if (step == 1 && EntryCentre(host_->display, editor_->menu, 1, 1, 1, x, y)) {  // "Beta"
      host_->savePng(DefaultRootWindow(host_->display), std::string(ZOV_X11_TEST_OUTPUT_DIR) + "/controls_menu.png");
      XTestFakeMotionEvent(host_->display, -1, x, y, 0);
      host_->click(1);
      step = 2;
    }
  };
  host_->moveTo(window_, 280, 30);
  host_->click(1);
  ASSERT_TRUE(pumpUntil([&] { return step == 2 && OpenMenuWindows().empty(); }));
  int wx = 0, wy = 0;
  Window child = 0;
  // The control's rectangle is (240, 20) to (320, 40), so its bottom-left corner is (240, 40) in
  // the window.
  XTranslateCoordinates(host_->display, window_, DefaultRootWindow(host_->display), 240, 40, &wx, &wy, &child);
  EXPECT_EQ(menuX, wx);  // the control's bottom-left corner
  EXPECT_EQ(menuY, wy);
  int32_t index = -1;
  // The result names the menu that holds the chosen item, here the submenu, and the index counts
  // within that menu.
  EXPECT_EQ(editor_->menu->getLastResult(index), editor_->sub);
  EXPECT_EQ(index, 1);
}

TEST_F(ControlsWindowTest, AnOutsideClickDismissesTheMenuWithNoResult) {
  int step = 0;
  editor_->script = [&] {
    if (step == 0 && !OpenMenuWindows().empty()) {
      // The step keeps this to a single click, though the script runs on every idle pass.
      XTestFakeMotionEvent(host_->display, -1, 700, 700, 0);
      host_->click(1);
      step = 1;
    }
  };
  host_->moveTo(window_, 280, 30);
  host_->click(1);
  ASSERT_TRUE(pumpUntil([&] { return step == 1 && OpenMenuWindows().empty(); }));
  int32_t index = 7;
  // A null menu is the sign that nothing was chosen.
  EXPECT_EQ(editor_->menu->getLastResult(index), nullptr);
  EXPECT_TRUE(editor_->listener.changed.empty());
}

// A minimal XDND source on the host's connection: offers one type, answers
// the selection request with its data, and notes the target's answers.
class DndSource {
 public:
  DndSource(Display* d, const char* type, std::string data) : d_(d), data_(std::move(data)) {
    // The window is never mapped; it serves only as the source's identity and as owner of the
    // selection.
    window_ = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    type_ = XInternAtom(d, type, 0);
    selection_ = XInternAtom(d, "XdndSelection", 0);
    // The target fetches the data by asking the selection's owner, so ownership has to be in place
    // before the drop.
    XSetSelectionOwner(d, selection_, window_, CurrentTime);
  }
  ~DndSource() { XDestroyWindow(d_, window_); }
  void send(Window target, const char* message, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = target;
    e.xclient.message_type = XInternAtom(d_, message, 0);
    e.xclient.format = 32;
    // In the XDND messages sent here the first value is the source window, to which the target
    // sends its answers.
    e.xclient.data.l[0] = long(window_);
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(d_, target, 0, NoEventMask, &e);
    XSync(d_, 0);
  }
  // The protocol version, 5, stands in the top byte. The lowest bit is clear, which says that the
  // types are listed in the message itself, here just one.
  void enter(Window target) { send(target, "XdndEnter", 5L << 24, long(type_), 0, 0); }
  void position(Window target, int rx, int ry) {
    // Root coordinates share one value, x in the upper 16 bits and y in the lower: (300, 200)
    // becomes 300 * 65536 + 200 = 19661000.
    send(target, "XdndPosition", 0, long(rx) << 16 | ry, CurrentTime, long(XInternAtom(d_, "XdndActionCopy", 0)));
  }
  void drop(Window target) { send(target, "XdndDrop", 0, CurrentTime, 0, 0); }
  // Handles what came to the host's connection.
  void service() {
    // Takes only what has already arrived and so does not block; the editor runs on the same
    // thread and could not answer while this waited.
    while (XPending(d_)) {
      XEvent e;
      XNextEvent(d_, &e);
      if (e.type == ClientMessage && e.xclient.message_type == XInternAtom(d_, "XdndStatus", 0)) {
        // The lowest bit says whether the target would take a drop at this position.
        accepted = (e.xclient.data.l[1] & 1) != 0;
        ++statuses;
      } else if (e.type == ClientMessage && e.xclient.message_type == XInternAtom(d_, "XdndFinished", 0)) {
        finishedOk = (e.xclient.data.l[1] & 1) != 0;
        finished = true;
      } else if (e.type == SelectionRequest) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        // The data is stored on the requesting window before the notification goes out, because
        // the notification tells the target that it can read it.
        XChangeProperty(d_, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data_.data()), int(data_.size()));
        XEvent n{};
        n.xselection.type = SelectionNotify;
        n.xselection.requestor = r.requestor;
        n.xselection.selection = r.selection;
        n.xselection.target = r.target;
        n.xselection.property = r.property;
        n.xselection.time = r.time;
        XSendEvent(d_, r.requestor, 0, NoEventMask, &n);
        XSync(d_, 0);
      }
    }
  }
  int statuses = 0;
  bool accepted = false;
  bool finished = false;
  bool finishedOk = false;

 private:
  Display* d_;
  Window window_;
  Atom type_, selection_;
  std::string data_;
};

TEST_F(ControlsWindowTest, FilesAndTextDroppedOnAViewReachItThroughXdnd) {
  // Files arrive as type 0, one item for each line, with the scheme removed and %20 turned into a
  // space. Text arrives as type 1, in one item that includes a closing zero byte.
  struct Case {
    const char* type;
    std::string data;
    std::vector<std::string> dropped;
    int32_t enteredType;
  } cases[] = {
      {"text/uri-list", "file:///tmp/a%20b.wav\r\nfile:///tmp/c.txt\r\n", {"0:/tmp/a b.wav", "0:/tmp/c.txt"}, 0},
      {"text/plain;charset=utf-8", "caf\xC3\xA9", {std::string("1:caf\xC3\xA9") + '\0'}, 1},
  };
  for (const Case& c : cases) {
    // Both cases drop on the same view, so what the first one left there is cleared.
    editor_->drop->dropped.clear();
    editor_->drop->entered.clear();
    DndSource source(host_->display, c.type, c.data);
    int rx = 0, ry = 0;
    Window child = 0;
    // XDND positions are in root coordinates; (290, 160) is the centre of the drop zone in the
    // window.
    XTranslateCoordinates(host_->display, window_, DefaultRootWindow(host_->display), 290, 160, &rx, &ry, &child);
    source.enter(window_);
    source.position(window_, rx, ry);
    // Each pass lets the editor and the source work in turn, since each waits for messages from
    // the other.
    ASSERT_TRUE(pumpUntil([&] {
      source.service();
      return source.statuses > 0;
    })) << c.type;
    EXPECT_TRUE(source.accepted) << c.type;
    source.drop(window_);
    ASSERT_TRUE(pumpUntil([&] {
      source.service();
      return source.finished;
    })) << c.type;
    EXPECT_TRUE(source.finishedOk) << c.type;
    EXPECT_EQ(editor_->drop->dropped, c.dropped) << c.type;
    // Before the drop the views knew the kind of data, no items yet.
    EXPECT_EQ(editor_->drop->entered, std::vector<int32_t>{c.enteredType}) << c.type;
  }
}

TEST_F(ControlsWindowTest, ADragOfATypeWeDoNotReadIsRefused) {
  DndSource source(host_->display, "image/png", "not read");
  int rx = 0, ry = 0;
  Window child = 0;
  XTranslateCoordinates(host_->display, window_, DefaultRootWindow(host_->display), 290, 160, &rx, &ry, &child);
  source.enter(window_);
  source.position(window_, rx, ry);
  // A refusal is also an answer: the target sends a status with the accept bit clear, so the wait
  // ends here too.
  ASSERT_TRUE(pumpUntil([&] {
    source.service();
    return source.statuses > 0;
  }));
  EXPECT_FALSE(source.accepted);
  // The drop is sent in spite of the refusal, to check that the target still reports the end,
  // marked as failed, and passes nothing to the view.
  source.drop(window_);
  ASSERT_TRUE(pumpUntil([&] {
    source.service();
    return source.finished;
  }));
  EXPECT_FALSE(source.finishedOk);
  EXPECT_TRUE(editor_->drop->dropped.empty());
  // The view is not even told that a drag has entered.
  EXPECT_TRUE(editor_->drop->entered.empty());
}

}  // namespace
}  // namespace Gui::X11
