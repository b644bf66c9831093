// The argument slots behind the command API's readers: written by the fetch,
// read by the VM's own hot paths (fetch, call, the flow commands) and by the
// readers in args_read.cpp. Command handlers read through vm/cmd.h.
#pragma once
#include <cstdint>

#include "vm/cmd.h"
#include "vm/scene.h"
#include "vm/vm_limits.h"

// What one argument slot holds after a fetch (slots 1..argc, descriptor
// order). Written by Cmd_FetchArgs, read by the running handler.
struct ArgSlot {
  uint32_t id, type, op, length, offset;
  const uint8_t* raw;   // start of the expression (kind 2 and every kind)
  uint32_t var;         // last variable the expression named (kinds 0, 1)
  int64_t varIndex;     // its flat element index
  uint8_t varWhole;     // named as a whole variable
  uint8_t varNamed;     // a variable token was met at all
};
extern uint8_t g_ArgGiven[kArgIdMax];   // id -> slot, 0 = not given
extern int64_t g_ArgInt[kArgSlotMax];   // integer value per slot
extern char* g_ArgStr[kArgSlotMax];     // text per slot (kArgTextSize bytes)
extern ArgSlot g_ArgSlot[kArgSlotMax];
extern uint8_t g_ArgCount;              // descriptors of the instruction

// The slot of a given argument id; null when not given.
inline const ArgSlot* Arg_Slot(int id) { return g_ArgGiven[id] ? &g_ArgSlot[g_ArgGiven[id]] : nullptr; }

// The fetch over an explicit descriptor list; `textAsType3` evaluates every
// text argument with value type 3 (the call command's descriptors reuse the
// type byte of its label argument).
int Cmd_FetchArgsFrom(int cmd, const ArgDesc* desc, uint8_t argc,
                      const uint8_t* expr, bool textAsType3);
// What a fetch of an instruction without descriptors leaves: the ids the
// last fetch marked given cleared (only slots 1..g_ArgCount were written
// since the table was last all zero) and no slots.
inline void Cmd_FetchNoArgs() {
  for (int s = 1; s <= g_ArgCount; ++s) g_ArgGiven[g_ArgSlot[s].id] = 0;
  g_ArgCount = 0;
}
