// Writes the demo game (demo_game.h) packed into "data.qpf" in the folder
// given as the first argument; "--frame-thread" after it writes the variant
// whose frames run on the frame thread.
#include <cstdio>
#include <string>

#include "demo_game.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  bool frameThread = argc == 3 && std::string(argv[2]) == "--frame-thread";
  if (argc < 2 || (argc == 3 && !frameThread) || argc > 3) {
    std::fprintf(stderr, "usage: make_demo <output folder> [--frame-thread]\n");
    return 2;
  }
  Sys_RegisterCommands();  // the same command table the engine runs with
  if (!fx::WritePackedGame(argv[1], demo::BuildFiles(frameThread))) {
    std::fprintf(stderr, "make_demo: cannot write %s/data.qpf\n", argv[1]);
    return 1;
  }
  return 0;
}
