// Parameters of our AAX layer: tapers clamp hostile values, the display
// delegates give the texts hosts show, set requests go through the host's
// automation when there is one.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/aax/AAX.h"

namespace {

// Each row builds a parameter from a default and checks the stored values first, then the text
// made from them. The rows -3 and 7 lie outside the taper's 0 to 1, so the default must be clamped
// as well as later updates.
TEST(AAXParameter, NormalisedFloatParametersShowTwoDecimals) {
  struct Case {
    float defaultValue;
    double shown;
    const char* text;
  };
  // 0.125 is exact in binary and halfway between 0.12 and 0.13; the expected text takes the even
  // digit.
  const Case cases[] = {{0.65f, 0.65, "0.65"},   {0.0f, 0.0, "0.00"},  {1.0f, 1.0, "1.00"},
                        {0.125f, 0.125, "0.12"}, {-3.0f, 0.0, "0.00"}, {7.0f, 1.0, "1.00"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AAX_CParameter<float> p("Gain", "Gain", c.defaultValue, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                            AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
    // 0.65f widened to double is about 2.4e-8 below 0.65, so an exact comparison would fail.
    EXPECT_NEAR(p.GetNormalizedDefaultValue(), c.shown, 1e-7);
    EXPECT_NEAR(p.GetNormalizedValue(), c.shown, 1e-7);
    AAX_CString text;
    ASSERT_TRUE(p.GetNormalizedValueAsString(p.GetNormalizedValue(), &text));
    EXPECT_EQ(text.str(), c.text);
    EXPECT_EQ(p.GetNumberOfSteps(), kAAX_DefaultParameterSteps);
    EXPECT_EQ(p.GetType(), AAX_eParameterType_Continuous);
  }
}

TEST(AAXParameter, HostValuesOutsideTheRangeAreClamped) {
  AAX_CParameter<float> p("Gain", "Gain", 0.5f, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                          AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
  // NaN compares false with every bound, so a clamp has to handle it deliberately; here it must
  // land on the lower end.
  const double values[][2] = {{std::numeric_limits<double>::quiet_NaN(), 0.0},
                              {-1.0, 0.0},
                              {2.0, 1.0},
                              {std::numeric_limits<double>::infinity(), 1.0},
                              {0.25, 0.25}};
  for (const auto& v : values) {
    // The parameter keeps its value between rows: NaN has to move it from 0.5 to 0, not leave it
    // alone.
    p.UpdateNormalizedValue(v[0]);
    EXPECT_EQ(p.GetNormalizedValue(), v[1]) << v[0];
  }
}

TEST(AAXParameter, BinaryParametersNameTheirTwoStates) {
  AAX_CParameter<bool> p(cDefaultMasterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                         AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
  // One string serves all rows, so each call must replace the old text, not append to it.
  AAX_CString text;
  struct Case {
    double value;
    const char* text;
  } cases[] = {{0.0, "bypass"}, {0.49, "bypass"}, {0.5, "on"}, {1.0, "on"}};
  // The value is passed in directly, so the parameter itself stays false. The switch point belongs
  // to the upper state: 0.49 gives "bypass", 0.5 gives "on".
  for (const Case& c : cases) {
    ASSERT_TRUE(p.GetNormalizedValueAsString(c.value, &text));
    EXPECT_EQ(text.str(), c.text);
  }
  EXPECT_EQ(p.GetNormalizedDefaultValue(), 0.0);
}

TEST(AAXParameter, IdentifiersKeepAtMostThirtyOneCharacters) {
  const std::string longKey(40, 'k');
  AAX_CParameter<float> p(longKey.c_str(), "n", 0.0f, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                          AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
  // Building the string reads up to the terminator, so the cut identifier must still end in one
  // after 31 characters.
  EXPECT_EQ(std::string(p.Identifier()), longKey.substr(0, 31));
}

TEST(AAXParameter, SetRequestsGoThroughTheHostsAutomation) {
  // This host accepts requests but never calls back into the parameter, which keeps the waiting
  // state observable.
  struct Recorder final : AAX_IAutomationDelegate {
    AAX_Result RegisterParameter(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result UnregisterParameter(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result PostSetValueRequest(AAX_CParamID, double value) override {
      requested = value;
      return AAX_SUCCESS;
    }
    AAX_Result PostTouchRequest(AAX_CParamID) override { return AAX_SUCCESS; }
    AAX_Result PostReleaseRequest(AAX_CParamID) override { return AAX_SUCCESS; }
    // Lies outside the normalised range, so a request that never arrived cannot pass for a real
    // one.
    double requested = -1.0;
  } host;
  AAX_CParameter<float> p("Gain", "Gain", 0.5f, AAX_CLinearTaperDelegate<float, 0>(0.0f, 1.0f),
                          AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
  p.SetAutomationDelegate(&host);
  p.SetNormalizedValue(0.75);
  EXPECT_EQ(host.requested, 0.75);
  EXPECT_EQ(p.GetNormalizedValue(), 0.5);  // until the host answers
  // Without a delegate the same call has no host to wait for and changes the value at once.
  p.SetAutomationDelegate(nullptr);
  p.SetNormalizedValue(0.75);
  EXPECT_EQ(p.GetNormalizedValue(), 0.75);
}

}  // namespace
