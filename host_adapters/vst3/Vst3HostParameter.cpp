/*
 * Presents one plug-in parameter to the host as a VST 3 parameter. The constructor hands the base
 * class a description built once by makeInfo; after that, reads and conversions ask the plug-in
 * parameter, and the base's valueNormalized_ is a side copy that getNormalized does not consult.
 * While an edit gesture runs, setNormalized drops the host's values.
 */
#include "host_adapters/vst3/Vst3HostParameter.h"

#include <cstring>

#include "platform/vst3/Vst3Strings.h"

namespace {

Vst3::ParameterInfo makeInfo(Framework::IPluginParameter* p, Vst3::ParamID id, int32_t stepCount, bool bypass) {
  Vst3::ParameterInfo info;
  std::memset(&info, 0, sizeof info);
  info.id = id;
  char name[128] = {};
  p->copyName(name);
  // copyName gets no buffer size, so the last byte is forced to zero before the conversions read
  // the text.
  name[127] = 0;
  Vst3::copyUtf8ToUtf16(name, info.title, 128);
  Vst3::copyUtf8ToUtf16(name, info.shortTitle, 128);
  info.stepCount = stepCount;
  // A bypass starts switched off, whatever default the plug-in parameter reports.
  info.defaultNormalizedValue = bypass ? 0.0 : static_cast<double>(p->getDefaultNormalizedFloat());
  info.unitId = Vst3::kRootUnitId;
  info.flags = (p->getFlags() & Framework::kParameterFlagHostVisible) != 0 ? Vst3::kCanAutomate : 0;
  if (bypass) info.flags |= Vst3::kIsBypass;
  return info;
}

}  // namespace

Vst3HostParameter::Vst3HostParameter(Framework::IPluginParameter* parameter, Vst3::ParamID id, int32_t stepCount,
                                     bool bypass)
    : Vst3::Parameter(makeInfo(parameter, id, stepCount, bypass)), parameter_(parameter) {
  valueNormalized_.store(0.0);
}

bool Vst3HostParameter::setNormalized(Vst3::ParamValue value) {
  // True although the value is dropped: the call counts as handled.
  if (editing_.load()) return true;
  parameter_->setNormalized(value, Framework::kSourceHost);
  valueNormalized_.store(value);
  return true;
}

Vst3::ParamValue Vst3HostParameter::getNormalized() const { return parameter_->getNormalized(); }

void Vst3HostParameter::toString(Vst3::ParamValue valueNormalized, char16_t* string) const {
  if (string == nullptr) return;
  // The plain value goes through single precision, as the plug-in stores it.
  // For the current and the default value the plug-in's own plain value is
  // taken: the way back from a normalised f32 can land a hair off (0 dB
  // would read "-0.00").
  float plain = static_cast<float>(parameter_->normalizedToPlain(valueNormalized));
  // The matches are exact. The default is tried as a widened f32, the form makeInfo publishes, and
  // as the parameter's own double.
  if (valueNormalized == parameter_->getNormalized()) {
    plain = parameter_->getValue();
  } else if (valueNormalized == static_cast<double>(parameter_->getDefaultNormalizedFloat()) ||
             valueNormalized == parameter_->getDefaultNormalized()) {
    plain = parameter_->getDefault();
  }
  char text[Framework::kParameterTextSize] = {};
  parameter_->formatValue(plain, text, 0);
  text[sizeof text - 1] = 0;
  Vst3::copyUtf8ToUtf16(text, string, 128);
}

bool Vst3HostParameter::fromString(const char16_t* string, Vst3::ParamValue& valueNormalized) const {
  double plain = 0.0;
  // A text without a leading number leaves valueNormalized unwritten.
  if (!Vst3::parseLeadingNumber(string, 128, plain)) return false;
  valueNormalized = parameter_->plainToNormalized(plain);
  return true;
}

Vst3::ParamValue Vst3HostParameter::toPlain(Vst3::ParamValue valueNormalized) const {
  return parameter_->normalizedToPlain(valueNormalized);
}

Vst3::ParamValue Vst3HostParameter::toNormalized(Vst3::ParamValue plainValue) const {
  return parameter_->plainToNormalized(plainValue);
}
