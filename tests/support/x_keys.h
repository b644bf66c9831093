// Keys sent to a window of another process on the X server (under
// xvfb-run), found by its title: what a player's key press on a box does.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>

namespace xsrv {

// The first window under `w` (depth first) whose name is `title`; 0 when none.
inline Window FindWindowNamed(Display* d, Window w, const std::string& title) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    bool same = title == name;
    XFree(name);
    if (same) return w;
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && !found; ++i) found = FindWindowNamed(d, kids[i], title);
  if (kids) XFree(kids);
  return found;
}

// Sends one key event, `type` KeyPress or KeyRelease, of `keysym` to `w`.
inline void SendKeyEvent(Display* d, Window w, int type, KeySym keysym) {
  XEvent e{};
  e.xkey.type = type;
  e.xkey.display = d;
  e.xkey.window = w;
  e.xkey.root = DefaultRootWindow(d);
  e.xkey.time = CurrentTime;
  e.xkey.same_screen = True;
  e.xkey.keycode = XKeysymToKeycode(d, keysym);
  XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
}

// Presses and releases `keysym` on the window named `title`; false when
// there is no display or no such window. A window that is not viewable
// (yet, or any more) refuses the focus: that refusal is ignored here
// rather than ending this process in Xlib's default handler, and the key
// is sent all the same.
inline bool PressKeyOn(const std::string& title, KeySym keysym) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  Window w = FindWindowNamed(d, DefaultRootWindow(d), title);
  if (w) {
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    for (int type : {KeyPress, KeyRelease}) SendKeyEvent(d, w, type, keysym);
  }
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return w != 0;
}

}  // namespace xsrv

// Xlib's macros of these names would break GoogleTest's (testing::Bool)
// and other code that includes this header.
#undef Bool
#undef Status
#undef None
