// A real engine process (engine_process.h) whose stderr goes to a file of
// its game folder, for the cases that read what the engine told the
// terminal, and the X windows of a given name.
#pragma once
#include <X11/Xlib.h>
#include <fcntl.h>
#include <spawn.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/engine_process.h"

namespace fx {

class LoggedEngineTest : public EngineProcessTest {
 protected:
  // Starts the engine as Start does, with its stderr in the file Stderr reads.
  void StartLogged(const std::string& audio = "dummy", std::vector<std::string> extra = {}) {
    const std::string err = ErrPath();
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Start(audio, std::move(extra), &fa);
    posix_spawn_file_actions_destroy(&fa);
  }

  std::string Stderr() const {
    std::ifstream in(ErrPath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string ErrPath() const { return dir_.path() + "/stderr.txt"; }
};

// The windows under `w` (depth first) whose name is `title`.
inline void WindowsNamed(Display* d, Window w, const std::string& title, std::vector<Window>* out) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    if (title == name) out->push_back(w);
    XFree(name);
  }
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, w, &root, &parent, &kids, &n)) return;
  for (unsigned i = 0; i < n; ++i) WindowsNamed(d, kids[i], title, out);
  if (kids) XFree(kids);
}

// The windows named `title` on the X server (windows that go away while
// the tree is walked are passed over).
inline std::vector<Window> WindowsNamed(const std::string& title) {
  std::vector<Window> out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  WindowsNamed(d, DefaultRootWindow(d), title, &out);
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
  return out;
}

// Asks window `w` to close as the window manager's close button does
// (WM_DELETE_WINDOW).
inline void AskToClose(Window w) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) return;
  XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d, w, False, NoEventMask, &e);
  XSync(d, False);
  XSetErrorHandler(previous);
  XCloseDisplay(d);
}

}  // namespace fx
