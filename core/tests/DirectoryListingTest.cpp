/*
 * Checks what a folder listing returns and in which order, using real files in temporary folders.
 * Each test constructs a listing and calls next until it returns false, mostly through All, then
 * compares the whole sequence of names. A listing can be closed and read again from the start. The
 * remaining cases cover folders that cannot be listed and paths close to the system's length
 * limit.
 */
#include "core/DirectoryListing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testing/LongPath.h"
#include "testing/TempFolder.h"

namespace {

using ZovTest::TempFolder;

// Reads on until next returns false. An empty name does not end the loop, because it stands for a
// filtered entry.
std::vector<std::string> All(Core::DirectoryListing& listing) {
  std::vector<std::string> names;
  // A Linux file name has at most 255 bytes, so the folder mark and the terminator still fit.
  char name[260];
  while (listing.next(name)) names.push_back(name);
  return names;
}

struct ListingFixture : ::testing::Test {
  void SetUp() override {
    mkdir((t / "Bass").c_str(), 0755);
    mkdir((t / "lead").c_str(), 0755);
    for (const char* f : {"b.fxPreset", "A.fxPreset", "c.txt", ".hidden"}) TempFolder::Write(t / f, "x");
    // A named pipe is neither a file nor a folder, and plays the part of the system entry.
    mkfifo((t / "pipe").c_str(), 0600);
  }
  TempFolder t;
};

// Sorted without regard to case, folders marked, hidden and system entries
// reported as empty names unless asked for.
TEST_F(ListingFixture, SortedMarkedAndFiltered) {
  Core::DirectoryListing listing(t.path().c_str(), false, 0);
  // The folder mark takes no part in the sorting: "b.fxPreset" comes before "Bass" because '.'
  // sorts before 'a'. The two empty names stand where ".hidden" and "pipe" would be.
  EXPECT_EQ(All(listing),
            (std::vector<std::string>{"/.", "/..", "", "A.fxPreset", "b.fxPreset", "/Bass", "c.txt", "/lead", ""}));
  char name[260];
  EXPECT_FALSE(listing.next(name));  // and it stays at the end
  EXPECT_FALSE(listing.next(name));

  // The folder is given with a trailing slash here, and the pattern must not end up with two.
  Core::DirectoryListing everything((t.path() + "/").c_str(), false,
                                    Core::DirectoryListing::kIncludeHidden | Core::DirectoryListing::kIncludeSystem);
  EXPECT_STREQ(everything.pattern(), (t.path() + "/*").c_str());
  EXPECT_EQ(All(everything), (std::vector<std::string>{"/.", "/..", ".hidden", "A.fxPreset", "b.fxPreset", "/Bass",
                                                       "c.txt", "/lead", "pipe"}));
}

TEST_F(ListingFixture, CloseRestartsAndEmptyFolderTextListsNothing) {
  Core::DirectoryListing listing(t.path().c_str(), false, 1);
  const auto first = All(listing);
  listing.close();
  // A second close in a row must do no harm, and the next read begins again at the first entry.
  listing.close();
  EXPECT_EQ(All(listing), first);

  // Empty text lists nothing, unlike a null folder, which means the current one.
  Core::DirectoryListing empty("", false, 0);
  char name[260];
  EXPECT_FALSE(empty.next(name));
  Core::DirectoryListing missing((t / "missing").c_str(), false, 0);
  EXPECT_FALSE(missing.next(name));
  // With the second argument true the folder is made first, so it lists only its own two dot
  // entries.
  Core::DirectoryListing created((t / "made").c_str(), true, 0);
  EXPECT_EQ(All(created), (std::vector<std::string>{"/.", "/.."}));

  // One name of 300 bytes is over the system's limit of 255 for a name, so this folder cannot
  // exist although the whole path is short.
  const std::string longFolder = "/" + std::string(300, 'x');
  Core::DirectoryListing tooLong(longFolder.c_str(), false, 0);
  EXPECT_FALSE(tooLong.next(name));
  // Closing a listing that was never read must work too.
  Core::DirectoryListing never(t.path().c_str(), false, 0);
  never.close();
}

// Every folder the system can open is listed, whatever the length of its
// path: around the old 260-byte pattern and up to PATH_MAX.
TEST(DirectoryListing, FoldersOfAnyLengthTheSystemAcceptsAreListed) {
  TempFolder t;
  for (const size_t length :
       {size_t(200), size_t(257), size_t(258), size_t(259), size_t(328), size_t(1100), size_t(2100), size_t(4080)}) {
    SCOPED_TRACE(length);
    const std::string folder = ZovTest::MakeLongFolder(t.path(), length);
    ASSERT_EQ(folder.size(), length);
    TempFolder::Write(folder + "/a.fxPreset", "x");
    ASSERT_EQ(mkdir((folder + "/Bass").c_str(), 0755), 0);
    for (const std::string& given : {folder, folder + "/"}) {
      Core::DirectoryListing listing(given.c_str(), false, 0);
      EXPECT_EQ(listing.pattern(), folder + "/*");
      EXPECT_EQ(All(listing), (std::vector<std::string>{"/.", "/..", "a.fxPreset", "/Bass"}));
    }
    Core::DirectoryListing created((folder + "/made").c_str(), true, 0);
    EXPECT_EQ(All(created), (std::vector<std::string>{"/.", "/.."}));
  }
}

TEST(DirectoryListing, NullFolderListsCurrentFolder) {
  Core::DirectoryListing listing(nullptr, false, 0);
  EXPECT_STREQ(listing.pattern(), "*");
  bool sawSelf = false;
  char name[260];
  while (listing.next(name)) sawSelf = sawSelf || std::string(name) == "DirectoryListingTest.cpp";
  EXPECT_TRUE(sawSelf);  // tests run in their source folder
}

}  // namespace
