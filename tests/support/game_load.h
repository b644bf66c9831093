// The start-up's loading order for a fixture game, written once: the scene
// key, the compiler store, the system trees, the engine configuration, the
// shell's system variables and the scripts. Each test fixture and fuzz
// target picks the steps it needs; the order stays the start-up's.
#pragma once
#include <cstdint>
#include <string>

#include "support/script_writer.h"

namespace fx {

// The optional steps; the scene key, the store, the trees and the scripts
// are always loaded.
struct LoadSteps {
  bool systemRoots = true;  // false: the trees are already there (made once by the caller)
  bool config = false;      // the engine configuration (qvcfg), as the start-up reads it
  bool sysVars = false;     // clock, counters and keys (the shell's hook) and message texts 122, 123
};

// What StartGame returns when a step before the scripts fails; otherwise
// it returns Script_LoadAll's result (0 when the game loaded).
enum LoadFailure : int { kLoadFailedConfig = 97, kLoadFailedRoots = 98, kLoadFailedStore = 99 };

// Hands `files` to the engine as the compiler's files and loads them the
// way the start-up does, through the steps `steps` asks for.
int StartGame(const Files& files, const LoadSteps& steps = {});

// VM passes of `n` frames, fewer once the quit flag is set.
void RunFrames(int n);

// Ends `s` with an endless loop that waits one frame a turn, so that the
// game keeps running and a task never runs off the end of its scene.
void IdleLoop(Scene& s, const std::string& label = "idle");

// A variable element's value; a text that is not there reads "<null>".
int64_t IntVar(uint32_t var, int64_t index = 0);
double DblVar(uint32_t var, int64_t index = 0);
std::string StrVar(uint32_t var, int64_t index = 0);

}  // namespace fx
