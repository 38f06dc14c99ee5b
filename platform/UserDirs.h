#pragma once
// XDG user and base folders.
//   UserDir("DESKTOP"): XDG_DESKTOP_DIR from $XDG_CONFIG_HOME/user-dirs.dirs
//   when that folder exists, else $HOME/Desktop when it exists, else $HOME.
//   DataHome(): $XDG_DATA_HOME, default ~/.local/share.
//   CacheHome(): $XDG_CACHE_HOME, default ~/.cache.
// Results have no trailing slash; empty when no home folder is known.

#include <string>

namespace Platform {

std::string UserDir(const char* name);
std::string DataHome();
std::string CacheHome();

// The user name of the effective user id; empty when unknown.
std::string EffectiveUserName();
bool EffectiveUserIsRoot();

}  // namespace Platform
