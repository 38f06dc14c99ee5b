// Framework::ParameterProperty: the one implementation of Framework::IPluginParameter.
//
// Value model:
//   plain value   inside min..max (an inverted range min > max is allowed; the
//                 value then lies between max and min). After every setter.
//   normalised    0..1, linked to the plain value by the skew curve k:
//                   k >= 0: f(n) = 1 - (k + 1)(1 - n) / (k(1 - n) + 1)
//                   k <  0: f(n) = (1 - k) n / (1 - k n)
//                 plain = min + (max - min) f(n, k); normalised = f(x, -k) with
//                 x = (plain - min) / (max - min), 0 when min == max.
//                 Computed in single precision. Skew 1: normalised 0.5 is one
//                 third of the range; skew -1: two thirds.
//   A non-finite value (NaN, infinity) given to any setter is ignored: the
//   parameter keeps what it had and nobody is told.
//
// Threads: values, range, default, skew and flags are atomic and may be read
// and written from any thread. The texts (key, names, unit, display type) are
// written only while the plug-in sets its parameters up.
//
// Listeners: a notification pass calls every listener registered when the
// pass starts, the last registered first, synchronously on the thread that
// changed the value, without holding any lock while a listener runs. A
// listener removed before the pass reaches it is not called; a listener may
// remove itself (or others) during its call. removeListener returns only when
// no other thread is still inside a call of that listener, so its owner may
// delete it afterwards; do not remove a listener while holding a lock that
// its parameterChanged takes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/String.h"
#include "plugin_framework/PluginInterfaces.h"
#include "plugin_framework/PluginParameter.h"

namespace Framework {

// Optional text makers. Each receives a zeroed buffer of kParameterTextSize
// bytes and must keep within it (terminator included).
using ValueFormatter = void (*)(float value, char* text, int32_t withUnit);
using ParameterFormatter = void (*)(IPluginParameter* parameter, float value, char* text, int32_t withUnit,
                                    uintptr_t userData);

// The number at the start of text as the runtime's decimal reading takes it
// (leading blanks, sign, exponent, "inf", "nan"), whatever the process
// locale; what follows is ignored. False, v untouched, when the text does
// not start with a number.
bool ReadLeadingNumber(const char* text, double& v);

// The skew curve f(n, k) above, in single precision; exposed for tests and
// for controls that draw the curve.
float SkewCurve(float n, float k);

// The listener list of one parameter; see the banner for its guarantees.
class ParameterListenerList {
 public:
  ParameterListenerList() = default;
  ParameterListenerList(const ParameterListenerList&) = delete;
  ParameterListenerList& operator=(const ParameterListenerList&) = delete;

  // Appends unless the listener is already listed; false when it was.
  bool add(ParameterChangeListener* listener);
  void remove(ParameterChangeListener* listener);
  bool contains(ParameterChangeListener* listener);
  int32_t size();
  // One pass over the listeners registered now, last first, skipping sender.
  void notify(IPluginParameter* parameter, ParameterChangeListener* sender);

 private:
  struct Entry {
    ParameterChangeListener* listener;
    bool removed;
    int32_t busy;  // calls of this entry running now, on any thread
  };
  void compactLocked();

  std::mutex mutex_;
  std::condition_variable idle_;
  std::vector<Entry> entries_;
  int32_t activePasses_ = 0;
};

class ParameterProperty : public IPluginParameter {
 public:
  ParameterProperty();
  ~ParameterProperty() override;
  ParameterProperty(const ParameterProperty&) = delete;
  ParameterProperty& operator=(const ParameterProperty&) = delete;

  Core::IString* getKeyString() override;
  Core::IString* getNameString() override;
  Core::IString* getUnitString() override;
  double getNormalized() override;
  void setNormalized(double value, int32_t source) override;
  void valueToString(double plain, Core::IString& text) override;
  void setValueFromString(Core::IString& text) override;
  double plainToNormalized(double plain) override;
  double normalizedToPlain(double normalized) override;
  int32_t getFlags() override;
  float getDefaultNormalizedFloat() override;
  void valueToDisplayString(double plain, Core::IString& text, int32_t unused) override;
  void setName(const char* text) override;
  const char* getName() override;
  void copyName(char* text) override;
  void setShortName(const char* text) override;
  const char* getShortName() override;
  void copyShortName(char* text) override;
  void setKey(const char* text) override;
  const char* getKey() override;
  const char* getUnit() override;
  void copyUnit(char* text) override;
  void setDisplayType(int32_t type) override;
  int32_t getDisplayType() override;
  float getMin() override;
  float getMax() override;
  void setMin(float min) override;
  void setMax(float max) override;
  void addListener(ParameterChangeListener* listener, bool notifyNow) override;
  void removeListener(ParameterChangeListener* listener) override;
  void setNormalizedFrom(ParameterChangeListener* sender, float normalized) override;
  void setNormalizedValue(float normalized) override;
  void setValueFromText(const char* text) override;
  void setPlainFrom(ParameterChangeListener* sender, float plain) override;
  void setPlain(float plain) override;
  void resetToDefault() override;
  void setDefault(float plain) override;
  double getDefaultNormalized() override;
  double getDefaultNormalizedAlias() override;
  float getDefault() override;
  void setSkew(float skew) override;
  float getSkew() override;
  int32_t getValueInt() override;
  bool getValueBool() override;
  float getValueNormalized() override;
  float getValue() override;
  void setHostVisible(bool visible) override;
  bool isHostVisible() override;
  void setup(const ParameterDefinition& definition) override;
  uintptr_t getUserData() override;
  void formatValue(float plain, char* text, int32_t flags) override;

  // A notification pass (nothing while notifyEnabled is clear).
  void notifyListeners(ParameterChangeListener* sender = nullptr);
  // The value clamped into the current range.
  float clampToRange(float plain);

  // Position among the host-visible parameters as the host sees it; -1 until
  // an adapter publishes the parameter.
  std::atomic<int32_t> hostIndex{-1};
  // The plug-in's own number; -1 until setup.
  int32_t id = -1;
  // Position in the property manager's host-visible list, -1 when hidden.
  int32_t visibleIndex = -1;
  ValueFormatter valueFormatter = nullptr;
  ParameterFormatter parameterFormatter = nullptr;
  Core::CStringBuffer<64> key;
  Core::CStringBuffer<128> name;
  Core::CStringBuffer<64> shortName;
  Core::CStringBuffer<64> unit;
  int32_t displayType = kDisplayPercent;
  std::atomic<float> min{0.0f};
  std::atomic<float> max{1.0f};
  std::atomic<float> defaultValue{0.0f};
  std::atomic<float> value{0.0f};
  std::atomic<float> skew{0.0f};
  ParameterListenerList listeners;
  std::atomic<bool> hostVisible{true};
  // A word handed to the parameter formatter; for display type 11 the
  // address of a text buffer of userTextSize bytes (0: no text is read or
  // written).
  uintptr_t userData = 0;
  uint32_t userTextSize = 0;
  // Listeners are called only while set; cleared around state loads.
  std::atomic<bool> notifyEnabled{true};

 private:
  void storePlain(float plain, ParameterChangeListener* sender);
  void setRangeEnd(std::atomic<float>& end, float newEnd);
  void formatByDisplayType(float v, char* text, size_t size, bool shortForm);
};

}  // namespace Framework
