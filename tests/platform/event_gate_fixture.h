// A window of the engine's on the X server (run under xvfb-run) with its
// events recorded, and another client that moves the pointer as a player's
// hand does: the fixture of the idle wait's and the pump's cases. Skipped
// without a display.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "platform/display/events.h"
#include "platform/display/window.h"
#include "platform/display/window_impl.h"
#include "platform/os/signals.h"
#include "support/xserver.h"

// After the engine's headers: Xlib's macros (None, Bool) would break them.
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace gatefix {

inline std::vector<PlatEvent> g_Seen;
inline void Record(const PlatEvent& ev) { g_Seen.push_back(ev); }

inline bool Saw(PlatMsg msg) {
  for (const PlatEvent& ev : g_Seen)
    if (ev.msg == msg) return true;
  return false;
}
inline bool SawMove() { return Saw(PlatMsg::MouseMove); }

class EventGateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display";
    ASSERT_TRUE(xsrv::StartVideo());
    Plat_SetWndProc(Record);
    PlatWindowDesc d;
    d.index = 0;
    d.x = 200;
    d.y = 200;
    d.clientW = 200;
    d.clientH = 150;
    win = PlatWin_Create(d);
    ASSERT_NE(win, nullptr);
    PlatWin_Show(win);
    other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    MovePointer(0, 0);
  }
  void TearDown() override {
    // Back in the corner: on a server without a window manager the keyboard
    // focus follows the pointer, and a later case's window opening under it
    // would be handed the focus.
    if (other) {
      MovePointer(0, 0);
      XCloseDisplay(other);
    }
    if (win) PlatWin_Destroy(win);
    Plat_ResetEvents();
    PlatSignal_Reset();
    g_Seen.clear();
  }

  // The pointer moved by another client; once this returns the server has
  // sent this process the events it makes.
  void MovePointer(int x, int y) {
    XWarpPointer(other, 0, DefaultRootWindow(other), 0, 0, 0, 0, x, y);
    XSync(other, False);
  }

  // Turns of an idle loop until nothing has arrived for longer than the
  // pump's quiet threshold (at most 10 s).
  bool Quiet() {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
      Plat_WaitEvents(20, {});
      Plat_PumpEvents();
      if (Plat_MsSinceEvents() > 1200) {
        g_Seen.clear();
        return true;
      }
    }
    return false;
  }

  Display* OwnDisplay() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    return SDL_GetWindowWMInfo(win->sdl, &info) ? info.info.x11.display : nullptr;
  }

  PlatWindow* win = nullptr;
  Display* other = nullptr;
};

}  // namespace gatefix
