#include "update_check/DownloadFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/TempFolder.h"

namespace {

using Update::kFallbackDownloadName;
using ZovTest::TempFolder;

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
      {std::string("files/Setup\0.exe", 16), fallback},
      {std::string("files/Setup.exe\0", 16), fallback},
      {std::string("\0", 1), fallback},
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

// A part made by CPartFile in another process, as a host that is killed
// during a download leaves it: the process ends without commit or discard.
// With keepRunning the process stays (its download running, the part
// locked) until release is closed. Returns the process id.
pid_t PartOfAnotherProcess(const std::string& finalPath, bool keepRunning, int& release) {
  int ready[2], hold[2];
  if (pipe(ready) != 0 || pipe(hold) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(hold[1]);
    auto* part = new Update::CPartFile;  // never destroyed: nothing removes the part
    const char ok = part->create(finalPath) && part->write("partial", 7) ? '1' : '0';
    if (write(ready[1], &ok, 1) != 1) _exit(2);
    char c;
    if (keepRunning) (void)!read(hold[0], &c, 1);
    _exit(0);
  }
  close(ready[1]);
  close(hold[0]);
  char ok = '0';
  if (read(ready[0], &ok, 1) != 1 || ok != '1') ADD_FAILURE() << "no part made for " << finalPath;
  close(ready[0]);
  release = hold[1];
  if (!keepRunning) {
    close(hold[1]);
    release = -1;
    waitpid(pid, nullptr, 0);
  }
  return pid;
}

// Left by an earlier run: written an hour before this one began.
void MakeOld(const std::string& path) {
  struct timespec times[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Parts that killed hosts left behind: the next download of the same name
// removes those of ours that no download uses any more, and nothing else.
TEST_F(PartFileTest, StalePartsOfOursGoEverythingElseOfTheNameStays) {
  const std::string probe = t / "probe";
  TempFolder::Write(probe, "");
  if (setxattr(probe.c_str(), "user.zov-probe", "1", 1, 0) != 0) GTEST_SKIP() << "no extended attributes here";
  std::filesystem::remove(probe);

  const std::string final = t / "Setup.exe";
  int none = -1;
  PartOfAnotherProcess(final, false, none);  // Setup.exe.part: ours, stale
  PartOfAnotherProcess(final, false, none);  // Setup.exe.1.part: ours, stale
  TempFolder::Write(final + ".2.part", "the user's own file");
  int release = -1;
  const pid_t running = PartOfAnotherProcess(final, true, release);  // .3: a download that still runs
  PartOfAnotherProcess(final, false, none);                          // .4: ours, but from this run
  TempFolder outside;
  PartOfAnotherProcess(outside / "Setup.exe", false, none);  // ours and stale, reached through a link
  ASSERT_EQ(symlink((outside / "Setup.exe.part").c_str(), (final + ".5.part").c_str()), 0);
  PartOfAnotherProcess(t / "Other.exe", false, none);                                 // another download's part
  ASSERT_EQ(rename((t / "Other.exe.part").c_str(), (final + ".6.part").c_str()), 0);  // marked for Other.exe
  PartOfAnotherProcess(t / "Other.exe", false, none);
  std::filesystem::create_directory(final + ".7.part");
  for (const char* old : {".part", ".1.part", ".2.part", ".3.part", ".6.part", ".7.part"}) MakeOld(final + old);
  MakeOld(outside / "Setup.exe.part");
  MakeOld(t / "Other.exe.part");

  Update::CPartFile f;
  ASSERT_TRUE(f.create(final));
  EXPECT_EQ(Entries(),
            (std::vector<std::string>{"Other.exe.part", "Setup.exe.2.part", "Setup.exe.3.part", "Setup.exe.4.part",
                                      "Setup.exe.5.part", "Setup.exe.6.part", "Setup.exe.7.part", "Setup.exe.part"}));
  EXPECT_EQ(TempFolder::Read(final + ".part"), "");  // the new download's own part
  EXPECT_EQ(TempFolder::Read(final + ".2.part"), "the user's own file");
  EXPECT_EQ(TempFolder::Read(final + ".3.part"), "partial");
  EXPECT_EQ(TempFolder::Read(outside / "Setup.exe.part"), "partial");
  ASSERT_TRUE(f.write("whole", 5));
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(TempFolder::Read(final), "whole");
  char mark[64];
  EXPECT_LT(getxattr(final.c_str(), "user.rizevoder.download", mark, sizeof mark), 0);  // the file carries no mark

  // The running download's part stays as long as its download runs, and
  // goes with the first start after its end.
  Update::CPartFile again;
  ASSERT_TRUE(again.create(final));
  again.discard();
  EXPECT_TRUE(std::filesystem::exists(final + ".3.part"));
  close(release);
  waitpid(running, nullptr, 0);
  Update::CPartFile later;
  ASSERT_TRUE(later.create(final));
  later.discard();
  EXPECT_FALSE(std::filesystem::exists(final + ".3.part"));
  EXPECT_TRUE(std::filesystem::exists(final + ".4.part"));  // from this run
}

TEST_F(PartFileTest, RefusesRelativeOrFolderPaths) {
  Update::CPartFile f;
  EXPECT_FALSE(f.create("relative.bin"));
  EXPECT_FALSE(f.create(t / ""));
  EXPECT_FALSE(f.create(""));
  EXPECT_FALSE(f.create("/proc/zov-not-here.bin"));
}

}  // namespace
