// Readers of the compiled script data that fill the VM's tables: error
// texts, the command table, variable counts, the scene list, the variable
// definitions and the labels, and Script_LoadAll, which reads them all in
// their order and points the "SYSTEM" task at its start label. They find
// their files through the compiled-data readers (files/script_read.h).
#pragma once
#include <cstddef>
#include <cstdint>

#include "files/script_read.h"
#include "vm/vm_limits.h"

// ---- Command table (qvc.qbn) --------------------------------------------
// Names, value kinds and check kinds by command and argument id. Ids that
// the file does not list read name "?", kind 0 and check 0, so a scene can
// never index past the table. Written once by Script_LoadCommandTable.
struct CmdTable {
  uint32_t fileCount = 0;                            // N in the file
  const char* names[kCmdCount] = {};                 // "?" when missing
  uint8_t argCount[kCmdCount] = {};                  // A of each command
  const char* argNames[kCmdCount][kArgIdMax] = {};
  uint8_t argKinds[kCmdCount][kArgIdMax] = {};       // 0 int, 1 text, 2 raw
  uint8_t argChecks[kCmdCount][kArgIdMax] = {};      // 0..28
  const char* errnoTexts[kErrnoTextCount] = {};      // run-time error texts
  uint8_t tail[kCmdTableTailBytes] = {};             // copied, not used
};
extern CmdTable g_CmdTable;
// Shorthands by the names the rest of the engine uses.
inline const char* Cmd_Name(int cmd) { return g_CmdTable.names[cmd] ? g_CmdTable.names[cmd] : "?"; }
inline const char* Cmd_ArgName(int cmd, int id) {
  const char* n = g_CmdTable.argNames[cmd][id];
  return n ? n : "?";
}

// Everything in its order, then the "SYSTEM" task at "SYSTEM_START": 0 ok,
// 1 a file or the label failed (reported), -1 no "SYSTEM" task.
int Script_LoadAll();
// The scene list, the variable definitions and the single readers and
// parsers: vm/vm_internal.h.
