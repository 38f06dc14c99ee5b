// One plug-in parameter as hosts, controls and the processor see it.
//
// A parameter holds a plain value inside its range (min..max, which may be
// inverted) and maps it to and from the normalised 0..1 value that hosts and
// controls speak through a skew curve (0 = linear). Framework::ParameterProperty
// is the only implementation.
//
// The 52 virtual operations are declared in their fixed slot order (the
// destructor is slot 12); do not reorder them.
//
// Threads: every operation may be called from any thread (host, GUI, audio).
// Values are atomic; listeners run synchronously on the thread that changed
// the value, the last registered first.
#pragma once

#include <strings.h>

#include <cstdint>
#include <string>

namespace Core {
class IString;
}

namespace Framework {

class ParameterChangeListener;
class IPluginParameter;

// Bytes a caller of IPluginParameter::formatValue provides; every text the
// parameter writes (name prefix, value, unit and the terminator) fits it.
inline constexpr int kParameterTextSize = 256;

// Flags of IPluginParameter::formatValue.
inline constexpr int32_t kFormatWithUnit = 1;  // append the unit text, no space
inline constexpr int32_t kFormatWithName = 2;  // start with the name and ": "
inline constexpr int32_t kFormatShort = 4;     // short number formats

// Bit of IPluginParameter::getFlags.
inline constexpr int32_t kParameterFlagHostVisible = 2;

// True for the key of a plug-in's own bypass parameter: "Bypass" or
// "kBypass" in any case. The VST 3 and AAX adapters hand that parameter to
// the host as its bypass switch.
inline bool IsBypassKey(const char* key) {
  return key && (strcasecmp(key, "kBypass") == 0 || strcasecmp(key, "Bypass") == 0);
}

// Sources of IPluginParameter::setNormalized (not acted upon).
inline constexpr int32_t kSourceHost = 2;
inline constexpr int32_t kSourceControl = 4;

// Display types: the value text, the reading of typed text and the unit.
enum DisplayType : int32_t {
  kDisplayMilliseconds = 0,  // plain number, "ms"
  kDisplayPercent = 1,       // percent of the range end, "%"
  kDisplayPlainPercent = 2,  // plain number, "%"
  kDisplayDecibel = 3,       // decibels of a linear gain, "dB"
  kDisplayPlainDecibel = 4,  // plain number, "dB"
  kDisplayHertz = 5,         // plain number, "Hz"
  kDisplayBipolar = 6,       // bipolar percent
  kDisplayPan = 7,           // pan position
  kDisplaySwitch = 8,        // On / Off
  kDisplaySemitones = 9,     // semitones and cents
  kDisplayPlain = 10,        // plain number
  kDisplayFixedText = 11,    // text held at the address in userData
  kDisplayNote = 12,         // note name with octave
  kDisplayInteger = 13,      // integer
  kDisplayRatio = 14,        // ratio
};

// The record from which a parameter is set up (one row of a plug-in's table).
struct ParameterDefinition {
  std::string key;        // identifier in the state chunk, at most 63 characters kept
  std::string name;       // at most 127 characters kept
  std::string shortName;  // at most 63 characters kept
  float min = 0.0f;
  float max = 1.0f;
  float initialValue = 0.0f;
  float defaultValue = 0.0f;
  bool hostVisible = true;
  float skew = 0.0f;
  int32_t displayType = kDisplayPercent;
  int32_t id = 0;
};

class IPluginParameter {
 public:
  virtual Core::IString* getKeyString() = 0;                                                 // 0
  virtual Core::IString* getNameString() = 0;                                                // 1
  virtual Core::IString* getUnitString() = 0;                                                // 2
  virtual double getNormalized() = 0;                                                        // 3
  virtual void setNormalized(double value, int32_t source) = 0;                              // 4
  virtual void valueToString(double plain, Core::IString& text) = 0;                         // 5
  virtual void setValueFromString(Core::IString& text) = 0;                                  // 6
  virtual double plainToNormalized(double plain) = 0;                                        // 7
  virtual double normalizedToPlain(double normalized) = 0;                                   // 8
  virtual int32_t getFlags() = 0;                                                            // 9
  virtual float getDefaultNormalizedFloat() = 0;                                             // 10
  virtual void valueToDisplayString(double plain, Core::IString& text, int32_t unused) = 0;  // 11
  virtual ~IPluginParameter() {}                                                             // 12
  virtual void setName(const char* text) = 0;                                                // 13
  virtual const char* getName() = 0;                                                         // 14
  virtual void copyName(char* text /* 128 bytes */) = 0;                                     // 15
  virtual void setShortName(const char* text) = 0;                                           // 16
  virtual const char* getShortName() = 0;                                                    // 17
  virtual void copyShortName(char* text /* 64 bytes */) = 0;                                 // 18
  virtual void setKey(const char* text) = 0;                                                 // 19
  virtual const char* getKey() = 0;                                                          // 20
  virtual const char* getUnit() = 0;                                                         // 21
  virtual void copyUnit(char* text /* 64 bytes */) = 0;                                      // 22
  virtual void setDisplayType(int32_t type) = 0;                                             // 23
  virtual int32_t getDisplayType() = 0;                                                      // 24
  virtual float getMin() = 0;                                                                // 25
  virtual float getMax() = 0;                                                                // 26
  virtual void setMin(float min) = 0;                                                        // 27
  virtual void setMax(float max) = 0;                                                        // 28
  virtual void addListener(ParameterChangeListener* listener, bool notifyNow) = 0;           // 29
  virtual void removeListener(ParameterChangeListener* listener) = 0;                        // 30
  virtual void setNormalizedFrom(ParameterChangeListener* sender, float normalized) = 0;     // 31
  virtual void setNormalizedValue(float normalized) = 0;                                     // 32
  virtual void setValueFromText(const char* text) = 0;                                       // 33
  virtual void setPlainFrom(ParameterChangeListener* sender, float plain) = 0;               // 34
  virtual void setPlain(float plain) = 0;                                                    // 35
  virtual void resetToDefault() = 0;                                                         // 36
  virtual void setDefault(float plain) = 0;                                                  // 37
  virtual double getDefaultNormalized() = 0;                                                 // 38
  virtual double getDefaultNormalizedAlias() = 0;                                            // 39
  virtual float getDefault() = 0;                                                            // 40
  virtual void setSkew(float skew) = 0;                                                      // 41
  virtual float getSkew() = 0;                                                               // 42
  virtual int32_t getValueInt() = 0;                                                         // 43
  virtual bool getValueBool() = 0;                                                           // 44
  virtual float getValueNormalized() = 0;                                                    // 45
  virtual float getValue() = 0;                                                              // 46
  virtual void setHostVisible(bool visible) = 0;                                             // 47
  virtual bool isHostVisible() = 0;                                                          // 48
  virtual void setup(const ParameterDefinition& definition) = 0;                             // 49
  virtual uintptr_t getUserData() = 0;                                                       // 50
  // Writes the text of a plain value; text holds kParameterTextSize bytes.
  virtual void formatValue(float plain, char* text, int32_t flags) = 0;  // 51
};

}  // namespace Framework
