// A window whose picture goes away, read through the X server (run under
// xvfb-run): once the script hides the main window's root layer, or deletes
// it, the window is painted black and the last picture is gone; the same
// for the present path alone, which keeps its own record of having shown a
// picture. Skipped without a display.
#include <gtest/gtest.h>

#include <string>

#include "e2e/engine_game.h"
#include "platform/display/present.h"
#include "platform/display/window.h"
#include "platform/display/window_shape.h"
#include "shell/frame/frame.h"
#include "support/pixel_root.h"
#include "support/xserver.h"
#include "xvfb_window.h"

// Last: Xlib's macros would clash with the engine's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace xvfbwin;

// The picture: one orange (0xRRGGBB).
constexpr unsigned long kPicture = 0xF08020;

struct XConn {
  XConn() : dpy(XOpenDisplay(nullptr)) {}
  ~XConn() {
    if (dpy) XCloseDisplay(dpy);
  }
  Display* dpy;
};

// The colours at a few points of the window's client area, as the server
// has them; empty when the window cannot be read.
std::string Colours(Display* d, WindowRec* rec) {
  if (!rec || !rec->handle) return {};
  Window w = Window(PlatWin_X11Id(rec->handle));
  XWindowAttributes a;
  if (!w || !XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return {};
  XImage* img = XGetImage(d, w, 0, 0, 160, 120, AllPlanes, ZPixmap);
  if (!img) return {};
  std::string out;
  const int points[][2] = {{0, 0}, {80, 60}, {159, 119}};
  for (const auto& p : points) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06lx ", XGetPixel(img, p[0], p[1]) & 0xFFFFFF);
    out += buf;
  }
  XDestroyImage(img);
  return out;
}

std::string All(unsigned long rgb) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%06lx ", rgb);
  return std::string(buf) + buf + buf;
}

struct Case {
  const char* what;
  bool deleteRoot;  // else the root is hidden
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class EmptiedWindow : public e2e::EngineGame, public testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    EngineGame::SetUp();
    if (xsrv::HaveDisplay()) setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    extra["cg\\bg.png"] = imgfix::WritePng(imgfix::Solid(160, 120, e2e::Px(0x20, 0x80, 0xF0)));
  }
};

TEST_P(EmptiedWindow, IsPaintedBlackAndTheLastPictureIsGone) {
  if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  const Case c = GetParam();
  DisplayLock lock;
  fx::Scene& s = Main();
  s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")}});
  // Shown until the test has seen the picture (variable 1000 set).
  game.IntVar(1000);
  s.Label("shown");
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.If(fx::Bin(fx::Var(1000), fx::Int(0), '='));
  s.Jump("shown");
  s.EndIf();
  if (c.deleteRoot) s.Cmd("cgdel", {{"path", fx::Text(":W0/")}});
  else s.Cmd("cg", {{"path", fx::Text(":W0/")}, {"show", fx::Int(0)}});
  Idle(s);
  ASSERT_EQ(Start(), 0);
  XConn x;
  ASSERT_NE(x.dpy, nullptr);
  WindowRec* rec = g_WindowRecs[0];
  ASSERT_NE(rec, nullptr);
  // One frame, and the events of the X server taken.
  auto turn = [&] {
    Frames(1);
    PumpFor(20);
  };
  std::string seen;
  for (int i = 0; i < 200 && seen != All(kPicture); ++i) {
    turn();
    seen = Colours(x.dpy, rec);
  }
  ASSERT_EQ(seen, All(kPicture)) << "the picture never showed";
  const uint64_t before = g_FrameDriver.frameCounter.load();
  ASSERT_EQ(Var_SetIntElement(1000, 0, 1), 0);
  for (int i = 0; i < 200 && (seen != All(0) || g_FrameDriver.frameCounter.load() < before + 3); ++i) {
    turn();
    seen = Colours(x.dpy, rec);
  }
  EXPECT_EQ(seen, All(0)) << "the last picture stayed";
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, EmptiedWindow,
                         testing::Values(Case{"hidden", false}, Case{"deleted", true}),
                         [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.what); });

// The present path by itself, without the compositor's frame (which also
// marks a window presented): a picture shown, then its root hidden, then
// shown again.
TEST(EmptiedWindowPresentPath, TheWindowGoesBlackWhenItsRootIsHiddenAndShowsTheRootAgain) {
  if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  DisplayLock lock;
  WindowRec* rec = RealWindow(160, 120);
  ASSERT_NE(rec, nullptr);
  PlatWin_Show(rec->handle);
  XConn x;
  ASSERT_NE(x.dpy, nullptr);
  PixelRoot root(160, 120, [](uint32_t, uint32_t, uint8_t* p) {
    p[0] = 0x20, p[1] = 0x80, p[2] = 0xF0, p[3] = 255;
  });
  rec->layerSet = &root.node;
  // Presents until the server shows what was presented (the window may map
  // a little after it is shown).
  auto presentUntil = [&](const std::string& want) {
    std::string seen;
    for (int i = 0; i < 200 && seen != want; ++i) {
      Present_Window(rec);
      PumpFor(10);
      seen = Colours(x.dpy, rec);
      if (seen != want && !root.img.visible) {
        // A hidden root is painted black only once: the canvas is committed
        // again for a window that mapped after that, never repainted.
        PlatPresent_Commit(rec->handle);
      }
      root.img.subtreeDirty = 1;
    }
    return seen;
  };
  ASSERT_EQ(presentUntil(All(kPicture)), All(kPicture)) << "the picture never showed";
  EXPECT_EQ(rec->presented, 1);
  root.img.visible = 0;
  EXPECT_EQ(presentUntil(All(0)), All(0)) << "the last picture stayed";
  EXPECT_EQ(rec->presented, 0);
  root.img.visible = 1;
  EXPECT_EQ(presentUntil(All(kPicture)), All(kPicture)) << "the root shown again did not show";
  rec->layerSet = nullptr;
}

}  // namespace
