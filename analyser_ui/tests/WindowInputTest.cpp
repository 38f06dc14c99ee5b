// The analyser's editor in a real X11 window, used as a user does: the
// pointer, the wheel and the keyboard through XTEST, the window's events
// and the editor's idle ticks run as a host runs them.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "analyser_ui/Dial.h"
#include "analyser_ui/SystemPage.h"
#include "analyser_ui/tests/EditorSupport.h"
#include "gui_toolkit/views/TextEdit.h"
#include "gui_toolkit/views/ViewContainer.h"
#include "gui_toolkit/x11/X11FrameWindow.h"
#include "gui_toolkit/x11/X11PlatformFrame.h"
#include "gui_toolkit/x11/tests/X11TestHost.h"
#include "plugin_framework/WindowEvents.h"

using namespace EditorTest;

namespace {

using Gui::X11::Testing::TestHost;

// The first control of a strip (or any container below it) bound to the
// parameter with that index.
// The first view of that class in a container or below it.
template <typename T>
T* FindView(Gui::CView* view) {
  if (auto* found = dynamic_cast<T*>(view)) return found;
  if (auto* container = dynamic_cast<Gui::CViewContainer*>(view))
    for (int32_t i = 0; i < container->getViewCount(); ++i)
      if (T* found = FindView<T>(container->getView(i))) return found;
  return nullptr;
}

template <typename T>
T* FindBound(Gui::CView* view, Framework::IPluginParameter* parameter) {
  if (auto* control = dynamic_cast<T*>(view); control != nullptr && control->getParameter() == parameter)
    return control;
  if (auto* container = dynamic_cast<Gui::CViewContainer*>(view))
    for (int32_t i = 0; i < container->getViewCount(); ++i)
      if (T* found = FindBound<T>(container->getView(i), parameter)) return found;
  return nullptr;
}

class WindowInputTest : public EditorFixture {
 protected:
  void SetUp() override {
    EditorFixture::SetUp();
    host_ = std::make_unique<TestHost>(1100, 730);
    if (!host_->ok()) GTEST_SKIP() << host_->whyNot();
    Gui::InstallX11PlatformFrameFactory();
    openWindow();
  }
  void openWindow() {
    editor_->open(host_->parent());
    ASSERT_NE(editor_->getFrame(), nullptr);
    window_ =
        static_cast<Window>(reinterpret_cast<uintptr_t>(editor_->getFrame()->getPlatformFrame()->getSystemWindow()));
    ASSERT_TRUE(host_->waitMapped(window_));
    ASSERT_TRUE(settle());
  }
  void TearDown() override {
    if (editor_ && editor_->isOpen()) editor_->close();
    Gui::SetPlatformFrameFactory(nullptr);
    host_.reset();
  }

  // What a host does on each tick of its run loop.
  void tick() {
    Framework::DispatchWindowEvents(host_->parent());
    if (audio_) feed(tone_, tone_);
    idle();
  }
  // Everything the server has for the editor's connection so far is handled.
  bool settle() {
    return host_->settle(
        static_cast<Gui::CFrameX11*>(editor_->getFrame()->getPlatformFrame())->window()->connection().display(),
        [this] { tick(); });
  }
  bool pumpUntil(const std::function<bool()>& done) {
    return TestHost::pumpUntil([this] { tick(); }, done);
  }

  // The centre of a view, in the editor window's pixels.
  ViewPoint centreOf(const Gui::CView& view) const {
    ViewRect r = view.getViewSize();
    editor_->getFrame()->localRectToFrame(&view, r);
    return ViewPoint((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5);
  }
  ViewPoint inFrame(const Gui::CView& view, const ViewPoint& local) const {
    ViewRect r(local.x, local.y, local.x, local.y);
    editor_->getFrame()->localRectToFrame(&view, r);
    return ViewPoint(r.left, r.top);
  }
  void moveTo(const ViewPoint& p) {
    host_->moveTo(window_, int(p.x), int(p.y));
    EXPECT_TRUE(host_->pointerOver(window_));
  }
  void clickAt(const ViewPoint& p) {
    moveTo(p);
    host_->click(1);
  }
  // Both clicks in one batch: a double click however slowly the test runs.
  void doubleClickAt(const ViewPoint& p) {
    moveTo(p);
    host_->clicks(1, 2);
  }
  // One wheel notch over p: up (button 4) or down (button 5).
  void wheelAt(const ViewPoint& p, bool up) {
    moveTo(p);
    host_->click(up ? 4 : 5);
  }
  void clickPage(int32_t page) {
    const ViewRect& r = editor_->pageButtons()->entry(page).hitRect;
    clickAt(ViewPoint((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5));
    ASSERT_TRUE(pumpUntil([&] { return editor_->currentPage() == page; }));
  }

  Gui::CDial* dial(int32_t index) {
    return FindBound<Gui::CDial>(editor_->pageStrip(editor_->currentPage()), plugin_->getParameter(index));
  }

  std::unique_ptr<TestHost> host_;
  Window window_ = 0;
  bool audio_ = false;  // a host block of a tone on every tick
  std::vector<float> tone_ = Sine(440.0, 0.5, 512);
};

}  // namespace

namespace {

// Typing into a dial's value field: text that reads as no value leaves the
// parameter as it was; a value is taken. The caption shows the value, then
// its label again, also while a host plays the same value back to the
// plug-in as automation (a notification without a change).
TEST_F(WindowInputTest, TypedValuesInADialsField) {
  Framework::IPluginParameter* gain = plugin_->getParameter(kParamInputGain);
  gain->setPlain(0.5f);
  ASSERT_TRUE(settle());
  Gui::CDial* d = dial(kParamInputGain);
  ASSERT_NE(d, nullptr);
  const ViewRect& t = d->textRect();
  const ViewPoint text = inFrame(*d, ViewPoint((t.left + t.right) * 0.5, (t.top + t.bottom) * 0.5));
  auto type = [&](const char* typed) {
    doubleClickAt(text);
    ASSERT_TRUE(pumpUntil([&] { return d->textEdit()->isEditOpen(); })) << "the field opens";
    host_->typeText(typed);
    host_->tap(XK_Return);
    ASSERT_TRUE(pumpUntil([&] { return !d->textEdit()->isEditOpen(); })) << "Return closes the field";
  };
  for (const char* slip : {"abc", "dB", " "}) {
    type(slip);
    EXPECT_EQ(gain->getValue(), 0.5f) << "'" << slip << "' holds no value: unchanged";
  }
  type("-12");
  EXPECT_NEAR(gain->getValue(), std::pow(10.0f, -12.0f / 20.0f), 1e-5f);
  EXPECT_TRUE(d->showsValue());
  const double played = gain->getNormalized();
  EXPECT_TRUE(TestHost::pumpUntil(
      [&] {
        gain->setNormalized(played, 2);
        tick();
      },
      [&] { return !d->showsValue(); }))
      << "the caption keeps showing the value";
}

// A stepped dial moves exactly one of its steps per wheel notch, up and
// down, and stops at its ends.
TEST_F(WindowInputTest, SteppedDialsMoveOneStepPerWheelNotch) {
  struct Case {
    int32_t page;
    int32_t parameter;
    int32_t offParameter;  // switched off first (the bands dial works in band mode only)
  } cases[] = {{kPageRuriz, kParamMeteringMode, -1},
               {kPageRuriz, kParamChannelMode, -1},
               {kPageRuriz, kParamSyncMode, -1},
               {kPageSpectrum, kParamNumBands, kParamDrawLine}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "parameter " << c.parameter);
    clickPage(c.page);
    if (c.offParameter >= 0) plugin_->getParameter(c.offParameter)->setPlain(0.0f);
    Framework::IPluginParameter* p = plugin_->getParameter(c.parameter);
    p->setPlain(0.0f);
    ASSERT_TRUE(settle());
    Gui::CDial* d = dial(c.parameter);
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->isQuantized());
    ASSERT_TRUE(d->getEnabled());
    const int32_t last = int32_t(p->getMax());
    ASSERT_EQ(d->quantizeSteps(), last + 1);
    const ViewPoint knob = inFrame(*d, ViewPoint(d->knob().rect.left + 10, d->knob().rect.top + 10));
    auto notch = [&](bool up, int32_t expected) {
      wheelAt(knob, up);
      // Every event of the notch handled: exactly one step further.
      ASSERT_TRUE(settle());
      EXPECT_EQ(p->getValueInt(), expected) << (up ? "up" : "down") << ": one notch, one step";
    };
    for (int32_t k = 1; k <= last; ++k) notch(true, k);
    notch(true, last);
    for (int32_t k = last - 1; k >= 0; --k) notch(false, k);
    notch(false, 0);
  }
}

// "Threaded processing" is one switch, its label and its box: every left
// click on either toggles the setting, from the first one after the page
// opened (by its button, or with the editor reopened on it) on, with the
// host's audio flowing.
TEST_F(WindowInputTest, EveryClickOnThreadedProcessingToggles) {
  editor_->close();
  make(true);
  audio_ = true;
  openWindow();
  for (int opening = 0; opening < 2; ++opening) {
    SCOPED_TRACE(::testing::Message() << "opening " << opening);
    if (opening == 0) {
      clickPage(kPageSystem);
    } else {
      editor_->close();  // closed on the System page, it opens on it again
      openWindow();
    }
    ASSERT_EQ(editor_->currentPage(), kPageSystem);
    auto* page = FindView<Gui::CSystemPage>(editor_->pageContainer(kPageSystem));
    ASSERT_NE(page, nullptr);
    auto centre = [&](const ViewRect& r) {
      return inFrame(*page, ViewPoint((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5));
    };
    const ViewPoint label = centre(page->threadingLabelRect()), box = centre(page->threadingBoxRect());
    for (const ViewPoint& at : {label, box, box, label, label}) {
      const bool before = processor_->isThreadingEnabled();
      clickAt(at);
      ASSERT_TRUE(settle());
      EXPECT_NE(processor_->isThreadingEnabled(), before) << "at " << at.x << ", " << at.y;
    }
  }
}

}  // namespace
