#pragma once
// Stereo second-order IIR filter in single precision with the cookbook
// coefficient formulas for nine filter types. Both channels share the
// coefficients and keep their own state. No lock of its own: the owner
// serialises every call.

#include <cstdint>

class CBiquadFilter {
 public:
  enum Type {
    kLowPass = 0,
    kHighPass = 1,
    kBandPassSkirt = 2,
    kBandPassPeak = 3,
    kNotch = 4,
    kAllPass = 5,
    kPeaking = 6,
    kLowShelf = 7,
    kHighShelf = 8
  };

  CBiquadFilter() = default;

  // Every setter stores its value and redesigns.
  void setSampleRate(int32_t hz);  // rates of 0 or below are ignored
  void setType(int32_t type);
  void setFrequency(float hz);  // stored as 1..sampleRate/2
  void setWidth(float width);   // Q, or octaves with the bandwidth switch on
  void setGain(float db);
  void setBandwidthMode(bool on);
  void design();
  void reset();

  // Input and output may be the same buffers.
  void process(const float* inLeft, const float* inRight, float* outLeft, float* outRight, uint32_t frames);

  float b0() const { return b0_; }
  float b1() const { return b1_; }
  float b2() const { return b2_; }
  float a1() const { return a1_; }
  float a2() const { return a2_; }
  float sampleRate() const { return sampleRate_; }
  float frequency() const { return frequency_; }
  float width() const { return width_; }
  float gain() const { return gain_; }
  int32_t type() const { return type_; }
  bool bandwidthMode() const { return bandwidthMode_; }

 private:
  struct State {
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  };

  // Settings of the last design: a redesign with the same settings gives
  // the same coefficients and is skipped (the engine redesigns per chunk).
  struct Settings {
    float sampleRate, frequency, width, gain;
    int32_t type;
    bool bandwidthMode;
    bool operator==(const Settings&) const = default;
  };
  Settings designed_{0, -1, 0, 0, -1, false};

  float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  State left_, right_;
  float sampleRate_ = 44100.0f;
  int32_t type_ = 0;
  float frequency_ = 0.0f;
  float width_ = 0.0f;
  float gain_ = 0.0f;
  bool bandwidthMode_ = false;
};
