// Script VM (layer 4 of 10: above platform, base and files): object trees,
// the readers that fill its tables from the compiled data, scenes, tasks,
// arguments, expressions, variables, flow control and the general
// commands. Subsystems above it reach in through hooks they install
// (system variables, message typing, the inactive pause). The public face of
// src/vm/.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/scene.h"
#include "vm/sysvar_hooks.h"
#include "vm/vm_limits.h"

// The command API (fetch, readers, result writers, schema rows). The raw
// argument slots are the VM's own; this face carries vm/args_internal.h only
// until the command files of the other folders read through vm/cmd.h.
#include "vm/args_internal.h"
#include "vm/cmd.h"

#include "vm/objtree.h"
#include "vm/script_load.h"
#include "vm/task.h"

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
using ExprIntFn = int64_t (*)(const uint8_t* p, uint32_t len);
using ExprFloatFn = double (*)(const uint8_t* p, uint32_t len);
// Writes the text result NUL-terminated into `out` (kExprTextSize bytes);
// returns its length, 0 when the result is not a text.
using ExprStrFn = int32_t (*)(const uint8_t* p, uint32_t len, char* out);

// Evaluators by descriptor value type 1..4 (entry 0 and types above 4 are
// never used: the scene loader refuses such types).
extern ExprIntFn g_ExprEvalInt[5];
extern ExprFloatFn g_ExprEvalFloat[5];
extern ExprStrFn g_ExprEvalStr[5];
extern ExprFloatFn g_ExprEvalDouble[5];  // always double arithmetic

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
// flag 1: normal run; flag 0: load mode (variable tokens only mark the
// expression not constant and stop it).
void Expr_InitOpTable(int flag);

// Engine-wide evaluator state (one evaluation at a time, frame thread).
struct ExprState {
  uint8_t mode = 1;      // 1 int, 2 double, 3 text/int, 4 text/double
  uint16_t sp = 0;       // entries in use
  int64_t ints[kExprStackMax];
  double dbls[kExprStackMax];
  uint16_t tags[kExprStackMax];  // 0 number, else text in texts[tag - 1]
  char* texts[kExprStackMax];    // allocated on first use
  uint16_t textLen[kExprStackMax];
  uint8_t depth = 0;     // open element accesses
  struct Access { uint16_t pos; int32_t var; uint8_t sigil; } access[kExprAccessMax];
  // Last-variable outputs, copied by the fetcher into the argument slot.
  uint32_t lastVar = 0;
  int64_t lastIndex = 0;
  uint8_t lastWhole = 0;
  uint8_t lastSigil = 0;
  uint8_t lastNamed = 0;
  uint8_t lastVia = 0;   // 50 or 51 when the last element was named through it
  // Reference-only evaluation (declarations): the outermost access records
  // its index values instead of reading the element.
  uint8_t refOnly = 0;
  uint8_t refDimCount = 0;
  int64_t refDims[kVarMaxDims];
  uint8_t notConst = 0;  // set by variable tokens in load mode
  uint8_t quiet = 0;     // load mode: failures stop without a report
  int status = 0;        // result of the last Expr_Run: 0 or -1
  const uint8_t* tok = nullptr;  // payload of the running token
  uint16_t plen = 0;             // its length
};
extern ExprState g_Expr;

// double -> int64 toward zero; out-of-range values saturate, NaN gives 0.
int64_t Expr_DoubleToInt(double d);

// ---- Variables (var*.cpp) ----------------------------------------------
struct Variable {
  uint8_t group = 0;     // 1..4
  uint8_t type = 0;      // 0 undeclared, 1 int64, 2 double, 3 text
  uint8_t dimCount = 0;  // 0..8
  uint32_t dims[kVarMaxDims] = {};
  int64_t count = 0;     // elements, 1..4000000 once built
  int64_t* ints = nullptr;
  double* dbls = nullptr;
  char** strs = nullptr;  // null element = empty text
  size_t* caps = nullptr; // allocated size of each text element
  size_t* lens = nullptr; // each text element's length up to its first NUL
};
// All variables by number (count = n + 1 from qvt.qbn). Written by
// Script_LoadVarCounts, the definitions and the declaration commands.
struct VarTable {
  uint32_t count = 0;
  Variable* vars = nullptr;
};
extern VarTable g_VarTable;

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
void VarOp_InitTable();
// Applies operator `op` to one element of an int or double variable; 0, or
// -1 after 101140 (bad operator or type). A bad index does nothing.
int VarOp_ApplyInt(uint32_t number, int64_t index, uint8_t op, int64_t v);
int VarOp_ApplyDouble(uint32_t number, int64_t index, uint8_t op, double v);

// ---- Command 14 (cmd_end.cpp) -------------------------------------------
// Ends the game: the restart byte from id 0 when given, then the quit.
int32_t Cmd_End();

// ---- Random numbers (rand.cpp) ------------------------------------------
// Seeds the generator (the start-up passes the millisecond clock).
void Rand_Seed(uint32_t seed);
// The next 32-bit draw. A generator that was never seeded is seeded with
// 5489 first, the generator's customary default, so that it never runs on
// an all-zero state (which would yield only zeros).
uint32_t Rand_NextU32();

// ---- System variables (sysvar.cpp) -------------------------------------
int64_t SysVar_Get(uint32_t number, int64_t index);
double SysVar_GetDouble(uint32_t number, int64_t index);
// Copies the text of system variable `number` into `out` (kExprTextSize
// bytes; emptied first) and returns its length.
int32_t Expr_GetSystemString(uint32_t number, char* out, int64_t index);
// Assignment to a writable system variable by the assignment command.
// Returns 1 when handled (0 ok is in *result), 0 when the number is read-only.
int SysVar_Assign(uint32_t number, int64_t index, uint8_t op, int64_t v, int* result);
// The value kept from qvt.qbn for system variable 124.
extern uint32_t g_SysVarCountValue;
// The getters of the higher subsystems: vm/sysvar_hooks.h.
