// Windowed and full-screen modes of the main window, the display mode choice
// and the shown size of the picture.
#include <cstdio>

#include "platform/display/display.h"
#include "platform/ui/ui.h"
#include "platform/os/os.h"
#include "render/render.h"
#include "shell/window.h"

std::atomic<uint8_t> g_FullScreen{0};
ScreenSizes g_Screen;
std::mutex g_ScreenViewLock;
uint32_t g_FullScreenDepth = 32;
std::atomic<uint8_t> g_D3dResetRequest{0};

// Takes the sizes and the letterbox offset under one lock, so a reader never sees a screen size
// from one switch with a shown size from another.
ScreenView Screen_TakeView() {
  std::lock_guard<std::mutex> lock(g_ScreenViewLock);
  ScreenView v;
  v.screenW = g_Screen.screenW;
  v.screenH = g_Screen.screenH;
  v.shownW = g_Screen.shownW;
  v.shownH = g_Screen.shownH;
  v.boxX = g_LetterBox.x;
  v.boxY = g_LetterBox.y;
  return v;
}

void Screen_SetSizes(int32_t screenW, int32_t screenH, int32_t shownW, int32_t shownH) {
  std::lock_guard<std::mutex> lock(g_ScreenViewLock);
  g_Screen.screenW = screenW;
  g_Screen.screenH = screenH;
  g_Screen.shownW = shownW;
  g_Screen.shownH = shownH;
}

void Screen_SetScreenSize(int32_t screenW, int32_t screenH) {
  std::lock_guard<std::mutex> lock(g_ScreenViewLock);
  g_Screen.screenW = screenW;
  g_Screen.screenH = screenH;
}

bool Screen_GpuResetCondition() {
  return (g_D3dMode.GpuScaled || g_D3dMode.FullGpu) && g_UserSettings.resolutionChange;
}

// Here a and b are the logical size, and c and d the target size. taller means d > b·c/a. Mode 1,
// or a maximized window, fits the picture inside the target. Mode 2 covers the target. Mode 3
// stretches to c×d, and any other mode keeps a×b. Example: 640×480 into 1920×1200 gives b·c/a =
// 1440, which is not below 1200, so the picture is not taller. Mode 1 then gives 1600×1200 and
// mode 2 gives 1920×1440. Zero logical sides fall back to c or d instead of dividing by zero.
void Screen_ShownSizeFor(int32_t a, int32_t b, int32_t c, int32_t d, int32_t fitMode,
                         bool maximizedWindow, int32_t desktopW, int32_t desktopH, int32_t* w,
                         int32_t* h) {
  int64_t W = a, H = b;
  double aa = a == 0 ? 1.0 : a;
  bool taller = d > static_cast<double>(b) * c / aa;
  if (fitMode == 1 || maximizedWindow) {
    if (taller) { W = c; H = a == 0 ? c : static_cast<int64_t>(b) * c / a; }
    else { W = b == 0 ? d : static_cast<int64_t>(a) * d / b; H = d; }
  } else if (fitMode == 2) {
    if (taller) { W = b == 0 ? d : static_cast<int64_t>(a) * d / b; H = d; }
    else { W = c; H = a == 0 ? c : static_cast<int64_t>(b) * c / a; }
  } else if (fitMode == 3) {
    W = c;
    H = d;
  }
  // Apart from mode 2, a result larger than the desktop on either side becomes half the desktop,
  // rounded toward zero.
  if (fitMode != 2 && (W > desktopW || H > desktopH)) {
    W = desktopW / 2;
    H = desktopH / 2;
  }
  *w = static_cast<int32_t>(W);
  *h = static_cast<int32_t>(H);
}

int Screen_SetBackBufferSize(int32_t a, int32_t b, int32_t c, int32_t d) {
  int32_t w = 0, h = 0;
  // Maximized counts only while windowed.
  Screen_ShownSizeFor(a, b, c, d, g_UserSettings.fitMode, g_MainSize.maximized && !g_FullScreen,
                      g_DesktopMetrics.width, g_DesktopMetrics.height, &w, &h);
  {
    std::lock_guard<std::mutex> lock(g_ScreenViewLock);
    // An unchanged size asks for no new buffer.
    if (w == g_Screen.shownW && h == g_Screen.shownH) return 0;
    g_Screen.shownW = w;
    g_Screen.shownH = h;
  }
  // The buffer is only requested here. The presenting thread re-allocates it later, after the view
  // lock is released.
  Screen_RequestBuffer(w, h);
  return 0;
}

bool Screen_ChooseMode(const std::vector<PlatDisplayMode>& modes, int32_t desktopW,
                       int32_t desktopH, int32_t logicalW, int32_t logicalH, int32_t depth,
                       int32_t* w, int32_t* h) {
  // The desktop's aspect ratio ×1000, truncated: 1920×1080 gives 1777. A desktop height of 0 gives
  // key 0, so every mode is skipped and the function returns false.
  int32_t key = desktopH > 0 ? static_cast<int32_t>(static_cast<int64_t>(desktopW) * 1000 / desktopH) : 0;
  int32_t bestW = 0x7FFFFFFF, bestH = 0x7FFFFFFF;
  for (size_t i = 0; i < modes.size() && i < 10000; ++i) {
    const PlatDisplayMode& m = modes[i];
    if (key <= 0 || m.width <= 0 || m.height <= 0) continue;
    uint32_t mk = static_cast<uint32_t>(m.width) * 1000u / static_cast<uint32_t>(m.height);
    // A mode qualifies only with the same truncated ratio, at least the logical size and the
    // requested depth. A later mode replaces the best one only when it is smaller on both sides,
    // so the smallest such mode wins. At most 10000 modes are scanned.
    if (mk != static_cast<uint32_t>(key) || m.width < logicalW || m.height < logicalH) continue;
    if (m.bpp != depth || m.width >= bestW || m.height >= bestH) continue;
    bestW = m.width;
    bestH = m.height;
  }
  if (bestW == 0x7FFFFFFF || bestH == 0x7FFFFFFF) return false;
  *w = bestW;
  *h = bestH;
  return true;
}

namespace {

// Progress texts of the mode switches, for the trace hook.
void TraceText(const char* utf8) {
  Sys_Trace("%s", Text_Utf8ToSjis(utf8).c_str());
}

std::vector<PlatDisplayMode> ModesOf(int32_t display) {
  std::vector<PlatDisplay> list = PlatDisplay_List();
  // A display index outside the list gives no modes, so no mode can match.
  if (display < 0 || static_cast<size_t>(display) >= list.size()) return {};
  return list[static_cast<size_t>(display)].modes;
}

void WarpToMonitorCentre(int32_t i) {
  PlatMouse_Warp(g_Monitors.left[i] + g_Monitors.width[i] / 2,
                 g_Monitors.top[i] + g_Monitors.height[i] / 2);
}

// A failed switch leaves the window as it was before the attempt: the sizes
// kept at entry come back and the window takes its old client size again.
void RestoreKeptSizes(WindowRec* rec) {
  Screen_SetSizes(g_Screen.keptScreenW, g_Screen.keptScreenH, g_Screen.keptShownW,
                  g_Screen.keptShownH);
  // The kept sizes are cleared once restored, and the buffer is requested for the restored shown
  // size.
  g_Screen.keptScreenW = g_Screen.keptScreenH = g_Screen.keptShownW = g_Screen.keptShownH = 0;
  Screen_RequestBuffer(g_Screen.shownW, g_Screen.shownH);
  int32_t l = 0, t = 0, r = 0, b = 0, fw = 0, fh = 0;
  // The window is resized to the restored screen size plus what Wnd_GetStyle reports, and only
  // when that size is positive and the window rectangle can be read.
  if (g_Screen.screenW > 0 && g_Screen.screenH > 0 && Wnd_GetWindowRect(rec, &l, &t, &r, &b)) {
    Wnd_GetStyle(rec, &fw, &fh);
    Wnd_MoveWindow(rec, l, t, g_Screen.screenW + fw, g_Screen.screenH + fh);
  }
}

}  // namespace

int Screen_EnterFullScreenGdi(WindowRec* rec, int32_t display) {
  TraceText("DirectX を使用せずにフルスクリーン切替処理開始します.");
  bool gpu = g_D3dMode.GpuScaled || g_D3dMode.FullGpu;
  if (gpu && g_UserSettings.resolutionChange) g_D3dResetRequest = 1;
  bool found = false;
  // The switch is tried only when the display lists a mode with exactly the screen size and the
  // full-screen depth.
  for (const PlatDisplayMode& m : ModesOf(display)) {
    if (m.width == g_Screen.screenW && m.height == g_Screen.screenH &&
        m.bpp == static_cast<int32_t>(g_FullScreenDepth)) {
      found = true;
      break;
    }
  }
  // Without resolution changes the display keeps the desktop's mode.
  bool desktop = !g_UserSettings.resolutionChange;
  if (found && PlatWin_EnterFullscreen(rec->handle, display, g_Screen.screenW, g_Screen.screenH,
                                       static_cast<int32_t>(g_FullScreenDepth), desktop)) {
    TraceText("フルスクリーンに切り替えました.");
    return 0;
  }
  if (gpu) g_D3dResetRequest = 0;
  g_FullScreen = 0;
  // The attempted size is saved before RestoreKeptSizes overwrites the screen size, so the message
  // names the size that failed.
  int32_t w = g_Screen.screenW, h = g_Screen.screenH;
  RestoreKeptSizes(rec);
  Screen_EnterWindowedGdi(rec);
  if (!found) {
    static const std::string kFmt =
        Text_Utf8ToSjis("PC環境が %d x %d 解像度でのフルスクリーンに対応していません。");
    char text[200];
    std::snprintf(text, sizeof text, kFmt.c_str(), w, h);
    Sys_Trace("%s", text);
    g_WndUi.box("", text);
  } else {
    // Reported without clearing a quit that is already on its way.
    g_WndUi.error(105210, g_RunFlags.quitRequested ? 1 : 0);
  }
  return -1;
}

int Screen_EnterFullScreen(WindowRec* rec) {
  TraceText("フルスクリーン処理開始します.");
  // The window's own menu strip comes off first, so that every size taken
  // from here on is the screen's alone; the full-screen strip window
  // carries the bar meanwhile.
  PlatMenuBar_Detach(rec->handle, true);
  Screen_EnumMonitors();
  int32_t display = 0;
  int32_t i = Screen_FindWindowMonitor(rec, &display);
  Screen_SetDesktopSize(g_Monitors.width[i], g_Monitors.height[i]);
  // The windowed sizes are kept before any of them changes, so that Screen_EnterWindowed or a
  // failed switch can bring them back.
  g_Screen.keptScreenW = g_Screen.screenW.load();
  g_Screen.keptScreenH = g_Screen.screenH.load();
  g_Screen.keptShownW = g_Screen.shownW.load();
  g_Screen.keptShownH = g_Screen.shownH.load();
  // The screen takes the monitor's desktop size, or with resolution changes the smallest fitting
  // mode from Screen_ChooseMode when one exists.
  int32_t sw = g_DesktopMetrics.width, sh = g_DesktopMetrics.height;
  if (g_UserSettings.resolutionChange) {
    int32_t mw = 0, mh = 0;
    if (Screen_ChooseMode(ModesOf(display), g_DesktopMetrics.width, g_DesktopMetrics.height,
                          rec->logicalW, rec->logicalH, static_cast<int32_t>(g_FullScreenDepth),
                          &mw, &mh)) {
      sw = mw;
      sh = mh;
    }
  }
  Screen_SetScreenSize(sw, sh);
  Screen_SetBackBufferSize(rec->logicalW, rec->logicalH, sw, sh);
  uint32_t style = Win_GetStyle(rec);
  style |= kWsPopup;
  style &= ~(kWsCaption | kWsSysMenu | kWsThickFrame | kWsMinimizeBox);
  Win_SetStyle(rec, style);
  Screen_ApplyFrameChange(rec);
  // On failure the GDI step has already brought the window back, so the move to the monitor and
  // the pointer warp are skipped.
  if (Screen_EnterFullScreenGdi(rec, display) != 0) return 0;
  Win_Move(rec, g_Monitors.left[i], g_Monitors.top[i]);
  Screen_ApplyFrameChange(rec);
  WarpToMonitorCentre(i);
  return 0;
}

int Screen_EnterWindowedGdi(WindowRec* rec) {
  TraceText("DirectX を使用せずに通常スクリーン切替処理開始します.");
  PlatWin_LeaveFullscreen(rec->handle);
  PlatMenuBar_Detach(rec->handle, false);  // the strip is the window's again
  // While a quit is on its way the window keeps its full-screen style.
  if (!g_RunFlags.quitRequested) {
    uint32_t style = Win_GetStyle(rec);
    style &= ~kWsPopup;
    style |= kWsCaption | kWsSysMenu | kWsMinimizeBox;
    if (g_WinConfig.thickFrame) style |= kWsThickFrame;
    else style &= ~kWsThickFrame;
    Win_SetStyle(rec, style);
    Screen_ApplyFrameChange(rec);
  }
  // A window that was maximized comes back at its logical size, centred in the work area, and
  // restored.
  if (g_MainSize.maximized == 1) {
    int32_t x = 0, y = 0;
    Wnd_WorkAreaCentre(rec->logicalW, rec->logicalH, &x, &y);
    Win_Move(rec, x, y);
    PlatWin_Restore(rec->handle);
  }
  return 0;
}

int Screen_EnterWindowed(WindowRec* rec) {
  TraceText("通常スクリーン切替処理開始します.");
  // The kept sizes come back before the windowed style is applied, and the buffer is requested for
  // the restored shown size.
  Screen_SetSizes(g_Screen.keptScreenW, g_Screen.keptScreenH, g_Screen.keptShownW,
                  g_Screen.keptShownH);
  g_Screen.keptScreenW = g_Screen.keptScreenH = g_Screen.keptShownW = g_Screen.keptShownH = 0;
  Screen_EnterWindowedGdi(rec);
  if (Screen_GpuResetCondition()) g_D3dResetRequest = 1;
  Screen_RequestBuffer(g_Screen.shownW, g_Screen.shownH);
  // The monitors are read again, since the window may now be on a different one, and the desktop
  // size is taken from that monitor.
  Screen_EnumMonitors();
  int32_t i = Screen_FindWindowMonitor(rec, nullptr);
  Screen_SetDesktopSize(g_Monitors.width[i], g_Monitors.height[i]);
  WarpToMonitorCentre(i);
  return 0;
}

int Screen_SetMode(int mode) {
  // Window calls belong to the main thread: a frame thread hands it over.
  if (!Plat_IsMainThread()) {
    int result = 0;
    // Waits until the main thread has made the switch and returns its result.
    Plat_RunOnMainWait([&result, mode] { result = Screen_SetMode(mode); });
    return result;
  }
  WindowRec* rec = g_WindowRecs[0];
  // Asking for the current mode, or having no main window, changes nothing and gives 0.
  if (mode == g_FullScreen || !rec) return 0;
  if (mode == 1) {
    // The flag is set before entering full screen, so the shown size computed during the switch
    // ignores a maximized window.
    g_FullScreen = 1;
    Screen_EnterFullScreen(rec);
  } else {
    Screen_EnterWindowed(rec);
    // The flag stays set until the windowed sizes are back. Any mode other than 1 is stored as
    // given, and the maximized state is cleared.
    g_FullScreen = static_cast<uint8_t>(mode);
    g_MainSize.maximized = 0;
  }
  return 1;
}
