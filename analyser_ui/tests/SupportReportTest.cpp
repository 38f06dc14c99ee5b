/*
 * Checks the plain-text support report, from its exact bytes to the cases in which no file is
 * written. Most tests feed the writer through FixedSource, which takes the place of the machine,
 * the clock and the desktop folder, so the same input gives the same text and file name; the
 * fixture points it at a temporary folder. The section builders are also called directly to vary
 * one fact at a time. The last two tests use LocalSystemFacts and read the real system, one of
 * them with the configuration folder redirected. An empty returned path means that no report was
 * written.
 */
#include "analyser_ui/SupportReport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/LongPath.h"
#include "testing/TempFolder.h"

namespace {

// Binary mode keeps the bytes as written; a file that cannot be opened reads as an empty text.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// std::tm counts years from 1900 and months from 0, so 3 March 2021 is stored as 121, 2, 3. The
// weekday and day of the year stay 0.
std::tm At(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

class FixedSource : public ISystemFactsSource {
 public:
  bool readFacts(SystemFacts& f) override {
    f = facts;
    return factsOk;
  }
  // A single entry gives the same moment on each call; several are handed out in turn and start
  // over at the end. The list must not be empty.
  std::tm localTime() override { return times.size() > 1 ? times[calls++ % times.size()] : times[0]; }
  std::string desktopFolder() override { return desktop; }

  SystemFacts facts;
  bool factsOk = true;
  std::vector<std::tm> times{At(2021, 3, 3, 13, 5, 9)};
  size_t calls = 0;
  std::string desktop;
};

SystemFacts TypicalFacts() {
  SystemFacts f;
  f.osKnown = true;
  f.osName = "Debian GNU/Linux 12 (bookworm)";
  f.kernelName = "Linux";
  f.kernelRelease = "6.1.0-18-amd64";
  f.kernelVersion = "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1";
  f.machine = "x86_64";
  f.cpuKnown = true;
  f.cpuName = "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz";
  f.cpuIdentifier = "x86_64 Family 6 Model 158 Stepping 10";
  f.cpuVendor = "GenuineIntel";
  // 8 x 2^30 bytes, which the report shows as 8.00 GB.
  f.totalMemoryBytes = 8589934592ull;
  f.userName = "ana";
  f.admin = false;
  f.executable = "/usr/lib/ardour7/ardour-7.3.0";
  return f;
}

class SupportReportTest : public ::testing::Test {
 protected:
  SupportReportTest() {
    // The final slash matters: the report's file name is put directly behind this text.
    source_.desktop = desktop_ + "/";
    source_.facts = TypicalFacts();
  }
  ZovTest::TempFolder folder_{"zov-desktop"};
  const std::string desktop_ = folder_.path();
  FixedSource source_;
};

TEST_F(SupportReportTest, GoldenReportByteForByte) {
  const std::string path =
      WriteSupportReport("ZOV Azido", "1.0.4", 512, 44100.0f, "VST3",
                         "\n-\n- Product specific\n-\n\nCont.Locat.: /home/ana/Presets/\n\n", source_);
  // The time's colons become underscores in the file name but stay in the report's first line.
  EXPECT_EQ(path, desktop_ + "/ZOV Azido_support_2021-03-03 13_05_09.txt");
  const char* expected =
      "2021-03-03 13:05:09\n\n"
      "-\n- System\n-\n\n"
      "Debian GNU/Linux 12 (bookworm)\n"
      "Linux 6.1.0-18-amd64\n"
      "\nBuild #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1\n\n"
      "System type: 64-bit Operating System\n"
      "\n"
      "Processor  : Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\n"
      "Identifier : x86_64 Family 6 Model 158 Stepping 10\n"
      "Vendor     : GenuineIntel\n\n"
      "Installed memory (RAM): 8.00 GB\n"
      "\nUser       : ana\n"
      "Admin      : no\n"
      "\n-\n- Host\n-\n\n"
      "Executable : /usr/lib/ardour7/ardour-7.3.0\n\n"
      "VERSIONINFO\n"
      "not available!\n\n"
      "MaxBufSize : 512\nSamplerate : 44100\nInterface  : VST3\n\n"
      "-\n- Product\n-\n\n"
      "Vendor     : Rizevoder Ruzuz / Virururad Audio\n"
      "Product    : ZOV Azido\n"
      "Version    : 1.0.4\n"
      "Platform   : LINUX_64\n"
      "\n"
      "\n-\n- Product specific\n-\n\nCont.Locat.: /home/ana/Presets/\n\n";
  EXPECT_EQ(ReadText(path), expected);
}

TEST_F(SupportReportTest, MissingPiecesAndOddValues) {
  struct Case {
    const char* name;
    void (*change)(SystemFacts&);
    std::string present;
    // Must not occur in the text. For the long name, 127 characters and a line end are present and
    // 128 are absent, which pins the cut to exactly 127.
    std::string absent;
  } cases[] = {
      {"no cpu info", [](SystemFacts& f) { f.cpuKnown = false; }, "Installed memory", "Processor  :"},
      {"no uname", [](SystemFacts& f) { f.osKnown = false; }, "-\n- System\n-\n\nProcessor", "System type"},
      {"32-bit", [](SystemFacts& f) { f.machine = "i686"; }, "System type: 32-bit Operating System\n", "64-bit"},
      {"other arch", [](SystemFacts& f) { f.machine = "riscv64"; }, "System type: -bit Operating System\n", "64-bit"},
      {"root", [](SystemFacts& f) { f.admin = true; }, "Admin      : yes\n", "Admin      : no"},
      {"long cpu name", [](SystemFacts& f) { f.cpuName = std::string(300, 'c'); },
       "Processor  : " + std::string(127, 'c') + "\n", std::string(128, 'c')},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so one change does not leak into the next.
    SystemFacts f = TypicalFacts();
    c.change(f);
    const std::string text = AppendSystemInfo(f, At(2021, 3, 3, 13, 5, 9));
    EXPECT_NE(text.find(c.present), std::string::npos) << c.name << "\n" << text;
    EXPECT_EQ(text.find(c.absent), std::string::npos) << c.name;
  }
  // A null interface name is written as "unknown", an empty one stays empty; the rate loses its
  // fraction, 48000.4 to 48000.
  EXPECT_NE(AppendHostInfo(TypicalFacts(), 1024, 48000.4f, nullptr).find("Interface  : unknown\n"), std::string::npos);
  EXPECT_NE(AppendHostInfo(TypicalFacts(), 1024, 48000.4f, "").find("Samplerate : 48000\nInterface  : \n"),
            std::string::npos);
}

TEST_F(SupportReportTest, WritesNothingWithoutDesktopOrFacts) {
  source_.desktop = "";
  EXPECT_EQ(WriteSupportReport("ZOV Azido", "1.0.4", 512, 44100.0f, "VST3", nullptr, source_), "");
  source_.desktop = "relative/";
  EXPECT_EQ(WriteSupportReport("ZOV Azido", "1.0.4", 512, 44100.0f, "VST3", nullptr, source_), "");
  source_.desktop = desktop_ + "/";
  source_.factsOk = false;
  EXPECT_EQ(WriteSupportReport("ZOV Azido", "1.0.4", 512, 44100.0f, "VST3", nullptr, source_), "");
  // Checked before the missing folder is tried: the three refusals above left no file, not even an
  // empty one.
  EXPECT_TRUE(std::filesystem::is_empty(desktop_));
  source_.factsOk = true;
  source_.desktop = desktop_ + "/missing/";
  EXPECT_EQ(WriteSupportReport("ZOV Azido", "1.0.4", 512, 44100.0f, "VST3", nullptr, source_), "");
}

TEST_F(SupportReportTest, SameSecondReplacesTheEarlierReport) {
  WriteSupportReport("ZOV Azido", "1.0.4", 512, 44100.0f, "VST3", "first", source_);
  // The source's clock stands still, so both calls build the same file name.
  const std::string path = WriteSupportReport("ZOV Azido", "1.0.4", 256, 44100.0f, "VST3", "second", source_);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(desktop_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  const std::string text = ReadText(path);
  EXPECT_NE(text.find("MaxBufSize : 256"), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 6), "second");
}

// A desktop folder of any length the system accepts takes the report.
TEST(SupportReportLocal, ALongDesktopTakesTheReport) {
  // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
  char pattern[] = "/tmp/zov-home-XXXXXX";
  const std::string home = mkdtemp(pattern);
  const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  const std::string keptConfig = oldConfig ? oldConfig : "";
  const std::string desktop = ZovTest::MakeLongFolder(home + "/desk", 2100);
  std::filesystem::create_directories(home + "/config");
  // The temporary stream closes at the end of this statement, so the line is in the file before
  // the desktop lookup reads it.
  std::ofstream(home + "/config/user-dirs.dirs") << "XDG_DESKTOP_DIR=\"" << desktop << "\"\n";
  setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
  EXPECT_EQ(LocalSystemFacts().desktopFolder(), desktop + "/");
  const std::string path = WriteSupportReport("ZOV Azido", "1.0.4", 512, 44100.0f, "VST3", "long", LocalSystemFacts());
  EXPECT_EQ(path.substr(0, desktop.size() + 1), desktop + "/");
  EXPECT_EQ(ReadText(path).substr(ReadText(path).size() - 4), "long");
  // A variable that was unset before is unset again rather than left empty.
  if (oldConfig)
    setenv("XDG_CONFIG_HOME", keptConfig.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  std::filesystem::remove_all(home);
}

// The real machine's facts: plausible Linux lines.
TEST(SupportReportLocal, RealFactsArePlausible) {
  SystemFacts f;
  ASSERT_TRUE(LocalSystemFacts().readFacts(f));
  EXPECT_TRUE(f.osKnown);
  EXPECT_EQ(f.kernelName, "Linux");
  EXPECT_GT(f.totalMemoryBytes, 0u);
  EXPECT_FALSE(f.userName.empty());
  EXPECT_EQ(f.executable.front(), '/');
  const std::string text = AppendSystemInfo(f, LocalSystemFacts().localTime());
  EXPECT_NE(text.find("Linux "), std::string::npos);
  EXPECT_NE(text.find("-bit Operating System\n"), std::string::npos);
  EXPECT_NE(text.find(" GB\n"), std::string::npos);
}

}  // namespace
