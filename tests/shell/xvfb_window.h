// Shared by the cases that open real windows on the X server (run under
// xvfb-run): one case at a time per display, event pumping with a deadline,
// and the main window made on the x11 driver.
#pragma once
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/display/displays.h"
#include "platform/display/events.h"
#include "platform/display/window.h"
#include "shell/window.h"
#include "window_fixture.h"

namespace xvfbwin {

using namespace winfix;

// One window test at a time on a display: a full-screen window of one case
// would cover the picture another case reads back. A folder is the lock
// (its creation is atomic); a stale one is taken over after 30 s.
class DisplayLock {
 public:
  DisplayLock() {
    const char* d = std::getenv("DISPLAY");
    std::string name = d ? d : "none";
    for (char& c : name)
      if (c == ':' || c == '/' || c == '.') c = '_';
    path_ = std::filesystem::temp_directory_path() / ("engine-window-test" + name + ".lock");
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    while (!std::filesystem::create_directory(path_, ec) && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ~DisplayLock() {
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }

 private:
  std::filesystem::path path_;
};

inline void PumpFor(int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Plat_PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Pumps until `done` holds or `ms` passed (a loaded machine's X server may
// take a while); returns whether it held.
template <class F>
inline bool PumpUntil(F done, int ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    Plat_PumpEvents();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline bool ClientIs(const WindowRec* rec, int32_t w, int32_t h) {
  PlatRect c;
  return PlatWin_GetClientRect(rec->handle, &c) && c.w == w && c.h == h;
}

// The main window of a logical size on the x11 driver, made but not shown.
inline WindowRec* RealWindow(int32_t w, int32_t h) {
  setenv("SDL_VIDEODRIVER", "x11", 1);
  // No session bus to find: keeps it from being started through the display.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  PlatDisplay_ClearFake();
  InstallRecorders();
  if (!Plat_VideoInit() || Win_CreateMain() != 0) return nullptr;
  WindowRec* rec = g_WindowRecs[0];
  rec->logicalW = w;
  rec->logicalH = h;
  rec->showAtFirstFrame = 1;
  g_Screen.screenW = g_Screen.shownW = w;
  g_Screen.screenH = g_Screen.shownH = h;
  Screen_EnumMonitors();
  g_DesktopMetrics.width = g_Monitors.width[0];
  g_DesktopMetrics.height = g_Monitors.height[0];
  Wnd_InitObject(rec, "xvfb");
  if (!Win_Create(rec, 1, "main", "xvfb")) return nullptr;
  Plat_SetWndProc(Win_Proc);
  return rec;
}

}  // namespace xvfbwin
