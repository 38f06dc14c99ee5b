// The module's VST 2 entry point. Hosts look up VSTPluginMain first and
// then main (Vst2EntryAliases.cpp).

#include "host_adapters/vst2/Vst2Adapter.h"
#include "plugin_framework/ModuleEntry.h"

namespace {

Vst2::AEffect* createEffect(Vst2::HostCallback host) {
  if (!host) return nullptr;
  // The module's start-up kept the library's handle for the GUI toolkit
  // before any host call; reading it here also keeps that start-up unit in a
  // module whose only protocol is VST 2.
  if (!gGuiModuleHandle) DllEntryHook(gModuleHandle, kDllProcessAttach, nullptr);
  // A host that does not answer the version query is no VST 2 host.
  if (host(nullptr, Vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) return nullptr;
  // No exception reaches the host: a plug-in that cannot be created (no
  // memory, a factory that throws or gives nothing) is reported as null.
  try {
    auto* adapter = new Framework::Vst2Adapter(host);
    if (!adapter->isUsable()) {
      delete adapter;
      return nullptr;
    }
    return adapter->getAeffect();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Vst2::AEffect* VSTPluginMain(Vst2::HostCallback host) {
  return createEffect(host);
}
