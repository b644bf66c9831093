// Engine-wide run state: definitions of what base/engine_state.h declares.
#include <chrono>
#include <cstring>
#include <ctime>

#include "base/engine_state.h"

ProcessInfo g_Process;

AppendedBlock g_AppendedBlock;

std::mutex g_SoundLock;

EngineOptions g_EngineOptions;

ThreadStates g_ThreadStates;

void Sys_LocalTime(int32_t out[8]) {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  // Read on one thread at a time (start-up, then the frame's scripts).
  const std::tm* p = std::localtime(&t);
  if (!p) {
    std::memset(out, 0, 8 * sizeof(int32_t));
    return;
  }
  const std::tm tm = *p;
  out[0] = tm.tm_year + 1900;
  out[1] = tm.tm_mon + 1;
  out[2] = tm.tm_mday;
  out[3] = tm.tm_wday;
  out[4] = tm.tm_hour;
  out[5] = tm.tm_min;
  out[6] = tm.tm_sec;
  out[7] = int32_t(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
}
