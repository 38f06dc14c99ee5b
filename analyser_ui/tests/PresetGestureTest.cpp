// The preset gestures of the editor's header as a user makes them: the
// preset menu (right click on the browser), the name field (double click,
// typing, Return or a click elsewhere), with the preset files on disk. The
// platform's field and pop-up are fakes the test answers for the user.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyser_ui/ContentLocation.h"
#include "analyser_ui/PresetBrowser.h"
#include "analyser_ui/tests/EditorSupport.h"
#include "analyser_ui/tests/PresetTestSupport.h"
#include "gui_toolkit/views/FileSelector.h"
#include "gui_toolkit/views/TextEdit.h"
#include "gui_toolkit/views/tests/ControlFixtures.h"

using namespace EditorTest;

namespace {

using ZovTest::NativeFakes;

class PresetGestureTest : public EditorFixture {
 protected:
  void SetUp() override {
    NativeFakes::instance() = NativeFakes();
    Gui::SetPlatformFrameFactory(&factory_);
    EditorFixture::SetUp();
    // The preset folder, in the test's own settings.
    SetContentLocation(folder_.path().c_str());
    editor_->presetInterface().refreshPresetFolder();
    editor_->open(nullptr);
    ASSERT_EQ(editor_->presetInterface().getPresetFolder(), folder_.path());
  }
  void TearDown() override {
    EditorFixture::TearDown();
    Gui::SetPlatformFrameFactory(nullptr);
  }

  Gui::CValueEdit& nameField() { return *editor_->presetNameField(); }
  ViewPoint fieldPoint() {
    const ViewRect& r = nameField().getViewSize();
    return ViewPoint((r.left + r.right) * 0.5, (r.top + r.bottom) * 0.5);
  }
  // A double click on the name field opens its edit.
  void openNameField() {
    ViewPoint p = fieldPoint();
    MouseButtons once = kLButton, twice = kLButton | kDoubleClick;
    editor_->getFrame()->onMouseDown(p, once);
    editor_->getFrame()->onMouseUp(p, once);
    editor_->getFrame()->onMouseDown(p, twice);
    editor_->getFrame()->onMouseUp(p, twice);
    ASSERT_TRUE(nameField().isEditOpen());
  }
  // What the user types into the open field, then Return or a click
  // elsewhere.
  void typeIntoNameField(const char* text, bool pressReturn) {
    ASSERT_TRUE(nameField().isEditOpen());
    NativeFakes::instance().field->text = text;
    if (pressReturn) {
      NativeFakes::instance().field->callback->platformLooseFocus(true);
    } else {
      ViewPoint elsewhere(600, 300);
      MouseButtons left = kLButton;
      editor_->getFrame()->onMouseDown(elsewhere, left);
      editor_->getFrame()->onMouseUp(elsewhere, left);
    }
    ASSERT_FALSE(nameField().isEditOpen());
  }
  // A right click on the browser, the menu item with that title chosen.
  void choose(const std::string& title) {
    NativeFakes::instance().popupScript = [title](Gui::COptionMenu* menu) {
      for (int32_t i = 0; i < menu->getEntryCount(); ++i) {
        Gui::CMenuItem* item = menu->getEntry(i);
        if (item->getTitle() && title == item->getTitle() && item->isEnabled()) return Gui::OptionMenuResult{menu, i};
      }
      ADD_FAILURE() << "no enabled item \"" << title << "\" in the menu";
      return Gui::OptionMenuResult{};
    };
    ViewPoint p = fieldPoint();
    MouseButtons right = kRButton;
    editor_->getFrame()->onMouseDown(p, right);
    editor_->getFrame()->onMouseUp(p, right);
    NativeFakes::instance().popupScript = nullptr;
  }
  // The presets as the menu lists them, the current one marked with '*'.
  std::vector<std::string> menuPresets() {
    Gui::CPresetBrowser& b = *editor_->presetBrowser();
    b.buildPresetMenu();
    std::vector<std::string> out;
    Gui::COptionMenu* menu = b.presetMenu();
    bool presets = false;
    for (int32_t i = 0; i < menu->getEntryCount(); ++i) {
      Gui::CMenuItem* item = menu->getEntry(i);
      if (presets && !item->isSeparator()) out.push_back(std::string(item->isChecked() ? "*" : "") + item->getTitle());
      if (item->getTitle() && std::string(item->getTitle()) == "Default Settings") presets = true;
    }
    return out;
  }
  // The display name of the preset the menu checks, empty for none.
  std::string currentInMenu() {
    for (const std::string& item : menuPresets())
      if (item[0] == '*') return item.substr(item.find(" - ") + 3);
    return std::string();
  }
  std::vector<std::string> filesOnDisk() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder_.path())) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  PresetTest::TempFolder folder_;
  ZovTest::CFakeNativeFactory factory_;
  PresetTest::ScriptedBoxes boxes_;
};

// A fresh plug-in's name field reads "Default", a name the list does not
// show in the preset folder. "Save Preset" then asks for a name with the
// save dialog, the field's text proposed; the answer obeys the same rule.
TEST_F(PresetGestureTest, SavePresetUnderANameTheListHidesAsksForAName) {
  ASSERT_STREQ(nameField().getTextPointer(), "Default");
  std::vector<Gui::FileDialogRequest> asked;
  std::string answer;  // empty: the dialog is cancelled
  Gui::SetFileDialogRunner([&](const Gui::FileDialogRequest& r) {
    asked.push_back(r);
    return answer.empty() ? Gui::FileDialogAnswer{true, 1, ""} : Gui::FileDialogAnswer{true, 0, answer + "\n"};
  });
  auto proposed = [](const Gui::FileDialogRequest& r) {
    for (const std::string& a : r.zenity)
      if (a.rfind("--filename=", 0) == 0) return a.substr(11);
    return std::string();
  };
  struct Case {
    const char* field;   // the name field's text, none: as it is
    const char* typed;   // the name typed into the dialog, none: cancelled
    const char* result;  // the file written, none: nothing
    bool refused;        // the answer is refused with the reason
  } cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, "default", nullptr, true},
      {nullptr, "Warm", "Warm.fxPreset", false},
      {"A.fxPreset B", "Bright", "Bright.fxPreset", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field ? c.field : "as it is") + " / " + (c.typed ? c.typed : "cancelled"));
    choose("Default Settings");
    if (c.field) {
      openNameField();
      typeIntoNameField(c.field, true);
    }
    const std::string shown = nameField().getTextPointer();
    const std::vector<std::string> before = filesOnDisk();
    asked.clear();
    boxes_.shown.clear();
    answer = c.typed ? folder_.path() + c.typed : std::string();
    choose("Save Preset");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].mode, Gui::kFileSelectorSave);
    EXPECT_EQ(proposed(asked[0]), folder_.path() + shown);
    std::vector<std::string> expected = before;
    if (c.result) {
      expected.push_back(c.result);
      std::sort(expected.begin(), expected.end());
    }
    EXPECT_EQ(filesOnDisk(), expected);
    if (c.refused) {
      ASSERT_EQ(boxes_.shown.size(), 1u);
      EXPECT_EQ(boxes_.shown[0].title, "Error!");
      EXPECT_NE(boxes_.shown[0].text.find("\"Default\" stands for the default settings"), std::string::npos)
          << boxes_.shown[0].text;
    } else {
      EXPECT_TRUE(boxes_.shown.empty());
    }
    if (c.result) {  // the saved preset is the current one
      EXPECT_STREQ(nameField().getTextPointer(), c.typed);
      EXPECT_EQ(currentInMenu(), c.typed);
    }
  }
  // A name the list shows is saved at once, without a dialog.
  asked.clear();
  openNameField();
  typeIntoNameField("Lead", true);
  choose("Save Preset");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{"Bright.fxPreset", "Lead.fxPreset", "Warm.fxPreset"}));
  EXPECT_EQ(currentInMenu(), "Lead");
  Gui::SetFileDialogRunner(nullptr);
}

// The name field renames a file only within the edit "Rename Preset"
// opened; a name the list would hide is refused with the rename error, and
// the field shows the preset's name again.
TEST_F(PresetGestureTest, OnlyTheEditRenamePresetOpenedRenamesTheFile) {
  openNameField();
  typeIntoNameField("Old", true);
  choose("Save Preset");
  ASSERT_EQ(filesOnDisk(), (std::vector<std::string>{"Old.fxPreset"}));

  // Rename started, then the field closed by a click elsewhere: no rename.
  choose("Rename Preset");
  ASSERT_TRUE(nameField().isEditOpen());
  typeIntoNameField("Abandoned", false);
  EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{"Old.fxPreset"}));
  // A later edit of the field with Return changes the shown name only.
  openNameField();
  typeIntoNameField("Other", true);
  EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{"Old.fxPreset"}));
  EXPECT_STREQ(nameField().getTextPointer(), "Other");
  EXPECT_EQ(menuPresets(), (std::vector<std::string>{"*1 - Old"}));

  // Asked for: renamed, and the menu shows the new name as current.
  choose("Rename Preset");
  typeIntoNameField("New", true);
  EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{"New.fxPreset"}));
  EXPECT_EQ(menuPresets(), (std::vector<std::string>{"*1 - New"}));
  EXPECT_TRUE(boxes_.shown.empty());

  // A name the list would hide: refused, nothing moves.
  for (const char* hidden : {"Default", "default", "A.fxPreset B"}) {
    SCOPED_TRACE(hidden);
    boxes_.shown.clear();
    choose("Rename Preset");
    typeIntoNameField(hidden, true);
    EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{"New.fxPreset"}));
    ASSERT_EQ(boxes_.shown.size(), 1u);
    EXPECT_EQ(boxes_.shown[0].title, "Error!");
    EXPECT_EQ(boxes_.shown[0].text.rfind("Some error occurred while renaming Preset!\n", 0), 0u)
        << boxes_.shown[0].text;
    EXPECT_STREQ(nameField().getTextPointer(), "New");
    EXPECT_EQ(menuPresets(), (std::vector<std::string>{"*1 - New"}));
  }
}

}  // namespace
