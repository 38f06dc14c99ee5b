// The other names of the VST 2 entry point: `main` (older Ardour looks only
// for it) and `MAIN` (some old hosts). A C++ program may not declare a
// `main` of this type, so the alias gets its symbol name from an assembler
// label. Kept apart from VSTPluginMain so a test program, which has its own
// main, can link the adapter without this unit.

#include "platform/vst2/Vst2Abi.h"

extern "C" Vst2::AEffect* VSTPluginMain(Vst2::HostCallback host);

extern "C" __attribute__((visibility("default"))) Vst2::AEffect* vst2MainAlias(Vst2::HostCallback host) __asm__("main");

Vst2::AEffect* vst2MainAlias(Vst2::HostCallback host) { return VSTPluginMain(host); }

extern "C" __attribute__((visibility("default"))) Vst2::AEffect* MAIN(Vst2::HostCallback host) {
  return VSTPluginMain(host);
}
