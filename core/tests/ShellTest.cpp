/*
 * Runs the dialog, process and folder functions in surroundings that the tests control. Dialog
 * calls end either in a handler that records the request and returns a scripted answer, or in a
 * small shell script found through PATH. That script takes its output and exit code from
 * environment variables and logs its arguments for the tests to compare word by word. Handlers,
 * environment variables and the working folder belong to the whole process, so a test has to put
 * back what it changes.
 */
#include "core/Shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/TempFolder.h"
#include "platform/MessageBox.h"
#include "platform/ModalWait.h"
#include "platform/Process.h"

namespace {

using ZovTest::TempFolder;
using namespace std::chrono_literals;

// Sets environment variables for one test and restores them afterwards.
class Env {
 public:
  // Only the first change of a name saves the old value, so setting DISPLAY twice still restores
  // the original. A null value removes the variable, and the saved flag keeps "was not set" apart
  // from "was set to empty text".
  void set(const char* name, const char* value) {
    if (saved_.find(name) == saved_.end()) {
      const char* v = std::getenv(name);
      saved_[name] = v ? std::make_pair(std::string(v), true) : std::make_pair(std::string(), false);
    }
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~Env() {
    for (const auto& [name, v] : saved_) {
      if (v.second)
        setenv(name.c_str(), v.first.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::pair<std::string, bool>> saved_;
};

// A program that writes its arguments, one a line, to $ZOV_FAKE_LOG, prints
// $ZOV_FAKE_OUT and exits with $ZOV_FAKE_EXIT.
void MakeFakeProgram(const std::string& path) {
  // The log is written under a temporary name and then renamed, so a test polling for it never
  // reads a half-written list. mv has its full path because some tests reduce PATH to the
  // temporary folder. An unset or empty exit variable gives 0.
  TempFolder::Write(path,
                    "#!/bin/sh\n"
                    "printf '%s\\n' \"$@\" > \"$ZOV_FAKE_LOG.tmp\"\n"
                    "/bin/mv \"$ZOV_FAKE_LOG.tmp\" \"$ZOV_FAKE_LOG\"\n"
                    "[ -n \"$ZOV_FAKE_OUT\" ] && printf '%s\\n' \"$ZOV_FAKE_OUT\"\n"
                    "exit ${ZOV_FAKE_EXIT:-0}\n");
  chmod(path.c_str(), 0755);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Polls up to 500 times, 10 ms apart, so it gives up after about 5 s. It serves calls that can
// return before the started program has written its log.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Records every request and answers from a script.
struct ScriptedBoxes : ::testing::Test {
  void SetUp() override {
    // The handler captures this fixture, so TearDown must take it out before the fixture is
    // destroyed. Clearing it also matters to the tests that need the built-in dialog path.
    Platform::SetMessageBoxHandler([this](const Platform::MessageBoxRequest& r) {
      requests.push_back(r);
      return answer;
    });
  }
  void TearDown() override { Platform::SetMessageBoxHandler(nullptr); }
  std::vector<Platform::MessageBoxRequest> requests;
  int answer = -1;
};

TEST_F(ScriptedBoxes, KindsButtonsAndResults) {
  struct Case {
    int kind, answer;
    bool expected;
    std::vector<std::string> buttons;
    Platform::MessageIcon icon;
  };
  using I = Platform::MessageIcon;
  // Kind 0 returns true whatever the answer is. Kinds 1 and 2 return true for button 0 alone, so
  // an answer of -1, no button chosen, counts like Cancel or No.
  const std::vector<Case> cases = {
      {0, -1, true, {"OK"}, I::kError},
      {0, 0, true, {"OK"}, I::kError},
      {1, 0, true, {"OK", "Cancel"}, I::kWarning},
      {1, 1, false, {"OK", "Cancel"}, I::kWarning},
      {1, -1, false, {"OK", "Cancel"}, I::kWarning},
      {2, 0, true, {"Yes", "No"}, I::kQuestion},
      {2, 1, false, {"Yes", "No"}, I::kQuestion},
      {2, -1, false, {"Yes", "No"}, I::kQuestion},
  };
  for (const auto& c : cases) {
    requests.clear();
    answer = c.answer;
    EXPECT_EQ(Core::ShowMessageBox(nullptr, c.kind, "Title", "Text %d", 1), c.expected) << c.kind << "/" << c.answer;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].buttons, c.buttons);
    EXPECT_EQ(requests[0].icon, c.icon);
    EXPECT_EQ(requests[0].text, "Text 1");
    EXPECT_EQ(requests[0].title, "Title");
  }
}

// Texts given as arguments are shown as they are, never read as a format;
// the message is cut at 255 bytes without splitting a character.
TEST_F(ScriptedBoxes, TextsAreNeverFormatsAndAreCut) {
  // Used as a format, this text would make %n and %s take arguments that were not passed. It goes
  // in as the value of %s instead, and the title is not formatted at all.
  const char* outside = "50% off %n %s %x";
  Core::ShowMessageBox(nullptr, 0, "%s%n", "%s", outside);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].text, outside);
  EXPECT_EQ(requests[0].title, "%s%n");

  // The two-byte character takes bytes 255 and 256. A plain cut at 255 would keep its first byte
  // alone, so the whole character goes and 254 bytes remain.
  const std::string longText = std::string(254, 'a') +
                               "\xC3\xBC"
                               "tail";
  Core::ShowMessageBox(nullptr, 0, "t", "%s", longText.c_str());
  EXPECT_EQ(requests[1].text, std::string(254, 'a'));
}

TEST_F(ScriptedBoxes, ChosenButtonTexts) {
  struct Case {
    const char* captions;
    int answer;
    int expected;
    std::vector<std::string> buttons;
  };
  // The result is not the button's index: the first button gives 1, the second 0 and the third 2.
  // An answer of -1 gives 2 with three buttons and 0 with two. Empty parts between bars are
  // skipped, and a fourth caption is dropped.
  const std::vector<Case> cases = {
      {"Keep|Replace", 0, 1, {"Keep", "Replace"}},
      {"Keep|Replace", 1, 0, {"Keep", "Replace"}},
      {"A|B|C", 2, 2, {"A", "B", "C"}},
      {"A|B|C", -1, 2, {"A", "B", "C"}},
      {"Only", 0, 1, {"Only"}},
      {"||A||B|", 1, 0, {"A", "B"}},
      {"A|B|C|D", 0, 1, {"A", "B", "C"}},
      {"Keep|Replace", -1, 0, {"Keep", "Replace"}},
  };
  for (const auto& c : cases) {
    requests.clear();
    answer = c.answer;
    EXPECT_EQ(Core::MessageBoxWithButtons(0x20000, c.captions, "T", "%s", "x"), c.expected) << c.captions;
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].buttons, c.buttons) << c.captions;
    EXPECT_EQ(requests[0].icon, Platform::MessageIcon::kWarning);
  }
}

TEST(DefaultMessageBox, CancelAnswerWithoutDialogProgramOrDisplay) {
  TempFolder t;
  Env env;
  // PATH names just the temporary folder, which holds no dialog program yet. The question then
  // returns false and the plain message true, the same as for an answer of -1.
  env.set("PATH", t.path().c_str());
  env.set("DISPLAY", ":0");
  EXPECT_FALSE(Core::ShowMessageBox(nullptr, 2, "Update", "%s", "Download?"));
  EXPECT_TRUE(Core::ShowMessageBox(nullptr, 0, "Error", "%s", "x"));
  MakeFakeProgram(t / "zenity");
  env.set("ZOV_FAKE_LOG", (t / "log").c_str());
  // The script can now be found, but with both display variables gone it must not be started. The
  // missing log shows that, because a box call that starts a dialog program waits for its exit
  // code.
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(Core::ShowMessageBox(nullptr, 1, "t", "%s", "no display: not shown"));
  EXPECT_FALSE(std::filesystem::exists(t / "log"));
}

// The real handler's path with a stand-in zenity: an argument vector with
// plain text, and the exit code and output read back as the answer.
TEST(DefaultMessageBox, ZenityGetsPlainArgumentVector) {
  TempFolder t;
  Env env;
  MakeFakeProgram(t / "zenity");
  env.set("PATH", t.path().c_str());
  env.set("DISPLAY", ":0");
  env.set("ZOV_FAKE_LOG", (t / "log").c_str());

  env.set("ZOV_FAKE_EXIT", "0");
  EXPECT_TRUE(Core::ShowMessageBox(nullptr, 2,
                                   "\xC3\x9C"
                                   "ber",
                                   "%s", "-- <b>no markup</b> %d; $(id)"));
  // No WaitForFile is needed: the box call has already used the exit code, so the log is in place.
  // The text stays one argument behind --text=, so its leading dashes are not taken for an option
  // and $(id) is not run.
  EXPECT_EQ(Lines(TempFolder::Read(t / "log")),
            (std::vector<std::string>{"--question", "--icon-name=dialog-question", "--ok-label=Yes",
                                      "--cancel-label=No", "--no-markup",
                                      "--title=\xC3\x9C"
                                      "ber",
                                      "--text=-- <b>no markup</b> %d; $(id)"}));
  env.set("ZOV_FAKE_EXIT", "1");
  EXPECT_FALSE(Core::ShowMessageBox(nullptr, 2, "t", "%s", "x"));
  // Exit code 1 is used for both the second and the third button, and the printed label tells them
  // apart. With Third printed the result is 2; without output it is 0, the value of the second
  // button.
  env.set("ZOV_FAKE_OUT", "Third");
  EXPECT_EQ(Core::MessageBoxWithButtons(0, "First|Second|Third", "t", "%s", "x"), 2);
  env.set("ZOV_FAKE_OUT", nullptr);
  EXPECT_EQ(Core::MessageBoxWithButtons(0, "First|Second|Third", "t", "%s", "x"), 0);
  env.set("ZOV_FAKE_EXIT", "5");  // closed or timed out
  EXPECT_EQ(Core::MessageBoxWithButtons(0, "First|Second|Third", "t", "%s", "x"), 2);
}

TEST(Kdialog, TextIsEscapedRichText) {
  Platform::MessageBoxRequest r;
  r.title = "T";
  r.text = "a<b>&\"\nc";
  r.buttons = {"Keep", "Replace", "Cancel"};
  EXPECT_EQ(Platform::KdialogArguments(r),
            (std::vector<std::string>{"kdialog", "--title", "T", "--yesnocancel", "<qt>a&lt;b&gt;&amp;&quot;<br>c</qt>",
                                      "--yes-label", "Keep", "--no-label", "Replace", "--cancel-label", "Cancel"}));
}

TEST(RunProcess, StartsProgramsAndReportsFailure) {
  TempFolder t;
  Env env;
  MakeFakeProgram(t / "tool");
  env.set("ZOV_FAKE_LOG", (t / "log").c_str());
  env.set("PATH", (t.path() + ":/usr/bin:/bin").c_str());
  EXPECT_TRUE(Core::RunProcess("tool \"C:\\Program Files\\x\" plain"));
  ASSERT_TRUE(WaitForFile(t / "log"));
  EXPECT_EQ(Lines(TempFolder::Read(t / "log")), (std::vector<std::string>{"C:\\Program Files\\x", "plain"}));
  EXPECT_FALSE(Core::RunProcess("no-such-program-zov-azido --x"));
  EXPECT_FALSE(Core::RunProcess(""));
  EXPECT_FALSE(Core::RunProcess(std::vector<std::string>{}));
}

TEST(SplitCommandLine, WindowsRules) {
  // In the first case the backslash before the last quote makes that quote a literal character, so
  // the word runs to the end. In the third, two backslashes before a quote shrink to one and the
  // quote opens a group, giving a\b c. An empty pair of quotes is still a word, and shell signs
  // such as ; and $ are plain text.
  const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
      {"explorer \"C:\\a b\\\"", {"explorer", "C:\\a b\""}},
      {"  a   b  ", {"a", "b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"\"\"", {""}},
      {"a;rm -rf $HOME", {"a;rm", "-rf", "$HOME"}},
  };
  for (const auto& [line, words] : cases) EXPECT_EQ(Platform::SplitCommandLine(line), words) << line;
}

// The child inherits no descriptor beyond 0, 1 and 2, and is reaped.
TEST(Spawn, NoInheritedDescriptorsAndChildReaped) {
  const int leaked = open("/dev/null", O_RDONLY);  // deliberately without close-on-exec
  ASSERT_GE(leaked, 0);
  ASSERT_GE(dup2(leaked, 37), 0);
  // ls opens the folder it lists as the lowest free descriptor: 3 when the
  // child inherited nothing.
  const auto r = Platform::RunAndWait({"/bin/ls", "/proc/self/fd"}, true);
  close(37);
  close(leaked);
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(Lines(r.output), (std::vector<std::string>{"0", "1", "2", "3"}));

  const auto echo = Platform::RunAndWait({"/bin/echo", "hello"}, true);
  EXPECT_EQ(echo.output, "hello\n");

  const pid_t pid = Platform::SpawnDetached({"/bin/true"});
  ASSERT_GT(pid, 0);
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i) {
    // A finished child keeps its /proc entry until it is reaped, so the entry's disappearance is
    // the proof. The loop allows about 5 s for it.
    gone = !std::filesystem::exists("/proc/" + std::to_string(pid));
    if (!gone) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(gone) << "child " << pid << " was not reaped";
}

TEST(ShellOpen, OnlyWebAddressesAndExistingFolders) {
  TempFolder t;
  Env env;
  MakeFakeProgram(t / "xdg-open");
  env.set("PATH", t.path().c_str());
  const std::string log = t / "log";
  env.set("ZOV_FAKE_LOG", log.c_str());

  EXPECT_TRUE(Core::ShellOpen("https://example.com/update?a=1&b=$(x)"));
  ASSERT_TRUE(WaitForFile(log));
  EXPECT_EQ(Lines(TempFolder::Read(log)), (std::vector<std::string>{"https://example.com/update?a=1&b=$(x)"}));
  std::filesystem::remove(log);

  // Passed on as it stands, a name with a leading dash would look like an option to xdg-open, so
  // the expected argument is the absolute path.
  mkdir((t / "-presets").c_str(), 0755);
  const std::string cwd = std::filesystem::current_path();
  std::filesystem::current_path(t.path());
  EXPECT_TRUE(Core::ShellOpen("-presets"));
  std::filesystem::current_path(cwd);
  ASSERT_TRUE(WaitForFile(log));
  EXPECT_EQ(Lines(TempFolder::Read(log)),
            (std::vector<std::string>{std::filesystem::canonical(t / "-presets").string()}));
  std::filesystem::remove(log);

  for (const char* refused :
       {"file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "http://x\nrm", "", "/no/such/folder", "HTTPX://x"})
    EXPECT_FALSE(Core::ShellOpen(refused)) << refused;
  EXPECT_TRUE(Core::ShellOpen("HTTP://Example.com"));
  EXPECT_FALSE(Core::ShellOpen(nullptr));
}

TEST(SpecialFolders, XdgFoldersWithSuffixes) {
  TempFolder t;
  Env env;
  env.set("HOME", t.path().c_str());
  env.set("XDG_CONFIG_HOME", (t / "config").c_str());
  env.set("XDG_CACHE_HOME", (t / "cache").c_str());
  env.set("XDG_DATA_HOME", nullptr);
  std::filesystem::create_directories(t / "config");
  std::filesystem::create_directories(t / "Schreibtisch");
  TempFolder::Write(t / "config/user-dirs.dirs", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");

  char out[256];
  EXPECT_STREQ(Core::GetSpecialFolderPath(out, 0, nullptr), (t.path() + "/Schreibtisch/").c_str());
  EXPECT_STREQ(Core::GetSpecialFolderPath(nullptr, 3, "x/y.cache"), (t.path() + "/cache/x/y.cache").c_str());
  EXPECT_STREQ(Core::GetSpecialFolderPath(out, 1, "Rizevoder/ZOV Azido/"),
               (t.path() + "/.local/share/Rizevoder/ZOV Azido/").c_str());
  EXPECT_STREQ(Core::GetSpecialFolderPath(out, 2, nullptr), (t.path() + "/cache/").c_str());
  // Number 7 selects no folder: the suffix comes back alone, or empty text for null. The
  // forward-slash variant below stores empty text even with a suffix.
  EXPECT_STREQ(Core::GetSpecialFolderPath(out, 7, "x/y"), "x/y");
  EXPECT_STREQ(Core::GetSpecialFolderPath(out, 7, nullptr), "");

  Core::GetSpecialFolderPathForwardSlashes(out, 7, "x");
  EXPECT_STREQ(out, "");
  Core::GetSpecialFolderPathForwardSlashes(out, 3, "x");
  EXPECT_STREQ(out, (t.path() + "/cache/x").c_str());

  // A configured desktop that does not exist falls back to ~/Desktop, then ~.
  std::filesystem::remove(t / "Schreibtisch");
  // Desktop does not exist yet either, so the result is HOME itself; once the next step creates
  // it, it is used.
  EXPECT_STREQ(Core::GetSpecialFolderPath(out, 0, nullptr), (t.path() + "/").c_str());
  std::filesystem::create_directories(t / "Desktop");
  EXPECT_STREQ(Core::GetSpecialFolderPath(out, 0, "r.txt"), (t.path() + "/Desktop/r.txt").c_str());

  char small[6];
  Core::GetSpecialFolderPath(Core::OutText{small, sizeof(small)}, 7, "abcdefgh");
  EXPECT_STREQ(small, "abcde");
}

TEST(IsUserAdmin, EffectiveUserIdZero) {
  char name[260] = "unchanged";
  EXPECT_EQ(Core::IsUserAdmin(name), geteuid() == 0);
  EXPECT_FALSE(std::string(name).empty());
  EXPECT_NE(std::string(name), "unchanged");
  EXPECT_EQ(Core::IsUserAdmin(nullptr), geteuid() == 0);
}

}  // namespace

namespace {

// A box the user asked for blocks its caller, and while it waits the
// thread's windows are serviced; without a service the wait is the plain
// one. A wait started from inside the service does not service again.
TEST(ModalWait, BlockingWaitServicesTheThreadsWindows) {
  int calls = 0;
  int nestedCalls = 0;
  Platform::ProcessResult nested;
  Platform::SetModalWaitService([&] {
    ++calls;
    // Starts the inner wait during the second call. If that wait ran the service too, calls would
    // grow beyond 2 and nestedCalls would not be 0.
    if (calls == 2) {
      const int before = calls;
      nested = Platform::RunAndWait({"/bin/sh", "-c", "sleep 0.1; echo inner"}, true);
      nestedCalls = calls - before;
    }
  });
  const Platform::ProcessResult r = Platform::RunAndWait({"/bin/sh", "-c", "sleep 0.3; echo outer; exit 3"}, true);
  // The service refers to local variables, so it must be gone before they are.
  Platform::SetModalWaitService(nullptr);
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.output, "outer\n");
  EXPECT_GE(calls, 5);  // about every 15 ms over 300 ms, less the nested 100
  EXPECT_EQ(nested.output, "inner\n");
  EXPECT_EQ(nestedCalls, 0);

  // Other threads, and this one once the service is gone, wait plainly.
  calls = 0;
  EXPECT_EQ(Platform::RunAndWait({"/bin/sh", "-c", "sleep 0.05; exit 0"}, false).exitCode, 0);
  EXPECT_EQ(calls, 0);
}

TEST(ModalWait, BoxesAreTransientForTheirOwnerWindow) {
  Platform::MessageBoxRequest r;
  r.title = "T";
  r.text = "x";
  // 0x2a00007 is 44040199 in decimal, the form both programs get: zenity in one --attach=
  // argument, kdialog in two separate ones.
  r.ownerWindow = 0x2a00007;
  const auto zenity = Platform::ZenityArguments(r);
  EXPECT_NE(std::find(zenity.begin(), zenity.end(), "--attach=44040199"), zenity.end());
  const auto kdialog = Platform::KdialogArguments(r);
  const auto at = std::find(kdialog.begin(), kdialog.end(), "--attach");
  ASSERT_NE(at, kdialog.end());
  EXPECT_EQ(*(at + 1), "44040199");

  // The window layer maps the host's window to its top-level.
  const auto previous = Platform::SetDialogOwnerResolver([](uint64_t w) -> uint64_t { return w + 1; });
  EXPECT_EQ(Platform::ResolveDialogOwner(0x2a00007), 0x2a00008u);
  // Owner 0 means no owner and must not go through the resolver, which would turn it into 1.
  EXPECT_EQ(Platform::ResolveDialogOwner(0), 0u);
  Platform::SetDialogOwnerResolver(previous);

  // No owner, no --attach; and Core hands its owner on.
  r.ownerWindow = 0;
  for (const std::string& a : Platform::ZenityArguments(r)) EXPECT_EQ(a.rfind("--attach", 0), std::string::npos);
  std::vector<Platform::MessageBoxRequest> seen;
  Platform::SetMessageBoxHandler([&](const Platform::MessageBoxRequest& q) {
    seen.push_back(q);
    return 0;
  });
  Core::ShowMessageBox(reinterpret_cast<void*>(uintptr_t(77)), 2, "t", "%s", "x");
  Platform::SetMessageBoxHandler(nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].ownerWindow, 77u);
}

}  // namespace
