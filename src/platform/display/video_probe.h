// Whether the video start-up can find a display at all, asked before
// anything starts.
#pragma once

// False only when no video driver was asked for (SDL_VIDEODRIVER unset or
// empty) and neither the X server of DISPLAY nor a Wayland compositor
// (WAYLAND_DISPLAY, or "wayland-0", in XDG_RUNTIME_DIR) answers. SDL's own
// search would then fall back to its invisible offscreen driver, after
// libwayland complained on the terminal; nothing of SDL is asked here.
// A driver that was asked for ("x11", "dummy", "offscreen") decides alone.
bool Plat_DisplayReachable();
