// The main thread's wake-up: a descriptor that its wait between turns of the
// loop watches, written by any thread (and by the quit signal's handler)
// that hands it work.
#pragma once

// Any thread, and signal handlers: ends the main thread's wait now, or
// makes its next one return at once.
void Plat_WakeMain();
// The descriptor the wait watches; -1 where none could be made.
int PlatWake_Handle();
// The main thread, once its wait saw the descriptor readable: takes the
// wake-ups written so far.
void PlatWake_Take();
