// Calls and returns end to end: 16 passed and returned values of each kind
// with their given flags, missing values, 63 nested calls, jumps across
// scenes and labels found by name at run time.
#include "flow_game.h"

namespace {
// Work variables of the tests below: 1100 to 1103 sum what a call passed and its flags, 1104 to
// 1107 what a RETURN gave back and its flags, and 1108 adds up the any entries of both sides.
constexpr uint32_t kSumI = 1100, kSumD = 1101, kText = 1102, kFlags = 1103;
constexpr uint32_t kRetI = 1104, kRetD = 1105, kRetText = 1106, kRetFlags = 1107, kAny = 1108;

// Records of the system variables the scenes read, bounded like the values.
void CallVars(fx::Game& g) {
  // Variable 48 indexes every At read. The 16-pass loops can only reach the expected sums if it
  // steps through the value numbers 1 to 16, because index 0 reads 0.
  g.IntVar(48);
  // Each record has 17 elements: index 0 plus the value numbers 1 to 16. The sums the tests expect
  // show the layout. 53 to 59 hold what a call passed: 53 integers, 54 doubles, 55 texts, 56 any,
  // and 57 to 59 the integer, double and text flags. 60 to 66 hold what a RETURN gave back, in the
  // same order.
  for (uint16_t n : {53, 56, 57, 58, 59, 60, 63, 64, 65, 66, 67}) g.IntVar(n, {17});
  for (uint16_t n : {54, 61, 68}) g.DoubleVar(n, {17});
  for (uint16_t n : {55, 62, 69}) g.TextVar(n, {17});
}

// Reads element [variable 48] of a system variable as the given type, so a 16-pass loop around one
// call site visits all sixteen values.
fx::Expr At(uint16_t sysvar, uint8_t type = fx::kTypeInt) { return fx::Elem(sysvar, {fx::Var(48)}).As(type); }
}  // namespace

TEST_F(FlowGame, SixteenPassedAndReturnedValuesOfEachKind) {
  CallVars(game);
  game.IntVar(kSumI).DoubleVar(kSumD).TextVar(kText).IntVar(kFlags);
  game.IntVar(kRetI).DoubleVar(kRetD).TextVar(kRetText).IntVar(kRetFlags).IntVar(kAny);
  std::vector<fx::Expr> ints, dbls, strs, rints, rdbls, rstrs;
  // Sixteen distinct values of each kind go each way. For example, k*10 sums to 10*136 = 1360,
  // because 1+2+…+16 = 136.
  for (int k = 1; k <= 16; ++k) {
    ints.push_back(fx::Int(k * 10));
    dbls.push_back(fx::Dbl(k + 0.5));
    strs.push_back(fx::Text(std::string(1, char('a' + k - 1))));
    rints.push_back(fx::Int(k * 100));
    rdbls.push_back(fx::Dbl(k * 0.25));
    rstrs.push_back(fx::Text(std::string(1, char('A' + k - 1))));
  }
  fx::Scene& s = Main();
  // The loop after this call runs once f has returned, so it sums what f gave back.
  s.Call("f", ints, dbls, strs);
  s.Loop(fx::Int(16));
  s.Let(fx::Var(kRetI), At(60), fx::kOpAdd);
  s.Let(fx::Var(kRetD), At(61, fx::kTypeDouble), fx::kOpAdd);
  s.Let(fx::Var(kRetText), At(62, fx::kTypeText), fx::kOpAdd);
  // Each of the 16 returned values sets one flag per kind, so the three flag records add up to
  // 16*3 = 48.
  s.Let(fx::Var(kRetFlags), fx::Add(fx::Add(At(64), At(65)), At(66)), fx::kOpAdd);
  // kAny already holds 16 from f's own loop over 56, so these 16 bring it to 32.
  s.Let(fx::Var(kAny), At(63), fx::kOpAdd);
  s.EndLoop();
  Idle(s);
  s.Label("f");
  s.Loop(fx::Int(16));
  s.Let(fx::Var(kSumI), At(53), fx::kOpAdd);
  s.Let(fx::Var(kSumD), At(54, fx::kTypeDouble), fx::kOpAdd);
  s.Let(fx::Var(kText), At(55, fx::kTypeText), fx::kOpAdd);
  // Sixteen given values of each of three kinds give 16*3 = 48 set flags.
  s.Let(fx::Var(kFlags), fx::Add(fx::Add(At(57), At(58)), At(59)), fx::kOpAdd);
  s.Let(fx::Var(kAny), At(56), fx::kOpAdd);
  s.EndLoop();
  s.Return(rints, rdbls, rstrs);
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_EQ(I(kSumI), 10 * 136);
  // Sixteen doubles k+0.5 sum to 136 + 16*0.5 = 144.
  EXPECT_DOUBLE_EQ(D(kSumD), 136 + 8.0);
  EXPECT_EQ(T(kText), "abcdefghijklmnop");
  EXPECT_EQ(I(kFlags), 48);
  EXPECT_EQ(I(kRetI), 100 * 136);
  EXPECT_DOUBLE_EQ(D(kRetD), 136 * 0.25);
  EXPECT_EQ(T(kRetText), "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(I(kRetFlags), 48);
  EXPECT_EQ(I(kAny), 32);
  // A call depth back at 0 shows the RETURN undid the single call.
  EXPECT_EQ(SystemTask()->callDepth, 0);
}

TEST_F(FlowGame, MissingValuesReadZeroWithTheirFlagsClear) {
  CallVars(game);
  // Eight integer slots, one for each read below.
  game.IntVar(1200, {8});
  fx::Scene& s = Main();
  // Three integers and one text announced, only integer 2 given.
  s.Cmd("call", {{"label", fx::Text("g")}, {"i2", fx::Int(5)}}, fx::Scene::PackCounts(3, 0, 1));
  Idle(s);
  s.Label("g");
  // The reads, in order: int flag 1, int flag 2, int value 2, int value 1, text flag 1, any at 2,
  // int value 4 (past the three announced) and int flag 0.
  const fx::Expr reads[] = {fx::Elem(57, {fx::Int(1)}), fx::Elem(57, {fx::Int(2)}), fx::Elem(53, {fx::Int(2)}),
                            fx::Elem(53, {fx::Int(1)}), fx::Elem(59, {fx::Int(1)}), fx::Elem(56, {fx::Int(2)}),
                            fx::Elem(53, {fx::Int(4)}), fx::Elem(57, {fx::Int(0)})};
  for (int k = 0; k < 8; ++k) s.Let(fx::Elem(1200, {fx::Int(k)}), reads[k]);
  s.Return();
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  const int64_t want[] = {0, 1, 5, 0, 0, 1, 0, 0};  // values are numbered from 1: index 0 reads 0
  for (int k = 0; k < 8; ++k) EXPECT_EQ(I(1200, k), want[k]) << k;
}

class FlowCallDepth : public FlowGame, public testing::WithParamInterface<int> {};

TEST_P(FlowCallDepth, SixtyThreeNestedCallsAndNoMore) {
  int depth = GetParam();
  game.IntVar(1000);
  fx::Scene& s = Main();
  s.Call("c1");
  Idle(s);
  // Builds the chain c1..c{depth}. Main's call to c1 is the first, each label calls the next, and
  // only the deepest one sets 1000. So 1000 reads 1 only when all depth calls succeeded.
  for (int k = 1; k <= depth; ++k) {
    s.Label("c" + std::to_string(k));
    if (k < depth) s.Call("c" + std::to_string(k + 1));
    else s.Let(fx::Var(1000), fx::Int(1));
    s.Return();
  }
  ASSERT_TRUE(Load());
  ErrCapture err;
  Frames(1);
  // At 64 the deepest call is refused with 101600, and 1000 stays 0.
  bool ok = depth <= 63;
  EXPECT_EQ(I(1000), ok ? 1 : 0);
  EXPECT_EQ(err.Has(101600), !ok);
  if (ok) {
    EXPECT_EQ(SystemTask()->callDepth, 0);
  }
}

// 62, 63 and 64 sit on both sides of the limit of 63.
INSTANTIATE_TEST_SUITE_P(Depths, FlowCallDepth, testing::Values(62, 63, 64));

TEST_F(FlowGame, ReturnAtDepthZeroOfTheSystemTaskIsRefused) {
  fx::Scene& s = Main();
  // A RETURN with no call to return from; the error it raises also requests quit.
  s.Return();
  Idle(s);
  ASSERT_TRUE(Load());
  ErrCapture err;
  Frames(1);
  EXPECT_TRUE(err.Has(101300));
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

TEST_F(FlowGame, JumpsAndCallsAcrossTwoScenes) {
  game.IntVar(1000).IntVar(1001).IntVar(1002);
  fx::Scene& s = Main();
  // The jump resolves "there" in scene 1 by name. The line below never runs, so 1000 ends at the 7
  // set in the other scene.
  s.Jump("there");
  s.Let(fx::Var(1000), fx::Int(99));  // skipped
  s.Label("back");
  s.Let(fx::Var(1001), fx::Int(1), fx::kOpAdd);
  s.Return();
  s.Label("fin");
  s.Let(fx::Var(1002), fx::Int(3));
  Idle(s);
  fx::Scene& other = game.Scene(1, "other.txt");
  other.Label("there");
  other.Let(fx::Var(1000), fx::Int(7));
  // Each call into scene 0's "back" adds 1 and returns here, so 1001 ends at 2.
  other.Call("back");
  other.Call("back");
  // Jumping to "fin" brings the task back to scene 0, which the scene == 0 check confirms, and
  // sets 1002 to 3 before idling.
  other.Jump("fin");
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_EQ(I(1000), 7);
  EXPECT_EQ(I(1001), 2);
  EXPECT_EQ(I(1002), 3);
  EXPECT_EQ(SystemTask()->scene, 0);
}

TEST_F(FlowGame, LabelNamedAtRunTime) {
  game.IntVar(1000).TextVar(1001);
  fx::Scene& s = Main();
  s.Let(fx::Var(1001), fx::Text("tar"));
  // "tar" + "get" builds "target" at run time. The assignment of 99 is jumped over, and 1000 gets
  // only the +1.
  s.JumpTo(fx::Add(fx::Var(1001), fx::Text("get")).As(fx::kTypeText));
  s.Let(fx::Var(1000), fx::Int(99));
  s.Label("target");
  s.Let(fx::Var(1000), fx::Int(1), fx::kOpAdd);
  s.Let(fx::Var(1001), fx::Text("nowhere"));
  // No label named "nowhere" exists, so this jump fails with 108180 and quit is requested.
  s.JumpTo(fx::Var(1001).As(fx::kTypeText));
  Idle(s);
  ASSERT_TRUE(Load());
  ErrCapture err;
  Frames(1);
  EXPECT_EQ(I(1000), 1);
  EXPECT_TRUE(err.Has(108180));
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

TEST_F(FlowGame, JumpInsideACallCountsFromTheCallsBases) {
  game.IntVar(1000);
  fx::Scene& s = Main();
  // The call runs twice inside an open IF and LOOP, and each pass adds 1, giving 2.
  s.If(fx::Int(1)).Loop(fx::Int(2));
  s.Call("sub");
  s.EndLoop().EndIf();
  Idle(s);
  s.Label("sub");
  s.Jump("sub2");
  s.Let(fx::Var(1000), fx::Int(50), fx::kOpAdd);  // skipped
  s.Label("sub2");
  // Blocks opened here count from the call's IF depth 1 and LOOP depth 1.
  s.If(fx::Int(1)).Let(fx::Var(1000), fx::Int(1), fx::kOpAdd).EndIf();
  s.Return();
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_EQ(I(1000), 2);
  // Both depths back at 0 show two things: the routine's own IF closed without touching the
  // caller's blocks, and the caller's blocks then closed normally.
  EXPECT_EQ(SystemTask()->ifDepth, 0);
  EXPECT_EQ(SystemTask()->loopDepth, 0);
}

TEST_F(FlowGame, LeavingBlocksOfTheCallerIsRefused) {
  fx::Scene& s = Main();
  s.Loop(fx::Int(2));
  s.Call("sub");
  s.EndLoop();
  Idle(s);
  s.Label("sub");
  s.Break(1);  // the only open loop belongs to the caller
  s.Return();
  ASSERT_TRUE(Load());
  ErrCapture err;
  Frames(1);
  EXPECT_TRUE(err.Has(101300));
}

class FlowPcCheck : public FlowGame, public testing::WithParamInterface<const char*> {};

TEST_P(FlowPcCheck, ALabelOutsideItsSceneIsRefused) {
  // The label file names pc 500 in a scene of a few instructions.
  game.Label("far", 0, 500);
  game.IntVar(1000);
  fx::Scene& s = Main();
  std::string how = GetParam();
  // Each parameter reaches the out-of-scene pc by a different move. The Let below must never run,
  // so 1000 stays 0.
  if (how == "jump") s.Jump("far");
  if (how == "call") s.Call("far");
  if (how == "task") s.Cmd("taskstart", {{"path", fx::Text("t")}, {"label", fx::Text("far")}});
  s.Let(fx::Var(1000), fx::Int(1));
  Idle(s);
  ASSERT_TRUE(Load());
  ErrCapture err;
  Frames(2);
  EXPECT_TRUE(err.Has(900060)) << err.Text();
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
  EXPECT_EQ(I(1000), 0);
}

INSTANTIATE_TEST_SUITE_P(Moves, FlowPcCheck, testing::Values("jump", "call", "task"));

// One to three doubles: their count lives partly in the top bits of the
// instruction's packed counts, both for the call and for the RETURN.
class FlowFewDoubles : public FlowGame, public testing::WithParamInterface<int> {};

TEST_P(FlowFewDoubles, PassAndReturnWithTheirCount) {
  const int n = GetParam();
  CallVars(game);
  game.DoubleVar(kSumD).IntVar(kAny).DoubleVar(kRetD).IntVar(kRetFlags);
  std::vector<fx::Expr> dbls, rdbls;
  for (int k = 1; k <= n; ++k) {
    dbls.push_back(fx::Dbl(k + 1.5));
    rdbls.push_back(fx::Dbl(k * 0.25));
  }
  fx::Scene& s = Main();
  // Only doubles are passed, so only the double records and the double flags 58 and 65 change.
  s.Call("f", {}, dbls, {});
  s.Loop(fx::Int(16));
  s.Let(fx::Var(kRetD), At(61, fx::kTypeDouble), fx::kOpAdd);
  s.Let(fx::Var(kRetFlags), At(65), fx::kOpAdd);  // given flags up to the count
  s.EndLoop();
  Idle(s);
  s.Label("f");
  s.Loop(fx::Int(16));
  s.Let(fx::Var(kSumD), At(54, fx::kTypeDouble), fx::kOpAdd);
  s.Let(fx::Var(kAny), At(58), fx::kOpAdd);
  s.EndLoop();
  s.Return({}, rdbls, {});
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  double sum = 0, rsum = 0;
  // For n = 2, sum = 2.5 + 3.5 = 6 and rsum = 0.25 + 0.5 = 0.75. For n = 3 they are 10.5 and 1.5.
  for (int k = 1; k <= n; ++k) sum += k + 1.5, rsum += k * 0.25;
  EXPECT_DOUBLE_EQ(D(kSumD), sum);  // one double: 2.5
  EXPECT_EQ(I(kAny), n);
  EXPECT_DOUBLE_EQ(D(kRetD), rsum);
  EXPECT_EQ(I(kRetFlags), n);
}

INSTANTIATE_TEST_SUITE_P(Counts, FlowFewDoubles, testing::Values(1, 2, 3));

// A call or RETURN that announces values and gives none: the values read 0
// with their flags clear, never what the last call passed or returned in
// the same frames. One double announced takes the call's evaluating path,
// none the planned one.
class FlowNoneGiven : public FlowGame, public testing::WithParamInterface<int> {};

TEST_P(FlowNoneGiven, AnnouncedValuesReadZeroNotTheLastCallsValues) {
  CallVars(game);
  game.IntVar(1200, {10});
  fx::Scene& s = Main();
  // This earlier call passes 7, 8, 9 and f returns 70, 80, which leaves values that a stale read
  // would show.
  s.Call("f", {fx::Int(7), fx::Int(8), fx::Int(9)});
  // Announces three integers and GetParam() doubles, and passes none of them.
  s.Cmd("call", {{"label", fx::Text("g")}}, fx::Scene::PackCounts(3, GetParam(), 0));
  const fx::Expr after[] = {fx::Elem(60, {fx::Int(1)}), fx::Elem(60, {fx::Int(2)}), fx::Elem(64, {fx::Int(1)}),
                            fx::Elem(64, {fx::Int(2)})};
  // Elements 6 to 9 take returned integers 1 and 2 and their flags after g's RETURN.
  for (int k = 0; k < 4; ++k) s.Let(fx::Elem(1200, {fx::Int(6 + k)}), after[k]);
  Idle(s);
  s.Label("f");
  s.Return({fx::Int(70), fx::Int(80)});
  s.Label("g");
  for (int k = 0; k < 3; ++k) {
    // Elements 0 to 2 take the passed integers and elements 3 to 5 their flags. All must read 0,
    // not 7, 8, 9 or 1.
    s.Let(fx::Elem(1200, {fx::Int(k)}), fx::Elem(53, {fx::Int(k + 1)}));
    s.Let(fx::Elem(1200, {fx::Int(3 + k)}), fx::Elem(57, {fx::Int(k + 1)}));
  }
  // Announces two returned integers and gives none.
  s.Cmd("return", {}, fx::Scene::PackCounts(2, 0, 0));
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_EQ(SystemTask()->callDepth, 0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(I(1200, k), 0) << "element " << k;
}

INSTANTIATE_TEST_SUITE_P(Paths, FlowNoneGiven, testing::Values(0, 1));
