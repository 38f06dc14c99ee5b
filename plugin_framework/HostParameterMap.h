// HostParameterMap: the host's numbering of the host-visible parameters for
// the VST 2 and AAX adapters. It lists them in the plug-in's order, writes
// each one's host index, answers the hosts' per-index questions and keeps a
// per-index "being edited" mark (VST 2 passes automation on only while set).
//
// Every index from a host is checked: out of range gives 0, an empty text or
// null and changes nothing. Texts are written within the size given.
//
// Threads: no lock. Host threads call the per-index operations; the editing
// marks (atomic) are set by the GUI thread. build runs once, before hosts ask.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "plugin_framework/PluginInterfaces.h"
#include "plugin_framework/PluginParameter.h"

namespace Framework {

struct HostParameterEntry {
  std::atomic<bool> editing{false};
  IPluginParameter* parameter = nullptr;

  explicit HostParameterEntry(IPluginParameter* p) : parameter(p) {}
  HostParameterEntry(const HostParameterEntry& other) : editing(other.editing.load()), parameter(other.parameter) {}
  HostParameterEntry& operator=(const HostParameterEntry& other) {
    editing.store(other.editing.load());
    parameter = other.parameter;
    return *this;
  }
};

class HostParameterMap {
 public:
  static constexpr int32_t kTextSize = 64;

  HostParameterMap() = default;

  void build(IPluginBase* plugin);
  int32_t getCount() const;
  void setNormalized(int32_t index, double value);
  double getNormalized(int32_t index) const;
  void beginEditing(int32_t index);
  void endEditing(int32_t index);
  bool isEditing(int32_t index) const;
  // The name, at most size - 1 characters, zero-filled up to size.
  void copyName(int32_t index, char* text, int32_t size) const;
  // The text of the current value (the host's value is not used), no unit;
  // at most size - 1 characters and the terminator.
  void getDisplayText(int32_t index, double value, char* text, int32_t size = kTextSize) const;
  // The unit text, at most size - 1 characters and the terminator.
  void getLabel(int32_t index, char* text, int32_t size = kTextSize) const;
  IPluginParameter* getParameter(int32_t index) const;

 private:
  IPluginParameter* at(int32_t index) const;

  IPluginBase* plugin_ = nullptr;
  std::vector<HostParameterEntry> entries_;
};

}  // namespace Framework
