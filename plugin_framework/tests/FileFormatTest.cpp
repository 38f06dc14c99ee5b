// Whole-file load and save: exact bytes, replacement, empty files, and the
// distinct results for a file that cannot be opened; the atomic decrement.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "plugin_framework/FileFormat.h"
#include "testing/TempFolder.h"

namespace {

using Framework::CFileFormat;

// The fixture tests write inside a temporary folder made for the test, call a shared format object
// and check the result code together with what is left on disk or in the output variables. A
// successful load hands back a buffer through its pointer argument, and the test returns it with
// freeData after looking at it. Failure cases start from known output values, so that an unwanted
// write would show.
class FileFormat : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body. With an empty folder name, folder_ +
  // "/a.bin" would name a file in the root directory.
  void SetUp() override { ASSERT_FALSE(folder_.empty()); }
  ZovTest::TempFolder temp_{"zov-file-format"};
  // Must stay below temp_: members are initialised in declaration order and this one reads temp_.
  const std::string folder_ = temp_.path();
};

TEST_F(FileFormat, SaveReplacesAndLoadReadsBack) {
  CFileFormat& format = CFileFormat::instance;
  const std::string path = folder_ + "/a.bin";
  EXPECT_EQ(format.save(path.c_str(), "12345", 5), Framework::kFileOk);
  // Shorter than the first save, so bytes left over from it would show as a size of 5.
  EXPECT_EQ(format.save(path.c_str(), "abc", 3), Framework::kFileOk);
  void* data = nullptr;
  int32_t size = -1;
  ASSERT_EQ(format.load(path.c_str(), &data, &size), Framework::kFileOk);
  ASSERT_EQ(size, 3);
  EXPECT_EQ(std::memcmp(data, "abc", 3), 0);
  format.freeData(data);
  format.freeData(nullptr);
  EXPECT_STREQ(format.getDefaultExtension(), ".none");
}

TEST_F(FileFormat, EmptyFileGivesABufferOfSizeZero) {
  const std::string path = folder_ + "/empty.bin";
  ASSERT_EQ(CFileFormat::instance.save(path.c_str(), nullptr, 0), Framework::kFileOk);
  void* data = nullptr;
  int32_t size = -1;
  ASSERT_EQ(CFileFormat::instance.load(path.c_str(), &data, &size), Framework::kFileOk);
  EXPECT_NE(data, nullptr);
  EXPECT_EQ(size, 0);
  CFileFormat::instance.freeData(data);
}

TEST_F(FileFormat, FailuresAreDistinctAndLeaveTheOutputs) {
  // Its own address is a non-null value that no buffer can have, so any write by load is noticed.
  void* data = &data;
  int32_t size = 77;
  const std::string missing = folder_ + "/missing/x.bin";
  EXPECT_EQ(CFileFormat::instance.load(missing.c_str(), &data, &size), Framework::kFileCouldNotOpen);
  EXPECT_EQ(CFileFormat::instance.save(missing.c_str(), "x", 1), Framework::kFileCouldNotOpen);
  // A folder opens for reading but is no file.
  EXPECT_EQ(CFileFormat::instance.load(folder_.c_str(), &data, &size), Framework::kFileIoError);
  EXPECT_EQ(data, &data);
  EXPECT_EQ(size, 77);
  // A device that takes no bytes: the write comes up short.
  if (access("/dev/full", W_OK) == 0) {
    EXPECT_EQ(CFileFormat::instance.save("/dev/full", "x", 1), Framework::kFileIoError);
  }
  EXPECT_EQ(CFileFormat::instance.save(nullptr, "x", 1), Framework::kFileCouldNotOpen);
  // Null data is accepted with size 0 but refused with size 4.
  EXPECT_EQ(CFileFormat::instance.save((folder_ + "/a.bin").c_str(), nullptr, 4), Framework::kFileCouldNotOpen);
}

TEST_F(FileFormat, CppHeaderKindDoesNothing) {
  Framework::CFileFormat& kind = Framework::CFileFormatCppHeader::instance;
  const std::string path = folder_ + "/a.bin";
  EXPECT_EQ(kind.save(path.c_str(), "x", 1), Framework::kFileCouldNotOpen);
  EXPECT_NE(access(path.c_str(), F_OK), 0);
  EXPECT_STREQ(kind.getDefaultExtension(), ".h");
}

TEST(AtomicDecrement, ReturnsTheValueBefore) {
  int32_t counter = 1;
  EXPECT_EQ(AtomicDecrement(&counter), 1);
  EXPECT_EQ(counter, 0);
  alignas(4) int32_t shared = 2;
  std::atomic<int> sum{0};
  std::thread a([&] { sum += AtomicDecrement(&shared); });
  std::thread b([&] { sum += AtomicDecrement(&shared); });
  a.join();
  b.join();
  // One thread gets 2 and the other 1 in either order; a lost update could give 2 + 2 = 4.
  EXPECT_EQ(sum.load(), 3);
  EXPECT_EQ(shared, 0);
}

}  // namespace
