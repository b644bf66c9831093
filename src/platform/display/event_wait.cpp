// The main thread's wait between turns of its loop: one blocking poll on
// every source of work (the X connection, the wake descriptor that other
// threads and the quit signal write, and the caller's own descriptors such
// as the instance locks' sockets), so that an idle game costs no system
// call between frames but the one that sleeps.
#include "platform/display/events.h"
#include "platform/display/window_impl.h"
#include "platform/os/wake.h"

// After the engine's headers: Xlib's macros (None, Bool) would break them.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <array>
#include <cstdint>

namespace {

constexpr size_t kMaxHandles = 6;

// The X connection of the main window; null without one (no video, the
// dummy driver).
Display* MainDisplay() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  PlatWindow* w = PlatWin_FromIndex(0);
  if (!w || !w->sdl) return nullptr;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
  return info.info.x11.display;
}

}  // namespace

uint32_t Plat_WaitEvents(uint32_t timeoutMs, std::span<const int> handles) {
  // Events SDL or Xlib already read (while presenting or asking for the
  // pointer) would not make the connection readable again.
  if (SDL_WasInit(SDL_INIT_EVENTS) && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return 0;
  Display* display = MainDisplay();
  // No flush: SDL sends its requests as it makes them (a present ends with
  // a sync), and Xlib's flush would try to read the connection each time.
  if (display && XEventsQueued(display, QueuedAlready) > 0) return 0;
  std::array<pollfd, kMaxHandles + 2> fds{};
  size_t n = 0;
  fds[n++] = {PlatWake_Handle(), POLLIN, 0};
  if (display) fds[n++] = {ConnectionNumber(display), POLLIN, 0};
  const size_t first = n;
  for (size_t i = 0; i < handles.size() && i < kMaxHandles; ++i) fds[n++] = {handles[i], POLLIN, 0};
  if (poll(fds.data(), nfds_t(n), int(timeoutMs)) <= 0) return 0;  // the time passed, or a signal
  if (fds[0].revents & POLLIN) PlatWake_Take();
  uint32_t ready = 0;
  for (size_t i = first; i < n; ++i)
    if (fds[i].revents) ready |= 1u << (i - first);
  return ready;
}
