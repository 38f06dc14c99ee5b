#include "platform/ModuleHold.h"

#include <dlfcn.h>

namespace Platform {
namespace {

// Its destructor, code of this module, is what the C library waits for
// before it unloads the module (see the header).
struct ThreadExitHold {
  bool armed = false;
  ~ThreadExitHold() { armed = false; }
};

thread_local ThreadExitHold tExitHold;

}  // namespace

void* TakeModuleReference() {
  Dl_info info = {};
  if (dladdr(reinterpret_cast<void*>(&TakeModuleReference), &info) == 0 || !info.dli_fname || !*info.dli_fname)
    return nullptr;
  // RTLD_NOLOAD: only a module that is loaded already is referenced; the
  // file of a program is not a loaded module and gives null.
  return dlopen(info.dli_fname, RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
}

void DropModuleReference(void* reference) {
  if (reference) dlclose(reference);
}

void HoldModuleUntilThreadEnds(void* reference) {
  tExitHold.armed = true;  // the first use registers the destructor
  DropModuleReference(reference);
}

}  // namespace Platform
