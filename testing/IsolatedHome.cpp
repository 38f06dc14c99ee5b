/*
 * Builds a throwaway folder tree and points the environment's home and XDG variables into it. The
 * constructor makes the tree first and changes the environment last; the destructor deletes the
 * whole tree.
 */
#include "testing/IsolatedHome.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace ZovTest {

IsolatedHome::IsolatedHome() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zov-test-home-XXXXXX";
  // mkdtemp replaces the X's in place, so only afterwards does pattern hold the real folder name.
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("no temporary home folder for the tests");
    std::exit(2);
  }
  folder_ = pattern;
  const std::string home = folder_ + "/home";
  std::error_code ignored;
  std::filesystem::create_directories(home, ignored);
  std::filesystem::create_directories(folder_ + "/machine", ignored);
  // An X server reached with the user's cookie keeps that cookie.
  const char* realHome = std::getenv("HOME");
  // This has to read the old HOME before it is replaced below; an XAUTHORITY that is already set
  // wins.
  if (!std::getenv("XAUTHORITY") && realHome && realHome[0] == '/') {
    const std::string cookie = std::string(realHome) + "/.Xauthority";
    if (access(cookie.c_str(), R_OK) == 0) setenv("XAUTHORITY", cookie.c_str(), 1);
  }
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
  setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (folder_ + "/machine").c_str(), 1);
}

IsolatedHome::~IsolatedHome() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace ZovTest
