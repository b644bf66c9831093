// Script VM (layer 4 of 10: above platform, base and files): object trees,
// the readers that fill its tables from the compiled data, scenes, tasks,
// arguments, expressions, variables, flow control and the general
// commands. Subsystems above it reach in through hooks they install
// (system variables, message typing, the inactive pause). The public face of
// src/vm/: what the other folders call. The VM's own files reach the rest
// through vm/vm_internal.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "vm/scene.h"
#include "vm/sysvar/sysvar_hooks.h"
#include "vm/vm_limits.h"

// The command API (fetch, readers, result writers, schema rows).
#include "vm/cmd.h"

#include "vm/objtree.h"
#include "vm/script/script_load.h"
#include "vm/task/task.h"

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

// flag 1: normal run; flag 0: load mode (variable tokens only mark the
// expression not constant and stop it).
void Expr_InitOpTable(int flag);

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

// Fills the element operator tables (the start-up, once).
void VarOp_InitTable();

// ---- Random numbers (rand.cpp) ------------------------------------------
// Seeds the generator (the start-up passes the millisecond clock).
void Rand_Seed(uint32_t seed);
// The next 32-bit draw. A generator that was never seeded is seeded with
// 5489 first, the generator's customary default, so that it never runs on
// an all-zero state (which would yield only zeros).
uint32_t Rand_NextU32();

// ---- System variables (sysvar.cpp) -------------------------------------
int64_t SysVar_Get(uint32_t number, int64_t index);
// The rest of the system variables, the commands, the evaluator's entry points
// and the variable storage: vm/vm_internal.h.
