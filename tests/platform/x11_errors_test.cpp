// A request the X server refuses is reported through the engine's hook and
// the process goes on; Xlib's default handler would end it with exit().
// Requests on a window another client destroyed are expected to fail and
// are not reported.
// Needs a display (run under xvfb-run); skipped without one.
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/os/signals.h"
#include "platform/display/window.h"
#include "platform/display/window_impl.h"
#include "platform/display/x11_errors.h"
#include "support/xserver.h"

namespace {

std::vector<std::string> g_Lines;

TEST(X11Errors, ARefusedRequestIsReportedAndTheProcessGoesOn) {
  if (!xsrv::HaveDisplay() || !xsrv::StartVideo()) GTEST_SKIP() << "no X display";
  g_Lines.clear();
  PlatX11_SetProtocolErrorHook([](const char* line) { g_Lines.push_back(line); });
  Display* d = XOpenDisplay(nullptr);
  ASSERT_NE(d, nullptr);
  unsigned before = PlatX11_ProtocolErrorCount();
  XMapWindow(d, 0x1);  // no such window: BadWindow
  XSync(d, False);
  XCloseDisplay(d);
  PlatX11_SetProtocolErrorHook(nullptr);
  Plat_VideoQuit();
  PlatSignal_Reset();
  EXPECT_EQ(PlatX11_ProtocolErrorCount(), before + 1);
  ASSERT_EQ(g_Lines.size(), 1u);
  EXPECT_NE(g_Lines[0].find("BadWindow"), std::string::npos) << g_Lines[0];
  EXPECT_NE(g_Lines[0].find("request 8."), std::string::npos) << g_Lines[0];  // X_MapWindow
}

}  // namespace

namespace {

// The X connection and id of an engine window.
bool XWindowOf(PlatWindow* w, Display** d, Window* xid) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(w->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  *d = info.info.x11.display;
  *xid = info.info.x11.window;
  return true;
}

// Another client destroys one of our windows; requests the engine still
// makes on it fail quietly, while a refused request about anything else is
// still reported.
TEST(X11Errors, RequestsOnAWindowAnotherClientDestroyedAreNotReported) {
  if (!xsrv::HaveDisplay() || !xsrv::StartVideo()) GTEST_SKIP() << "no X display";
  g_Lines.clear();
  PlatX11_SetProtocolErrorHook([](const char* line) { g_Lines.push_back(line); });
  PlatWindowDesc desc;
  desc.clientW = 64;
  desc.clientH = 48;
  PlatWindow* w = PlatWin_Create(desc);
  ASSERT_NE(w, nullptr);
  Display* ours = nullptr;
  Window xid = 0;
  ASSERT_TRUE(XWindowOf(w, &ours, &xid));
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(other, nullptr);
  XDestroyWindow(other, xid);
  XSync(other, False);
  XCloseDisplay(other);

  unsigned reported = PlatX11_ProtocolErrorCount(), silenced = PlatX11_SilencedErrorCount();
  XMapWindow(ours, xid);  // before the destruction's event was read: BadWindow
  XSync(ours, False);
  XMapWindow(ours, 0x1);  // not ours: reported
  XSync(ours, False);
  PlatWin_Destroy(w);     // the engine lets it go: more refused requests
  XSync(ours, False);
  PlatX11_SetProtocolErrorHook(nullptr);
  Plat_VideoQuit();
  PlatX11_ForgetGoneWindows();
  PlatSignal_Reset();
  EXPECT_GE(PlatX11_SilencedErrorCount(), silenced + 2);
  EXPECT_EQ(PlatX11_ProtocolErrorCount(), reported + 1);
  ASSERT_EQ(g_Lines.size(), 1u);
  EXPECT_NE(g_Lines[0].find("resource 0x1)"), std::string::npos) << g_Lines[0];
}

}  // namespace
