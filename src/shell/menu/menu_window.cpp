// The full-screen menu window: a strip along the top of the screen that
// carries the main window's menu bar in full screen, shown while the mouse
// is on the top rows.
#include <atomic>

#include "graphics/graphics.h"
#include "platform/display/display.h"
#include "platform/ui/ui.h"
#include "shell/menu.h"
#include "shell/window.h"

MnclState g_Mncl;

namespace {

// The pointer's client row on the main window as last measured, -1 when
// it is beside the window.
std::atomic<int32_t> g_MnclPointerRow{-1};

// Main thread.
void ShowStrip(bool on) {
  PlatWindow* w = g_Mncl.handle;
  if (!w) return;
  if (on) {
    PlatWin_Show(w);
    PlatWin_Raise(w);
    PlatMenuBar_Repaint(w);  // its picture went with the hidden window
  } else {
    PlatWin_Hide(w);
  }
}

}  // namespace

int Mncl_CreateWindow() {
  if (g_Mncl.handle) return 1;
  WindowRec* main = g_WindowRecs[0];
  if (!main) return 0;
  int32_t width = main->logicalW > 0 ? main->logicalW : 1;
  Plat_RunOnMainWait([width] {
    PlatRect client;
    WindowRec* m = g_WindowRecs[0];
    if (!m || !m->handle || !PlatWin_GetClientRect(m->handle, &client)) client = PlatRect{};
    g_Mncl.handle = PlatMenuBar_CreateStrip(kMnclWindowIndex, client.x, client.y, width);
    if (g_Mncl.handle) {
      PlatWin_SetTitle(g_Mncl.handle, "qvMncl");
      PlatMenuBar_Attach(g_Mncl.handle, g_Mncl.menu);
    }
  });
  return g_Mncl.handle ? 1 : 0;
}

void Mncl_Attach(const PlatMenu* menu) {
  g_Mncl.menu = menu;
  if (g_Mncl.handle) PlatMenuBar_Attach(g_Mncl.handle, menu);
}

void Mncl_Destroy() {
  PlatWindow* w = g_Mncl.handle;
  g_Mncl = MnclState{};
  g_MnclPointerRow = -1;
  if (w) Plat_RunOnMainWait([w] { PlatWin_Destroy(w); });
}

void Screen_UpdateFullScreenMenu() {
  WindowRec* main = g_WindowRecs[0];
  if (!main) return;
  if (!g_FullScreen) {
    if (g_Mncl.shown) {
      g_Mncl.shown = 0;
      Plat_RunOnMain([] { ShowStrip(false); });
    }
    return;
  }
  // The pointer's row on the main window's client area, measured on the
  // screen by the main thread (at once, or by its next turn when the frames
  // run on their own thread). Neither the window's logical mouse position
  // (scaled: a logical row 19 may be screen row 80) nor its last event
  // (the strip covers the top rows while it shows) tells it.
  Plat_RunOnMain([main] {
    PlatRect client;
    int32_t gx = 0, gy = 0;
    bool in = main->handle && PlatWin_GetClientRect(main->handle, &client) &&
              PlatMouse_GlobalPos(&gx, &gy) && gx >= client.x && gx < client.x + client.w;
    g_MnclPointerRow = in ? gy - client.y : -1;
  });
  int32_t row = g_MnclPointerRow.load();
  bool onStrip = row >= 0 && row < kMenuBarHeight;
  if (!g_Mncl.shown) {
    if (onStrip && g_Mncl.menu && Mncl_CreateWindow()) {
      g_Mncl.shown = 1;
      Plat_RunOnMain([] { ShowStrip(true); });
    }
    return;
  }
  if (onStrip) return;
  g_Mncl.shown = 0;
  Plat_RunOnMain([] { ShowStrip(false); });
  Layer_MarkWholeDirty(main->layerSet);
}
