// Helpers shared by the task and flow commands: descriptors of the running
// instruction, frame allocation, the structure errors and label moves.
#include <new>

#include "files/files.h"
#include "base/base.h"
#include "vm/cmd_schema.h"
#include "vm/vm_internal.h"

// Returns descriptor pos of the instruction being run, or null when no task runs or pos is past
// its argument count: with 3 arguments, pos 2 gives desc[i]+2 and pos 3 gives null.
const ArgDesc* Flow_Desc(uint32_t pos) {
  const TaskRec* t = g_VmRun.curTask.task;
  uint32_t i = g_VmRun.curTask.instr;
  if (!t || pos >= t->code.argc[i]) return nullptr;
  return t->code.desc[i] + pos;
}

// The descriptor's value type picks the evaluator. Nothing here checks that d is non-null or that
// a task is running.
int64_t Flow_EvalInt(const ArgDesc* d) {
  return g_ExprEvalInt[d->type](g_VmRun.curTask.task->code.expr + d->offset, d->length);
}

double Flow_EvalDouble(const ArgDesc* d) {
  return g_ExprEvalFloat[d->type](g_VmRun.curTask.task->code.expr + d->offset, d->length);
}

int32_t Flow_EvalText(const ArgDesc* d, char* out) {
  out[0] = 0;
  // Index 3 is used whatever type the descriptor has.
  return g_ExprEvalStr[3](g_VmRun.curTask.task->code.expr + d->offset, d->length, out);
}

int32_t Flow_ErrDepth(int cmd) {
  const char* name = Flow_CmdName(cmd);
  Err_ScriptF(101600, 1, name, name, 64);
  // Always -1, so a handler can return this call directly.
  return -1;
}

int32_t Flow_ErrNoBlock(int cmd, int opener) {
  const char* name = Flow_CmdName(cmd);
  Err_ScriptF(101300, 1, name, name, Flow_CmdName(opener));
  return -1;
}

// Allocates each missing frame from 0 to depth, stopping below kTaskFrameSlots, and keeps the ones
// that exist: depth 2 fills slots 0, 1 and 2.
bool Flow_EnsureIfFrames(TaskRec* t, int depth) {
  for (int k = 0; k <= depth && k < kTaskFrameSlots; ++k) {
    if (!t->ifFrames[k] && !(t->ifFrames[k] = new (std::nothrow) IfFrame{})) {
      Err_Script(100010, 1);
      return false;
    }
  }
  return true;
}

bool Flow_EnsureLoopFrames(TaskRec* t, int depth) {
  for (int k = 0; k <= depth && k < kTaskFrameSlots; ++k) {
    if (!t->loopFrames[k] && !(t->loopFrames[k] = new (std::nothrow) LoopFrame{})) {
      Err_Script(100010, 1);
      return false;
    }
  }
  return true;
}

bool Flow_EnsureCallFrame(TaskRec* t, int number) {
  // Frame 0 is never allocated, and an out-of-range number fails without an error report.
  if (number < 1 || number >= kTaskFrameSlots) return false;
  if (!t->callFrames[number] && !(t->callFrames[number] = new (std::nothrow) CallFrame{})) {
    Err_Script(100010, 1);
    return false;
  }
  return true;
}

bool Flow_GotoLabel(TaskRec* t, int32_t label, bool setDepths) {
  if (label < 0 || uint32_t(label) >= g_LabelTable.count) {
    Err_ScriptF(108180, 1, "");
    return false;
  }
  const LabelRec& l = g_LabelTable.labels[label];
  if (setDepths) {
    // Label depths count from the enclosing call's bases.
    int ifDepth = l.ifDepth, loopDepth = l.loopDepth;
    // A label at IF depth 2 inside a call whose IF base is 3 gives depth 5. At call depth 0 the
    // label's depths stand as they are.
    if (t->callDepth >= 1 && t->callFrames[t->callDepth]) {
      ifDepth += t->callFrames[t->callDepth]->ifBase;
      loopDepth += t->callFrames[t->callDepth]->loopBase;
    }
    // Limits are checked before any frame is allocated, and the task's depths change only once
    // every needed frame exists.
    if (ifDepth > kVmMaxOpenDepth) return Flow_ErrDepth(45), false;
    if (loopDepth > kVmMaxOpenDepth) return Flow_ErrDepth(56), false;
    if (!Flow_EnsureIfFrames(t, ifDepth) || !Flow_EnsureLoopFrames(t, loopDepth)) return false;
    t->ifDepth = int8_t(ifDepth);
    t->loopDepth = int8_t(loopDepth);
  }
  // A failing scene move or pc set still leaves the new depths in place.
  if (!Task_MoveToScene(t, l.scene)) return false;
  return Task_SetPc(t, l.pc);
}

const char* Flow_CmdName(int cmd) {
  // The game's command table names commands; before it is read (or where
  // it names none) the program's own schema does.
  if (cmd >= 0 && cmd < kCmdCount && g_CmdTable.names[cmd]) return g_CmdTable.names[cmd];
  static char buf[16];
  return CmdSchema_Name(cmd, buf, sizeof buf);
}
