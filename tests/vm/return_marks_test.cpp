// A RETURN without values is a command without arguments: like every fetch
// of such a command it leaves no argument id marked as given, so nothing
// that runs after it can take the call's (or the routine's last command's)
// arguments for its own.
#include "flow_game.h"
#include "vm/cmd/args_internal.h"

namespace {

fx::Arg A(const char* name, const fx::Expr& e) { return fx::Arg{name, e, 0}; }

// Ids still marked given, as "id=slot" words.
std::string MarkedIds() {
  std::string marked;
  for (int id = 0; id < kArgIdMax; ++id)
    if (g_ArgGiven[id]) marked += std::to_string(id) + "=" + std::to_string(g_ArgGiven[id]) + " ";
  return marked;
}

// A started task calls a routine with given values; the routine's last
// command before its bare RETURN may have given arguments too. The task
// then ends with a bare RETURN at depth 0. The system task only waits, so
// the task's instructions are the last the passes run.
class BareReturn : public FlowGame, public testing::WithParamInterface<bool> {};

TEST_P(BareReturn, LeavesNoArgumentMarkedGiven) {
  const bool routineFetches = GetParam();
  game.IntVar(1000).IntVar(1001);
  fx::Scene& s = Main();
  s.Cmd("taskstart", {A("path", fx::Text("t")), A("label", fx::Text("t"))});
  s.Label("idle");
  s.Cmd("wait", {{"frames", fx::Int(1000)}});
  s.Jump("idle");
  s.Label("t");
  s.Call("g", {fx::Int(5), fx::Int(6)});
  s.Let(fx::Var(1001), fx::Int(1), fx::kOpAdd);  // no fetch of its own
  s.Return();
  s.Label("g");
  if (routineFetches) s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Let(fx::Var(1000), fx::Int(1), fx::kOpAdd);
  s.Return();
  ASSERT_TRUE(Load());
  Frames(4);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_EQ(I(1000), 1);  // the routine ran
  EXPECT_EQ(I(1001), 1);  // and the task after it, to its end
  EXPECT_EQ(MarkedIds(), "");
}

// Without and with a command of the routine's own between the call and
// the RETURN.
INSTANTIATE_TEST_SUITE_P(Routines, BareReturn, testing::Bool());

}  // namespace
