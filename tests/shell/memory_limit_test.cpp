// The whole engine, started as a process, on a game that streams an Ogg
// sound and plays a movie, under a table of address-space limits: wherever
// memory runs out (at start-up, in the sound thread, the movie's decoder,
// the fonts, the mixer), the process ends with its exit status (a numbered
// error, another failed start, or a normal end), never by a signal, and
// never hangs. The limit is set in the forked child before it becomes the
// engine, so the test program itself keeps its memory.
//
// Skipped in the sanitizer builds: their shadow memory alone is larger than
// any limit here.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/engine_state.h"
#include "media/movie_maker.h"
#include "shell/shell_internal.h"
#include "shell/window.h"
#include "support/child_run.h"
#include "support/game_fixture.h"
#include "support/process_env.h"
#include "support/script_writer.h"
#include "support/sound_writer.h"
#include "support/test_env.h"

extern char** environ;

namespace {

// Tells a hang from a slow end on a loaded machine; no speed target.
constexpr int kRunGuardMs = 20000;
// The dynamic loader's status when it cannot load the program.
constexpr int kLoaderFailed = 127;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct RunResult {
  bool ended = false;  // within the guard
  int signal = 0;      // the signal that ended it, 0 when it exited
  int code = -1;       // its exit status when it exited
};

class MemoryLimit : public fx::GameTest {
 protected:
  void SetUp() override {
    if (fx::BuiltWithShadowMemory()) GTEST_SKIP() << "an address-space limit cannot hold the sanitizers' shadow memory";
    if (!moviefix::HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
    exe_ = dir_.path() + "/tavren";
    std::string why;
    ASSERT_TRUE(fx::PlaceProgram(TEST_BINARY_DIR "/tavren", exe_, &why)) << why;
  }

  // The game: an Ogg sound fades in, a movie with its own sound plays over
  // it, text is typed (fonts and glyphs), and the script ends the engine.
  void InstallGame() {
    game.Cfg().width = 320;
    game.Cfg().height = 240;
    game.Cfg().title = "memory limit";
    game.Cfg().soundMode = 1;
    fx::Scene& s = Main();
    s.Cmd("wait", {{"frames", fx::Int(2)}});
    s.Cmd("snd", {{"path", fx::Text("bgm")}, {"file", fx::Text("bgm.ogg")}, {"fade", fx::Int(1)}});
    s.Cmd("movie", {{"file", fx::Text("movie/long.mpg")}, {"play", fx::Int(1)}});
    s.Cmd("wait", {{"frames", fx::Int(40)}});
    s.Cmd("end");
    dir_.Write("data.qpf", fx::PackImage(game.Build()));
    dir_.Write("bgm.ogg", sndfix::WriteOgg(sndfix::Sine(44100, 2, 440, 8000, 3000)));
    const std::string movie =
        moviefix::LongRedMpeg1(std::string(TEST_BINARY_DIR) + "/tests/movie_fixtures");
    ASSERT_FALSE(movie.empty()) << "ffmpeg could not make the movie";
    dir_.Write("movie/long.mpg", ReadAll(movie));
  }

  // Runs the engine once with its address space limited to `limit` bytes.
  RunResult Run(uint64_t limit) {
    std::vector<std::string> env;
    const std::vector<std::string> vars = {
        "SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "DBUS_SESSION_BUS_ADDRESS=disabled:",
        "XDG_DATA_HOME=" + dir_.path() + "/xdg", "XDG_CONFIG_HOME=" + dir_.path() + "/xdg"};
    for (char** e = environ; *e; ++e) {
      std::string kv = *e;
      bool replaced = false;
      for (const std::string& v : vars)
        if (kv.compare(0, v.find('=') + 1, v, 0, v.find('=') + 1) == 0) replaced = true;
      if (!replaced) env.push_back(kv);
    }
    env.insert(env.end(), vars.begin(), vars.end());
    std::vector<char*> envp;
    for (std::string& kv : env) envp.push_back(kv.data());
    envp.push_back(nullptr);
    std::string arg0 = exe_;
    char* argv[] = {arg0.data(), nullptr};
    const std::string errPath = dir_.path() + "/err.txt";

    RunResult out;
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) return out;
    if (pid == 0) {
      // Only what is safe between fork and exec.
      int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd >= 0) {
        dup2(fd, 2);
        dup2(fd, 1);
        close(fd);
      }
      rlimit lim{limit, limit};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(125);
      execve(argv[0], argv, envp.data());
      _exit(126);
    }
    int status = 0;
    out.ended = fx::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kRunGuardMs);
    if (!out.ended) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return out;
    }
    if (WIFSIGNALED(status)) out.signal = WTERMSIG(status);
    else out.code = WEXITSTATUS(status);
    err_ = ReadAll(errPath);
    return out;
  }

  TempDir dir_;
  std::string exe_;
  std::string err_;
};

TEST_F(MemoryLimit, EveryRunEndsWithItsStatusNeverBySignal) {
  InstallGame();
  // Without a limit the game plays to its end.
  RunResult free = Run(RLIM_INFINITY);
  ASSERT_TRUE(free.ended) << "the unlimited run did not end within " << kRunGuardMs << " ms";
  ASSERT_EQ(free.signal, 0) << err_;
  ASSERT_EQ(free.code, int(ExitStatus::Normal)) << err_;

  // Limits from "runs out at start-up" (its error reporter's first texts,
  // the sound ring, the workers) through "runs out while the sound and the
  // movie decode" (the decoders' threads) to "barely enough", in MiB.
  const int kLimitsMiB[] = {208, 224, 240, 256, 288, 320, 352, 384, 416, 448, 512};
  for (int mib : kLimitsMiB) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      RunResult r = Run(uint64_t(mib) << 20);
      SCOPED_TRACE(std::to_string(mib) + " MiB");
      std::printf("%d MiB: %s %d\n", mib, r.signal ? "signal" : "status", r.signal ? r.signal : r.code);
      // The system's loader could not even map the libraries: the engine
      // never ran, and a smaller limit tells nothing.
      if (r.code == kLoaderFailed && err_.find("error while loading shared libraries") != std::string::npos)
        break;
      ASSERT_TRUE(r.ended) << "still running " << kRunGuardMs << " ms after its start";
      EXPECT_EQ(r.signal, 0) << "ended by signal " << r.signal << " (" << strsignal(r.signal) << ")\n" << err_;
      EXPECT_GE(r.code, int(ExitStatus::Normal)) << err_;
      EXPECT_LE(r.code, int(ExitStatus::StartFailed)) << err_;
      // Another copy was starting at that moment: this one tried nothing.
      if (err_.find(kStartBusyLine) == std::string::npos) break;
    }
  }
}

}  // namespace
