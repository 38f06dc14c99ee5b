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

// A child the caller polls (on its GUI thread's idle tick, say) instead of
// waiting for it: its end and, when asked for, its standard output (at
// most 64 KiB kept). Nothing here blocks.
//
// Ownership: a child still running when the object goes (or is started
// again) is stopped with SIGTERM unless it was released; either way it is
// handed to the reaper. One owner thread.
class PolledChild {
 public:
  PolledChild() = default;
  ~PolledChild() { end(); }
  PolledChild(const PolledChild&) = delete;
  PolledChild& operator=(const PolledChild&) = delete;

  // False when the program cannot be started.
  bool start(const std::vector<std::string>& argv, bool captureOutput);
  // True once the child has ended (and after a failed start); exitCode()
  // and output() are final then.
  bool poll();
  bool running() const { return pid_ > 0; }
  pid_t processId() const { return pid_; }
  // The exit status, -1 when it did not exit normally or never ran.
  int exitCode() const { return exitCode_; }
  const std::string& output() const { return output_; }
  // Stops a running child (SIGTERM) and hands it to the reaper.
  void end();
  // Lets a running child go on by itself; the reaper collects it.
  void release();

 private:
  void closeOutput();
  pid_t pid_ = -1;
  int outputFd_ = -1;
  int exitCode_ = -1;
  std::string output_;
};

// True when an executable of that name is found in PATH.
bool ProgramInPath(const char* name);

// Splits a command line into words the way Windows command lines are split:
// blanks separate words, double quotes group, backslashes before a quote
// escape it. No other character has a meaning.
std::vector<std::string> SplitCommandLine(const char* commandLine);

}  // namespace Platform
