/*
 * Tests the preset store on real files: which files it lists, how it loads, saves, renames and
 * deletes them, and where the preset folder comes from. A test usually writes files, scans, picks
 * a preset by its index in that listing and then checks the disk, the plug-in's state and what the
 * host and name field were told. Questions and error boxes are answered by a script, so a call
 * that asks the user finishes before it returns. The last tests also cover factory presets
 * unpacked from a resource pack and the content location the folder is read from.
 */
#include "analyser_ui/PresetStore.h"

#include <stdlib.h>

#include "analyser_ui/ContentLocation.h"
#include "analyser_ui/tests/PresetTestSupport.h"
#include "testing/LongPath.h"
#include "gui_toolkit/graphics/ResourcePackWriter.h"

namespace {

using namespace PresetTest;
using Gui::CSingleFXPresetInterface;
using Gui::CSinglePresetFile;

// Counts and records the store's calls. The plug-in is held by reference, so it has to be created
// first and outlive the host.
class Host : public Gui::IPresetHost {
 public:
  explicit Host(Framework::IPluginBase& p) : plugin(p) {}
  Framework::IPluginBase* presetPlugin() override { return &plugin; }
  void storeCurrentPresetName(const char* name) override { storedName = name; }
  void resetParametersToDefaults() override { ++resets; }
  void parametersReplaced() override { ++replaced; }
  Framework::IPluginBase& plugin;
  // Starts with a value, so a test can tell a name the store has set from the initial one.
  std::string storedName = "Default";
  int resets = 0;
  int replaced = 0;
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
      : plugin_(nullptr, ZovStub::kDefaultCode, ZovStub::Config{}), host_(plugin_), store_(host_, "Default Preset") {
    store_.setPresetFolder(folder_.path().c_str());
  }
  void preset(const std::string& relative, const std::string& state = "s") {
    // The name inside the file is "x", unlike the file titles used here, so the two sources of a
    // preset's name can be told apart.
    WriteFile(folder_.path() + relative, CSinglePresetFile::Compose("x", state.data(), uint32_t(state.size())));
  }
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (int i = 0; i < store_.getPresetCount(); ++i) {
      const Gui::PresetEntry* e = store_.getPresetEntry(i);
      // A preset in a subfolder reads "Pads/P1", one in the folder itself just "A".
      names.push_back(e->subfolder.empty() ? e->displayName : e->subfolder + "/" + e->displayName);
    }
    return names;
  }
  // Searches the last listing, so files written since then need a scan first. Returns the first
  // match, or -1.
  int indexOf(const std::string& title) {
    for (int i = 0; i < store_.getPresetCount(); ++i)
      if (store_.getPresetName(i) == title) return i;
    return -1;
  }
  // The overwrite question's answer (the scripted boxes answer at once).
  bool confirmed(const char* name, bool addFolder) {
    // Three values: -1 for no answer yet, 0 for no and 1 for yes. The callback writes to this
    // local by reference, which works because the scripted box answers before confirmOverwrite
    // returns.
    int answer = -1;
    store_.confirmOverwrite(name, addFolder, nullptr, [&](bool yes) { answer = yes; });
    EXPECT_NE(answer, -1) << "answered at once";
    return answer == 1;
  }

  ZovStub::StubPlugin plugin_;
  Host host_;
  TempFolder folder_;
  CSingleFXPresetInterface store_;
  ScriptedBoxes boxes_;
};

TEST_F(PresetStoreTest, ListsByTheAdmitRulesInListingOrder) {
  // Four of the twelve are admitted. "Default" is hidden in the preset folder in either spelling
  // but listed in Pads. The extension has to match in case and may not occur a second time in the
  // title. A leading dot, a second folder level and a foreign extension also keep a file out.
  for (const char* f : {"A.fxPreset", "B.fxPreset", "Pads/P1.fxPreset", "Pads/Default.fxPreset", "Default.fxPreset",
                        "DEFAULT.fxPreset", "Lead.FXPRESET", "Lead.fxpreset", "Lead.fxPreset.fxPreset",
                        ".Hidden.fxPreset", "Pads/Deep/Two.fxPreset", "notes.txt"})
    preset(f);
  store_.scanPresetFolder();
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "B", "Pads/Default", "Pads/P1"}));
  EXPECT_EQ(store_.getPresetEntry(3)->path, folder_.path() + "Pads/P1.fxPreset");
  // An index just past the end or below zero gives null, so callers have to check before using the
  // result.
  EXPECT_EQ(store_.getPresetEntry(4), nullptr);
  EXPECT_EQ(store_.getPresetName(-1), nullptr);
}

TEST_F(PresetStoreTest, SubfolderFilesSitWhereTheSubfolderIsListed) {
  preset("A.fxPreset");
  preset("Pads/P1.fxPreset");
  preset("Zed.fxPreset");
  store_.scanPresetFolder();
  // Pads sorts between A and Zed, and its files take that place instead of being gathered at the
  // end.
  EXPECT_EQ(listed(), (std::vector<std::string>{"A", "Pads/P1", "Zed"}));
}

TEST_F(PresetStoreTest, LoadByIndexHandsTheStateOnAndNamesThePreset) {
  NameField field;
  store_.setNameField(&field);
  preset("A.fxPreset", "state of A");
  store_.scanPresetFolder();
  ASSERT_TRUE(store_.loadPresetByIndex(0));
  EXPECT_EQ(StateOf(plugin_), Bytes("state of A"));
  EXPECT_EQ(store_.getCurrentIndex(), 0);
  // Loading by index reports the name stored inside the file. The browser's tests see the file
  // title in the field instead, when a preset is chosen through the menu.
  EXPECT_EQ(host_.storedName, "x");  // the name stored in the file
  EXPECT_EQ(field.text, "x");
  EXPECT_FALSE(store_.loadPresetByIndex(5));
  // A load that fails on its index also drops the current preset, so A is no longer selected.
  EXPECT_EQ(store_.getCurrentIndex(), -1);
}

TEST_F(PresetStoreTest, CutPresetShowsTheLoadErrorAndChangesNothing) {
  // 150 bytes are fewer than the 200-byte header, so the load has to refuse the file. It is still
  // listed, since the listing goes by name and not by content.
  WriteFile(folder_.path() + "Cut.fxPreset", std::vector<uint8_t>(150, 0));
  store_.scanPresetFolder();
  // A known state set before the load shows whether the refused file reached the plug-in.
  plugin_.setState("keep", 4);
  EXPECT_FALSE(store_.loadPresetByIndex(0));
  EXPECT_EQ(StateOf(plugin_), Bytes("keep"));
  EXPECT_EQ(host_.replaced, 0) << "nothing changed: the host is not bothered";
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].title, "Error!");
  EXPECT_EQ(boxes_.shown[0].text, "Some error occurred while loading Preset!\n" + folder_.path() + "Cut.fxPreset");
}

TEST_F(PresetStoreTest, CurrentPresetFollowsItsFileAcrossRescans) {
  preset("B.fxPreset");
  preset("C.fxPreset");
  store_.scanPresetFolder();
  ASSERT_TRUE(store_.loadPresetByIndex(indexOf("C")));
  // Moves C from index 1 to 2, so a store that remembered just the number would now point at B.
  preset("A.fxPreset");  // another program adds a file that lists first
  store_.scanPresetFolder();
  EXPECT_EQ(store_.getPresetName(store_.getCurrentIndex()), std::string("C"));
  std::filesystem::remove(folder_.path() + "C.fxPreset");
  store_.scanPresetFolder();
  // With its file gone, the current preset is cleared instead of passing to a neighbour.
  EXPECT_EQ(store_.getCurrentIndex(), -1);
  EXPECT_EQ(store_.currentPath(), "");
}

TEST_F(PresetStoreTest, DeleteAsksWithTheTextsAndOnlyYesDeletes) {
  preset("A.fxPreset");
  store_.scanPresetFolder();
  store_.loadPresetByIndex(0);
  // Scripted answers are button numbers: 0 is the confirming button and 1 the refusing one.
  boxes_.answers = {1};  // No
  store_.deletePreset(0, nullptr);
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "A.fxPreset"));
  // The selection is dropped even though the answer was No; the file itself stays. The second call
  // below therefore relies on the index it is given, not on a current preset.
  EXPECT_EQ(store_.getCurrentIndex(), -1);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].title, "Warning!");
  EXPECT_EQ(boxes_.shown[0].text, "Do you really want to delete \"A\" ?\n(" + folder_.path() + "A.fxPreset)");
  boxes_.answers = {0};  // Yes
  store_.deletePreset(0, nullptr);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() + "A.fxPreset"));
  // No scan is called here: the delete brings the listing up to date.
  EXPECT_EQ(store_.getPresetCount(), 0);
}

TEST_F(PresetStoreTest, OverwriteQuestionWriteAndSelectionShareOnePath) {
  // With true the name is placed in the preset folder, with false it is taken as a full path. The
  // extension is added unless the name already ends in exactly ".fxPreset", so "X.FXPRESET" gets a
  // second one.
  EXPECT_EQ(store_.presetPathFor("X", true), folder_.path() + "X.fxPreset");
  EXPECT_EQ(store_.presetPathFor("X.fxPreset", true), folder_.path() + "X.fxPreset");
  EXPECT_EQ(store_.presetPathFor("/p/X.FXPRESET", false), "/p/X.FXPRESET.fxPreset");
  EXPECT_TRUE(confirmed("New", true));  // nothing there: no question
  EXPECT_TRUE(boxes_.shown.empty());
  preset("Old.fxPreset");
  boxes_.answers = {1};
  // The extension is already there and isn't doubled, so the question finds the existing "Old" and
  // the script declines.
  EXPECT_FALSE(confirmed("Old.fxPreset", true));
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].title, "Preset Exists");
  EXPECT_EQ(boxes_.shown[0].text, "File \"Old\" alread Exists, overwrite ?\n(" + folder_.path() + "Old.fxPreset)");
  plugin_.setState("new state", 9);
  ASSERT_TRUE(store_.writePresetFile("Fresh", true));
  // The path comes from the same function the write uses, so the selection finds the file just
  // saved. No scan is called in between; the new file has to reach the listing through these two
  // calls.
  store_.selectPresetByName(store_.presetPathFor("Fresh", true).c_str(), false);
  EXPECT_EQ(store_.getPresetName(store_.getCurrentIndex()), std::string("Fresh"));
}

TEST_F(PresetStoreTest, BadNamesAreRefusedForSaveAndRename) {
  // Covers the empty name, the two folder names, a leading dot, both kinds of slash and control
  // characters. The backslash is refused although Linux permits it in file names.
  for (const char* bad : {"", ".", "..", ".hidden", "a/b", "a\\b", "tab\there", "\x7f"}) {
    EXPECT_FALSE(Gui::IsValidPresetName(bad)) << bad;
    EXPECT_FALSE(store_.writePresetFile(bad, true)) << bad;
  }
  // With the nine characters of ".fxPreset" this makes 259, over the 255 bytes that common Linux
  // file systems allow for a name.
  EXPECT_FALSE(Gui::IsValidPresetName(std::string(250, 'n').c_str()));
  EXPECT_TRUE(Gui::IsValidPresetName("Bass (dark) #2"));
  preset("A.fxPreset");
  store_.scanPresetFolder();
  store_.loadPresetByIndex(0);
  // Rename applies the same check, so a name can't lead out of the preset folder.
  EXPECT_FALSE(store_.renamePreset("../escape"));
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "A.fxPreset"));
}

// One rule for the list, saving and renaming: a name is saved or renamed to
// exactly when a file of that name, where it goes, is listed; what is
// refused says why and touches no file.
TEST_F(PresetStoreTest, SaveAndRenameAcceptWhatTheListShows) {
  // Each case is tried three ways, as a file placed by hand, as a save and as a rename, and the
  // three have to agree with the one flag. "Default" is refused in the preset folder but allowed
  // in Pads, while ".fxPreset" inside a title is refused in both.
  struct Case {
    const char* name;
    const char* subfolder;  // "" for the preset folder itself
    bool listed;
  } cases[] = {
      {"Default", "", false},       {"default", "", false},          {"DEFAULT", "", false},
      {"Default", "Pads", true},    {"Defaults", "", true},          {"My Default", "", true},
      {"A.fxPreset B", "", false},  {"A.fxPreset B", "Pads", false}, {"Lead.FXPRESET", "", true},
      {"Bass (dark) #2", "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.name << "' in '" << c.subfolder << "'");
    const std::string folder = std::string(c.subfolder) + (*c.subfolder ? "/" : "");
    const std::string file = folder + c.name + ".fxPreset";

    // Listed when the file is put there by other means.
    std::filesystem::remove_all(folder_.path());
    // remove_all takes the folder itself away too, so it has to be made again.
    std::filesystem::create_directories(folder_.path());
    preset(file);
    store_.scanPresetFolder();
    EXPECT_EQ(indexOf(c.name) >= 0, c.listed) << "listed";

    // Saved there.
    std::filesystem::remove_all(folder_.path());
    // The subfolder is made beforehand, so that a missing folder can't be the cause of a refusal.
    std::filesystem::create_directories(folder_.path() + folder);
    const std::string target = folder_.path() + file;
    // An empty problem text means the path is acceptable; the write below has to come to the same
    // verdict.
    EXPECT_EQ(store_.presetPathProblem(target.c_str()).empty(), c.listed);
    EXPECT_EQ(store_.writePresetFile(target.c_str(), false), c.listed) << "saved";
    EXPECT_EQ(std::filesystem::exists(target), c.listed);

    // Renamed to it.
    std::filesystem::remove_all(folder_.path());
    preset(folder + "Old.fxPreset");
    store_.scanPresetFolder();
    // Rename works on the current preset, so "Old" has to be loaded first. The renamed file stays
    // in the subfolder it came from.
    ASSERT_TRUE(store_.loadPresetByIndex(indexOf("Old")));
    std::string problem;
    EXPECT_EQ(store_.renamePreset(c.name, &problem), c.listed) << "renamed";
    EXPECT_EQ(problem.empty(), c.listed) << problem;
    EXPECT_EQ(std::filesystem::exists(target), c.listed);
    // The old file is there exactly when the rename was refused, so the two flags have to differ.
    EXPECT_NE(std::filesystem::exists(folder_.path() + folder + "Old.fxPreset"), c.listed);
    store_.scanPresetFolder();
    EXPECT_EQ(indexOf(c.listed ? c.name : "Old") >= 0, true) << "the list shows the result";
  }
}

// The rule holds whatever path leads to the preset folder or one of its
// subfolders: a symbolic link, "." and "..", a relative path.
TEST_F(PresetStoreTest, TheListsRuleHoldsWhateverPathLeadsToTheFolder) {
  namespace fs = std::filesystem;
  TempFolder elsewhere;
  const std::string real = folder_.path();
  const std::string link = elsewhere.path() + "link/";  // -> the preset folder
  // The folder path ends in a slash, and parent_path then removes just that slash: the link points
  // at the preset folder, not at the folder above it.
  fs::create_symlink(fs::path(real).parent_path(), elsewhere.path() + "link");
  fs::create_directories(real + "Pads");
  fs::create_directories(elsewhere.path() + "Other");
  fs::create_symlink(elsewhere.path() + "Other", real + "Linked");  // a subfolder the scan reads
  // Depends on the working directory at this moment, so the directory must not change before the
  // cases have run.
  const std::string relative = fs::relative(real, fs::current_path()).string() + "/";
  // Comparing the text of the paths would let the refused cases through, since folder and target
  // are spelled differently. "Pads/../Default.fxPreset", for one, looks like a subfolder but ends
  // in the preset folder, where "Default" is hidden. "Other" counts as a subfolder because of the
  // link inside the preset folder; its parent is outside, so the rule doesn't apply there.
  struct Case {
    std::string folder;  // the preset folder as set
    std::string target;  // where the preset is saved
    bool allowed;
  } cases[] = {
      {link, real + "Default.fxPreset", false},
      {real, link + "Default.fxPreset", false},
      {real, link + "default.fxPreset", false},
      {real, real + "Pads/../Default.fxPreset", false},
      {real, real + "./Default.fxPreset", false},
      {relative, real + "Default.fxPreset", false},
      {real, link + "Pads/A.fxPreset B.fxPreset", false},
      {real, elsewhere.path() + "Other/A.fxPreset B.fxPreset", false},
      {real, link + "Pads/Default.fxPreset", true},
      {real, elsewhere.path() + "Other/Default.fxPreset", true},
      {real, elsewhere.path() + "Default.fxPreset", true},  // not the preset folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " <- " + c.target);
    store_.setPresetFolder(c.folder.c_str());
    EXPECT_EQ(store_.presetPathProblem(c.target.c_str()).empty(), c.allowed);
    EXPECT_EQ(store_.writePresetFile(c.target.c_str(), false), c.allowed);
    EXPECT_EQ(fs::exists(c.target), c.allowed);
    // Several targets are the same file reached by different paths, so a leftover would falsify
    // the check that a refused save wrote nothing.
    if (c.allowed) fs::remove(c.target);
  }
  // A preset saved through the link is the listed one it became.
  store_.setPresetFolder(real.c_str());
  const std::string viaLink = link + "Pads/Lead.fxPreset";
  ASSERT_TRUE(store_.writePresetFile(viaLink.c_str(), false));
  store_.selectPresetByName(viaLink.c_str(), false);
  ASSERT_GE(store_.getCurrentIndex(), 0);
  // The file was selected by its path through the link, yet the entry carries the path under the
  // folder as set.
  EXPECT_EQ(store_.getPresetEntry(store_.getCurrentIndex())->path, real + "Pads/Lead.fxPreset");
}

TEST_F(PresetStoreTest, RenameNeverReplacesAnotherPreset) {
  preset("A.fxPreset", "state A");
  preset("B.fxPreset", "state B");
  store_.scanPresetFolder();
  store_.loadPresetByIndex(indexOf("A"));
  // B exists, so the rename is refused without a question. The next lines check that both files
  // are still in place and B's content is intact.
  EXPECT_FALSE(store_.renamePreset("B"));
  EXPECT_EQ(ReadFile(folder_.path() + "B.fxPreset"), CSinglePresetFile::Compose("x", "state B", 7));
  EXPECT_TRUE(std::filesystem::exists(folder_.path() + "A.fxPreset"));
  ASSERT_TRUE(store_.renamePreset("Renamed"));
  EXPECT_FALSE(std::filesystem::exists(folder_.path() + "A.fxPreset"));
  // The current preset follows its file to the new name.
  EXPECT_EQ(store_.getPresetName(store_.getCurrentIndex()), std::string("Renamed"));
}

TEST_F(PresetStoreTest, DefaultSettingsResetAndForgetTheCurrentPreset) {
  NameField field;
  store_.setNameField(&field);
  preset("A.fxPreset");
  store_.scanPresetFolder();
  ASSERT_TRUE(store_.loadPresetByIndex(0));
  EXPECT_EQ(host_.replaced, 1) << "a load tells the host to read the parameters again";
  store_.loadDefaultSettings();
  EXPECT_EQ(host_.resets, 1);
  EXPECT_EQ(host_.replaced, 2) << "so do the defaults";
  EXPECT_EQ(host_.storedName, "Default");
  EXPECT_EQ(field.text, "Default");
  // The defaults aren't a file in the list, so there is no current preset afterwards.
  EXPECT_EQ(store_.getCurrentIndex(), -1);
  // Changing the text alone tells the store nothing; nameFieldEdited makes it read the field and
  // pass the name to the host.
  field.text = "Typed";
  store_.nameFieldEdited();
  EXPECT_EQ(host_.storedName, "Typed");
  EXPECT_STREQ(store_.getCurrentPresetName(), "Typed");
  store_.setNameField(nullptr);
  // Without a field to read, the store falls back to a fixed name. Clearing it here also ends the
  // store's link to the local field before that goes out of scope.
  EXPECT_STREQ(store_.getCurrentPresetName(), "NewPreset");
}

TEST_F(PresetStoreTest, FactoryPresetsStayInsideTheFolder) {
  std::vector<uint8_t> pack;
  std::string error;
  const std::vector<uint8_t> body = CSinglePresetFile::Compose("F", "f", 1);
  // The "presets/" prefix is matched ignoring case, so Piano is unpacked too. The entries that
  // climb out with "..", start with a second slash or name a hidden file are skipped, as is the
  // picture outside the prefix.
  ASSERT_TRUE(ResourcePackWriter::Build({{"presets/Factory.fxPreset", body},
                                         {"PRESETS/Keys/Piano.fxPreset", body},
                                         {"presets/../../evil.fxPreset", body},
                                         {"presets//etc/x.fxPreset", body},
                                         {"presets/.hidden", body},
                                         {"Background.png", body}},
                                        pack, error))
      << error;
  // The store is given a pointer and a size, so the pack has to stay alive and unchanged while
  // presets are restored from it.
  CSingleFXPresetInterface factory(host_, "Default Preset", {pack.data(), uint32_t(pack.size())});
  // One level below the temporary folder, so that a file escaping by one step would land where the
  // test can see it.
  const std::string sub = folder_.path() + "inner/";
  factory.setPresetFolder(sub.c_str());
  boxes_.answers = {1};  // Cancel
  factory.restoreFactoryPresets(nullptr, nullptr);
  // Cancel leaves the disk as it was, so the file found after the second call must come from that
  // call.
  EXPECT_FALSE(std::filesystem::exists(sub + "Factory.fxPreset"));
  boxes_.answers = {0};  // OK
  factory.restoreFactoryPresets(nullptr, nullptr);
  EXPECT_EQ(boxes_.shown.back().text, "This will overwrite all presets with the same name! Are you sure?");
  // Factory presets are written out byte for byte, without being composed again.
  EXPECT_EQ(ReadFile(sub + "Factory.fxPreset"), body);
  EXPECT_EQ(ReadFile(sub + "Keys/Piano.fxPreset"), body);
  EXPECT_FALSE(std::filesystem::exists(folder_.path() + "evil.fxPreset"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/evil.fxPreset"));
  EXPECT_FALSE(std::filesystem::exists(sub + ".hidden"));
}

TEST(ContentLocation, DefaultUnderTheDataFolderAndRelativeValuesIgnored) {
  TempFolder home;
  // Both XDG variables point into the temporary home, so the expected default path doesn't depend
  // on the user's own folders.
  setenv("XDG_CONFIG_HOME", (home.path() + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() + "data").c_str(), 1);
  EXPECT_EQ(GetContentLocation(), home.path() + "data/Rizevoder/ZOV Azido/");
  SetContentLocation("relative/folder");
  // The relative value is ignored, so the default still applies; the absolute one set next
  // replaces it.
  EXPECT_EQ(GetContentLocation(), home.path() + "data/Rizevoder/ZOV Azido/");
  SetContentLocation("/srv/presets/");
  EXPECT_EQ(GetContentLocation(), "/srv/presets/");

  TempFolder presets;
  SetContentLocation((presets.path() + "noslash").c_str());
  ZovStub::StubPlugin plugin(nullptr, ZovStub::kDefaultCode, ZovStub::Config{});
  Host host(plugin);
  CSingleFXPresetInterface store(host, "Default Preset");
  // On this notification the store reads the content location again. The folder was given without
  // a closing slash and doesn't exist yet: the store adds the slash and the folder is there
  // afterwards.
  store.notify(nullptr, Gui::kNotifyPresetFolderChanged);
  EXPECT_EQ(std::string(store.getPresetFolder()), presets.path() + "noslash/");
  EXPECT_TRUE(std::filesystem::is_directory(presets.path() + "noslash"));
}

// A preset folder of any length the system accepts is kept as the content
// location, and what is saved into it is listed and loads.
TEST(ContentLocation, PresetFoldersOfAnyLengthListTheirPresets) {
  TempFolder home;
  setenv("XDG_CONFIG_HOME", (home.path() + "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() + "data").c_str(), 1);
  // The lengths start just past 256 and end near 4000, which leaves room for "Pads/P1.fxPreset"
  // below Linux's limit of 4096 bytes for a path. A fixed buffer on the way would cut one of them
  // short.
  for (const size_t length : {size_t(257), size_t(258), size_t(328), size_t(1100), size_t(4000)}) {
    SCOPED_TRACE(length);
    const std::string folder = ZovTest::MakeLongFolder(home.path() + "p" + std::to_string(length), length) + "/";
    SetContentLocation(folder.c_str());
    // If the stored location were cut, the checks after it would run in the wrong folder, so the
    // test stops here.
    ASSERT_EQ(GetContentLocation(), folder);
    ZovStub::StubPlugin plugin(nullptr, ZovStub::kDefaultCode, ZovStub::Config{});
    Host host(plugin);
    CSingleFXPresetInterface store(host, "Default Preset");
    store.notify(nullptr, Gui::kNotifyPresetFolderChanged);
    ASSERT_EQ(std::string(store.getPresetFolder()), folder);
    plugin.setState("long state", 10);
    ASSERT_TRUE(store.writePresetFile("Bass", true));
    WriteFile(folder + "Pads/P1.fxPreset", CSinglePresetFile::Compose("P1", "p", 1));
    store.scanPresetFolder();
    // "Bass" was written by the store and P1 placed by hand in a subfolder; both have to be found
    // under the long path.
    ASSERT_EQ(store.getPresetCount(), 2);
    EXPECT_STREQ(store.getPresetName(0), "Bass");
    EXPECT_EQ(store.getPresetEntry(1)->path, folder + "Pads/P1.fxPreset");
    // Replaces the state that was saved, so the final comparison can succeed only if the load
    // brought it back from the file.
    plugin.setState("other", 5);
    ASSERT_TRUE(store.loadPresetByIndex(0));
    EXPECT_EQ(StateOf(plugin), Bytes("long state"));
  }
}

}  // namespace
