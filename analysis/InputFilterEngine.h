#pragma once
// Band-limits a stereo pair between a high-pass and a low-pass edge. Each
// edge is a pair of slope filters (left, right) whose cutoff glides to its
// target in 1 ms steps, or jumps there; behind the edges sit two resonance
// peaks. An optional phase-matched path gives a second pair of buffers only
// the all-pass phase shift of the two edges.
//
// No lock and nothing atomic: every call is made under the owner's analysis
// lock. Large (four design caches): held inside its owner, never on the
// stack.

#include "analysis/BiquadFilter.h"
#include "analysis/SlopeFilter.h"

#include <cstdint>

class CInputFilterEngine {
 public:
  static constexpr float kMaxFrequency = 22050.0f;

  CInputFilterEngine();
  CInputFilterEngine(const CInputFilterEngine&) = delete;
  CInputFilterEngine& operator=(const CInputFilterEngine&) = delete;

  void setLowPassFrequency(float hz) { lowPassTarget = hz; }
  void setHighPassFrequency(float hz) { highPassTarget = hz; }
  void setLowPassSlope(int32_t slopeIndex);  // 1..4: 12, 24, 48, 96 dB/oct
  void setHighPassSlope(int32_t slopeIndex);
  void jumpToTargets();
  void setSampleRate(float hz);
  // Input and output may be the same buffers; phase-matched pair optional.
  void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, float* phaseLeft,
               float* phaseRight, int32_t frames);

  static int32_t SlopeForIndex(int32_t slopeIndex);

  // Members in the documented order; the owner and tests read them.
  CSlopeFilter lowPass[2];
  CSlopeFilter highPass[2];
  CBiquadFilter lowPassPeak;
  CBiquadFilter highPassPeak;
  float lowPassTarget = 22050.0f;
  float lowPassCurrent = 22050.0f;
  float lowPassPeakAmount = 0.0f;
  float lowPassPeakWidth = 1.02f;
  float lowPassPeakAmountTarget = 0.0f;
  float highPassTarget = 20.0f;
  float highPassCurrent = 20.0f;
  float highPassPeakAmount = 0.0f;
  float highPassPeakWidth = 1.02f;
  float highPassPeakAmountTarget = 0.0f;
  float glideWeight = 1.0f;
  int32_t chunkLength = 44;
  CIIRSectionBank phaseMatch[4];

  // One glide step of both edges (the start of every chunk).
  void updateGlide();

 private:
  struct Edge {
    CSlopeFilter* filters;
    CBiquadFilter* peak;
    float* target;
    float* current;
    float* amount;
    float* amountTarget;
    float* width;
  };
  Edge lowEdge();
  Edge highEdge();
  void glideEdge(const Edge& e);
  void processChunk(const float* inLeft, const float* inRight, float* outLeft, float* outRight, float* phaseLeft,
                    float* phaseRight, int32_t n);
};
