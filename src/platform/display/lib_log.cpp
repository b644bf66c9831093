#include "platform/display/lib_log.h"

#include <SDL.h>

#include <cstdio>

namespace {

const char* PriorityName(SDL_LogPriority p) {
  switch (p) {
    case SDL_LOG_PRIORITY_VERBOSE: return "VERBOSE";
    case SDL_LOG_PRIORITY_DEBUG: return "DEBUG";
    case SDL_LOG_PRIORITY_INFO: return "INFO";
    case SDL_LOG_PRIORITY_WARN: return "WARN";
    case SDL_LOG_PRIORITY_ERROR: return "ERROR";
    case SDL_LOG_PRIORITY_CRITICAL: return "CRITICAL";
    default: return "LOG";
  }
}

// SDL's categories (error, assert, system, audio, video, render, input,
// test and its reserved ones) carry SDL's notices about itself, which say
// nothing a player can act on; the engine's failures are reported by the
// engine. Kept in SDL's own format otherwise.
void WriteLog(void*, int category, SDL_LogPriority priority, const char* message) {
  if (category != SDL_LOG_CATEGORY_APPLICATION && category < SDL_LOG_CATEGORY_CUSTOM) return;
  std::fprintf(stderr, "%s: %s\n", PriorityName(priority), message ? message : "");
}

}  // namespace

void Plat_QuietLibraryLogs() { SDL_LogSetOutputFunction(WriteLog, nullptr); }
