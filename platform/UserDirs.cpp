/*
 * Finds per-user folders by trying the environment or the user-dirs.dirs file first and a folder
 * under home second. A folder for UserDir must exist to be accepted, while the data and cache
 * bases are returned without looking at the disk. An empty string means "not found" from one step
 * to the next, so callers should test for it before appending a path.
 */
#include "platform/UserDirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/SettingsStore.h"

namespace Platform {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string BaseDir(const char* variable, const char* fallback) {
  const char* v = std::getenv(variable);
  // A relative value is treated as if the variable were unset.
  if (v && v[0] == '/') return v;
  const std::string home = HomeFolder();
  return home.empty() ? std::string() : home + "/" + fallback;
}

// One line of user-dirs.dirs: XDG_<NAME>_DIR="$HOME/..." or "/...".
std::string ConfiguredUserDir(const std::string& key, const std::string& home) {
  std::ifstream in(ConfigHome() + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    // Including the '=' stops a longer key with the same beginning from matching.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    std::string unescaped;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size()) ++i;
      unescaped.push_back(value[i]);
    }
    if (unescaped.compare(0, 6, "$HOME/") == 0 || unescaped == "$HOME") {
      if (home.empty()) return std::string();
      // Dropping five characters keeps the slash: with home /home/u, $HOME/Music becomes
      // /home/u/Music.
      unescaped = home + unescaped.substr(5);
    }
    if (unescaped.empty() || unescaped[0] != '/') return std::string();
    while (unescaped.size() > 1 && unescaped.back() == '/') unescaped.pop_back();
    return unescaped;
  }
  return std::string();
}

}  // namespace

std::string UserDir(const char* name) {
  const std::string home = HomeFolder();
  const std::string configured = ConfiguredUserDir(std::string("XDG_") + name + "_DIR", home);
  if (IsFolder(configured)) return configured;
  if (home.empty()) return std::string();
  // DESKTOP becomes Desktop: the loop starts at 1 to keep the first capital.
  std::string fallback = name;
  if (!fallback.empty()) {
    for (size_t i = 1; i < fallback.size(); ++i)
      fallback[i] = char(std::tolower(static_cast<unsigned char>(fallback[i])));
  }
  if (IsFolder(home + "/" + fallback)) return home + "/" + fallback;
  return home;
}

std::string DataHome() { return BaseDir("XDG_DATA_HOME", ".local/share"); }
std::string CacheHome() { return BaseDir("XDG_CACHE_HOME", ".cache"); }

std::string EffectiveUserName() {
  passwd pw{};
  passwd* result = nullptr;
  char buffer[4096];
  // A missing entry also returns 0, but leaves result null. The name lives in buffer, so it is
  // copied out.
  if (getpwuid_r(geteuid(), &pw, buffer, sizeof(buffer), &result) == 0 && result && result->pw_name)
    return result->pw_name;
  return std::string();
}

bool EffectiveUserIsRoot() { return geteuid() == 0; }

}  // namespace Platform
