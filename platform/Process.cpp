/*
 * Starts programs through one helper, Spawn, and collects their exit status in one of three ways.
 * RunAndWait blocks and drains the child's output pipe before or while it waits. PolledChild keeps
 * the pid and the pipe between calls, and its poll has to be called repeatedly to empty the pipe
 * and notice the end. A child that nobody will wait for goes to the reaper thread. A pid belongs
 * to one collector at a time, because the system may reuse the number once it has been waited for.
 */
#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/ModalWait.h"

extern char** environ;

namespace Platform {
namespace {

// Checked before a chunk is appended, so the text can overshoot and is trimmed after the child has
// ended: 65535 bytes plus a read of 4096 gives 69631, cut to 65536.
constexpr size_t kMaxOutput = 64 * 1024;

// Collects children that nobody waits for. One thread, started when a child
// is handed over and ending when none is left; joined before the next one
// starts and when the library unloads.
class Reaper {
 public:
  ~Reaper() {
    std::unique_lock<std::mutex> l(mutex_);
    stopping_ = true;
    wake_.notify_all();
    // The loop needs the mutex to see stopping_, so joining with it held would deadlock.
    l.unlock();
    if (thread_.joinable()) thread_.join();
  }

  void add(pid_t pid) {
    std::lock_guard<std::mutex> l(mutex_);
    children_.push_back(pid);
    // A running loop finds the new pid on its next pass, about 100 ms later at most, so it is not
    // woken.
    if (running_ || stopping_) return;
    if (thread_.joinable()) thread_.join();  // the last one has left its loop
    try {
      // The new thread blocks on the mutex until add returns, so running_ is set before the loop
      // can clear it.
      thread_ = std::thread(&Reaper::loop, this);
      running_ = true;
    } catch (...) {
      // No thread: the child stays a zombie until the next hand-over.
    }
  }

 private:
  void loop() {
    std::unique_lock<std::mutex> l(mutex_);
    while (!stopping_) {
      for (size_t i = 0; i < children_.size();) {
        // ECHILD means the child was already collected elsewhere; its pid is dropped too, or the
        // loop would never run out of children.
        const pid_t r = waitpid(children_[i], nullptr, WNOHANG);
        if (r == children_[i] || (r < 0 && errno == ECHILD)) {
          // The last pid fills the gap and i stays put, so the moved one is still checked in this
          // pass.
          children_[i] = children_.back();
          children_.pop_back();
        } else {
          ++i;
        }
      }
      if (children_.empty()) break;
      wake_.wait_for(l, std::chrono::milliseconds(100));
    }
    // Cleared with the mutex held: an add that sees false knows this loop will not look at the
    // list again and that a new thread is needed.
    running_ = false;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<pid_t> children_;
  std::thread thread_;
  bool running_ = false;
  bool stopping_ = false;
};

Reaper& TheReaper() {
  static Reaper reaper;
  return reaper;
}

// Returns the pid, or -1 on failure. A negative stdoutFd leaves the child with the standard output
// it inherits.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  // Actions run in the order they were added, so the pipe must be copied to 1 before everything
  // from 3 up is closed. The copy does not carry the close-on-exec flag and survives the exec.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  // Ignored signals and the signal mask outlive an exec: a host that ignores SIGPIPE would
  // otherwise pass that on to the child.
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

int WaitChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads what is there; false once the pipe is at its end or broken.
bool ReadAvailable(int fd, std::string& output) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n > 0) {
      // Past the cap the data is still read and dropped; otherwise the child would block on a full
      // pipe and never end.
      if (output.size() < kMaxOutput) output.append(buffer, size_t(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // An empty pipe with a writer left gives EAGAIN, hence true; a read of 0 bytes or another
    // error gives false. The descriptor must be non-blocking, or the read would hang here.
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// The wait of a thread whose windows must stay alive: the child's output and
// its end are polled in short steps, and the thread's modal service runs
// between them.
int WaitChildServiced(pid_t pid, int outputFd, std::string& output) {
  if (outputFd >= 0) fcntl(outputFd, F_SETFL, fcntl(outputFd, F_GETFL) | O_NONBLOCK);
  bool open = outputFd >= 0;
  for (;;) {
    if (open) {
      pollfd p{outputFd, POLLIN, 0};
      // This poll is also the pause between two service calls. A pipe at its end is ready at once
      // every time, so open turns false and the plain timed poll takes over; otherwise the loop
      // would spin.
      if (poll(&p, 1, kModalServiceIntervalMs) > 0) open = ReadAvailable(outputFd, output);
    } else {
      poll(nullptr, 0, kModalServiceIntervalMs);
    }
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      // What the child wrote before it ended; a grandchild that keeps the
      // pipe open cannot hold us here.
      if (open) ReadAvailable(outputFd, output);
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (r < 0 && errno != EINTR) return -1;
    ServiceModalWait();
  }
}

}  // namespace

pid_t SpawnDetached(const std::vector<std::string>& argv) {
  const pid_t pid = Spawn(argv, -1);
  if (pid > 0) TheReaper().add(pid);
  return pid;
}

pid_t SpawnChild(const std::vector<std::string>& argv) { return Spawn(argv, -1); }

bool PollChild(pid_t pid, int& exitCode) {
  exitCode = -1;
  // To waitpid, 0 and -1 mean any child of the group and any child at all, so such a pid counts as
  // ended.
  if (pid <= 0) return true;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid, &status, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  if (r == pid && WIFEXITED(status)) exitCode = WEXITSTATUS(status);
  return true;  // ended, or not our child (nothing left to wait for)
}

void EndChild(pid_t pid) {
  // kill with 0 or -1 would signal our whole process group or every process we may signal.
  if (pid <= 0) return;
  // Not yet reaped, so the id still names our child and no other process.
  kill(pid, SIGTERM);
  TheReaper().add(pid);
}

bool PolledChild::start(const std::vector<std::string>& argv, bool captureOutput) {
  // Stops a child from an earlier start and closes its pipe before both members are overwritten.
  end();
  exitCode_ = -1;
  output_.clear();
  int pipeFds[2] = {-1, -1};
  if (captureOutput && pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  pid_ = Spawn(argv, pipeFds[1]);
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  outputFd_ = pipeFds[0];
  if (pid_ <= 0) {
    pid_ = -1;
    closeOutput();
    return false;
  }
  return true;
}

bool PolledChild::poll() {
  if (pid_ <= 0) return true;
  if (outputFd_ >= 0 && !ReadAvailable(outputFd_, output_)) closeOutput();
  if (!PollChild(pid_, exitCode_)) return false;
  // What the child wrote before it ended; a grandchild that keeps the pipe
  // open cannot hold us.
  if (outputFd_ >= 0) ReadAvailable(outputFd_, output_);
  closeOutput();
  if (output_.size() > kMaxOutput) output_.resize(kMaxOutput);
  // Later calls return true at once and do not wait for a number that may by then name another
  // process.
  pid_ = -1;
  return true;
}

void PolledChild::end() {
  closeOutput();
  if (pid_ <= 0) return;
  EndChild(pid_);
  pid_ = -1;
}

void PolledChild::release() {
  closeOutput();
  if (pid_ <= 0) return;
  TheReaper().add(pid_);
  pid_ = -1;
}

void PolledChild::closeOutput() {
  if (outputFd_ >= 0) close(outputFd_);
  outputFd_ = -1;
}

ProcessResult RunAndWait(const std::vector<std::string>& argv, bool captureOutput) {
  ProcessResult result;
  int pipeFds[2] = {-1, -1};
  if (captureOutput && pipe2(pipeFds, O_CLOEXEC) != 0) return result;
  const pid_t pid = Spawn(argv, pipeFds[1]);
  // While our own write end is open, the read loop below can never see the end of the pipe.
  if (pipeFds[1] >= 0) close(pipeFds[1]);
  if (pid <= 0) {
    if (pipeFds[0] >= 0) close(pipeFds[0]);
    return result;
  }
  result.started = true;
  if (HasModalWaitService()) {
    result.exitCode = WaitChildServiced(pid, pipeFds[0], result.output);
    if (pipeFds[0] >= 0) close(pipeFds[0]);
    if (result.output.size() > kMaxOutput) result.output.resize(kMaxOutput);
    return result;
  }
  // Read to the end before waiting: a child with more output than the pipe holds would otherwise
  // wait for us while we wait for it.
  if (pipeFds[0] >= 0) {
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(pipeFds[0], buffer, sizeof(buffer));
      if (n > 0) {
        if (result.output.size() < kMaxOutput) result.output.append(buffer, size_t(n));
      } else if (!(n < 0 && errno == EINTR)) {
        break;
      }
    }
    close(pipeFds[0]);
    if (result.output.size() > kMaxOutput) result.output.resize(kMaxOutput);
  }
  result.exitCode = WaitChild(pid);
  return result;
}

bool ProgramInPath(const char* name) {
  if (!name || !*name) return false;
  if (std::string(name).find('/') != std::string::npos) return access(name, X_OK) == 0;
  const char* path = std::getenv("PATH");
  const std::string list = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // The <= lets a trailing colon yield one last empty element. An empty element means the current
  // directory: "/usr/bin::/bin" tries /usr/bin, then ".", then /bin.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    std::string candidate = end > start ? list.substr(start, end - start) : std::string(".");
    candidate.push_back('/');
    candidate.append(name);
    struct stat st {};
    // Folders usually have execute permission too, so the file type is checked as well.
    if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

std::vector<std::string> SplitCommandLine(const char* commandLine) {
  std::vector<std::string> words;
  if (!commandLine) return words;
  const std::string s(commandLine);
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) break;
    std::string word;
    // Quotes alone still make a word, so "" gives an empty one. An unclosed quote runs to the end
    // of the line.
    bool quoted = false;
    for (; i < s.size() && (quoted || (s[i] != ' ' && s[i] != '\t')); ++i) {
      if (s[i] == '\\') {
        size_t n = 0;
        while (i + n < s.size() && s[i + n] == '\\') ++n;
        if (i + n < s.size() && s[i + n] == '"') {
          word.append(n / 2, '\\');
          if (n % 2)
            word.push_back('"');
          else
            quoted = !quoted;
          // Leaves i on the quote, which the loop's own ++i then passes; the other branch stops on
          // the last backslash for the same reason.
          i += n;
        } else {
          word.append(n, '\\');
          i += n - 1;
        }
      } else if (s[i] == '"') {
        quoted = !quoted;
      } else {
        word.push_back(s[i]);
      }
    }
    words.push_back(word);
  }
  return words;
}

}  // namespace Platform
