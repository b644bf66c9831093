// The base of the cases that run the engine as a real process on the X
// server (under xvfb-run): the engine placed beside a fixture game in a
// folder of its own, started with the test's environment, ended with a
// signal within a bound, and whatever it started reaped. Skipped without a
// display.
#pragma once
#include <gtest/gtest.h>
#include <signal.h>
#include <dirent.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_fixture.h"
#include "support/process_env.h"
#include "support/script_writer.h"
#include "support/test_env.h"
#include "support/xserver.h"

namespace fx {

class EngineProcessTest : public GameTest {
 protected:
  void SetUp() override {
    if (!xsrv::HaveDisplay("xwininfo")) GTEST_SKIP() << "no X display";
    // Whatever the engine leaves running becomes this process's child.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    exe_ = dir_.path() + "/tavren";
    std::string why;
    ASSERT_TRUE(PlaceProgram(TEST_BINARY_DIR "/tavren", exe_, &why)) << why;
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    // End and reap whatever was left behind, so that a leftover neither
    // keeps the test's output open nor stays on the server.
    EndChildren();
    for (pid_t p; (p = waitpid(-1, nullptr, WNOHANG)) > 0;) {
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }

  // Ends every child of this process (as a sub-reaper, whatever the engine
  // left behind is one), by the parent each lists in /proc.
  static void EndChildren() {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* e = readdir(proc)) {
      pid_t pid = pid_t(std::atoi(e->d_name));
      if (pid <= 0) continue;
      std::ifstream in("/proc/" + std::string(e->d_name) + "/stat");
      std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      size_t close = stat.rfind(')');  // the name may hold spaces and parentheses
      if (close == std::string::npos) continue;
      std::istringstream fields(stat.substr(close + 1));
      std::string state;
      pid_t parent = 0;
      fields >> state >> parent;
      if (parent == getpid()) kill(pid, SIGKILL);
    }
    closedir(proc);
  }

  // Writes the game as a pack beside the engine (cut in half when `damaged`).
  void Install(bool damaged = false) {
    std::string pack = PackImage(game.Build());
    if (damaged) pack.resize(pack.size() / 2);
    dir_.Write("data.qpf", pack);
  }

  // Starts the engine on the X server with the sound of `audio` ("dummy",
  // or "disk" into the game's folder), `extra` variables and, when given,
  // the spawn's file `actions` (such as stderr into a file).
  void Start(const std::string& audio = "dummy", std::vector<std::string> extra = {},
             const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<std::string> vars = {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=" + audio,
                                     "SDL_DISKAUDIOFILE=" + dir_.path() + "/sound.raw",
                                     "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                     "XDG_DATA_HOME=" + dir_.path() + "/xdg",
                                     "XDG_CONFIG_HOME=" + dir_.path() + "/xdg"};
    vars.insert(vars.end(), extra.begin(), extra.end());
    pid_ = SpawnWithEnv({exe_}, vars, actions);
    ASSERT_GT(pid_, 0);
  }

  // True when the engine ended by itself within `ms` (its exit code in
  // *code, -1 when a signal ended it).
  bool Ended(int ms, int* code) {
    int status = 0;
    bool ended = WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms);
    if (!ended) return false;
    pid_ = -1;
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }

  // Waits up to `ms` for the engine's window titled `title` to show: empty
  // when it did, otherwise why not (the engine ended first, with its code).
  std::string WindowShownOrWhy(const char* title, int ms) {
    int code = -2;
    bool endedEarly = false;
    bool shown = WaitFor(
        [&] {
          if (Ended(0, &code)) return endedEarly = true;
          return xsrv::WindowShown(title);
        },
        ms);
    if (shown && !endedEarly) return {};
    return endedEarly ? "the engine ended before its window came up, code " + std::to_string(code)
                      : "the window never came up";
  }

  // Sends SIGTERM; true when the engine ended within `ms`.
  bool Terminate(int ms, int* code) {
    kill(pid_, SIGTERM);
    return Ended(ms, code);
  }

  // No process the engine started is left (they would be this process's
  // children now).
  static bool NothingLeft() { return waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

  TempDir dir_;
  std::string exe_;
  pid_t pid_ = -1;
};

}  // namespace fx
