#include "platform/display/x11_errors.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace {

std::atomic<PlatDisplayLostFn> g_Hook{nullptr};
std::atomic<PlatXErrorFn> g_ErrorHook{nullptr};
std::atomic<bool> g_Ending{false};
std::atomic<unsigned> g_ProtocolErrors{0};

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
