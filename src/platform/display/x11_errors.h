// What Xlib reports to the engine: a broken display connection, and the
// protocol errors of single requests.
//
// Xlib's own handlers end the process with exit(), whose static destructors
// tear down state that running threads may still use, and a protocol error
// (one failed request, such as a drawable a driver could not bind) is no
// reason to end a game. Our I/O-error handler tells the engine, gives it a
// bounded moment, and ends the process with _exit; our protocol-error
// handler reports the error and lets the engine go on.
#pragma once

using PlatDisplayLostFn = void (*)();
using PlatXErrorFn = void (*)(const char* text);

// Exit code of a process that lost its display.
constexpr int kPlatDisplayLostExitCode = 1;

// Sets the hook run once, on the thread that found the loss, before the
// process ends; it must return within a bounded time. May be null.
void PlatX11_SetDisplayLostHook(PlatDisplayLostFn onLost);
// Sets where a protocol error's one-line description goes (Xlib's thread,
// inside its handler: the hook must not talk to the X server). Without a
// hook the line goes to stderr.
void PlatX11_SetProtocolErrorHook(PlatXErrorFn onError);
// Installs both handlers on Xlib (process-wide). Called by the video
// start-up once SDL's X11 driver is up, so that they replace the driver's.
void PlatX11_InstallErrorHandlers();
// Protocol errors seen since the process started (the silenced ones below
// not counted).
unsigned PlatX11_ProtocolErrorCount();

// Windows of ours on the X server (the id of each window the engine creates,
// until the engine destroys it itself), any thread.
void PlatX11_NoteOwnWindow(unsigned long xid);
void PlatX11_ForgetOwnWindow(unsigned long xid);
// A window of ours that another program destroyed: the requests the engine
// still makes on it until it lets it go (a frame on its way, the window's
// own destruction) fail, as expected; their errors are counted here and not
// reported. A refused window or drawable that is one of ours counts as
// such a window even before its destruction's event is read. Any thread;
// the last 16 such windows are remembered.
void PlatX11_NoteGoneWindow(unsigned long xid);
// Lock-free questions, safe inside SDL's event filter: is `xid` a window
// the engine holds, and one noted as gone.
bool PlatX11_IsOwnWindow(unsigned long xid);
bool PlatX11_IsGoneWindow(unsigned long xid);
unsigned PlatX11_SilencedErrorCount();
// Tests: no gone window remembered.
void PlatX11_ForgetGoneWindows();
