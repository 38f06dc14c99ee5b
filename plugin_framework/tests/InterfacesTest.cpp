// The per-block context and the host-services base: pair counts, the
// defaults a context keeps when no adapter writes the transport, and the
// tempo guard that keeps 0, negative and non-finite host tempos out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "plugin_framework/PluginInterfaces.h"

namespace {

// Contexts are built directly from channel pointers and counts, with null where no audio is
// needed, and are read back through their getters. A host tempo replaces the stored one only if it
// is finite and above 0 as a float; otherwise the last accepted tempo stays. The context and
// LastGoodTempo are held to the same table of values. The last test asks a HostServices that
// overrides nothing.
TEST(ProcessContext, PairCountsDropTheOddChannel) {
  struct Case {
    int32_t inputs, outputs, inputPairs, outputPairs;
  };
  // Halving rounds down, so 3 channels give 1 pair and 1 channel gives none. A count of -2 gives 0
  // pairs, not -1.
  const Case cases[] = {{2, 2, 1, 1}, {1, 2, 0, 1}, {3, 3, 1, 1}, {0, 4, 0, 2}, {-2, 6, 0, 3}};
  for (const Case& c : cases) {
    Framework::CProcessContext context(nullptr, c.inputs, nullptr, c.outputs, nullptr, 16);
    EXPECT_EQ(context.getInputPairCount(), c.inputPairs) << c.inputs;
    EXPECT_EQ(context.getOutputPairCount(), c.outputPairs) << c.outputs;
  }
}

TEST(ProcessContext, UnwrittenTransportKeepsDefaults) {
  float left[4] = {}, right[4] = {};
  float* channels[2] = {left, right};
  Framework::CProcessContext context(channels, 2, channels, 2, nullptr, 4);
  Framework::IProcessContext& view = context;
  EXPECT_FLOAT_EQ(view.getTempo(), 100.0f);
  EXPECT_TRUE(view.isPlaying());
  EXPECT_EQ(view.getSamplePosition(), 0.0);
  EXPECT_EQ(view.getPpqPosition(), 0.0);
  EXPECT_FALSE(view.hasSideChain());
  EXPECT_EQ(view.getSideChainInputs(), nullptr);
  EXPECT_EQ(view.getFrameCount(), 4);
  // The context passes on the caller's channel array itself, not a copy.
  EXPECT_EQ(view.getInputs(), channels);

  float* side[2] = {left, right};
  Framework::CProcessContext withSide(channels, 2, channels, 2, side, 4);
  EXPECT_TRUE(withSide.hasSideChain());
  EXPECT_EQ(withSide.getSideChainInputs(), side);
}

TEST(ProcessContext, OnlyFinitePositiveTempoIsTaken) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double host;
    float expected;
  };
  // Each host value follows a good 90 bpm: rejected values keep 90.
  const Case cases[] = {{120.0, 120.0f}, {0.0, 90.0f},   {-5.0, 90.0f},      {inf, 90.0f},
                        {-inf, 90.0f},   {nan, 90.0f},   {1e300, 90.0f},     {0.5, 0.5f},
                        {1e-300, 90.0f}, {7e-46, 90.0f}, {1.5e-45, 1.4e-45f}};
  // The narrowed value decides: 1e300 is too large for a float, and 1e-300 and 7e-46 round to 0,
  // so all three are rejected. 1.5e-45 rounds to the smallest float above 0, about 1.4e-45, and is
  // taken.
  for (const Case& c : cases) {
    Framework::CProcessContext context(nullptr, 0, nullptr, 0, nullptr, 0);
    // 90 differs from the default of 100, so keeping the last tempo cannot be confused with
    // falling back to the default.
    context.setTempo(90.0);
    context.setTempo(c.host);
    EXPECT_EQ(context.getTempo(), c.expected) << c.host;

    Framework::LastGoodTempo last(100.0f);
    last.update(90.0);
    EXPECT_EQ(last.update(c.host), c.expected) << c.host;
    EXPECT_TRUE(std::isfinite(last.get()));
  }
}

TEST(HostServices, BaseAnswersAreThoseOfAHostWithoutTheService) {
  struct Bare : Framework::HostServices {
  } host;
  // The known text shows that a refused query leaves the buffer alone.
  char text[Framework::kHostTextSize] = "untouched";
  EXPECT_FLOAT_EQ(host.getTempo(), 10.0f);
  EXPECT_EQ(host.getHostVersion(), -1);
  EXPECT_EQ(host.getHostKind(), 0);
  EXPECT_FALSE(host.getHostProduct(text));
  EXPECT_FALSE(host.getHostVendor(text));
  EXPECT_STREQ(text, "untouched");
  EXPECT_FALSE(host.beginEdit(0));
  EXPECT_FALSE(host.endEdit(0));
  EXPECT_FALSE(host.setLatency(0));
  EXPECT_FALSE(host.ioChanged());
  EXPECT_EQ(host.reserved2(7), 0);
}

}  // namespace
