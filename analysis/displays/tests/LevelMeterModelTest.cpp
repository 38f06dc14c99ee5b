/*
 * Checks the meter's dynamic range against a separate follower fed with the decibel difference of
 * the shown hold and RMS. Both are stepped once per chunk in the same order, because a follower's
 * result depends on its earlier input.
 */
#include "analysis/displays/LevelMeterModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Analysis::LevelMeterModel;

// The peak-to-RMS difference follows the hold and RMS maxima in decibels
// through rises, steady stretches and restarts of the maxima (which lower
// them).
TEST(LevelMeterModel, DifferenceFollowsTheMaxima) {
  LevelMeterModel meter;
  meter.setSampleRate(48000.0f);
  PeakHoldEnvelope reference;
  reference.sampleRate = 48000.0f;
  reference.attackMs = reference.releaseMs = 1000.0f;
  reference.updateCoefficients();
  struct Step {
    float peak, rms;
    bool restart;
  };
  const Step steps[] = {{0.5f, 0.25f, false}, {0.5f, 0.25f, false}, {0.9f, 0.3f, false},
                        {0.2f, 0.1f, false},  {0.2f, 0.1f, true},   {0.2f, 0.1f, false},
                        {0.05f, 0.4f, true},  {1e-6f, 1e-7f, true}, {0.7f, 0.7f, false}};
  int32_t at = 0;
  for (const Step& step : steps) {
    if (step.restart) meter.restartMaxima();
    for (int32_t chunk = 0; chunk < 3; ++chunk, ++at) {
      // 48 frames at 48 kHz make each chunk 1 ms long.
      meter.setLevels(step.peak, step.rms, 0, 48);
      // shown() leaves the maxima running, unlike takeForDrawing(), so only restartMaxima() can
      // lower them here.
      const LevelMeterModel::Shown shown = meter.shown();
      const auto db = [](float v) { return std::max(-96.0f, 20.0f * std::log10(v)); };
      const double want = reference.run(std::fabs(db(shown.hold) - db(shown.rms)), 48);
      // The comparison is exact, so even a rounding difference from the direct decibel formula
      // fails; the message gives the running chunk number.
      EXPECT_EQ(shown.dynamicRange, static_cast<float>(want)) << at;
    }
  }
}

}  // namespace
