// Where the engine finds its game: the folder of the path it was started
// by (a copy, a hard link or a symbolic link placed beside a game), else the
// program's own folder; and what a start without a game says and ends with.
// The process cases run the real engine headless (SDL's dummy drivers, no
// display for the boxes, which then go to stderr) on fixture games that end
// by themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/base.h"
#include "platform/os/fs.h"
#include "shell/boot/boot_paths.h"
#include "shell/shell_internal.h"
#include "support/process_env.h"
#include "support/script_writer.h"
#include "support/test_env.h"

namespace {

namespace sfs = std::filesystem;

// Tell a hang from a slow start or end on a loaded machine (a sanitized
// engine takes seconds); no speed target.
constexpr int kEndBoundMs = 60000;
constexpr char kNoGameHead[] = "tavren: no game in ";
constexpr char kNoFontLine[] =
    "tavren: no Japanese font found (fontconfig lists no face covering あ, ア, 漢, 字): "
    "install fonts-ipafont-gothic\n";

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A game that leaves a folder "ran" beside it (file names are relative to
// the game's folder) and ends, after `waitMs` when given.
std::string EndingGamePack(int waitMs = 0) {
  fx::Game game;
  fx::Scene& s = game.Scene(0);
  s.Label("SYSTEM_START");
  s.Cmd("file", {{"folder", fx::Text("ran")}, {"mkdir", fx::Int(1)}});
  if (waitMs > 0) s.Cmd("wait", {{"ms", fx::Int(waitMs)}});
  s.Cmd("end");
  return fx::PackImage(game.Build());
}

enum class Place { Copy, HardLink, SymLink };

// Puts the engine (or `engine`) at `path` as a copy, a hard link or a
// symbolic link.
void PlaceEngine(Place how, const std::string& path,
                 const std::string& engine = std::string(TEST_BINARY_DIR) + "/tavren") {
  sfs::create_directories(sfs::path(path).parent_path());
  if (how == Place::Copy) sfs::copy_file(engine, path);
  if (how == Place::HardLink) sfs::create_hard_link(engine, path);
  if (how == Place::SymLink) sfs::create_symlink(engine, path);
}

struct EngineRun {
  int code = -1;  // -1 a signal (or the guard) ended it
  std::string err;
};

// Runs `args` (the engine, or a shell that starts it) from "/" with the
// headless environment and `extra` variables; stderr is collected. A start
// that met another start's machine-wide lock ends at once saying so: it is
// tried again.
EngineRun RunEngine(const TempDir& dir, const std::vector<std::string>& args,
              std::vector<std::string> extra = {}) {
  std::vector<std::string> vars = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "DISPLAY=",
                                   "WAYLAND_DISPLAY=", "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                   "XDG_DATA_HOME=" + dir.path() + "/xdg",
                                   "XDG_CONFIG_HOME=" + dir.path() + "/xdg"};
  vars.insert(vars.end(), extra.begin(), extra.end());
  const std::string errFile = dir.path() + "/stderr.txt";
  EngineRun r;
  for (int attempt = 0; attempt < 20; ++attempt) {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&fa, "/");
    pid_t pid = fx::SpawnWithEnv(args, vars, &fa);
    posix_spawn_file_actions_destroy(&fa);
    if (pid <= 0) return r;
    int status = 0;
    if (!fx::WaitFor([&] { return waitpid(pid, &status, WNOHANG) == pid; }, kEndBoundMs)) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      r.code = -1;
      r.err = ReadAll(errFile);
      return r;
    }
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.err = ReadAll(errFile);
    if (r.err.find(kStartBusyLine) == std::string::npos) break;
    usleep(50000);
  }
  return r;
}

// ---- The choice of the path, in this process ------------------------------

TEST(GameFolder, WhatCountsAsAGame) {
  struct Row {
    const char* what;
    std::vector<std::string> files;  // a trailing '/' makes a folder
    bool game;
  } rows[] = {
      {"empty", {}, false},
      {"a pack", {"data.qpf"}, true},
      {"a pack in capitals", {"DATA.QPF"}, true},
      {"an empty pack", {"x.qpf"}, true},  // looked at; the pack index decides
      {"loose scripts", {"qvbin/"}, true},
      {"loose scripts in capitals", {"QVBin/"}, true},
      {"a pac folder", {"Pac/"}, true},
      {"a folder named like a pack", {"x.qpf/"}, false},
      {"a file named qvbin", {"qvbin"}, false},
      {"only the extension", {".qpf"}, false},
      {"other files", {"readme.txt", "save/"}, false},
  };
  for (const Row& r : rows) {
    TempDir dir;
    dir.Write("keep", "");
    for (const std::string& f : r.files) {
      if (f.back() == '/') sfs::create_directories(dir.path() + "/g/" + f);
      else dir.Write("g/" + f, "");
    }
    sfs::create_directories(dir.path() + "/g");
    EXPECT_EQ(Boot_FolderHoldsGame(dir.path() + "/g"), r.game) << r.what;
  }
  EXPECT_FALSE(Boot_FolderHoldsGame("/nonexistent/folder"));
}

TEST(GameFolder, StartPathTable) {
  TempDir dir;
  const std::string prog = dir.path() + "/prog/tavren";
  dir.Write("prog/tavren", "program");
  chmod(prog.c_str(), 0755);
  dir.Write("game/data.qpf", "");
  dir.Write("bare/readme.txt", "");
  dir.Write("game/other", "another program");
  sfs::create_symlink(prog, dir.path() + "/game/tavren");
  sfs::create_symlink(prog, dir.path() + "/bare/tavren");
  sfs::create_hard_link(prog, dir.path() + "/game/hard");
  sfs::create_directory_symlink(dir.path() + "/game", dir.path() + "/gamelink");
  const std::string d = dir.path();
  struct Row {
    const char* what;
    std::string argv0;
    std::string path;  // PATH for a name without '/'
    std::string expected;
    std::string startFolder;
  } rows[] = {
      {"symbolic link beside a game", d + "/game/tavren", "", d + "/game/tavren", d + "/game"},
      {"hard link beside a game", d + "/game/hard", "", d + "/game/hard", d + "/game"},
      {"relative steps are settled", d + "/bare/../game/./tavren", "", d + "/game/tavren", d + "/game"},
      {"the folder through a link", d + "/gamelink/tavren", "", d + "/game/tavren", d + "/game"},
      {"link without a game beside it", d + "/bare/tavren", "", prog, d + "/bare"},
      {"a name found on PATH", "tavren", d + "/nothing:" + d + "/game", d + "/game/tavren", d + "/game"},
      {"a name not on PATH", "tavren", d + "/nothing", prog, ""},
      {"argv[0] naming another file", d + "/game/other", "", prog, ""},
      {"argv[0] naming nothing", d + "/game/missing", "", prog, ""},
      {"no argv[0]", "", "", prog, ""},
  };
  const char* oldPath = std::getenv("PATH");
  const std::string keep = oldPath ? oldPath : "";
  for (const Row& r : rows) {
    if (!r.path.empty()) setenv("PATH", r.path.c_str(), 1);
    EXPECT_EQ(Boot_ChooseStartPath(r.argv0.c_str(), prog), r.expected) << r.what;
    EXPECT_EQ(Boot_StartFolder(), r.startFolder) << r.what;
    setenv("PATH", keep.c_str(), 1);
  }
}

// The instance follows the chosen path; the appended data stay the
// program's.
TEST(GameFolder, PathsFollowTheStartPathButTheBlockIsTheProgramsOwn) {
  Boot_InitPathsFor("/games/one/tavren", "/opt/engine/tavren");
  const std::string first = g_Process.instanceName;
  EXPECT_EQ(g_Process.exeDirHost, "/games/one");
  EXPECT_EQ(g_Process.exeDir, "\\games\\one\\");
  EXPECT_EQ(Boot_ProgramFile(), "/opt/engine/tavren");
  Boot_InitPathsFor("/games/two/tavren", "/opt/engine/tavren");
  EXPECT_NE(g_Process.instanceName, first);
  // The single-path form stands for both.
  Boot_InitPathsFrom("/games/one/tavren");
  EXPECT_EQ(Boot_ProgramFile(), "/games/one/tavren");
}

// ---- The real engine ------------------------------------------------------

class EngineStart : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Fs_Exists(std::string(TEST_BINARY_DIR) + "/tavren")) GTEST_SKIP() << "engine not built";
  }
  TempDir dir_;
};

TEST_F(EngineStart, CopyHardLinkAndSymbolicLinkRunTheGameBesideThem) {
  const std::string pack = EndingGamePack();
  struct Row {
    const char* what;
    Place how;
  } rows[] = {{"copy", Place::Copy}, {"hard link", Place::HardLink}, {"symbolic link", Place::SymLink}};
  for (const Row& r : rows) {
    const std::string game = dir_.path() + "/" + r.what;
    dir_.Write(std::string(r.what) + "/data.qpf", pack);
    PlaceEngine(r.how, game + "/tavren");
    EngineRun run = RunEngine(dir_, {game + "/tavren"});
    EXPECT_EQ(run.code, 0) << r.what << ": " << run.err;
    EXPECT_TRUE(sfs::is_directory(game + "/ran")) << r.what << ": the game did not run";
  }
}

// A player who put a link on PATH and types its name.
TEST_F(EngineStart, SymbolicLinkFoundOnPathRunsTheGameBesideIt) {
  const std::string game = dir_.path() + "/game";
  dir_.Write("game/data.qpf", EndingGamePack());
  PlaceEngine(Place::SymLink, game + "/tavren");
  EngineRun run = RunEngine(dir_, {"/bin/sh", "-c", "exec tavren"}, {"PATH=" + game + ":/usr/bin:/bin"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_TRUE(sfs::is_directory(game + "/ran"));
}

// Two links to one program in two game folders are two instances: both run
// at once (one instance would hand the second start to the first).
TEST_F(EngineStart, TwoLinksInTwoGameFoldersRunTogether) {
  const std::string pack = EndingGamePack(3000);
  for (const char* g : {"one", "two"}) {
    dir_.Write(std::string(g) + "/data.qpf", pack);
    PlaceEngine(Place::SymLink, dir_.path() + "/" + g + "/tavren");
  }
  EngineRun second;
  std::thread other([&] {
    usleep(300000);
    second = RunEngine(dir_, {dir_.path() + "/two/tavren"});
  });
  EngineRun first = RunEngine(dir_, {dir_.path() + "/one/tavren"});
  other.join();
  EXPECT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(second.code, 0) << second.err;
  EXPECT_TRUE(sfs::is_directory(dir_.path() + "/one/ran"));
  EXPECT_TRUE(sfs::is_directory(dir_.path() + "/two/ran"));
}

// No game: the licence notice stays, one line says where the engine looked
// and what it needs, and the status says there was no game. A damaged pack
// is a game that cannot be read: its numbered error and status 1.
TEST_F(EngineStart, NoGameSaysWhereItLookedAndEndsWithItsStatus) {
  // A link beside an empty folder would stand for the program's folder: the
  // empty folder gets a copy.
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    Place how;
    int code;
    bool noGameLine;
    const char* errHas;
  } rows[] = {
      {"empty folder", {}, Place::Copy, 2, true, "License Information"},
      {"loose scripts without the compiler", {{"qvbin/main.qbn", "x"}}, Place::SymLink, 2, true,
       "License Information"},
      {"0-byte pack", {{"data.qpf", ""}}, Place::SymLink, 2, true, "License Information"},
      {"damaged pack", {{"data.qpf", EndingGamePack().substr(0, 10)}}, Place::SymLink, 1, false, "104010"},
  };
  int n = 0;
  for (const Row& r : rows) {
    const std::string game = dir_.path() + "/g" + std::to_string(n++);
    sfs::create_directories(game);
    for (const auto& [name, bytes] : r.files) dir_.Write(game.substr(dir_.path().size() + 1) + "/" + name, bytes);
    PlaceEngine(r.how, game + "/tavren");
    EngineRun run = RunEngine(dir_, {game + "/tavren"});
    EXPECT_EQ(run.code, r.code) << r.what << ": " << run.err;
    const std::string line = std::string(kNoGameHead) + game +
                             ": it needs a *.qpf holding qvbin, or loose qvbin/*.qbn with the game's "
                             "compiler (system/DEVuv/DEVuv)\n";
    EXPECT_EQ(run.err.find(line) != std::string::npos, r.noGameLine) << r.what << ": " << run.err;
    EXPECT_NE(run.err.find(r.errHas), std::string::npos) << r.what << ": " << run.err;
  }
}

// A link in a folder without a game, to a program whose folder has none
// either: both folders are named.
TEST_F(EngineStart, NoGameBesideTheLinkNorTheProgramNamesBoth) {
  const std::string prog = dir_.path() + "/engine/tavren";
  PlaceEngine(Place::Copy, prog);
  PlaceEngine(Place::SymLink, dir_.path() + "/empty/tavren", prog);
  EngineRun run = RunEngine(dir_, {dir_.path() + "/empty/tavren"});
  EXPECT_EQ(run.code, 2) << run.err;
  EXPECT_NE(run.err.find(std::string(kNoGameHead) + dir_.path() + "/empty or " + dir_.path() + "/engine: "),
            std::string::npos)
      << run.err;
}

// Without a face that covers Japanese text the start says what to install
// and goes on; with one it says nothing. (The start then ends for want of a
// game, which keeps the run short.)
TEST_F(EngineStart, MissingJapaneseFontIsToldOnce) {
  dir_.Write("fc/none.conf",
             "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>" + dir_.path() + "/fc/cache</cachedir></fontconfig>\n");
  dir_.Write("fc/latin.conf", "<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                              "<cachedir>" + dir_.path() + "/fc/cache</cachedir></fontconfig>\n");
  PlaceEngine(Place::SymLink, dir_.path() + "/g/tavren");
  struct Row {
    const char* what;
    std::vector<std::string> vars;
    bool told;
  } rows[] = {
      {"no font folder", {"FONTCONFIG_FILE=" + dir_.path() + "/fc/none.conf"}, true},
      {"only Latin fonts", {"FONTCONFIG_FILE=" + dir_.path() + "/fc/latin.conf"}, true},
      {"the machine's fonts", {}, false},
  };
  for (const Row& r : rows) {
    if (std::string(r.what) == "only Latin fonts" && !sfs::is_directory("/usr/share/fonts/truetype/dejavu"))
      continue;
    EngineRun run = RunEngine(dir_, {dir_.path() + "/g/tavren"}, r.vars);
    EXPECT_EQ(run.code, 2) << r.what << ": " << run.err;
    size_t at = run.err.find(kNoFontLine);
    EXPECT_EQ(at != std::string::npos, r.told) << r.what << ": " << run.err;
    if (at != std::string::npos) {
      EXPECT_EQ(run.err.find(kNoFontLine, at + 1), std::string::npos) << r.what << ": told twice";
    }
  }
}

}  // namespace
