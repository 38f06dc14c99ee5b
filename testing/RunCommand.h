#pragma once
// Runs a shell command line for a test and collects what it printed.
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace ZovTest {

struct CommandResult {
  int status = -1;  // exit status; -1 when it did not run or end normally
  std::string output;
};

// Runs `command` through the shell; with withStderr its error output is
// collected too, otherwise it is dropped.
inline CommandResult RunCommand(const std::string& command, bool withStderr = true) {
  CommandResult r;
  FILE* f = popen((command + (withStderr ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (f == nullptr) return r;
  char buf[512];
  while (fgets(buf, sizeof buf, f) != nullptr) r.output += buf;
  const int status = pclose(f);
  if (status != -1 && WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

inline std::string Quoted(const std::string& text) { return "'" + text + "'"; }

}  // namespace ZovTest
