/*
 * Checks the parameter rows at compile time, builds the framework's definition table from them
 * once, and converts values to display text and typed text back to values. InstallTextHook picks
 * the formatter for a parameter, with option texts taking precedence over the special cases.
 * Formatters and lookups that need a whole index share IntValue, and the projector's frequency
 * passes through a pair of opposite conversions that depend on the sample rate.
 */
#include "analysis/processor/AnalyserParameters.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "analysis/NoteValues.h"
#include "analysis/processor/AnalyserProcessor.h"
#include "core/String.h"
#include "plugin_framework/ParameterProperty.h"
#include "plugin_framework/PropertyManager.h"

namespace {

// ------------------------------------------------- the table's own checks

constexpr size_t TextLength(const char* text) {
  // A loop of its own because std::strlen is not constexpr and the static_asserts below need the
  // length.
  size_t n = 0;
  while (text[n] != 0) ++n;
  return n;
}

constexpr bool SameText(const char* a, const char* b) {
  size_t i = 0;
  // Stops at the first difference or at the end of a. For "ab" and "abc" it stops at index 2,
  // where the terminator differs from 'c', so a prefix does not count as equal.
  for (; a[i] != 0 && a[i] == b[i]; ++i) {}
  return a[i] == b[i];
}

// The round trip through int32_t drops any fraction: 2.5 becomes 2 and no longer equals itself.
constexpr bool IsWhole(float v) { return static_cast<float>(static_cast<int32_t>(v)) == v; }

// Lookups such as kParameterRows[kParamSyncMode] and OptionTexts use an id directly as an index,
// so reordering the rows without their ids must not compile.
constexpr bool IdsAreIndices() {
  for (size_t i = 0; i < kParameterRows.size(); ++i)
    if (kParameterRows[i].id != static_cast<int32_t>(i)) return false;
  return true;
}

// Keys identify the values in the state chunk: unique, not empty, and kept
// whole by its key field.
constexpr bool KeysAreUniqueAndFitTheChunk() {
  for (size_t i = 0; i < kParameterRows.size(); ++i) {
    const size_t length = TextLength(kParameterRows[i].key);
    // One character of the key field is kept for the terminating zero.
    if (length == 0 || length > Framework::kPropertyChunkKeySize - 1) return false;
    for (size_t j = i + 1; j < kParameterRows.size(); ++j)
      if (SameText(kParameterRows[i].key, kParameterRows[j].key)) return false;
  }
  return true;
}

// The condition is written as a negation so that a NaN in any of the three numbers fails as well.
constexpr bool DefaultsInsideTheirRanges() {
  for (const ParameterRow& row : kParameterRows)
    if (!(row.min <= row.initial && row.initial <= row.max)) return false;
  return true;
}

// Option rows show one text per value; switches are 0 or 1; integer and
// note rows have whole ends and defaults.
constexpr bool DisplayTypesMatchTheirValues() {
  for (const ParameterRow& row : kParameterRows) {
    if (row.optionCount > 0) {
      // The values are indices into the texts: five options require the range 0 to 4.
      if (row.displayType != Framework::kDisplayInteger || row.min != 0.0f ||
          row.max != static_cast<float>(row.optionCount - 1))
        return false;
      // Each text must leave room for its terminator, otherwise CopyText would cut it short on
      // display.
      for (int32_t i = 0; i < row.optionCount; ++i)
        if (TextLength(row.options[i]) >= static_cast<size_t>(Framework::kParameterTextSize)) return false;
    }
    if (row.displayType == Framework::kDisplaySwitch && (row.min != 0.0f || row.max != 1.0f)) return false;
    if ((row.displayType == Framework::kDisplayInteger || row.displayType == Framework::kDisplayNote ||
         row.displayType == Framework::kDisplaySwitch) &&
        !(IsWhole(row.min) && IsWhole(row.max) && IsWhole(row.initial)))
      return false;
  }
  return true;
}

constexpr int32_t StandardNoteCount() {
  // The list ends at the first length that is not above zero; that entry is not counted.
  int32_t n = 0;
  while (kStandardNoteLengths[n] > 0.0f) ++n;
  return n;
}

static_assert(IdsAreIndices(), "every row's id is its index");
static_assert(KeysAreUniqueAndFitTheChunk(), "keys are unique and fit the state chunk's key field");
static_assert(DefaultsInsideTheirRanges(), "every default lies inside its range");
static_assert(DisplayTypesMatchTheirValues(), "display types match the rows' values and texts");
static_assert(kParameterRows[kParamSyncMode].optionCount == kSyncModeCount, "one text per sync mode");
static_assert(kParameterRows[kParamMeteringMode].optionCount == kMeteringModeCount, "one text per metering mode");
// Adding or removing a standard note value also means changing the range of the beat time row, or
// the build stops here.
static_assert(RowValueCount(kParamSyncBeatTime) == StandardNoteCount(),
              "the beat time reaches every entry of the standard note-value list");

Framework::ParameterDefinition Definition(const ParameterRow& row) {
  Framework::ParameterDefinition d;
  d.key = row.key;
  d.name = row.name;
  d.shortName = row.shortName;
  d.min = row.min;
  d.max = row.max;
  // One number in the row serves as both the starting value and the default.
  d.initialValue = row.initial;
  d.defaultValue = row.initial;
  d.hostVisible = row.hostVisible;
  d.skew = row.skew;
  d.displayType = row.displayType;
  d.id = row.id;
  return d;
}

ParameterDefinitionTableType BuildTable() {
  ParameterDefinitionTableType table;
  for (size_t i = 0; i < table.size(); ++i) table[i] = Definition(kParameterRows[i]);
  return table;
}

// Null gives an empty text, and a longer one is cut to fit with its terminator. The target must
// hold kParameterTextSize characters, as the other formatters here assume too.
void CopyText(char* text, const char* value) {
  std::snprintf(text, Framework::kParameterTextSize, "%s", value ? value : "");
}

void FormatOption(Framework::IPluginParameter* parameter, float v, char* text, int32_t, uintptr_t) {
  // Needs the concrete type for its texts; a parameter of another class, or one without options,
  // shows an empty text.
  auto* indexed = dynamic_cast<IndexedParameter*>(parameter);
  if (!indexed || indexed->optionCount <= 0) {
    text[0] = 0;
    return;
  }
  int32_t i = IntValue(v);
  // Out-of-range values show the nearest end: with five options, 7 shows the last text and -3 the
  // first.
  if (i < 0) i = 0;
  if (i > indexed->optionCount - 1) i = indexed->optionCount - 1;
  CopyText(text, indexed->optionTexts[i]);
}

void FormatBeatTime(float v, char* text, int32_t) {
  const CNoteValueList& list = StandardNoteValueList();
  if (list.count() == 0) {
    text[0] = 0;
    return;
  }
  // The value is a position in the standard note list, not a duration, and is held inside the list
  // like an option index.
  int32_t i = IntValue(v);
  if (i < 0) i = 0;
  if (i > list.count() - 1) i = list.count() - 1;
  CopyText(text, list[i].name);
}

void FormatMultiplier(float v, char* text, int32_t) {
  // The small offset moves the rounding point of %.0f: 2.49 becomes 2.51 and shows as "Duration
  // x3".
  std::snprintf(text, Framework::kParameterTextSize, "Duration x%.0f", static_cast<double>(v + 0.02f));
}

void FormatUpdateSpeed(float v, char* text, int32_t) {
  std::snprintf(text, Framework::kParameterTextSize, "x%.1f", static_cast<double>(v));
}

void FormatProjector(Framework::IPluginParameter* parameter, float v, char* text, int32_t, uintptr_t) {
  auto* frequency = dynamic_cast<SampleRateFrequencyParameter*>(parameter);
  // The frequency depends on the processor's current rate, so without a processor there is nothing
  // to show. The same stored value reads differently after a rate change.
  if (!frequency || !frequency->processor) {
    text[0] = 0;
    return;
  }
  std::snprintf(text, Framework::kParameterTextSize, "%.1fHz",
                ProjectorFrequencyHz(v, frequency->processor->currentSampleRate()));
}

void FormatPeakReset(float v, char* text, int32_t) {
  // Exactly zero means hold. A small rate such as 0.04 still takes the other branch and shows "0.0
  // dB/s".
  if (v == 0.0f)
    CopyText(text, "Hold");
  else
    std::snprintf(text, Framework::kParameterTextSize, "%.1f dB/s", static_cast<double>(v));
}

}  // namespace

const ParameterDefinitionTableType& ParameterDefinitionTable() {
  // Built on the first call, with initialisation the language makes thread-safe; the returned
  // reference stays valid until the program ends.
  static const ParameterDefinitionTableType table = BuildTable();
  return table;
}

// An index outside the table gives null and a count of 0. Callers that need just the texts may
// pass null for count, as InstallTextHook does.
const char* const* OptionTexts(int32_t index, int32_t* count) {
  const bool inside = index >= 0 && index < kParameterCount;
  const ParameterRow* row = inside ? &kParameterRows[static_cast<size_t>(index)] : nullptr;
  if (count) *count = row ? row->optionCount : 0;
  return row ? row->options : nullptr;
}

int32_t IntValue(double v) {
  // A NaN is the one value unequal to itself; it becomes 0 here because converting it to an
  // integer is undefined.
  if (!(v == v)) return 0;
  // Lifts values that sit just under a whole number before the cut: 2.99 becomes 3.01 and gives 3,
  // while 2.97 becomes 2.99 and gives 2.
  const double moved = v + 0.02;
  // Both limits are tested before the cast, since converting a double outside the int32_t range is
  // undefined.
  if (moved >= 2147483647.0) return INT32_MAX;
  if (moved <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(moved);
}

IndexedParameter::IndexedParameter(const char* const* options, int32_t count)
    : optionTexts(options), optionCount(options ? count : 0) {}

// The match is exact, including case, and the first equal text wins. A text that matches none
// keeps the current value but cuts its fraction, so 2.7 becomes 2.
void IndexedParameter::setValueFromString(Core::IString& text) {
  const char* typed = text.get();
  for (int32_t i = 0; typed && i < optionCount; ++i) {
    if (std::strcmp(typed, optionTexts[i]) == 0) {
      setPlain(static_cast<float>(i));
      return;
    }
  }
  setPlain(std::trunc(getValue()));
}

void IndexedParameter::setValueFromText(const char* text) {
  Core::CStringBuffer<256> typed(text ? text : "");
  setValueFromString(typed);
}

SampleRateFrequencyParameter::SampleRateFrequencyParameter(AnalyserProcessor* owner) : processor(owner) {}

void SampleRateFrequencyParameter::setValueFromString(Core::IString& text) {
  // Without a processor the conversion assumes 44100 Hz.
  const float rate = processor ? processor->currentSampleRate() : 44100.0f;
  // A text without a frequency leaves the marker where it is.
  double hz = 0.0;
  if (Framework::ReadLeadingNumber(text.get(), hz)) setPlain(ProjectorPlainValue(hz, rate));
}

void SampleRateFrequencyParameter::setValueFromText(const char* text) {
  Core::CStringBuffer<256> typed(text ? text : "");
  setValueFromString(typed);
}

// Maps 0 to 20 Hz and 1 to half the sample rate, linearly. At 48000 Hz, 0.5 gives 20 + 0.5 * 23980
// = 12010 Hz.
double ProjectorFrequencyHz(double plain, float sampleRate) {
  return 20.0 + plain * (static_cast<double>(sampleRate) * 0.5 - 20.0);
}

float ProjectorPlainValue(double hz, float sampleRate) {
  const double half = static_cast<double>(sampleRate) * 0.5;
  // A NaN would survive the clamp unpredictably, so it is turned into 0, which the clamp raises to
  // 20 Hz and the result is 0.
  if (!(hz == hz)) hz = 0.0;
  // Clamp to [20, half]; the lower bound wins when the two cross.
  const double f = std::max(20.0, std::min(hz, half));
  // At 40 Hz or below there is no range above 20 Hz to map onto.
  if (!(half - 20.0 > 0.0)) return 0.0f;
  // The inverse of ProjectorFrequencyHz inside the clamped range: 12010 Hz at 48000 gives 11990 /
  // 23980 = 0.5, and 30000 Hz is first clamped to 24000 and gives 1.
  return static_cast<float>((f - 20.0) / (half - 20.0));
}

void InstallTextHook(Framework::ParameterProperty& parameter, int32_t index) {
  // Non-null texts settle the choice before the switch is reached. The parameter must then be an
  // IndexedParameter, or FormatOption leaves its text empty.
  if (OptionTexts(index, nullptr)) {
    parameter.parameterFormatter = FormatOption;
    return;
  }
  // The projector uses the hook that also receives the parameter, because it needs the processor
  // behind it; the others work from the value alone. Indices without a case keep the formatters
  // they already have.
  switch (index) {
    case kParamSyncBeatTime: parameter.valueFormatter = FormatBeatTime; break;
    case kParamVisibleTimeMultiplier: parameter.valueFormatter = FormatMultiplier; break;
    case kParamUpdateSpeed: parameter.valueFormatter = FormatUpdateSpeed; break;
    case kParamProjectorFrequency: parameter.parameterFormatter = FormatProjector; break;
    case kParamPeakReset: parameter.valueFormatter = FormatPeakReset; break;
    default: break;
  }
}
