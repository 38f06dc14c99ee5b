#include "analyser_ui/PresetStore.h"

#include <stdlib.h>

#include "analyser_ui/ContentLocation.h"
#include "gui_toolkit/graphics/ResourcePackWriter.h"
#include "analyser_ui/tests/PresetTestSupport.h"

namespace {

using namespace PresetTest;
using Gui::CSingleFXPresetInterface;
using Gui::CSinglePresetFile;

class Host : public Gui::IPresetHost {
 public:
  explicit Host(Framework::IPluginBase& p) : plugin(p) {}
  Framework::IPluginBase* presetPlugin() override { return &plugin; }
  void storeCurrentPresetName(const char* name) override { storedName = name; }
  void resetParametersToDefaults() override { ++resets; }
  Framework::IPluginBase& plugin;
  std::string storedName = "Default";
  int resets = 0;
};

class NameField : public Gui::IPresetNameField {
 public:
  const char* presetNameText() override { return text.c_str(); }
  void setPresetNameText(const char* t) override { text = t; }
  std::string text;
};

class PresetStoreTest : public ::testing::Test {
 protected:
  PresetStoreTest()
      : plugin(nullptr, ZovStub::kDefaultCode, ZovStub::Config{}), host(plugin), store(host, "Default Preset") {
    store.setPresetFolder(folder.path().c_str());
  }
  void preset(const std::string& relative, const std::string& state = "s") {
    WriteFile(folder.path() + relative, CSinglePresetFile::Compose("x", state.data(), uint32_t(state.size())));
  }
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (int i = 0; i < store.getPresetCount(); ++i) {
      const Gui::PresetEntry* e = store.getPresetEntry(i);
      names.push_back(e->subfolder.empty() ? e->displayName : e->subfolder + "/" + e->displayName);
    }
    return names;
  }
  int indexOf(const std::string& title) {
    for (int i = 0; i < store.getPresetCount(); ++i)
      if (store.getPresetName(i) == title) return i;
    return -1;
  }

  ZovStub::StubPlugin plugin;
  Host host;
  TempFolder folder;
  CSingleFXPresetInterface store;
  ScriptedBoxes boxes;
};

TEST_F(PresetStoreTest, ListsByTheAdmitRulesInListingOrder) {
  for (const char* f : {"A.fxPreset", "B.fxPreset", "Pads/P1.fxPreset", "Pads/Default.fxPreset", "Default.fxPreset",
                        "DEFAULT.fxPreset", "Lead.FXPRESET", "Lead.fxpreset", "Lead.fxPreset.fxPreset",
                        ".Hidden.fxPreset", "Pads/Deep/Two.fxPreset", "notes.txt"})
    preset(f);
  store.scanPresetFolder();
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "Pads/Default", "Pads/P1"}));
  EXPECT_EQ(store.getPresetEntry(3)->path, folder.path() + "Pads/P1.fxPreset");
  EXPECT_EQ(store.getPresetEntry(4), nullptr);
  EXPECT_EQ(store.getPresetName(-1), nullptr);
}

TEST_F(PresetStoreTest, SubfolderFilesSitWhereTheSubfolderIsListed) {
  preset("A.fxPreset");
  preset("Pads/P1.fxPreset");
  preset("Zed.fxPreset");
  store.scanPresetFolder();
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "Pads/P1", "Zed"}));
}

TEST_F(PresetStoreTest, LoadByIndexHandsTheStateOnAndNamesThePreset) {
  NameField field;
  store.setNameField(&field);
  preset("A.fxPreset", "state of A");
  store.scanPresetFolder();
  ASSERT_TRUE(store.loadPresetByIndex(0));
  EXPECT_EQ(StateOf(plugin), Bytes("state of A"));
  EXPECT_EQ(store.getCurrentIndex(), 0);
  EXPECT_EQ(host.storedName, "x");  // the name stored in the file
  EXPECT_EQ(field.text, "x");
  EXPECT_FALSE(store.loadPresetByIndex(5));
  EXPECT_EQ(store.getCurrentIndex(), -1);
}

TEST_F(PresetStoreTest, CutPresetShowsTheLoadErrorAndChangesNothing) {
  WriteFile(folder.path() + "Cut.fxPreset", std::vector<uint8_t>(150, 0));
  store.scanPresetFolder();
  plugin.setState("keep", 4);
  EXPECT_FALSE(store.loadPresetByIndex(0));
  EXPECT_EQ(StateOf(plugin), Bytes("keep"));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Error!");
  EXPECT_EQ(boxes.shown[0].text, "Some error occurred while loading Preset!\n" + folder.path() + "Cut.fxPreset");
}

TEST_F(PresetStoreTest, CurrentPresetFollowsItsFileAcrossRescans) {
  preset("B.fxPreset");
  preset("C.fxPreset");
  store.scanPresetFolder();
  ASSERT_TRUE(store.loadPresetByIndex(indexOf("C")));
  preset("A.fxPreset");  // another program adds a file that lists first
  store.scanPresetFolder();
  EXPECT_EQ(store.getPresetName(store.getCurrentIndex()), std::string("C"));
  std::filesystem::remove(folder.path() + "C.fxPreset");
  store.scanPresetFolder();
  EXPECT_EQ(store.getCurrentIndex(), -1);
  EXPECT_EQ(store.currentPath(), "");
}

TEST_F(PresetStoreTest, DeleteAsksWithTheTextsAndOnlyYesDeletes) {
  preset("A.fxPreset");
  store.scanPresetFolder();
  store.loadPresetByIndex(0);
  boxes.answers = {1};  // No
  store.deletePreset(0, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "A.fxPreset"));
  EXPECT_EQ(store.getCurrentIndex(), -1);
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Warning!");
  EXPECT_EQ(boxes.shown[0].text, "Do you really want to delete \"A\" ?\n(" + folder.path() + "A.fxPreset)");
  boxes.answers = {0};  // Yes
  store.deletePreset(0, nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "A.fxPreset"));
  EXPECT_EQ(store.getPresetCount(), 0);
}

TEST_F(PresetStoreTest, OverwriteQuestionWriteAndSelectionShareOnePath) {
  EXPECT_EQ(store.presetPathFor("X", true), folder.path() + "X.fxPreset");
  EXPECT_EQ(store.presetPathFor("X.fxPreset", true), folder.path() + "X.fxPreset");
  EXPECT_EQ(store.presetPathFor("/p/X.FXPRESET", false), "/p/X.FXPRESET.fxPreset");
  EXPECT_TRUE(store.confirmOverwrite("New", true, nullptr));  // nothing there: no question
  EXPECT_TRUE(boxes.shown.empty());
  preset("Old.fxPreset");
  boxes.answers = {1};
  EXPECT_FALSE(store.confirmOverwrite("Old.fxPreset", true, nullptr));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].title, "Preset Exists");
  EXPECT_EQ(boxes.shown[0].text, "File \"Old\" alread Exists, overwrite ?\n(" + folder.path() + "Old.fxPreset)");
  plugin.setState("new state", 9);
  ASSERT_TRUE(store.writePresetFile("Fresh", true));
  store.selectPresetByName(store.presetPathFor("Fresh", true).c_str(), false);
  EXPECT_EQ(store.getPresetName(store.getCurrentIndex()), std::string("Fresh"));
}

TEST_F(PresetStoreTest, BadNamesAreRefusedForSaveAndRename) {
  for (const char* bad : {"", ".", "..", ".hidden", "a/b", "a\\b", "tab\there", "\x7f"}) {
    EXPECT_FALSE(Gui::IsValidPresetName(bad)) << bad;
    EXPECT_FALSE(store.writePresetFile(bad, true)) << bad;
  }
  EXPECT_FALSE(Gui::IsValidPresetName(std::string(250, 'n').c_str()));
  EXPECT_TRUE(Gui::IsValidPresetName("Bass (dark) #2"));
  preset("A.fxPreset");
  store.scanPresetFolder();
  store.loadPresetByIndex(0);
  EXPECT_FALSE(store.renamePreset("../escape"));
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "A.fxPreset"));
}

TEST_F(PresetStoreTest, RenameNeverReplacesAnotherPreset) {
  preset("A.fxPreset", "state A");
  preset("B.fxPreset", "state B");
  store.scanPresetFolder();
  store.loadPresetByIndex(indexOf("A"));
  EXPECT_FALSE(store.renamePreset("B"));
  EXPECT_EQ(ReadFile(folder.path() + "B.fxPreset"), CSinglePresetFile::Compose("x", "state B", 7));
  EXPECT_TRUE(std::filesystem::exists(folder.path() + "A.fxPreset"));
  ASSERT_TRUE(store.renamePreset("Renamed"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "A.fxPreset"));
  EXPECT_EQ(store.getPresetName(store.getCurrentIndex()), std::string("Renamed"));
}

TEST_F(PresetStoreTest, DefaultSettingsResetAndForgetTheCurrentPreset) {
  NameField field;
  store.setNameField(&field);
  preset("A.fxPreset");
  store.scanPresetFolder();
  store.loadPresetByIndex(0);
  store.loadDefaultSettings();
  EXPECT_EQ(host.resets, 1);
  EXPECT_EQ(host.storedName, "Default");
  EXPECT_EQ(field.text, "Default");
  EXPECT_EQ(store.getCurrentIndex(), -1);
  field.text = "Typed";
  store.nameFieldEdited();
  EXPECT_EQ(host.storedName, "Typed");
  EXPECT_STREQ(store.getCurrentPresetName(), "Typed");
  store.setNameField(nullptr);
  EXPECT_STREQ(store.getCurrentPresetName(), "NewPreset");
}

TEST_F(PresetStoreTest, FactoryPresetsStayInsideTheFolder) {
  std::vector<uint8_t> pack;
  std::string error;
  const std::vector<uint8_t> body = CSinglePresetFile::Compose("F", "f", 1);
  ASSERT_TRUE(ResourcePackWriter::Build({{"presets/Factory.fxPreset", body},
                                         {"PRESETS/Keys/Piano.fxPreset", body},
                                         {"presets/../../evil.fxPreset", body},
                                         {"presets//etc/x.fxPreset", body},
                                         {"presets/.hidden", body},
                                         {"Background.png", body}},
                                        pack, error))
      << error;
  CSingleFXPresetInterface factory(host, "Default Preset", {pack.data(), uint32_t(pack.size())});
  const std::string sub = folder.path() + "inner/";
  factory.setPresetFolder(sub.c_str());
  boxes.answers = {1};  // Cancel
  factory.restoreFactoryPresets(nullptr);
  EXPECT_FALSE(std::filesystem::exists(sub + "Factory.fxPreset"));
  boxes.answers = {0};  // OK
  factory.restoreFactoryPresets(nullptr);
  EXPECT_EQ(boxes.shown.back().text, "This will overwrite all presets with the same name! Are you sure?");
  EXPECT_EQ(ReadFile(sub + "Factory.fxPreset"), body);
  EXPECT_EQ(ReadFile(sub + "Keys/Piano.fxPreset"), body);
  EXPECT_FALSE(std::filesystem::exists(folder.path() + "evil.fxPreset"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil.fxPreset"));
  EXPECT_FALSE(std::filesystem::exists(sub + ".hidden"));
}

TEST(ContentLocation, DefaultUnderTheDataFolderAndRelativeValuesIgnored) {
  TempFolder home;
  setenv("XDG_CONFIG_HOME", (home.path() + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() + "data").c_str(), 1);
  EXPECT_EQ(GetContentLocation(), home.path() + "data/Rizevoder/ZOV Azido/");
  SetContentLocation("relative/folder");
  EXPECT_EQ(GetContentLocation(), home.path() + "data/Rizevoder/ZOV Azido/");
  SetContentLocation("/srv/presets/");
  EXPECT_EQ(GetContentLocation(), "/srv/presets/");

  TempFolder presets;
  SetContentLocation((presets.path() + "noslash").c_str());
  ZovStub::StubPlugin plugin(nullptr, ZovStub::kDefaultCode, ZovStub::Config{});
  Host host(plugin);
  CSingleFXPresetInterface store(host, "Default Preset");
  store.notify(nullptr, Gui::kNotifyPresetFolderChanged);
  EXPECT_EQ(std::string(store.getPresetFolder()), presets.path() + "noslash/");
  EXPECT_TRUE(std::filesystem::is_directory(presets.path() + "noslash"));
}

}  // namespace
