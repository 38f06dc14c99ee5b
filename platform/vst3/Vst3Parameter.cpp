/*
 * Keeps a plug-in's parameters and converts their values between the normalized range 0 to 1,
 * plain numbers and UTF-16 text. Text conversion passes through toPlain and toNormalized, and
 * StringListParameter has its own forms in which the plain value is an index into strings_.
 * ParameterContainer owns the parameters in the order they were added, with index_ mapping an id
 * to its position.
 */
#include "platform/vst3/Vst3Parameter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/vst3/Vst3Strings.h"

namespace Vst3 {

namespace {

double clamp01(double v) {
  if (!(v >= 0.0)) return 0.0;  // also NaN
  return v > 1.0 ? 1.0 : v;
}

}  // namespace

Parameter::Parameter(const ParameterInfo& info) : info_(info) {
  valueNormalized_.store(clamp01(info.defaultNormalizedValue));
}

Parameter::Parameter(ParamID id, const char* title, const char* units, int32_t stepCount, ParamValue defaultNormalized,
                     int32_t flags, int32_t unitId) {
  std::memset(&info_, 0, sizeof info_);
  info_.id = id;
  copyUtf8ToUtf16(title, info_.title, 128);
  copyUtf8ToUtf16(title, info_.shortTitle, 128);
  copyUtf8ToUtf16(units, info_.units, 128);
  info_.stepCount = stepCount;
  info_.defaultNormalizedValue = defaultNormalized;
  info_.unitId = unitId;
  info_.flags = flags;
  valueNormalized_.store(clamp01(defaultNormalized));
}

Parameter::~Parameter() = default;

// A single exchange stores the new value and fetches the old one, so no other write can slip in
// between. The clamped value is compared: setting 1.5 when 1.0 is stored returns false.
bool Parameter::setNormalized(ParamValue value) {
  const double v = clamp01(value);
  return valueNormalized_.exchange(v) != v;
}

ParamValue Parameter::getNormalized() const { return valueNormalized_.load(); }

void Parameter::toString(ParamValue valueNormalized, char16_t* string) const {
  if (string == nullptr) return;
  char text[64];
  if (info_.stepCount > 0) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(toPlain(valueNormalized)));
  } else {
    std::snprintf(text, sizeof text, "%.4f", toPlain(valueNormalized));
  }
  copyUtf8ToUtf16(text, string, 128);
}

bool Parameter::fromString(const char16_t* string, ParamValue& valueNormalized) const {
  double plain = 0.0;
  // On failure the caller's valueNormalized is left unchanged.
  if (!parseLeadingNumber(string, 128, plain)) return false;
  valueNormalized = toNormalized(plain);
  return true;
}

ParamValue Parameter::toPlain(ParamValue valueNormalized) const {
  if (info_.stepCount > 0) {
    // Rounds to the nearest step: with 4 steps, 0.4 gives floor(1.6 + 0.5) = 2.
    return std::floor(clamp01(valueNormalized) * info_.stepCount + 0.5);
  }
  return valueNormalized;
}

ParamValue Parameter::toNormalized(ParamValue plainValue) const {
  // With 4 steps, 3 becomes 0.75 and 9 is clamped to 1. Continuous values pass through unclamped.
  if (info_.stepCount > 0) return clamp01(plainValue / info_.stepCount);
  return plainValue;
}

StringListParameter::StringListParameter(ParamID id, const char* title, int32_t flags, int32_t unitId)
    : Parameter(id, title, "", -1, 0.0, flags | kIsList, unitId) {
  // An empty list has -1 steps, in line with the size minus one that appendString sets.
  info_.stepCount = -1;
}

void StringListParameter::appendString(const char* text) {
  char16_t wide[128];
  copyUtf8ToUtf16(text, wide, 128);
  strings_.emplace_back(wide);
  // Each added string changes what a normalized value selects: 0.5 is index 1 of three strings but
  // index 2 of five.
  info_.stepCount = static_cast<int32_t>(strings_.size()) - 1;
}

void StringListParameter::toString(ParamValue valueNormalized, char16_t* string) const {
  if (string == nullptr) return;
  const double index = toPlain(valueNormalized);
  // Clears all 128 units, so the buffer must be that large; copying at most 127 then leaves a
  // terminator. An empty list yields empty text.
  std::memset(string, 0, 128 * sizeof(char16_t));
  if (index >= 0 && index < static_cast<double>(strings_.size())) {
    const std::u16string& s = strings_[static_cast<size_t>(index)];
    const size_t n = s.size() < 127 ? s.size() : 127;
    std::memcpy(string, s.data(), n * sizeof(char16_t));
  }
}

bool StringListParameter::fromString(const char16_t* string, ParamValue& valueNormalized) const {
  const size_t n = utf16Length(string, 128);
  for (size_t i = 0; i < strings_.size(); ++i) {
    // The match is exact, and of equal strings the first wins.
    if (strings_[i].size() == n && std::memcmp(strings_[i].data(), string, n * sizeof(char16_t)) == 0) {
      valueNormalized = toNormalized(static_cast<double>(i));
      return true;
    }
  }
  return false;
}

ParamValue StringListParameter::toPlain(ParamValue valueNormalized) const {
  // Covers lists of zero or one string, where toNormalized would otherwise divide by -1 or 0.
  if (info_.stepCount <= 0) return 0.0;
  return std::floor(clamp01(valueNormalized) * info_.stepCount + 0.5);
}

ParamValue StringListParameter::toNormalized(ParamValue plainValue) const {
  if (info_.stepCount <= 0) return 0.0;
  return clamp01(plainValue / info_.stepCount);
}

// Takes ownership. A duplicate id returns null and the passed parameter is destroyed.
Parameter* ParameterContainer::addParameter(std::unique_ptr<Parameter> parameter) {
  if (!parameter) return nullptr;
  const ParamID id = parameter->getInfo().id;
  if (index_.count(id) != 0) return nullptr;
  // The size before push_back is the new parameter's position. The returned pointer survives
  // growth of the vector, which moves only the unique_ptrs.
  index_.emplace(id, parameters_.size());
  parameters_.push_back(std::move(parameter));
  return parameters_.back().get();
}

Parameter* ParameterContainer::getParameter(ParamID id) const {
  const auto it = index_.find(id);
  return it == index_.end() ? nullptr : parameters_[it->second].get();
}

Parameter* ParameterContainer::getParameterByIndex(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= parameters_.size()) return nullptr;
  return parameters_[static_cast<size_t>(index)].get();
}

// Both must be emptied together, or index_ would point past the end. Parameter pointers handed out
// earlier become invalid.
void ParameterContainer::removeAll() {
  index_.clear();
  parameters_.clear();
}

}  // namespace Vst3
