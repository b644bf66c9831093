// The processor's frames reach a real window on the X server by X requests
// alone: the window surface never goes through OpenGL, so no GL renderer
// (Mesa's llvmpipe and its threads) runs in an engine that draws on the
// processor.
#include <gtest/gtest.h>
#include <dirent.h>

#include <fstream>
#include <string>
#include <vector>

#include "shell/engine_process.h"

namespace {

constexpr char kTitle[] = "present path game";
constexpr int kEndBoundMs = 20000;

// The names of the threads of process `pid`.
std::vector<std::string> ThreadNames(pid_t pid) {
  std::vector<std::string> names;
  std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::string name;
    std::getline(std::ifstream(dir + "/" + e->d_name + "/comm"), name);
    names.push_back(name);
  }
  closedir(d);
  return names;
}

class PresentPathXvfb : public fx::EngineProcessTest {};

TEST_F(PresentPathXvfb, ProcessorFramesStartNoGlRenderer) {
  game.Cfg().width = 160;
  game.Cfg().height = 120;
  game.Cfg().showFirstFrame = 1;
  game.Cfg().title = kTitle;
  fx::Scene& s = Main();
  // A group layer of the window's size: something to compose and present,
  // without an image file (a plain leaf needs one and would be an error).
  s.Cmd("cg", {{"path", fx::Text("bg/")}, {"w", fx::Int(160)}, {"h", fx::Int(120)}, {"order", fx::Int(1)}});
  Idle(s);
  Install();
  Start();
  ASSERT_TRUE(fx::WaitFor([] { return xsrv::WindowShown(kTitle); }, 15000)) << "never shown";
  // Some frames reach the window first.
  fx::WaitFor([] { return false; }, 500);
  for (const std::string& name : ThreadNames(pid_))
    EXPECT_EQ(name.rfind("llvmpipe", 0), std::string::npos) << "a GL renderer thread runs: " << name;
  int code = 0;
  ASSERT_TRUE(Terminate(kEndBoundMs, &code));
  EXPECT_EQ(code, 0);
}

}  // namespace
