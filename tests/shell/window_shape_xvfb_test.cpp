// The whole engine on a real X server (run under xvfb-run), asked through
// the server over the test's own connection: the window shape a script
// gives the main window, full screen with a menu bar (the window is the
// screen, the strip window follows the real pointer) and a counted flash.
// Skipped without a display.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "e2e/engine_game.h"
#include "platform/ui/menu.h"
#include "platform/display/window.h"
#include "platform/display/window_shape.h"
#include "shell/frame/frame.h"
#include "shell/menu.h"
#include "support/xserver.h"
#include "xvfb_window.h"

// Last: Xlib's macros would clash with the engine's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace {

using namespace xvfbwin;

// The test's own connection, so that what it reads is the server's state,
// not what the engine's connection has queued.
struct XConn {
  XConn() : dpy(XOpenDisplay(nullptr)) {}
  ~XConn() {
    if (dpy) XCloseDisplay(dpy);
  }
  Display* dpy;
};

Window XOf(PlatWindow* w) { return Window(PlatWin_X11Id(w)); }

// The area of the bounding shape and its bounds; false when the window has
// no shape of its own.
struct ShapeInfo {
  long area = 0;
  int x0 = 1 << 20, y0 = 1 << 20, x1 = 0, y1 = 0;
};
bool ShapeOf(Display* d, Window w, ShapeInfo* out) {
  Bool bShaped = False, cShaped = False;
  int bx, by, cx, cy;
  unsigned bw, bh, cw, ch;
  if (!XShapeQueryExtents(d, w, &bShaped, &bx, &by, &bw, &bh, &cShaped, &cx, &cy, &cw, &ch) ||
      !bShaped)
    return false;
  int count = 0, order = 0;
  XRectangle* r = XShapeGetRectangles(d, w, ShapeBounding, &count, &order);
  for (int i = 0; r && i < count; ++i) {
    out->area += long(r[i].width) * r[i].height;
    out->x0 = std::min(out->x0, int(r[i].x));
    out->y0 = std::min(out->y0, int(r[i].y));
    out->x1 = std::max(out->x1, r[i].x + r[i].width);
    out->y1 = std::max(out->y1, r[i].y + r[i].height);
  }
  if (r) XFree(r);
  return true;
}

struct XGeom {
  int x = 0, y = 0;
  unsigned w = 0, h = 0;
};
// Where the server has the window on the screen.
XGeom GeomOf(Display* d, Window w) {
  XGeom g;
  Window root = 0, child = 0;
  int rx = 0, ry = 0;
  unsigned border = 0, depth = 0;
  if (!XGetGeometry(d, w, &root, &rx, &ry, &g.w, &g.h, &border, &depth)) return g;
  XTranslateCoordinates(d, w, root, 0, 0, &g.x, &g.y, &child);
  return g;
}

bool Viewable(Display* d, Window w) {
  XWindowAttributes a;
  return w && XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// The game's picture: one red.
constexpr unsigned long kPicture = 0xC81410;

class XvfbGame : public e2e::EngineGame {
 protected:
  void SetUp() override {
    EngineGame::SetUp();
    // Without a display the cases skip, and the next ones keep the dummy
    // driver.
    if (xsrv::HaveDisplay()) setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    extra["cg\\bg.png"] = imgfix::WritePng(imgfix::Solid(160, 120, e2e::Px(0x10, 0x14, 0xC8)));
  }
  // Frames on this thread, each followed by a short pump of the events.
  void Run(int frames) {
    for (int i = 0; i < frames; ++i) {
      Frames(1);
      PumpFor(20);
    }
  }
};

// The script shapes the main window before its first frame shows it, with
// the frames on their own thread: the shown window keeps the shape (it was
// lost with the X window SDL makes again for the first picture).
TEST_F(XvfbGame, ShapeFromALayerStaysOnTheShownWindow) {
  if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  DisplayLock lock;
  Clock_SetManual(false);
  game.Cfg().frameThread = 1;
  fx::Scene& s = Main();
  s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")}});
  s.Cmd("cg", {{"path", fx::Text("mask")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\mask.png")}});
  s.Cmd("window", {{"index", fx::Int(0)}, {"shape", fx::Text(":W0/mask.0")}});
  Idle(s);
  // Black with a white 80 x 50 box at (30, 20).
  imgfix::Picture mask = imgfix::Solid(160, 120, e2e::Px(0, 0, 0));
  for (uint32_t y = 20; y < 70; ++y)
    for (uint32_t x = 30; x < 110; ++x) std::memset(mask.At(x, y), 255, 4);
  extra["cg\\mask.png"] = imgfix::WritePng(mask);
  ASSERT_EQ(Start(), 0);
  XConn x;
  ASSERT_NE(x.dpy, nullptr);
  WindowRec* rec = g_WindowRecs[0];
  ASSERT_NE(rec, nullptr);
  // Shown and presented a while, so that a shape that was going to be lost
  // is gone by then. The frame thread owns the record's presented byte; the
  // frame counter is the count this thread may read beside it.
  const uint64_t started = g_FrameDriver.frameCounter.load();
  EXPECT_TRUE(PumpUntil([&] { return g_FrameDriver.frameCounter.load() >= started + 5 && Viewable(x.dpy, XOf(rec->handle)); },
                        8000));
  PumpFor(300);
  ShapeInfo shape;
  ASSERT_TRUE(ShapeOf(x.dpy, XOf(rec->handle), &shape)) << "the shown window has no shape";
  EXPECT_EQ(shape.area, 80L * 50);
  EXPECT_EQ(shape.x0, 30);
  EXPECT_EQ(shape.y0, 20);
  EXPECT_EQ(shape.x1, 110);
  EXPECT_EQ(shape.y1, 70);
}

// Whether every pixel of a screen rectangle has the colour (0xRRGGBB).
bool ScreenIs(Display* d, int x, int y, unsigned w, unsigned h, unsigned long rgb) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
  if (!img) return false;
  bool all = true;
  for (unsigned j = 0; j < h && all; ++j)
    for (unsigned i = 0; i < w && all; ++i) all = (XGetPixel(img, int(i), int(j)) & 0xFFFFFF) == rgb;
  XDestroyImage(img);
  return all;
}

void MenuItem(fx::Scene& s, const char* path, const char* text, int64_t key) {
  s.Cmd("menu63", {{"path", fx::Text(path)}, {"text", fx::Text(text)}, {"order", fx::Int(key)}});
}

// Full screen with a menu bar: the main window is exactly the screen (its
// own strip is taken off), the strip window shows only while the real
// pointer is on the top rows, and back in a window the strip is the
// window's again above an unchanged client area.
TEST_F(XvfbGame, FullScreenWithAMenuBar) {
  if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  DisplayLock lock;
  fx::Scene& s = Main();
  s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")}});
  MenuItem(s, "bar/", "Bar", 1);
  MenuItem(s, "bar/file", "File", 1);
  MenuItem(s, "bar/edit", "Edit", 2);
  s.Cmd("window", {{"index", fx::Int(0)}, {"menu", fx::Text("bar/")}});
  s.Cmd("wait", {{"frames", fx::Int(3)}});
  s.Cmd("window", {{"index", fx::Int(0)}, {"screenmode", fx::Int(1)}});
  Idle(s);
  ASSERT_EQ(Start(), 0);
  XConn x;
  ASSERT_NE(x.dpy, nullptr);
  int sw = WidthOfScreen(DefaultScreenOfDisplay(x.dpy));
  int sh = HeightOfScreen(DefaultScreenOfDisplay(x.dpy));
  Window root = DefaultRootWindow(x.dpy);
  WindowRec* rec = g_WindowRecs[0];
  auto pointer = [&](int px, int py) {
    XWarpPointer(x.dpy, 0, root, 0, 0, 0, 0, px, py);
    XSync(x.dpy, False);
  };
  pointer(sw / 2, sh / 2);
  Run(10);
  ASSERT_EQ(g_FullScreen.load(), 1);
  XGeom g = GeomOf(x.dpy, XOf(rec->handle));
  EXPECT_EQ(g.x, 0);
  EXPECT_EQ(g.y, 0);
  EXPECT_EQ(int(g.w), sw);
  EXPECT_EQ(int(g.h), sh);
  EXPECT_TRUE(g_Mncl.handle == nullptr || !Viewable(x.dpy, XOf(g_Mncl.handle)));

  // Each step holds for several frames: the strip may neither come nor go
  // between them.
  struct Step {
    const char* what;
    int px, py;
    bool shown;
  } steps[] = {
      {"on the top row", 200, 0, true},
      {"along the strip", 40, kMenuBarHeight - 1, true},
      {"just below it", 40, kMenuBarHeight, false},
      {"a low screen row that the scaled picture makes a top logical row", 40, 60, false},
      {"back on the strip", 300, 5, true},
      {"the middle", sw / 2, sh / 2, false},
  };
  for (const Step& st : steps) {
    pointer(st.px, st.py);
    for (int i = 0; i < 6; ++i) {
      Run(1);
      bool shown = g_Mncl.handle && Viewable(x.dpy, XOf(g_Mncl.handle));
      // The first frames may still show the step before.
      if (i >= 2) { EXPECT_EQ(shown, st.shown) << st.what << ", frame " << i; }
      // On the screen, the strip's top-left rows are the bar, not the game's
      // picture below it.
      if (i == 5 && st.shown) {
        EXPECT_FALSE(ScreenIs(x.dpy, 0, 0, 40, kMenuBarHeight, kPicture)) << st.what;
      }
    }
  }

  // Back in a window: the client is the game's size again, under the strip.
  EXPECT_EQ(Screen_SetMode(0), 1);
  Run(10);
  PlatRect c;
  ASSERT_TRUE(PlatWin_GetClientRect(rec->handle, &c));
  EXPECT_EQ(c.w, 160);
  EXPECT_EQ(c.h, 120);
  g = GeomOf(x.dpy, XOf(rec->handle));
  EXPECT_EQ(int(g.w), 160);
  EXPECT_EQ(int(g.h), 120 + kMenuBarHeight);
  EXPECT_FALSE(Viewable(x.dpy, XOf(g_Mncl.handle)));
}

// Command 103's flash: the urgency mark goes on and off the number of times
// asked, each state held for the interval, and ends off. Counted from the
// server's property changes, which a busy machine cannot skip.
TEST_F(XvfbGame, FlashCountAndInterval) {
  if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  DisplayLock lock;
  fx::Scene& s = Main();
  s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")}});
  s.Cmd("wait", {{"frames", fx::Int(5)}});
  s.Cmd("window", {{"index", fx::Int(0)}, {"flash", fx::Int(3)}, {"flashinterval", fx::Int(120)}});
  Idle(s);
  ASSERT_EQ(Start(), 0);
  XConn x;
  ASSERT_NE(x.dpy, nullptr);
  WindowRec* rec = g_WindowRecs[0];
  Run(2);
  Window w = XOf(rec->handle);
  XSelectInput(x.dpy, w, PropertyChangeMask);
  XSync(x.dpy, False);
  Atom hints = XInternAtom(x.dpy, "WM_HINTS", False);
  std::vector<Time> changes;
  std::vector<bool> urgent;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (changes.size() < 6 && std::chrono::steady_clock::now() < end) {
    Run(1);
    while (XPending(x.dpy)) {
      XEvent e;
      XNextEvent(x.dpy, &e);
      if (e.type != PropertyNotify || e.xproperty.atom != hints) continue;
      changes.push_back(e.xproperty.time);
      XWMHints* h = XGetWMHints(x.dpy, w);
      urgent.push_back(h && (h->flags & XUrgencyHint));
      if (h) XFree(h);
    }
  }
  PumpFor(500);  // nothing more comes
  while (XPending(x.dpy)) {
    XEvent e;
    XNextEvent(x.dpy, &e);
    if (e.type == PropertyNotify && e.xproperty.atom == hints) changes.push_back(e.xproperty.time);
  }
  ASSERT_EQ(changes.size(), 6u) << "three flashes: on, off, three times";
  XWMHints* h = XGetWMHints(x.dpy, w);
  EXPECT_FALSE(h && (h->flags & XUrgencyHint)) << "ends off";
  if (h) XFree(h);
  // Server times of the changes: a timer cannot run early, so five
  // intervals lie between the first and the last (slack for the clocks).
  EXPECT_GE(long(changes[5] - changes[0]), 5L * 120 - 20);
  EXPECT_TRUE(urgent[0]) << "starts on";
}

}  // namespace
