/*
 * Drives the preset browser control against a preset store, a stub plug-in and a temporary preset
 * folder. Opening the editor builds the browser; a test then writes preset files, builds the menu
 * and passes a choice to the browser, directly or through a scripted pop-up. The outcome is read
 * from the store's current index, the name field, the plug-in's state and the files on disk. The
 * frame factory, the pop-up script and the file dialog runner are shared by the whole process, so
 * the fixture installs the factory before opening the editor and clears the three hooks after
 * closing it.
 */
#include "analyser_ui/PresetBrowser.h"

#include <functional>

#include "analyser_ui/tests/PresetTestSupport.h"
#include "gui_toolkit/views/FileSelector.h"
#include "gui_toolkit/views/NativeControls.h"
#include "gui_toolkit/views/NullPlatformFrame.h"
#include "gui_toolkit/views/PlatformFrame.h"
#include "gui_toolkit/views/EditorBase.h"
#include "testing/ViewFixtures.h"

namespace {

using namespace PresetTest;
using namespace Gui;

// A platform frame whose pop-up answers from a script.
struct PopupScript {
  // The pop-up object is made inside createOptionMenu, where a test has no way to hand it
  // anything. One function-local static, returned by reference, lets the test assign the script
  // from outside.
  static std::function<OptionMenuResult(COptionMenu*)>& script() {
    static std::function<OptionMenuResult(COptionMenu*)> s;
    return s;
  }
};
class ScriptedPopup : public IOSOptionMenu {
 public:
  void popup(OptionMenuResult& result, COptionMenu* menu) override {
    // Calling an empty std::function throws, so an unset script yields a default result instead.
    result = PopupScript::script() ? PopupScript::script()(menu) : OptionMenuResult{};
  }
};
class PopupPlatformFrame : public CNullPlatformFrame {
 public:
  using CNullPlatformFrame::CNullPlatformFrame;
  IOSOptionMenu* createOptionMenu(CFrame*) override { return new ScriptedPopup; }
};
class PopupFactory : public IPlatformFrameFactory {
 public:
  IFrame* createPlatformFrame(CFrame* frame, const ViewRect& size, void* window) override {
    return new PopupPlatformFrame(frame, size, window);
  }
};

// Records what the store tells its host. The plug-in is held by reference and has to outlive this
// object.
class Host : public IPresetHost {
 public:
  explicit Host(Framework::IPluginBase& p) : plugin(p) {}
  Framework::IPluginBase* presetPlugin() override { return &plugin; }
  void storeCurrentPresetName(const char* name) override { storedName = name; }
  void resetParametersToDefaults() override { ++resets; }
  void parametersReplaced() override { ++replaced; }
  Framework::IPluginBase& plugin;
  std::string storedName;
  int resets = 0;
  int replaced = 0;
};

class NameField : public IPresetNameField {
 public:
  // The pointer stays valid until the text is next changed.
  const char* presetNameText() override { return text.c_str(); }
  void setPresetNameText(const char* t) override { text = t; }
  std::string text;
};

// A stand-in rename field that records the double click that opens it.
class FieldView : public CView {
 public:
  FieldView() : CView(ViewRect(300, 13, 500, 34)) {}
  int32_t onMouseDown(ViewPoint& where, MouseButtons& buttons) override {
    // The point is copied, because the caller owns the original and may change it after the call.
    clicks.push_back({where, int32_t(buttons)});
    return 1;
  }
  std::vector<std::pair<ViewPoint, int32_t>> clicks;
};

// Puts the browser into a real editor frame. The browser pointer is null until createViews has
// run, so a test has to open the editor before using it.
struct BrowserEditor : EditorBase {
  BrowserEditor(Framework::IPluginBase* p, IPresetBrowserInterface* s, CView* rename)
      : EditorBase(p), store(s), renameField(rename) {}
  void createViews(CFrame* frame) override {
    CPresetBrowser::CInfo info;
    // Ends at x = 298, just left of FieldView, which starts at 300 in the same 13 to 34 band.
    info.size = ViewRect(63, 13, 298, 34);
    info.container = frame;
    info.presetStore = store;
    info.renameField = renameField;
    browser = new CPresetBrowser(info);
    frame->addView(browser);
  }
  IPresetBrowserInterface* store;
  CView* renameField;
  CPresetBrowser* browser = nullptr;
};

class PresetBrowserTest : public ::testing::Test {
 protected:
  PresetBrowserTest()
      : plugin_(nullptr, ZovStub::kDefaultCode, ZovStub::Config{}),
        host_(plugin_),
        store_(host_, "Default Preset"),
        editor_(&fake_, &store_, nullptr) {
    // Has to precede open(), so that the frame is created with the scripted pop-up.
    SetPlatformFrameFactory(&factory_);
    store_.setPresetFolder(folder_.path().c_str());
    store_.setNameField(&field_);
    editor_.setSize(600, 100);
    editor_.open(nullptr);
  }
  ~PresetBrowserTest() override {
    // The editor closes first, while the factory it was opened with is still installed.
    editor_.close();
    PopupScript::script() = nullptr;
    SetFileDialogRunner(nullptr);
    SetPlatformFrameFactory(nullptr);
  }
  void preset(const std::string& relative, const std::string& state = "s") {
    // The name inside the file is "stored", which differs from the file's title, so a test can
    // tell which of the two ends up in the name field.
    WriteFile(folder_.path() + relative, CSinglePresetFile::Compose("stored", state.data(), uint32_t(state.size())));
  }
  std::vector<std::string> titles(COptionMenu* menu) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < menu->getEntryCount(); ++i) {
      CMenuItem* item = menu->getEntry(i);
      // A std::string can't be built from a null title, so an untitled entry becomes "?" and a
      // separator "-".
      out.push_back(item->isSeparator() ? "-" : item->getTitle() ? item->getTitle() : "?");
    }
    return out;
  }
  // Looks the title up in the store's last listing, so new files need a scan first. The first
  // match wins when two folders hold the same title; -1 means not listed.
  int indexOf(const std::string& title) {
    for (int i = 0; i < store_.getPresetCount(); ++i)
      if (store_.getPresetName(i) == title) return i;
    return -1;
  }
  CPresetBrowser& browser() { return *editor_.browser; }

  // Members are constructed in this order and destroyed in reverse: the host refers to the
  // plug-in, the store to the host and the editor to the store. Moving one above what it refers to
  // would hand out an object not yet constructed.
  PopupFactory factory_;
  ZovStub::StubPlugin plugin_;
  ZovTest::CFakeHostCallback hostCallback_;
  ZovTest::CFakePlugin fake_{&hostCallback_};
  Host host_;
  TempFolder folder_;
  CSingleFXPresetInterface store_;
  NameField field_;
  BrowserEditor editor_;
  ScriptedBoxes boxes_;
};

TEST_F(PresetBrowserTest, MenuWithACurrentPresetAndWithout) {
  browser().buildPresetMenu();
  EXPECT_EQ(titles(browser().presetMenu()),
            (std::vector<std::string>{"Save Preset", "Save Preset as..", "-", "Delete Preset", "Rename Preset", "-",
                                      "Restore Factory Presets", "-", "Default Settings", "-"}));
  // getEntry counts separators: 3 is "Delete Preset" and 8 is "Default Settings". With no current
  // preset there is nothing to delete, and the defaults carry the check mark.
  EXPECT_FALSE(browser().presetMenu()->getEntry(3)->isEnabled());
  EXPECT_TRUE(browser().presetMenu()->getEntry(8)->isChecked());
  preset("Bass.fxPreset");
  preset("Pads/Warm.fxPreset");
  preset("Keys/Piano.fxPreset");
  preset("Pads/Air.fxPreset");
  store_.scanPresetFolder();
  ASSERT_TRUE(store_.loadPresetByIndex(indexOf("Warm")));
  browser().buildPresetMenu();
  const std::vector<std::string> t = titles(browser().presetMenu());
  // Ten fixed entries, two submenus and one preset from the folder itself.
  ASSERT_EQ(t.size(), 13u);
  EXPECT_EQ(t[10], "Keys");  // listing order: Bass, /Keys, /Pads
  EXPECT_EQ(t[11], "Pads");
  EXPECT_EQ(t[12], "1 - Bass");
  EXPECT_TRUE(browser().presetMenu()->getEntry(3)->isEnabled());
  EXPECT_FALSE(browser().presetMenu()->getEntry(8)->isChecked());
  // The mark shows on both levels, on the submenu and on the preset inside it.
  EXPECT_TRUE(browser().presetMenu()->getEntry(11)->isChecked());
  COptionMenu* pads = browser().presetMenu()->getEntry(11)->getSubmenu();
  ASSERT_NE(pads, nullptr);
  // Numbering restarts in each submenu.
  EXPECT_EQ(titles(pads), (std::vector<std::string>{"1 - Air", "2 - Warm"}));
  EXPECT_TRUE(pads->getEntry(1)->isChecked());
  EXPECT_FALSE(pads->getEntry(0)->isChecked());
}

TEST_F(PresetBrowserTest, ChoosingAPresetLoadsItUnderItsFileTitle) {
  preset("Bass.fxPreset", "bass state");
  preset("Pads/Warm.fxPreset", "warm state");
  // No scan is called after writing the files, so the browser has to refresh the listing itself.
  browser().buildPresetMenu();
  // Through the pop-up: the top-level preset (5 actions, 1 submenu before it).
  PopupScript::script() = [](COptionMenu* menu) { return OptionMenuResult{menu, menu->getEntryCount() - 1}; };
  // The menu has ten fixed entries, Pads at 10 and Bass at 11, so the script's count minus one
  // picks Bass.
  browser().showPresetMenu(ViewPoint());
  EXPECT_EQ(StateOf(plugin_), Bytes("bass state"));
  EXPECT_EQ(field_.text, "Bass");  // the file title, not the stored name
  COptionMenu* pads = browser().presetMenu()->getEntry(10)->getSubmenu();
  // The number counts within the menu passed along: 0 in this submenu is its first preset, while 0
  // in the main menu is "Save Preset".
  browser().handleMenuChoice(0, pads);
  EXPECT_EQ(StateOf(plugin_), Bytes("warm state"));
  EXPECT_EQ(store_.getPresetName(store_.getCurrentIndex()), std::string("Warm"));
}

// Subfolder presets first, then the folder's own, wrapping.
TEST_F(PresetBrowserTest, BrowseOrderWraps) {
  preset("C.fxPreset");
  preset("Sub/A.fxPreset");
  preset("D.fxPreset");
  preset("Sub/B.fxPreset");
  store_.scanPresetFolder();
  std::vector<std::string> visited;
  // Four presets and five steps: the first step starts without a current preset and lands on A,
  // the fifth has to wrap from D back to A.
  for (int i = 0; i < 5; ++i) {
    browser().step(+1);
    visited.push_back(store_.getPresetName(store_.getCurrentIndex()));
  }
  EXPECT_EQ(visited, (std::vector<std::string>{"A", "B", "C", "D", "A"}));
  // Stepping back from A wraps the other way, to D.
  browser().step(-1);
  EXPECT_EQ(std::string(store_.getPresetName(store_.getCurrentIndex())), "D");
  store_.loadDefaultSettings();
  browser().step(-1);  // no current preset: the last in browsing order
  EXPECT_EQ(std::string(store_.getPresetName(store_.getCurrentIndex())), "D");
}

TEST_F(PresetBrowserTest, SavePresetUsesTheNameField) {
  plugin_.setState("mine", 4);
  field_.text = "My Sound";
  browser().buildPresetMenu();
  browser().handleMenuChoice(0, browser().presetMenu());  // Save Preset, nothing current
  EXPECT_EQ(ReadFile(folder_.path() + "My Sound.fxPreset"), CSinglePresetFile::Compose("My Sound", "mine", 4));
  EXPECT_EQ(std::string(store_.getPresetName(store_.getCurrentIndex())), "My Sound");
  // With a current preset and another name: beside it.
  preset("Sub/Lead.fxPreset");
  store_.scanPresetFolder();
  store_.loadPresetByIndex(indexOf("Lead"));
  // Set after the load, since loading writes the preset's own name into the field.
  field_.text = "Lead 2";
  browser().buildPresetMenu();
  browser().handleMenuChoice(0, browser().presetMenu());
  // Lead is current and lives in Sub, so the new file goes there and not into the preset folder
  // itself.
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "Sub/Lead 2.fxPreset"));
  // An unusable name: the error box, nothing written.
  field_.text = "../out";
  browser().handleMenuChoice(0, browser().presetMenu());
  ASSERT_FALSE(boxes_.shown.empty());
  EXPECT_EQ(boxes_.shown.back().title, "Error!");
  EXPECT_FALSE(std::filesystem::exists(folder_.path() + "../out.fxPreset"));
}

TEST_F(PresetBrowserTest, SaveAsAppendsTheExtensionAndAsksBeforeReplacing) {
  FileDialogRequest seen;
  std::string answer = folder_.path() + "Typed";
  // The runner reads the answer at the time of the call, so assigning to it below changes what the
  // next dialog returns.
  SetFileDialogRunner([&](const FileDialogRequest& r) {
    seen = r;
    // The reply ends in a newline, which must not become part of the file name.
    return FileDialogAnswer{true, 0, answer + "\n"};
  });
  plugin_.setState("as", 2);
  browser().savePresetAs();
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "Typed.fxPreset"));
  EXPECT_EQ(field_.text, "Typed");
  answer = folder_.path() + "Typed.fxPreset";
  boxes_.answers = {1};  // No to the overwrite question
  plugin_.setState("changed", 7);
  browser().savePresetAs();
  EXPECT_EQ(boxes_.shown.back().title, "Preset Exists");
  // The file still holds the state "as", so the refused overwrite left it untouched.
  EXPECT_EQ(ReadFile(folder_.path() + "Typed.fxPreset"), CSinglePresetFile::Compose("Typed", "as", 2));
  answer = folder_.path() + "X.FXPRESET";  // ends in the extension ignoring case: written with ".fxPreset"
  browser().savePresetAs();
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "X.FXPRESET.fxPreset"));
}

TEST_F(PresetBrowserTest, FailedSaveShowsTheErrorBox) {
  // A preset "folder" that is a file: every write fails, also for root.
  WriteFile(folder_.path() + "blocker", Bytes("x"));
  store_.setPresetFolder((folder_.path() + "blocker/").c_str());
  field_.text = "Fine";
  plugin_.setState("s", 1);
  browser().buildPresetMenu();
  browser().handleMenuChoice(0, browser().presetMenu());
  ASSERT_FALSE(boxes_.shown.empty());
  EXPECT_EQ(boxes_.shown.back().title, "Error!");
  EXPECT_EQ(boxes_.shown.back().text,
            "Some error occurred while saving Preset!\n" + folder_.path() + "blocker/Fine.fxPreset");
  // Saved as another name that cannot be written: the field and the host
  // keep the name they had, the selection stays.
  const int32_t selected = store_.getCurrentIndex();
  // Set by hand so that the check below has a known value to compare with.
  host_.storedName = "Fine";
  SetFileDialogRunner([&](const FileDialogRequest&) {
    return FileDialogAnswer{true, 0, folder_.path() + "blocker/Other.fxPreset\n"};
  });
  browser().savePresetAs();
  EXPECT_EQ(boxes_.shown.back().text,
            "Some error occurred while saving Preset!\n" + folder_.path() + "blocker/Other.fxPreset");
  EXPECT_EQ(field_.text, "Fine");
  EXPECT_EQ(host_.storedName, "Fine");
  EXPECT_EQ(store_.getCurrentIndex(), selected);
}

TEST(PresetBrowserRename, ThroughTheNameField) {
  // No scripted pop-up is needed here, because the choice is passed to the browser directly.
  SetPlatformFrameFactory(nullptr);
  ZovStub::StubPlugin plugin(nullptr, ZovStub::kDefaultCode, ZovStub::Config{});
  Host host(plugin);
  TempFolder folder;
  CSingleFXPresetInterface store(host, "Default Preset");
  store.setPresetFolder(folder.path().c_str());
  WriteFile(folder.path() + "Old.fxPreset", CSinglePresetFile::Compose("Old", "s", 1));
  store.scanPresetFolder();
  store.loadPresetByIndex(0);
  ZovTest::CFakeHostCallback callback;
  ZovTest::CFakePlugin fake{&callback};
  auto* field = new FieldView;
  BrowserEditor editor(&fake, &store, field);
  editor.open(nullptr);
  // The store has already loaded "Old", and the field now joins the browser's frame, ready for the
  // press that "Rename Preset" sends it.
  editor.getFrame()->addView(field);
  CPresetBrowser& browser = *editor.browser;
  browser.buildPresetMenu();
  EXPECT_TRUE(browser.presetMenu()->getEntry(4)->isEnabled());
  // Choice numbers skip separators: Save 0, Save as 1, Delete 2, Rename 3. The same item is entry
  // 4 for getEntry above, which counts them.
  browser.handleMenuChoice(3, browser.presetMenu());  // Rename Preset
  ASSERT_EQ(field->clicks.size(), 1u);
  // The press lands 2 inside the field's left edge, 300 + 2.
  EXPECT_EQ(field->clicks[0].first.x, 302);
  EXPECT_EQ(field->clicks[0].second, 2 | 0x400);
  EXPECT_TRUE(browser.renamePending());
  // Committing the name carries out the rename and ends the pending state; the file is moved, so
  // the old one has to be gone.
  browser.nameFieldCommitted("New");
  EXPECT_FALSE(browser.renamePending());
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "New.fxPreset"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "Old.fxPreset"));
  editor.close();
}

}  // namespace
