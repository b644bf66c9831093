// Commands 92 (script information) and 50 (input options).
#include "files/files.h"
#include "base/base.h"
#include "vm/cmd.h"
#include "vm/host.h"
#include "vm/vm_internal.h"

namespace {
// The scene at list position `pos` (1-based), or -1 outside the list.
int64_t ScenePos(int64_t pos) {
  if (pos < 1 || pos > int64_t(g_SceneList.count) || !g_SceneList.numbers) return -1;
  return g_SceneList.numbers[pos - 1];
}

// The element argument `id` named, when it exists.
bool ElementOf(int id, uint32_t* var, int64_t* index) {
  if (!Arg_Target(id, var, index) || *var >= g_VarTable.count) return false;
  return *index >= 0 && *index < g_VarTable.vars[*var].count;
}

// The result goes into the variable element that argument `id` named; a
// missing element takes nothing.
int Store(int id, int64_t v) {
  uint32_t var = 0;
  int64_t index = 0;
  return ElementOf(id, &var, &index) ? Var_SetIntElement(var, index, v) : 0;
}
}  // namespace

int32_t Cmd_ScriptInfo() {
  if (Cmd_FetchArgs(92)) return -1;
  int r = 0;
  if (Arg_Given(1)) {
    r = Store(1, g_SceneList.count);
  } else if (Arg_Given(2) && Arg_Given(4)) {
    int64_t n = ScenePos(Arg_Int(4, 0));
    r = Store(2, n < 0 ? 0 : n);
  } else if (Arg_Given(0) && Arg_Given(4)) {
    int64_t n = ScenePos(Arg_Int(4, 0));
    const char* name = n < 0 ? "" : Scene_FileName(uint32_t(n));
    uint32_t var = 0;
    int64_t index = 0;
    if (ElementOf(0, &var, &index)) r = Var_SetStringElement(var, index, name);
  } else if (Arg_Given(3)) {
    r = Store(3, 0);  // GPU composition is not available yet
  }
  return r ? -1 : 0;
}

int32_t Cmd_InputOptions() {
  if (Cmd_FetchArgs(50)) return -1;
  // The input state code (shell) owns the options; the cursor request that
  // a mouse-keys change makes belongs to the cursor code.
  if (Arg_Given(0)) g_Input.inputOptions.keyboard = uint8_t(Arg_Int(0, 0));
  if (Arg_Given(1)) g_Input.inputOptions.joysticks = uint8_t(Arg_Int(1, 0));
  if (Arg_Given(2)) {
    uint8_t was = g_Input.inputOptions.mouseKeys;
    g_Input.inputOptions.mouseKeys = uint8_t(Arg_Int(2, 0));
    // Mouse keys off hide the cursor, on show it again.
    bool change = (was == 1 && g_Input.inputOptions.mouseKeys == 0) || (was == 0 && g_Input.inputOptions.mouseKeys == 1);
    if (change && g_VmHostHooks.requestCursor) g_VmHostHooks.requestCursor(g_Input.inputOptions.mouseKeys == 1);
  }
  return 0;
}
