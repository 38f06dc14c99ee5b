// The toolkit's own dialogs in a headless frame, driven through the frame's
// input as the window layer drives it: the message box's buttons, keys and
// default, the file chooser's listing, navigation, typed paths and errors
// in its three modes, the text prompt, and the dialog host's queue, its
// continuations (run from its idle tick, never for a dropped request) and
// its desktop programs (a scripted zenity in PATH). Pictures of the
// dialogs are left in the build folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui_toolkit/views/DialogHost.h"
#include "gui_toolkit/views/DialogViews.h"
#include "testing/TempFolder.h"
#include "testing/ViewFixtures.h"

#ifndef ZOV_VIEWS_OUTPUT_DIR
// Used when the build names no folder: pictures then land in the working directory. It has to be a
// string, since save() appends a slash and the file name.
#define ZOV_VIEWS_OUTPUT_DIR "."
#endif

namespace Gui {
namespace {

namespace fs = std::filesystem;

class TempDir : public ZovTest::TempFolder {
 public:
  TempDir() : TempFolder("zov-dialogs") {}
  // An ofstream creates no parent folders and the write is not checked, so a nested name such as
  // Keys/Piano.fxPreset needs folder("Keys") first.
  void file(const std::string& name) const { std::ofstream(*this / name) << "x"; }
  void folder(const std::string& name) const { fs::create_directories(*this / name); }
};

// Turns rows into their displayed names with a slash after each folder, so that one comparison
// covers order, filtering and kind.
std::vector<std::string> Shown(const std::vector<CDialogList::Row>& rows) {
  std::vector<std::string> names;
  for (const CDialogList::Row& r : rows)
    names.push_back(r.shown + (r.kind == CDialogList::RowKind::kFolder ? "/" : ""));
  return names;
}

// A printable key travels as virt 0 plus its character, a special key as its VKEY code with
// character 0.
KeyRecord Key(uint8_t virt, int32_t character = 0, uint8_t modifier = 0) {
  KeyRecord k;
  k.virt = virt;
  k.character = character;
  k.modifier = modifier;
  return k;
}

// A headless frame with its dialog host, preferring our dialogs.
class DialogHostTest : public ::testing::Test {
 public:
  void SetUp() override {
    frame_ = new CFrame(ViewRect(0, 0, 1100, 730), nullptr, nullptr);
    host_ = std::make_unique<CDialogHost>(frame_);
    host_->setPreference("own");
  }
  void TearDown() override {
    // The host goes before the frame, because it was built on the raw frame pointer and may still
    // have a dialog open there. A test that has already reset the host does no harm: resetting an
    // empty unique_ptr does nothing.
    host_.reset();
    frame_->release();
  }
  void press(uint8_t virt, int32_t character = 0, uint8_t modifier = 0) {
    KeyRecord k = Key(virt, character, modifier);
    frame_->onKeyDown(k);
    frame_->onKeyUp(k);
  }
  void type(const std::string& text) {
    // Sends one key press per byte. The cast keeps bytes above 127 from turning into negative
    // characters where char is signed.
    for (char c : text) press(0, static_cast<unsigned char>(c));
  }
  void click(const ViewRect& r, MouseButtons extra = 0) { clickAt(r.getCenter(), extra); }
  // The extra flags, such as kDoubleClick, go with the press alone; the release reports no buttons
  // held.
  void clickAt(ViewPoint p, MouseButtons extra = 0) {
    MouseButtons b = kLButton | extra;
    frame_->onMouseDown(p, b);
    MouseButtons up = 0;
    frame_->onMouseUp(p, up);
  }
  // Finds a button of the open dialog by its exact label, so a dialog must be showing. On a miss
  // it records a failure and returns a static dummy, which lets callers dereference the result;
  // the dummy's centre lies at -7.5, -7.5, outside the frame, so a click meant for it lands on no
  // button.
  CDialogButton* button(const std::string& label) {
    for (CDialogPart* p : host_->dialog()->parts())
      if (auto* b = dynamic_cast<CDialogButton*>(p); b && b->label() == label) return b;
    ADD_FAILURE() << "no button " << label;
    static CDialogButton none(ViewRect(-10, -10, -5, -5), "", nullptr);
    return &none;
  }
  void save(const std::string& name) {
    frame_->setDirty(true);
    frame_->renderWithNewContext();
    ZovTest::SaveFramePng(*frame_, std::string(ZOV_VIEWS_OUTPUT_DIR) + "/" + name);
  }

  CFrame* frame_ = nullptr;
  std::unique_ptr<CDialogHost> host_;
};

TEST(WrapText, BreaksAtBlanksLineEndsAndInsideLongWords) {
  // Every character 1 wide.
  auto measure = [](const std::string& s) { return double(s.size()); };
  // Widths count bytes here. "one two" is exactly 7 and still fits. At width 16, "see /very/long/"
  // would fit with 15, yet the expected result starts the overlong path on its own line before
  // cutting it; "folder/" then stands alone because "/very/long/folder/" is 18 and
  // "folder/name.fxPreset" is 20.
  struct Case {
    const char* text;
    double width;
    std::vector<std::string> lines;
  } cases[] = {
      {"one two three", 7, {"one two", "three"}},
      {"one\ntwo", 20, {"one", "two"}},
      {"", 10, {""}},
      {"a\n\nb", 10, {"a", "", "b"}},
      // A path breaks after a folder where it can, else at the width.
      {"/home/user/presets/x", 12, {"/home/user/", "presets/x"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"see /very/long/folder/name.fxPreset now", 16, {"see", "/very/long/", "folder/", "name.fxPreset", "now"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapText(c.text, c.width, measure), c.lines) << c.text;
  // UTF-8 is never cut inside a character.
  const std::vector<std::string> cut = WrapText("\xC3\xA9\xC3\xA9\xC3\xA9", 4, measure);
  // Each character is the two bytes C3 A9, so a line with an odd byte count would hold half a
  // character.
  for (const std::string& line : cut) EXPECT_EQ(line.size() % 2, 0u) << line;
}

TEST(ChooserListing, FoldersFirstSortedFilteredAndShownSafely) {
  TempDir d;
  // The names cover the listing's rules: the extension matches in either case, c.txt fails the
  // filter, names with a leading dot stay hidden, and a line break is shown as a question mark.
  // "alpha" before "Zeta" needs an order that ignores case, since plain byte order puts capitals
  // first.
  for (const char* f : {"b.fxPreset", "A.FXPRESET", "c.txt", ".hidden.fxPreset", "bad\nname.fxPreset"}) d.file(f);
  for (const char* f : {"Zeta", "alpha", ".git"}) d.folder(f);
  const FileType presets("Insert FX Preset", "fxPreset");
  // Starts as true so that the check after the first listing proves a successful call clears it.
  bool error = true;
  EXPECT_EQ(Shown(ListFolderForChooser(d.path(), FileChooserSetup::Mode::kOpen, &presets, error)),
            (std::vector<std::string>{"alpha/", "Zeta/", "A.FXPRESET", "b.fxPreset", "bad?name.fxPreset"}));
  EXPECT_FALSE(error);
  // A null type means no filter, which is why c.txt appears here.
  EXPECT_EQ(Shown(ListFolderForChooser(d.path(), FileChooserSetup::Mode::kSave, nullptr, error)),
            (std::vector<std::string>{"alpha/", "Zeta/", "A.FXPRESET", "b.fxPreset", "bad?name.fxPreset", "c.txt"}));
  // Folder mode lists no files, even those that match the type passed in.
  EXPECT_EQ(Shown(ListFolderForChooser(d.path(), FileChooserSetup::Mode::kFolder, &presets, error)),
            (std::vector<std::string>{"alpha/", "Zeta/"}));
  // The row keeps the name as it is on disk.
  const auto rows = ListFolderForChooser(d.path(), FileChooserSetup::Mode::kOpen, &presets, error);
  EXPECT_EQ(rows.back().name, "bad\nname.fxPreset");
  // An unreadable folder and an empty one both give no rows; the error flag tells them apart.
  EXPECT_TRUE(ListFolderForChooser(d / "missing", FileChooserSetup::Mode::kOpen, nullptr, error).empty());
  EXPECT_TRUE(error);
}

TEST(ChooserPaths, TypedTextsResolveAgainstTheFolderAndHome) {
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
  // A typed absolute path replaces the folder, a relative one is joined to it, and "." and ".."
  // are resolved without going above the root. The home rows get their expected value from the
  // same function, so a HOME with a trailing slash or dots in it is normalised alike on both
  // sides.
  struct Case {
    const char* folder;
    const char* typed;
    std::string path;
  } cases[] = {
      {"/a/b", "c", "/a/b/c"},
      {"/a/b", "../c", "/a/c"},
      {"/a", "/x/y/", "/x/y"},
      {"/", "..", "/"},
      {"/a/b", "./c/./d", "/a/b/c/d"},
      {"/a", "~/p", ResolveChooserPath("/", home + "/p")},
      {"/a", "~", ResolveChooserPath("/", home)},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveChooserPath(c.folder, c.typed), c.path) << c.folder << " " << c.typed;
}

TEST_F(DialogHostTest, MessageBoxAnswersEachButtonByKeyAndMouse) {
  Platform::MessageBoxRequest r;
  r.title = "Preset Exists";
  r.text = "File \"Old\" alread Exists, overwrite ?\n(/presets/Old.fxPreset)";
  r.icon = Platform::MessageIcon::kQuestion;
  r.buttons = {"Yes", "No"};
  // Answers are button indexes, Yes 0 and No 1, with -1 for a closed box. The keyboard starts on
  // Yes, so a single Right or Tab reaches No.
  struct Case {
    const char* how;
    std::function<void(DialogHostTest&)> act;
    int answer;
  } cases[] = {
      {"Return takes the default", [](DialogHostTest& t) { t.press(VKEY_RETURN); }, 0},
      {"Right, then Return", [](DialogHostTest& t) { t.press(VKEY_RIGHT), t.press(VKEY_RETURN); }, 1},
      {"Tab, then Space", [](DialogHostTest& t) { t.press(VKEY_TAB), t.press(VKEY_SPACE); }, 1},
      {"Escape closes", [](DialogHostTest& t) { t.press(VKEY_ESCAPE); }, -1},
      {"the first letter", [](DialogHostTest& t) { t.press(0, 'n'); }, 1},
      {"a click on No", [](DialogHostTest& t) { t.click(t.button("No")->getViewSize()); }, 1},
      {"a click on Yes", [](DialogHostTest& t) { t.click(t.button("Yes")->getViewSize()); }, 0},
  };
  for (const Case& c : cases) {
    // -99 is none of the possible answers, and the call count shows that the continuation ran
    // exactly once.
    int answer = -99, calls = 0;
    host_->presentMessageBox(r, [&](int a) { answer = a, ++calls; });
    EXPECT_EQ(host_->dialog(), nullptr) << "shown from the idle tick";
    host_->idle();
    ASSERT_NE(host_->dialog(), nullptr) << c.how;
    EXPECT_EQ(frame_->getModalView(), host_->dialog());
    // A click beside the panel and a key nobody knows change nothing.
    clickAt(ViewPoint(5, 5));
    press(VKEY_F1);
    c.act(*this);
    EXPECT_EQ(calls, 0) << c.how << ": the answer waits for the idle tick";
    host_->idle();
    EXPECT_EQ(calls, 1) << c.how;
    EXPECT_EQ(answer, c.answer) << c.how;
    EXPECT_EQ(host_->dialog(), nullptr);
    EXPECT_EQ(frame_->getModalView(), nullptr);
  }
}

TEST_F(DialogHostTest, MessageBoxWrapsItsTextAndIsPictured) {
  Platform::MessageBoxRequest r;
  r.title = "Warning!";
  r.text =
      "Do you really want to delete \"Lead\" ?\n(/home/user/.local/share/Rizevoder/ZOV Azido/Keys and Pads/"
      "Lead.fxPreset)";
  r.icon = Platform::MessageIcon::kWarning;
  r.buttons = {"Yes", "No"};
  host_->presentMessageBox(r, nullptr);
  host_->idle();
  auto* box = dynamic_cast<CMessageBoxView*>(host_->dialog());
  ASSERT_NE(box, nullptr);
  // The line break in the text already gives two lines; the width check below is what makes the
  // long path wrap.
  EXPECT_GE(box->lines().size(), 2u);
  CTextMeasure measure(12, 0);
  for (const std::string& line : box->lines()) EXPECT_LE(measure(line), box->panel().getWidth());
  // Renders the frame as well, before its pixels are examined below.
  save("dialog_message_box.png");
  // The veil darkens the frame beside the panel; the panel is the plate colour.
  const ViewRect& p = box->panel();
  // The mask drops the alpha byte, so just the colour is compared.
  EXPECT_EQ(ZovTest::FramePixel(*frame_, 3, 3) & 0xFFFFFF, 0u);
  const uint32_t inside = ZovTest::FramePixel(*frame_, int32_t(p.left + 8), int32_t(p.bottom - 6));
  EXPECT_EQ(inside & 0xFFFFFF, ZovTest::OpaqueBgra(40, 41, 51) & 0xFFFFFF);
}

TEST_F(DialogHostTest, QueuedRequestsShowOneAfterAnotherAndDroppedOnesNeverAnswer) {
  std::vector<std::string> log;
  Platform::MessageBoxRequest a, b, c;
  a.title = "A", b.title = "B", c.title = "C";
  // A is shown first while B and C wait. B is dismissed in the queue, so the idle tick that
  // delivers A's answer brings up C. The tick that delivers C's answer runs its continuation,
  // which queues D, and the same tick already shows D.
  host_->presentMessageBox(a, [&](int x) { log.push_back("A " + std::to_string(x)); });
  const uint64_t second = host_->presentMessageBox(b, [&](int x) { log.push_back("B " + std::to_string(x)); });
  host_->presentMessageBox(c, [&](int x) {
    log.push_back("C " + std::to_string(x));
    // A continuation may ask again at once.
    Platform::MessageBoxRequest d;
    d.title = "D";
    host_->presentMessageBox(d, [&](int y) { log.push_back("D " + std::to_string(y)); });
  });
  host_->idle();
  EXPECT_EQ(host_->dialog()->title(), "A");
  host_->dismiss(second);
  press(VKEY_RETURN);
  host_->idle();
  EXPECT_EQ(host_->dialog()->title(), "C");
  press(VKEY_ESCAPE);
  host_->idle();
  EXPECT_EQ(host_->dialog()->title(), "D");
  EXPECT_EQ(log, (std::vector<std::string>{"A 0", "C -1"}));
  // Going with a dialog open drops it: no answer, and the frame is free.
  host_.reset();
  EXPECT_EQ(frame_->getModalView(), nullptr);
  // Still the two entries for A and C: D was on screen when the host went, and its continuation
  // never ran.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(DialogHostTest, SaveChooserTakesATypedNameAndRefusesAMissingFolder) {
  TempDir d;
  d.folder("Pads");
  d.file("Old.fxPreset");
  FileChooserSetup setup;
  setup.mode = FileChooserSetup::Mode::kSave;
  setup.title = "Save Preset as...";
  setup.folder = d.path();
  setup.defaultName = "Default";
  setup.types = {FileType("Insert FX Preset", "fxPreset")};
  std::vector<std::string> chosen;
  // This only queues the request; the chooser appears at the next idle tick. Each answer is
  // appended, so the tests below can tell a refused name from one that was accepted.
  auto ask = [&] { host_->chooseFile(setup, FileDialogRequest{}, [&](const std::string& p) { chosen.push_back(p); }); };
  ask();
  host_->idle();
  auto* chooser = dynamic_cast<CFileChooserView*>(host_->dialog());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->folder(), d.path());
  EXPECT_EQ(chooser->nameField()->text(), "Default");
  EXPECT_EQ(Shown(chooser->list()->rows()), (std::vector<std::string>{"Pads/", "Old.fxPreset"}));
  save("dialog_save_chooser.png");
  // The name field has the focus with its text selected: typing replaces it.
  type("nowhere/Bass");
  press(VKEY_RETURN);
  host_->idle();
  EXPECT_TRUE(chosen.empty()) << "a name in a missing folder is not taken";
  EXPECT_NE(chooser->status().find("nowhere"), std::string::npos) << chooser->status();
  // "nowhere/Bass" has 12 characters, so twelve presses empty the field. The refusal left the
  // dialog open, and the same view goes on being used.
  for (int i = 0; i < 12; ++i) press(VKEY_BACK);
  type("Bass");
  EXPECT_EQ(chooser->nameField()->text(), "Bass");
  press(VKEY_RETURN);
  host_->idle();
  // The path comes back as typed: no extension is added by the chooser.
  EXPECT_EQ(chosen, (std::vector<std::string>{d / "Bass"}));

  // A click on a file takes its name; typing a folder's name goes into it.
  ask();
  host_->idle();
  // The second request has a view of its own, so the pointer to the first one must not be used any
  // longer.
  chooser = dynamic_cast<CFileChooserView*>(host_->dialog());
  const ViewRect& list = chooser->list()->getViewSize();
  // Aims at the middle of the second row: 2 units of margin and one and a half row heights down.
  // Folders come first, so row 0 is Pads and row 1 is Old.fxPreset.
  clickAt(ViewPoint(list.left + 60, list.top + 2 + 1.5 * CDialogList::kRowHeight));
  EXPECT_EQ(chooser->nameField()->text(), "Old.fxPreset");
  click(chooser->nameField()->getViewSize());
  // Control+A selects the name taken from the list, so typing replaces it instead of adding to it.
  press(0, 'a', kKeyModifierControl);
  type("Pads");
  press(VKEY_TAB), press(VKEY_TAB, 0, kKeyModifierShift);  // away and back
  press(VKEY_TAB, 0, kKeyModifierShift), press(VKEY_TAB);
  // Return on a folder's name enters that folder and keeps the dialog open. It also leaves the
  // name field empty, which the Save click below relies on.
  press(VKEY_RETURN);
  EXPECT_EQ(chooser->folder(), d / "Pads");
  click(button("Save")->getViewSize());
  host_->idle();
  EXPECT_EQ(chosen.size(), 1u) << "an empty name saves nothing";
  EXPECT_NE(chooser->status(), "");
  click(button("Cancel")->getViewSize());
  host_->idle();
  // Cancelling does answer, with an empty path; that is how a caller tells it from a choice.
  EXPECT_EQ(chosen, (std::vector<std::string>{d / "Bass", ""}));
}

TEST_F(DialogHostTest, OpenChooserWalksTheFoldersByKeysAndDoubleClicks) {
  TempDir d;
  d.folder("Keys");
  // Needs the Keys folder made just above.
  d.file("Keys/Piano.fxPreset");
  d.file("Top.fxPreset");
  FileChooserSetup setup;
  setup.mode = FileChooserSetup::Mode::kOpen;
  setup.folder = d / "Keys/not-there/deeper";  // starts in the nearest folder that exists
  setup.types = {FileType("Insert FX Preset", "fxPreset")};
  std::string chosen = "-";
  host_->chooseFile(setup, FileDialogRequest{}, [&](const std::string& p) { chosen = p; });
  host_->idle();
  auto* chooser = dynamic_cast<CFileChooserView*>(host_->dialog());
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->folder(), d / "Keys");
  EXPECT_EQ(chooser->focusedPart(), chooser->list());
  press(VKEY_BACK);  // up, with the folder we came from selected
  EXPECT_EQ(chooser->folder(), d.path());
  // Row 0 is Keys, because folders are listed before Top.fxPreset.
  ASSERT_EQ(chooser->list()->selected(), 0);
  press(VKEY_RETURN);  // into Keys again
  EXPECT_EQ(chooser->folder(), d / "Keys");
  // The click takes the focus away from the list, so it has to be brought back before a letter can
  // search the rows.
  click(button("Up")->getViewSize());
  press(VKEY_TAB, 0, kKeyModifierShift);  // back to the list
  EXPECT_EQ(chooser->focusedPart(), chooser->list());
  press(0, 't');  // the first row starting with "t"
  EXPECT_EQ(chooser->nameField()->text(), "Top.fxPreset");
  // A double click on a file opens it.
  const ViewRect& list = chooser->list()->getViewSize();
  const ViewPoint second(list.left + 60, list.top + 2 + 1.5 * CDialogList::kRowHeight);
  clickAt(second);
  // A double click is two presses at one point, the second carrying kDoubleClick. The first merely
  // selects the row.
  clickAt(second, kDoubleClick);
  host_->idle();
  EXPECT_EQ(chosen, d / "Top.fxPreset");

  // A typed path that names no file is refused; one that does is opened.
  host_->chooseFile(setup, FileDialogRequest{}, [&](const std::string& p) { chosen = p; });
  host_->idle();
  chooser = dynamic_cast<CFileChooserView*>(host_->dialog());
  chooser->focusPart(chooser->nameField());
  // The path is absolute, so it resolves the same whichever folder the chooser is showing.
  type(d / "Keys/Nope.fxPreset");
  press(VKEY_RETURN);
  // Checked without an idle tick, since the view itself knows at once whether it accepted the
  // path. An accepted one would still wait for the tick to reach the continuation.
  EXPECT_FALSE(chooser->finished());
  EXPECT_NE(chooser->status().find("Nope"), std::string::npos);
  // Selects the refused path so that the next one replaces it.
  press(0, 'a', kKeyModifierControl);
  type(d / "Keys/Piano.fxPreset");
  press(VKEY_RETURN);
  host_->idle();
  EXPECT_EQ(chosen, d / "Keys/Piano.fxPreset");
}

TEST_F(DialogHostTest, FolderChooserPicksTheSelectedOrTheCurrentFolder) {
  TempDir d;
  d.folder("One");
  d.folder("Two");
  d.file("file.fxPreset");
  FileChooserSetup setup;
  setup.mode = FileChooserSetup::Mode::kFolder;
  setup.title = "Select a folder";
  setup.folder = d.path();
  std::string chosen = "-";
  // Unlike the helper in the save test, this one also runs the idle tick and returns the new view,
  // so the dialog is open when it returns.
  auto ask = [&] {
    host_->chooseFile(setup, FileDialogRequest{}, [&](const std::string& p) { chosen = p; });
    host_->idle();
    return dynamic_cast<CFileChooserView*>(host_->dialog());
  };
  CFileChooserView* chooser = ask();
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(Shown(chooser->list()->rows()), (std::vector<std::string>{"One/", "Two/"}));
  // Nothing is selected at first: one Down reaches One, the second reaches Two.
  press(VKEY_DOWN), press(VKEY_DOWN);
  save("dialog_folder_chooser.png");
  click(button("Choose")->getViewSize());
  host_->idle();
  EXPECT_EQ(chosen, d / "Two");
  ask();
  press(VKEY_ESCAPE);
  host_->idle();
  // The value was the path of Two before, so an empty string proves that Escape answered.
  EXPECT_EQ(chosen, "");
  chooser = ask();
  click(button("Choose")->getViewSize());  // nothing selected: the folder shown
  host_->idle();
  EXPECT_EQ(chosen, d.path());
}

TEST_F(DialogHostTest, TextPromptEditsTheInitialTextOrCancels) {
  // The prompt opens with "Lead" selected. Typing therefore replaces it, End drops the selection
  // so that " 2" is appended, and Home followed by Delete removes just the L. Both ways of
  // cancelling give false and an empty text, whatever was typed.
  struct Case {
    std::function<void(DialogHostTest&)> act;
    bool ok;
    std::string text;
  } cases[] = {
      {[](DialogHostTest& t) { t.type("Warm"), t.press(VKEY_RETURN); }, true, "Warm"},
      {[](DialogHostTest& t) { t.press(VKEY_END), t.type(" 2"), t.click(t.button("OK")->getViewSize()); }, true,
       "Lead 2"},
      {[](DialogHostTest& t) { t.press(VKEY_HOME), t.press(VKEY_DELETE), t.press(VKEY_RETURN); }, true, "ead"},
      {[](DialogHostTest& t) { t.type("Gone"), t.press(VKEY_ESCAPE); }, false, ""},
      {[](DialogHostTest& t) { t.click(t.button("Cancel")->getViewSize()); }, false, ""},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected result, and the text as "-", so a continuation that
    // never runs fails the checks.
    bool ok = !c.ok;
    std::string text = "-";
    host_->askText("Rename Preset", "New name for the preset \"Lead\":", "Lead", [&](bool o, const std::string& s) {
      ok = o;
      text = s;
    });
    host_->idle();
    ASSERT_NE(dynamic_cast<CTextPromptView*>(host_->dialog()), nullptr);
    c.act(*this);
    host_->idle();
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(text, c.text);
  }
}

// zenity stands in as a script in PATH: the host runs it without waiting,
// its veil keeps the editor from a second action, its answer arrives from
// a later idle tick.
TEST_F(DialogHostTest, DesktopProgramRunsWithoutBlockingAndAnswers) {
  TempDir bin;
  const std::string script = bin / "zenity";
  {
    // The inner scope closes the stream before the script is run: its text is then fully written,
    // and Linux refuses to execute a file that is still open for writing.
    std::ofstream s(script);
    // Prints a path when one argument is --save, and exits with 1 when the arguments contain
    // --question, otherwise with 0. It uses nothing but shell builtins and an absolute /bin/sh, so
    // it works with the reduced PATH set below.
    s << "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --save) echo /tmp/chosen.fxPreset;; esac; done\n"
         "case \"$*\" in *--question*) exit 1;; esac\nexit 0\n";
  }
  // A file made by ofstream has no execute permission.
  chmod(script.c_str(), 0755);
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // PATH holds the temporary folder alone, so an installed zenity cannot be picked up. The old
  // value is kept because the environment is shared by every test in the process.
  setenv("PATH", bin.path().c_str(), 1);
  host_->setPreference("");
  std::string chosen;
  int answer = -99;
  FileDialogRequest programs;
  programs.mode = kFileSelectorSave;
  programs.zenity = {"zenity", "--file-selection", "--save"};
  host_->chooseFile(FileChooserSetup{}, programs, [&](const std::string& p) { chosen = p; });
  Platform::MessageBoxRequest question;
  question.buttons = {"Yes", "No"};
  // Queued behind the file request, so its answer arriving means both programs have finished.
  host_->presentMessageBox(question, [&](int a) { answer = a; });
  host_->idle();
  EXPECT_NE(dynamic_cast<CWaitingView*>(host_->dialog()), nullptr);
  EXPECT_GT(host_->programProcessId(), 0);
  // Polls as the window layer's timer would, ending with the second answer. The limit of 2000
  // rounds of 2 ms, about 4 seconds of sleep, turns a hang into a failed check.
  for (int i = 0; i < 2000 && answer == -99; ++i) {
    usleep(2000);
    host_->idle();
  }
  // Restored ahead of the checks, so the outcome of a check cannot leave the altered PATH behind.
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(chosen, "/tmp/chosen.fxPreset");
  EXPECT_EQ(answer, 1) << "zenity's status 1 is the second button";
  EXPECT_EQ(host_->dialog(), nullptr);
}

}  // namespace
}  // namespace Gui
