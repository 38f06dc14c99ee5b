/*
 * Checks how a single preset file is written and read, down to the byte. A save takes the state
 * from the stub plug-in and a test compares the raw file; a load starts from a composed file and a
 * test compares the state that reached the plug-in. Damaged files have to be refused with a
 * specific result and without changing that state, and a save that breaks off has to leave the
 * earlier file in place.
 */
#include "analyser_ui/PresetFile.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstring>

#include "analyser_ui/tests/PresetTestSupport.h"

namespace {

using namespace PresetTest;
using Gui::CSinglePresetFile;
using Gui::PresetLoadResult;

class PresetFileTest : public ::testing::Test {
 protected:
  PresetFileTest() : plugin_(nullptr, ZovStub::kDefaultCode, ZovStub::Config{}) {}
  ZovStub::StubPlugin plugin_;
  TempFolder folder_;
  CSinglePresetFile file_;
};

TEST_F(PresetFileTest, WritesHeaderAndStateByteForByte) {
  const std::vector<uint8_t> state = Bytes("state-bytes\x01\x02");
  plugin_.setState(state.data(), int32_t(state.size()));
  const std::string path = folder_.path() + "My Ruzuz.fxPreset";
  ASSERT_TRUE(file_.savePresetFile(&plugin_, path.c_str()));
  const std::vector<uint8_t> bytes = ReadFile(path);
  // A 200-byte header comes before the state: here 200 + 13 = 213 bytes. The product name starts
  // at 0, the title at 65 and the state size at 196.
  ASSERT_EQ(bytes.size(), 200 + state.size());
  // Building the string from a pointer stops at the first zero byte, so this also depends on the
  // terminator at 9.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), "ZOV Azido");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 65)), "My Ruzuz");
  // Byte 9 ends the product name, 64 is the last before the title, 192 the last of the title's 128
  // bytes, and 193 to 195 fill the gap before the size.
  for (int zero : {9, 64, 192, 193, 194, 195}) EXPECT_EQ(bytes[zero], 0) << zero;
  // The size is stored low byte first; 13 fits into that byte, so the other three are zero.
  EXPECT_EQ(bytes[196], state.size());
  EXPECT_EQ(bytes[197] | bytes[198] | bytes[199], 0);
  EXPECT_TRUE(std::equal(state.begin(), state.end(), bytes.begin() + 200));
  EXPECT_STREQ(file_.getName(), "My Ruzuz");
}

TEST_F(PresetFileTest, LongTitleIsCutTo127Characters) {
  const std::string title(200, 'x');
  plugin_.setState("s", 1);
  const std::string path = folder_.path() + title + ".fxPreset";
  ASSERT_TRUE(file_.savePresetFile(&plugin_, path.c_str()));
  const std::vector<uint8_t> bytes = ReadFile(path);
  // The title fills bytes 65 to 191 and leaves 192 for the terminator. The file's own name keeps
  // the full 200 characters.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + 65)), std::string(127, 'x'));
  EXPECT_EQ(bytes[192], 0);
}

TEST_F(PresetFileTest, RoundTripHandsTheStateOnAndReadsTheName) {
  const std::vector<uint8_t> state = Bytes("round trip state");
  const std::string path = folder_.path() + "Lead.fxPreset";
  WriteFile(path, CSinglePresetFile::Compose("Stored Name", state.data(), uint32_t(state.size())));
  ASSERT_TRUE(file_.loadPresetFile(&plugin_, path.c_str()));
  EXPECT_EQ(StateOf(plugin_), state);
  EXPECT_STREQ(file_.getPresetName(), "Stored Name");
  EXPECT_EQ(file_.lastLoadResult(), PresetLoadResult::kOk);
}

// Every hostile or cut file is refused and leaves the plug-in's state alone.
TEST_F(PresetFileTest, RefusesBadFilesWithoutTouchingThePlugin) {
  const std::vector<uint8_t> good = CSinglePresetFile::Compose("P", "abcd", 4);
  auto withSize = [&](uint32_t n) {
    std::vector<uint8_t> b = good;
    // Writes the size low byte first, as the format has it: 5 becomes 5, 0, 0, 0.
    for (int i = 0; i < 4; ++i) b[196 + i] = uint8_t(n >> (8 * i));
    return b;
  };
  std::vector<uint8_t> otherProduct = good;
  // Overwrites the terminator, so a comparison of just the first nine characters would wrongly
  // match.
  otherProduct[9] = 'X';  // "ZOV AzidoX"
  std::vector<uint8_t> lowerCase = good;
  lowerCase[0] = 'z';
  // The good file is 204 bytes with a size of 4. Cut to 199 it has no full header; cut by one byte
  // it promises 4 and holds 3; with size 5 it promises one more than it holds. The sizes from 2^31
  // up would turn negative in a signed 32-bit integer.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    PresetLoadResult result;
  } cases[] = {
      {"empty", {}, PresetLoadResult::kNotAPreset},
      {"199 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 199), PresetLoadResult::kNotAPreset},
      {"another product", otherProduct, PresetLoadResult::kNotAPreset},
      {"product case", lowerCase, PresetLoadResult::kNotAPreset},
      {"state cut short", std::vector<uint8_t>(good.begin(), good.end() - 1), PresetLoadResult::kBadStateSize},
      {"size beyond file", withSize(5), PresetLoadResult::kBadStateSize},
      {"size 2^31", withSize(0x80000000u), PresetLoadResult::kBadStateSize},
      {"size all ones", withSize(0xFFFFFFFFu), PresetLoadResult::kBadStateSize},
      {"size above cap", withSize(Gui::kMaxPresetState + 1), PresetLoadResult::kBadStateSize},
  };
  const std::vector<uint8_t> before = Bytes("untouched");
  for (const Case& c : cases) {
    // Set anew for each case, so that one case can't hide a change made by another.
    plugin_.setState(before.data(), int32_t(before.size()));
    const std::string path = folder_.path() + "bad.fxPreset";
    WriteFile(path, c.bytes);
    EXPECT_FALSE(file_.loadPresetFile(&plugin_, path.c_str())) << c.name;
    EXPECT_EQ(file_.lastLoadResult(), c.result) << c.name;
    EXPECT_EQ(StateOf(plugin_), before) << c.name;
    EXPECT_STREQ(file_.getName(), "") << c.name;  // a read attempt clears the name
  }
  EXPECT_FALSE(file_.loadPresetFile(&plugin_, (folder_.path() + "missing.fxPreset").c_str()));
  EXPECT_EQ(file_.lastLoadResult(), PresetLoadResult::kCannotOpen);
  EXPECT_FALSE(file_.loadPresetFile(&plugin_, folder_.path().c_str()));  // a folder
  // Without a plug-in there is nobody to take the state, so the load is refused.
  EXPECT_FALSE(file_.loadPresetFile(nullptr, (folder_.path() + "bad.fxPreset").c_str()));
}

TEST_F(PresetFileTest, EmptyStateIsAcceptedAndTrailingBytesIgnored) {
  const std::string path = folder_.path() + "Empty.fxPreset";
  // A null pointer is accepted together with size 0; the file is then just the header.
  WriteFile(path, CSinglePresetFile::Compose("Empty", nullptr, 0));
  EXPECT_TRUE(file_.loadPresetFile(&plugin_, path.c_str()));
  EXPECT_TRUE(plugin_.recorder().contains("setState 0"));  // an empty block, handed on

  std::vector<uint8_t> longer = CSinglePresetFile::Compose("L", "xy", 2);
  // The file has 203 bytes but its header says 2 bytes of state, so the last one is left out.
  longer.push_back('!');
  WriteFile(path, longer);
  EXPECT_TRUE(file_.loadPresetFile(&plugin_, path.c_str()));
  EXPECT_EQ(StateOf(plugin_), Bytes("xy"));
}

// A save that fails half-way (the file size limit stops the write) leaves the
// old preset as it was. Run in a child so the limit and its signal stay there.
TEST_F(PresetFileTest, FailedSaveKeepsTheOldFile) {
  const std::string path = folder_.path() + "Keep.fxPreset";
  const std::vector<uint8_t> old = CSinglePresetFile::Compose("Keep", "old", 3);
  WriteFile(path, old);
  std::vector<uint8_t> big(300000, 'b');
  plugin_.setState(big.data(), int32_t(big.size()));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The default action of this signal ends the process. Ignored, it lets the write return an
    // error that the save can report.
    signal(SIGXFSZ, SIG_IGN);
    // The state alone is 300000 bytes, so the write hits the limit part of the way through.
    struct rlimit limit = {100000, 100000};
    setrlimit(RLIMIT_FSIZE, &limit);
    CSinglePresetFile f;
    // _exit skips destructors and exit handlers, so the child doesn't remove the temporary folder
    // the parent still checks. The code is inverted: 0 means the save reported its failure.
    _exit(f.savePresetFile(&plugin_, path.c_str()) ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save must report the failure";
  EXPECT_EQ(ReadFile(path), old);
  int files = 0;
  // Each regular file adds 1, so a leftover beside the old preset would give 2.
  for (auto& e : std::filesystem::directory_iterator(folder_.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "no temporary file left behind";
}

TEST_F(PresetFileTest, SaveWithoutStateOrPluginFailsAndCreatesNothing) {
  const std::string path = folder_.path() + "None.fxPreset";
  EXPECT_FALSE(file_.savePresetFile(nullptr, path.c_str()));
  EXPECT_FALSE(std::filesystem::exists(path));
  // Missing folders on the way are not created by the save.
  EXPECT_FALSE(file_.savePresetFile(&plugin_, (folder_.path() + "no/such/dir/x.fxPreset").c_str()));
}

}  // namespace
