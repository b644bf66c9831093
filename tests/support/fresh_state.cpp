// Two kinds of engine state are put back before each case: what a case
// builds and owns (trees, tables, caches, packs) is freed through the
// engine's own release functions; plain values and installed hooks are
// copied back from a snapshot taken before the first case ran, which is the
// state every new process starts with.
#include "support/fresh_state.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/engine_state.h"
#include "base/err.h"
#include "base/config.h"
#include "base/input_state.h"
#include "files/files.h"
#include "files/save.h"
#include "files/script_data.h"
#include "graphics/cg_op.h"
#include "graphics/cg/cg_setup.h"
#include "graphics/compositor.h"
#include "graphics/image/image_codec.h"
#include "graphics/layer/layer_image.h"
#include "media/media.h"
#include "platform/av/video.h"
#include "platform/os/clock.h"
#include "platform/os/fs.h"
#include "platform/display/displays.h"
#include "platform/display/events.h"
#include "platform/display/joystick.h"
#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "platform/display/window.h"
#include "platform/display/window_impl.h"
#include "platform/os/threads.h"
#include "render/gpu.h"
#include "render/gpu_internal.h"
#include "render/render.h"
#include "shell/frame/frame.h"
#include "shell/boot/link.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "shell/window.h"
#include "sound/sound_internal.h"
#include "text/text_internal.h"
#include "vm/host/math.h"
#include "vm/host.h"
#include "vm/objtree.h"
#include "vm/save_cmds.h"
#include "vm/script/script_load.h"
#include "vm/sysvar/sysvar_hooks.h"
#include "vm/task/task.h"
#include "vm/vm_internal.h"

extern char** environ;

namespace {

// Restorers of the values captured at the first call.
std::vector<std::function<void()>>& Restorers() {
  static std::vector<std::function<void()>> list;
  return list;
}

template <typename T>
void Keep(T& value) {
  auto saved = std::make_shared<T>(value);
  Restorers().push_back([&value, saved] { value = *saved; });
}
template <typename T>
void Keep(std::atomic<T>& value) {
  T saved = value.load();
  Restorers().push_back([&value, saved] { value.store(saved); });
}
template <typename T, size_t N>
void Keep(T (&array)[N]) {
  auto saved = std::make_shared<std::vector<T>>(array, array + N);
  Restorers().push_back([&array, saved] { std::copy(saved->begin(), saved->end(), array); });
}

// The environment: cases point the video driver, the display, the session
// bus, the home and data folders and the stand-in compiler elsewhere.
void KeepEnvironment() {
  auto saved = std::make_shared<std::vector<std::string>>();
  for (char** e = environ; *e; ++e) saved->emplace_back(*e);
  Restorers().push_back([saved] {
    std::vector<std::string> names;
    for (char** e = environ; *e; ++e) {
      const char* eq = std::strchr(*e, '=');
      if (eq) names.emplace_back(*e, size_t(eq - *e));
    }
    for (const std::string& name : names) unsetenv(name.c_str());
    for (const std::string& entry : *saved) {
      size_t eq = entry.find('=');
      if (eq != std::string::npos)
        setenv(entry.substr(0, eq).c_str(), entry.c_str() + eq + 1, 1);
    }
  });
}

// One connection to the X server for the whole run. The cases end SDL's
// video, and with it the last connection; an X server left without clients
// resets itself and refuses the next case's connection meanwhile.
void HoldDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return;
  void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!x11) return;
  using OpenFn = void* (*)(const char*);
  auto open = reinterpret_cast<OpenFn>(dlsym(x11, "XOpenDisplay"));
  static void* held = open ? open(nullptr) : nullptr;
  (void)held;
}

// The values and hooks taken back, by subsystem.
void KeepAll() {
  HoldDisplay();
  KeepEnvironment();
  // The current directory: game fixtures enter folders that they remove.
  std::error_code ec;
  std::filesystem::path cwd = std::filesystem::current_path(ec);
  Restorers().push_back([cwd] {
    std::error_code e;
    if (!cwd.empty()) std::filesystem::current_path(cwd, e);
    // Listings of a case's folders must not answer the next case's names.
    Fs_ForgetListings();
  });
  // Reports, quit and shut-down flags and the reporter's hooks.
  Keep(g_RunFlags);
  Keep(g_ErrDialogShown);
  Keep(g_ErrReport);
  Keep(g_ErrHooks);
  // Run state, configuration and input read by every subsystem.
  Keep(g_AppendedBlock);
  Keep(g_EngineOptions);
  Keep(g_ThreadStates);
  Keep(g_FrameClock);
  Keep(g_InactivePause);
  Keep(g_Input);
  Keep(g_UserSettings);
  Keep(g_Caps);
  Keep(g_RenderSettings);
  Keep(g_DesktopMetrics);
  Keep(g_EngineConfig);
  Keep(g_Process);
  Keep(g_CompilerLink);
  // Files: where the data are and how names are tried.
  Keep(g_FileLookup);
  // VM: the runner's place, the generator, hooks and root makers.
  Keep(g_VmRun);
  Keep(g_Rand);
  Keep(g_CmdFlags);  // command 15 writes them while a game runs
  Keep(g_VmHooks);
  Keep(g_SysVarHooks);
  Keep(g_VmHostHooks);
  Keep(g_SaveLayerHooks);
  Keep(g_RegFileOverride);
  Keep(g_SysVarCountValue);
  // Graphics: what a run changes (the redraw request, the GPU frame's
  // target, the last load time) and the hooks installed at start-up.
  Keep(g_GfxRun);
  Keep(g_GfxHooks);
  // Sound, text and media hooks a case installs.
  Keep(g_SndHooks);
  Keep(g_MsgHooks);
  Keep(g_MediaHooks);
  // What the GPU device does once per run: the capability check, the list
  // of display modes and the box about a transfer layer of the wrong size.
  Keep(g_GpuOnce);
  // Windows, screen modes, the frame driver and presentation.
  Keep(g_WinConfig);
  Keep(g_FullScreen);
  Keep(g_Screen);
  Keep(g_FullScreenDepth);
  Keep(g_D3dResetRequest);
  Keep(g_Monitors);
  Keep(g_CurrentMonitor);
  Keep(g_MainSize);
  Keep(g_WndUi);
  Keep(g_WinRequests);
  Keep(g_WinRun);
  Keep(g_WndMovieNotify);
  Keep(g_FrameDriver);
  Keep(g_Pacing);
  Keep(g_StartupOutcome);
  Keep(g_StartupTraceHook);
  Keep(g_LetterBox);
  Keep(g_D3dMode);
  Keep(g_GpuShellHooks);
  Keep(g_Mncl);
  Keep(g_TrayState);
  Keep(g_CursorState);
  Keep(g_KeyTransitions);
  Keep(g_FlashHost);
  Keep(g_MovieHost);
  // The platform's hooks and fault injections.
  Keep(g_PlatThreadStart);
  Keep(g_PlatVideoReadFaultAt);
  Keep(g_PlatMenuHooks);
  Keep(g_PlatWindowHooks);
  for (int tree = 0; tree < kTreeCount; ++tree) {
    ObjRootMakerFn maker = Obj_RootMaker(tree);
    ObjReleaseFn release = Obj_ReleaseHook(tree);
    Restorers().push_back([tree, maker, release] {
      Obj_RegisterRootMaker(tree, maker);
      Obj_SetReleaseHook(tree, release);
    });
  }
}

// A frame thread a case left running ends the way the shut-down ends it
// (cases that only set the state have no thread to wait for).
void EndFrameThread() {
  bool ended = true;
  if (g_WinRun.wndFrameThreadRunning && g_ThreadStates.frameThreadState == kThreadRunning) {
    g_RunFlags.shutdownRequested = 1;
    g_RunFlags.quitRequested = 1;
    ended = Shutdown_WaitThreadState(g_ThreadStates.frameThreadState, kThreadEndWaitMs);
  }
  Thread_ReleaseFrameThread(ended);
}

// The shell's windows, menus, cursor and screen buffer, then the platform's
// events and video: a case that opens windows under the X server follows
// one that used SDL's dummy driver.
void FreeShellAndPlatform() {
  EndFrameThread();
  Menu_ShutDown();
  Cursor_ShutDown();
  Screen_FreeBuffer();
  Win_DestroyAll();
  g_DroppedFiles.Clear();
  // The next Sys_InitTables installs its hooks again over the restored ones.
  Sys_ForgetTables();
  Frame_ResetDriver();
  MsgBox_SetRecorder({});
  Clock_SetManual(false);
  PlatMouse_SetFake(false);
  PlatDisplay_ClearFake();
  PlatCursor_Show(true);
  Plat_ResetEvents();
  // The pads a case opened (a test's virtual pad stays with SDL's video).
  PlatJoy_CloseAll();
  // A headless video ends, so that a case that wants the X server gets it;
  // a video on the X server stays, since each of its starts loads and
  // unloads the X libraries again, and what they keep would go with them.
  const char* driver = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetCurrentVideoDriver() : nullptr;
  if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
    Plat_VideoQuit();
}

// What the cases build: freed while the hooks that release it are still
// the ones the case left.
void FreeBuilt() {
  FreeShellAndPlatform();
  Obj_FreeSystemRoots();
  Script_FreeAll();
  File_ClearMemCache();
  Save_FreeBuffers(-1);
  File_StoreClear();
  Pack_Reset();
}

}  // namespace

void Fixture_FreshEngineState() {
  static bool kept = false;
  if (!kept) {
    KeepAll();
    kept = true;
  }
  FreeBuilt();
  for (const auto& restore : Restorers()) restore();
}
