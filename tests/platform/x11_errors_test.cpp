// A request the X server refuses is reported through the engine's hook and
// the process goes on; Xlib's default handler would end it with exit().
// Needs a display (run under xvfb-run); skipped without one.
#include <gtest/gtest.h>
#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "platform/os/signals.h"
#include "platform/display/window.h"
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
