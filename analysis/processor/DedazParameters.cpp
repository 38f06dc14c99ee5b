/*
 * Defines the analyser's parameter table and converts parameter values to display text and typed
 * text back to values. Going out, a formatter installed by InstallDedazTextHook turns the plain
 * value into a list entry, a frequency or a formatted number. Coming in, the two parameter classes
 * parse the typed text and pass the result to setPlain. The option arrays serve both directions
 * through pointers held by the indexed parameters, so a text's position in its array is its plain
 * value. The marker frequency depends on the processor's current sample rate, which is read at
 * each conversion instead of being stored.
 */
#include "analysis/processor/DedazParameters.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "analysis/NoteValues.h"
#include "analysis/processor/Dedaz.h"
#include "core/String.h"

namespace {

// Order matters in these lists: the index of a text is the parameter's plain value. The matching
// row in BuildTable must have a maximum of one less than the list's length, such as 4 for these
// five texts.
const char* const kMeteringModes[] = {"Peak", "Histogram", "K12", "K14", "K20"};
const char* const kChannelModes[] = {"Left & Right", "Left Only", "Right Only", "Mono Mix", "Max"};
const char* const kSyncModes[] = {"Free", "Transient", "Beat Time", "Pitch", "Frequency", "Time"};
const char* const kFftSizes[] = {"Low", "Mid", "High", "Ultra"};
const char* const kBandCounts[] = {"8", "16", "32", "64", "128"};
const char* const kAnalyzeModes[] = {"Magnitude", "Energy"};

// Taking the array by reference keeps its length in the type. A plain pointer would not compile
// here, so a wrong count can't slip through.
template <std::size_t N>
constexpr int32_t Count(const char* const (&)[N]) {
  return static_cast<int32_t>(N);
}

// The single initial argument fills both initialValue and defaultValue, so the two start out equal
// for each row.
Doruv::ParameterDefinition Row(const char* key, const char* name, const char* shortName, float min, float max,
                               float initial, bool host, float skew, int32_t displayType, int32_t id) {
  Doruv::ParameterDefinition d;
  d.key = key;
  d.name = name;
  d.shortName = shortName;
  d.min = min;
  d.max = max;
  d.initialValue = initial;
  d.defaultValue = initial;
  d.hostVisible = host;
  d.skew = skew;
  d.displayType = displayType;
  d.id = id;
  return d;
}

// Rows must stay in id order, because a row's position and its last argument both have to equal
// its DedazParameterIndex value. A missing row would still compile, leaving a default-constructed
// definition at the end of the array.
ParameterDefinitionTableType BuildTable() {
  using namespace Doruv;
  // Bits 0x3F266666.
  const float rotateDefault = 0.65f;
  return {{
      Row("GlobalInputGain", "Input Gain", "InputGain", 0, kMaxInputGain, 1, true, 13.5f, kDisplayDecibel, 0),
      Row("GlobalMeteringMode", "Metering Mode", "MeteringMode", 0, 4, 0, false, 0, kDisplayInteger, 1),
      Row("GlobalRMSLength", "RMS Analysis Length", "RMSAnalysisLength", 10, 1000, 500, false, 0, kDisplayMilliseconds,
          2),
      Row("GlobalColorScheme", "Color Scheme", "ColorScheme", 0, 0, 0, false, 0, kDisplayInteger, 3),
      Row("DedazChannelMode", "Channel Mode", "ChannelMode", 0, 4, 0, false, 0, kDisplayInteger, 4),
      Row("DedazSyncMode", "Sync Mode", "SyncMode", 0, 5, 0, false, 0, kDisplayInteger, 5),
      Row("DedazSyncDuration_BeatTime", "Sync Duration", "SyncDuration", 0, 8, 3, false, 0, kDisplayInteger, 6),
      Row("DedazSyncDuration_Pitch", "Sync Duration", "SyncDuration", 0, 110, 60, false, 0, kDisplayNote, 7),
      Row("DedazSyncDuration_Frequency", "Sync Duration", "SyncDuration", 1, 100, 50, false, 0, kDisplayHertz, 8),
      Row("DedazVisibleTime_ms", "Visible Time", "VisibleTime", 10, 30000, 5000, false, 0, 15, 9),
      Row("DedazVisibleTime_Multiplier", "Visible Time", "VisibleTime", 1, 16, 4, false, 0, kDisplayInteger, 10),
      Row("DedazFreeze", "Freeze Ruriz", "FreezeDedaz", 0, 1, 0, true, 0, kDisplaySwitch, 11),
      Row("DedazTransientDetection", "Show Transients", "ShowTransients", 0, 1, 0, true, 0, kDisplaySwitch, 12),
      Row("DedazDeEsserMale", "Show Male 'Ess' Sections", "ShowMaleEssSections", 0, 1, 0, true, 0, kDisplaySwitch, 13),
      Row("DedazDeEsserFemale", "Show Female 'Ess' Sections", "ShowFemaleEssSections", 0, 1, 0, true, 0, kDisplaySwitch,
          14),
      Row("SpectrumFFTSize", "FFT Size", "FFTSize", 0, 3, 3, false, 0, kDisplayInteger, 15),
      Row("SpectrumUpdateSpeed", "Update Speed", "UpdateSpeed", 1, 16, 16, false, 0, 15, 16),
      Row("SpectrumFreeze", "Freeze Spectrum", "FreezeSpectrum", 0, 1, 0, true, 0, kDisplaySwitch, 17),
      Row("SpectrumLinearFrequencyScale", "Linear Frequency Scale", "LinearFrequencyScale", 0, 1, 0, false, 0,
          kDisplaySwitch, 18),
      Row("SpectrumDrawLine", "Draw Spectrum As Line", "DrawSpectrumAsLine", 0, 1, 1, false, 0, kDisplaySwitch, 19),
      Row("SpectrumDrawWaterfall", "Draw Waterfall Spectrum", "DrawWaterfallSpectrum", 0, 1, 0, false, 0,
          kDisplaySwitch, 20),
      Row("SpectrumRotate", "Rotate", "Rotate", 0, 1, rotateDefault, true, 0, kDisplayPercent, 21),
      Row("SpectrumNumBands", "Num Bands", "NumBands", 0, 4, 3, false, 0, kDisplayInteger, 22),
      Row("SpectrumProjectorFrequency", "Projector Frequency", "ProjectorFrequency", 0, 1, 0, true, 28, 15, 23),
      Row("SpectrumPeakReset", "Peak Reset", "PeakReset", 0, 48, 12, true, 2, 15, 24),
      Row("SpectrumAnalyzeMode", "Analyze Mode", "AnalyzeMode", 0, 1, 0, false, 0, kDisplayInteger, 25),
  }};
}

// Writes at most kParameterTextSize bytes including the terminator, cutting longer text, so the
// caller's buffer must be at least that large. A null value gives an empty string.
void CopyText(char* text, const char* value) {
  std::snprintf(text, Doruv::kParameterTextSize, "%s", value ? value : "");
}

// Needs the parameter object itself, since the texts belong to it and not to the value. A
// parameter of another class, or one with no options, shows empty text.
void FormatOption(Doruv::IPluginParameter* parameter, float v, char* text, int32_t, uintptr_t) {
  auto* indexed = dynamic_cast<CTBXDedaz_IndexedParameter*>(parameter);
  if (!indexed || indexed->optionCount <= 0) {
    text[0] = 0;
    return;
  }
  int32_t i = DedazIntValue(v);
  // Values outside the list show its first or last text: with five options, 7 is shown as entry 4
  // and -3 as entry 0.
  if (i < 0) i = 0;
  if (i > indexed->optionCount - 1) i = indexed->optionCount - 1;
  CopyText(text, indexed->optionTexts[i]);
}

void FormatBeatTime(float v, char* text, int32_t) {
  const CNoteValueList& list = StandardNoteValueList();
  // Without this exit an empty list would make the upper clamp below produce index -1.
  if (list.count() == 0) {
    text[0] = 0;
    return;
  }
  int32_t i = DedazIntValue(v);
  if (i < 0) i = 0;
  if (i > list.count() - 1) i = list.count() - 1;
  CopyText(text, list[i].name);
}

void FormatMultiplier(float v, char* text, int32_t) {
  std::snprintf(text, Doruv::kParameterTextSize, "Duration x%.0f", static_cast<double>(v + 0.02f));
}

void FormatUpdateSpeed(float v, char* text, int32_t) {
  std::snprintf(text, Doruv::kParameterTextSize, "x%.1f", static_cast<double>(v));
}

// At 48000 Hz a value of 0.5 gives 20 + 0.5 * 23980, shown as 12010.0Hz. With no processor there
// is no rate to convert with, so the text is empty.
void FormatProjector(Doruv::IPluginParameter* parameter, float v, char* text, int32_t, uintptr_t) {
  auto* frequency = dynamic_cast<CTBXDedaz_SampleRateDependedFrequencyParameter*>(parameter);
  if (!frequency || !frequency->processor) {
    text[0] = 0;
    return;
  }
  std::snprintf(text, Doruv::kParameterTextSize, "%.1fHz",
                ProjectorFrequencyHz(v, frequency->processor->currentSampleRate()));
}

void FormatPeakReset(float v, char* text, int32_t) {
  // Only an exact zero reads as Hold; a small value such as 0.01 still prints as a rate, 0.0 dB/s.
  if (v == 0.0f)
    CopyText(text, "Hold");
  else
    std::snprintf(text, Doruv::kParameterTextSize, "%.1f dB/s", static_cast<double>(v));
}

double ReadLeadingNumber(const char* text) {
  // Created once on first use and kept for the life of the process. Parsing with the C locale
  // makes the decimal separator a point whatever locale the host has set; plain strtod is the
  // fallback if creation fails.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (!text) return 0.0;
  char* end = nullptr;
  const double v = cLocale ? strtod_l(text, &end, cLocale) : std::strtod(text, &end);
  // An unmoved end pointer means no number was found. Trailing text is ignored, so "440.5Hz" reads
  // as 440.5.
  return end == text ? 0.0 : v;
}

}  // namespace

const ParameterDefinitionTableType& ParameterDefinitionTable() {
  static const ParameterDefinitionTableType table = BuildTable();
  return table;
}

// The returned arrays have static storage, so parameters may keep the pointer. The count pointer
// may be null.
const char* const* DedazOptionTexts(int32_t index, int32_t* count) {
  const char* const* texts = nullptr;
  int32_t n = 0;
  switch (index) {
    case kParamMeteringMode:
      texts = kMeteringModes;
      n = Count(kMeteringModes);
      break;
    case kParamChannelMode:
      texts = kChannelModes;
      n = Count(kChannelModes);
      break;
    case kParamSyncMode:
      texts = kSyncModes;
      n = Count(kSyncModes);
      break;
    case kParamFftSize:
      texts = kFftSizes;
      n = Count(kFftSizes);
      break;
    case kParamNumBands:
      texts = kBandCounts;
      n = Count(kBandCounts);
      break;
    case kParamAnalyzeMode:
      texts = kAnalyzeModes;
      n = Count(kAnalyzeModes);
      break;
    default: break;
  }
  if (count) *count = n;
  return texts;
}

int32_t DedazIntValue(double v) {
  // Only NaN differs from itself; it becomes 0 because converting it to an integer is undefined.
  if (!(v == v)) return 0;
  // The small offset keeps a value that landed just under a whole number from dropping a step:
  // 2.99 becomes 3, while 2.5 still becomes 2.
  const double moved = v + 0.02;
  // The limits are tested before the cast, since converting an out-of-range double to int32_t is
  // undefined.
  if (moved >= 2147483647.0) return INT32_MAX;
  if (moved <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(moved);
}

// Keeps the pointer without copying, so the array must outlive the parameter. Null options force
// the count to 0, which keeps the loop and the formatter from touching them.
CTBXDedaz_IndexedParameter::CTBXDedaz_IndexedParameter(const char* const* options, int32_t count)
    : optionTexts(options), optionCount(options ? count : 0) {}

// The position of the match is set, not the number in the text: typing "16" for the band counts
// sets 1. Null text skips the loop and takes the no-match path.
void CTBXDedaz_IndexedParameter::setValueFromString(Core::IString& text) {
  const char* typed = text.get();
  for (int32_t i = 0; typed && i < optionCount; ++i) {
    if (std::strcmp(typed, optionTexts[i]) == 0) {
      setPlain(static_cast<float>(i));
      return;
    }
  }
  setPlain(std::trunc(getValue()));
}

void CTBXDedaz_IndexedParameter::setValueFromText(const char* text) {
  Core::CStringBufferd<256> typed(text ? text : "");
  setValueFromString(typed);
}

CTBXDedaz_SampleRateDependedFrequencyParameter::CTBXDedaz_SampleRateDependedFrequencyParameter(CTBXDedaz* owner)
    : processor(owner) {}

// The rate is read at the time of the call, with 44100 Hz standing in when there is no processor.
// Text without a number reads as 0, which the clamp raises to 20 Hz, plain value 0.
void CTBXDedaz_SampleRateDependedFrequencyParameter::setValueFromString(Core::IString& text) {
  const float rate = processor ? processor->currentSampleRate() : 44100.0f;
  setPlain(ProjectorPlainValue(ReadLeadingNumber(text.get()), rate));
}

void CTBXDedaz_SampleRateDependedFrequencyParameter::setValueFromText(const char* text) {
  Core::CStringBufferd<256> typed(text ? text : "");
  setValueFromString(typed);
}

// The mapping is linear and does not clamp. One plain value means different frequencies at
// different rates: 0.5 is 11035 Hz at 44100 and 24010 Hz at 96000.
double ProjectorFrequencyHz(double plain, float sampleRate) {
  return 20.0 + plain * (static_cast<double>(sampleRate) * 0.5 - 20.0);
}

// Inverse of ProjectorFrequencyHz within the range. At 44100 Hz, 1000 Hz gives 980 / 22030, about
// 0.0445.
float ProjectorPlainValue(double hz, float sampleRate) {
  const double half = static_cast<double>(sampleRate) * 0.5;
  // strtod accepts the text "nan", so NaN can arrive here; as 0 it then clamps to 20 Hz.
  if (!(hz == hz)) hz = 0.0;
  // Clamp to [20, half]; the lower bound wins when the two cross.
  const double f = std::max(20.0, std::min(hz, half));
  // At 40 Hz or below there is no range above 20 Hz to map onto.
  if (!(half - 20.0 > 0.0)) return 0.0f;
  return static_cast<float>((f - 20.0) / (half - 20.0));
}

// Option rows and the marker use parameterFormatter because they need the object's own data; the
// others need just the value. The object must be of the class its index calls for, or those
// formatters' casts fail and the text stays empty.
void InstallDedazTextHook(Doruv::ParameterProperty& parameter, int32_t index) {
  switch (index) {
    case kParamMeteringMode:
    case kParamChannelMode:
    case kParamSyncMode:
    case kParamFftSize:
    case kParamNumBands:
    case kParamAnalyzeMode: parameter.parameterFormatter = FormatOption; break;
    case kParamSyncBeatTime: parameter.valueFormatter = FormatBeatTime; break;
    case kParamVisibleTimeMultiplier: parameter.valueFormatter = FormatMultiplier; break;
    case kParamUpdateSpeed: parameter.valueFormatter = FormatUpdateSpeed; break;
    case kParamProjectorFrequency: parameter.parameterFormatter = FormatProjector; break;
    case kParamPeakReset: parameter.valueFormatter = FormatPeakReset; break;
    default: break;
  }
}
