// How the real engine starts where nothing can be shown or heard: without
// any display (and no video driver asked for) it says so in one line and
// ends with exit status 3 before anything else starts; a run that asks for
// SDL's headless drivers (dummy video, the disk audio driver) plays on and
// keeps the libraries' own notices off the terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/game_fixture.h"
#include "support/process_env.h"
#include "support/script_writer.h"
#include "support/test_env.h"

extern char** environ;

namespace {

constexpr char kNoDisplayLine[] =
    "tavren: no display: set DISPLAY (X11) or WAYLAND_DISPLAY, or run under xvfb-run\n";
constexpr int kExitNoDisplay = 3;
// Tells a hang from a slow start on a loaded machine; no speed target.
constexpr int kEndBoundMs = 60000;

class HeadlessStart : public fx::GameTest {
 protected:
  void SetUp() override {
    exe_ = dir_.path() + "/tavren";
    std::string why;
    ASSERT_TRUE(fx::PlaceProgram(TEST_BINARY_DIR "/tavren", exe_, &why)) << why;
    game.Cfg().width = 160;
    game.Cfg().height = 120;
    fx::Scene& s = Main();
    s.Cmd("wait", {{"frames", fx::Int(3)}});
    s.Cmd("end");
    dir_.Write("data.qpf", fx::PackImage(game.Build()));
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Runs the engine with this process's environment less every variable
  // that names a display or a video driver, plus `vars`; its exit code
  // (-1 after a signal, -2 when it did not end within the bound) and its
  // stderr in *err.
  int Run(const std::vector<std::string>& vars, std::string* err) {
    static const char* const kDropped[] = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET",
                                           "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
    // By name; the case's values over the run's own over this process's.
    std::map<std::string, std::string> env;
    auto put = [&](const std::string& v) {
      size_t eq = v.find('=');
      if (eq != std::string::npos) env[v.substr(0, eq)] = v;
    };
    for (char** e = environ; *e; ++e) put(*e);
    for (const char* name : kDropped) env.erase(name);
    for (const char* v : {"SDL_AUDIODRIVER=dummy", "DBUS_SESSION_BUS_ADDRESS=disabled:"})
      put(v);
    put("XDG_DATA_HOME=" + dir_.path() + "/xdg");
    put("XDG_CONFIG_HOME=" + dir_.path() + "/xdg");
    for (const std::string& v : vars) put(v);
    std::vector<char*> envp;
    for (auto& [name, v] : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string errPath = dir_.path() + "/err.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {exe_.data(), nullptr};
    int rc = posix_spawn(&pid_, exe_.c_str(), &fa, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -3;
    int status = 0;
    if (!fx::WaitFor([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, kEndBoundMs)) return -2;
    pid_ = -1;
    std::ifstream in(errPath, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    *err = s.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempDir dir_;
  std::string exe_;
  pid_t pid_ = -1;
};

TEST_F(HeadlessStart, NoDisplayIsSaidOnceAndEndsWithStatus3) {
  std::string runtime = dir_.path() + "/runtime";
  std::filesystem::create_directories(runtime);
  struct Case {
    const char* what;
    std::vector<std::string> vars;
  } cases[] = {
      {"nothing set", {}},
      {"empty values", {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="}},
      {"an X display without a server", {"DISPLAY=:4093"}},
      {"a Wayland name without a compositor",
       {"WAYLAND_DISPLAY=wayland-77", "XDG_RUNTIME_DIR=" + runtime}},
      {"an empty runtime folder", {"XDG_RUNTIME_DIR=" + runtime}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string err;
    EXPECT_EQ(Run(c.vars, &err), kExitNoDisplay) << err;
    EXPECT_EQ(err, kNoDisplayLine);
    // Nothing started: not even the settings and save folders were looked for.
    EXPECT_FALSE(std::filesystem::exists(dir_.path() + "/xdg"));
  }
}

TEST_F(HeadlessStart, AskedHeadlessDriversStillRun) {
  for (const char* driver : {"dummy", "offscreen"}) {
    SCOPED_TRACE(driver);
    std::string err;
    EXPECT_EQ(Run({std::string("SDL_VIDEODRIVER=") + driver}, &err), 0) << err;
    EXPECT_EQ(err.find("no display"), std::string::npos) << err;
  }
}

TEST_F(HeadlessStart, TheDiskAudioDriverKeepsSdlsNoticeOffTheTerminal) {
  game.Cfg().soundMode = 1;  // the sound device opens at start
  dir_.Write("data.qpf", fx::PackImage(game.Build()));
  std::string err;
  ASSERT_EQ(Run({"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=disk",
                 "SDL_DISKAUDIOFILE=" + dir_.path() + "/sound.raw"},
                &err),
            0)
      << err;
  EXPECT_TRUE(std::filesystem::exists(dir_.path() + "/sound.raw")) << "the disk driver was not used";
  EXPECT_EQ(err.find("CRITICAL"), std::string::npos) << err;
}

}  // namespace
