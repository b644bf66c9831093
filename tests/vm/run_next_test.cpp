// The instruction after a planned assignment, and a called routine's first
// instruction, run straight from the handler before them. Whatever runs it, a script sees the same: the debug
// command count, the inactive pause's gate before every instruction, a
// yield ending the turn, a quit request stopping the task between two
// instructions, errors naming the instruction's own line, and running off
// the scene's end.
#include <gtest/gtest.h>

#include <functional>

#include "flow_game.h"
#include "support/err_capture.h"

namespace {

constexpr uint32_t kV = 1000, kW = 1001;

// A body run by the system task from its start label, then the idle loop
// (whose wait ends the first turn); `run` counts the instructions of the
// first turn, the idle wait included.
struct Shape {
  const char* what;
  std::function<void(fx::Scene&)> body;  // main, then (after the idle loop) its routines
  std::function<void(fx::Scene&)> routines;
  int64_t run;  // instructions of the first turn
  int64_t v, w; // kV and kW after the first frame
};

const Shape kShapes[] = {
    {"a step, then a loop's end",
     [](fx::Scene& s) {
       s.Loop(fx::Int(5));
       s.Let(fx::Var(kV), fx::Add(fx::Var(kV), fx::Int(1)));
       s.EndLoop();
     },
     {}, 1 + 5 * 2 + 1, 5, 0},
    {"a read of the passed value, then a bare return",
     [](fx::Scene& s) {
       s.Loop(fx::Int(3));
       s.Call("f", {fx::Int(2)});
       s.EndLoop();
     },
     [](fx::Scene& s) {
       s.Label("f");
       s.Let(fx::Var(kV), fx::Elem(53, {fx::Int(1)}), fx::kOpAdd);
       s.Return();
     },
     1 + 3 * 4 + 1, 6, 0},
    {"two planned assignments in a row, then a call",
     [](fx::Scene& s) {
       s.Let(fx::Var(kV), fx::Int(4));
       s.Let(fx::Var(kW), fx::Add(fx::Var(kW), fx::Int(3)));
       s.Call("f", {fx::Int(5)});
     },
     [](fx::Scene& s) {
       s.Label("f");
       s.Let(fx::Var(kW), fx::Elem(53, {fx::Int(1)}), fx::kOpAdd);
       s.Return();
     },
     5 + 1, 4, 8},
    {"a routine that begins with a call",
     [](fx::Scene& s) { s.Call("f"); },
     [](fx::Scene& s) {
       s.Label("f");
       s.Call("g");
       s.Return();
       s.Label("g");
       s.Let(fx::Var(kV), fx::Add(fx::Var(kV), fx::Int(1)));
       s.Return();
     },
     5 + 1, 1, 0},
    {"a value plan, then a wait that ends the turn",
     [](fx::Scene& s) {
       s.Let(fx::Var(kV), fx::Int(7));
       s.Raw(102, {{0, fx::kTypeInt, 0, fx::Int(1), {}, {}}});
       s.Let(fx::Var(kW), fx::Int(1));
     },
     {}, 2, 7, 0},
};

class RunNext : public FlowGame {
 protected:
  bool LoadShape(const Shape& c) {
    game = fx::Game{};
    g_RunFlags.quitRequested = 0;
    // 53 holds a call's passed integers (17 of them: index 0 and 1..16).
    game.IntVar(53, {17}).IntVar(kV).IntVar(kW);
    fx::Scene& s = Main();
    c.body(s);
    Idle(s);
    if (c.routines) c.routines(s);
    return Load();
  }
  void TearDown() override {
    g_EngineOptions.debugMode = 0;
    g_InactivePause.inactivePaused = 0;
    g_InactivePause.runWhenInactive = 1;
    g_VmHooks.vmPauseWaitHook = nullptr;
  }
};

int g_GateWaits = 0;
int32_t CountGateWait() {
  ++g_GateWaits;
  return 0;
}
int32_t QuitInGateWait() {
  ++g_GateWaits;
  g_RunFlags.quitRequested = 1;
  return 0;
}

}  // namespace

// Debug mode counts every instruction run, planned or not.
TEST_F(RunNext, DebugModeCountsEveryInstruction) {
  for (const Shape& c : kShapes) {
    ASSERT_TRUE(LoadShape(c)) << c.what;
    g_EngineOptions.debugMode = 1;
    const uint64_t before = g_VmRun.debugCmdCount;
    Frames(1);
    EXPECT_EQ(int64_t(g_VmRun.debugCmdCount - before), c.run) << c.what;
    EXPECT_EQ(I(kV), c.v) << c.what;
    EXPECT_EQ(I(kW), c.w) << c.what;
    g_EngineOptions.debugMode = 0;
    Script_FreeAll();
  }
}

// While the inactive pause holds tasks at the gate, every instruction passes
// the gate's wait, the one after a planned assignment too; a yield after it
// still ends the turn. A game that asked to run while inactive is not held:
// no instruction waits. The values are the same either way.
TEST_F(RunNext, EveryInstructionPassesTheInactivePauseGate) {
  for (uint8_t runWhenInactive : {0, 1}) {
    for (const Shape& c : kShapes) {
      ASSERT_TRUE(LoadShape(c)) << c.what;
      g_InactivePause.runWhenInactive = runWhenInactive;
      g_InactivePause.inactivePaused = 1;
      g_VmHooks.vmPauseWaitHook = CountGateWait;
      g_GateWaits = 0;
      Frames(1);
      EXPECT_EQ(g_GateWaits, runWhenInactive ? 0 : c.run) << c.what << ", run while inactive " << int(runWhenInactive);
      EXPECT_EQ(I(kV), c.v) << c.what;
      EXPECT_EQ(I(kW), c.w) << c.what;
      g_InactivePause.inactivePaused = 0;
      Script_FreeAll();
    }
  }
}

// Without debug mode or the pause the values are the same, and a wait after
// an assignment still ends the turn.
TEST_F(RunNext, ValuesAndTurnsAreTheSameWithoutDebugMode) {
  for (const Shape& c : kShapes) {
    ASSERT_TRUE(LoadShape(c)) << c.what;
    Frames(1);
    EXPECT_EQ(I(kV), c.v) << c.what;
    EXPECT_EQ(I(kW), c.w) << c.what;
    Script_FreeAll();
  }
}

// A quit request made between a planned assignment and the next
// instruction stops the task before that instruction.
TEST_F(RunNext, AQuitRequestStopsBeforeTheNextInstruction) {
  fx::Scene& s = Main();
  s.Let(fx::Var(kV), fx::Int(1));
  s.Let(fx::Var(kW), fx::Int(2));
  s.Loop(fx::Int(1));
  s.EndLoop();
  Idle(s);
  game.IntVar(kV).IntVar(kW);
  ASSERT_TRUE(Load());
  g_InactivePause.runWhenInactive = 0;
  g_InactivePause.inactivePaused = 1;
  g_VmHooks.vmPauseWaitHook = QuitInGateWait;
  g_GateWaits = 0;
  Frames(1);
  EXPECT_EQ(g_GateWaits, 1);
  EXPECT_EQ(I(kV), 1);
  EXPECT_EQ(I(kW), 0);
}

// An error in the instruction after a planned assignment, or in a called
// routine's first instruction, names that instruction's line: a loop's end
// in a routine refusing its caller's loop.
TEST_F(RunNext, AnErrorInAChainedInstructionNamesItsOwnLine) {
  for (bool afterAssignment : {true, false}) {
    game = fx::Game{};
    g_RunFlags.quitRequested = 0;
    fx::Scene& s = Main();
    s.Loop(fx::Int(2));
    s.Call("r");
    s.EndLoop();
    Idle(s);
    s.Label("r");
    s.Line(70);
    if (afterAssignment) s.Let(fx::Var(kV), fx::Add(fx::Var(kV), fx::Int(1)));
    s.Raw(59);  // line 71 after the assignment, else 70
    s.Return();
    game.IntVar(kV);
    ASSERT_TRUE(Load());
    ErrCapture err;
    Frames(1);
    ASSERT_TRUE(err.Has(101300)) << afterAssignment << " reported " << err.First();
    EXPECT_EQ(g_ErrReport.errLine, afterAssignment ? 71 : 70) << afterAssignment;
    EXPECT_EQ(I(kV), afterAssignment ? 1 : 0);
    Script_FreeAll();
  }
  g_RunFlags.quitRequested = 0;
}

// A planned assignment as the scene's last instruction: it runs, and the
// task then runs off the end as it would after any instruction.
TEST_F(RunNext, AnAssignmentThatEndsTheSceneRunsOffItsEnd) {
  for (bool step : {true, false}) {
    game = fx::Game{};
    g_RunFlags.quitRequested = 0;
    fx::Scene& s = Main();
    s.Let(fx::Var(kV), step ? fx::Add(fx::Var(kV), fx::Int(3)) : fx::Int(3));
    game.IntVar(kV);
    ASSERT_TRUE(Load());
    ErrCapture err;
    Frames(1);
    EXPECT_TRUE(err.Has(kErrPcOutOfScene)) << step << " reported " << err.First();
    EXPECT_EQ(I(kV), 3) << step;
    Script_FreeAll();
  }
  g_RunFlags.quitRequested = 0;
}

// A bare RETURN leaves no returned values behind, whatever the routine
// called before it returned: the counts of all three kinds are cleared.
TEST_F(RunNext, ABareReturnLeavesNoValuesOfAnEarlierReturn) {
  game.IntVar(53, {17}).IntVar(60, {17}).DoubleVar(61, {17}).TextVar(62, {17});
  game.IntVar(kV).DoubleVar(1002).TextVar(1003);
  fx::Scene& s = Main();
  s.Call("f");
  s.Call("g");
  s.Let(fx::Var(kV), fx::Elem(60, {fx::Int(1)}));
  s.Let(fx::Var(1002), fx::Elem(61, {fx::Int(1)}).As(fx::kTypeDouble));
  s.Let(fx::Var(1003), fx::Elem(62, {fx::Int(1)}).As(fx::kTypeText));
  Idle(s);
  s.Label("f");
  s.Return({fx::Int(5)}, {fx::Dbl(2.5)}, {fx::Text("x")});
  s.Label("g");
  s.Return();
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(I(kV), 0);
  EXPECT_EQ(D(1002), 0.0);
  EXPECT_EQ(T(1003), "");
}
