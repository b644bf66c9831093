// Block commands inside a called routine act only on the routine's own
// blocks, and LOOP evaluates its own count whatever kind the game's command
// table gives that argument.
#include <gtest/gtest.h>

#include <functional>

#include "scene_testutil.h"

namespace {

// Main opens an IF and a LOOP, then calls "r"; `routine` fills r.
int RunRoutine(const std::function<void(fx::Scene&)>& routine, ErrCapture* log) {
  // Cleared so that each game starts without a pending quit request.
  g_RunFlags.quitRequested = 0;
  fx::Game g;
  g.IntVar(1000);
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  s.If(fx::Int(1));
  s.Loop(fx::Int(1));
  // The routine runs while the caller's IF and LOOP are open. 1000 is set only if r returns
  // normally.
  s.Call("r");
  s.Let(fx::Var(1000), fx::Int(1));
  s.EndLoop();
  s.EndIf();
  EndWithWait(s);
  s.Label("r");
  routine(s);
  s.Return();
  int rc = LoadGame(g);
  // Frames run only when the game loaded, and the load result goes back to the caller to assert.
  if (rc == 0) RunFrames(1);
  (void)log;
  return rc;
}

TEST(FlowRoutine, BlockCommandsRefuseTheCallersBlocks) {
  struct Case {
    const char* what;
    std::function<void(fx::Scene&)> body;
  } cases[] = {
      {"46 end of branch", [](fx::Scene& s) { s.Raw(46); }},
      {"11 plain else", [](fx::Scene& s) { s.Raw(11); }},
      {"49 end of block", [](fx::Scene& s) { s.Raw(49); }},
      {"59 end of loop", [](fx::Scene& s) { s.Raw(59); }},
  };
  // For each raw block-ending command that has no block of its own in r, the run must report
  // 101300 and leave 1000 at 0. The scripts are freed before the next game is built.
  for (const Case& c : cases) {
    ErrCapture log;
    ASSERT_EQ(RunRoutine(c.body, &log), 0) << c.what;
    EXPECT_TRUE(log.Has(101300)) << c.what << " reported " << log.First();
    EXPECT_EQ(IntVar(1000), 0) << c.what;
    Script_FreeAll();
  }
}

TEST(FlowRoutine, RoutinesOwnBlocksStillWork) {
  ErrCapture log;
  ASSERT_EQ(RunRoutine(
                [](fx::Scene& s) {
                  // The routine's own IF, ELSE and LOOP open and close inside it, so nothing is
                  // logged and the return goes on to set 1000.
                  s.If(fx::Int(0));
                  s.Else();
                  s.Loop(fx::Int(2));
                  s.EndLoop();
                  s.EndIf();
                },
                &log),
            0);
  EXPECT_TRUE(log.Empty()) << log.First();
  EXPECT_EQ(IntVar(1000), 1);
  Script_FreeAll();
}

TEST(FlowRoutine, LoopCountIsEvaluatedByTheLoopWhateverTheTableKind) {
  for (uint8_t kind : {0, 1, 2}) {
    g_RunFlags.quitRequested = 0;
    fx::Game g;
    g.IntVar(1000);
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    s.Loop(fx::Int(3));
    s.Let(fx::Var(1000), fx::Int(1), fx::kOpAdd);
    s.EndLoop();
    EndWithWait(s);
    ErrCapture log;
    ASSERT_EQ(LoadGame(g), 0);
    // Changed after LoadGame, so only the run sees each kind. The 3-pass loop must still add 3
    // every time.
    g_CmdTable.argKinds[56][0] = kind;
    RunFrames(1);
    EXPECT_EQ(IntVar(1000), 3) << "kind " << int(kind);
    EXPECT_TRUE(log.Empty()) << log.First();
    Script_FreeAll();
  }
}

}  // namespace
