// The task runner over tasks whose code is built in memory: key order, run
// bytes, frame and millisecond waits, message flag, pass stamps, another
// pass, and running past the end of a scene.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/display/window.h"
#include "shell/frame/frame.h"
#include "shell/window.h"
#include "vm/vm_internal.h"
#include "flow_testutil.h"

namespace {
// Entries are the running task's name followed by its instruction index.
std::vector<std::string> g_Log;

// "?" when no task node is current.
std::string CurName() { return g_VmRun.curTask.node ? g_VmRun.curTask.node->name : "?"; }
// Returning 1 ends the task's turn; LogGo returns 0, so the next instruction runs in the same
// turn.
int32_t LogYield() {
  g_Log.push_back(CurName() + std::to_string(g_VmRun.curTask.instr));
  return 1;
}
int32_t LogGo() {
  g_Log.push_back(CurName() + std::to_string(g_VmRun.curTask.instr));
  return 0;
}
// Sets a two-pass wait on the running task, then yields.
int32_t WaitTwoPasses() {
  g_VmRun.curTask.task->frameWait = 2;
  return 1;
}
// Deadline 10 ms past the clock; with the manual clock at 1000 it is 1010.
int32_t WaitTenMs() {
  g_VmRun.curTask.task->deadlineMs = Clock_Ms64() + 10;
  return 1;
}
// Requests another pass within the frame and yields.
int32_t AskAnotherPass() {
  g_VmRun.vmPassAgain = 1;
  return 1;
}

// A scene made of the given handlers; handler array 0 is the step gate.
struct MemScene {
  // Every entry of array 0 is Vm_StepGate and array 1 holds the commands; line numbers run 10, 11
  // and so on. code points into these vectors, so a MemScene must outlive every task given its
  // code.
  std::vector<CmdHandler> cmds, gates;
  std::vector<uint32_t> lines;
  SceneCode code;
  explicit MemScene(std::vector<CmdHandler> h) : cmds(std::move(h)), gates(cmds.size(), Vm_StepGate) {
    for (size_t i = 0; i < cmds.size(); ++i) lines.push_back(uint32_t(10 + i));
    code.count = uint32_t(cmds.size());
    code.handlers[0] = gates.data();
    code.handlers[1] = cmds.data();
    code.lines = lines.data();
  }
};

class TaskRunner : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Obj_CreateSystemRoots(), 0);
    root = g_TreeRoots[kTreeTask].root;
    // The system task and its sibling group start without code: they are
    // skipped, which keeps the log to the tasks made here.
    g_Log.clear();
  }
  // Copies the code pointers into a fresh task record, marks it as having a scene and links it
  // under parent with key.
  ObjNode* AddTask(ObjNode* parent, const char* name, int64_t key, const MemScene& s, uint8_t kind = kObjKindLeaf) {
    ObjNode* n = Obj_NewNode(name, std::strlen(name), kind, nullptr);
    TaskRec* t = Task_NewRecord(n);
    t->code = s.code;
    t->hasScene = 1;
    Obj_LinkChild(parent, n, key);
    return n;
  }
  static TaskRec* Rec(ObjNode* n) { return static_cast<TaskRec*>(n->record); }
  // One pass: clears the another-pass flag and advances the pass counter, then runs every task
  // under root once.
  void Pass() {
    g_VmRun.vmPassAgain = 0;
    ++g_VmRun.vmPassCounter;
    Vm_RunTasks(root);
  }
  ObjNode* root = nullptr;
};
}  // namespace

// Each handler yields, so every pass advances each task by one instruction: c0, b0, a0 in the
// first pass and c1, b1, a1 in the second.
TEST_F(TaskRunner, GreaterKeyRunsFirstInEveryPass) {
  MemScene s({LogYield, LogYield, LogYield});
  AddTask(root, "a", 1, s);
  AddTask(root, "b", 2, s);
  AddTask(root, "c", 2, s);  // equal keys: the later-linked one runs first
  Pass();
  Pass();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"c0", "b0", "a0", "c1", "b1", "a1"}));
}

// The two LogGo handlers run in the same turn as the yielding one after them. The pass's last
// result is that yield's 1.
TEST_F(TaskRunner, HandlersRunUntilOneYields) {
  MemScene s({LogGo, LogGo, LogYield, LogYield});
  AddTask(root, "t", 1, s);
  Pass();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"t0", "t1", "t2"}));
  EXPECT_EQ(g_VmRun.vmLastResult, 1);
}

TEST_F(TaskRunner, RunBytesAreAndedBitwise) {
  MemScene s({LogYield, LogYield});
  struct Case {
    uint8_t a, b;
    bool runs;
  } cases[] = {{1, 1, true}, {1, 2, false}, {3, 1, true}, {0, 1, false}, {255, 2, true}};
  for (const Case& c : cases) {
    g_Log.clear();
    ObjNode* n = AddTask(root, "t", 1, s);
    Rec(n)->runA = c.a;
    Rec(n)->runB = c.b;
    Pass();
    EXPECT_EQ(!g_Log.empty(), c.runs) << int(c.a) << " & " << int(c.b);
    // Ends each case's task so only the next case's task can log.
    Task_End(n);
  }
}

TEST_F(TaskRunner, StoppedGroupHidesItsTasks) {
  MemScene s({LogYield, LogYield});
  // The group's own code never shows in the log. inner runs under it, ahead of outer, because the
  // group's key 5 is greater. Clearing the group's run byte B hides inner, and only outer runs its
  // second instruction.
  ObjNode* g = AddTask(root, "g", 5, s, kObjKindGroup);
  AddTask(g, "inner", 1, s);
  AddTask(root, "outer", 1, s);
  Pass();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"inner0", "outer0"}));
  g_Log.clear();
  Rec(g)->runB = 0;
  Pass();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"outer1"}));
}

TEST_F(TaskRunner, FrameWaitResumesOnTheCountedPass) {
  MemScene s({WaitTwoPasses, LogYield});
  AddTask(root, "w", 1, s);
  Pass();  // sets the wait
  Pass();  // 2 -> 1
  EXPECT_TRUE(g_Log.empty());
  Pass();  // 1 -> 0, runs
  EXPECT_EQ(g_Log, (std::vector<std::string>{"w1"}));
}

TEST_F(TaskRunner, MillisecondWaitFollowsTheClock) {
  Clock_SetManual(true, 1000);
  MemScene s({WaitTenMs, LogYield});
  ObjNode* n = AddTask(root, "w", 1, s);
  Pass();
  // 1000 + 10. At 1009 nothing runs; at 1010 w1 runs and the deadline is cleared to 0.
  EXPECT_EQ(Rec(n)->deadlineMs, 1010u);
  Clock_Advance(9);
  Pass();
  EXPECT_TRUE(g_Log.empty());
  Clock_Advance(1);
  Pass();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"w1"}));
  EXPECT_EQ(Rec(n)->deadlineMs, 0u);
  Clock_SetManual(false);
}

namespace {
int g_MsgSteps = 0;
TaskRec* g_Typing = nullptr;
// Counts steps only for g_Typing and clears its flag at the second one.
void CountMsgStep(TaskRec* t) {
  if (t != g_Typing) return;
  ++g_MsgSteps;
  if (g_MsgSteps == 2) t->msgFlag = 0;  // the message finished typing
}
}  // namespace

TEST_F(TaskRunner, MessageFlagStopsCommandsButNotTheMessageStep) {
  MemScene s({LogYield, LogYield});
  ObjNode* n = AddTask(root, "m", 1, s);
  Rec(n)->msgFlag = 1;
  g_Typing = Rec(n);
  // With no hook installed, the flag blocks the command. In the next pass the step runs once and
  // the flag stays set. In the third, the step clears the flag and the command runs in that same
  // pass.
  Pass();
  EXPECT_TRUE(g_Log.empty());
  g_VmHooks.msgStepTaskHook = CountMsgStep;
  Pass();
  EXPECT_EQ(g_MsgSteps, 1);
  EXPECT_TRUE(g_Log.empty());
  Pass();
  EXPECT_EQ(g_MsgSteps, 2);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"m0"}));
  g_VmHooks.msgStepTaskHook = nullptr;
}

namespace {
ObjNode* g_Moved = nullptr;
int32_t RelinkOtherHigh() {
  // Moves another task in front of everyone while the pass runs.
  Obj_Relink(g_Moved, 1000);
  g_Log.push_back(CurName());
  return 1;
}
}  // namespace

TEST_F(TaskRunner, ATaskRunsAtMostOncePerPassWhileTheTreeChanges) {
  MemScene s({LogYield, LogYield});
  MemScene mover({RelinkOtherHigh, LogYield});
  AddTask(root, "a", 1, s);
  g_Moved = AddTask(root, "b", 2, s);
  AddTask(root, "c", 3, mover);
  // c (key 3) runs first and moves b to key 1000. The log still holds b and a once each after c.
  Pass();
  // b ran before c moved it; it is not run again, and a still gets its turn.
  EXPECT_EQ(g_Log, (std::vector<std::string>{"c", "b0", "a0"}));
}

TEST_F(TaskRunner, AnotherPassRunsWithinTheFrame) {
  MemScene s({AskAnotherPass, LogYield, LogYield});
  AddTask(root, "p", 1, s);
  uint64_t before = g_VmRun.vmPassCounter;
  // The first pass runs AskAnotherPass, and the flag it sets brings a second pass in the same
  // call, where p1 logs. The counter therefore moves by 2.
  Vm_RunFramePasses();
  EXPECT_EQ(g_VmRun.vmPassCounter, before + 2);
  EXPECT_EQ(g_Log, (std::vector<std::string>{"p1"}));
}

// The system task is reported but kept: the engine holds on to its node.
TEST_F(TaskRunner, SystemTaskRunningPastItsEndStaysWithoutScene) {
  MemScene s({LogGo});
  ObjNode* sys = Task_SystemNode();
  ASSERT_NE(sys, nullptr);
  Rec(sys)->code = s.code;
  Rec(sys)->hasScene = 1;
  ErrCapture err;
  // The one-instruction system code never yields, so it runs past its end. 900060 is reported, the
  // scene flag cleared and the node left linked. The quit flag is then cleared so it does not stop
  // the next pass.
  Pass();
  EXPECT_TRUE(err.Has(900060));
  ASSERT_EQ(Task_SystemNode(), sys);
  EXPECT_EQ(Rec(sys)->hasScene, 0);
  EXPECT_NE(sys->parent, nullptr);
  g_RunFlags.quitRequested = 0;
  Pass();  // skipped from now on
  EXPECT_EQ(g_Log, (std::vector<std::string>{"SYSTEM0"}));
}

TEST_F(TaskRunner, RunningPastTheLastInstructionEndsTheTask) {
  MemScene s({LogGo, LogGo});
  ObjNode* n = AddTask(root, "off", 1, s);
  uint32_t before = root->childCount;
  ErrCapture err;
  // Two non-yielding handlers run off the end: 900060 is reported, the quit flag is set, and the
  // task leaves the root.
  Pass();
  EXPECT_TRUE(err.Has(900060));
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
  EXPECT_EQ(root->childCount, before - 1);
  (void)n;  // freed after the pass
  EXPECT_EQ(g_Log, (std::vector<std::string>{"off0", "off1"}));
}

TEST_F(TaskRunner, QuitStopsEveryTask) {
  MemScene s({LogYield, LogYield});
  AddTask(root, "a", 1, s);
  AddTask(root, "b", 2, s);
  g_RunFlags.quitRequested = 1;
  // With quit set before the pass, no task runs even its first instruction.
  Pass();
  EXPECT_TRUE(g_Log.empty());
}

TEST_F(TaskRunner, StepGateRunsTheCommandWhilePausedWithoutAWaiter) {
  MemScene s({LogYield, LogYield});
  AddTask(root, "g", 1, s);
  g_InactivePause.runWhenInactive = 0;
  g_InactivePause.inactivePaused = 1;  // handler array 0: the gate steps into array 1
  Pass();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"g0"}));
}

namespace {
ObjNode* g_Victim = nullptr;
int32_t EndVictim() {
  Task_End(g_Victim);
  g_Log.push_back(CurName());
  return 1;
}
}  // namespace

TEST_F(TaskRunner, ATaskEndedDuringThePassDoesNotRunAndIsFreedAfterIt) {
  MemScene s({LogYield, LogYield});
  MemScene killer({EndVictim, LogYield});
  g_Victim = AddTask(root, "victim", 1, s);
  AddTask(root, "killer", 2, killer);
  uint32_t before = root->childCount;
  // killer (key 2) runs first and ends victim (key 1), which then gets no turn. The child count is
  // lower once the pass ends, and the next pass runs only killer1.
  Pass();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"killer"}));
  EXPECT_EQ(root->childCount, before - 1);
  Pass();
  EXPECT_EQ(g_Log, (std::vector<std::string>{"killer", "killer1"}));
}

namespace {
int g_Asked = 0;
// Counts each question and answers yes.
int AnswerYes(PlatWindow*, const char*, const char*) {
  ++g_Asked;
  return 1;
}
int32_t Spin() {
  // Runs itself again: a long stretch of commands within one turn.
  static int left = 0;
  // left restarts at 1024 whenever it reaches 0. Setting pc back to its own instruction makes the
  // runner execute Spin again, so each pass runs it 1024 times and yields on the last.
  if (left == 0) left = 1024;
  g_VmRun.curTask.task->pc = g_VmRun.curTask.instr;
  return --left == 0 ? 1 : 0;
}
}  // namespace

TEST_F(TaskRunner, DebugModeAsksToQuitOnceTheMouseVisitedAllFourCorners) {
  g_EngineOptions.debugMode = 1;
  g_DesktopMetrics.width = 800;
  g_DesktopMetrics.height = 600;
  g_WndUi.askYesNo = AnswerYes;
  g_VmHooks.vmAskYesNoHook = Win_AskYesNoMain;
  MemScene s({Spin});
  AddTask(root, "spin", 1, s);
  // Each lies a few pixels inside a corner of the 800 by 600 desktop. Each round visits the middle
  // and then one corner. The question comes only after the fourth corner, where AnswerYes leads to
  // a quit request and a cleared corner mask.
  const std::pair<int, int> corners[] = {{0, 0}, {8, 591}, {791, 3}, {799, 599}};
  for (size_t k = 0; k < 4; ++k) {
    PlatMouse_SetFake(true, 400, 300);  // the middle counts for nothing
    Pass();
    EXPECT_EQ(g_Asked, 0);
    PlatMouse_SetFake(true, corners[k].first, corners[k].second);
    Pass();
    EXPECT_EQ(g_Asked, k == 3 ? 1 : 0) << k;
  }
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
  EXPECT_EQ(g_VmRun.debugCornerMask, 0);
  PlatMouse_SetFake(false);
}
