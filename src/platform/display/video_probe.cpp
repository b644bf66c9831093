#include "platform/display/video_probe.h"

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool Set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

bool XServerAnswers() {
  if (!Set("DISPLAY")) return false;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return false;
  XCloseDisplay(d);
  return true;
}

// The compositor's socket where libwayland would look for it: an absolute
// WAYLAND_DISPLAY as it is, any other name (default "wayland-0") in
// XDG_RUNTIME_DIR, which libwayland requires.
bool WaylandAnswers() {
  if (Set("WAYLAND_SOCKET")) return true;  // a connection handed over by the compositor
  const char* name = Set("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "wayland-0";
  std::string path;
  if (name[0] == '/') {
    path = name;
  } else {
    if (!Set("XDG_RUNTIME_DIR")) return false;
    path = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/" + name;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  close(fd);
  return ok;
}

}  // namespace

bool Plat_DisplayReachable() {
  if (Set("SDL_VIDEODRIVER")) return true;
  return XServerAnswers() || WaylandAnswers();
}
