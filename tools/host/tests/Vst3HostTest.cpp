#include <gtest/gtest.h>

#include <filesystem>

#include "tools/host/HostedPlugin.h"

using namespace ZovHost;

TEST(Vst3Host, RefusesWhatIsNoPluginModule) {
  std::string error;
  EXPECT_EQ(openPlugin("/nonexistent/Nothing.vst3", 0, error), nullptr);
  EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
  // A real shared object without the entry points.
  error.clear();
  EXPECT_EQ(openVst3Plugin("libm.so.6", 0, error), nullptr);
  EXPECT_NE(error.find("ModuleEntry"), std::string::npos) << error;
}
