#include "tools/host/UnloadCheck.h"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace ZovHost {
namespace {

std::vector<int> ProcessThreads() {
  std::vector<int> ids;
  if (DIR* d = opendir("/proc/self/task")) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ids.push_back(std::atoi(e->d_name));
    closedir(d);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The shared object inside a bundle: Name.vst3/Contents/x86_64-linux/Name.so.
std::string SharedObjectOf(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path p(path);
  if (fs::is_directory(p)) {
    if (!p.has_filename()) p = p.parent_path();
    p = p / "Contents" / "x86_64-linux" / (p.stem().string() + ".so");
  }
  std::error_code e;
  const fs::path real = fs::canonical(p, e);
  return e ? p.string() : real.string();
}

template <class F>
F TestResolverCall(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

// A thread started and joined first: helper threads that a runtime brings up
// with the first thread start (the thread sanitizer's) belong to the host.
std::vector<int> HostThreads() {
  std::thread([] {}).join();
  return ProcessThreads();
}

UnloadCheck::UnloadCheck(const std::string& modulePath)
    : hostThreads_(HostThreads()), moduleFile_(SharedObjectOf(modulePath)) {}

int UnloadCheck::hangingLookups() const {
  auto hanging = TestResolverCall<int (*)()>("zov_test_hanging_lookups");
  return hanging ? hanging() : -1;
}

std::vector<int> UnloadCheck::moduleThreads() const {
  std::vector<int> extra;
  const std::vector<int> now = ProcessThreads();
  std::set_difference(now.begin(), now.end(), hostThreads_.begin(), hostThreads_.end(), std::back_inserter(extra));
  return extra;
}

bool UnloadCheck::moduleMapped() const {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    const size_t at = line.find(moduleFile_);
    if (at != std::string::npos && at > 0 && line[at - 1] == ' ' &&
        (at + moduleFile_.size() == line.size() || line.compare(at + moduleFile_.size(), 10, " (deleted)") == 0))
      return true;
  }
  return false;
}

bool UnloadCheck::finish(long releaseMs) {
  const size_t running = moduleThreads().size();
  const bool mapped = moduleMapped();
  std::printf("unload: released in %ld ms; %zu thread(s) of the module still running; module %s\n", releaseMs, running,
              mapped ? "still loaded" : "unloaded");
  bool ok = running == 0 || mapped;
  if (!ok) std::printf("unload: threads of the module run while it is unloaded\n");

  // The test resolver's hung lookups return now, into whatever code is
  // still there.
  if (auto release = TestResolverCall<void (*)()>("zov_test_release_lookups")) release();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!moduleThreads().empty() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const size_t left = moduleThreads().size();
  // A module kept by its threads is unloaded by the next dlclose of the
  // process once they have ended.
  if (moduleMapped())
    if (void* handle = dlopen(moduleFile_.c_str(), RTLD_LAZY | RTLD_NOLOAD)) dlclose(handle);
  const bool mappedAfter = moduleMapped();
  std::printf("unload: afterwards %zu thread(s) of the module running; module %s\n", left,
              mappedAfter ? "still loaded" : "unloaded");
  return ok && left == 0 && !mappedAfter;
}

}  // namespace ZovHost
