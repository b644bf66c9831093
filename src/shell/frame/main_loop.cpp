// The message loop, the frame thread and the orderly quit.
#include <cstdio>
#include <span>
#include <thread>

#include "platform/os/os.h"
#include "platform/display/display.h"
#include "shell/frame/frame.h"
#include "shell/shell_internal.h"
#include "shell/window.h"
#include "shell/startup.h"
#include "sound/sound.h"


namespace {

// Never destroyed: an exit() while the thread runs must not meet a joinable
// std::thread's destructor (it aborts the process).
std::thread& g_FrameThread = *new std::thread;
thread_local bool t_OnFrameThread = false;

// How long a lost display leaves the threads to finish their pass.
constexpr uint32_t kDisplayLostGraceMs = 1000;

void SetFrameThreadState(uint8_t state) {
  std::lock_guard<std::mutex> lock(g_SoundLock);
  g_ThreadStates.frameThreadState = state;
}

// Main thread: a lock's socket was readable at the last wait, or no wait
// has looked yet. The drain asks the locks only then, not every turn.
bool g_FrontWaiting = true;

// Main thread: sleeps at most `ms` on every event source at once (the X
// connection, the other threads' wake-ups, the locks' sockets).
void WaitForSources(uint32_t ms) {
  int handles[2];
  int n = Boot_FrontRequestHandles(handles);
  if (Plat_WaitEvents(ms, std::span<const int>(handles, size_t(n)))) g_FrontWaiting = true;
}

// Main thread, frames on the frame thread: whatever arrives ends the pause
// between turns; without anything it lasts about a frame at the usual 60 a
// second, so that the pointer position the frames read (sampled each turn)
// stays that fresh. Once nothing has arrived for a second the pause
// stretches to a quarter of a second: the pointer's moves arrive as X
// events (inside the window, and with the input extension outside it too),
// and what the frame thread hands over wakes this thread. The frame rate
// itself is the frame thread's.
constexpr uint32_t kTurnWaitMs = 16;
constexpr uint32_t kQuietTurnWaitMs = 250;
constexpr uint32_t kQuietAfterMs = 1000;

// Nothing has arrived for long enough that the loop takes its quiet pace.
// Never while a pad is open: a pad makes no X event and wakes no wait, its
// state comes in only with the pump, which must then run every frame.
bool LoopQuiet() { return !PlatJoy_AnyDeviceOpen() && Plat_MsSinceEvents() >= kQuietAfterMs; }

// Main thread, frames on this thread too: the input is sampled every turn
// while things arrive, and once nothing has for a second, at the pace of the
// frame-thread loop's quiet turns. A key, a button, a focus change, a window
// state and the pointer's moves all arrive as X events, which end the quiet.
uint64_t g_LastSampleMs = 0;

bool InputSampleDue() {
  if (g_EngineOptions.frameThreadMode || Clock_IsManual()) return true;
  uint64_t now = Clock_Ms64();
  if (LoopQuiet() && now - g_LastSampleMs < kQuietTurnWaitMs) return false;
  g_LastSampleMs = now;
  return true;
}

void WaitBetweenTurns() {
  if (Clock_IsManual()) Clock_SleepMs(1);
  else WaitForSources(LoopQuiet() ? kQuietTurnWaitMs : kTurnWaitMs);
}

// A later copy of the program asked this one to come to the front.
void ServeFrontRequest() {
  if (!g_FrontWaiting) return;
  g_FrontWaiting = false;
  if (!Boot_PollFrontRequest()) return;
  WindowRec* main = g_WindowRecs[0];
  if (!main || !main->handle) return;
  if (PlatWin_IsMinimized(main->handle)) PlatWin_Restore(main->handle);
  PlatWin_Raise(main->handle);
}

// Takes every waiting event; false once the quit message has been taken.
bool Drain() {
  ServeFrontRequest();
  if (Plat_PumpEvents()) return true;
  g_RunFlags.appRunning = 0;
  return false;
}

}  // namespace

void App_RequestQuit() {
  g_RunFlags.quitRequested = 1;
  g_RunFlags.shutdownRequested = 1;
  // The window records belong to the main thread, which may be destroying
  // the main window this moment; from the frame thread the flags are all it
  // takes: the message loop sees them on its next turn and closes the
  // window itself.
  if (t_OnFrameThread) {
    Plat_WakeMain();
    return;
  }
  WindowRec* main = g_WindowRecs[0];
  if (!main || !main->handle) {
    // Without a main window there is nothing to close: end the loop directly.
    Plat_PostQuit();
    return;
  }
  main->closeMode = 2;
  PlatEvent ev;
  ev.msg = PlatMsg::Close;
  ev.window = 0;
  Plat_PostEvent(ev);
}

void Main_SleepInFrame(uint32_t ms) {
  if (!Plat_IsMainThread() || Clock_IsManual()) {
    Clock_SleepMs(ms);
    return;
  }
  // What arrives meanwhile waits for the turn's drain (the frame is half
  // done): an early end of the wait sleeps the rest of the pause.
  uint64_t deadline = Clock_Ms64() + ms;
  WaitForSources(ms);
  uint64_t now = Clock_Ms64();
  if (now < deadline) Clock_SleepMs(uint32_t(deadline - now));
}

void Main_MessageLoop() {
  g_RunFlags.appRunning = 1;
  g_FrontWaiting = true;
  g_LastSampleMs = 0;
  if (!Drain()) return;
  bool quitPosted = false;
  while (g_RunFlags.appRunning) {
    if (g_RunFlags.quitRequested || g_RunFlags.shutdownRequested) {
      // Whoever asked for the quit, the main window must close for the
      // loop to end; a quit set outside a frame (a start-up report, the
      // frame thread) has not necessarily asked it to.
      if (!quitPosted) App_RequestQuit();
      quitPosted = true;
      Clock_SleepMs(1);
    } else {
      if (InputSampleDue()) Main_PollInput();
      if (g_EngineOptions.frameThreadMode) WaitBetweenTurns();
      else if (Main_RunFrame()) App_RequestQuit();
    }
    Drain();
  }
}

void App_FrameThreadMain() {
  t_OnFrameThread = true;
  SetFrameThreadState(kThreadRunning);
  // The sticky shut-down flag ends the loop even when a later report with
  // quit flag 0 cleared g_RunFlags.quitRequested.
  while (!g_RunFlags.shutdownRequested) {
    if (Main_RunFrame()) break;
    // A held frame returns at once; without a pause the thread would spin
    // at full speed for as long as the quit box is up.
    if (g_FrameDriver.frameHold) Clock_SleepMs(1);
  }
  App_RequestQuit();
  SetFrameThreadState(kThreadEnded);
}

int Thread_StartFrameThread() {
  if (!g_EngineOptions.frameThreadMode || g_FrameThread.joinable()) return 0;
  SetFrameThreadState(kThreadRunning);
  g_WinRun.wndFrameThreadRunning = 1;
  if (!g_PlatThreadStart(&g_FrameThread, App_FrameThreadMain)) {
    SetFrameThreadState(kThreadNeverStarted);
    g_WinRun.wndFrameThreadRunning = 0;
    Err_Show(100010, 1);
    return -1;
  }
  return 0;
}

// Shut-down: joins the frame thread once it ended, or leaves it running
// (detached, its resources untouched) when it did not.
void Thread_ReleaseFrameThread(bool ended) {
  if (!g_FrameThread.joinable()) return;
  if (ended) g_FrameThread.join();
  else g_FrameThread.detach();
  g_WinRun.wndFrameThreadRunning = 0;
}

int32_t App_WaitInactivePause() {
  while (g_InactivePause.inactivePaused) {
    if (g_RunFlags.quitRequested || g_RunFlags.shutdownRequested || !g_RunFlags.appRunning) return 1;
    if (Plat_IsMainThread()) {
      if (!Plat_PumpEvents()) {
        g_RunFlags.appRunning = 0;
        return 1;
      }
      Main_PollInput();
    }
    WindowRec* main = g_WindowRecs[0];
    App_UpdateInactivePause(main && main->active);
    if (g_InactivePause.inactivePaused) Clock_SleepMs(10);
  }
  return 0;
}

// The X server went away: nothing can be shown or asked any more. Every loop
// is told to end, and the sound and frame threads get a short moment to
// finish their pass (not this thread, which found the loss and cannot); the
// platform then ends the process without the static destructors that would
// pull the workers' state from under them.
void App_OnDisplayLost() {
  g_RunFlags.shutdownRequested = 1;
  g_RunFlags.quitRequested = 1;
  Snd_WakeThread();
  uint32_t start = Clock_Ms32();
  while (Clock_Ms32() - start < kDisplayLostGraceMs) {
    bool sound = g_ThreadStates.soundThreadState == kThreadRunning;
    bool frame = !t_OnFrameThread && g_ThreadStates.frameThreadState == kThreadRunning;
    if (!sound && !frame) return;
    Clock_SleepMs(5);
  }
}

void App_InstallDisplayLossHook() { PlatX11_SetDisplayLostHook(App_OnDisplayLost); }

void App_InstallXErrorHook() {
  PlatX11_SetProtocolErrorHook([](const char* line) {
    Sys_Trace("%s", line);
    std::fprintf(stderr, "%s\n", line);
  });
}
