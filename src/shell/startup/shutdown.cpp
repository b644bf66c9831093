// The ordered shut-down. It never hangs: the sticky shut-down flag is set
// first (every thread loop reads it, and a later report with quit flag 0
// cannot clear it), every wait for a thread is bounded, and a thread that
// does not end in time is reported and left alone with what it uses.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "graphics/graphics.h"
#include "media/media.h"
#include "platform/display/display.h"
#include "platform/os/os.h"
#include "render/render.h"
#include "files/save.h"
#include "shell/menu.h"
#include "shell/window.h"
#include "shell/startup.h"
#include "sound/sound.h"

namespace {

void ReportStuck(const char* what) {
  ++g_StartupOutcome.shutdownStuckThreads;
  Sys_Trace("%s did not end within %u ms; its resources are left alone", what,
            unsigned(kThreadEndWaitMs));
  std::fprintf(stderr, "shut-down: %s did not end within %u ms\n", what,
               unsigned(kThreadEndWaitMs));
}

}  // namespace

bool Shutdown_WaitThreadState(const std::atomic<uint8_t>& state, uint32_t ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    uint8_t s;
    {
      std::lock_guard<std::mutex> lock(g_SoundLock);
      s = state;
    }
    if (s != kThreadRunning) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // A thread may be waiting for the main thread (a box, a window call):
    // keep serving it while waiting.
    if (Plat_IsMainThread()) Plat_PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A process out of memory may give neither the shared state nor the helper
// thread: `fn` is then not run at all and the result is false, so that the
// caller leaves alone what `fn` would have ended, as for a stuck one.
bool Shutdown_RunBounded(void (*fn)(), uint32_t ms) {
  // Shared by the waiter and the helper; the last of the two to let go
  // frees it (a helper that overstays outlives this call).
  struct Shared {
    void (*fn)();
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::atomic<int> holders{2};
    static void Release(Shared* sh) {
      if (sh->holders.fetch_sub(1) == 1) delete sh;
    }
    static void Run(void* arg) {
      auto* sh = static_cast<Shared*>(arg);
      sh->fn();
      {
        std::lock_guard<std::mutex> lock(sh->m);
        sh->done = true;
        sh->cv.notify_all();
      }
      Release(sh);
    }
  };
  auto* sh = new (std::nothrow) Shared;
  if (!sh) return false;
  sh->fn = fn;
  std::thread t;
  if (!Plat_StartThread(&t, Shared::Run, sh)) {
    delete sh;
    return false;
  }
  bool ok;
  {
    std::unique_lock<std::mutex> lock(sh->m);
    ok = sh->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return sh->done; });
  }
  if (ok) t.join();
  else t.detach();
  Shared::Release(sh);
  return ok;
}

void Boot_ShutdownAll() {
  g_RunFlags.shutdownRequested = 1;
  g_RunFlags.quitRequested = 1;
  Snd_WakeThread();  // a quiet sound thread sleeps until told
  bool soundEnded = Shutdown_WaitThreadState(g_ThreadStates.soundThreadState, kThreadEndWaitMs);
  if (!soundEnded) ReportStuck("the sound thread");
  bool frameEnded = Shutdown_WaitThreadState(g_ThreadStates.frameThreadState, kThreadEndWaitMs);
  if (!frameEnded) ReportStuck("the frame thread");
  Thread_ReleaseFrameThread(frameEnded);
  bool workersEnded = frameEnded && Shutdown_RunBounded(Gfx_StopWorkers, kThreadEndWaitMs);
  if (frameEnded && !workersEnded) ReportStuck("a pixel worker");
  Snd_ReleaseDevice(soundEnded);

  // The players go first: the frame thread that drew them has ended.
  if (frameEnded) Media_Shutdown();
  if (const char* shot = std::getenv(kScreenshotEnv); shot && *shot && frameEnded)
    Frame_SaveLastFrame(shot);
  if (frameEnded) Gpu_ReleaseAll();  // the GPU device, after the frames that used it
  if (frameEnded) Menu_ShutDown();   // the menus the frames built, with the tray icon
  WindowRec* main = g_WindowRecs[0];
  if (g_FullScreen && main && main->handle && Screen_EnterWindowed(main) == 0) g_FullScreen = 0;
  PlatCursor_Show(true);
  Timer_EndPeriod();
  // What a thread still running may use stays: freeing it under the thread
  // would be worse than leaving it to the process's end.
  if (!frameEnded || !workersEnded) return;
  Present_FreeGdiBuffers();
  Save_FreeBuffers(-1);
  Screen_FreeBuffer();
  Win_DestroyAll();
}

void Boot_Shutdown() { Boot_ShutdownAll(); }

int Sys_RunEngine() {
  int r = int8_t(Sys_Startup() & 0xFF);
  if (r == 0) Main_MessageLoop();
  // A stop on purpose (the licence switch, a second copy) is a normal end;
  // a start that failed without a numbered error still fails.
  if (r != 0 && !g_StartupOutcome.startupEndedEarly) App_SetExitStatus(ExitStatus::StartFailed);
  Boot_Shutdown();
  return App_ExitCode();
}
