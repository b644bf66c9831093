// The command schema registry and the entries of the VM core: variables,
// declarations, command 0 and the script-information commands.
#include "vm/cmd.h"
#include "vm/cmd_schema.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "vm/host.h"
#include "vm/host/file_cmds.h"
#include "vm/save_cmds.h"
#include "vm/vm_internal.h"

namespace {

// One entry pointer per command number; a later CmdSchema_Add with the same number replaces the
// earlier pointer.
const CmdSchemaEntry* g_Schema[kCmdCount];
// Set before any registration so that a lookup made while registering returns early instead of
// starting the registration again.
bool g_SchemaReady = false;

// Both values are raw, so the handler evaluates them itself.
constexpr CmdArgSchema kLetArgs[] = {
    {kLetArgTarget, "target", kArgRaw, 0, 1},
    {kLetArgValue, "value", kArgRaw, 0, 1},
};
constexpr CmdArgSchema kDimArgs[] = {
    {kDimArgTarget, "target", kArgRaw, 0, 1},
    {kDimArgInit, "init", kArgRaw, 0, 1},
};
// Ids 0-2 are the keyboard, joystick and mouse-keys options that Cmd_InputOptions writes.
constexpr CmdArgSchema kInputArgs[] = {
    {0, "keys", kArgInt, 0, 0},
    {1, "joystick", kArgInt, 0, 0},
    {2, "mousekeys", kArgInt, 0, 0},
};
// 92: the given output argument (0, 1, 2 or 3) names the result variable.
constexpr CmdArgSchema kInfoArgs[] = {
    {0, "name", kArgText, 0, 0}, {1, "count", kArgInt, 0, 0}, {2, "number", kArgInt, 0, 0},
    {3, "gpu", kArgInt, 0, 0},   {4, "pos", kArgInt, 0, 0},
};

// Numbers 9, 52, 75, 78, 80, 81 and 82 map to Cmd_Empty here, matching the fixed list in
// CmdSchema_FillHandlers.
constexpr CmdSchemaEntry kCoreCmds[] = {
    CmdRow(0, "nop", Cmd_Nop),
    CmdRow(9, "empty9", Cmd_Empty),
    CmdRow(26, "dimf", Cmd_DimFloat, 3, kDimArgs),
    CmdRow(50, "inputopt", Cmd_InputOptions, 3, kInputArgs),
    CmdRow(51, "dim", Cmd_DimInt, 3, kDimArgs),
    CmdRow(52, "empty52", Cmd_Empty),
    CmdRow(54, "let", Cmd_Let, 3, kLetArgs),
    CmdRow(75, "empty75", Cmd_Empty),
    CmdRow(78, "empty78", Cmd_Empty),
    CmdRow(80, "empty80", Cmd_Empty),
    CmdRow(81, "empty81", Cmd_Empty),
    CmdRow(82, "empty82", Cmd_Empty),
    CmdRow(90, "dims", Cmd_DimStr, 3, kDimArgs),
    CmdRow(92, "scriptinfo", Cmd_ScriptInfo, 5, kInfoArgs),
};

}  // namespace

// Entries whose number is kCmdCount or above are dropped without notice; the schema keeps pointers
// into the table, so tables must live as long as the registry.
void CmdSchema_Add(const CmdSchemaEntry* table, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (table[i].number < kCmdCount) g_Schema[table[i].number] = &table[i];
  }
}

void CmdSchema_RegisterCore() { CmdSchema_Add(kCoreCmds); }

// Registration order matters, because a later group overrides an earlier one for the same command
// number.
void CmdSchema_Init() {
  if (g_SchemaReady) return;
  g_SchemaReady = true;
  CmdSchema_RegisterCore();
  CmdSchema_RegisterFlow();
  CmdSchema_RegisterShell();
  CmdSchema_RegisterMath();
  CmdSchema_RegisterHost();
  CmdSchema_RegisterSave();
  CmdSchema_RegisterFiles();
}

// Every lookup triggers the one-time registration; a negative, too-large or unregistered number
// yields null.
const CmdSchemaEntry* CmdSchema_Get(int number) {
  CmdSchema_Init();
  return number >= 0 && number < kCmdCount ? g_Schema[number] : nullptr;
}

// The search is linear by id, because ids need not match array positions; for example, the task
// query list skips ids 14 and 15.
const CmdArgSchema* CmdSchema_Arg(int number, int id) {
  const CmdSchemaEntry* e = CmdSchema_Get(number);
  if (!e) return nullptr;
  for (int i = 0; i < e->nargs; ++i) {
    if (e->args[i].id == id) return &e->args[i];
  }
  return nullptr;
}

// Scans numbers upward with an exact, case-sensitive compare, so the lowest matching number wins;
// returns -1 if there is no match.
int CmdSchema_Find(const char* name) {
  for (int n = 0; n < kCmdCount; ++n) {
    const CmdSchemaEntry* e = CmdSchema_Get(n);
    if (e && std::strcmp(e->name, name) == 0) return n;
  }
  return -1;
}

int CmdSchema_ArgId(int number, const char* argName) {
  const CmdSchemaEntry* e = CmdSchema_Get(number);
  if (!e) return -1;
  for (int i = 0; i < e->nargs; ++i) {
    if (std::strcmp(e->args[i].name, argName) == 0) return e->args[i].id;
  }
  return -1;
}

// Unregistered numbers are formatted into the caller's buffer, truncated to cap; for example, 200
// gives "cmd200".
const char* CmdSchema_Name(int number, char* buf, size_t cap) {
  const CmdSchemaEntry* e = CmdSchema_Get(number);
  if (e) return e->name;
  std::snprintf(buf, cap, "cmd%d", number);
  return buf;
}

// Handlers are filled in three passes: Cmd_Unknown everywhere, then Cmd_Empty for the fixed list,
// then schema handlers on top; an entry with a null handler keeps the earlier value.
void CmdSchema_FillHandlers(CmdHandler* handlers) {
  for (int n = 0; n < kCmdCount; ++n) handlers[n] = Cmd_Unknown;
  for (int n : {9, 52, 75, 78, 80, 81, 82}) handlers[n] = Cmd_Empty;
  for (int n = 0; n < kCmdCount; ++n) {
    const CmdSchemaEntry* e = CmdSchema_Get(n);
    if (e && e->handler) handlers[n] = e->handler;
  }
}
