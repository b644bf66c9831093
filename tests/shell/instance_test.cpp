// Single instance with two real processes: a second start of the same
// executable asks the running copy to the front and ends with 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>

#include "platform/display/events.h"
#include "platform/os/fs.h"
#include "platform/os/instance.h"
#include "shell/shell_internal.h"
#include "shell/startup.h"
#include "support/process_env.h"
#include "support/test_env.h"

namespace {

constexpr char kRoleVar[] = "TAVREN_TEST_ROLE";

// The exit code of a second copy that met the machine-wide start lock held
// by another program starting at that moment: it left without asking, and
// the parent tries again.
constexpr int kStartLockBusy = 44;

// Runs this test program again as the second copy; returns its exit code.
// With `errPath` its standard error goes to that file.
int RunSecondCopy(const char* test, const std::string& exe, const std::string& errPath = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!errPath.empty())
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = fx::SpawnWithEnv({exe, std::string("--gtest_filter=") + test},
                               {std::string(kRoleVar) + "=second"}, &actions);
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs second copies until one asks this process to the front: the start
// lock is machine-wide, and a copy that met it held by another test program
// at that moment ended without asking. Every copy that asked must end
// with 0.
bool SecondCopyAsksToTheFront(const char* test = "InstanceChild.SecondCopy",
                              const std::string& exe = Fs_ExePath()) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    const int code = RunSecondCopy(test, exe);
    if (code == kStartLockBusy) {
      usleep(50000);
      continue;
    }
    EXPECT_EQ(code, 0);
    for (int i = 0; i < 100; ++i) {
      if (Boot_PollFrontRequest()) return true;
      usleep(10000);
    }
  }
  return false;
}

// The body of the second copy: the real entry sequence, then its exit code.
TEST(InstanceChild, SecondCopy) {
  const char* role = std::getenv(kRoleVar);
  if (!role || std::string(role) != "second") GTEST_SKIP() << "runs only as a child";
  char* argv[] = {const_cast<char*>("tavren"), nullptr};
  // A second copy that wrongly went on would end with 42.
  int code = Boot_Run(1, argv);
  // Only the start lock ends it before its paths are known.
  _exit(code != 0 ? 43 : g_Process.modulePath.empty() ? kStartLockBusy : g_RunFlags.appRunning ? 42 : 0);
}

// The second copy of a loose-file game, run until the folder lock: it must
// stop there (the last start-up step it ran) with exit code 0. It ends with
// 44 when it ran no step at all (see kStartLockBusy).
std::string g_LastStep;
TEST(InstanceChild, SecondCopyInTheFolder) {
  const char* role = std::getenv(kRoleVar);
  if (!role || std::string(role) != "second") GTEST_SKIP() << "runs only as a child";
  g_StartupTraceHook = [](const char* step) { g_LastStep = step; };
  char* argv[] = {const_cast<char*>("tavren"), nullptr};
  int code = Boot_Run(1, argv);
  _exit(code != 0                 ? 43
        : g_LastStep.empty()        ? kStartLockBusy
        : g_LastStep == "folderlock" ? 0
                                    : 42);
}

// The running copy holds only the folder lock (it gave up the instance
// lock once it had it): the second copy takes the instance lock, stops at
// the folder lock, and its front request reaches the running copy.
// A folder of its own holding a hard link of this program, so that the
// other instance tests running beside a case never meet its locks; the
// paths are the link's.
class OwnFolder {
 public:
  explicit OwnFolder(const char* name)
      : folder_(std::string(TEST_BINARY_DIR) + "/" + name + "-" + std::to_string(getpid())),
        exe_(folder_ + "/test_shell") {
    std::filesystem::create_directories(folder_);
    placed_ = fx::PlaceProgram(Fs_ExePath(), exe_, &why_);
    if (placed_) Boot_InitPathsFrom(exe_);
  }
  ~OwnFolder() {
    Boot_ReleaseMutexes();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  bool placed() const { return placed_; }
  const std::string& why() const { return why_; }
  const std::string& exe() const { return exe_; }

 private:
  std::string folder_, exe_, why_;
  bool placed_ = false;
};

TEST(Instance, SecondCopyInTheFolderReachesTheRunningCopy) {
  OwnFolder own("instance-folder");
  ASSERT_TRUE(own.placed()) << own.why();
  ASSERT_EQ(Boot_TakeInstanceLock(), 1);
  ASSERT_TRUE(Boot_TakeFolderLock());
  EXPECT_FALSE(Boot_PollFrontRequest());
  EXPECT_TRUE(SecondCopyAsksToTheFront("InstanceChild.SecondCopyInTheFolder", own.exe()));
}

// The main loop sleeps on the locks' sockets: after the locks were given up
// and taken again (the new socket most likely under the old number, which
// the kernel dropped from the wait when it was closed), a second copy's
// request still ends the wait.
TEST(Instance, FrontRequestEndsTheWaitAfterTheLocksWereTakenAgain) {
  OwnFolder own("instance-wait");
  ASSERT_TRUE(own.placed()) << own.why();
  ASSERT_EQ(Boot_TakeInstanceLock(), 1);
  int handles[2];
  int n = Boot_FrontRequestHandles(handles);
  ASSERT_EQ(n, 1);
  const int before = handles[0];
  EXPECT_EQ(Plat_WaitEvents(0, std::span<const int>(handles, size_t(n))), 0u);
  Boot_ReleaseMutexes();
  ASSERT_EQ(Boot_TakeInstanceLock(), 1);
  n = Boot_FrontRequestHandles(handles);
  ASSERT_EQ(n, 1);
  if (handles[0] != before) std::fprintf(stderr, "note: the socket came back under another number\n");
  int code = kStartLockBusy;
  for (int attempt = 0; attempt < 20 && code == kStartLockBusy; ++attempt) {
    code = RunSecondCopy("InstanceChild.SecondCopy", own.exe());
    if (code == kStartLockBusy) usleep(50000);
  }
  ASSERT_EQ(code, 0);
  // Bounded: a socket the wait no longer watches shows as the full wait.
  EXPECT_NE(Plat_WaitEvents(10000, std::span<const int>(handles, size_t(n))), 0u)
      << "the front request did not end the wait";
  EXPECT_TRUE(Boot_PollFrontRequest());
  Plat_ResetEvents();
}

TEST(Instance, SecondCopyEndsAndFirstReceivesFrontRequest) {
  Boot_InitPaths();
  ASSERT_EQ(Boot_TakeInstanceLock(), 1);
  EXPECT_FALSE(Boot_PollFrontRequest());
  EXPECT_TRUE(SecondCopyAsksToTheFront());
  Boot_ReleaseMutexes();
}

// A copy started while another one holds the start lock ends with 0 before
// anything else, and says why on its standard error in one line.
TEST(Instance, StartDuringAnotherStartSaysSoOnStandardError) {
  // The lock is machine-wide: another test program may hold it for a moment.
  std::unique_ptr<InstanceLock> start;
  InstanceLock::Result r;
  for (int i = 0; i < 200 && !start; ++i) {
    start = InstanceLock::Acquire(kStartLockName, &r);
    if (!start) usleep(10000);
  }
  ASSERT_TRUE(start) << "the start lock stayed held";
  TempDir dir;
  const std::string err = dir.path() + "/stderr";
  const int code = RunSecondCopy("InstanceChild.SecondCopy", Fs_ExePath(), err);
  start.reset();
  EXPECT_EQ(code, kStartLockBusy);  // Boot_Run gave 0 before its paths were known
  std::ifstream in(err);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "another copy is starting; this one ends\n");
}

TEST(Instance, CopyElsewhereRunsBeside) {
  // Another path gives another instance name: both hold their locks. (The
  // names carry this process's id so parallel test runs never meet.)
  const std::string dir = "/elsewhere-" + std::to_string(getpid());
  Boot_InitPathsFrom(dir + "/first/tavren");
  ASSERT_EQ(Boot_TakeInstanceLock(), 1);
  Boot_InitPathsFrom(dir + "/second/tavren");
  InstanceLock::Result r;
  EXPECT_TRUE(InstanceLock::Acquire(g_Process.instanceName, &r));  // a copy elsewhere runs
  // The first path again, in other letter case, is the same instance.
  Boot_InitPathsFrom(dir + "/FIRST/Tavren");
  EXPECT_EQ(Boot_TakeInstanceLock(), 0);
  EXPECT_TRUE(Boot_PollFrontRequest());  // and its holder was asked to the front
  Boot_ReleaseMutexes();
}

TEST(Instance, FolderLockReplacesInstanceLock) {
  Boot_InitPathsFrom("/tmp/folder-lock-test-" + std::to_string(getpid()) + "/tavren");
  ASSERT_EQ(Boot_TakeInstanceLock(), 1);
  ASSERT_TRUE(Boot_TakeFolderLock());
  // The instance lock was released: the same path can take it again.
  EXPECT_EQ(Boot_TakeInstanceLock(), 1);
  Boot_ReleaseMutex(1);
  Boot_InitPathsFrom("/tmp/folder-lock-test-" + std::to_string(getpid()) + "/other");
  EXPECT_FALSE(Boot_TakeFolderLock());  // the folder is held
  Boot_ReleaseMutexes();
}

TEST(BootRestart, StartsTheProgramAgainWithoutArguments) {
  TempDir dir;
  const std::string mark = dir.path() + "/mark";
  dir.Write("My Game/run", "#!/bin/sh\necho \"$#\" > '" + mark + ".tmp'; mv '" + mark +
                              ".tmp' '" + mark + "'\n");
  ASSERT_EQ(std::system(("chmod +x '" + dir.path() + "/My Game/run'").c_str()), 0);
  Boot_Restart(dir.path() + "/My Game/run");
  std::string got;
  for (int i = 0; i < 500 && got.empty(); ++i) {
    std::ifstream in(mark);
    std::getline(in, got);
    if (got.empty()) usleep(10000);
  }
  EXPECT_EQ(got, "0");
  Boot_Restart("");                        // nothing to start: nothing happens
  Boot_Restart(dir.path() + "/missing");   // a failure is ignored
}

}  // namespace
