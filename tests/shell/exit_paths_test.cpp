// Ways out of the process that bypass the orderly shut-down still end it:
// an exit() from anywhere (Xlib's default handler, a library) while the pixel
// workers or the sound thread wait, and a write to a pipe whose reader went
// away. Real processes: this test program runs again as the child, with a
// guard that tells a hang from a slow end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "graphics/graphics.h"
#include "platform/av/audio.h"
#include "platform/os/clock.h"
#include "platform/os/fs.h"
#include "platform/os/signals.h"
#include "shell/startup.h"
#include "sound/sound_internal.h"
#include "support/process_env.h"

namespace {

constexpr char kRoleVar[] = "TAVREN_TEST_ROLE";
constexpr char kExitWithWorkers[] = "exit-with-workers";
constexpr char kExitWithSound[] = "exit-with-sound";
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

// Runs this program again as the child of `role` (the test `childTest`):
// it ends within the guard, by its own exit() with the child's code.
void ExpectTheChildEnds(const char* role, const char* childTest) {
  pid_t pid = fx::SpawnWithEnv({Fs_ExePath(), std::string("--gtest_filter=") + childTest},
                               {std::string(kRoleVar) + "=" + role});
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

TEST(ExitPaths, AnExitWithThePixelWorkersWaitingEnds) {
  ExpectTheChildEnds(kExitWithWorkers, "ExitPathsChild.ExitsWithTheWorkersWaiting");
}

// The child: the sound thread runs on the null device and waits between its
// passes; exit() then runs the static destructors while it does.
TEST(ExitPathsChild, ExitsWithTheSoundThreadWaiting) {
  if (!RoleIs(kExitWithSound)) GTEST_SKIP() << "runs only as a child";
  if (Snd_InitWith(PlatAudioBackend::Null) != 1 || Snd_Start() != 0) _exit(2);
  Clock_SleepMs(100);  // a few passes: the thread is in its wait most of the time
  if (g_ThreadStates.soundThreadState != kThreadRunning) _exit(3);
  std::exit(kChildCode);
}

TEST(ExitPaths, AnExitWithTheSoundThreadWaitingEnds) {
  ExpectTheChildEnds(kExitWithSound, "ExitPathsChild.ExitsWithTheSoundThreadWaiting");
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
