// The process's exit status: why the engine ended, set where the cause is
// known. The first failure recorded wins; a normal end records nothing.
#include "base/engine_state.h"

void App_SetExitStatus(ExitStatus status) {
  uint8_t expected = uint8_t(ExitStatus::Normal);
  g_RunFlags.exitStatus.compare_exchange_strong(expected, uint8_t(status));
}

void App_ClearExitStatus() { g_RunFlags.exitStatus = uint8_t(ExitStatus::Normal); }

int App_ExitCode() { return int(g_RunFlags.exitStatus.load()); }
