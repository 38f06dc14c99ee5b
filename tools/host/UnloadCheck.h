#pragma once
// What releasing a plug-in leaves behind (zov-host --unload-check): the
// threads the module started that still run after the host has closed it,
// and whether the module stayed loaded while they ran.
//
// A thread of the module that runs on must keep the module loaded; one that
// runs while the module is gone would crash the host when it next executes.
// After the release the check lets the test resolver's hung lookups return
// (when the shim of tools/host/tests is preloaded), waits for the module's
// threads to end and then for the module to be unloaded.

#include <string>
#include <vector>

namespace ZovHost {

class UnloadCheck {
 public:
  // Before the module is opened: the host's own threads, and the shared
  // object that the module path names (a .vst3 bundle's or the .so itself).
  explicit UnloadCheck(const std::string& modulePath);

  // Name lookups of the preloaded test resolver that hang now; -1 without it.
  int hangingLookups() const;
  // After the release, which took releaseMs: prints what it found and
  // returns false when a thread of the module ran while the module was not
  // loaded, or the module stayed loaded after its threads had ended.
  bool finish(long releaseMs);

 private:
  std::vector<int> moduleThreads() const;
  bool moduleMapped() const;

  std::vector<int> hostThreads_;
  std::string moduleFile_;
};

}  // namespace ZovHost
