#include "update_check/DownloadFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/tests/support/TempFolder.h"

namespace {

using CoreTest::TempFolder;
using Update::kFallbackDownloadName;

TEST(SafeDownloadName, KeepsPlainNamesAndReplacesEverythingElse) {
  const std::string fallback = kFallbackDownloadName;
  struct Case {
    std::string path, name;
  } cases[] = {
      {"files/Setup.exe", "Setup.exe"},
      {"Setup.exe", "Setup.exe"},
      {"files/ZOV Azido (1.0.5)+x_y-z.tar.gz", "ZOV Azido (1.0.5)+x_y-z.tar.gz"},
      {"files/Setup.exe?session=1/2", "Setup.exe"},
      {"files/Setup.exe#part", "Setup.exe"},
      {"a:/../../evil", "evil"},
      {"files/.bashrc", fallback},
      {"files/..", fallback},
      {"files/.", fallback},
      {"files/", fallback},
      {"", fallback},
      {"files/%2e%2e", fallback},
      {"files/-rf", fallback},
      {"files/a\\b.exe", fallback},
      {"files/a:b.exe", fallback},
      {"files/bell\x07.exe", fallback},
      {"files/new\nline.exe", fallback},
      {"files/caf\xc3\xa9.exe", fallback},
      {"files/" + std::string(200, 'n'), std::string(200, 'n')},
      {"files/" + std::string(201, 'n'), fallback},
  };
  for (const Case& c : cases) EXPECT_EQ(Update::SafeDownloadName(c.path), c.name) << c.path;
}

struct PartFileTest : ::testing::Test {
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(t.path())) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  TempFolder t;
};

TEST_F(PartFileTest, CommitNeverReplacesAnExistingFile) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;
    std::string committed;
  } cases[] = {
      {"Setup.exe", {}, "Setup.exe"},
      {"Setup.exe", {"Setup.exe"}, "Setup (1).exe"},
      {"Setup.exe", {"Setup.exe", "Setup (1).exe"}, "Setup (2).exe"},
      {"README", {"README"}, "README (1)"},
      {"a.tar.gz", {"a.tar.gz"}, "a.tar (1).gz"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    for (const std::string& e : c.existing) TempFolder::Write(folder / e, "old");
    Update::CPartFile f;
    ASSERT_TRUE(f.create(folder / c.name));
    EXPECT_TRUE(std::filesystem::exists(folder / (std::string(c.name) + ".part")));
    ASSERT_TRUE(f.write("new", 3));
    ASSERT_TRUE(f.commit());
    EXPECT_EQ(f.committedPath(), folder / c.committed);
    EXPECT_EQ(TempFolder::Read(folder / c.committed), "new");
    for (const std::string& e : c.existing) EXPECT_EQ(TempFolder::Read(folder / e), "old");
    EXPECT_FALSE(std::filesystem::exists(folder / (std::string(c.name) + ".part")));
  }
}

TEST_F(PartFileTest, PartIsNewNotExecutableAndGoneWhenNotCommitted) {
  const mode_t old = umask(0);
  {
    Update::CPartFile f;
    ASSERT_TRUE(f.create(t / "x.bin"));
    struct stat st {};
    ASSERT_EQ(stat((t / "x.bin.part").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    f.write("abc", 3);
  }
  umask(old);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(PartFileTest, FollowsNoLinkAndTakesNoStrangePart) {
  // A link where the part would go, pointing outside the folder, is left
  // alone and the bytes go to a fresh part.
  TempFolder outside;
  TempFolder::Write(outside / "victim", "safe");
  ASSERT_EQ(symlink((outside / "victim").c_str(), (t / "x.bin.part").c_str()), 0);
  Update::CPartFile f;
  ASSERT_TRUE(f.create(t / "x.bin"));
  ASSERT_TRUE(f.write("data", 4));
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(TempFolder::Read(outside / "victim"), "safe");
  EXPECT_EQ(TempFolder::Read(t / "x.bin"), "data");
}

TEST_F(PartFileTest, RefusesRelativeOrFolderPaths) {
  Update::CPartFile f;
  EXPECT_FALSE(f.create("relative.bin"));
  EXPECT_FALSE(f.create(t / ""));
  EXPECT_FALSE(f.create(""));
  EXPECT_FALSE(f.create("/proc/zov-not-here.bin"));
}

}  // namespace
