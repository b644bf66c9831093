// platform/display: SDL video start-up and the display probe, the libraries'
// log, windows, events, keys, joysticks, displays, cursors, window shapes,
// presentation, the clipboard, X error handlers; uses platform/os and
// platform/fonts.
#pragma once

#include "platform/display/clipboard.h"
#include "platform/display/cursor.h"
#include "platform/display/displays.h"
#include "platform/display/events.h"
#include "platform/display/input_keys.h"
#include "platform/display/joystick.h"
#include "platform/display/lib_log.h"
#include "platform/display/present.h"
#include "platform/display/video_probe.h"
#include "platform/display/window.h"
#include "platform/display/window_shape.h"
#include "platform/display/x11_errors.h"
