/*
 * Picks the loader for a module path by its text alone, without looking at the file.
 */
#include "tools/host/HostedPlugin.h"

namespace ZovHost {

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::unique_ptr<HostedPlugin> openPlugin(const std::string& path, int classIndex, std::string& error) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // "Foo.vst3/Contents/x86_64-linux/Foo.so" ends in .so, but the ".vst3/" inside it selects VST 3.
  if (endsWith(p, ".vst3") || p.find(".vst3/") != std::string::npos) return openVst3Plugin(p, classIndex, error);
  return openVst2Plugin(p, error);
}

}  // namespace ZovHost
