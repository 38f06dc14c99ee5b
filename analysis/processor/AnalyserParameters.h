#pragma once
// The analyser's 26 parameters: one table of definitions (checked when it is
// compiled, in AnalyserParameters.cpp), the two parameter kinds that need more
// than Framework::ParameterProperty (option lists and the spectrum marker
// frequency, whose range follows the sample rate), and the value-to-text
// hooks of eleven rows.
//
// The table is constant and may be read from any thread. Parameter objects
// are created by the processor (createParameters).
#include <array>
#include <cstdint>

#include "plugin_framework/ParameterProperty.h"

class AnalyserProcessor;

// Parameter indices (the identity field of each definition).
enum ParameterId : int32_t {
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
  kParamScopeFreeze = 11,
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
  kParameterCount = 26,
};

// Values of "ScopeSyncMode": what restarts the scope.
enum ScopeSyncMode : int32_t {
  kSyncFree = 0,       // no restart; the visible time
  kSyncTransient = 1,  // at each transient; the visible time
  kSyncBeatTime = 2,   // every note value of "DedazSyncDuration_BeatTime" times the multiplier
  kSyncPitch = 3,      // every period of the note of "DedazSyncDuration_Pitch" times the multiplier
  kSyncFrequency = 4,  // every period of "DedazSyncDuration_Frequency" times the multiplier
  kSyncTime = 5,       // every visible time
  kSyncModeCount = 6,
};

// Values of "GlobalMeteringMode" (the K modes double the mean square).
enum MeteringMode : int32_t {
  kMeteringPeak = 0,
  kMeteringHistogram = 1,
  kMeteringK12 = 2,
  kMeteringK14 = 3,
  kMeteringK20 = 4,
  kMeteringModeCount = 5,
};

// Gain factor of +24 dB (bits 0x417D953B): the input gain's maximum.
inline constexpr float kMaxInputGain = 15.848933f;

inline constexpr const char* kMeteringModeTexts[] = {"Peak", "Histogram", "K12", "K14", "K20"};
inline constexpr const char* kChannelModeTexts[] = {"Left & Right", "Left Only", "Right Only", "Mono Mix", "Max"};
inline constexpr const char* kSyncModeTexts[] = {"Free", "Transient", "Beat Time", "Pitch", "Frequency", "Time"};
inline constexpr const char* kFftSizeTexts[] = {"Low", "Mid", "High", "Ultra"};
inline constexpr const char* kBandCountTexts[] = {"8", "16", "32", "64", "128"};
inline constexpr const char* kAnalyzeModeTexts[] = {"Magnitude", "Energy"};

// One parameter definition. An option row (optionCount above 0) picks one
// of its texts: its plain range is 0 .. count - 1 and it shows the text.
struct ParameterRow {
  const char* key;
  const char* name;
  const char* shortName;
  float min;
  float max;
  float initial;
  bool hostVisible;
  float skew;
  int32_t displayType;
  int32_t id;
  const char* const* options = nullptr;
  int32_t optionCount = 0;
};

namespace ParameterRows {

template <size_t N>
constexpr ParameterRow Options(const char* key, const char* name, const char* shortName, float initial, int32_t id,
                               const char* const (&texts)[N]) {
  return {key,
          name,
          shortName,
          0,
          static_cast<float>(N - 1),
          initial,
          false,
          0,
          Framework::kDisplayInteger,
          id,
          texts,
          static_cast<int32_t>(N)};
}

// Display type of the rows whose text comes from their own hook only.
inline constexpr int32_t kDisplayOwnText = 15;

}  // namespace ParameterRows

// The analyser's parameters, by index. Every range, step and text the
// processor uses comes from here.
inline constexpr std::array<ParameterRow, kParameterCount> kParameterRows = [] {
  using namespace Framework;
  using ParameterRows::kDisplayOwnText;
  using ParameterRows::Options;
  // Bits 0x3F266666.
  constexpr float kRotateDefault = 0.65f;
  return std::array<ParameterRow, kParameterCount>{{
      {"GlobalInputGain", "Input Gain", "InputGain", 0, kMaxInputGain, 1, true, 13.5f, kDisplayDecibel, 0},
      Options("GlobalMeteringMode", "Metering Mode", "MeteringMode", 0, 1, kMeteringModeTexts),
      {"GlobalRMSLength", "RMS Analysis Length", "RMSAnalysisLength", 10, 1000, 500, false, 0, kDisplayMilliseconds, 2},
      {"GlobalColorScheme", "Color Scheme", "ColorScheme", 0, 0, 0, false, 0, kDisplayInteger, 3},
      Options("DedazChannelMode", "Channel Mode", "ChannelMode", 0, 4, kChannelModeTexts),
      Options("DedazSyncMode", "Sync Mode", "SyncMode", 0, 5, kSyncModeTexts),
      // Indices of the standard note-value list: 1/32 .. 8 Bars.
      {"DedazSyncDuration_BeatTime", "Sync Duration", "SyncDuration", 0, 8, 3, false, 0, kDisplayInteger, 6},
      {"DedazSyncDuration_Pitch", "Sync Duration", "SyncDuration", 0, 110, 60, false, 0, kDisplayNote, 7},
      {"DedazSyncDuration_Frequency", "Sync Duration", "SyncDuration", 1, 100, 50, false, 0, kDisplayHertz, 8},
      {"DedazVisibleTime_ms", "Visible Time", "VisibleTime", 10, 30000, 5000, false, 0, kDisplayOwnText, 9},
      {"DedazVisibleTime_Multiplier", "Visible Time", "VisibleTime", 1, 16, 4, false, 0, kDisplayInteger, 10},
      {"DedazFreeze", "Freeze Ruriz", "FreezeDedaz", 0, 1, 0, true, 0, kDisplaySwitch, 11},
      {"DedazTransientDetection", "Show Transients", "ShowTransients", 0, 1, 0, true, 0, kDisplaySwitch, 12},
      {"DedazDeEsserMale", "Show Male 'Ess' Sections", "ShowMaleEssSections", 0, 1, 0, true, 0, kDisplaySwitch, 13},
      {"DedazDeEsserFemale", "Show Female 'Ess' Sections", "ShowFemaleEssSections", 0, 1, 0, true, 0, kDisplaySwitch,
       14},
      Options("SpectrumFFTSize", "FFT Size", "FFTSize", 3, 15, kFftSizeTexts),
      {"SpectrumUpdateSpeed", "Update Speed", "UpdateSpeed", 1, 16, 16, false, 0, kDisplayOwnText, 16},
      {"SpectrumFreeze", "Freeze Spectrum", "FreezeSpectrum", 0, 1, 0, true, 0, kDisplaySwitch, 17},
      {"SpectrumLinearFrequencyScale", "Linear Frequency Scale", "LinearFrequencyScale", 0, 1, 0, false, 0,
       kDisplaySwitch, 18},
      {"SpectrumDrawLine", "Draw Spectrum As Line", "DrawSpectrumAsLine", 0, 1, 1, false, 0, kDisplaySwitch, 19},
      {"SpectrumDrawWaterfall", "Draw Waterfall Spectrum", "DrawWaterfallSpectrum", 0, 1, 0, false, 0, kDisplaySwitch,
       20},
      {"SpectrumRotate", "Rotate", "Rotate", 0, 1, kRotateDefault, true, 0, kDisplayPercent, 21},
      Options("SpectrumNumBands", "Num Bands", "NumBands", 3, 22, kBandCountTexts),
      {"SpectrumProjectorFrequency", "Projector Frequency", "ProjectorFrequency", 0, 1, 0, true, 28, kDisplayOwnText,
       23},
      {"SpectrumPeakReset", "Peak Reset", "PeakReset", 0, 48, 12, true, 2, kDisplayOwnText, 24},
      Options("SpectrumAnalyzeMode", "Analyze Mode", "AnalyzeMode", 0, 25, kAnalyzeModeTexts),
  }};
}();

// An integer setting from a plain value of an integer row: (int)(v + 0.02)
// limited to the row's range.
constexpr int32_t ClampToRow(int32_t index, int32_t v) {
  const ParameterRow& row = kParameterRows[static_cast<size_t>(index)];
  const int32_t lo = static_cast<int32_t>(row.min);
  const int32_t hi = static_cast<int32_t>(row.max);
  return v < lo ? lo : v > hi ? hi : v;
}

// Number of values of an integer row (max - min + 1).
constexpr int32_t RowValueCount(int32_t index) {
  const ParameterRow& row = kParameterRows[static_cast<size_t>(index)];
  return static_cast<int32_t>(row.max) - static_cast<int32_t>(row.min) + 1;
}

using ParameterDefinitionTableType = std::array<Framework::ParameterDefinition, kParameterCount>;
// The rows as the framework's definitions, built once on first use.
const ParameterDefinitionTableType& ParameterDefinitionTable();

// Option texts of the option rows (1, 4, 5, 15, 22, 25); null and 0 for
// every other row.
const char* const* OptionTexts(int32_t index, int32_t* count);

// (int)(v + 0.02), truncated toward zero and saturated: how parameter values
// reach integer settings.
int32_t IntValue(double v);

// A parameter that picks one of a list of texts.
class IndexedParameter : public Framework::ParameterProperty {
 public:
  IndexedParameter(const char* const* options, int32_t count);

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
class SampleRateFrequencyParameter : public Framework::ParameterProperty {
 public:
  explicit SampleRateFrequencyParameter(AnalyserProcessor* processor);

  // Reads a frequency in Hz from the start of the text (no number: 0),
  // clamps it to [20, rate / 2] and sets the matching plain value.
  void setValueFromString(Core::IString& text) override;
  void setValueFromText(const char* text) override;

  AnalyserProcessor* processor;
};

// Hz of a marker plain value at a sample rate: 20 + v * (rate / 2 - 20).
double ProjectorFrequencyHz(double plain, float sampleRate);
// The same as the f32 the processor keeps and saves ("PROJECTOR_FREQUENCY").
inline float MarkerHz(double plain, float sampleRate) {
  return static_cast<float>(ProjectorFrequencyHz(plain, sampleRate));
}
// Plain value of a frequency in Hz at a sample rate (clamped to 20 .. rate / 2;
// 0 when the rate leaves no range above 20 Hz).
float ProjectorPlainValue(double hz, float sampleRate);

// Installs the row's value-to-text hook on a parameter (rows without one keep
// their display type's text).
void InstallTextHook(Framework::ParameterProperty& parameter, int32_t index);
