// Editor base: open/close lifecycle, idle passes, the host edit gestures and
// the control map.
#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <initializer_list>
#include <thread>

#include "gui_toolkit/views/NullPlatformFrame.h"
#include "testing/ViewFixtures.h"
#include "plugin_framework/IdleList.h"

namespace {

using Gui::CFrame;
using Gui::EditorBase;
using ZovTest::CFakeHostCallback;
using ZovTest::CFakeParameter;
using ZovTest::CFakePlugin;
using ZovTest::CRecordingView;
using ZovTest::EventLog;

// Records what the hooks saw and builds one recording view.
struct TestEditor : EditorBase {
  using EditorBase::EditorBase;
  using EditorBase::editorLock;
  void createViews(CFrame* frame) override {
    openInCreateViews = isOpen();
    view = new CRecordingView(ViewRect(0, 0, 20, 20), "V", &log);
    frame->addView(view);
    ++created;
  }
  void onIdle() override {
    ++idles;
    openInIdle = isOpen();
    drawsSeenInIdle = view != nullptr ? view->drawCount.load() : -1;
  }
  int notify(Gui::CView*, const char* message) override {
    log.add(std::string("editor notify ") + message);
    return 5;
  }
  EventLog log;
  CRecordingView* view = nullptr;
  int created = 0;
  int idles = 0;
  bool openInCreateViews = true;
  bool openInIdle = false;
  int drawsSeenInIdle = -1;
};

// A control stand-in that records parameter changes.
struct BoundView : CRecordingView {
  BoundView(const char* name, EventLog* log) : CRecordingView(ViewRect(0, 0, 1, 1), name, log) {}
  void onParameterChanged(Framework::IPluginParameter*) override { log->add("changed " + name); }
};

struct EditorFixture : ::testing::Test {
  CFakeHostCallback host;
  CFakePlugin plugin{&host};
};

TEST_F(EditorFixture, SizeBeforeOpenShapesTheFrame) {
  TestEditor editor(&plugin);
  int32_t w = -1, h = -1;
  EXPECT_TRUE(editor.getSize(w, h));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  editor.setSize(1100, 730);
  EXPECT_EQ(editor.getFrame(), nullptr);
  editor.getSize(w, h);
  EXPECT_EQ(w, 1100);
  EXPECT_EQ(h, 730);
  editor.open(nullptr);
  ASSERT_NE(editor.getFrame(), nullptr);
  EXPECT_DOUBLE_EQ(editor.getFrame()->getViewSize().right, 1100);
  EXPECT_EQ(editor.getFrame()->getOffscreenBitmap()->getHeight(), 730u);
  editor.close();
}

TEST_F(EditorFixture, OpenBuildsDrawsAndListsTheEditorCloseUndoesIt) {
  TestEditor editor(&plugin);
  editor.setSize(100, 50);
  Framework::IdleList::instance().onTimer();  // purges what earlier editors left
  const int32_t before = Framework::IdleList::instance().entryCount();
  int parentWindow = 0;
  editor.open(&parentWindow);
  EXPECT_FALSE(editor.openInCreateViews);
  EXPECT_TRUE(editor.isOpen());
  EXPECT_TRUE(editor.openInIdle);
  EXPECT_EQ(editor.drawsSeenInIdle, 1) << "open's idle pass draws the new frame whole";
  EXPECT_EQ(editor.getParentWindow(), &parentWindow);
  EXPECT_EQ(Framework::IdleList::instance().entryCount(), before + 1);

  editor.open(&parentWindow);  // already open: ignored
  EXPECT_EQ(editor.created, 1);

  editor.close();
  EXPECT_FALSE(editor.isOpen());
  EXPECT_EQ(editor.getFrame(), nullptr);
  Framework::IdleList::instance().onTimer();  // purges the removed entry
  EXPECT_EQ(Framework::IdleList::instance().entryCount(), before);

  editor.open(nullptr);  // a new frame and tree each time
  EXPECT_EQ(editor.created, 2);
  editor.close();
  Framework::IdleList::instance().onTimer();
}

// The host ticks every millisecond; the idle pass presents at the frame's
// pace and still runs the editor's own idle work on every tick.
TEST_F(EditorFixture, IdlePassesPresentAtTheFramesPace) {
  struct Clock : Gui::IPresentClock {
    int64_t nowMicroseconds() override { return now; }
    int64_t now = 0;
  } clock;
  TestEditor editor(&plugin);
  editor.setSize(20, 20);
  editor.open(nullptr);  // the first present: the whole frame
  editor.getFrame()->setPresentClock(&clock);
  editor.getFrame()->presentPacer() = Gui::CPresentPacer();
  int presents = 0;
  const int idles = editor.idles;
  for (clock.now = 0; clock.now < 100000; clock.now += 1000) {
    editor.view->setDirty(true);
    const int draws = editor.view->drawCount.load();
    editor.idle();
    presents += editor.view->drawCount.load() - draws;
  }
  EXPECT_EQ(presents, 6) << "slots at 0, 16.7, 33.3, 50, 66.7 and 83.3 ms";
  EXPECT_EQ(editor.idles, idles + 100);
  editor.close();
  Framework::IdleList::instance().onTimer();
}

// Hosts number only the parameters they see: a gesture goes out under the
// host index the adapter published, never under the parameter's own number,
// and a parameter the host was not given sends nothing at all.
TEST_F(EditorFixture, EditGesturesReachTheHostUnderTheirHostIndexOnly) {
  TestEditor editor(&plugin);
  editor.setSize(10, 10);
  editor.open(nullptr);
  CFakeParameter gain(3, 0.0f, 1.0f, 0.25f);
  CFakeParameter sixth(12, 0.0f, 1.0f, 0.5f);  // the plug-in's 12th, the host's 5th
  sixth.hostIndex.store(5);
  CFakeParameter hidden(-1);
  CFakeParameter unpublished(4);  // host-visible, but no adapter numbered it
  unpublished.hostIndex.store(-1);

  CFrame* frame = editor.getFrame();
  for (Framework::IPluginParameter* p :
       std::initializer_list<Framework::IPluginParameter*>{&gain, &sixth, &hidden, &unpublished, nullptr}) {
    frame->beginEdit(p);
    frame->automate(p);
    frame->endEdit(p);
  }
  EXPECT_EQ(host.entries(),
            (std::vector<std::string>{"begin 3", "automate 3 0.25", "end 3", "begin 5", "automate 5 0.5", "end 5"}));

  CFakePlugin noHost(nullptr);
  EditorBase quiet(&noHost);
  quiet.beginEdit(&gain);  // no callback: nothing, no crash
  EditorBase noPlugin(nullptr);
  noPlugin.automate(&gain);
  EXPECT_EQ(host.entries().size(), 6u);
  editor.close();
}

// A window closed while a control is held (the host closes it during a
// drag): the host gets the end of every gesture still open, once per
// begin, so its automation leaves the touched state, and the next gesture
// after reopening is a plain pair again.
TEST_F(EditorFixture, CloseEndsTheGesturesStillOpen) {
  TestEditor editor(&plugin);
  editor.setSize(10, 10);
  editor.open(nullptr);
  CFakeParameter gain(3), pan(5), done(7);
  CFrame* frame = editor.getFrame();
  frame->beginEdit(&gain);
  frame->beginEdit(&gain);
  frame->beginEdit(&pan);
  frame->beginEdit(&done);
  frame->endEdit(&done);
  editor.close();
  std::vector<std::string> entries = host.entries();
  ASSERT_EQ(entries.size(), 8u);
  std::sort(entries.begin() + 5, entries.end());
  EXPECT_EQ(std::vector<std::string>(entries.begin() + 5, entries.end()),
            (std::vector<std::string>{"end 3", "end 3", "end 5"}));

  editor.open(nullptr);
  editor.getFrame()->beginEdit(&gain);
  editor.getFrame()->endEdit(&gain);
  editor.getFrame()->endEdit(&gain);  // nothing open any more: dropped
  editor.close();
  entries = host.entries();
  EXPECT_EQ(std::vector<std::string>(entries.begin() + 8, entries.end()),
            (std::vector<std::string>{"begin 3", "end 3"}));
}

TEST_F(EditorFixture, ParameterChangesFanOutInRegistrationOrderSkippingTheSender) {
  TestEditor editor(&plugin);
  EventLog log;
  CFakeParameter p(1), q(2);
  BoundView a("a", &log), b("b", &log), c("c", &log);
  editor.registerControl(&a, &p);
  editor.registerControl(&b, &p);
  editor.registerControl(&a, &p);  // twice: called twice
  editor.registerControl(&c, &q);

  editor.parameterChanged(&p, nullptr);
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"changed a", "changed b", "changed a"}));
  log.clear();
  editor.parameterChanged(&p, &b);
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"changed a", "changed a"}));

  log.clear();
  editor.unregisterControl(&a, &p);  // the first registration only
  editor.parameterChanged(&p, nullptr);
  EXPECT_EQ(log.entries(), (std::vector<std::string>{"changed b", "changed a"}));

  CFakeParameter unknown(9);
  log.clear();
  editor.parameterChanged(&unknown, nullptr);
  editor.unregisterControl(&a, &unknown);
  EXPECT_TRUE(log.entries().empty());

  editor.close();  // never opened: only clears the map
  EXPECT_EQ(editor.registeredControlCount(&p), 0);
  EXPECT_EQ(editor.getFrame(), nullptr);
}

TEST_F(EditorFixture, KeysWheelAndMessagesNeedAnOpenFrame) {
  TestEditor editor(&plugin);
  HostKeyRecord key;
  key.virtualKey = VKEY_SPACE;
  key.modifiers = kKeyModifierShift;
  key.character = 'x';
  EXPECT_FALSE(editor.onKeyDown(key));
  EXPECT_FALSE(editor.onKeyUp(key));
  EXPECT_FALSE(editor.onWheel(1.0f));
  editor.notifyViews("closed");
  editor.setHostSize(10, 10);
  editor.setBackground(nullptr);
  EXPECT_TRUE(editor.log.entries().empty());

  editor.setSize(50, 50);
  editor.open(nullptr);
  editor.view->keyDownResult = 1;
  EXPECT_TRUE(editor.onKeyDown(key));
  EXPECT_EQ(editor.view->lastKey.virt, VKEY_SPACE);
  EXPECT_EQ(editor.view->lastKey.modifier, kKeyModifierShift);
  EXPECT_EQ(editor.view->lastKey.character, 'x');
  EXPECT_FALSE(editor.onKeyUp(key));

  // The wheel lands where the mouse was last seen.
  ViewPoint p(5, 5);
  MouseButtons b = 0;
  editor.getFrame()->onMouseMoved(p, b);
  editor.view->wheelResult = true;
  EXPECT_TRUE(editor.onWheel(2.0f));
  EXPECT_FLOAT_EQ(editor.view->lastWheelDistance, 2.0f);

  // Unanswered messages reach the editor's notify.
  static const char* const kMessage = "kSomeMessage";
  editor.notifyViews(kMessage);
  EXPECT_EQ(editor.log.matching("editor notify"), (std::vector<std::string>{"editor notify kSomeMessage"}));
  EXPECT_EQ(editor.getFrame()->notify(nullptr, kMessage), 5);
  editor.close();
}

TEST_F(EditorFixture, GuiScaleConversionsAreIdentityAtScaleOne) {
  EditorBase editor(&plugin);
  ViewPoint in(3.5, 4.25), out;
  editor.toFramePoint(out, in);
  EXPECT_DOUBLE_EQ(out.x, 3.5);
  ViewRect r(1, 2, 3, 4), o;
  editor.toWindowRect(o, r);
  EXPECT_DOUBLE_EQ(o.bottom, 4);
  EXPECT_TRUE(editor.setParentWindowType(0));
  EXPECT_TRUE(editor.setParentWindowType(7));
}

}  // namespace
