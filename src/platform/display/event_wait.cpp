// The main thread's wait between turns of its loop: one blocking poll on
// every source of work (the X connection, the wake descriptor that other
// threads and the quit signal write, and the caller's own descriptors such
// as the instance locks' sockets), so that an idle game costs no system
// call between frames but the one that sleeps; and the gate that tells the
// pump after it whether SDL's sources need reading (event_gate.h).
#include "platform/display/event_gate.h"
#include "platform/display/events.h"
#include "platform/display/joystick.h"
#include "platform/display/window_impl.h"
#include "platform/os/wake.h"

// After the engine's headers: Xlib's macros (None, Bool) would break them.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace {

constexpr size_t kMaxHandles = 6;

// See event_gate.h. A quiet wait speaks for the pump that follows it at
// once, not for one after other work (a modal loop, a frame) that may have
// read the connection meanwhile.
constexpr int64_t kQuietWaitFreshMs = 10;
constexpr uint32_t kGateAfterActivityMs = 1000;
constexpr int64_t kFullPumpEveryMs = 500;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The main thread's, but atomic: a test may pump on another thread.
std::atomic<int64_t> g_QuietWaitEndMs{0};  // 0: the last wait was not quiet
std::atomic<int64_t> g_LastActivityMs{NowMs()};
std::atomic<int64_t> g_LastFullPumpMs{0};

// The main window's X connection as last asked of SDL, for that window
// (asked again when the main window is another one, forgotten when the
// video ends): each wait and pump of an idle loop needs it.
struct DisplayOf {
  SDL_Window* window = nullptr;
  Display* display = nullptr;
};
std::mutex g_DisplayLock;
DisplayOf g_Display;

// The X connection of the main window; null without one (no video, the
// dummy driver).
Display* MainDisplay() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return nullptr;
  PlatWindow* w = PlatWin_FromIndex(0);
  if (!w || !w->sdl) return nullptr;
  std::lock_guard<std::mutex> lock(g_DisplayLock);
  if (g_Display.window == w->sdl) return g_Display.display;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  Display* display = nullptr;
  if (SDL_GetWindowWMInfo(w->sdl, &info) && info.subsystem == SDL_SYSWM_X11)
    display = info.info.x11.display;
  g_Display = {w->sdl, display};
  return display;
}

}  // namespace

void PlatEvents_ForgetDisplay() {
  std::lock_guard<std::mutex> lock(g_DisplayLock);
  g_Display = {};
}

void PlatEvents_NoteActivity() { g_LastActivityMs = NowMs(); }

void PlatEvents_ResetGate() {
  g_QuietWaitEndMs = 0;
  g_LastFullPumpMs = 0;
  PlatEvents_NoteActivity();
}

uint32_t Plat_MsSinceEvents() {
  int64_t ms = NowMs() - g_LastActivityMs.load();
  return ms < 0 ? 0 : ms > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(ms);
}

bool PlatEvents_FullPumpDue() {
  int64_t now = NowMs();
  int64_t quietEnd = g_QuietWaitEndMs.exchange(0);
  bool quiet = quietEnd != 0 && now - quietEnd <= kQuietWaitFreshMs;
  if (quiet && Plat_MsSinceEvents() >= kGateAfterActivityMs &&
      now - g_LastFullPumpMs.load() < kFullPumpEveryMs && !PlatJoy_AnyDeviceOpen()) {
    Display* display = MainDisplay();
    if (display && XEventsQueued(display, QueuedAlready) == 0) return false;
  }
  g_LastFullPumpMs = now;
  return true;
}

uint32_t Plat_WaitEvents(uint32_t timeoutMs, std::span<const int> handles) {
  g_QuietWaitEndMs = 0;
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
  int got = poll(fds.data(), nfds_t(n), int(timeoutMs));
  if (got == 0) {
    // The time passed with nothing from anywhere, the X server included.
    if (display) g_QuietWaitEndMs = NowMs();
    return 0;
  }
  if (got < 0) return 0;  // a signal: its wake is read by the next wait
  PlatEvents_NoteActivity();
  if (fds[0].revents & POLLIN) PlatWake_Take();
  uint32_t ready = 0;
  for (size_t i = first; i < n; ++i)
    if (fds[i].revents) ready |= 1u << (i - first);
  return ready;
}
