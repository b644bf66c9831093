#include "platform/display/x11_errors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace {

std::atomic<PlatDisplayLostFn> g_Hook{nullptr};
std::atomic<PlatXErrorFn> g_ErrorHook{nullptr};
std::atomic<bool> g_Ending{false};
std::atomic<unsigned> g_ProtocolErrors{0};
std::atomic<unsigned> g_SilencedErrors{0};

// A small set of X ids that any thread may change and Xlib's error handler
// reads without a lock (it may run on a thread that holds the engine's).
// When full, a new id takes the place of the oldest slot written.
template <size_t N>
class IdSet {
 public:
  void Add(unsigned long id) {
    if (id == 0 || Contains(id)) return;
    for (auto& slot : ids_) {
      unsigned long empty = 0;
      if (slot.compare_exchange_strong(empty, id)) return;
    }
    ids_[next_.fetch_add(1) % N] = id;
  }
  void Remove(unsigned long id) {
    for (auto& slot : ids_) {
      unsigned long expected = id;
      slot.compare_exchange_strong(expected, 0);
    }
  }
  bool Contains(unsigned long id) const {
    if (id == 0) return false;
    for (const auto& slot : ids_)
      if (slot.load(std::memory_order_relaxed) == id) return true;
    return false;
  }
  void Clear() {
    for (auto& slot : ids_) slot = 0;
    next_ = 0;
  }

 private:
  std::array<std::atomic<unsigned long>, N> ids_{};
  std::atomic<size_t> next_{0};
};

// The windows the engine holds, and those of them another client destroyed.
IdSet<64> g_OwnWindows;
IdSet<16> g_GoneWindows;

// An error about a window another client destroyed. The destruction's
// event may still wait in Xlib's queue behind the error of a request made
// after it (Xlib reports errors as it reads them, events when they are
// taken): an invalid window or drawable that is one of our windows can
// only be one that someone else destroyed.
bool AboutGoneWindow(const XErrorEvent* e) {
  if (g_GoneWindows.Contains(e->resourceid)) return true;
  if (e->error_code != BadWindow && e->error_code != BadDrawable) return false;
  if (!g_OwnWindows.Contains(e->resourceid)) return false;
  g_GoneWindows.Add(e->resourceid);
  return true;
}

// Xlib calls this after the connection broke; it must not return (Xlib
// would then call exit() itself).
int OnIoError(Display*) {
  if (g_Ending.exchange(true)) {
    // Another thread found the loss too and is ending the process.
    for (;;) pause();
  }
  static const char kText[] = "display connection lost: the engine ends\n";
  ssize_t n = write(STDERR_FILENO, kText, sizeof kText - 1);
  (void)n;
  if (PlatDisplayLostFn fn = g_Hook.load()) fn();
  _exit(kPlatDisplayLostExitCode);
}

// Xlib calls this for a request the server refused. Returning goes on with
// the program; the request's effect is simply missing.
int OnProtocolError(Display* display, XErrorEvent* e) {
  if (AboutGoneWindow(e)) {
    ++g_SilencedErrors;
    return 0;
  }
  ++g_ProtocolErrors;
  char what[160] = "";
  XGetErrorText(display, e->error_code, what, sizeof what);
  char line[320];
  std::snprintf(line, sizeof line, "X error %s (request %u.%u, resource 0x%lx); the engine goes on",
                what, unsigned(e->request_code), unsigned(e->minor_code), e->resourceid);
  if (PlatXErrorFn fn = g_ErrorHook.load()) fn(line);
  else std::fprintf(stderr, "%s\n", line);
  return 0;
}

}  // namespace

void PlatX11_SetDisplayLostHook(PlatDisplayLostFn onLost) { g_Hook = onLost; }

void PlatX11_SetProtocolErrorHook(PlatXErrorFn onError) { g_ErrorHook = onError; }

void PlatX11_InstallErrorHandlers() {
  XSetIOErrorHandler(OnIoError);
  XSetErrorHandler(OnProtocolError);
}

unsigned PlatX11_ProtocolErrorCount() { return g_ProtocolErrors.load(); }

void PlatX11_NoteOwnWindow(unsigned long xid) { g_OwnWindows.Add(xid); }

void PlatX11_ForgetOwnWindow(unsigned long xid) { g_OwnWindows.Remove(xid); }

void PlatX11_NoteGoneWindow(unsigned long xid) { g_GoneWindows.Add(xid); }

bool PlatX11_IsOwnWindow(unsigned long xid) { return g_OwnWindows.Contains(xid); }

bool PlatX11_IsGoneWindow(unsigned long xid) { return g_GoneWindows.Contains(xid); }

unsigned PlatX11_SilencedErrorCount() { return g_SilencedErrors.load(); }

void PlatX11_ForgetGoneWindows() { g_GoneWindows.Clear(); }
