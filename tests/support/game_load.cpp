// Loading and running a fixture game as the start-up does.
#include "support/game_load.h"

#include "base/base.h"
#include "files/files.h"
#include "shell/frame/frame.h"
#include "text/text.h"
#include "vm/vm.h"

namespace fx {

int StartGame(const Files& files, const LoadSteps& steps) {
  Pack_InitNameTable();  // the scene key
  if (!UseStore(files)) return kLoadFailedStore;
  // The trees read no file: only the layer tree's maker asks for window 0.
  if (steps.systemRoots && Obj_CreateSystemRoots() != 0) return kLoadFailedRoots;
  if (steps.config && Script_LoadConfig() != 0) return kLoadFailedConfig;
  if (steps.sysVars) {
    g_SysVarHooks.shell = SysVar_GetShell;  // as the start-up installs it
    Msg_InstallSysVars();
  }
  return Script_LoadAll();
}

void RunFrames(int n) {
  for (int i = 0; i < n && !g_RunFlags.quitRequested; ++i) Vm_RunFramePasses();
}

void IdleLoop(Scene& s, const std::string& label) {
  s.Label(label);
  s.Cmd("wait", {{"frames", Int(1)}});
  s.Jump(label);
}

int64_t IntVar(uint32_t var, int64_t index) { return Var_GetIntElement(var, index); }
double DblVar(uint32_t var, int64_t index) { return Var_ReadFloatElement(var, index); }
std::string StrVar(uint32_t var, int64_t index) {
  const char* s = Var_GetStringElement(var, index);
  return s ? s : "<null>";
}

}  // namespace fx
