// The program-side command schema: for each command number the handler the
// engine runs, a name, and the argument ids with the value kind and check
// kind the handler expects. The engine fills g_CmdHandlers from it, checks a
// game's command table (qvc.qbn) against it, and the fixture writer
// generates qvc.qbn and encodes commands by these names.
//
// Several files contribute entries without touching each other: each defines
// a `const CmdSchemaEntry kXxx[]` table and one registration function that
// passes it to CmdSchema_Add. CmdSchema_Init (cmd_schema.cpp) registers the
// VM's own contributors; other subsystems call theirs from the start-up's
// table set-up (and tests that need them call them directly), before the
// command table file is read.
#pragma once
#include <cstddef>
#include <cstdint>

#include "vm/cmd.h"

// The row types, the row helper, CmdSchema_Add, CmdSchema_Init and the
// name readers a handler's messages use: vm/cmd.h.

// Registration functions, one per contributing file.
void CmdSchema_RegisterCore();  // cmd_schema.cpp: variables, dispatch, info
void CmdSchema_RegisterFlow();  // cmd_schema_flow.cpp: tasks and flow
void CmdSchema_RegisterShell();     // vm/cmd/cmd_end.cpp: engine commands
void CmdSchema_RegisterMath();      // vm/cmd/cmd_schema_math.cpp: maths and random numbers

// The entry of a command number, or null when the schema has none.
const CmdSchemaEntry* CmdSchema_Get(int number);
// Command number by name, or -1; argument id by name, or -1.
int CmdSchema_Find(const char* name);
int CmdSchema_ArgId(int number, const char* argName);

// Fills all handlers: Cmd_Unknown, then Cmd_Empty for 9, 52, 75, 78, 80,
// 81 and 82, then every schema entry that names a handler.
void CmdSchema_FillHandlers(CmdHandler* handlers);

// Argument ids that commands read by position, fixed here for engine,
// compiler fixtures and handlers alike.
constexpr uint8_t kLetArgTarget = 1, kLetArgValue = 2;             // 54
constexpr uint8_t kDimArgTarget = 1, kDimArgInit = 2;              // 51, 26, 90
constexpr uint8_t kJumpArgLabel = 0;                               // 43
constexpr uint8_t kIfArgCond = 0, kIfArgNext = 1, kIfArgEnd = 2;   // 45 (and 11: cond, next)
constexpr uint8_t kLoopArgCount = 0, kLoopArgEnd = 1;              // 56
