/*
 * Records where this shared object was loaded and counts the host's entries and exits. A static
 * initialiser fills the path and both handles at load time. Later the first entry sets the GUI
 * toolkit's handle again, and the exit that brings the count to 0 runs the exit body.
 */
#include "plugin_framework/ModuleEntry.h"

#include <dlfcn.h>

#include <atomic>
#include <cstring>

void* gModuleHandle = nullptr;
void* gGuiModuleHandle = nullptr;

namespace {

char gModulePath[4096] = {};
std::atomic<int> gModuleEntries{0};

// Runs while the library loads, before any host calls an export.
[[maybe_unused]] const bool gAttached = [] {
  Dl_info info = {};
  if (dladdr(reinterpret_cast<void*>(&DllEntryHook), &info) != 0) {
    if (info.dli_fname) std::strncpy(gModulePath, info.dli_fname, sizeof gModulePath - 1);
    DllEntryHook(info.dli_fbase, kDllProcessAttach, nullptr);
  }
  return true;
}();

}  // namespace

bool DllEntryHook(void* module, int32_t reason, void*) {
  if (reason == kDllProcessAttach) {
    gModuleHandle = module;
    gGuiModuleHandle = module;
  }
  return true;
}

namespace Framework {

const char* ModulePath() { return gModulePath; }

bool ModuleInitDll() {
  gGuiModuleHandle = gModuleHandle;
  return true;
}

bool ModuleExitDll() { return true; }

bool ModuleEntryHook(void*) {
  if (gModuleEntries.fetch_add(1) == 0) ModuleInitDll();
  return true;
}

bool ModuleExitHook() {
  int entries = gModuleEntries.load();
  // A failed exchange reloads entries and retries. The count cannot drop below 0, so a surplus
  // exit does nothing.
  while (entries > 0 && !gModuleEntries.compare_exchange_weak(entries, entries - 1)) {}
  if (entries == 1) ModuleExitDll();
  return true;
}

}  // namespace Framework
