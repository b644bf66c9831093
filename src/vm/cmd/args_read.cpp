// The command API's readers and result writers over the argument slots the
// last fetch filled.
#include "vm/cmd/args_internal.h"
#include "vm/cmd.h"
#include "vm/vm_internal.h"

// The fetch maps each given id to its 1-based slot and clears the ids of the previous fetch first,
// so 0 here always means "not given in the current instruction".
bool Arg_Given(int id) { return g_ArgGiven[id] != 0; }

// The default applies only when the id is absent; a given text or raw argument reads 0, because
// the fetch zeroes every slot's integer before evaluating.
int64_t Arg_Int(int id, int64_t def) { return g_ArgGiven[id] ? g_ArgInt[g_ArgGiven[id]] : def; }

// Text buffers are allocated only for text-kind slots and are kept across fetches, so a given
// argument of another kind can return an earlier instruction's text or null.
const char* Arg_Str(int id) { return g_ArgGiven[id] ? g_ArgStr[g_ArgGiven[id]] : nullptr; }

const char* Arg_Str(int id, const char* def) {
  const char* s = Arg_Str(id);
  return s ? s : def;
}

// Slot 0 is never written, so an argument not given reads operator 0.
int Arg_Op(int id) { return int(g_ArgSlot[g_ArgGiven[id]].op); }

// The 1-based descriptor position of the argument, or 0 when it was not given.
int Arg_Position(int id) { return g_ArgGiven[id]; }

// Fails for raw slots and for expressions without a variable token (a literal, say), leaving *var
// and *index untouched.
bool Arg_Target(int id, uint32_t* var, int64_t* index) {
  const ArgSlot* s = Arg_Slot(id);
  if (!s || !s->varNamed) return false;
  *var = s->var;
  *index = s->varIndex;
  return true;
}

// Unlike Arg_Target this does not require varNamed, so any given argument yields whatever variable
// and index its slot recorded, zeros for raw slots.
bool Arg_LastElement(int id, uint32_t* var, int64_t* index) {
  const ArgSlot* s = Arg_Slot(id);
  if (!s) return false;
  *var = s->var;
  *index = s->varIndex;
  return true;
}

bool Arg_TargetWhole(int id) {
  const ArgSlot* s = Arg_Slot(id);
  return s && s->varNamed && s->varWhole;
}

// Yields 0 when no variable was named; a number outside the table also gives 0 through
// Cmd_VarType.
uint8_t Arg_TargetType(int id) {
  const ArgSlot* s = Arg_Slot(id);
  return s && s->varNamed ? Cmd_VarType(s->var) : 0;
}

uint8_t Arg_ValueType(int id) { return uint8_t(g_ArgSlot[g_ArgGiven[id]].type); }

// The expression is evaluated again at each call, with out-of-range types falling back to 1 as the
// fetch does; *out is only meaningful when this returns true.
bool Arg_EvalInt(int id, int64_t* out) {
  const ArgSlot* s = Arg_Slot(id);
  if (!s) return false;
  const uint8_t t = uint8_t(s->type >= 1 && s->type <= 4 ? s->type : 1);
  *out = g_ExprEvalInt[t](s->raw, s->length);
  return g_Expr.status == 0;
}

// fallbackType is used only when the descriptor's type is outside 1..4; doubleArith picks the
// double table over the float one.
bool Arg_EvalFloat(int id, uint8_t fallbackType, bool doubleArith, double* out) {
  const ArgSlot* s = Arg_Slot(id);
  if (!s) return false;
  const uint8_t t = uint8_t(s->type >= 1 && s->type <= 4 ? s->type : fallbackType);
  *out = (doubleArith ? g_ExprEvalDouble : g_ExprEvalFloat)[t](s->raw, s->length);
  return g_Expr.status == 0;
}

uint8_t Cmd_VarType(uint32_t number) {
  return number < g_VarTable.count && g_VarTable.vars ? g_VarTable.vars[number].type : 0;
}

int64_t Cmd_VarCount(uint32_t number) {
  return number < g_VarTable.count && g_VarTable.vars ? g_VarTable.vars[number].count : 0;
}

// An argument that named no variable stores nothing and reports success (0); otherwise
// Var_SetIntElement's result is returned.
int Cmd_StoreInt(int id, int64_t v) {
  uint32_t var = 0;
  int64_t index = 0;
  return Arg_Target(id, &var, &index) ? Var_SetIntElement(var, index, v) : 0;
}

// Same rule as Cmd_StoreInt, with the text given by pointer and explicit length.
int Cmd_StoreText(int id, const char* bytes, size_t len) {
  uint32_t var = 0;
  int64_t index = 0;
  return Arg_Target(id, &var, &index) ? Var_SetStringElementN(var, index, bytes, len) : 0;
}
