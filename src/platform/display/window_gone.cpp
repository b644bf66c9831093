// A window of ours destroyed by another X client (a window manager's kill,
// a tool closing windows). SDL's X11 driver does not react to that: its
// window record stays, every later request on it fails, and no event tells
// the engine. SDL hands each X event to an event filter as a window-system
// event; the filter looks only for the destruction of one of our windows
// and notes its X id as gone (the errors of requests still made on it are
// silenced from then on). SDL calls the filter with its event lock held, so
// the filter takes no lock of ours: the pump, once SDL is done, marks the
// window gone (its presentation stops) and posts PlatMsg::Gone for the
// window procedure. The window-system events are never queued: nothing
// else in the engine reads them.
// The engine's headers before Xlib's, whose macros (None, Status) would
// rewrite their names.
#include "platform/display/events.h"
#include "platform/display/window_impl.h"
#include "platform/display/x11_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>
#include <mutex>

namespace {

// Set by the filter when it noted a gone window, taken by the pump.
std::atomic<bool> g_GoneNoted{false};

// Main thread, inside SDL's pump and under SDL's event lock: 0 drops the
// event.
int FilterGone(void*, SDL_Event* e) {
  if (e->type != SDL_SYSWMEVENT) return 1;
  const SDL_SysWMmsg* m = e->syswm.msg;
  if (!m || m->subsystem != SDL_SYSWM_X11 || m->msg.x11.event.type != DestroyNotify) return 0;
  const XDestroyWindowEvent& d = m->msg.x11.event.xdestroywindow;
  // Our windows report their own end (event == window); a child's end
  // reported to its parent is not ours to judge.
  if (d.event != d.window || !PlatX11_IsOwnWindow(d.window)) return 0;
  PlatX11_NoteGoneWindow(d.window);
  g_GoneNoted = true;
  return 0;
}

}  // namespace

void PlatEvents_TakeGoneWindows() {
  if (!g_GoneNoted.exchange(false)) return;
  std::lock_guard<std::mutex> lock(g_PlatPresentLock);
  for (PlatWindow* w : PlatWin_ListLocked()) {
    if (!PlatX11_IsGoneWindow(w->xid) || w->gone.exchange(true)) continue;
    PlatEvent ev;
    ev.msg = PlatMsg::Gone;
    ev.window = w->index;
    Plat_PostEvent(ev);
  }
}

void PlatEvents_WatchGoneWindows(bool on) {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
  SDL_EventState(SDL_SYSWMEVENT, on ? SDL_ENABLE : SDL_IGNORE);
  SDL_SetEventFilter(on ? FilterGone : nullptr, nullptr);
}
