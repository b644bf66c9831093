// Between the main thread's idle wait (event_wait.cpp) and its pump
// (events.cpp): whether SDL's own pump has anything to read this turn.
//
// SDL's pump costs a handful of system calls even when nothing is there
// (reads of the X connection, the hot-plug monitors). The pump is skipped,
// and only the events already in SDL's queue are taken, when the wait just
// before it ran out its time with nothing arriving, Xlib's queue is empty,
// no pad is open (their state is read by the pump), nothing arrived for a
// second (SDL finishes focus changes and similar in later pumps, without a
// new X event) and a full pump ran less than half a second ago (hot-plug,
// the screen saver's keep-alive).
#pragma once

// Main thread: whether this pump must read SDL's sources. Takes the last
// wait's verdict, so that a pump not right after a quiet wait is always a
// full one.
bool PlatEvents_FullPumpDue();
// Main thread: something arrived (an X event, another thread's wake, a
// readable handle, an event taken from SDL's queue).
void PlatEvents_NoteActivity();
// Tests (through Plat_ResetEvents): no quiet wait, no full pump yet,
// activity now.
void PlatEvents_ResetGate();
// The video ends: the X connection kept for the idle loop goes with it.
void PlatEvents_ForgetDisplay();

// SDL's queue, watched from the start of the video to its end, so that a
// quiet turn asks nothing of SDL: every event SDL adds itself passes a
// watch that marks the queue, and the engine's own pushes mark it after
// they are queued (waking the main thread when they come from another one).
// Without the watch (no video), SDL is asked as before.
void PlatEvents_WatchSdlQueue(bool on);
// Whether SDL's events are up (the video, or the sound that starts them).
bool PlatEvents_SdlEventsUp();
// After an event was pushed into SDL's queue (any thread).
void PlatEvents_NoteSdlPush();
// The wait: whether SDL's queue may hold events.
bool PlatEvents_SdlQueueMayHold();
// The pump, before it takes SDL's queue: whether there is anything to take.
// The mark is cleared: what is pushed from now on marks it again.
bool PlatEvents_TakeSdlQueueMark();
