// Releasing the analyser in our host while its update check waits for a
// host name that never resolves (the test resolver, preloaded, holds the
// lookup): the release returns at once, the thread left with the lookup
// keeps the module loaded until it has ended, and the module is unloaded
// after it. As VST 3 and as VST 2.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/RunCommand.h"

namespace {

TEST(UnloadInOurHost, ReleaseReturnsAtOnceWhileANameLookupHangs) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display";
  const struct {
    const char* format;
    std::string module;
  } cases[] = {
      {"vst3", std::string(ZOV_PLUGIN_DIR) + "/vst3/ZOV Azido.vst3"},
      {"vst2", std::string(ZOV_PLUGIN_DIR) + "/vst/ZOV Azido.so"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    char pattern[] = "/tmp/zov-unload-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string home = pattern;
    std::filesystem::create_directories(home + "/config/RIZEVODER");
    std::ofstream(home + "/config/RIZEVODER/ZOV Azido.conf") << "UpdateHost=update.hang.test\n";
    const std::string asan = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    const std::string environment = "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/config' XDG_CACHE_HOME='" +
                                    home + "/cache' XDG_DATA_HOME='" + home + "/data' LD_PRELOAD='" +
                                    ZOV_HANG_RESOLVER + "' ASAN_OPTIONS='" + asan + ":verify_asan_link_order=0'";
    const ZovTest::CommandResult r =
        ZovTest::RunCommand("env -u ZOV_NO_UPDATE_CHECK " + environment + " " + ZovTest::Quoted(ZOV_HOST_EXE) +
                            " --seconds 0.2 --editor 30000 --unload-check " + ZovTest::Quoted(c.module));
    std::filesystem::remove_all(home);
    const std::string& output = r.output;

    EXPECT_EQ(r.status, 0) << output;
    EXPECT_NE(output.find("closed early"), std::string::npos) << "no lookup hung\n" << output;
    // "unload: released in N ms; K thread(s) of the module still running; module still loaded"
    const size_t at = output.find("unload: released in ");
    ASSERT_NE(at, std::string::npos) << output;
    long releaseMs = -1;
    int running = -1;
    char module[32] = {};
    ASSERT_EQ(std::sscanf(output.c_str() + at,
                          "unload: released in %ld ms; %d thread(s) of the module still running; module %31[^\n]",
                          &releaseMs, &running, module),
              3)
        << output;
    EXPECT_LT(releaseMs, 100) << output;
    EXPECT_GE(running, 1) << output;  // the one left with the lookup
    EXPECT_STREQ(module, "still loaded") << output;
    EXPECT_NE(output.find("unload: afterwards 0 thread(s) of the module running; module unloaded"), std::string::npos)
        << output;
    EXPECT_NE(output.find("result: ok"), std::string::npos) << output;
  }
}

}  // namespace
