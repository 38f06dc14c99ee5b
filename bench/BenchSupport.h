#pragma once
// What several benchmark programs share: a settings folder of their own
// (so that THREADING can be chosen without touching the user's settings,
// and the update check stays off) and the CPU clocks.

#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/TempFolder.h"

namespace ZovBench {

struct BenchSettings {
  BenchSettings() {
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    setenv("ZOV_NO_UPDATE_CHECK", "1", 1);
    std::filesystem::create_directories(folder + "/RIZEVODER");
  }
  BenchSettings(const BenchSettings&) = delete;
  BenchSettings& operator=(const BenchSettings&) = delete;
  void threading(bool on) {
    std::ofstream(folder + "/RIZEVODER/ZOV Azido.conf") << "THREADING=" << (on ? "TRUE" : "FALSE") << "\n";
  }
  ZovTest::TempFolder temp{"zov-bench"};
  const std::string folder = temp.path();
};

// The one settings folder of the program, made at first use.
inline BenchSettings& Settings() {
  static BenchSettings settings;
  return settings;
}

inline double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}
inline double ProcessCpuSeconds() { return CpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
inline double ThreadCpuSeconds() { return CpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

}  // namespace ZovBench
