// Engine shell (layer 10 of 10): the top of the engine. Process entry, start-up and
// shut-down, the frame driver, windows, input and screen modes. Nothing below
// includes it: main.cpp takes the entry point from here, and the subsystems
// take what they share from base/. The shell's own files and the tests reach
// inside through shell/shell_internal.h and shell/window.h.
#pragma once

// Entry of the process (main.cpp): turns on-screen message boxes on, runs
// Boot_Run and returns its exit code; when the shut-down left a thread
// running it ends the process itself (flushed, without static destructors).
int Boot_Main(int argc, char** argv);
