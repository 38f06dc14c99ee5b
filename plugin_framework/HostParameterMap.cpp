/*
 * Gives the host a gapless numbering of the parameters it may see and answers its questions by
 * that number. build filters the plug-in's parameters and records each position. The per-index
 * calls then go through at, which turns a bad index into null, and each caller picks a neutral
 * answer for that. Text answers share one bounded copy helper.
 */
#include "plugin_framework/HostParameterMap.h"

#include <cstring>

#include "core/OutBuffer.h"
#include "core/String.h"
#include "plugin_framework/ParameterProperty.h"

namespace Framework {

namespace {

// A null source is written as an empty text, so a bad index still replaces what the host's buffer
// held. zeroFill also clears the bytes behind the terminator.
void CopyBounded(char* text, int32_t size, const char* source, bool zeroFill) {
  if (!text || size <= 0) return;
  if (zeroFill) std::memset(text, 0, static_cast<size_t>(size));
  Core::CopyTextOut(Core::OutText{text, static_cast<size_t>(size)}, source ? source : "");
}

}  // namespace

void HostParameterMap::build(IPluginBase* owner) {
  plugin_ = owner;
  entries_.clear();
  if (!plugin_) return;
  const int32_t count = plugin_->getParameterCount();
  for (int32_t i = 0; i < count; ++i) {
    IPluginParameter* parameter = plugin_->getParameter(i);
    // Skipped parameters take no number: if the second of three is hidden, the third gets host
    // index 1.
    if (!parameter || !(parameter->getFlags() & kParameterFlagHostVisible)) continue;
    // The size before the append is the index the new entry is about to get, so this has to come
    // before emplace_back.
    if (auto* property = dynamic_cast<ParameterProperty*>(parameter))
      property->hostIndex.store(static_cast<int32_t>(entries_.size()));
    entries_.emplace_back(parameter);
  }
}

int32_t HostParameterMap::getCount() const { return static_cast<int32_t>(entries_.size()); }

IPluginParameter* HostParameterMap::at(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= entries_.size()) return nullptr;
  return entries_[static_cast<size_t>(index)].parameter;
}

IPluginParameter* HostParameterMap::getParameter(int32_t index) const { return at(index); }

void HostParameterMap::setNormalized(int32_t index, double value) {
  if (IPluginParameter* parameter = at(index)) parameter->setNormalized(value, kSourceHost);
}

double HostParameterMap::getNormalized(int32_t index) const {
  IPluginParameter* parameter = at(index);
  return parameter ? parameter->getNormalized() : 0.0;
}

void HostParameterMap::beginEditing(int32_t index) {
  if (at(index)) entries_[static_cast<size_t>(index)].editing.store(true);
}

void HostParameterMap::endEditing(int32_t index) {
  if (at(index)) entries_[static_cast<size_t>(index)].editing.store(false);
}

bool HostParameterMap::isEditing(int32_t index) const {
  return at(index) && entries_[static_cast<size_t>(index)].editing.load();
}

void HostParameterMap::copyName(int32_t index, char* text, int32_t size) const {
  IPluginParameter* parameter = at(index);
  CopyBounded(text, size, parameter ? parameter->getName() : nullptr, true);
}

void HostParameterMap::getDisplayText(int32_t index, double, char* text, int32_t size) const {
  IPluginParameter* parameter = at(index);
  if (!parameter) {
    CopyBounded(text, size, nullptr, false);
    return;
  }
  Core::CStringBuffer<kTextSize> value;
  parameter->valueToString(parameter->normalizedToPlain(parameter->getNormalized()), value);
  CopyBounded(text, size, value.get(), false);
}

void HostParameterMap::getLabel(int32_t index, char* text, int32_t size) const {
  IPluginParameter* parameter = at(index);
  // The limit of kTextSize holds even when the host names a larger buffer.
  CopyBounded(text, size > kTextSize ? kTextSize : size, parameter ? parameter->getUnit() : nullptr, false);
}

}  // namespace Framework
