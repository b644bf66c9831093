// Inside of the platform window: shared by the display files and the
// engine-drawn windows above them (platform/ui), never by the engine.
//
// Calls run one way: window.cpp (the window list and video start-up) calls
// none of the others; present.cpp calls the window; events.cpp calls both;
// cursor.cpp calls the event queue. Where a lower file must reach a higher
// one (the window list telling the cursors or the menu bar, the event pump
// asking the menu bar about the mouse), the higher one installs a hook.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/display/window.h"

struct PlatWindow {
  SDL_Window* sdl = nullptr;
  uint32_t sdlId = 0;
  int32_t index = 0;
  PlatDragTestFn dragTest = nullptr;
  bool fullscreen = false;
  // The X window under it (0 on other drivers), and whether another program
  // destroyed it: set once by the main thread, read by presenting threads.
  unsigned long xid = 0;
  std::atomic<bool> gone{false};
  // Presentation canvas of the client size, BGRA; guarded by g_PlatPresentLock.
  std::vector<uint32_t> canvas;
  int32_t canvasW = 0, canvasH = 0;
  bool commitPending = false;
  // Client size as the main thread last saw it, for presenting threads.
  std::atomic<int32_t> clientW{0}, clientH{0};
  // The menu bar strip above the client area (main thread): its height (0
  // without a bar), whether the window is nothing but a bar, and its
  // picture (strip width x barH, guarded by g_PlatPresentLock).
  int32_t barH = 0;
  bool barOnly = false;
  std::vector<uint32_t> barPixels;
  int32_t barPixelsW = 0;
};

// Rows of the menu bar strip at the top of the window now (none in full
// screen: the engine shows its bar elsewhere there).
inline int32_t PlatWin_BarRows(const PlatWindow* w) {
  return (w && !w->fullscreen) ? w->barH : 0;
}

// Guards every window's canvas and the window list against a presenting
// thread while the main thread destroys a window.
extern std::mutex g_PlatPresentLock;

PlatWindow* PlatWin_FromSdlId(uint32_t id);
// The live windows, oldest first; the caller holds g_PlatPresentLock.
const std::vector<PlatWindow*>& PlatWin_ListLocked();
// Main thread: refreshes the cached client size after SDL changed it.
void PlatWin_NoteSize(PlatWindow* w);
// Main thread: copies pending canvases to their windows (present.cpp: every
// window, or one window with the lock held).
void PlatPresent_CommitPending();
void PlatPresent_CommitLocked(PlatWindow* w);

// Another X client destroying one of our windows (window_gone.cpp): the
// window is marked gone and a PlatMsg::Gone record posted for it. Watched
// from the start of the video to its end, like SDL's queue; what the watch
// saw during SDL's pump is taken after it (main thread, no SDL lock held).
void PlatEvents_WatchGoneWindows(bool on);
void PlatEvents_TakeGoneWindows();

// Hooks of the files above, each installed before main by its own file when
// that file is linked in (without it there is nothing for the hook to do).
using PlatVideoQuitFn = void (*)();
using PlatBarMouseFn = bool (*)(PlatWindow* w, const SDL_Event& e);
using PlatBarForgetFn = void (*)(PlatWindow* w);
struct PlatWindowHooks {
  // Video is going down (Plat_VideoQuit): the cursors forget their SDL
  // shapes.
  PlatVideoQuitFn platVideoQuitHook = nullptr;
  // Menu bar strip (platform/ui/menu_bar.cpp), main thread. A mouse event
  // at a window position (SDL's, bar included): true when the bar took it.
  PlatBarMouseFn platBarMouseHook = nullptr;
  // The window is going (PlatWin_Destroy): its bar is forgotten.
  PlatBarForgetFn platBarForgetHook = nullptr;
};
extern PlatWindowHooks g_PlatWindowHooks;
