// The VM's inside: what its own files share beyond vm/vm.h (the command
// handlers of this folder, the evaluator's entry points, the variable
// storage, the runner, the tasks and flow control, the scene list and the
// single readers). Files of other folders include vm/vm.h; tests and
// benchmarks may reach in here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/cmd/args_internal.h"
#include "vm/script/script_load.h"
#include "vm/task/task.h"
#include "vm/vm.h"

// ---- Command dispatch (args.cpp) ---------------------------------------
// Handlers by command number, filled by Script_LoadCommandTable from the
// program's command schema (never from the file).
extern CmdHandler g_CmdHandlers[kCmdCount];
int32_t Cmd_Unknown();  // 900050, quit 1
int32_t Cmd_Empty();    // does nothing, not even a fetch
int32_t Cmd_Nop();      // command 0: fetches (so its checks apply), goes on

// Commands of this area.
int32_t Cmd_Let();          // 54
// Command 54 run from its LetPlan (installed by the scene loader in place of
// Cmd_Let); falls back to Cmd_Let whenever the plan does not fit.
int32_t Cmd_LetPlanned();
// Builds the plan of one assignment instruction from its descriptors (argc
// >= 2, ranges already checked by the loader); false when its shape is not
// one a plan covers.
bool Let_MakePlan(const ArgDesc* desc, const uint8_t* expr, LetPlan* out);
int32_t Cmd_DimInt();       // 51
int32_t Cmd_DimFloat();     // 26
int32_t Cmd_DimStr();       // 90
int32_t Cmd_ScriptInfo();   // 92
int32_t Cmd_InputOptions(); // 50

// ---- Expression evaluator (expr*.cpp) ----------------------------------
int64_t Expr_EvalInt(const uint8_t* p, uint32_t len);
int64_t Expr_EvalFloatToInt(const uint8_t* p, uint32_t len);
double Expr_EvalIntToFloat(const uint8_t* p, uint32_t len);
double Expr_EvalFloat(const uint8_t* p, uint32_t len);
int32_t Expr_EvalToVar(const uint8_t* p, uint32_t len, char* out);
int32_t Expr_EvalToVarMode4(const uint8_t* p, uint32_t len, char* out);
// The text g_ExprEvalStr[type] gives, left where the evaluator made it: *n
// bytes (and a NUL) that stay valid until the next evaluation; "" and 0 when
// the run fails or gives no text.
const char* Expr_EvalTextInPlace(uint8_t type, const uint8_t* p, uint32_t len, int32_t* n);

// Decodes a short integer expression (see ShortIntExpr); false for any
// other shape.
bool Expr_DecodeShortInt(const uint8_t* p, uint32_t len, ShortIntExpr* out);
// Its value in integer arithmetic; false (nothing changed) when a variable
// is not a declared number variable, for the general evaluator to report.
bool Expr_RunShortInt(const ShortIntExpr& e, int64_t* out);
// Decodes "a[i]" (see ElementRead); false for any other shape.
bool Expr_DecodeElementRead(const uint8_t* p, uint32_t len, ElementRead* out);

// Runs one expression in the current mode: 0, or -1 when a token failed
// (reported) or the load-mode stop was hit.
int Expr_Run(const uint8_t* p, uint32_t len);
// double -> int64 toward zero; out-of-range values saturate, NaN gives 0.
int64_t Expr_DoubleToInt(double d);


// ---- Variables (var*.cpp) ----------------------------------------------
int Var_AllocTable(uint32_t count);  // count records, all undeclared
void Var_FreeTable();

// Appends `len` bytes to a text element (the text ends at its first NUL, as
// it reads); room grows by doubling, so appends cost their own bytes.
int Var_AppendStringElementN(uint32_t number, int64_t index, const char* bytes, size_t len);

int Var_ComputeSize(uint32_t number);
int Var_AllocInt(uint32_t number, int64_t init);
int Var_AllocDouble(uint32_t number, double init);
int Var_RebuildStringStorage(uint32_t number, const char* text, size_t len);
int Var_Resize(uint32_t number, int64_t n);
int Var_InitScope(int32_t scope);
int Var_ResetGroups(uint32_t intMask, uint32_t dblMask, uint32_t strMask);

// Element operators by operator code 0..8: set, add, subtract, multiply,
// divide, remainder, and, or, xor (division and remainder by 0 keep x).
constexpr int kVarOpCount = 9;
using VarOpIntFn = void (*)(int64_t* x, int64_t v);
using VarOpDblFn = void (*)(double* x, double v);
extern VarOpIntFn VarOp_IntTable[kVarOpCount];
extern VarOpDblFn VarOp_DblTable[kVarOpCount];
// Applies operator `op` to one element of an int or double variable; 0, or
// -1 after 101140 (bad operator or type). A bad index does nothing.
int VarOp_ApplyInt(uint32_t number, int64_t index, uint8_t op, int64_t v);
int VarOp_ApplyDouble(uint32_t number, int64_t index, uint8_t op, double v);


// ---- Command 14 (cmd_end.cpp) -------------------------------------------
// Ends the game: the restart byte from id 0 when given, then the quit.
int32_t Cmd_End();

// ---- System variables (sysvar.cpp) -------------------------------------
double SysVar_GetDouble(uint32_t number, int64_t index);
// Copies the text of system variable `number` into `out` (kExprTextSize
// bytes; emptied first) and returns its length.
int32_t Expr_GetSystemString(uint32_t number, char* out, int64_t index);
// Assignment to a writable system variable by the assignment command.
// Returns 1 when handled (0 ok is in *result), 0 when the number is read-only.
int SysVar_Assign(uint32_t number, int64_t index, uint8_t op, int64_t v, int* result);
// The value kept from qvt.qbn for system variable 124.
extern uint32_t g_SysVarCountValue;
// The getters of the higher subsystems: vm/sysvar/sysvar_hooks.h.

// ---- Tasks ------------------------------------------------------------------
// A zeroed record with IF frame 0, call frame 1 and LOOP frame 0, both run
// bytes 1, stored in the node. Null after error 100010 (quit 1).
TaskRec* Task_NewRecord(ObjNode* node);
// Frees a record with its frames.
void Task_FreeRecord(TaskRec* task);
// Ends a task: unlinks its node; the node and record are freed after the
// pass (at once when no pass runs).
void Task_End(ObjNode* node);
// Loads the scene (Scene_Load) and points the task's code at it. Reports and
// returns false when the scene cannot be loaded (the task keeps its code).
// Inline for a scene already loaded, which every call and return meets.
bool Task_LoadAndEnterScene(TaskRec* task, uint16_t scene);
inline bool Task_EnterScene(TaskRec* task, uint16_t scene) {
  const SceneCode* code = Scene_Code(scene);
  if (!code) return Task_LoadAndEnterScene(task, scene);
  task->code = *code;
  task->scene = scene;
  task->hasScene = 1;
  return true;
}
// Task_EnterScene for jumps, calls and returns: a task that already runs
// `scene` keeps its code, which is that scene's loaded code (scenes stay
// loaded for the run), so most moves skip the table lookup and the copy.
inline bool Task_MoveToScene(TaskRec* task, uint16_t scene) {
  if (task->hasScene && task->scene == scene) return true;
  return Task_EnterScene(task, scene);
}
// Moves the task's pc, refusing a target outside its scene (error
// kErrPcOutOfScene, quit 1).
bool Task_PcOutOfScene(uint32_t pc);  // the report; false
inline bool Task_SetPc(TaskRec* task, uint32_t pc) {
  if (!task->hasScene || pc >= task->code.count) return Task_PcOutOfScene(pc);
  task->pc = pc;
  return true;
}
// The call frame of the code now running at the task's call depth.
inline CallFrame* Task_CurCallFrame(const TaskRec* t) { return t ? t->callFrames[t->callDepth + 1] : nullptr; }
// Passed integer `index` of the running call (system variable 53): 0 beyond
// the frame's count of passed integers or without a frame.
inline int64_t Task_PassedInt(const TaskRec* t, int64_t index) {
  const CallFrame* f = Task_CurCallFrame(t);
  return f && index >= 1 && index <= f->groups[kGroupPassInt][0] ? f->passInt[index] : 0;
}
// The task tree's first nodes: the root record, the empty-named group and
// "SYSTEM" (keys 100), current path "".
int32_t Task_MakeSystemRoot(ObjTreeRoot& tree);
// Frees the record of every node under `node` (the node's own included) and
// forgets the "SYSTEM" node; the nodes are left to the caller.
void Task_FreeTreeRecords(ObjNode* node);
// Task state string (command 95 writes it, command 93 reads it back): the
// task's stacks, pc, message word and scene file name as letters.
void Task_EncodeState(const TaskRec* task, std::string* out);
// 0 restored; 1 refused after 102130 / 900000 (the command goes on); -1
// after an allocation failure (the command yields).
int32_t Task_DecodeState(TaskRec* task, const char* s, size_t len);
// File name of a scene from the scene list ("" when unknown), and the scene
// number of a file name (-1 when not in the list).
const char* Task_SceneFileName(uint16_t scene);
int32_t Task_SceneByFileName(const char* name, size_t len);
// The "SYSTEM" task's node, or null.
ObjNode* Task_SystemNode();

// ---- Runner -----------------------------------------------------------------
// Runs the children of a task-tree node once for this pass. Always 0.
int32_t Vm_RunTasks(ObjNode* node);
// Handler array 0's entry for every instruction.
int32_t Vm_StepGate();
// Whether the inactive pause holds tasks at the step gate: paused, and the
// game did not ask to run while inactive. The pause is rare, so the common
// case tests one flag.
[[gnu::always_inline]] inline bool Vm_PauseHoldsTasks() {
  return g_InactivePause.inactivePaused.load(std::memory_order_relaxed) != 0 &&
         g_InactivePause.runWhenInactive.load(std::memory_order_relaxed) == 0;
}
// The handler array the runner calls into: array 1 unless the inactive pause
// holds the task at the step gate (array 0).
inline CmdHandler* Vm_HandlerArray(const TaskRec* t) {
  if (Vm_PauseHoldsTasks()) [[unlikely]] return t->code.handlers[0];
  return t->code.handlers[1];
}
// Runs instruction `next` straight from the handler of the instruction
// before it, which finished without yielding, exactly as the runner would
// run it next: same pc and instruction index (errors point at `next`), same
// handler array, same stop on a quit request. Declines (0, and the runner
// goes on as usual) in debug mode, whose command count the runner keeps,
// while the inactive pause holds tasks at the gate, when the pc is not at
// `next`, past the scene's end, and when the handler there is `never`.
// Saves the runner's round trip for a called routine's first instruction
// and (through the handler the loader keeps in the plan) for the one after
// a planned assignment. Only those two chain: a call never into a call, an
// assignment never into an assignment or a call, so chains are at most
// three handlers deep (a call, an assignment, then any other).
//
// What every such run checks first, besides the pc: not in debug mode, no
// quit request, no pause holding tasks at the gate.
[[gnu::always_inline]] inline bool Vm_MayRunNextInline() {
  return !g_EngineOptions.debugMode && !g_RunFlags.quitRequested.load(std::memory_order_relaxed) &&
         !Vm_PauseHoldsTasks();
}
// Runs handler `h` as instruction `next`, with the pc and instruction index
// the runner sets before it calls a handler.
[[gnu::always_inline]] inline int32_t Vm_RunAt(TaskRec* t, uint32_t next, CmdHandler h) {
  t->pc = next + 1;
  g_VmRun.curTask.instr = next;
  return h();
}
[[gnu::always_inline]] inline int32_t Vm_RunNextInline(TaskRec* t, uint32_t next, CmdHandler never) {
  if (t->pc != next || next >= t->code.count || !Vm_MayRunNextInline()) return 0;
  CmdHandler h = t->code.handlers[1][next];
  if (h == never) return 0;
  return Vm_RunAt(t, next, h);
}

// ---- Task and flow commands -------------------------------------------------
int32_t Cmd_TaskStart();     // 93
int32_t Cmd_TaskEnd();       // 94
int32_t Cmd_TaskQuery();     // 95
int32_t Cmd_Wait();          // 102
int32_t Cmd_Jump();          // 43
int32_t Cmd_Call();          // 44
int32_t Cmd_ReturnValues();  // 77
// Builds the plan of one call instruction (labels already resolved, ranges
// checked by the loader); false when it is not a shape a plan covers.
bool Call_MakePlan(const ArgDesc* desc, uint8_t argc, uint16_t counts, const uint8_t* expr, CallPlan* out);
int32_t Cmd_If();            // 45
int32_t Cmd_ElseIf();        // 11
int32_t Cmd_IfSkipToEnd();   // 46
int32_t Cmd_IfBreak();       // 47
int32_t Cmd_IfRestart();     // 48
int32_t Cmd_IfEnd();         // 49
int32_t Cmd_Loop();          // 56
int32_t Cmd_LoopBreak();     // 57
int32_t Cmd_LoopContinue();  // 58
int32_t Cmd_LoopEnd();       // 59

// ---- System variables of tasks and calls (48, 53-69) -------------------------
// Integer read of number 48, 53, 56-60, 63-67; false for every other number.
bool SysVar_GetFlow(int32_t number, int64_t index, int64_t* out);
constexpr uint32_t kSysVarLoopCounter = 48;
constexpr uint32_t kSysVarPassInt = 53;  // the running call's passed integers
// Number 48, the running task's innermost LOOP counter (0 outside a loop),
// for the evaluator's hot paths.
inline int64_t SysVar_LoopCounter() {
  const TaskRec* t = g_VmRun.curTask.task;
  const LoopFrame* f = t && t->loopDepth > 0 ? t->loopFrames[t->loopDepth - 1] : nullptr;
  return f ? f->counter : 0;
}
// Double read of number 54, 61, 68; false for others.
bool SysVar_GetFlowDouble(int32_t number, int64_t index, double* out);
// Text read of number 55, 62, 69 into out (cap bytes with the NUL); false
// for others.
bool SysVar_GetFlowString(int32_t number, int64_t index, char* out, size_t cap);

// ---- Helpers shared by the task and flow commands (flow_common.cpp) ----------
// The running instruction's descriptor at position pos (0-based), or null.
const ArgDesc* Flow_Desc(uint32_t pos);
// Evaluates a descriptor's expression with the evaluators of its value type.
int64_t Flow_EvalInt(const ArgDesc* d);
double Flow_EvalDouble(const ArgDesc* d);
// Text of a descriptor's expression (value type 3) into out (kExprTextSize).
int32_t Flow_EvalText(const ArgDesc* d, char* out);
// 101600 for `cmd` (name twice, 64) and 101300 (cmd twice, then the opener).
int32_t Flow_ErrDepth(int cmd);
int32_t Flow_ErrNoBlock(int cmd, int opener);
// Makes sure frames 0..depth exist (IF, LOOP) or frame `number` (calls);
// false after 100010.
bool Flow_EnsureIfFrames(TaskRec* t, int depth);
bool Flow_EnsureLoopFrames(TaskRec* t, int depth);
bool Flow_EnsureCallFrame(TaskRec* t, int number);
// Moves the task to a label: its scene, pc and (for jumps) block depths.
// false after the error was reported.
bool Flow_GotoLabel(TaskRec* t, int32_t label, bool setDepths);
// Counts one command run in debug mode and checks the corners every 1024.
void Vm_DebugCountCommand();

// ---- Scene list (qvt_list.qbn) --------------------------------------------
struct SceneList {
  uint32_t count = 0;
  char** names = nullptr;     // by scene number; "" where the file has none
  uint32_t* values = nullptr; // by record position
  uint32_t* numbers = nullptr;// scene number by record position
};
extern SceneList g_SceneList;
// The scene's source file name, "" when unknown.
const char* Scene_FileName(uint32_t scene);

// ---- Variable definitions (qvv.qbn), kept whole ---------------------------
struct VarDefFile {
  uint8_t* data = nullptr;
  size_t size = 0;
  uint16_t count = 0;  // records, all validated at load
};
extern VarDefFile g_VarDefFile;

// One parsed VarDefRec.
struct VarDefView {
  uint8_t scope, group;
  uint16_t scene, var;
  uint8_t type, dimCount;
  uint32_t dims[kVarMaxDims];
  int64_t initInt;
  double initDbl;
  const uint8_t* initExpr;  // type 3: compiled text expression
  uint16_t initLen;
};
// Parses the record at `p` (bytes up to `end`); returns its size, or 0 when
// it runs past `end` or is malformed (dimension count above 8, type not
// 1..3, scope not 1..3).
size_t VarDef_Parse(const uint8_t* p, const uint8_t* end, VarDefView* out);

// ---- Readers ----------------------------------------------------------------
// 0 ok; non-zero after the failure was reported (quit 1).
int Script_LoadErrorTexts();
int Script_LoadCommandTable();
int Script_LoadVarCounts();
int Script_LoadSceneList();
int Script_LoadVarFile();
int Script_LoadLabels();

// The parsers over bytes. The `keep` forms take ownership of a std::malloc
// block that the tables point into.
int Script_ParseErrorTexts(uint8_t* data, size_t size, const char* name);
int Script_ParseCommandTable(uint8_t* data, size_t size, const char* name);
int Script_ParseVarCounts(const uint8_t* data, size_t size, const char* name);
int Script_ParseSceneList(const uint8_t* data, size_t size, const char* name);
int Script_ParseVarFile(uint8_t* data, size_t size, const char* name);
int Script_ParseLabels(const uint8_t* data, size_t size, const char* name);
// Releases every table the readers built (tests and fuzzing).
void Script_FreeAll();

// What each group of readers built (Script_FreeAll calls them).
void Script_FreeCmdImages();
void Script_FreeTables();
