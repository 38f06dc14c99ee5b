#pragma once
// What the VST 3 factory registers: the factory information and one audio
// class per plug-in description (at most ten).

#include "platform/vst3/Vst3Factory.h"
#include "plugin_framework/PluginDescription.h"

namespace ZovVst3 {

inline constexpr const char* kFactoryVendor = "Virururad Audio / Rizevoder";
inline constexpr const char* kFactoryUrl = "https://rizevoder.example/zov-azido";
inline constexpr const char* kFactoryEmail = "support@rizevoder.example";
inline constexpr const char* kSdkVersion = "VST 3.1.0";
// Class ids: these 12 bytes, then the description's four-character code,
// most significant byte first.
inline constexpr char kClassIdPrefix[13] = "nrFqLBTZWRPR";
inline constexpr int32_t kMaxClasses = 10;

// The process's one factory.
class Factory : public Vst3::CPluginFactory {
 public:
  using CPluginFactory::CPluginFactory;
  ~Factory() override;
};

Vst3::PClassInfo2 MakeClassInfo(const PluginDescription& description);
// GetPluginFactory's body: the existing factory with one more reference, or
// a new one with its first reference. Null only when memory ran out.
Vst3::IPluginFactory* GetFactory();

}  // namespace ZovVst3
