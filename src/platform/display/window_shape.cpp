#include "platform/display/window_shape.h"

#include <algorithm>
#include <map>
#include <mutex>

// Before Xlib, whose macros (None, KeyPress...) would clash with its names.
#include "platform/display/events.h"
#include "platform/display/window_impl.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

struct X11Target {
  Display* display = nullptr;
  Window window = 0;
};

bool X11Of(PlatWindow* w, X11Target* out) {
  if (!w || !w->sdl) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  out->display = info.info.x11.display;
  out->window = info.info.x11.window;
  return out->display && out->window;
}

// Main thread: the X window that will stay. SDL makes a window's X window
// again when it first gives the window a drawing surface (the accelerated
// path wants another visual), and whatever was set on the first X window
// (a shape, hints, stacking) goes with it. Making the surface first means
// later changes land on the window that is shown.
bool FinalX11Of(PlatWindow* w, X11Target* out) {
  if (!w || !w->sdl) return false;
  {
    std::lock_guard<std::mutex> lock(g_PlatPresentLock);
    SDL_GetWindowSurface(w->sdl);
  }
  return X11Of(w, out);
}

}  // namespace

bool PlatWin_SetShape(PlatWindow* w, const std::vector<PlatShapeRect>& rects) {
  std::vector<XRectangle> xr;
  xr.reserve(rects.size());
  for (const PlatShapeRect& r : rects) {
    if (r.w <= 0 || r.h <= 0) continue;
    xr.push_back(XRectangle{short(r.x), short(r.y), static_cast<unsigned short>(r.w),
                            static_cast<unsigned short>(r.h)});
  }
  bool done = false;
  Plat_RunOnMainWait([w, &xr, &done] {
    X11Target t;
    int event = 0, error = 0;
    if (!FinalX11Of(w, &t) || !XShapeQueryExtension(t.display, &event, &error)) return;
    XShapeCombineRectangles(t.display, t.window, ShapeBounding, 0, 0, xr.data(), int(xr.size()),
                            ShapeSet, Unsorted);
    XFlush(t.display);
    done = true;
  });
  return done;
}

bool PlatWin_Restack(PlatWindow* w, PlatStack where, PlatWindow* other) {
  bool done = false;
  Plat_RunOnMainWait([w, where, other, &done] {
    X11Target t;
    if (!FinalX11Of(w, &t)) return;
    if (where == PlatStack::Top) XRaiseWindow(t.display, t.window);
    else if (where == PlatStack::Bottom) XLowerWindow(t.display, t.window);
    else {
      X11Target o;
      if (!FinalX11Of(other, &o)) return;
      Window order[2] = {o.window, t.window};
      XRestackWindows(t.display, order, 2);
    }
    XFlush(t.display);
    done = true;
  });
  return done;
}

namespace {

// One flash: the urgency changes still to make (on, off, on, ...) for its
// window. A new flash of the window replaces the running one.
struct FlashRun {
  PlatWindow* window = nullptr;
  int64_t left = 0;
  SDL_TimerID timer = 0;
};

std::mutex g_FlashLock;
std::map<uintptr_t, FlashRun> g_Flashes;  // by run number
uintptr_t g_FlashNext = 1;

// Main thread: the urgency hint, which the desktop shows as a flashing or
// marked taskbar entry.
void SetUrgency(PlatWindow* w, bool on) {
  X11Target t;
  if (!FinalX11Of(w, &t)) return;
  XWMHints* h = XGetWMHints(t.display, t.window);
  XWMHints fresh{};
  XWMHints* use = h ? h : &fresh;
  if (on) use->flags |= XUrgencyHint;
  else use->flags &= ~XUrgencyHint;
  XSetWMHints(t.display, t.window, use);
  if (h) XFree(h);
  XFlush(t.display);
}

// Takes the next change of a run (under the lock); false when it is over.
bool NextChange(uintptr_t id, PlatWindow** w, bool* on, bool* more) {
  auto it = g_Flashes.find(id);
  if (it == g_Flashes.end() || it->second.left <= 0) return false;
  FlashRun& r = it->second;
  *on = r.left % 2 == 0;
  *w = r.window;
  *more = --r.left > 0;
  if (!*more) g_Flashes.erase(it);
  return true;
}

Uint32 FlashTick(Uint32 interval, void* param) {
  PlatWindow* w = nullptr;
  bool on = false, more = false;
  {
    std::lock_guard<std::mutex> lock(g_FlashLock);
    if (!NextChange(reinterpret_cast<uintptr_t>(param), &w, &on, &more)) return 0;
  }
  Plat_RunOnMain([w, on] { SetUrgency(w, on); });
  return more ? interval : 0;
}

}  // namespace

bool PlatWin_Flash(PlatWindow* w, int64_t count, int64_t intervalMs) {
  X11Target t;
  if (!X11Of(w, &t)) return false;
  if (intervalMs <= 0) intervalMs = kPlatFlashDefaultIntervalMs;
  count = std::clamp<int64_t>(count, 0, kPlatFlashMaxCount);
  PlatWindow* first = nullptr;
  bool on = false, more = false;
  {
    std::lock_guard<std::mutex> lock(g_FlashLock);
    for (auto it = g_Flashes.begin(); it != g_Flashes.end();) {
      if (it->second.window != w) {
        ++it;
        continue;
      }
      SDL_RemoveTimer(it->second.timer);
      it = g_Flashes.erase(it);
    }
    uintptr_t id = g_FlashNext++;
    g_Flashes[id] = FlashRun{w, count * 2, 0};
    if (!NextChange(id, &first, &on, &more)) {
      first = w;  // no flash: the mark goes
      on = false;
    }
    if (more) {
      g_Flashes[id].timer = SDL_AddTimer(Uint32(std::min<int64_t>(intervalMs, 0x7FFFFFFF)),
                                         FlashTick, reinterpret_cast<void*>(id));
      if (!g_Flashes[id].timer) g_Flashes.erase(id);
    }
  }
  Plat_RunOnMain([first, on] { SetUrgency(first, on); });
  return true;
}

uint64_t PlatWin_X11Id(PlatWindow* w) {
  X11Target t;
  return X11Of(w, &t) ? uint64_t(t.window) : 0;
}
