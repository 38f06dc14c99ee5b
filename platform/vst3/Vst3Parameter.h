#pragma once
// Parameters as a VST 3 edit controller publishes them: an information
// record and a normalised value, with the conversions the host asks for.
//
// Threads: the value is written by the audio thread (process) and by the
// controller thread, so it is one atomic double. The container itself is
// only changed while the component is initialised or terminated; lookups
// by id never allocate.

#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/vst3/Vst3Interfaces.h"

namespace Vst3 {

class Parameter {
 public:
  explicit Parameter(const ParameterInfo& info);
  // Builds the information record from UTF-8 texts.
  Parameter(ParamID id, const char* title, const char* units, int32_t stepCount, ParamValue defaultNormalized,
            int32_t flags, int32_t unitId = kRootUnitId);
  virtual ~Parameter();

  const ParameterInfo& getInfo() const { return info_; }
  ParameterInfo& getInfo() { return info_; }

  // Stores the value, clamped to 0..1; false when it did not change.
  virtual bool setNormalized(ParamValue value);
  virtual ParamValue getNormalized() const;
  // Texts are written into a host buffer of 128 UTF-16 units.
  virtual void toString(ParamValue valueNormalized, char16_t* string) const;
  virtual bool fromString(const char16_t* string, ParamValue& valueNormalized) const;
  virtual ParamValue toPlain(ParamValue valueNormalized) const;
  virtual ParamValue toNormalized(ParamValue plainValue) const;

 protected:
  ParameterInfo info_;
  std::atomic<double> valueNormalized_{0.0};
};

// A parameter with a fixed list of texts; its plain value is the entry's
// index and its step count the number of entries minus one.
class StringListParameter : public Parameter {
 public:
  StringListParameter(ParamID id, const char* title, int32_t flags, int32_t unitId = kRootUnitId);
  void appendString(const char* text);

  void toString(ParamValue valueNormalized, char16_t* string) const override;
  bool fromString(const char16_t* string, ParamValue& valueNormalized) const override;
  ParamValue toPlain(ParamValue valueNormalized) const override;
  ParamValue toNormalized(ParamValue plainValue) const override;

 private:
  std::vector<std::u16string> strings_;
};

class ParameterContainer {
 public:
  // Takes ownership; refuses (and deletes) a parameter whose id is taken.
  Parameter* addParameter(std::unique_ptr<Parameter> parameter);
  Parameter* getParameter(ParamID id) const;
  Parameter* getParameterByIndex(int32_t index) const;
  int32_t getParameterCount() const { return static_cast<int32_t>(parameters_.size()); }
  void removeAll();

 private:
  std::vector<std::unique_ptr<Parameter>> parameters_;
  std::unordered_map<ParamID, size_t> index_;
};

}  // namespace Vst3
