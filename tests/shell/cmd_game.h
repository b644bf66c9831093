// Running shell commands from a fixture scene on a headless main window: the
// game is loaded through the compiler store and its system task run for a
// number of passes; everything is taken down again at the end.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "files/files.h"
#include "platform/display/displays.h"
#include "shell/startup.h"
#include "support/err_capture.h"
#include "support/game_load.h"
#include "support/script_writer.h"
#include "vm/vm_internal.h"
#include "window_fixture.h"

namespace cmdgame {

class ShellGame {
 public:
  // Loads a game of `vars` and the scene body, after a main window of 800 x 600.
  ShellGame(const std::function<void(fx::Game&)>& vars,
            const std::function<void(fx::Scene&)>& body) {
    g_RunFlags.quitRequested = 0;
    rec = winfix::MainWindow(800, 600);
    Sys_RegisterCommands();
    fx::Game g;
    vars(g);
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    body(s);
    fx::IdleLoop(s, "__end");
    loaded = fx::StartGame(g.Build(), {.config = true}) == 0;
  }
  ~ShellGame() {
    Script_FreeAll();
    Win_DestroyAll();
    g_WindowRecs[0] = nullptr;
    PlatDisplay_ClearFake();
    g_RunFlags.quitRequested = 0;
  }
  void Run(int passes = 1) { fx::RunFrames(passes); }

  WindowRec* rec = nullptr;
  bool loaded = false;
  ErrCapture log;
};

}  // namespace cmdgame
