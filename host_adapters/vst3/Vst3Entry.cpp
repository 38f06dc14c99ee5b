// The module's VST 3 entry points. Only these (and the other protocols'
// entry points) leave the shared object; see host_adapters/exports.map.
//
// GetPluginFactory builds one factory per process and hands out references
// to it; the factory lives until the host releases the last one, and a
// later call builds it again with the same classes. ModuleEntry and
// ModuleExit bracket the host's use of the module and may nest; InitDll and
// ExitDll are the older names of the same bracket.

#include <cstring>

#include "host_adapters/vst3/Vst3Adapter.h"
#include "host_adapters/vst3/Vst3Registration.h"
#include "platform/vst3/Vst3Factory.h"
#include "platform/vst3/Vst3Strings.h"
#include "plugin_framework/ModuleEntry.h"

#define ZOV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Set while a factory exists; cleared by the factory's destructor.
ZovVst3::Factory* gFactory = nullptr;

}  // namespace

namespace ZovVst3 {

Factory::~Factory() {
  if (gFactory == this) gFactory = nullptr;
}

Vst3::PClassInfo2 MakeClassInfo(const PluginDescription& d) {
  Vst3::PClassInfo2 info;
  std::memset(&info, 0, sizeof info);
  std::memcpy(info.cid, kClassIdPrefix, 12);
  info.cid[12] = static_cast<char>((d.code >> 24) & 0xFF);
  info.cid[13] = static_cast<char>((d.code >> 16) & 0xFF);
  info.cid[14] = static_cast<char>((d.code >> 8) & 0xFF);
  info.cid[15] = static_cast<char>(d.code & 0xFF);
  info.cardinality = Vst3::kManyInstances;
  Vst3::copyText8(Vst3::kAudioEffectClass, info.category, sizeof info.category);
  Vst3::copyText8(d.name, info.name, sizeof info.name);
  info.classFlags = 0;
  Vst3::copyText8(d.type == kPluginTypeInstrument ? "Instrument" : "Fx|Rizevoder", info.subCategories,
                  sizeof info.subCategories);
  Vst3::copyText8(d.vendor, info.vendor, sizeof info.vendor);
  Vst3::copyText8(d.versionText, info.version, sizeof info.version);
  Vst3::copyText8(kSdkVersion, info.sdkVersion, sizeof info.sdkVersion);
  return info;
}

Vst3::IPluginFactory* GetFactory() {
  if (gFactory != nullptr) {
    gFactory->addRef();
    return gFactory;
  }
  try {
    Vst3::PFactoryInfo info;
    std::memset(&info, 0, sizeof info);
    Vst3::copyText8(kFactoryVendor, info.vendor, sizeof info.vendor);
    Vst3::copyText8(kFactoryUrl, info.url, sizeof info.url);
    Vst3::copyText8(kFactoryEmail, info.email, sizeof info.email);
    info.flags = Vst3::kFactoryUnicode;
    auto* factory = new Factory(info);
    const PluginDescriptionList list = GetPluginDescription();
    for (int32_t k = 0; k < list.count && k < kMaxClasses; ++k) {
      const PluginDescription* d = list.get(k);
      if (d == nullptr) continue;
      factory->registerClass(MakeClassInfo(*d), &Vst3Adapter::create,
                             reinterpret_cast<void*>(static_cast<intptr_t>(k)));
    }
    gFactory = factory;
    return factory;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace ZovVst3

ZOV_EXPORT Vst3::IPluginFactory* GetPluginFactory() { return ZovVst3::GetFactory(); }

ZOV_EXPORT bool ModuleEntry(void* handle) { return Framework::ModuleEntryHook(handle); }
ZOV_EXPORT bool ModuleExit() { return Framework::ModuleExitHook(); }
ZOV_EXPORT bool InitDll() { return Framework::ModuleInitDll(); }
ZOV_EXPORT bool ExitDll() { return Framework::ModuleExitDll(); }
