/*
 * Checks a settings store that keeps names and values in a text file under the user's
 * configuration folder and falls back to machine-wide files. The fixture points the XDG variables
 * at a temporary tree, so the tests can place files there and never touch real settings. A read
 * looks in the user's file, then in the machine files, then takes the caller's default; a value
 * found in either of the last two is written to the user's file. The final tests let several
 * processes and threads write at once and check that no value is lost.
 */
#include "core/ProductSettings.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "testing/TempFolder.h"

namespace {

using ZovTest::TempFolder;

// The key (and value) writer k stores in its step i: "p3_12". Appended
// piece by piece: g++ 12 at -O3 misreads the prefix form ("p" + ...) as an
// overlapping copy.
std::string WriterKey(char prefix, int k, int i) {
  std::string key(1, prefix);
  key += std::to_string(k);
  key += '_';
  key += std::to_string(i);
  return key;
}

// Points the XDG configuration folders at a fresh temporary tree.
struct SettingsFixture : ::testing::Test {
  void SetUp() override {
    Save("XDG_CONFIG_HOME");
    Save("XDG_CONFIG_DIRS");
    setenv("XDG_CONFIG_HOME", (t / "user").c_str(), 1);
    // The relative entry in the middle must be skipped, since XDG accepts only absolute paths. The
    // settings member is constructed before SetUp runs, so the tests rely on these variables being
    // read at use and not in the constructor.
    setenv("XDG_CONFIG_DIRS", (t / "machine1:relative/ignored:" + t.path() + "/machine2").c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) {
      // The flag tells a variable that was unset from one that was set to empty text, and each is
      // restored as it was.
      if (value.second)
        setenv(name.c_str(), value.first.c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }
  // Copies the text, because the pointer from getenv may become invalid once setenv changes the
  // variable.
  void Save(const char* name) {
    const char* v = std::getenv(name);
    saved.push_back({name, {v ? v : "", v != nullptr}});
  }
  std::string userFile() const { return t / "user/RIZEVODER/ZOV Azido.conf"; }
  std::string machineFile(int n) const { return t / ("machine" + std::to_string(n) + "/RIZEVODER/ZOV Azido.conf"); }
  void writeMachine(int n, const std::string& content) {
    std::filesystem::create_directories(t / ("machine" + std::to_string(n) + "/RIZEVODER"));
    TempFolder::Write(machineFile(n), content);
  }
  // Reports through found whether a stored value existed. It is false when the result is the
  // default, even though the text is filled in.
  std::string get(const char* name, const char* def = nullptr, bool* found = nullptr) {
    char out[Core::ProductSettings::kValueBufferSize];
    const bool f = settings.getString(name, out, def);
    if (found) *found = f;
    return out;
  }

  TempFolder t;
  Core::ProductSettings settings{"RIZEVODER", "ZOV Azido"};
  std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved;
};

// The key path is backslash-separated text ending in a backslash, and is not where the files lie
// on disk.
TEST_F(SettingsFixture, KeyPath) { EXPECT_STREQ(settings.keyPath(), "Software\\RIZEVODER\\ZOV Azido\\"); }

// Whatever setString accepts reads back byte for byte, and no value or name
// can add or change another entry.
TEST_F(SettingsFixture, AcceptedValuesReadBackWholeAndCannotInject) {
  const std::string emoji = "\xF0\x9F\x8E\xB5";
  // One unit for the "x" and two for each of 2047 emoji give 4095 UTF-16 units in 8189 bytes, so
  // the limit counts units and not bytes.
  std::string maxEmoji = "x";
  for (int i = 0; i < 2047; ++i) maxEmoji += emoji;
  const std::vector<std::string> values = {
      "TRUE",
      "/home/u/Presets/Bass\\Lead",
      "x\nINJECTED=1",
      "a=b=c",
      "#not a comment",
      "back\\slash\\",
      "\\n literal",
      "trailing\r",
      "Grüße 音楽 " + emoji,
      std::string(258, 'x'),
      std::string(1, '/').append(4094, 'x'),  // a path of PATH_MAX - 1 bytes
      maxEmoji,                               // 4095 UTF-16 units
  };
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string name = "Value" + std::to_string(i);
    ASSERT_TRUE(settings.setString(name.c_str(), values[i].c_str())) << i;
  }
  // The name contains the separator, a line break and the comment sign, so names need escaping in
  // the file just as values do.
  ASSERT_TRUE(settings.setString("we=ird\nname#", "ok"));
  // Reads only after everything is written, so a later write that damaged an earlier entry would
  // show.
  for (size_t i = 0; i < values.size(); ++i) {
    bool found = false;
    EXPECT_EQ(get(("Value" + std::to_string(i)).c_str(), nullptr, &found), values[i]) << i;
    EXPECT_TRUE(found);
  }
  EXPECT_EQ(get("we=ird\nname#"), "ok");
  // Starts as true, so the call has to clear it.
  bool found = true;
  EXPECT_EQ(get("INJECTED", nullptr, &found), "");
  EXPECT_FALSE(found);
  // The part of a name before its '=' must not turn into an entry of its own.
  EXPECT_EQ(get("we"), "");
}

TEST_F(SettingsFixture, RefusesWhatCouldNotReadBackWhole) {
  std::string tooManyUnits;
  // 2048 emoji of two units each make 4096, one more than the longest accepted value.
  for (int i = 0; i < 2048; ++i) tooManyUnits += "\xF0\x9F\x8E\xB5";
  // The last two are not valid UTF-8: a lead byte followed by a space, and an encoded surrogate
  // half.
  const std::vector<std::string> refused = {"", std::string(4096, 'x'), tooManyUnits, "bad \xC3 byte", "\xED\xA0\x80"};
  ASSERT_TRUE(settings.setString("Kept", "old"));
  // Every refusal must leave the earlier value in place, which the read after the loop confirms.
  for (const std::string& v : refused) EXPECT_FALSE(settings.setString("Kept", v.c_str())) << v.size();
  EXPECT_EQ(get("Kept"), "old");
  EXPECT_FALSE(settings.setString("", "x"));
  EXPECT_FALSE(settings.setString(nullptr, "x"));
  EXPECT_FALSE(settings.setString("Kept", nullptr));
}

TEST_F(SettingsFixture, MachineValueIsFoundAndCopiedToUser) {
  writeMachine(2, "ContentLocation=/opt/presets\nTHREADING=FALSE\n");
  writeMachine(1, "THREADING=TRUE\n");  // the first folder of the list wins
  bool found = false;
  EXPECT_EQ(get("ContentLocation", nullptr, &found), "/opt/presets");
  EXPECT_TRUE(found);
  // The machine value takes precedence over the default "x", which is not used.
  EXPECT_EQ(get("THREADING", "x"), "TRUE");
  // With both machine files gone, the values can only come from the user's file, so the first read
  // must have copied them there.
  std::filesystem::remove(machineFile(2));
  std::filesystem::remove(machineFile(1));
  EXPECT_EQ(get("ContentLocation", nullptr, &found), "/opt/presets");
  EXPECT_TRUE(found);
  EXPECT_EQ(get("THREADING"), "TRUE");
}

TEST_F(SettingsFixture, DefaultsAreWrittenOnlyWhenNotEmpty) {
  bool found = true;
  EXPECT_EQ(get("LastUpdateCheck", nullptr, &found), "");
  EXPECT_FALSE(found);
  EXPECT_EQ(get("LastUpdateCheck", "", &found), "");
  // Neither a missing nor an empty default may create the file.
  EXPECT_FALSE(std::filesystem::exists(userFile()));

  EXPECT_EQ(get("THREADING", "TRUE", &found), "TRUE");
  // The first read returns the default but reports it as not found; the same read then finds the
  // value that was written.
  EXPECT_FALSE(found);
  EXPECT_EQ(get("THREADING", nullptr, &found), "TRUE");
  EXPECT_TRUE(found);
}

// The user's file is outside input too: junk lines are skipped, an entry
// too long to be a value counts as absent (and the default then replaces it).
TEST_F(SettingsFixture, DamagedUserFile) {
  std::filesystem::create_directories(t / "user/RIZEVODER");
  // The value of "Long" is 4096 characters, one over the limit. The line for "THREADING" starts
  // with the comment sign and does not count, and the last line has no line break but must still
  // be read.
  TempFolder::Write(userFile(), "garbage without separator\n=no name\n\n#THREADING=FALSE\nLong=" +
                                    std::string(4096, 'y') + "\nGood=yes\\nno");
  EXPECT_EQ(get("Good"), "yes\nno");
  EXPECT_EQ(get("THREADING", "TRUE"), "TRUE");
  bool found = true;
  EXPECT_EQ(get("Long", "short", &found), "short");
  EXPECT_FALSE(found);
  EXPECT_EQ(get("Long"), "short");
}

TEST_F(SettingsFixture, OutputIsCutAtCharacterBoundary) {
  ASSERT_TRUE(settings.setString("Name", "ab\xC3\xBC"));
  // Room for three bytes and the terminator. The third would be the first half of the two-byte
  // "ü", so the copy stops after "ab".
  char out[4];
  settings.getString("Name", out, nullptr);
  EXPECT_STREQ(out, "ab");
}

// Two processes writing at once: the file lock and the atomic replace keep
// every write of both (a lost update would drop names).
TEST_F(SettingsFixture, TwoProcessesShareTheStore) {
  constexpr int kWrites = 40;
  std::vector<pid_t> children;
  for (int k = 0; k < 2; ++k) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Each child opens its own object, so the two share nothing but the file.
      Core::ProductSettings own("RIZEVODER", "ZOV Azido");
      bool ok = true;
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = WriterKey('p', k, i);
        // The call stands before "&& ok", so the remaining writes still run after one has failed.
        ok = own.setString(name.c_str(), name.c_str()) && ok;
        ok = own.setString("Shared", k == 0 ? "zero" : "one") && ok;
      }
      // Leaves without running exit handlers or destructors, which would otherwise tidy up the
      // parent's test state and temporary folder from inside the child.
      _exit(ok ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int k = 0; k < 2; ++k)
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = WriterKey('p', k, i);
      EXPECT_EQ(get(name.c_str()), name);
    }
  // Both children write this name, and either may be last, but the value must be one of the two in
  // full.
  const std::string shared = get("Shared");
  EXPECT_TRUE(shared == "zero" || shared == "one") << shared;
  // Writes go through a temporary file, and none may be left behind.
  for (const auto& e : std::filesystem::directory_iterator(t / "user/RIZEVODER"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

// The processor, the editor and the update check write from their own
// threads: concurrent writers in one process must not lose each other's
// values either.
TEST_F(SettingsFixture, ThreadsOfOneProcessShareTheStore) {
  constexpr int kThreads = 4, kWrites = 15;
  std::vector<std::thread> threads;
  for (int k = 0; k < kThreads; ++k) {
    threads.emplace_back([k] {
      // An object for each thread means that a lock held inside one object could not keep the
      // threads apart.
      Core::ProductSettings own("RIZEVODER", "ZOV Azido");
      for (int i = 0; i < kWrites; ++i) {
        const std::string name = WriterKey('t', k, i);
        own.setString(name.c_str(), name.c_str());
        char out[64];
        // A read with a default writes too when the name is absent, so this mixes a second kind of
        // write with the ones above.
        own.getString("THREADING", out, "TRUE");
      }
    });
  }
  for (auto& t : threads) t.join();
  // All 4 x 15 = 60 values must be there; an update lost between threads would show as an empty
  // text.
  for (int k = 0; k < kThreads; ++k)
    for (int i = 0; i < kWrites; ++i) {
      const std::string name = WriterKey('t', k, i);
      EXPECT_EQ(get(name.c_str()), name);
    }
  EXPECT_EQ(get("THREADING"), "TRUE");
}

TEST(ProductSettings, HomeFallbackWhenNoConfigHome) {
  TempFolder t;
  const char* oldHome = std::getenv("HOME");
  // The old values are copied before setenv can make the pointers invalid. This test has no
  // fixture, so it restores the environment itself at the end.
  const std::string savedHome = oldHome ? oldHome : "";
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  const std::string savedConfig = oldConfig ? oldConfig : "";
  setenv("HOME", t.path().c_str(), 1);
  // A relative path is not accepted here, so the store falls back to ".config" under HOME.
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  Core::ProductSettings s("Maker", "Product");
  // EXPECT instead of ASSERT lets the test go on after a failure and reach the lines that restore
  // the environment.
  EXPECT_TRUE(s.setString("k", "v"));
  EXPECT_TRUE(std::filesystem::exists(t / ".config/Maker/Product.conf"));
  if (oldHome)
    setenv("HOME", savedHome.c_str(), 1);
  else
    unsetenv("HOME");
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
