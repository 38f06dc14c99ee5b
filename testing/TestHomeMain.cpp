// zov-test-home PROGRAM [ARGUMENT...]: runs a program the tests start
// directly (not a test program with our main) in a home of its own
// (testing/IsolatedHome.h), removed when it ends. The exit status is the
// program's; a program ended by a signal gives 128 + the signal.
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "testing/IsolatedHome.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zov-test-home PROGRAM [ARGUMENT...]\n");
    return 2;
  }
  const ZovTest::IsolatedHome home;
  const pid_t child = fork();
  if (child < 0) {
    std::perror("zov-test-home: fork");
    return 2;
  }
  if (child == 0) {
    execvp(argv[1], argv + 1);
    std::perror("zov-test-home: exec");
    _exit(127);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return 2;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 2;
}
