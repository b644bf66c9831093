// Pre-decoded integer assignments: the scene loader turns the common
// "v = v + 1" and "v += a[i]" shapes of command 54 into a LetPlan, and
// Cmd_LetPlanned runs it without the token loop. Every check the general path makes on data
// that can change while the game runs (a variable's type, its storage) is
// made here too; whenever one does not hold, the general Cmd_Let runs the
// instruction instead and reports whatever it finds.
#include "vm/cmd.h"
#include "vm/expr/expr_internal.h"

using namespace expr;

bool Let_MakePlan(const ArgDesc* desc, const uint8_t* expr, LetPlan* out) {
  const ArgDesc& td = desc[0];
  const ArgDesc& vd = desc[1];
  // Value types 1 and 3 evaluate in integer arithmetic; 2 and 4 in double.
  if (vd.type != 1 && vd.type != 3) return false;
  uint8_t op = vd.op ? vd.op : td.op;
  if (op >= kVarOpCount) return false;
  // Target: exactly one element-0 token of a user variable, by value.
  ShortIntExpr target;
  if (td.length != 8 || !Expr_DecodeShortInt(expr + td.offset, td.length, &target) || !target.varA) return false;
  LetPlan p;
  p.target = target.varA;
  p.assign = op;
  if (!Expr_DecodeShortInt(expr + vd.offset, vd.length, &p.value)) {
    if (!Expr_DecodeElementRead(expr + vd.offset, vd.length, &p.read)) return false;
    p.isRead = 1;
  }
  // Steps: the target read by value plus a literal, or a literal added to it
  // (VarOp 1 adds with wrapping, as '+' does).
  const ShortIntExpr& e = p.value;
  if (!p.isRead && op == 0 && e.binop == '+' && e.varA == p.target && !e.varB) {
    p.isStep = 1, p.step = e.litB;
  } else if (!p.isRead && op == 0 && e.binop == '+' && e.varB == p.target && !e.varA) {
    p.isStep = 1, p.step = e.litA;
  } else if (!p.isRead && op == 1 && !e.binop && !e.varA) {
    p.isStep = 1, p.step = e.litA;
  }
  *out = p;
  return true;
}

namespace {
// The target's element 0 when it is a declared number variable, else null.
int64_t* TargetInt(uint32_t target) {
  if (target >= g_VarTable.count) return nullptr;
  Variable& v = g_VarTable.vars[target];
  return v.type == 1 && v.count >= 1 ? &v.ints[0] : nullptr;
}

// The flat element of a one-index read as the element access computes it
// (missing trailing indices are 0); false when an index is out of range.
bool FlatIndex(const Variable& v, int64_t index, int64_t* flat) {
  if (v.dimCount < 1 || uint64_t(index) >= v.dims[0]) return false;
  int64_t f = index;
  for (int k = 1; k < v.dimCount; ++k) f *= int64_t(v.dims[k]);
  *flat = f;
  return true;
}

// The value of an element read, as the token loop gives it; false (nothing
// read yet) when any part would take another path or fail there.
bool RunElementRead(const ElementRead& r, int64_t* out) {
  int64_t index = r.indexLit;
  if (r.indexVar == kSysVarLoopCounter) {
    // Its record must declare a number, as the token loop reads it by it.
    const Variable* c = kSysVarLoopCounter < g_VarTable.count ? &g_VarTable.vars[kSysVarLoopCounter] : nullptr;
    if (!c || c->type != 1 || c->count < 1) return false;
    index = SysVar_LoopCounter();
  } else if (r.indexVar && !ShortReadInt(r.indexVar, &index)) {
    return false;
  }
  if (r.array >= g_VarTable.count) return false;
  const Variable& a = g_VarTable.vars[r.array];
  int64_t flat;
  if (a.type != 1 || !FlatIndex(a, index, &flat) || flat >= a.count) return false;
  if (r.array >= kVarFirstUser) *out = a.ints[flat];
  else if (r.array == kSysVarPassInt) *out = Task_PassedInt(g_VmRun.curTask.task, flat);  // a routine's commonest read
  else if (!SysVar_GetFlow(int32_t(r.array), flat, out)) *out = SysVar_Get(r.array, flat);  // the call values first
  return true;
}
}  // namespace

namespace {
// The plans other than steps, then the next instruction as a step runs it;
// kept out of line so that a step runs without saving registers.
[[gnu::noinline]] int32_t RunValuePlanThenNext(const LetPlan& p, int64_t* t, TaskRec* task, uint32_t i) {
  int64_t x;
  if (!t || !(p.isRead ? RunElementRead(p.read, &x) : RunShortInt(p.value, &x))) {
    if (int32_t r = Cmd_Let(); r != 0) return r;
  } else if (p.assign == 0) {
    *t = x;
  } else if (p.assign == 1) {
    *t = IntAdd(*t, x);  // "+=", a routine's commonest: as VarOp 1 adds
  } else {
    VarOp_IntTable[p.assign](t, x);
  }
  if (!p.next || task->pc != i + 1 || !Vm_MayRunNextInline()) return 0;
  return Vm_RunAt(task, i + 1, p.next);
}
}  // namespace

int32_t Cmd_LetPlanned() {
  TaskRec* task = g_VmRun.curTask.task;
  const uint32_t i = g_VmRun.curTask.instr;
  const LetPlan& p = *task->code.letPlan[i];
  // The target is checked before a read, so that a system variable is
  // never read twice when the general path takes over.
  int64_t* t = TargetInt(p.target);
  if (!t || !p.isStep) return RunValuePlanThenNext(p, t, task, i);
  *t = IntAdd(*t, p.step);  // the target is a number: read as it is
  // The next instruction (a loop's end, a return) runs from here, without
  // the runner's round trip, as Vm_RunNextInline runs it; the step moved
  // no pc, and the loader vetted the handler.
  if (p.next && Vm_MayRunNextInline()) return Vm_RunAt(task, i + 1, p.next);
  return 0;
}
