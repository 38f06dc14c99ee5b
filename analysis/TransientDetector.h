#pragma once
// Transient detection for the scope's two source channels, and the 'Ess'
// (sibilance) gate over a band of them.
//
// Both run on the analysis thread with the analysis lock held, once per
// analysis chunk; nothing here allocates except setSampleRate (which
// reallocates the maximum ring).

#include "analysis/LevelMeters.h"
#include "analysis/PeakHoldEnvelope.h"

#include <cstdint>

class CInputFilterEngine;

class CTransientDetector {
 public:
  static constexpr float kLevelFloor = 0.00031622776f;  // -70 dBFS
  static constexpr int32_t kMaximumWindowMs = 10;

  CTransientDetector();
  virtual ~CTransientDetector();
  CTransientDetector(const CTransientDetector&) = delete;
  CTransientDetector& operator=(const CTransientDetector&) = delete;

  // New rate: minimum distance, maximum ring and envelope coefficients.
  // Rates that are not finite or not above 0 are ignored.
  void setSampleRate(float hz);
  // The next qualifying frame may be a transient; ring and envelopes zeroed.
  void reset();

  // Scans n frames of the sources a and b. markers[i] = 1.0 at each
  // transient, else 0. Returns the frame of the chunk's first transient,
  // or -1.
  int32_t scan(const float* a, const float* b, float* markers, int32_t n);

  float sampleRate = 44100.0f;
  float sensitivity = 1.0f;
  float minimumDistance = 75.0f;  // ms
  int32_t minimumDistanceSamples = 3307;
  int32_t samplesSinceLast = 0;
  CBufferMaxEnvelope maximumEnvelope;
  PeakHoldEnvelope fastEnvelope;
  PeakHoldEnvelope slowEnvelope;
};

// 'Ess' gate over one chunk: the band of a and b from the filter engine into
// band0/band1, then per frame gate[i] = the envelope's step of 1 or 0 (band
// level doubled above -18 dB). The band buffers must hold n frames.
void RunEssGate(CInputFilterEngine& filters, PeakHoldEnvelope& essEnvelope, const float* a, const float* b,
                float* band0, float* band1, float* gate, int32_t n);

constexpr float kEssThreshold = 0.12589253f;  // -18 dB

// The 'Ess' envelope's times: attack 100 ms, release 100 ms, hold 0 ms.
void SetUpEssEnvelope(PeakHoldEnvelope& envelope, float sampleRate);
