/*
 * Checks the helpers that take paths apart, convert their slashes, create folders, and read and
 * write whole files. The text helpers write into a buffer from the caller or, when given null,
 * into one kept per thread, and the tests cover both forms. The file tests work in temporary
 * folders and look at what is on disk afterwards. They expect a write to replace the old file
 * completely or to leave it as it was.
 */
#include "core/PathHelpers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testing/LongPath.h"
#include "testing/TempFolder.h"

namespace {

using ZovTest::TempFolder;

// One path and its expected parts. Joined in the order drive, folder, title, extension, the parts
// give the path again: the folder keeps its last slash and the extension its dot.
struct SplitCase {
  const char* path;
  const char* drive;
  const char* folder;
  const char* title;
  const char* extension;
};

TEST(SplitPath, PartsOfPaths) {
  // Only the last dot after the last slash starts the extension, so the one in "a.d" does not
  // count and "Bass.v2" stays whole. A colon further inside, as in "Live: Bass", does not make a
  // drive.
  const std::vector<SplitCase> cases = {
      {"C:/a/b.txt", "C:", "/a/", "b", ".txt"},
      {"C:\\a.d\\b", "C:", "\\a.d\\", "b", ""},
      {".fxPreset", "", "", "", ".fxPreset"},
      {"notes", "", "", "notes", ""},
      {"/home/u/Presets/Bass.v2.fxPreset", "", "/home/u/Presets/", "Bass.v2", ".fxPreset"},
      {"/home/u/Live: Bass.fxPreset", "", "/home/u/", "Live: Bass", ".fxPreset"},
      {"dir/", "", "dir/", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    char drive[8], folder[64], title[64], ext[64];
    char* end = Core::SplitPath(c.path, drive, folder, title, ext);
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(folder, c.folder) << c.path;
    EXPECT_STREQ(title, c.title) << c.path;
    EXPECT_STREQ(ext, c.extension) << c.path;
    // The return value points at the terminator of the folder output, so a caller can append a
    // file name there. Without a folder output it is null.
    EXPECT_EQ(end, folder + std::strlen(folder)) << c.path;
  }
  char folder[16];
  EXPECT_EQ(Core::SplitPath("C:/a/b", nullptr, nullptr, nullptr, nullptr), nullptr);
  Core::SplitPath("C:/a/b", nullptr, folder, nullptr, nullptr);
  EXPECT_STREQ(folder, "C:/a/");  // without a drive output the drive stays in the folder
}

TEST(PathParts, SinglePartFormsAndStaticBuffers) {
  EXPECT_STREQ(Core::GetPathFolder("C:/presets/a.fxPreset", nullptr), "C:/presets/");
  EXPECT_STREQ(Core::GetPathFileTitle("x/Name.fxPreset", nullptr), "Name");
  EXPECT_STREQ(Core::GetPathExtension("x/Name.fxPreset", nullptr), ".fxPreset");
  EXPECT_TRUE(Core::PathHasExtension("x/Name.FXPRESET", ".fxPreset"));
  // The extension has to be given with its dot. Case is ignored, but the text must match up to the
  // end of the path.
  EXPECT_FALSE(Core::PathHasExtension("x/Name.FXPRESET", "fxPreset"));
  EXPECT_FALSE(Core::PathHasExtension("x/Name.fxPresetX", ".fxPreset"));

  // Each thread has its own result buffers.
  const char* mine = Core::GetPathFileTitle("a/main.txt", nullptr);
  std::thread other([] { Core::GetPathFileTitle("b/other.txt", nullptr); });
  // Waiting for the thread makes sure its call has finished before the first result is looked at
  // again.
  other.join();
  EXPECT_STREQ(mine, "main");

  // Outputs are bounded by their capacity.
  char small[5];
  std::memset(small, '#', sizeof(small));
  // The array has 5 bytes but only 4 are offered, which leaves room for three characters and the
  // terminator. The fifth byte shows any write past the limit.
  Core::GetPathFolder("/long/folder/name/x", Core::OutText{small, 4});
  EXPECT_STREQ(small, "/lo");
  EXPECT_EQ(small[4], '#');
}

TEST(PathSlashes, ConversionsAndAppend) {
  char buffer[32] = "C:/a/b";
  // Mode 0 turns slashes into backslashes, and mode 2 below does the reverse.
  EXPECT_STREQ(Core::ConvertPathSlashes(0, buffer, nullptr), "C:\\a\\b");
  EXPECT_STREQ(buffer, "C:/a/b");  // the source stays unchanged
  std::strcpy(buffer, "C:\\a/b\\c");
  // Source and output may be the same buffer.
  Core::ConvertPathSlashes(2, buffer, buffer);
  EXPECT_STREQ(buffer, "C:/a/b/c");
  EXPECT_EQ(Core::ConvertPathSlashes(2, nullptr, buffer), nullptr);

  std::string s(3000, '/');
  Core::ConvertPathSlashesInString(0, &s);
  // The string form keeps at most 2047 characters, so 3000 slashes come back shortened.
  EXPECT_EQ(s, std::string(2047, '\\'));
  EXPECT_EQ(Core::ConvertPathSlashesInString(0, nullptr), nullptr);

  char path[8] = "C:/a";
  Core::AppendPathSlash(path);
  EXPECT_STREQ(path, "C:/a/");
  // A path that already ends in a slash of either kind is left alone.
  Core::AppendPathSlash(path);
  EXPECT_STREQ(path, "C:/a/");
  char back[8] = "C:\\a\\";
  Core::AppendPathSlash(back);
  EXPECT_STREQ(back, "C:\\a\\");
  // Three characters and the terminator fill the array, so a slash would push the terminator out
  // of it.
  char full[4] = "abc";
  Core::AppendPathSlash(full);  // no room: unchanged
  EXPECT_STREQ(full, "abc");

  // Both kinds of slash count as equal in the comparison, and the result keeps the slash that
  // follows the folder.
  EXPECT_STREQ(Core::StripFolderPrefix("C:\\presets", "C:/presets/Bass/a.fxp"), "/Bass/a.fxp");
  EXPECT_EQ(Core::StripFolderPrefix("D:/other", "C:/presets/a.fxp"), nullptr);
  // A folder found further in skips to what follows it, not by its length from the start.
  EXPECT_STREQ(Core::StripFolderPrefix("/presets", "/home/u/presets/Bass/a.fxp"), "/Bass/a.fxp");
}

TEST(Files, CreateDirectoryPathKeepsBackslashesAsNameBytes) {
  TempFolder t;
  // Whatever follows the last slash is taken as a file name and not created. The second path ends
  // in a slash, so there "r" becomes a folder as well.
  Core::CreateDirectoryPath((t / "x/y/z.txt").c_str());
  EXPECT_TRUE(Core::FileExists((t / "x/y").c_str()));
  EXPECT_FALSE(Core::FileExists((t / "x/y/z.txt").c_str()));
  Core::CreateDirectoryPath((t / "p\\q/r/").c_str());
  EXPECT_TRUE(Core::FileExists((t / "p\\q/r").c_str()));
  EXPECT_FALSE(Core::FileExists((t / "p").c_str()));
}

// No path the system accepts is cut: folders are made to the last one, the
// folder part comes back whole, the extension is found at the end.
TEST(Files, LongPathsAreNeverCut) {
  TempFolder t;
  for (const size_t length : {size_t(258), size_t(1100), size_t(2100), size_t(4000)}) {
    SCOPED_TRACE(length);
    // Builds the folder once to get a path of exactly this length, then removes it so that
    // CreateDirectoryPath has to make each level again. The longest, 4000, leaves room below
    // PATH_MAX for the file names added later.
    const std::string made = ZovTest::MakeLongFolder(t.path() + "/made", length);
    std::filesystem::remove_all(t / "made");  // only its name is kept
    Core::CreateDirectoryPath((made + "/preset.fxPreset").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(made));
    EXPECT_FALSE(std::filesystem::exists(made + "/preset.fxPreset"));

    const std::string file = made + "/Name.FXPRESET";
    EXPECT_EQ(Core::GetPathFolder(file.c_str(), nullptr), made + "/");
    EXPECT_STREQ(Core::GetPathExtension(file.c_str(), nullptr), ".FXPRESET");
    EXPECT_STREQ(Core::GetPathFileTitle(file.c_str(), nullptr), "Name");
    EXPECT_TRUE(Core::PathHasExtension(file.c_str(), ".fxPreset"));
    // Takes its text by value, so the original path stays unchanged for the comparisons.
    const auto backslashed = [](std::string text) {
      for (char& c : text)
        if (c == '/') c = '\\';
      return text;
    };
    EXPECT_EQ(Core::ConvertPathSlashes(0, file.c_str(), nullptr), backslashed(file));
    EXPECT_STREQ(Core::StripFolderPrefix(backslashed(made).c_str(), file.c_str()), "/Name.FXPRESET");
    EXPECT_EQ(Core::WriteWholeFile(file.c_str(), "abc", 3), 0);
    // One zeroed byte more than is read, so the three characters form a terminated string.
    char back[4] = {};
    EXPECT_EQ(Core::ReadWholeFile(file.c_str(), back, 3), 0);
    EXPECT_STREQ(back, "abc");
  }
}

TEST(Files, WriteReadAndSizes) {
  TempFolder t;
  const std::string f = t / "a.bin";
  EXPECT_EQ(Core::WriteWholeFile(f.c_str(), "12345", 5), 0);
  EXPECT_EQ(Core::FileSize(f.c_str()), 5);
  // Shorter content over longer: nothing of the old five bytes may remain at the end.
  EXPECT_EQ(Core::WriteWholeFile(f.c_str(), "abc", 3), 0);
  EXPECT_EQ(TempFolder::Read(f), "abc");
  // Null data is allowed when the size is 0, and the result is an existing, empty file.
  EXPECT_EQ(Core::WriteWholeFile((t / "empty").c_str(), nullptr, 0), 0);
  EXPECT_EQ(Core::FileSize((t / "empty").c_str()), 0);
  // A folder counts as existing too.
  EXPECT_TRUE(Core::FileExists(t.path().c_str()));
  EXPECT_FALSE(Core::FileExists((t / "missing").c_str()));
  EXPECT_EQ(Core::FileSize((t / "missing").c_str()), -1);

  char buffer[8] = {};
  EXPECT_EQ(Core::ReadWholeFile(f.c_str(), buffer, 3), 0);
  EXPECT_EQ(std::string(buffer, 3), "abc");
  // The results tell the causes apart: -2 when the file is shorter than asked, 4 for a null buffer
  // and -1 for a missing file.
  EXPECT_EQ(Core::ReadWholeFile(f.c_str(), buffer, 5), -2);  // the file holds only 3
  EXPECT_EQ(Core::ReadWholeFile(f.c_str(), nullptr, 5), 4);
  EXPECT_EQ(Core::ReadWholeFile((t / "missing").c_str(), buffer, 1), -1);

  // No temporary file stays behind.
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.path())) count += e.is_regular_file() ? 1 : 0;
  // Only "a.bin" and "empty" should be there.
  EXPECT_EQ(count, 2);
}

// A write that fails part-way (here: the file-size limit) must leave the old
// file whole, and report the failure.
TEST(Files, FailedWriteKeepsOldFile) {
  TempFolder t;
  const std::string f = t / "state.bin";
  ASSERT_EQ(Core::WriteWholeFile(f.c_str(), "old contents", 12), 0);
  // Differs from the 0644 that a new file usually gets, so the check at the end can tell kept
  // permissions from default ones.
  chmod(f.c_str(), 0640);

  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write call returns an error instead.
  sigaction(SIGXFSZ, &ignore, &previous);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Lowers only the soft limit. The hard limit stays as it was, so the saved value can be set
  // again afterwards.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::vector<char> big(100000, 'x');
  const int result = Core::WriteWholeFile(f.c_str(), big.data(), uint32_t(big.size()));
  // The limit and the signal action belong to the whole process, so they are put back before any
  // check and cannot disturb later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  sigaction(SIGXFSZ, &previous, nullptr);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(TempFolder::Read(f), "old contents");
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator(t.path())) count += e.is_regular_file() ? 1 : 0;
  EXPECT_EQ(count, 1);

  // A successful rewrite keeps the file's permissions.
  ASSERT_EQ(Core::WriteWholeFile(f.c_str(), "new", 3), 0);
  struct stat st {};
  stat(f.c_str(), &st);
  // The mask drops the file type bits and leaves only the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // A folder in the way, or no folder, fails without touching anything.
  EXPECT_EQ(Core::WriteWholeFile(t.path().c_str(), "x", 1), -1);
  EXPECT_EQ(Core::WriteWholeFile((t / "no/such/folder/f").c_str(), "x", 1), -1);
}

}  // namespace
