// Quit signals: SIGTERM and SIGINT ask the engine to end the orderly way.
//
// The handler only records the signal and calls the hook the engine
// installed, which may do nothing but store to lock-free atomics (the
// engine's sticky shut-down flag); every loop that can wait for long (the
// message loop, the modal loops of engine-drawn windows, the thread loops)
// reads those flags and ends. A second signal of the same kind ends the
// process at once, for an engine that no longer reacts.
#pragma once

using PlatSignalFn = void (*)(int signo);

// Installs the handler for SIGTERM and SIGINT (and keeps SDL from installing
// its own); `onSignal` may be null. False when the handler could not be set.
// SIGPIPE is ignored from here on: a write to a pipe or socket whose other
// end went away (the X connection, the session bus, a child's pipe) then
// fails with EPIPE, which its caller handles, instead of killing the game.
bool PlatSignal_Install(PlatSignalFn onSignal);
// True once a quit signal arrived.
bool PlatSignal_Pending();
// Tests: forget a signal that arrived, put the default handlers back
// (SIGPIPE's too).
void PlatSignal_Reset();
