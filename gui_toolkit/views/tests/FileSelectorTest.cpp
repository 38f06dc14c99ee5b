// File dialogs: the argument vectors the dialog programs get, where a run
// starts, how the answer is read, and the default runner's choice of
// program (with stand-in programs on PATH).
#include "gui_toolkit/views/FileSelector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "testing/TempFolder.h"
#include "gui_toolkit/views/Frame.h"
#include "platform/ModalWait.h"

namespace {

using namespace Gui;
using Args = std::vector<std::string>;

// Installs a runner that records every request and answers from a script.
struct ScriptedDialogs : ::testing::Test {
  void SetUp() override {
    SetFileDialogRunner([this](const FileDialogRequest& r) {
      requests.push_back(r);
      return answer;
    });
  }
  void TearDown() override { SetFileDialogRunner(nullptr); }
  void answerWith(int exitCode, const std::string& output) {
    answer.started = true;
    answer.exitCode = exitCode;
    answer.output = output;
  }
  std::vector<FileDialogRequest> requests;
  FileDialogAnswer answer;
};

// The preset save-as: one type, a title, the preset folder, the preset name.
TEST_F(ScriptedDialogs, SaveAsGetsTypeTitleFolderAndName) {
  CFileSelector s(nullptr);
  s.addFileType(FileType("Insert FX Preset", "fxPreset", "fxPreset"));
  s.setTitle("Save Preset as...");
  s.setInitialDirectory("/home/u/Presets", true);
  s.setDefaultFileName("My Preset");
  answerWith(0, "/home/u/Presets/New One.fxPreset\n");

  ASSERT_EQ(s.run(kFileSelectorSave), 1);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].mode, kFileSelectorSave);
  EXPECT_EQ(requests[0].zenity,
            (Args{"zenity", "--file-selection", "--save", "--title=Save Preset as...",
                  "--filename=/home/u/Presets/My Preset", "--file-filter=Insert FX Preset (*.fxPreset) | *.fxPreset"}));
  EXPECT_EQ(requests[0].kdialog, (Args{"kdialog", "--title", "Save Preset as...", "--getsavefilename",
                                       "/home/u/Presets/My Preset", "*.fxPreset|Insert FX Preset (*.fxPreset)"}));
  std::vector<std::string> files;
  EXPECT_EQ(s.getSelectedFiles(files), (std::vector<std::string>{"/home/u/Presets/New One.fxPreset"}));
}

TEST_F(ScriptedDialogs, ModesAndTheFolderDialogsOwnTitle) {
  struct Case {
    int32_t mode;
    int32_t used;
    const char* zenityKind;  // the option after --file-selection, or none
    const char* kdialogKind;
  } cases[] = {
      {0, kFileSelectorSave, "--save", "--getsavefilename"},
      {1, kFileSelectorOpen, nullptr, "--getopenfilename"},
      {7, kFileSelectorOpen, nullptr, "--getopenfilename"},
      {-1, kFileSelectorOpen, nullptr, "--getopenfilename"},
      {2, kFileSelectorFolder, "--directory", "--getexistingdirectory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CFileSelector s(nullptr);
    s.setTitle("Mine");
    s.setInitialDirectory("/data/presets", true);
    const FileDialogRequest r = s.buildRequest(c.mode);
    EXPECT_EQ(r.mode, c.used);
    ASSERT_GE(r.zenity.size(), 3u);
    if (c.zenityKind)
      EXPECT_EQ(r.zenity[2], c.zenityKind);
    else
      EXPECT_EQ(r.zenity[2], "--title=Mine");
    EXPECT_NE(std::find(r.kdialog.begin(), r.kdialog.end(), c.kdialogKind), r.kdialog.end());
  }
  CFileSelector s(nullptr);
  s.setTitle("Mine");
  s.setInitialDirectory("/data/presets", false);
  EXPECT_EQ(s.buildRequest(kFileSelectorFolder).zenity, (Args{"zenity", "--file-selection", "--directory",
                                                              "--title=Select a folder", "--filename=/data/presets/"}));
  EXPECT_EQ(s.buildRequest(kFileSelectorFolder).kdialog,
            (Args{"kdialog", "--title", "Select a folder", "--getexistingdirectory", "/data/presets"}));
}

TEST(FileTypes, PatternListsAndExtensions) {
  FileType one("Insert FX Preset", "fxPreset");
  EXPECT_EQ(FilterPatternList(one), "*.fxPreset");
  EXPECT_EQ(FilterEntryName(one), "Insert FX Preset (*.fxPreset)");
  EXPECT_STREQ(one.getExtension(0), "fxPreset");
  EXPECT_STREQ(one.getExtension(1), "");
  EXPECT_STREQ(one.getExtension(-1), "");
  FileType none(nullptr, nullptr);
  EXPECT_STREQ(none.getDescription(), "");

  // Two types: one zenity filter each, one kdialog line each.
  CFileSelector s(nullptr);
  s.addFileType(FileType("Presets", "fxPreset"));
  s.addFileType(FileType("Banks", "fxBank"));
  const FileDialogRequest r = s.buildRequest(kFileSelectorOpen);
  EXPECT_EQ(r.zenity, (Args{"zenity", "--file-selection", "--file-filter=Presets (*.fxPreset) | *.fxPreset",
                            "--file-filter=Banks (*.fxBank) | *.fxBank"}));
  // No start folder and no name: the start argument is empty so that the
  // filter stays the second positional argument.
  EXPECT_EQ(r.kdialog,
            (Args{"kdialog", "--getopenfilename", "", "*.fxPreset|Presets (*.fxPreset)\n*.fxBank|Banks (*.fxBank)"}));

  // No type at all: no filter arguments.
  CFileSelector bare(nullptr);
  EXPECT_EQ(bare.buildRequest(kFileSelectorOpen).zenity, (Args{"zenity", "--file-selection"}));
  EXPECT_EQ(bare.buildRequest(kFileSelectorOpen).kdialog, (Args{"kdialog", "--getopenfilename"}));
}

// Texts from outside (a preset name, a folder) are single arguments; a
// leading '-' cannot turn into an option of kdialog, and slashes stay.
TEST(FileSelectorArguments, TextsStayOneArgumentEach) {
  CFileSelector s(nullptr);
  s.setDefaultFileName("-rf; $(id) \"x\"");
  s.setTitle("a\nb");
  const FileDialogRequest r = s.buildRequest(kFileSelectorSave);
  EXPECT_EQ(r.zenity, (Args{"zenity", "--file-selection", "--save", "--title=a\nb", "--filename=-rf; $(id) \"x\""}));
  EXPECT_EQ(r.kdialog, (Args{"kdialog", "--title", "a\nb", "--getsavefilename", "./-rf; $(id) \"x\""}));

  s.setInitialDirectory("/a/b\\c/", true);
  EXPECT_STREQ(s.getInitialDirectory(), "/a/b\\c/");
  EXPECT_EQ(s.buildRequest(kFileSelectorSave).zenity[4], "--filename=/a/b\\c/-rf; $(id) \"x\"");
}

TEST_F(ScriptedDialogs, WhereARunStarts) {
  CFileSelector s(nullptr);
  s.setInitialDirectory("/start", false);
  auto startOf = [&] { return requests.back().zenity.back(); };

  answerWith(0, "/elsewhere/deep/file.fxPreset\n");
  ASSERT_EQ(s.run(kFileSelectorOpen), 1);
  EXPECT_EQ(startOf(), "--filename=/start/");
  // A folder result leaves the last directory alone.
  answerWith(0, "/picked/folder\n");
  ASSERT_EQ(s.run(kFileSelectorFolder), 1);
  // Start flag off: the next run opens in the folder of the last result.
  answerWith(1, "");
  EXPECT_EQ(s.run(kFileSelectorOpen), 0);
  EXPECT_EQ(startOf(), "--filename=/elsewhere/deep/");
  // Flag on: the initial directory again.
  s.setInitialDirectory("/start", true);
  s.run(kFileSelectorSave);
  EXPECT_EQ(startOf(), "--filename=/start/");

  // An empty initial directory gives no starting folder, whatever was chosen.
  CFileSelector e(nullptr);
  answerWith(0, "/x/y.z\n");
  ASSERT_EQ(e.run(kFileSelectorOpen), 1);
  e.run(kFileSelectorOpen);
  EXPECT_EQ(requests.back().zenity, (Args{"zenity", "--file-selection"}));
}

TEST_F(ScriptedDialogs, AnswersNothingChosenUnlessAnAbsolutePathCame) {
  struct Case {
    bool started;
    int exitCode;
    const char* output;
    int32_t result;
    const char* path;
  } cases[] = {
      {true, 0, "/a/b c/\xC3\xA9t\xC3\xA9.fxPreset\n", 1, "/a/b c/\xC3\xA9t\xC3\xA9.fxPreset"},
      {true, 0, "/no/newline", 1, "/no/newline"},
      {true, 0, "/with/two\n\n", 1, "/with/two\n"},
      {true, 1, "", 0, nullptr},                 // cancelled
      {true, 1, "/ignored\n", 0, nullptr},       // cancelled, whatever it printed
      {true, -1, "/killed\n", 0, nullptr},       // ended by a signal
      {false, -1, "", 0, nullptr},               // no program
      {true, 0, "\n", 0, nullptr},               // empty answer
      {true, 0, "relative/file\n", 0, nullptr},  // nothing we can use
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    CFileSelector s(nullptr);
    answer = {c.started, c.exitCode, c.output};
    EXPECT_EQ(s.run(kFileSelectorOpen), c.result);
    std::vector<std::string> files{"stale"};
    s.getSelectedFiles(files);
    if (c.path)
      EXPECT_EQ(files, (std::vector<std::string>{c.path}));
    else
      EXPECT_TRUE(files.empty());
  }
  // A failed run empties the list of an earlier success.
  CFileSelector s(nullptr);
  answerWith(0, "/first\n");
  s.run(kFileSelectorOpen);
  answerWith(1, "");
  s.run(kFileSelectorOpen);
  std::vector<std::string> files;
  EXPECT_TRUE(s.getSelectedFiles(files).empty());
}

TEST_F(ScriptedDialogs, DialogIsTransientForTheFramesHostWindow) {
  // The frame's host window (an X11 id in the pointer), through the window
  // layer's resolver.
  auto* frame = new CFrame(ViewRect(0, 0, 100, 100), reinterpret_cast<void*>(uintptr_t(0x2a00007)), nullptr);
  CFileSelector s(frame);
  auto has = [](const Args& a, const std::string& w) { return std::find(a.begin(), a.end(), w) != a.end(); };
  FileDialogRequest r = s.buildRequest(kFileSelectorSave);
  EXPECT_TRUE(has(r.zenity, "--attach=44040199"));
  EXPECT_TRUE(has(r.kdialog, "44040199"));
  const auto previous = Platform::SetDialogOwnerResolver([](uint64_t w) -> uint64_t { return w + 1; });
  r = s.buildRequest(kFileSelectorFolder);
  EXPECT_TRUE(has(r.zenity, "--attach=44040200"));
  Platform::SetDialogOwnerResolver(previous);
  frame->release();

  // Without a frame: no owner.
  CFileSelector alone(nullptr);
  for (const std::string& a : alone.buildRequest(kFileSelectorSave).zenity)
    EXPECT_EQ(a.rfind("--attach", 0), std::string::npos);
}

// The default runner with stand-in programs: zenity first, kdialog when
// there is no zenity, nothing without either or without a display.
class Env {
 public:
  void set(const char* name, const char* value) {
    if (!saved_.count(name)) {
      const char* v = std::getenv(name);
      saved_[name] = {v ? v : "", v != nullptr};
    }
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~Env() {
    for (const auto& [name, v] : saved_) v.second ? setenv(name.c_str(), v.first.c_str(), 1) : unsetenv(name.c_str());
  }

 private:
  std::map<std::string, std::pair<std::string, bool>> saved_;
};

void MakeProgram(const std::string& path, const std::string& answer) {
  ZovTest::TempFolder::Write(
      path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$ZOV_FAKE_LOG\"\nprintf '" + answer + "\\n'\n");
  chmod(path.c_str(), 0755);
}

TEST(DefaultFileDialogRunner, ZenityFirstThenKdialogThenNothing) {
  ZovTest::TempFolder t;
  Env env;
  env.set("PATH", t.path().c_str());
  env.set("DISPLAY", ":99");
  env.set("ZOV_FAKE_LOG", (t / "log").c_str());
  CFileSelector s(nullptr);
  s.setTitle("T");
  std::vector<std::string> files;

  EXPECT_EQ(s.run(kFileSelectorOpen), 0);  // neither program

  MakeProgram(t / "kdialog", "/from/kdialog");
  ASSERT_EQ(s.run(kFileSelectorOpen), 1);
  EXPECT_EQ(s.getSelectedFiles(files), (std::vector<std::string>{"/from/kdialog"}));
  EXPECT_EQ(ZovTest::TempFolder::Read(t / "log"), t / "kdialog\n--title\nT\n--getopenfilename\n");

  MakeProgram(t / "zenity", "/from/zenity");
  ASSERT_EQ(s.run(kFileSelectorOpen), 1);
  EXPECT_EQ(s.getSelectedFiles(files), (std::vector<std::string>{"/from/zenity"}));
  EXPECT_EQ(ZovTest::TempFolder::Read(t / "log"), t / "zenity\n--file-selection\n--title=T\n");

  // The GUI thread's windows are serviced while the dialog runs.
  int serviced = 0;
  Platform::SetModalWaitService([&] { ++serviced; });
  ZovTest::TempFolder::Write(t / "zenity", "#!/bin/sh\n/bin/sleep 0.2\necho /slow\n");
  EXPECT_EQ(s.run(kFileSelectorOpen), 1);
  Platform::SetModalWaitService(nullptr);
  EXPECT_GE(serviced, 3);

  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  EXPECT_EQ(s.run(kFileSelectorOpen), 0);
}

}  // namespace
