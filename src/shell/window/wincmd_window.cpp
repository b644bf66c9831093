// Command 103: each given argument is applied in a fixed order, so that a
// window being created gets its defaults before the other arguments change
// them. Steps before a failing one stay in effect.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/base.h"
#include "graphics/graphics.h"
#include "render/render.h"
#include "platform/display/display.h"
#include "platform/os/os.h"
#include "shell/frame/frame.h"
#include "shell/menu.h"
#include "shell/window.h"
#include "shell/window/wincmd.h"
#include "vm/cmd.h"
#include "vm/vm.h"

using namespace winarg;

namespace {

bool Exists(int n) { return g_WindowState[n] == 1 && g_WindowRecs[n]; }

// A size from ids 7 to 10 within the picture's limits: 0 or a negative size
// would divide by zero in the aspect steps and in every later fit.
int32_t ClampSize(int64_t v) {
  return int32_t(std::clamp<int64_t>(int32_t(uint32_t(v)), kWinCmdSizeMin, kWinCmdSizeMax));
}

// Resizes the window to a client size, keeping its outer top-left corner.
void ResizeClient(WindowRec* rec, int32_t w, int32_t h) {
  int32_t l = 0, t = 0, r = 0, b = 0, fw = 0, fh = 0;
  if (!Wnd_GetWindowRect(rec, &l, &t, &r, &b)) return;
  Wnd_GetStyle(rec, &fw, &fh);
  Wnd_MoveWindow(rec, l, t, w + fw, h + fh);
}

// The node of a layer path (leaf or group), or null after the report.
ObjNode* FindLayer(const char* path, int mode, bool* resolveFailed) {
  char resolved[kObjPathMax];
  ObjTreeRoot& tree = g_TreeRoots[kTreeLayer];
  *resolveFailed = Obj_ResolvePath(resolved, path, tree.curPath, false) < 0;
  if (*resolveFailed) return nullptr;
  ObjNode* node = Obj_FindByPath(tree.root, resolved, mode);
  if (!node) Err_ScriptF(101250, 1, Cmd_Name(kCmdWindow), path);
  return node;
}

void SetTitle(WindowRec* rec, int n) {
  const char* t = Arg_Str(kTitle, "");
  std::string title = t[0] ? std::string(t, Sjis_FitLength(t, std::strlen(t), kWinTitleBytes))
                           : std::string(" ");
  rec->title = title;
  if (Exists(n) && rec->handle) PlatWin_SetTitle(rec->handle, rec->title);
}

// Step 5: a sub window that does not exist yet is made with its defaults.
int Create(WindowRec* rec, int n, bool w7, bool h8) {
  rec->x = rec->y = 0;
  rec->logicalW = w7 ? ClampSize(Arg_Int(kWidth, 0)) : kSubWindowDefaultSize;
  rec->logicalH = h8 ? ClampSize(Arg_Int(kHeight, 0)) : kSubWindowDefaultSize;
  if (!Arg_Given(kTitle)) {
    Err_ScriptF(101320, 1, Cmd_Name(kCmdWindow));
    return -1;
  }
  std::string cls = g_Process.instanceName + "_sub_" + std::to_string(n);
  if (!Win_Create(rec, 1, cls.c_str(), rec->title.c_str())) return -1;
  if (n > 0) PlatWin_Show(rec->handle);
  std::string title = rec->title;
  Wnd_InitObject(rec, title.c_str());
  g_WindowState[n] = 1;
  return 0;
}

// Steps 1 to 4: the sizes, in logical and in client terms.
void ApplySizes(WindowRec* rec, int n, bool fullOrMax, bool w7, bool h8) {
  if (!fullOrMax && Arg_Given(kClientWidth) && rec->logicalW > 0 && rec->handle) {
    int32_t w = std::min(ClampSize(Arg_Int(kClientWidth, 0)), std::max(1, g_DesktopMetrics.width));
    ResizeClient(rec, w, std::max(1, int32_t(int64_t(rec->logicalH) * w / rec->logicalW)));
  }
  if (!fullOrMax && Arg_Given(kClientHeight) && rec->logicalH > 0 && rec->handle) {
    int32_t h =
        std::min(ClampSize(Arg_Int(kClientHeight, 0)), std::max(1, g_DesktopMetrics.height));
    ResizeClient(rec, std::max(1, int32_t(int64_t(rec->logicalW) * h / rec->logicalH)), h);
  }
  if (!(w7 || h8) || !Exists(n)) return;
  int32_t w = w7 ? ClampSize(Arg_Int(kWidth, 0)) : rec->logicalW;
  int32_t h = h8 ? ClampSize(Arg_Int(kHeight, 0)) : rec->logicalH;
  bool changed = w != rec->logicalW || h != rec->logicalH;
  rec->logicalW = w;
  rec->logicalH = h;
  if (!changed) return;
  ResizeClient(rec, w, h);
  rec->present.clientX = rec->present.clientY = 0;
  rec->present.clientW = w;
  rec->present.clientH = h;
}

// Step 10: stacking.
int ApplyZOrder(WindowRec* rec, int n) {
  int64_t z = Arg_Int(kZOrder, 0);
  if (n == 0 && z == 3) {
    Err_ScriptF(101310, 1, Cmd_Name(kCmdWindow), Cmd_ArgName(kCmdWindow, kZOrder), z);
    return -1;
  }
  if (Exists(n)) Win_SetZOrder(rec, int32_t(z));
  return 0;
}

// Step 14: the shown layer set. The new set is looked up before the old one
// stops showing, so a wrong path leaves the window as it was.
int ApplyLayerSet(WindowRec* rec) {
  bool badPath = false;
  ObjNode* node = FindLayer(Arg_Str(kLayerSet, ""), kObjFindGroup, &badPath);
  if (!node) return -1;
  if (LayerImage* old = Layer_Record(rec->layerSet)) old->shown = 0;
  rec->layerSet = nullptr;
  LayerImage* r = Layer_Record(node);
  if (!r || r->width == 0 || r->height == 0) {
    static const std::string kText =
        Text_Utf8ToSjis("サイズが 0x0 のレイヤセットを表示対象に指定することは出来ません。");
    Sys_MessageBoxF("", "%s", kText.c_str());
    g_RunFlags.quitRequested = 1;
    return -1;
  }
  rec->layerSet = node;
  r->shown = 1;
  Layer_MarkDirty(node);
  Layer_MarkWholeDirty(node);
  return 0;
}

int ApplyMenu(WindowRec* rec) {
  rec->menuPath[0] = 0;
  const char* path = Arg_Str(kMenu, "");
  if (path[0] && Obj_ResolvePath(rec->menuPath, path, g_TreeRoots[kTreeMenu].curPath, false) < 0) {
    rec->menuPath[0] = 0;
    return -1;
  }
  return Menu_BuildMenuBar(rec->menuPath, rec) == 0 ? 0 : -1;
}

// Step 16: the shape always goes to the main window. A layer that gives no
// shape is told to the trace and the later arguments still apply.
// The main window's shape from a layer: -1 for a missing layer, 1 when the
// shape cannot be made (the command then stops before its later arguments
// and the task waits for the next pass), else 0.
int ApplyShape() {
  bool badPath = false;
  ObjNode* node = FindLayer(Arg_Str(kShape, ""), kObjFindLeaf, &badPath);
  if (!node) return -1;
  if (Win_SetShapeFromLayer(g_WindowRecs[0], Layer_Record(node)) == 0) return 0;
  Sys_Trace("window: the layer %s gives no window shape", Arg_Str(kShape, ""));
  return 1;
}

void ApplyMinimize(WindowRec* rec) {
  int64_t v = Arg_Int(kMinimize, 0);
  if (v < 0 || !rec->handle) return;
  if (v >= 1) {
    PlatWin_Minimize(rec->handle);
    if (v != 2) PlatWin_Hide(rec->handle);
    return;
  }
  PlatWin_Restore(rec->handle);
  g_MainSize.restorePending = 0;
  g_MainSize.maximized = 0;
  if (g_UserSettings.resolutionChange) g_D3dResetRequest = 1;
  Win_RedrawAll(rec);
}

void ApplyMaximize(WindowRec* rec, int n) {
  bool maximized = n == 0 ? g_MainSize.maximized != 0
                          : (rec->handle && PlatWin_IsMaximized(rec->handle));
  PlatEvent ev;
  ev.msg = PlatMsg::User;
  ev.window = n;
  ev.a = int32_t(maximized ? kScRestore : kScMaximize);
  ev.b = kUserSysCommand;
  Plat_PostEvent(ev);
  if (maximized) g_FrameDriver.redrawCountdown = 1;
}

void ApplyThickFrame(WindowRec* rec) {
  uint8_t on = uint8_t(Arg_Int(kThickFrame, 0) & 0xFF) ? 1 : 0;
  if (on == g_WinConfig.thickFrame) return;
  g_WinConfig.thickFrame = on;
  if (g_FullScreen) return;
  Wnd_GetStyle(rec, &g_MainSize.keptFrameW, &g_MainSize.keptFrameH);
  g_MainSize.frameChanged = 1;
  uint32_t style = Win_GetStyle(rec);
  Win_SetStyle(rec, on ? style | kWsThickFrame : style & ~kWsThickFrame);
  if (g_D3dMode.GpuScaled && g_UserSettings.resolutionChange) g_D3dResetRequest = 1;
}

// The later steps, from the flags and buttons on.
int ApplyRest(WindowRec* rec, int n) {
  if (Arg_Given(kMaxAllowed)) rec->maximizeAllowed = uint8_t(Arg_Int(kMaxAllowed, 0));
  if (Arg_Given(kMinAllowed)) rec->minimizeAllowed = uint8_t(Arg_Int(kMinAllowed, 0));
  if (Arg_Given(kCloseMode)) {
    int64_t mode = Arg_Int(kCloseMode, 0);
    if (n == 0 && (mode < 0 || mode > 2)) {
      Err_ScriptF(101310, 1, Cmd_Name(kCmdWindow), Cmd_ArgName(kCmdWindow, kCloseMode), mode);
      return -1;
    }
    rec->closeMode = uint8_t(mode);
  }
  if (Arg_Given(kFlash)) Win_Flash(rec, Arg_Int(kFlash, 0), Arg_Int(kFlashInterval, 0));
  if (Arg_Given(kLayerSet) && ApplyLayerSet(rec) != 0) return -1;
  if (Arg_Given(kMenu) && ApplyMenu(rec) != 0) return -1;
  if (Arg_Given(kShape)) {
    int r = ApplyShape();
    if (r != 0) return r;
  }
  if (Arg_Given(kDragLayer)) {
    bool badPath = false;
    ObjNode* node = FindLayer(Arg_Str(kDragLayer, ""), kObjFindLeaf, &badPath);
    if (!node) return -1;
    g_WinRun.dragLayer = node;
  }
  if (Arg_Given(kMaxBox) && !g_FullScreen) {
    uint32_t style = Win_GetStyle(rec);
    Win_SetStyle(rec, Arg_Int(kMaxBox, 0) == 1 ? style | kWsMaximizeBox : style & ~kWsMaximizeBox);
  }
  if (Arg_Given(kForeground) && Arg_Int(kForeground, 0) == 1 && rec->handle)
    PlatWin_Raise(rec->handle);
  if (Arg_Given(kScreenMode) && n == 0 && Screen_SetMode(int(Arg_Int(kScreenMode, 0) & 0xFF)))
    Layer_MarkWholeDirty(rec->layerSet);
  if (Arg_Given(kMinimize)) ApplyMinimize(rec);
  if (Arg_Given(kMaximize)) ApplyMaximize(rec, n);
  if (Arg_Given(kThickFrame)) ApplyThickFrame(rec);
  return 0;
}

int32_t Apply() {
  int64_t index = Arg_Int(kIndex, 0);
  // Only windows 0 to 3 exist; a game's table may lack the range check.
  if (Cmd_CheckArg(kCmdWindow, kIndex, 28, index) != 0) return -1;
  int n = int(index);
  WindowRec* rec = g_WindowRecs[n];
  if (!rec) return -1;
  bool fullOrMax = g_FullScreen || g_MainSize.maximized;
  bool w7 = !fullOrMax && Arg_Given(kWidth), h8 = !fullOrMax && Arg_Given(kHeight);
  ApplySizes(rec, n, fullOrMax, w7, h8);
  if (!Exists(n) && Create(rec, n, w7, h8) != 0) return -1;
  if (Arg_Given(kTitle)) SetTitle(rec, n);
  if (Arg_Given(kAlpha)) {
    rec->alpha = uint32_t(Arg_Int(kAlpha, 0));
    int64_t a = std::min<int64_t>(Arg_Int(kAlpha, 0), 255);
    if (g_WinConfig.layeredWindow && rec->handle)
      PlatWin_SetOpacity(rec->handle, float(uint8_t(a)) / 255.0f);
  }
  if (Arg_Given(kShow)) {
    uint8_t show = uint8_t(Arg_Int(kShow, 0));
    bool changed = show != rec->showAtFirstFrame;
    rec->showAtFirstFrame = show;
    if (changed && rec->handle) {
      if (int8_t(show) > 0) PlatWin_Show(rec->handle);
      else PlatWin_Hide(rec->handle);
    }
  }
  if (Arg_Given(kX)) rec->x = int32_t(Arg_Int(kX, 0));
  if (Arg_Given(kY)) rec->y = int32_t(Arg_Int(kY, 0));
  if ((Arg_Given(kX) || Arg_Given(kY)) && Exists(n)) Win_Move(rec, rec->x, rec->y);
  if (Arg_Given(kZOrder) && ApplyZOrder(rec, n) != 0) return -1;
  return ApplyRest(rec, n);
}

}  // namespace

bool WinCmd_OnMain(const std::function<void()>& fn) {
  if (Plat_IsMainThread()) {
    fn();
    return true;
  }
  return Plat_RunOnMainWait(fn);
}

int32_t Cmd_Window() {
  if (Cmd_FetchArgs(kCmdWindow) != 0) return -1;
  int32_t result = 0;
  WinCmd_OnMain([&result] { result = Apply(); });
  return result;
}
