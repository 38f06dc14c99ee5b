#pragma once
// Peak-hold envelope follower shared by the transient and 'Ess' detection
// and the level-meter views. A plain record: the owner writes the rate or a
// time and then calls updateCoefficients(); step() runs once per sample.

#include <cstdint>

struct PeakHoldEnvelope {
  float sampleRate = 44100.0f;  // Hz
  float attackMs = 0.0f;
  float releaseMs = 0.0f;
  float holdMs = 0.0f;
  double attackCoefficient = 0.0;   // used while the input is above the envelope
  double releaseCoefficient = 0.0;  // used otherwise
  double envelope = 0.0;
  int32_t holdSamples = 0;
  int32_t holdCounter = 0;
  double heldPeak = 0.0;

  // Coefficients and hold length from rate and times; the signal state
  // (envelope, hold counter, held peak) is left as it is.
  void updateCoefficients();
  // Envelope, held peak and hold counter back to 0.
  void clearState() {
    envelope = 0.0;
    heldPeak = 0.0;
    holdCounter = 0;
  }

  // One input sample; returns the new envelope value.
  double step(double v) {
    const int32_t h = holdBefore(v);
    double out;
    if (h < holdSamples) {
      holdCounter = h + 1;
      out = heldPeak;
    } else {
      const double p = envelope;
      heldPeak = p;
      holdCounter = holdSamples;
      const double c = v > p ? attackCoefficient : releaseCoefficient;
      out = v + (p - v) * c;
    }
    envelope = out;
    return out;
  }

  // frames steps with the same input v; returns the last output (the
  // envelope as it stands when frames is 0 or less). Equal to calling step()
  // frames times, up to double rounding: the hold is counted off at once,
  // and a decay (or a rise without hold) is one power of its coefficient.
  double run(double v, int32_t frames);

  // A new peak v restarts the hold; returns the samples held so far (0 after
  // a new peak).
  int32_t holdBefore(double v) {
    if (v > heldPeak) {
      heldPeak = v;
      return 0;
    }
    return holdCounter;
  }

  // run's cache: c^k of its last decay, for the next run of that length.
  double powerBase_ = -1.0;
  double power_ = 1.0;
  int32_t powerSteps_ = -1;
};
