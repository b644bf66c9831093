// The GL context only where something draws with it: a whole engine
// process on the X server at drawing level 0 starts no GL renderer thread
// without the character library (the picture is the processor's), and
// does start one with the library beside it (full-GPU drawing). Mesa's
// software renderer is asked for, so its threads ("llvmpipe-N") and its
// mapped driver show whether a context was made. Skipped without a display, and the library
// case where this machine's renderer is not that one.
#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/gl/gpu.h"
#include "shell/engine_process.h"

namespace {

constexpr char kTitle[] = "gl lazy game";
// Tell a hang from a slow start on a loaded machine (a sanitized engine
// takes seconds there); no speed target.
constexpr int kShownBoundMs = 20000;
constexpr int kEndBoundMs = 20000;

// A settings file ("qvcfg.dat", 32 fields of 4 bytes) with the drawing
// level; SSE and the workers left on.
std::string SettingsAtLevel(uint32_t level) {
  std::map<int, uint32_t> fields = {{2, 1}, {3, 1}, {4, 1}, {8, level}};
  std::string out(128, '\0');
  for (auto [i, v] : fields)
    for (int k = 0; k < 4; ++k) out[size_t(i) * 4 + k] = char(v >> (8 * k));
  return out;
}

// Threads of process `pid` whose name starts with `prefix`.
int ThreadsNamed(pid_t pid, const std::string& prefix) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (!d) return -1;
  int n = 0;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/comm");
    std::string comm;
    std::getline(in, comm);
    n += comm.rfind(prefix, 0) == 0;
  }
  closedir(d);
  return n;
}

// Whether process `pid` has a Mesa driver ("*_dri.so") mapped: a context
// loads it, also where the renderer draws on the calling thread
// (LP_NUM_THREADS=0, as the sanitized test runs ask) and names no thread.
bool DriverMapped(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find("_dri.so") != std::string::npos) return true;
  return false;
}

// Whether a GL context of this machine runs on Mesa's software renderer.
bool RendererIsLlvmpipe() {
  static int answer = -1;
  if (answer < 0) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    GlContextInfo info;
    answer = PlatGl_CreateContext(&info) == 0 && info.renderer.find("llvmpipe") != std::string::npos;
    PlatGl_DestroyContext();
  }
  return answer == 1;
}

class GlLazyXvfb : public fx::EngineProcessTest, public ::testing::WithParamInterface<bool> {};

TEST_P(GlLazyXvfb, AContextAndItsThreadsOnlyWithTheCharacterLibrary) {
  const bool library = GetParam();
  if (library && !RendererIsLlvmpipe()) GTEST_SKIP() << "the GL renderer here is not llvmpipe";
  game.Cfg().width = 160;
  game.Cfg().height = 120;
  game.Cfg().showFirstFrame = 1;
  game.Cfg().title = kTitle;
  Idle(Main());
  Install();
  dir_.Write("qvcfg.dat", SettingsAtLevel(0));
  if (library) {
    for (const char* lib : {"libdodadez.so", "libemotedriver.so"}) {
      std::error_code ec;
      std::filesystem::copy_file(std::string(FAKE_EMOTE_DIR) + "/" + lib, dir_.path() + "/" + lib, ec);
      ASSERT_FALSE(ec) << lib << ": " << ec.message();
    }
  }
  Start("dummy", {"LIBGL_ALWAYS_SOFTWARE=1"});
  const std::string why = WindowShownOrWhy(kTitle, kShownBoundMs);
  ASSERT_TRUE(why.empty()) << why;
  int code = -2;
  // The device is made at start-up, before the first frame shows the
  // window; a few frames more for the driver's threads to be named.
  usleep(300 * 1000);
  const int renderers = ThreadsNamed(pid_, "llvmpipe");
  const bool driver = DriverMapped(pid_);
  if (library) {
    EXPECT_TRUE(renderers > 0 || driver) << "full-GPU drawing made no context";
  } else {
    EXPECT_EQ(renderers, 0) << "a GL context that nothing draws with";
    EXPECT_FALSE(driver) << "a GL driver loaded that nothing draws with";
  }
  ASSERT_TRUE(Terminate(kEndBoundMs, &code)) << "still running after SIGTERM";
  EXPECT_TRUE(fx::WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
}

INSTANTIATE_TEST_SUITE_P(Library, GlLazyXvfb, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithLibrary" : "WithoutLibrary"; });

}  // namespace
