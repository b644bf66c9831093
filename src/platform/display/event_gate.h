// Between the main thread's idle wait (event_wait.cpp) and its pump
// (events.cpp): whether SDL's own pump has anything to read this turn.
//
// SDL's pump costs a handful of system calls even when nothing is there
// (reads of the X connection, the hot-plug monitors). The pump is skipped,
// and only the events already in SDL's queue are taken, when the last wait
// ran out its time with nothing arriving, Xlib's queue is empty, no pad is open
// (their state is read by the pump), nothing arrived for a second (SDL
// finishes focus changes and similar in later pumps, without a new X
// event) and a full pump ran less than half a second ago (hot-plug, the
// screen saver's keep-alive).
#pragma once
#include <cstdint>

// The steady clock in milliseconds.
int64_t PlatEvents_NowMs();
// Main thread. The last wait ran out its time with nothing arriving, and
// only just now; cleared by the call, so that a pump not right after such a
// wait is always a full one.
bool PlatEvents_TakeQuietWait();
// Main thread: something arrived (an X event, another thread's wake, a
// readable handle, an event taken from SDL's queue).
void PlatEvents_NoteActivity();
// Tests (through Plat_ResetEvents): no quiet wait, activity now.
void PlatEvents_ResetGate();
uint32_t PlatEvents_MsSinceActivity();
// The video ends: the X connection kept for the idle loop goes with it.
void PlatEvents_ForgetDisplay();
// Events Xlib has read into its own queue (no system call); false without
// an X connection.
bool PlatX11_EventsQueued();
// A pad other than a test's fake is open.
bool PlatJoy_AnyDeviceOpen();
