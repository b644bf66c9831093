// Ways out of the process that bypass the orderly shut-down still end it:
// an exit() from anywhere (Xlib's default handler, a library) while the pixel
// workers, the sound thread or the frame thread wait, and a write to a pipe
// whose reader went away. Real processes: this test program runs again as
// the child, with a guard that tells a hang from a slow end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "graphics/graphics.h"
#include "platform/os/fs.h"
#include "platform/os/signals.h"
#include "shell/startup.h"
#include "support/process_env.h"

namespace {

constexpr char kRoleVar[] = "TAVREN_TEST_ROLE";
constexpr char kExitWithWorkers[] = "exit-with-workers";
// Tells a hang from a slow end on a loaded machine; no speed target.
constexpr int kHangGuardMs = 30000;
constexpr int kChildCode = 7;

bool RoleIs(const char* role) {
  const char* r = std::getenv(kRoleVar);
  return r && std::string(r) == role;
}

// The child: the pool's workers start and wait for work; exit() then runs
// the static destructors with them still waiting.
TEST(ExitPathsChild, ExitsWithTheWorkersWaiting) {
  if (!RoleIs(kExitWithWorkers)) GTEST_SKIP() << "runs only as a child";
  if (Gfx_StartWorkers(4) != 0) _exit(2);
  std::exit(kChildCode);
}

TEST(ExitPaths, AnExitWithThePixelWorkersWaitingEnds) {
  pid_t pid = fx::SpawnWithEnv({Fs_ExePath(), "--gtest_filter=ExitPathsChild.ExitsWithTheWorkersWaiting"},
                               {std::string(kRoleVar) + "=" + kExitWithWorkers});
  ASSERT_GT(pid, 0);
  int status = 0;
  bool ended = fx::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kHangGuardMs);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  ASSERT_TRUE(ended) << "still running " << kHangGuardMs / 1000 << " s after its exit()";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), kChildCode);
}

// Once the engine's signals are in place, a write to a pipe without a reader
// is an error the writer sees, not the end of the process.
TEST(ExitPaths, AWriteToAPipeWithoutReaderFailsInsteadOfKilling) {
  ASSERT_TRUE(PlatSignal_Install(nullptr));
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  errno = 0;
  ssize_t n = write(fds[1], "x", 1);
  int err = errno;
  close(fds[1]);
  PlatSignal_Reset();
  EXPECT_EQ(n, -1);
  EXPECT_EQ(err, EPIPE);
}

}  // namespace
