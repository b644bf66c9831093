// A fixture game run end to end: scenes written with the fixture writer,
// loaded through Script_LoadAll into the compiler store, run frame by frame.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "files/files.h"
#include "platform/os/clock.h"
#include "base/base.h"
#include "support/game_load.h"
#include "support/script_writer.h"
#include "vm/vm_internal.h"
#include "flow_testutil.h"

class FlowGame : public testing::Test {
 protected:
  // Scene 0, with the start label at its first instruction.
  fx::Scene& Main() {
    fx::Scene& s = game.Scene(0);
    if (s.Pc() == 0 && s.Labels().empty()) s.Label("SYSTEM_START");
    return s;
  }
  // Ends the system task's work: waits a pass at a time for ever.
  static void Idle(fx::Scene& s, const std::string& label = "idle") { fx::IdleLoop(s, label); }
  bool Load() { return fx::StartGame(game.Build()) == 0; }
  void Frames(int n) { fx::RunFrames(n); }
  static int64_t I(uint32_t var, int64_t index = 0) { return fx::IntVar(var, index); }
  static double D(uint32_t var, int64_t index = 0) { return fx::DblVar(var, index); }
  static std::string T(uint32_t var, int64_t index = 0) { return fx::StrVar(var, index); }
  static TaskRec* SystemTask() { return static_cast<TaskRec*>(Task_SystemNode()->record); }
  static fx::Expr Eq(const fx::Expr& a, int64_t v) { return fx::Bin(a, fx::Int(v), '='); }
  static fx::Expr Lt(const fx::Expr& a, int64_t v) { return fx::Bin(a, fx::Int(v), '<'); }

  fx::Game game;
};
