// Jumps, calls with passed values and returns with returned values (43, 44,
// 77). A call made at depth d keeps its return information in call frame
// d+1 and the passed values in frame d+2; the code at depth n reads both its
// passed values and, after a return, the returned values in frame n+1.
#include <algorithm>
#include <cstring>

#include "base/base.h"
#include "vm/cmd/args_internal.h"
#include "vm/cmd.h"
#include "vm/vm_internal.h"

namespace {
// Id ranges of the value arguments: call 1-16 / 17-32 / 33-48, return
// 0-15 / 16-31 / 32-47.
constexpr int kCallFirstId = 1;
constexpr int kReturnFirstId = 0;

struct ValueCounts {
  int ints, dbls, strs;
};

// The three counts packed in the instruction's u16 field, each at most 16.
// Inlined: returned through memory, the three ints were written apart and
// read back as one, which the processor cannot forward (a stall per call).
[[gnu::always_inline]] inline ValueCounts UnpackCounts(uint16_t x) {
  const int lo = x & 0xFF;
  return ValueCounts{std::min(lo >> 3, kCallValueCount), std::min((lo & 7) * 4 + (x >> 14), kCallValueCount),
                     std::min((x >> 9) & 31, kCallValueCount)};
}

// Sets one frame's value counts of one direction; inlined, as a bare RETURN
// does nothing else with its frame.
[[gnu::always_inline]] inline void SetCounts(CallFrame* f, int groupBase, const ValueCounts& c) {
  f->groups[groupBase + 0][0] = uint8_t(c.ints);
  f->groups[groupBase + 1][0] = uint8_t(c.dbls);
  f->groups[groupBase + 2][0] = uint8_t(c.strs);
}

// Fills one frame's integer values of one direction from the fetched
// arguments (the counts set first). firstId is the id of integer value 1.
// Inlined: a call passes integers far more often than anything else, and
// the out-of-line fill below saves registers for its text copies.
[[gnu::always_inline]] inline void FillInts(CallFrame* f, int groupBase, int count, int firstId, int64_t* ints) {
  for (int k = 1; k <= count; ++k) {
    uint8_t s = g_ArgGiven[firstId + k - 1];
    ints[k] = s ? g_ArgInt[s] : 0;
    f->groups[groupBase + 0][k] = s ? 1 : 0;
  }
}

// The doubles and texts of one direction; doubles follow the integers' ids
// by 16, texts by 32.
[[gnu::noinline]] void FillDblsAndStrs(CallFrame* f, int groupBase, const ValueCounts& c, int firstId, double* dbls,
                                       std::string* strs) {
  const uint8_t* expr = g_VmRun.curTask.task->code.expr;
  for (int k = 1; k <= c.dbls; ++k) {
    uint8_t s = g_ArgGiven[firstId + kCallValueCount + k - 1];
    // Doubles arrive raw and are evaluated here in double arithmetic.
    dbls[k] = s ? g_ExprEvalFloat[g_ArgSlot[s].type](expr + g_ArgSlot[s].offset, g_ArgSlot[s].length) : 0.0;
    f->groups[groupBase + 1][k] = s ? 1 : 0;
  }
  for (int k = 1; k <= c.strs; ++k) {
    uint8_t s = g_ArgGiven[firstId + 2 * kCallValueCount + k - 1];
    if (s && g_ArgStr[s]) strs[k].assign(g_ArgStr[s]);
    else strs[k].clear();
    f->groups[groupBase + 2][k] = s ? 1 : 0;
  }
}

// Fills one frame's values of one direction, integers, then doubles, then
// texts: the doubles are evaluated here, in that order.
[[gnu::always_inline]] inline void FillValues(CallFrame* f, int groupBase, const ValueCounts& c, int firstId,
                                              int64_t* ints, double* dbls, std::string* strs) {
  FillInts(f, groupBase, c.ints, firstId, ints);
  if (c.dbls | c.strs) FillDblsAndStrs(f, groupBase, c, firstId, dbls, strs);
}

// Label index of a jump or call descriptor: resolved at load, else looked up
// by the text of its expression now. -1 after 108180.
int32_t LabelOf(const ArgDesc* d, bool jump) {
  if (jump && d->length >= kJumpResolvedBit) return int32_t(d->length & kJumpIndexMask);
  if (!jump) {
    if (const uint16_t pre = Scene_CallLabel(*d)) return pre;
  }
  char name[kExprTextSize];
  int32_t len = Flow_EvalText(d, name);
  if (g_RunFlags.quitRequested) return -1;
  int32_t label = Label_Find(name, size_t(len < 0 ? 0 : len));
  if (label < 0) Err_ScriptF(108180, 1, name);
  return label;
}

// Flow_GotoLabel without the block depths, as a call moves: inlined into
// the call, where the scene is nearly always the one running.
[[gnu::always_inline]] inline bool GotoLabelKeepDepths(TaskRec* t, int32_t label) {
  if (label < 0 || uint32_t(label) >= g_LabelTable.count) {
    Err_ScriptF(108180, 1, "");
    return false;
  }
  const LabelRec& l = g_LabelTable.labels[label];
  if (!Task_MoveToScene(t, l.scene)) return false;
  return Task_SetPc(t, l.pc);
}

// The running instruction's descriptor with argument id 0 (the label).
const ArgDesc* LabelDesc(const TaskRec* t, uint32_t i) {
  const ArgDesc* d = t->code.desc[i];
  for (uint32_t p = 0, n = t->code.argc[i]; p < n; ++p) {
    if (d[p].id == 0) return &d[p];
  }
  return nullptr;
}
}  // namespace

int32_t Cmd_Jump() {
  const ArgDesc* d = Flow_Desc(0);
  if (!d) {
    Err_ScriptF(108180, 1, "");
    return -1;
  }
  int32_t label = LabelOf(d, true);
  if (label < 0) return -1;
  return Flow_GotoLabel(g_VmRun.curTask.task, label, true) ? 0 : -1;
}

namespace {
// Keeps the return information in frame d+1 and moves to the routine; the
// depth, the frames and the passed values are done.
[[gnu::always_inline]] inline int32_t EnterRoutine(TaskRec* t, uint32_t i, int d, int32_t label) {
  CallFrame* ret = t->callFrames[d + 1];
  ret->retPc = i + 1;
  ret->retScene = t->scene;
  ret->line = t->code.lines ? t->code.lines[i] : 0;
  ret->ifBase = uint8_t(t->ifDepth);
  ret->loopBase = uint8_t(t->loopDepth);
  t->callDepth = int8_t(d + 1);
  if (!GotoLabelKeepDepths(t, label)) return -1;
  // The routine's first instruction runs from here, without the runner's
  // round trip (a call first in a routine goes back to the runner).
  return Vm_RunNextInline(t, t->pc, Cmd_Call);
}

// Makes sure frames d+1 and d+2 exist (frames stay once made; d + 2 <
// kTaskFrameSlots by the depth limit).
[[gnu::always_inline]] inline bool CallFramesReady(TaskRec* t, int d) {
  static_assert(kVmMaxOpenDepth + 1 < kTaskFrameSlots);
  return (t->callFrames[d + 1] && t->callFrames[d + 2]) ||
         (Flow_EnsureCallFrame(t, d + 1) && Flow_EnsureCallFrame(t, d + 2));
}

// A call from its plan: the same frames as the fetching path below, with
// the literals copied in. Nothing is fetched, so the last fetch's marks are
// cleared here and no argument stays readable after the call.
int32_t CallPlanned(TaskRec* t, uint32_t i, const CallPlan& p) {
  Cmd_FetchNoArgs();
  int d = t->callDepth;
  if (d + 1 > kVmMaxOpenDepth) return Flow_ErrDepth(44);
  if (!CallFramesReady(t, d)) return -1;
  CallFrame* pass = t->callFrames[d + 2];
  SetCounts(pass, kGroupPassInt, ValueCounts{p.ints, 0, 0});
  for (int k = 1; k <= p.ints; ++k) {
    pass->passInt[k] = p.value[k];
    pass->groups[kGroupPassInt][k] = p.given[k];
  }
  if (g_RunFlags.quitRequested) return -1;
  return EnterRoutine(t, i, d, p.label);
}
}  // namespace

bool Call_MakePlan(const ArgDesc* desc, uint8_t argc, uint16_t counts, const uint8_t* expr, CallPlan* out) {
  const ValueCounts c = UnpackCounts(counts);
  if (c.dbls || c.strs) return false;
  CallPlan p;
  p.ints = uint8_t(c.ints);
  bool haveLabel = false;
  for (int s = 0; s < argc; ++s) {
    const ArgDesc& d = desc[s];
    if (d.id == 0) {
      // One label, found at load.
      const uint16_t label = Scene_CallLabel(d);
      if (haveLabel || !label) return false;
      p.label = label;
      haveLabel = true;
      continue;
    }
    // An integer announced by the counts, read in integer arithmetic, with
    // no range check, and written as one literal.
    const int k = d.id - kCallFirstId + 1;
    if (k < 1 || k > c.ints || (d.type != 1 && d.type != 3)) return false;
    if (g_CmdTable.argKinds[44][d.id] != 0 || g_CmdTable.argChecks[44][d.id] != 0) return false;
    ShortIntExpr e;
    if (!Expr_DecodeShortInt(expr + d.offset, d.length, &e) || e.varA || e.binop) return false;
    // A later descriptor of the same id wins, as the fetch's marks do.
    p.value[k] = e.litA;
    p.given[k] = 1;
  }
  if (!haveLabel) return false;
  *out = p;
  return true;
}

int32_t Cmd_Call() {
  TaskRec* t = g_VmRun.curTask.task;
  uint32_t i = g_VmRun.curTask.instr;
  if (const CallPlan* const* plans = t->code.callPlan; plans && plans[i]) return CallPlanned(t, i, *plans[i]);
  if (Cmd_FetchArgsFrom(44, t->code.desc[i], t->code.argc[i], t->code.expr, true)) return -1;
  int d = t->callDepth;
  if (d + 1 > kVmMaxOpenDepth) return Flow_ErrDepth(44);
  const ArgDesc* ld = LabelDesc(t, i);
  if (!ld) {
    Err_ScriptF(108180, 1, "");
    return -1;
  }
  if (!CallFramesReady(t, d)) return -1;
  CallFrame* pass = t->callFrames[d + 2];
  const ValueCounts counts = UnpackCounts(t->code.extra[i]);
  SetCounts(pass, kGroupPassInt, counts);
  // Every announced value is written, given or not: a frame keeps the last
  // call's values otherwise.
  FillValues(pass, kGroupPassInt, counts, kCallFirstId, pass->passInt, pass->passDbl, pass->passStr);
  if (g_RunFlags.quitRequested) return -1;
  int32_t label = LabelOf(ld, false);
  if (label < 0) return -1;
  return EnterRoutine(t, i, d, label);
}

int32_t Cmd_ReturnValues() {
  TaskRec* t = g_VmRun.curTask.task;
  // A bare RETURN has nothing to evaluate or check: only the last fetch's
  // marks are cleared, as a fetch would.
  if (t->code.argc[g_VmRun.curTask.instr] == 0) Cmd_FetchNoArgs();
  else if (Cmd_FetchArgs(77)) return -1;
  int n = t->callDepth;
  if (n < 1) {
    // At depth 0 a RETURN ends the task; the system task must not end.
    if (t->isSystem) return Flow_ErrNoBlock(77, 44);
    Task_End(g_VmRun.curTask.node);
    return 1;
  }
  CallFrame* f = t->callFrames[n];
  uint32_t i = g_VmRun.curTask.instr;
  if (const uint16_t packed = t->code.extra[i]; packed == 0) {
    // No returned values (a bare RETURN): only the three counts, cleared.
    SetCounts(f, kGroupRetInt, ValueCounts{0, 0, 0});
  } else {
    const ValueCounts counts = UnpackCounts(packed);
    SetCounts(f, kGroupRetInt, counts);
    FillValues(f, kGroupRetInt, counts, kReturnFirstId, f->retInt, f->retDbl, f->retStr);
  }
  if (g_RunFlags.quitRequested) return -1;
  t->callDepth = int8_t(n - 1);
  if (!Task_MoveToScene(t, f->retScene)) return -1;
  return Task_SetPc(t, f->retPc) ? 0 : -1;
}
