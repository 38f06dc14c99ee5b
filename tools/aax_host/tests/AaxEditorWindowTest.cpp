// The window demo's toolkit editor through the module's AAX entries in our
// AAX host: the view opens a real window in the host's, the host's timer
// drives it, closing takes the window away, and reopening works.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/aax_host/AaxHost.h"
#include "tools/host/HostWindow.h"

namespace {

TEST(AaxEditorWindow, OpensAWindowInTheHostsViewAndClosesIt) {
  ZovHost::HostWindow window(420, 240);
  if (!window.ok()) GTEST_SKIP() << "no X display";
  std::string error;
  auto module = AaxHost::Module::load(ZOV_WINDOW_DEMO_MODULE, error);
  ASSERT_TRUE(module) << error;
  AaxHost::Catalogue catalogue;
  ASSERT_EQ(module->describe(catalogue), AAX_SUCCESS);
  ASSERT_EQ(catalogue.effects.size(), 1u);
  const AaxHost::ComponentRecord* component =
      catalogue.effects[0].component(AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
  ASSERT_NE(component, nullptr);
  auto host = std::make_unique<AaxHost::Instance>(catalogue.effects[0], *component);
  ASSERT_EQ(host->create(), AAX_SUCCESS);
  ASSERT_EQ(host->createGui(), AAX_SUCCESS);
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(host->openView(window.handle()), AAX_SUCCESS);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(host->gui()->TimerWakeup(), AAX_SUCCESS);
    window.drainEvents();
    EXPECT_EQ(window.childCount(), 1u) << "round " << round;
    ASSERT_FALSE(host->viewSizes().empty());
    EXPECT_EQ(host->viewSizes().back().horz, 420.0f);
    EXPECT_EQ(host->viewSizes().back().vert, 240.0f);
    EXPECT_EQ(host->closeView(), AAX_SUCCESS);
    window.drainEvents();
    EXPECT_EQ(window.childCount(), 0u) << "round " << round;
  }
  host.reset();
}

}  // namespace
