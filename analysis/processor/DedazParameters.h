#pragma once
// The analyser's 26 parameters: one table of definitions, the two parameter
// kinds that need more than Doruv::ParameterProperty (option lists and the
// spectrum marker frequency, whose range follows the sample rate), and the
// value-to-text hooks of eleven rows.
//
// The table is built once on first use and only read afterwards, from any
// thread. Parameter objects are created by the processor (createParameters).
#include <array>
#include <cstdint>

#include "plugin_framework/ParameterProperty.h"

class CTBXDedaz;

// Parameter indices (the identity field of each definition).
enum DedazParameterIndex : int32_t {
  kParamInputGain = 0,
  kParamMeteringMode = 1,
  kParamRmsLength = 2,
  kParamColorScheme = 3,
  kParamChannelMode = 4,
  kParamSyncMode = 5,
  kParamSyncBeatTime = 6,
  kParamSyncPitch = 7,
  kParamSyncFrequency = 8,
  kParamVisibleTimeMs = 9,
  kParamVisibleTimeMultiplier = 10,
  kParamDedazFreeze = 11,
  kParamShowTransients = 12,
  kParamEssMale = 13,
  kParamEssFemale = 14,
  kParamFftSize = 15,
  kParamUpdateSpeed = 16,
  kParamSpectrumFreeze = 17,
  kParamLinearFrequencyScale = 18,
  kParamDrawLine = 19,
  kParamDrawWaterfall = 20,
  kParamRotate = 21,
  kParamNumBands = 22,
  kParamProjectorFrequency = 23,
  kParamPeakReset = 24,
  kParamAnalyzeMode = 25,
  kDedazParameterCount = 26,
};

// Gain factor of +24 dB (bits 0x417D953B): the input gain's maximum.
inline constexpr float kMaxInputGain = 15.848933f;

using ParameterDefinitionTableType = std::array<Doruv::ParameterDefinition, kDedazParameterCount>;
const ParameterDefinitionTableType& ParameterDefinitionTable();

// Option texts of the option-list rows (1, 4, 5, 15, 22, 25); null and 0 for
// every other row.
const char* const* DedazOptionTexts(int32_t index, int32_t* count);

// (int)(v + 0.02), truncated toward zero and saturated: how parameter values
// reach integer settings.
int32_t DedazIntValue(double v);

// A parameter that picks one of a list of texts.
class CTBXDedaz_IndexedParameter : public Doruv::ParameterProperty {
 public:
  CTBXDedaz_IndexedParameter(const char* const* options, int32_t count);

  // Exact, case-sensitive, whole-text match against the options; the first
  // equal option becomes the value. No match sets the current value
  // (truncated) again. Either way every listener is told.
  void setValueFromString(Core::IString& text) override;
  // Typed text from any path reads the same way.
  void setValueFromText(const char* text) override;

  const char* const* optionTexts;
  int32_t optionCount;
};

// The spectrum marker: plain 0..1 over 20 Hz .. half the processor's rate.
class CTBXDedaz_SampleRateDependedFrequencyParameter : public Doruv::ParameterProperty {
 public:
  explicit CTBXDedaz_SampleRateDependedFrequencyParameter(CTBXDedaz* processor);

  // Reads a frequency in Hz from the start of the text (no number: 0),
  // clamps it to [20, rate / 2] and sets the matching plain value.
  void setValueFromString(Core::IString& text) override;
  void setValueFromText(const char* text) override;

  CTBXDedaz* processor;
};

// Hz of a marker plain value at a sample rate: 20 + v * (rate / 2 - 20).
double ProjectorFrequencyHz(double plain, float sampleRate);
// Plain value of a frequency in Hz at a sample rate (clamped to 20 .. rate / 2;
// 0 when the rate leaves no range above 20 Hz).
float ProjectorPlainValue(double hz, float sampleRate);

// Installs the row's value-to-text hook on a parameter (rows without one keep
// their display type's text).
void InstallDedazTextHook(Doruv::ParameterProperty& parameter, int32_t index);
