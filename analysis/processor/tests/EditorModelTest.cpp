// The editor model's display hand-overs in their vector forms against the
// plain forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "analysis/editor_model/WindowlessEditor.h"

namespace {

// Four frames at a time and one at a time give the same bits, for every
// count around the vector width and for samples that are not numbers,
// infinite, denormal, signed zeros or far beyond full scale.
TEST(GoniometerPoints, VectorFormMatchesPlainForm) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float l[] = {0.5f, -0.25f, nan, inf, -inf, 1e-40f, -0.0f, 0.0f, 3.5f, -300.0f, 0.999f, 1.0f, -1.0f, 0.1f, 2.0f};
  const float r[] = {0.25f, 0.75f,  0.1f,   inf, 1.0f, -1e-40f, 0.0f, -0.0f,
                     -3.5f, 300.0f, 0.998f, nan, -inf, -0.1f,   2.0f};
  constexpr int32_t kFrames = static_cast<int32_t>(std::size(l));
  struct Scale {
    float s, w, h;
  };
  const Scale scales[] = {
      {0.9f, 100.0f, 100.0f}, {1.0f / 3.7f, 123.5f, 61.25f}, {0.0f, 0.0f, 0.0f}, {1.0f, -8.0f, 0.5f}};
  for (const Scale& scale : scales)
    for (int32_t offset : {0, 1, 3})
      for (int32_t count = 0; offset + count <= kFrames; ++count) {
        std::vector<EditorModel::GoniometerPoint> plain(static_cast<size_t>(count) + 1, {-7.0, -7.0});
        std::vector<EditorModel::GoniometerPoint> vector(plain);
        EditorModel::GoniometerPointsScalar(l + offset, r + offset, count, scale.s, scale.w, scale.h, plain.data());
        EditorModel::GoniometerPoints(l + offset, r + offset, count, scale.s, scale.w, scale.h, vector.data());
        EXPECT_EQ(std::memcmp(plain.data(), vector.data(), sizeof(plain[0]) * plain.size()), 0)
            << "scale " << scale.s << " offset " << offset << " count " << count;
        // Nothing past the count is written.
        EXPECT_EQ(vector[static_cast<size_t>(count)].x, -7.0);
      }
}

// The plain form itself: limited, centred for samples that are not numbers.
TEST(GoniometerPoints, PlacesLimitsAndCentres) {
  const float l[] = {0.5f, std::numeric_limits<float>::quiet_NaN(), 4.0f, 0.0f};
  const float r[] = {0.5f, 0.5f, 4.0f, -0.5f};
  EditorModel::GoniometerPoint p[4];
  EditorModel::GoniometerPointsScalar(l, r, 4, 1.0f, 100.0f, 50.0f, p);
  // Mono at half scale: on the vertical axis, a quarter up.
  EXPECT_DOUBLE_EQ(p[0].x, 100.0);
  EXPECT_DOUBLE_EQ(p[0].y, 25.0);
  EXPECT_DOUBLE_EQ(p[1].x, 100.0);
  EXPECT_DOUBLE_EQ(p[1].y, 50.0);
  // Far above full scale: at the top edge.
  EXPECT_DOUBLE_EQ(p[2].y, 0.0);
  // Right only: to the left of the centre by a quarter of the side.
  EXPECT_DOUBLE_EQ(p[3].x, 75.0);
  EXPECT_DOUBLE_EQ(p[3].y, 62.5);
}

// The peak-to-RMS difference follows the hold and RMS maxima in decibels
// through rises, steady stretches and resets (which lower the maxima).
TEST(LevelMeterModel, DifferenceFollowsTheMaxima) {
  EditorModel::CVUMeter_Mono meter;
  meter.setSampleRate(48000.0f);
  PeakHoldEnvelope reference;
  reference.sampleRate = 48000.0f;
  reference.attackMs = reference.releaseMs = 1000.0f;
  reference.updateCoefficients();
  struct Step {
    float peak, rms;
    bool reset;
  };
  const Step steps[] = {{0.5f, 0.25f, false}, {0.5f, 0.25f, false}, {0.9f, 0.3f, false},
                        {0.2f, 0.1f, false},  {0.2f, 0.1f, true},   {0.2f, 0.1f, false},
                        {0.05f, 0.4f, true},  {1e-6f, 1e-7f, true}, {0.7f, 0.7f, false}};
  int32_t at = 0;
  for (const Step& step : steps) {
    if (step.reset) meter.reset();
    for (int32_t chunk = 0; chunk < 3; ++chunk, ++at) {
      meter.setLevels(step.peak, step.rms, 0, 48);
      const auto db = [](float v) { return std::max(-96.0f, 20.0f * std::log10(v)); };
      const double want = reference.run(std::fabs(db(meter.peakHoldMaximum) - db(meter.rmsMaximum)), 48);
      EXPECT_EQ(meter.difference, static_cast<float>(want)) << at;
    }
  }
}

}  // namespace
