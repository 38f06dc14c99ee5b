// Module start-up: the module handle for the GUI toolkit and the VST 3
// module entry.
//
// A static initialiser of this unit finds the library's own handle with
// dladdr (the load address of this shared object, the counterpart of a
// Windows module handle) and its file path, and runs DllEntryHook with
// "process attach". The exported VST 3 entry points (InitDll, ExitDll,
// ModuleEntry, ModuleExit) are defined by the VST 3 adapter as thin wrappers
// over the functions below.
#pragma once

#include <cstdint>

// The library's module handle (its load address); read by InitDll.
extern void* gModuleHandle;
// The GUI toolkit's module handle, through which it finds its resources.
extern void* gGuiModuleHandle;

inline constexpr int32_t kDllProcessDetach = 0;
inline constexpr int32_t kDllProcessAttach = 1;
inline constexpr int32_t kDllThreadAttach = 2;
inline constexpr int32_t kDllThreadDetach = 3;

// For kDllProcessAttach only: keeps the handle in both places. Always true.
bool DllEntryHook(void* module, int32_t reason, void* reserved);

namespace Framework {

// The path of the shared object as the loader reported it; empty when unknown.
const char* ModulePath();

// Bodies of the VST 3 module exports: InitDll hands the module handle to the
// toolkit again, ExitDll does nothing else; both answer true.
bool ModuleInitDll();
bool ModuleExitDll();
// Bodies of the Linux VST 3 module entry: ModuleEntry receives the host's
// handle of the shared object (dlopen) and runs InitDll on the first call;
// ModuleExit runs ExitDll on the last. Both answer true.
bool ModuleEntryHook(void* sharedLibraryHandle);
bool ModuleExitHook();

}  // namespace Framework
