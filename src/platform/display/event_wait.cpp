// The main thread's wait between turns of its loop: one blocking wait on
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
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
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
// The X connection the last quiet wait watched (see g_QuietWaitEndMs).
std::atomic<Display*> g_QuietDisplay{nullptr};

// The main window's X connection as last asked of SDL, for that window
// (asked again when the main window is another one, forgotten when the
// video ends): each wait and pump of an idle loop needs it.
struct DisplayOf {
  SDL_Window* window = nullptr;
  Display* display = nullptr;
};
std::mutex g_DisplayLock;
DisplayOf g_Display;

// SDL's queue (event_gate.h): watched while the video is up, and marked
// whenever something may have entered it since the pump last took it.
std::atomic<bool> g_SdlWatched{false};
std::atomic<bool> g_SdlMarked{true};

// SDL's poll marks the end of what it read with an event of its own, which
// it takes out again before the poll returns.
int MarkSdlQueue(void*, SDL_Event* e) {
  if (e->type != SDL_POLLSENTINEL) g_SdlMarked = true;
  return 0;
}

// The X connection of the main window; null without one (no video, the
// dummy driver).
Display* MainDisplay() {
  if (!g_SdlWatched.load()) return nullptr;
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

// The descriptors of the main thread's wait, registered once in an epoll
// set: a poll of them registers and drops every one of them on each call,
// which an idle loop pays 60 times a second. The set is made again when the
// descriptors asked for differ from the last wait's, or when one of them
// may have been closed and its number given to another (Plat_ForgetWaitSet):
// the kernel drops a closed descriptor from the set by itself, and a new
// one under the same number would otherwise never be watched.
class WaitSet {
 public:
  WaitSet() = default;
  WaitSet(const WaitSet&) = delete;
  WaitSet& operator=(const WaitSet&) = delete;
  ~WaitSet() { Forget(); }

  // The set's descriptor, watching exactly `fds` for reading (entry i of
  // what the wait returns is fds[i]); -1 when the kernel refused one.
  int Watch(const int* fds, size_t n) {
    if (set_ >= 0 && n == count_ && std::equal(fds, fds + n, fds_.begin())) return set_;
    Forget();
    int set = epoll_create1(EPOLL_CLOEXEC);
    if (set < 0) return -1;
    for (size_t i = 0; i < n; ++i) {
      if (fds[i] < 0) continue;  // no wake descriptor could be made
      epoll_event ev{};
      ev.events = EPOLLIN;
      ev.data.u32 = uint32_t(i);
      if (epoll_ctl(set, EPOLL_CTL_ADD, fds[i], &ev) != 0) {
        close(set);
        return -1;
      }
    }
    std::copy(fds, fds + n, fds_.begin());
    count_ = n;
    set_ = set;
    return set_;
  }

  void Forget() {
    if (set_ >= 0) close(set_);
    set_ = -1;
    count_ = 0;
  }

 private:
  int set_ = -1;
  size_t count_ = 0;
  std::array<int, kMaxHandles + 2> fds_{};
};

// The main thread's; any thread may mark it stale, and the next wait makes
// it again.
WaitSet g_WaitSet;
std::atomic<bool> g_WaitSetStale{false};

}  // namespace

void PlatEvents_ForgetDisplay() {
  {
    std::lock_guard<std::mutex> lock(g_DisplayLock);
    g_Display = {};
  }
  g_QuietDisplay = nullptr;
  Plat_ForgetWaitSet();
}

void PlatEvents_WatchSdlQueue(bool on) {
  SDL_DelEventWatch(MarkSdlQueue, nullptr);
  if (on) SDL_AddEventWatch(MarkSdlQueue, nullptr);
  g_SdlMarked = true;
  g_SdlWatched = on;
}

void PlatEvents_NoteSdlPush() {
  // SDL calls its watches before it queues the event: from another thread
  // the mark could be taken before the event is there. Marked again now
  // that it is, and the main thread's wait ended to look.
  g_SdlMarked = true;
  if (!Plat_IsMainThread()) Plat_WakeMain();
}

bool PlatEvents_SdlEventsUp() { return g_SdlWatched.load() || SDL_WasInit(SDL_INIT_EVENTS); }

bool PlatEvents_SdlQueueMayHold() {
  // A mark only says that something may have entered: SDL is asked then,
  // and an empty queue takes the mark away, so that the waits after it
  // sleep (a wait is not always followed by a pump: the tests, a modal loop).
  bool watched = g_SdlWatched.load();
  if (watched && !g_SdlMarked.exchange(false)) return false;
  if (!SDL_WasInit(SDL_INIT_EVENTS) || !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
  if (watched) g_SdlMarked = true;  // still there for the pump
  return true;
}

bool PlatEvents_TakeSdlQueueMark() {
  if (g_SdlWatched.load()) return g_SdlMarked.exchange(false);
  return true;
}

void Plat_ForgetWaitSet() { g_WaitSetStale = true; }

void PlatEvents_NoteActivity() { g_LastActivityMs = NowMs(); }

void PlatEvents_ResetGate() {
  g_QuietWaitEndMs = 0;
  g_LastFullPumpMs = 0;
  PlatEvents_NoteActivity();
}

namespace {
// Milliseconds from the last activity to `now`, a time the caller read.
uint32_t MsSinceEventsAt(int64_t now) {
  int64_t ms = now - g_LastActivityMs.load();
  return ms < 0 ? 0 : ms > 0xFFFFFFFF ? 0xFFFFFFFFu : uint32_t(ms);
}
}  // namespace

uint32_t Plat_MsSinceEvents() { return MsSinceEventsAt(NowMs()); }

bool PlatEvents_FullPumpDue() {
  int64_t now = NowMs();
  int64_t quietEnd = g_QuietWaitEndMs.exchange(0);
  bool quiet = quietEnd != 0 && now - quietEnd <= kQuietWaitFreshMs;
  if (quiet && MsSinceEventsAt(now) >= kGateAfterActivityMs &&
      now - g_LastFullPumpMs.load() < kFullPumpEveryMs && !PlatJoy_AnyDeviceOpen()) {
    // Xlib's own count, read without a call into Xlib: only this thread
    // reads the connection.
    Display* display = g_QuietDisplay.load();
    if (display && QLength(display) == 0) return false;
  }
  g_LastFullPumpMs = now;
  return true;
}

uint32_t Plat_WaitEvents(uint32_t timeoutMs, std::span<const int> handles) {
  g_QuietWaitEndMs = 0;
  // Events SDL or Xlib already read (while presenting or asking for the
  // pointer) would not make the connection readable again.
  if (PlatEvents_SdlQueueMayHold()) return 0;
  Display* display = MainDisplay();
  // No flush: SDL sends its requests as it makes them (a present ends with
  // a sync), and Xlib's flush would try to read the connection each time.
  if (display && QLength(display) > 0) return 0;
  std::array<int, kMaxHandles + 2> fds{};
  size_t n = 0;
  fds[n++] = PlatWake_Handle();
  if (display) fds[n++] = ConnectionNumber(display);
  const size_t first = n;
  for (size_t i = 0; i < handles.size() && i < kMaxHandles; ++i) fds[n++] = handles[i];
  std::array<epoll_event, kMaxHandles + 2> ready{};
  if (g_WaitSetStale.exchange(false)) g_WaitSet.Forget();
  int set = g_WaitSet.Watch(fds.data(), n);
  if (set < 0) {
    // Out of descriptors or kernel memory: the clock is all there is to
    // wait on, and the pump after it reads every source (no quiet verdict).
    usleep(useconds_t(timeoutMs) * 1000);
    return 0;
  }
  int got = epoll_wait(set, ready.data(), int(n), int(timeoutMs));
  if (got == 0) {
    // The time passed with nothing from anywhere, the X server included.
    if (display) {
      g_QuietDisplay = display;
      g_QuietWaitEndMs = NowMs();
    }
    return 0;
  }
  if (got < 0) return 0;  // a signal: its wake is read by the next wait
  PlatEvents_NoteActivity();
  uint32_t handlesReady = 0;
  for (int i = 0; i < got; ++i) {
    size_t index = ready[size_t(i)].data.u32;
    if (index == 0) PlatWake_Take();
    else if (index >= first) handlesReady |= 1u << (index - first);
  }
  return handlesReady;
}
