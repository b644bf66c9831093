/*
 * Forks a child that runs a test body, optionally under an address-space limit, with a timeout
 * that the parent enforces and backs up with a SIGALRM alarm in the child.
 */
#include "support/child_run.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "support/process_env.h"

namespace fx {

bool BuiltWithShadowMemory() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

int RunInChild(const std::function<int()>& body, uint64_t addressLimit, int timeoutMs) {
  // Flushing before the fork keeps buffered output from being written by both processes.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // Whole seconds are rounded up, with one extra: a `timeoutMs` of 2500 gives 3 s.
    alarm(unsigned(timeoutMs / 1000 + 1));  // the child never outlives the guard
    if (addressLimit && !BuiltWithShadowMemory()) {
      rlimit lim{addressLimit, addressLimit};
      // Exit code 254 reports that the limit could not be set.
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(254);
    }
    int r = body();
    std::fflush(nullptr);
    // An exit status holds only 8 bits. `_exit` skips the exit handlers inherited from the parent.
    _exit(r & 0xFF);
  }
  int status = 0;
  bool ended = WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
  if (!ended) {
    kill(pid, SIGKILL);
    // The killed child is reaped so it does not linger as a zombie.
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace fx
