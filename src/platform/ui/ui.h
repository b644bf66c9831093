// platform/ui: the engine-drawn windows (dialogs, message boxes, edit fields, text input, menus,
// popups, the menu bar) and the tray; uses every folder below it, and none of them uses it.
#pragma once

#include "platform/ui/menu.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tray.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_edit.h"
#include "platform/ui/ui_window.h"
