#pragma once
// Starting other programs: posix_spawn with an argument vector, never a
// shell, so no text of ours is ever parsed as a command. The child's
// standard input is /dev/null, it inherits no descriptor beyond 0, 1 and 2,
// and it starts with default signal handling and an empty signal mask
// whatever the host had set.
//
// Every child is reaped: either the caller waits for it (RunAndWait), or it
// is handed to a process-wide reaper thread that collects it once it ends
// (SpawnDetached). The reaper waits only for the children it was given,
// never for the host's own.

#include <sys/types.h>

#include <string>
#include <vector>

namespace Platform {

// argv[0] is searched in PATH. -1 when the program cannot be started.
pid_t SpawnDetached(const std::vector<std::string>& argv);

struct ProcessResult {
  bool started = false;
  int exitCode = -1;   // -1 when the child did not exit normally
  std::string output;  // its standard output, at most 64 KiB kept
};
// Blocks until the program ends. On a thread with a modal wait service
// (ModalWait.h) the wait keeps calling it, so that thread's windows stay
// alive.
ProcessResult RunAndWait(const std::vector<std::string>& argv, bool captureOutput);

// A child that the caller reaps itself: PollChild until it has ended, or
// EndChild, which stops it (SIGTERM) and hands it to the reaper. -1 when the
// program cannot be started.
pid_t SpawnChild(const std::vector<std::string>& argv);
// True once the child has ended (and is reaped); exitCode is then its exit
// status, -1 when it did not exit normally. Never blocks.
bool PollChild(pid_t pid, int& exitCode);
void EndChild(pid_t pid);

// True when an executable of that name is found in PATH.
bool ProgramInPath(const char* name);

// Splits a command line into words the way Windows command lines are split:
// blanks separate words, double quotes group, backslashes before a quote
// escape it. No other character has a meaning.
std::vector<std::string> SplitCommandLine(const char* commandLine);

}  // namespace Platform
