// Command 98: the notification-area icon of the main window, its tip and
// its popup menu (set 2).
#include <cstring>
#include <vector>

#include "base/base.h"
#include "graphics/graphics.h"
#include "platform/display/display.h"
#include "platform/ui/ui.h"
#include "shell/menu.h"
#include "shell/window.h"
#include "vm/cmd.h"
#include "vm/objtree.h"

TrayState g_TrayState;

namespace {

using namespace menuarg::icon;

// The desktop's clicks reach the window procedure as the icon's messages.
void OnTrayAction(PlatTrayAction action, int32_t, int32_t) {
  // Window 0 is the main window. The icon id travels in x, and the kind of click travels in a: the
  // menu action becomes a right-button release and any other action a left-button press.
  PlatEvent ev;
  ev.msg = PlatMsg::User;
  ev.window = 0;
  ev.b = kUserTray;
  ev.x = kTrayIconId;
  ev.a = action == PlatTrayAction::Menu ? kMsgRButtonUp : kMsgLButtonDown;
  Plat_PostEvent(ev);
}

// The icon pixels come from the layer at the tray icon size. When the layer is missing or its
// pixels cannot be read, layerIcon stays empty. Setting added lets Tray_RemoveIcon act later.
void ShowIcon(ObjNode* layer) {
  TrayState& t = g_TrayState;
  t.layerIcon.clear();
  std::vector<uint32_t> px;
  if (layer && Cursor_LayerPixels(layer, kPlatTrayIconSide, kPlatTrayIconSide, "ICON", &px))
    t.layerIcon = std::move(px);
  PlatTray_SetHandler(OnTrayAction);
  // Without a layer icon the engine's own picture stands in.
  PlatTray_Show(t.layerIcon.empty() ? nullptr : t.layerIcon.data(), t.tip);
  t.added = 1;
}

}  // namespace

// A null text gives an empty tip. Otherwise the text is cut to the length Sjis_FitLength allows
// within kTrayTipBytes.
void Tray_SetTip(const char* text) {
  size_t n = text ? Sjis_FitLength(text, std::strlen(text), kTrayTipBytes) : 0;
  g_TrayState.tip.assign(text ? text : "", n);
}

// Does nothing unless ShowIcon ran since the last removal.
void Tray_RemoveIcon() {
  TrayState& t = g_TrayState;
  if (!t.added) return;
  t.added = 0;
  PlatTray_Remove();
  t.layerIcon.clear();
}

int32_t Cmd_Icon() {
  if (Cmd_FetchArgs(kCmdIcon) != 0) return -1;
  ObjNode* layer = nullptr;
  // A layer path that cannot be resolved fails the command. A layer that resolves but does not
  // exist ends it with 0 before the tip, show and menu arguments are applied.
  if (Arg_Given(kLayer)) {
    char path[kObjPathMax];
    if (Obj_ResolvePath(path, Arg_Str(kLayer, ""), g_TreeRoots[kTreeLayer].curPath, false) < 0)
      return -1;
    layer = Obj_FindByPath(g_TreeRoots[kTreeLayer].root, path, kObjFindEither);
    if (!layer) return 0;
  }
  // The tip is set before the show argument, so an icon shown by the same command already carries
  // the new tip.
  if (Arg_Given(kTip)) Tray_SetTip(Arg_Str(kTip));
  if (Arg_Given(kShow)) {
    // A value of 1 shows the icon, and any other value removes it.
    if (Arg_Int(kShow, 0) == 1) ShowIcon(layer);
    else Tray_RemoveIcon();
  }
  if (Arg_Given(kMenu)) {
    char path[kObjPathMax];
    if (Menu_ResolvePath(kMenu, path) < 0) return -1;
    ObjNode* node = Menu_FindNode(path, kObjFindEither);
    if (!node) return 0;
    // The result of the build is not passed on; the command still returns 0.
    Menu_BuildPopupSet(kMenuSetTray, node);
  }
  return 0;
}
