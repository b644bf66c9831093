// The mouse cursor's automatic hiding. The cursor is a plain shown/hidden
// state (no show counter), applied on the main thread.
#include "platform/display/display.h"
#include "shell/window.h"

// Nothing is queued when the cursor already counts as shown. Otherwise it stops window 0's hide
// timer, so a show is not undone by a hide that was already due, and queues a show (pending 1) for
// Cursor_ApplyPending.
void Cursor_RequestShow() {
  if (g_WinRun.cursorShown) return;
  if (g_WindowRecs[0]) g_WindowRecs[0]->hideTimerOn = 0;
  g_WinRun.cursorPending = 1;
  g_WinRun.cursorShown = 1;
}

void Cursor_ShowForDialog() {
  Cursor_RequestShow();
  Cursor_ApplyPending();
}

void Cursor_ApplyPending() {
  // exchange(0) takes the request and clears it in one step, so each queued show or hide is handed
  // to the main thread once; 0 means nothing is queued.
  uint8_t p = g_WinRun.cursorPending.exchange(0);
  if (p == 1) Plat_RunOnMain([] { PlatCursor_Show(true); });
  else if (p == 2) Plat_RunOnMain([] { PlatCursor_Show(false); });
}

void Cursor_UpdateAutoHide(WindowRec* rec, uint32_t frameTime, bool menuShown) {
  const InputOptions& o = g_Input.inputOptions;
  // The timer starts only when none is running, so holding key counter 0 does not push the
  // deadline back.
  if (o.autoHide && !rec->hideTimerOn && g_Input.keyCounters.counter[0] > 0) {
    rec->hideTimerOn = 1;
    rec->hideTimerStart = frameTime;
  }
  // This check also runs with autoHide off, so a timer started earlier still hides the cursor when
  // it falls due.
  if (rec->hideTimerOn) {
    uint32_t due = rec->hideTimerStart + o.hideDelayMs;
    // The signed difference still works when frameTime wraps: start 0xFFFFFF00 plus a delay of
    // 0x200 gives due 0x100, and frameTime 0x101 gives 1, which is past due.
    if (static_cast<int32_t>(frameTime - due) > 0 && g_WinRun.cursorShown) {
      g_WinRun.cursorPending = 2;
      g_WinRun.cursorShown = 0;
    }
  }
  if (!o.autoHide) return;
  auto held = [](int k) { return g_Input.keyCounters.counter[k] > 0; };
  bool show = rec->farOutside || menuShown || (held(7) && rec->showOnMove) ||
              ((held(1) || held(2) || held(4)) && rec->showOnButton) ||
              ((held(5) || held(6)) && rec->showOnWheel);
  if (show) {
    rec->hideTimerOn = 0;
    Cursor_RequestShow();
  }
}
