// The command API: what a command handler in any subsystem needs from the
// VM, and nothing more. A handler fetches its instruction's arguments, reads
// them by id, writes its results into the variables they name, and its file
// registers a table of schema rows. The slots behind the readers belong to
// the VM (vm/cmd/args_internal.h); a handler never indexes them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct ObjNode;

// A command handler: takes nothing, returns 0 to go on with the next
// instruction or a non-zero low byte to end the task's turn (-1 after an
// error it reported). The same alias as the scene's instruction tables use.
using CmdHandler = int32_t (*)();

// ---- Fetch (args.cpp) ---------------------------------------------------
// Evaluates the running instruction's arguments by the command table's kinds
// and range-checks them. 0, or -1 after the first failure (reported, quit 1).
int Cmd_FetchArgs(int cmd);
// Range check of one value by check kind 1..28 (0 and others pass): 0, or
// -1 after reporting with the command and argument names.
int Cmd_CheckArg(int cmd, int id, uint8_t check, int64_t v);

// ---- Readers (args_read.cpp): by argument id, after a fetch ---------------
bool Arg_Given(int id);
// The integer value, or `def` when the argument was not given.
int64_t Arg_Int(int id, int64_t def);
// The text value, or null when the argument was not given or is no text.
const char* Arg_Str(int id);
// The text value, or `def` where the reader above gives null.
const char* Arg_Str(int id, const char* def);
// The assignment operator code the argument was written with (0 plain `=`,
// 1 `+=`, 2 `-=`, 3 `*=`, 4 `/=`; 0 when not given).
int Arg_Op(int id);
// Place of the argument among the instruction's descriptors (1 = first),
// 0 when not given: tells which of two arguments was written last.
int Arg_Position(int id);
// The variable element the argument named last: its number and flat index.
// False (nothing written) when the argument was not given or named no
// variable.
bool Arg_Target(int id, uint32_t* var, int64_t* index);
// The element as the fetch left it, whether or not the expression named a
// variable (then number 0): true whenever the argument was given. For the
// commands that store into whatever the slot holds.
bool Arg_LastElement(int id, uint32_t* var, int64_t* index);
// Whether that target was named as a whole variable, without an index.
bool Arg_TargetWhole(int id);
// Declared type of that variable (1 int, 2 double, 3 text), 0 when there is
// no target or it is undeclared.
uint8_t Arg_TargetType(int id);
// The value type its descriptor was written with (1 integer, 2 double, 3
// text/integer, 4 text/double arithmetic), 0 when not given.
uint8_t Arg_ValueType(int id);
// Evaluates the argument's expression again, now, by its value type (1..4,
// else 1). False when not given or when the run failed (reported).
bool Arg_EvalInt(int id, int64_t* out);
// The same in floating point: by its value type, or `fallbackType` when
// that is not 1..4; `doubleArith` runs every operation in double.
bool Arg_EvalFloat(int id, uint8_t fallbackType, bool doubleArith, double* out);

// ---- Results: variable elements (var.cpp, args_read.cpp) ----------------
// Setters return 0, or nonzero for a wrong type (reported) or a bad index.
int Var_SetIntElement(uint32_t number, int64_t index, int64_t v);
int Var_SetDoubleElement(uint32_t number, int64_t index, double v);
int Var_SetStringElement(uint32_t number, int64_t index, const char* text);
int Var_SetStringElementN(uint32_t number, int64_t index, const char* bytes, size_t len);
int64_t Var_GetIntElement(uint32_t number, int64_t index);
double Var_ReadFloatElement(uint32_t number, int64_t index);
// The element's text ("" for an empty element), or null for a wrong type or
// index. A system text variable is computed into its element first.
const char* Var_GetStringElement(uint32_t number, int64_t index);
// Declared type of a variable number (0 outside the table or undeclared)
// and its element count (0 likewise).
uint8_t Cmd_VarType(uint32_t number);
int64_t Cmd_VarCount(uint32_t number);
// Stores into the element argument `id` names, when it names one: 0, or
// the setter's result.
int Cmd_StoreInt(int id, int64_t v);
int Cmd_StoreText(int id, const char* bytes, size_t len);

// ---- Assignment operators of keyword arguments (cmd_ops.cpp) -------------
// op 0 v; 1 old+v; 2 old-v; 3 old*v; 4 old/v (old when v is 0); else old.
int64_t Cmd_ApplyOp(int op, int64_t old, int64_t v);
// As Cmd_ApplyOp; op 1 limited to <= max, op 2 to >= min, ops 3, 4 to both.
int64_t Cmd_ApplyOpClampMax(int op, int64_t old, int64_t v, int64_t min, int64_t max);
// As Cmd_ApplyOp; ops 2..4 limited to >= min.
int64_t Cmd_ApplyOpClampMin(int op, int64_t old, int64_t v, int64_t min);

// ---- Layer arguments (layer_arg.cpp) -------------------------------------
// The layer named by a path argument and an optional number argument
// (joined with "."), resolved against the layer tree's current path and
// looked up from its root; null when missing, with *badPath set when the
// path itself was refused (reported). `path` receives the joined path.
ObjNode* Cmd_FindLayerArg(int pathId, int numberId, std::string* path, bool* badPath);

// ---- Schema rows (cmd_schema.cpp) ---------------------------------------
// Value kinds of an argument (how Cmd_FetchArgs evaluates it).
constexpr uint8_t kArgInt = 0;
constexpr uint8_t kArgText = 1;
constexpr uint8_t kArgRaw = 2;

struct CmdArgSchema {
  uint8_t id;
  const char* name;
  uint8_t kind;      // kArgInt, kArgText, kArgRaw
  uint8_t check;     // 0..28
  uint8_t forceRaw;  // the handler reads it itself (or its length field is
                     // data): a game table's kind is overridden with raw
};

struct CmdSchemaEntry {
  uint8_t number;
  const char* name;
  CmdHandler handler;     // null: Cmd_Unknown
  uint8_t argCount;       // ids 0..argCount-1 are named in qvc.qbn
  const CmdArgSchema* args;
  uint8_t nargs;
};

// One row of a schema table, its argument list counted from the array
// itself: `CmdRow(29, "framerate", Cmd_FrameRate, 2, kFpsArgs)`. Constant,
// so a table of rows is still filled at compile time.
template <size_t N>
constexpr CmdSchemaEntry CmdRow(uint8_t number, const char* name, CmdHandler handler, uint8_t argCount,
                                const CmdArgSchema (&args)[N]) {
  static_assert(N <= 255, "an instruction holds at most 255 descriptors");
  return CmdSchemaEntry{number, name, handler, argCount, args, uint8_t(N)};
}
// A row whose arguments are not described (none, or read by the handler).
constexpr CmdSchemaEntry CmdRow(uint8_t number, const char* name, CmdHandler handler, uint8_t argCount = 0) {
  return CmdSchemaEntry{number, name, handler, argCount, nullptr, 0};
}

// Adds a file's entries; a later entry for the same number replaces it.
void CmdSchema_Add(const CmdSchemaEntry* table, size_t n);
template <size_t N>
inline void CmdSchema_Add(const CmdSchemaEntry (&table)[N]) {
  CmdSchema_Add(table, N);
}
// Registers the VM's own rows once (later calls do nothing); the start-up
// calls it before the other subsystems add theirs.
void CmdSchema_Init();
// The description of one argument id of a command, or null: a handler's
// messages name the argument as the game's table does.
const CmdArgSchema* CmdSchema_Arg(int number, int id);
// Name of a command as the game's table names it: the schema's, else
// "cmd<number>".
const char* CmdSchema_Name(int number, char* buf, size_t cap);

// Per-command flags 1..119, all 1 at start; command 15 writes them, the
// layer set-up command reads its own entry. Frame thread.
extern uint8_t g_CmdFlags[128];
