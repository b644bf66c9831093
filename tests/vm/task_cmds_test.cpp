// Task commands end to end: starting tasks at labels with start values,
// their key order, waits against the settable clock, another pass, ending
// tasks, queries and the task state string.
#include "flow_game.h"

namespace {
// Builds a named command argument. op is the assignment operator, 0 unless a test passes one such
// as fx::kOpSub.
fx::Arg A(const char* name, const fx::Expr& e, uint8_t op = 0) { return fx::Arg{name, e, op}; }
fx::Expr Str(const char* s) { return fx::Text(s); }
// Finds a task by path under the task root; tests compare with nullptr to see that a task has
// ended.
ObjNode* TaskNode(const char* path) {
  return Obj_FindByPath(g_TreeRoots[kTreeTask].root, path, kObjFindLeaf | kObjFindQuiet);
}
// kLog is the 8-element order log and kIdx the next slot to write in it.
constexpr uint32_t kLog = 1000, kIdx = 1001;
}  // namespace

TEST_F(FlowGame, StartedTasksGetTheirStartValuesAndEndByReturn) {
  // Start values given as i<n> land in element n of integer variable 67, and f<n> in element n of
  // double variable 68. Both have 17 elements so index 10 fits. The task copies 67[1], 67[10] and
  // 67[2] into 1000 and 68[2] into 1001. 67[2] reads 0 because no i2 was given.
  game.IntVar(67, {17}).DoubleVar(68, {17}).IntVar(1000, {3}).DoubleVar(1001);
  fx::Scene& s = Main();
  s.Cmd("taskstart", {A("path", Str("worker")), A("label", Str("work")), A("i1", fx::Int(7)),
                      A("i10", fx::Int(9)), A("f2", fx::Int(3))});
  Idle(s);
  s.Label("work");
  s.Let(fx::Elem(1000, {fx::Int(0)}), fx::Elem(67, {fx::Int(1)}));
  s.Let(fx::Elem(1000, {fx::Int(1)}), fx::Elem(67, {fx::Int(10)}));
  s.Let(fx::Elem(1000, {fx::Int(2)}), fx::Elem(67, {fx::Int(2)}));
  s.Let(fx::Var(1001), fx::Elem(68, {fx::Int(2)}).As(fx::kTypeDouble));
  s.Return();  // depth 0: the task ends
  ASSERT_TRUE(Load());
  // The first frame only starts the task; with no key argument its key is 1.
  Frames(1);
  ObjNode* w = TaskNode("worker");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->key, 1);
  // The second frame runs the task through its return, which removes its node.
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_EQ(I(1000, 0), 7);
  EXPECT_EQ(I(1000, 1), 9);
  EXPECT_EQ(I(1000, 2), 0);
  EXPECT_DOUBLE_EQ(D(1001), 3.0);
  EXPECT_EQ(TaskNode("worker"), nullptr);
}

// Each task logs its id, advances kIdx and waits a frame, three times. Task b has key 2 and runs
// before a in every frame, giving 2, 1, 2, 1, 2, 1, and the seventh slot keeps 0. Five frames
// cover the frame that starts them plus their three turns.
TEST_F(FlowGame, TasksInterleaveInKeyOrder) {
  game.IntVar(kLog, {8}).IntVar(kIdx);
  fx::Scene& s = Main();
  s.Cmd("taskstart", {A("path", Str("a")), A("label", Str("ta")), A("key", fx::Int(1))});
  s.Cmd("taskstart", {A("path", Str("b")), A("label", Str("tb")), A("key", fx::Int(2))});
  Idle(s);
  for (auto [label, id] : {std::pair{"ta", 1}, std::pair{"tb", 2}}) {
    s.Label(label);
    s.Loop(fx::Int(3));
    s.Let(fx::Elem(kLog, {fx::Var(kIdx)}), fx::Int(id));
    s.Let(fx::Var(kIdx), fx::Int(1), fx::kOpAdd);
    s.Cmd("wait", {{"frames", fx::Int(1)}});
    s.EndLoop();
    s.Return();
  }
  ASSERT_TRUE(Load());
  Frames(5);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  const int64_t want[] = {2, 1, 2, 1, 2, 1, 0};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(I(kLog, k), want[k]) << k;
}

// Task now asks for another pass in the frame it is started, and later is started in that same
// frame. One frame therefore sets both variables; the next test shows later alone needing a second
// frame.
TEST_F(FlowGame, PassFlagRunsTheNewTaskInTheSameFrame) {
  game.IntVar(1000).IntVar(1001);
  fx::Scene& s = Main();
  s.Cmd("taskstart", {A("path", Str("now")), A("label", Str("t1")), A("pass", fx::Int(1))});
  s.Cmd("taskstart", {A("path", Str("later")), A("label", Str("t2"))});
  Idle(s);
  s.Label("t1").Let(fx::Var(1000), fx::Int(1)).Return();
  s.Label("t2").Let(fx::Var(1001), fx::Int(1)).Return();
  ASSERT_TRUE(Load());
  Frames(1);
  // The other pass that "now" asked for runs both new tasks.
  EXPECT_EQ(I(1000), 1);
  EXPECT_EQ(I(1001), 1);
}

// Without the pass flag the new task's first turn comes in the next frame.
TEST_F(FlowGame, NewTaskWithoutPassFlagWaitsForTheNextFrame) {
  game.IntVar(1001);
  fx::Scene& s = Main();
  s.Cmd("taskstart", {A("path", Str("later")), A("label", Str("t2"))});
  Idle(s);
  s.Label("t2").Let(fx::Var(1001), fx::Int(1)).Return();
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(I(1001), 0);
  Frames(1);
  EXPECT_EQ(I(1001), 1);
}

TEST_F(FlowGame, WaitsByPassesAndByMilliseconds) {
  // The clock is manual from 5000, so millisecond waits depend only on Clock_Advance.
  Clock_SetManual(true, 5000);
  game.IntVar(1000).IntVar(1001);
  fx::Scene& s = Main();
  s.Cmd("wait", {{"frames", fx::Int(2)}});
  s.Let(fx::Var(1000), fx::Int(1));
  s.Cmd("wait", {{"ms", fx::Int(50)}});
  s.Let(fx::Var(1001), fx::Int(1));
  s.Cmd("wait", {{"frames", fx::Int(0)}, {"ms", fx::Int(0)}});  // goes on at once
  s.Let(fx::Var(1001), fx::Int(2));
  Idle(s);
  ASSERT_TRUE(Load());
  // Two frames are not enough: the frame wait set in the first frame releases the scene in the
  // third.
  Frames(2);
  EXPECT_EQ(I(1000), 0);
  Frames(1);
  EXPECT_EQ(I(1000), 1);
  // 49 ms after the wait began is one short of 50, so three more frames still leave 1001 at 0.
  Clock_Advance(49);
  Frames(3);
  EXPECT_EQ(I(1001), 0);
  // At 50 ms the wait ends and 1001 becomes 1. The zero wait goes on at once and 1001 becomes 2,
  // all in this frame, so 1 is never seen.
  Clock_Advance(1);
  Frames(1);
  EXPECT_EQ(I(1001), 2);
  // Back to the real clock for later tests.
  Clock_SetManual(false);
}

TEST_F(FlowGame, EndingTasks) {
  game.IntVar(1000).IntVar(1001);
  fx::Scene& s = Main();
  // main starts a and self, waits a frame so both have run, then ends a and goes on in the same
  // turn to set 1000. self ends itself, so its next assignment never runs and 1001 stays 0. Once
  // both are gone the task root is left with two children.
  s.Cmd("taskstart", {A("path", Str("a")), A("label", Str("loop"))});
  s.Cmd("taskstart", {A("path", Str("self")), A("label", Str("selfend"))});
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Cmd("taskend", {A("path", Str("a"))});  // another task: goes on
  s.Let(fx::Var(1000), fx::Int(1));
  Idle(s);
  Idle(s.Label("loop"), "aloop");
  s.Label("selfend");
  s.Cmd("taskend", {A("path", Str("self"))});  // itself: yields, never resumes
  s.Let(fx::Var(1001), fx::Int(1));
  ASSERT_TRUE(Load());
  Frames(2);
  EXPECT_EQ(I(1000), 1);  // ending another task did not yield
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_EQ(I(1000), 1);
  EXPECT_EQ(I(1001), 0);
  EXPECT_EQ(TaskNode("a"), nullptr);
  EXPECT_EQ(TaskNode("self"), nullptr);
  EXPECT_EQ(g_TreeRoots[kTreeTask].root->childCount, 2u);
}

struct TaskErrCase {
  std::vector<fx::Arg> args;
  const char* cmd;
  int error;
};

// The parameter is a row index into the cases table inside the test; Range(0, 7) covers its seven
// rows.
class FlowTaskErrors : public FlowGame, public testing::WithParamInterface<int> {};

TEST_P(FlowTaskErrors, AreReported) {
  // Each row issues one command from main and expects its error code to be captured. Label t below
  // exists, so in the last row only the state argument is wrong.
  const TaskErrCase cases[] = {
      {{A("path", Str("g/"))}, "taskstart", 101293},
      {{A("path", Str("nosuch"))}, "taskstart", 101400},
      {{A("path", Str("x")), A("label", Str("nolabel"))}, "taskstart", 108180},
      {{A("path", Str("SYSTEM"))}, "taskend", 101420},
      {{}, "taskend", 101420},
      {{A("path", Str("nosuch"))}, "taskend", 101400},
      {{A("path", Str("x")), A("label", Str("t")), A("state", Str("garbage"))}, "taskstart", 900000},
  };
  const TaskErrCase& c = cases[GetParam()];
  fx::Scene& s = Main();
  s.Cmd(c.cmd, c.args);
  Idle(s);
  s.Label("t").Return();
  ASSERT_TRUE(Load());
  ErrCapture err;
  Frames(1);
  EXPECT_TRUE(err.Has(c.error)) << err.Text();
  // Each of these errors leaves the quit flag set.
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FlowTaskErrors, testing::Range(0, 7));

TEST_F(FlowGame, QueriesAnswerFactsOfATask) {
  game.IntVar(1000, {8}).TextVar(1001).DoubleVar(1002);
  fx::Scene& s = Main();
  // Task q idles with key 5 and run byte 3. The seven queries write into 1000[k]: q's presence
  // gives 1, a missing task or group 0, q's key 5 and its run byte 3. The current task gives call
  // depth 0 and loop depth 1, since only row 6 is wrapped in a one-count loop.
  s.Cmd("taskstart", {A("path", Str("q")), A("label", Str("idleq")), A("key", fx::Int(5)),
                      A("runb", fx::Int(3))});
  const std::vector<std::vector<fx::Arg>> queries = {
      {A("path", Str("q"))},                                          // exists
      {A("path", Str("nosuch"))},                                     // does not
      {A("path", Str("no/such"))},                                    // nor its group
      {A("path", Str("q")), A("query", fx::Int(1)), A("key", fx::Int(1))},
      {A("path", Str("q")), A("query", fx::Int(1)), A("runb", fx::Int(1))},
      {A("query", fx::Int(1)), A("calldepth", fx::Int(1))},          // the current task
      {A("query", fx::Int(1)), A("loopdepth", fx::Int(1))},
  };
  for (size_t k = 0; k < queries.size(); ++k) {
    std::vector<fx::Arg> args = queries[k];
    args.push_back(A("out", fx::Elem(1000, {fx::Int(int64_t(k))})));
    if (k == 6) s.Loop(fx::Int(1));
    s.Cmd("taskquery", args);
    if (k == 6) s.EndLoop();
  }
  // The scene file of q, as text.
  s.Cmd("taskquery", {A("path", Str("q")), A("query", fx::Int(1)), A("scenefile", fx::Int(1)),
                      A("out", fx::Var(1001))});
  // A presence query into a double variable yields 1.0.
  s.Cmd("taskquery", {A("path", Str("q")), A("out", fx::Var(1002))});
  Idle(s);
  Idle(s.Label("idleq"), "qloop");
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  const int64_t want[] = {1, 0, 0, 5, 3, 0, 1};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(I(1000, k), want[k]) << k;
  EXPECT_EQ(T(1001), "main.txt");
  EXPECT_DOUBLE_EQ(D(1002), 1.0);
}

TEST_F(FlowGame, StateStringCarriesStacksToAnotherTask) {
  game.TextVar(1001).IntVar(1002);
  fx::Scene& s = Main();
  // The state is captured inside an IF and the first pass of a 4-count loop. The wait in the body
  // keeps the later passes out of the first frame.
  s.If(fx::Int(1));
  s.Loop(fx::Int(4));
  s.Cmd("taskquery", {A("query", fx::Int(1)), A("state", fx::Int(1)), A("out", fx::Var(1001))});
  s.Let(fx::Var(1002), fx::Int(1), fx::kOpAdd);
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.EndLoop();
  s.EndIf();
  Idle(s);
  s.Label("clone");
  Idle(s, "cloneidle");
  ASSERT_TRUE(Load());
  Frames(1);
  std::string state = T(1001);
  ASSERT_GE(state.size(), 8u);
  // The first 8 bytes are a fixed prefix, checked byte for byte.
  EXPECT_EQ(state.substr(0, 8), std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  EXPECT_NE(state.find("main.txt"), std::string::npos);

  // Decode it into a new task through command 93 and compare the records.
  TaskRec* sys = SystemTask();
  // A new leaf linked under the task root with key 1 receives the decoded state. Its frames are
  // then compared with the system task's.
  ObjNode* node = Obj_NewNode("copy", 4, kObjKindLeaf, nullptr);
  TaskRec* copy = Task_NewRecord(node);
  Obj_LinkChild(g_TreeRoots[kTreeTask].root, node, 1);
  ASSERT_EQ(Task_DecodeState(copy, state.data(), state.size()), 0);
  EXPECT_EQ(copy->ifDepth, 1);
  EXPECT_EQ(copy->loopDepth, 1);
  EXPECT_EQ(copy->callDepth, 0);
  EXPECT_EQ(copy->loopFrames[0]->bodyPc, sys->loopFrames[0]->bodyPc);
  EXPECT_EQ(copy->loopFrames[0]->exitPc, sys->loopFrames[0]->exitPc);
  EXPECT_EQ(copy->loopFrames[0]->count, 4);
  EXPECT_EQ(copy->ifFrames[0]->endPc, sys->ifFrames[0]->endPc);
  // The query is the loop body's first instruction, so the decoded task resumes one past bodyPc.
  EXPECT_EQ(copy->pc, sys->loopFrames[0]->bodyPc + 1);  // just after the query
  EXPECT_EQ(copy->scene, 0);

  // Damaged strings are refused, never read past their end.
  ErrCapture err;
  // Cuts after 9 bytes, at half and one byte short all return 1.
  for (size_t cut : {size_t(9), state.size() / 2, state.size() - 1}) {
    EXPECT_EQ(Task_DecodeState(copy, state.data(), cut), 1) << cut;
  }
  std::string bad = state;
  // 'z' lies outside the 'a' to 'p' letters that Letters writes for digits, so this byte cannot be
  // read as a value.
  bad[9] = 'z';
  EXPECT_EQ(Task_DecodeState(copy, bad.data(), bad.size()), 1);
  EXPECT_TRUE(err.Has(900000));
}

TEST_F(FlowGame, MutatedStateStringsNeverBreakTheTask) {
  game.TextVar(1001);
  fx::Scene& s = Main();
  // The query runs inside sub, which is called from a loop inside an IF, so the decoded task has
  // call depth 1 and frames of each kind.
  s.If(fx::Int(1)).Loop(fx::Int(3)).Call("sub").EndLoop().EndIf();
  Idle(s);
  s.Label("sub");
  s.Cmd("taskquery", {A("query", fx::Int(1)), A("state", fx::Int(1)), A("out", fx::Var(1001))});
  s.Return();
  ASSERT_TRUE(Load());
  Frames(1);
  const std::string state = T(1001);
  ASSERT_GT(state.size(), 40u);
  ObjNode* node = Obj_NewNode("m", 1, kObjKindLeaf, nullptr);
  TaskRec* t = Task_NewRecord(node);
  Obj_LinkChild(g_TreeRoots[kTreeTask].root, node, 1);
  ASSERT_EQ(Task_DecodeState(t, state.data(), state.size()), 0);
  EXPECT_EQ(t->callDepth, 1);
  ErrCapture err;
  uint32_t seed = 12345;
  // A fixed linear congruential sequence, so any failing round can be replayed.
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 3000; ++round) {
    std::string m = state;
    // One to four edits per round, each at a position after the 8-byte prefix.
    int edits = 1 + int(next() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = 8 + next() % (m.size() - 8);
      switch (next() % 3) {
        // Case 0 writes a letter from 'a' to 'p', case 1 any byte, case 2 truncates at the
        // position.
        case 0: m[at] = char('a' + next() % 16); break;  // stays letters: values change
        case 1: m[at] = char(next()); break;
        case 2: m.resize(at); break;
      }
      // Once only the prefix is left, m.size() - 8 would be 0 and the next position would divide
      // by zero, so editing stops.
      if (m.size() <= 8) break;
    }
    // t is reused across rounds, so each decode starts from whatever the previous round left. The
    // checks below must hold after either result.
    int32_t r = Task_DecodeState(t, m.data(), m.size());
    ASSERT_TRUE(r == 0 || r == 1);
    ASSERT_LE(t->ifDepth, kVmMaxOpenDepth);
    ASSERT_LE(t->loopDepth, kVmMaxOpenDepth);
    ASSERT_LE(t->callDepth, kVmMaxOpenDepth);
    ASSERT_LT(t->pc, t->code.count);
    // Call frames 1 through callDepth + 1 must exist.
    for (int k = 1; k <= t->callDepth + 1; ++k) ASSERT_NE(t->callFrames[k], nullptr);
  }
}

// Depths that frames restore later (a loop's IF depth, an IF's LOOP depth)
// are bounded like the task's own: 200 would wrap the signed depth once the
// loop end restored it.
TEST_F(FlowGame, StateStringFrameDepthsAreBounded) {
  game.TextVar(1001);
  fx::Scene& s = Main();
  s.If(fx::Int(1));
  s.Loop(fx::Int(4));
  s.Cmd("taskquery", {A("query", fx::Int(1)), A("state", fx::Int(1)), A("out", fx::Var(1001))});
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.EndLoop();
  s.EndIf();
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  const std::string state = T(1001);
  // Prefix 8, IF depth 2, one IF frame 18 (its LOOP depth first), call depth
  // 2, LOOP depth 2, then the loop frame (its IF depth first).
  ASSERT_GT(state.size(), 34u);
  // "ab" is Letters(1, 2), the IF depth 1 at offset 8. Offset 10 holds the IF frame's LOOP depth,
  // 28 the call depth and 30 the LOOP depth, also 1. The loop frame's IF depth is at 32.
  ASSERT_EQ(state.substr(8, 2), "ab");
  ASSERT_EQ(state.substr(30, 2), "ab");
  ObjNode* node = Obj_NewNode("copy", 4, kObjKindLeaf, nullptr);
  TaskRec* copy = Task_NewRecord(node);
  Obj_LinkChild(g_TreeRoots[kTreeTask].root, node, 1);
  ErrCapture err;
  for (size_t at : {size_t(10), size_t(32)}) {
    std::string bad = state;
    // "mi" is 12 * 16 + 8 = 200, placed first as the IF frame's LOOP depth and then as the loop
    // frame's IF depth.
    bad.replace(at, 2, "mi");  // 200
    EXPECT_EQ(Task_DecodeState(copy, bad.data(), bad.size()), 1) << at;
  }
  EXPECT_TRUE(err.Has(900000));
  // The refused decodes leave the quit flag set. It is cleared so the frames below still run
  // tasks.
  g_RunFlags.quitRequested = 0;
  // A restorable depth deeper than the open blocks gets its frames.
  std::string deep = state;
  // "af" is 0 * 16 + 5.
  deep.replace(32, 2, "af");  // the loop restores IF depth 5
  ASSERT_EQ(Task_DecodeState(copy, deep.data(), deep.size()), 0);
  for (int k = 0; k <= 5; ++k) EXPECT_NE(copy->ifFrames[k], nullptr) << k;
  // Both run bytes are 1, so their AND is nonzero and the copy takes turns.
  copy->runA = copy->runB = 1;
  // Six frames give the decoded loop time to run out and restore the IF depth.
  Frames(6);  // the loop runs out and restores IF depth 5: no crash
  EXPECT_EQ(copy->loopDepth, 0);
  EXPECT_GE(copy->ifDepth, 0);
  EXPECT_LE(copy->ifDepth, 5);
}

// The order key's operators on an existing task's key (5): subtract,
// multiply and divide never leave it below 1, a division by 0 keeps it, set
// and add are taken as they come.
struct KeyOpCase {
  // The operator applied to the existing key 5.
  uint8_t op;
  // The operand given with the operator.
  int64_t value;
  // The key expected afterwards.
  int64_t key;
};

class TaskKeyOps : public FlowGame, public testing::WithParamInterface<KeyOpCase> {};

TEST_P(TaskKeyOps, ApplyToTheKey) {
  const KeyOpCase& c = GetParam();
  fx::Scene& s = Main();
  s.Cmd("taskstart", {A("path", Str("t")), A("label", Str("tidle")), A("key", fx::Int(5))});
  // The second taskstart names the existing task with only a key and an operator, so the operator
  // applies to the key 5 set by the first.
  s.Cmd("taskstart", {A("path", Str("t")), A("key", fx::Int(c.value), c.op)});
  Idle(s);
  Idle(s, "tidle");
  ASSERT_TRUE(Load());
  ErrCapture err;
  Frames(1);
  // No error is reported for any row, including division by 0.
  EXPECT_TRUE(err.Empty()) << err.Text();
  ASSERT_NE(TaskNode("t"), nullptr);
  EXPECT_EQ(TaskNode("t")->key, c.key);
}

// Traced from key 5: sub 4 gives 1, while sub 5 and sub 10 would reach 0 or below and give 1. mul
// 0 and mul -2 give 1, div 10 is 0 and becomes 1, and div -1 becomes 1. div 0 keeps 5. Set 0 gives
// 0 and add -10 gives -5, since set and add are not clamped.
INSTANTIATE_TEST_SUITE_P(Cases, TaskKeyOps,
                         testing::Values(KeyOpCase{fx::kOpSet, 0, 0}, KeyOpCase{fx::kOpSet, 9, 9},
                                         KeyOpCase{fx::kOpAdd, 3, 8}, KeyOpCase{fx::kOpAdd, -10, -5},
                                         KeyOpCase{fx::kOpSub, 3, 2}, KeyOpCase{fx::kOpSub, 4, 1},
                                         KeyOpCase{fx::kOpSub, 5, 1}, KeyOpCase{fx::kOpSub, 10, 1},
                                         KeyOpCase{fx::kOpMul, 3, 15}, KeyOpCase{fx::kOpMul, 0, 1},
                                         KeyOpCase{fx::kOpMul, -2, 1}, KeyOpCase{fx::kOpDiv, 2, 2},
                                         KeyOpCase{fx::kOpDiv, 10, 1}, KeyOpCase{fx::kOpDiv, -1, 1},
                                         KeyOpCase{fx::kOpDiv, 0, 5}));

namespace {
// Writes the low n hex digits of v, most significant first, each as 'a' plus the digit:
// Letters(200, 2) is "mi" and Letters(1, 2) is "ab".
std::string Letters(uint32_t v, int n) {
  std::string out;
  for (int k = n - 1; k >= 0; --k) out.push_back(char('a' + ((v >> (4 * k)) & 15)));
  return out;
}
}  // namespace

// A state string's depths, return scene and pc at their bounds: one past
// is 900000 with the task left as it was, the bound itself is taken.
TEST_F(FlowGame, StateStringBoundsAreExact) {
  game.TextVar(1001);
  fx::Scene& s = Main();
  // Captured at the top level, so the IF, call and LOOP depths are all 0.
  s.Cmd("taskquery", {A("query", fx::Int(1)), A("state", fx::Int(1)), A("out", fx::Var(1001))});
  Idle(s);
  ASSERT_TRUE(Load());
  Frames(1);
  const std::string state = T(1001);
  // Prefix, IF depth 0, call depth 0, LOOP depth 0, message word, pc, name.
  ASSERT_GT(state.size(), 38u);
  // The name follows the 8-letter name length at offset 30.
  const std::string name = state.substr(38);
  ASSERT_EQ(state.substr(30, 8), Letters(uint32_t(name.size()), 8));
  // pcs and scenes are the upper bounds the rows test against.
  const uint32_t pcs = SystemTask()->code.count, scenes = g_SceneTable.count;
  // Rebuilds a state from the prefix: the IF depth and that many IF frames, then the call depth.
  // With call set, one call frame follows whose last word is the return scene. Then come the LOOP
  // depth 0, a zero word and the pc word, then the original tail from offset 30.
  auto make = [&](uint32_t ifDepth, bool call, uint32_t retScene, uint32_t pc) {
    std::string m = state.substr(0, 8) + Letters(ifDepth, 2);
    // Each IF frame is 18 letters: a 2-letter depth then two 8-letter words.
    for (uint32_t k = 0; k < ifDepth; ++k) m += Letters(0, 2) + Letters(0, 8) + Letters(1, 8);
    m += Letters(call ? 1 : 0, 2);
    if (call) m += Letters(0, 2) + Letters(0, 2) + Letters(0, 8) + Letters(retScene, 8);
    m += Letters(0, 2) + Letters(0, 8) + Letters(pc, 8) + state.substr(30);
    return m;
  };
  struct Row {
    uint32_t ifDepth;
    bool call;
    uint32_t retScene, pc;
    bool taken;
  } rows[] = {
      {63, false, 0, 0, true},          {64, false, 0, 0, false},
      {0, true, scenes - 1, 0, true},   {0, true, scenes, 0, false},
      {0, false, 0, pcs - 1, true},     {0, false, 0, pcs, false},
  };
  ObjNode* node = Obj_NewNode("b", 1, kObjKindLeaf, nullptr);
  TaskRec* t = Task_NewRecord(node);
  Obj_LinkChild(g_TreeRoots[kTreeTask].root, node, 1);
  for (const Row& r : rows) {
    // Redecodes the captured state each row so t starts from known depths. Setting pc to 1 marks
    // it, so a refused decode can be seen to leave t unchanged.
    ASSERT_EQ(Task_DecodeState(t, state.data(), state.size()), 0);
    t->pc = 1;
    ErrCapture err;
    const std::string m = make(r.ifDepth, r.call, r.retScene, r.pc);
    int32_t got = Task_DecodeState(t, m.data(), m.size());
    if (r.taken) {
      EXPECT_EQ(got, 0) << r.ifDepth << " " << r.retScene << " " << r.pc;
      EXPECT_TRUE(err.Empty()) << err.Text();
      EXPECT_EQ(t->ifDepth, int(r.ifDepth));
      EXPECT_EQ(t->callDepth, r.call ? 1 : 0);
      EXPECT_EQ(t->pc, r.pc);
    } else {
      EXPECT_EQ(got, 1) << r.ifDepth << " " << r.retScene << " " << r.pc;
      EXPECT_TRUE(err.Has(900000)) << err.Text();
      EXPECT_EQ(t->ifDepth, 0);
      EXPECT_EQ(t->callDepth, 0);
      EXPECT_EQ(t->pc, 1u);
    }
    // Refused rows leave the quit flag set.
    g_RunFlags.quitRequested = 0;
  }
}
