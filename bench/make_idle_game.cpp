// Writes the idle game of bench/idle.sh packed into "data.qpf" in the folder
// given as the first argument: a 640x480 window showing one still picture,
// its script waiting one frame a turn for ever (so the frames and the
// scripts keep running while nothing on screen changes). "--frame-thread"
// after the folder writes the variant whose frames run on the frame thread.
#include <cstdio>
#include <string>

#include "shell/startup.h"
#include "support/image_writer.h"
#include "support/script_writer.h"

int main(int argc, char** argv) {
  bool frameThread = argc == 3 && std::string(argv[2]) == "--frame-thread";
  if (argc < 2 || (argc == 3 && !frameThread) || argc > 3) {
    std::fprintf(stderr, "usage: make_idle_game <output folder> [--frame-thread]\n");
    return 2;
  }
  Sys_RegisterCommands();  // the same command table the engine runs with
  fx::Game game;
  game.Cfg().width = 640;
  game.Cfg().height = 480;
  game.Cfg().showFirstFrame = 1;
  game.Cfg().title = "idle";
  game.Cfg().frameThread = frameThread ? 1 : 0;
  fx::Scene& s = game.Scene(0);
  s.Label("SYSTEM_START");
  s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")}});
  s.Label("idle");
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Jump("idle");
  fx::Files files = game.Build();
  files["cg\\bg.png"] = imgfix::WritePng(imgfix::Pattern(640, 480, false));
  if (!fx::WritePackedGame(argv[1], files)) {
    std::fprintf(stderr, "make_idle_game: cannot write %s/data.qpf\n", argv[1]);
    return 1;
  }
  return 0;
}
