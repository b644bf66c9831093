// Helpers of the script-data, scene, expression and variable tests: the
// shared error capture, and a fixture game loaded
// through the compiler store and run for some passes.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/files.h"
#include "shell/frame/frame.h"
#include "base/base.h"
#include "support/err_capture.h"
#include "support/game_load.h"
#include "support/script_writer.h"
#include "text/text.h"
#include "vm/cmd_schema.h"
#include "vm/vm_internal.h"

// The engine state a loaded game needs, without a window.
inline int LoadGame(const fx::Game& g) { return fx::StartGame(g.Build(), {.config = true, .sysVars = true}); }

// Runs passes until the quit flag is set or `frames` frames have passed.
using fx::RunFrames;

// A variable element's value.
using fx::DblVar;
using fx::IntVar;
using fx::StrVar;

// A scene whose last instruction keeps the task waiting, so that running off
// the end never happens in tests that look at variables afterwards.
inline void EndWithWait(fx::Scene& s) {
  s.Label("__end");
  s.Raw(102, {{0, fx::kTypeInt, 0, fx::Int(1), {}, {}}});  // wait one pass (id 0)
  s.Jump("__end");
}

// The same expression made unplannable without changing its value (a
// trailing ',' token is a no-op for the evaluator), to compare the planned
// and the evaluated forms of one instruction.
inline fx::Expr Unplanned(const fx::Expr& e) {
  fx::Expr u = e;
  u.bytes += fx::Token(',');
  return u;
}

// What a game leaves behind after one assignment to `target`: its value in
// every reading, the first error, and how many instructions ran planned.
struct LetOutcome {
  int64_t i = 0;    // the target, when it is a number
  double d = 0;     // the target, when it is a double
  std::string s;    // the target, when it is a text
  int err = 0;      // the first error reported
  int planned = 0;  // instructions the loader planned
};

// Ends `s` with `target op= value`, loads `g` (`tamper` then changes the
// loaded variables), runs two frames and reads the target back.
inline LetOutcome RunLetIn(const fx::Game& g, fx::Scene& s, uint32_t target, const fx::Expr& value, uint8_t op,
                           const std::function<void()>& tamper = {}) {
  g_RunFlags.quitRequested = 0;
  ErrCapture log;
  s.Let(fx::Var(int32_t(target)), value, op);
  EndWithWait(s);
  LetOutcome o;
  EXPECT_EQ(LoadGame(g), 0);
  const SceneCode* code = Scene_Code(0);
  for (uint32_t k = 0; code && k < code->count; ++k) o.planned += code->handlers[1][k] == Cmd_LetPlanned;
  if (tamper) tamper();
  RunFrames(2);
  const Variable& t = g_VarTable.vars[target];
  o.i = t.type == 1 ? IntVar(target) : 0;
  o.d = t.type == 2 ? DblVar(target) : 0;
  o.s = t.type == 3 ? StrVar(target) : "";
  o.err = log.First();
  Script_FreeAll();
  g_RunFlags.quitRequested = 0;
  return o;
}

// A planned assignment gives what the general evaluator gives.
inline void ExpectSameAsGeneral(const LetOutcome& planned, const LetOutcome& general, const std::string& what) {
  EXPECT_EQ(planned.i, general.i) << what;
  EXPECT_EQ(planned.d, general.d) << what;
  EXPECT_EQ(planned.s, general.s) << what;
  EXPECT_EQ(planned.err, general.err) << what;
  EXPECT_EQ(general.planned, 0) << what;
}
