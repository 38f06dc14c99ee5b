#pragma once
// The ACF entry points of the AAX adapter linked into the program itself (a
// test or a benchmark).

#include "tools/aax_host/AaxHost.h"

namespace ZovTest {

inline AaxHost::EntryPoints InProcessEntries() {
  AaxHost::EntryPoints e;
  e.startup = &ACFStartup;
  e.shutdown = &ACFShutdown;
  e.registerPlugin = &ACFRegisterPlugin;
  e.registerComponent = &ACFRegisterComponent;
  e.getClassFactory = &ACFGetClassFactory;
  e.canUnloadNow = &ACFCanUnloadNow;
  e.getSDKVersion = &ACFGetSDKVersion;
  return e;
}

}  // namespace ZovTest
