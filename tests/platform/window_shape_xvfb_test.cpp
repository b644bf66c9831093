// Window shapes on a real X server (run under xvfb-run), read back over the
// test's own connection: a shape given before the window's first picture
// is on the X window that shows it, also where SDL makes the X window again
// for that picture (its surface through OpenGL, as the environment may ask).
// Skipped without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/display/events.h"
#include "platform/display/present.h"
#include "platform/display/window.h"
#include "platform/display/window_shape.h"
#include "support/xserver.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Last: Xlib's macros would clash with the engine's names.
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

// The bounding shape's rectangles, in the window's coordinates; empty when
// the window has no shape of its own.
std::vector<XRectangle> ShapeOf(Window w) {
  std::vector<XRectangle> out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  Bool bShaped = False, cShaped = False;
  int bx, by, cx, cy;
  unsigned bw, bh, cw, ch;
  if (XShapeQueryExtents(d, w, &bShaped, &bx, &by, &bw, &bh, &cShaped, &cx, &cy, &cw, &ch) && bShaped) {
    int count = 0, order = 0;
    XRectangle* r = XShapeGetRectangles(d, w, ShapeBounding, &count, &order);
    if (r) out.assign(r, r + count);
    if (r) XFree(r);
  }
  XCloseDisplay(d);
  return out;
}

class WindowShapeXvfb : public ::testing::Test {
 protected:
  void TearDown() override {
    if (win) PlatWin_Destroy(win);
    // SDL decides once per start of its video whether surfaces go through
    // OpenGL: the case that asks for it starts and ends the video itself.
    if (std::getenv("SDL_FRAMEBUFFER_ACCELERATION")) {
      unsetenv("SDL_FRAMEBUFFER_ACCELERATION");
      Plat_VideoQuit();
    }
  }
  // A 64 x 48 window, shaped to one rectangle before anything is drawn,
  // then shown with its first picture; the X window it had when shaped.
  Window ShapeThenShow() {
    PlatWindowDesc d;
    d.clientW = 64;
    d.clientH = 48;
    win = PlatWin_Create(d);
    if (!win) return 0;
    const Window first = Window(PlatWin_X11Id(win));
    EXPECT_TRUE(PlatWin_SetShape(win, {PlatShapeRect{8, 4, 20, 10}}));
    PlatWin_Show(win);
    std::vector<uint32_t> px(64 * 48, 0xFF3060C0u);
    PlatPresent_Blit(win, reinterpret_cast<const uint8_t*>(px.data()), 64, 48, 64 * 4, 0, 0, 64, 48);
    PlatPresent_Commit(win);
    for (int i = 0; i < 5; ++i) Plat_PumpEvents();
    return first;
  }
  void ExpectShape() {
    const std::vector<XRectangle> r = ShapeOf(Window(PlatWin_X11Id(win)));
    ASSERT_EQ(r.size(), 1u) << "the shown X window has not the one rectangle of the shape";
    EXPECT_EQ(r[0].x, 8);
    EXPECT_EQ(r[0].y, 4);
    EXPECT_EQ(r[0].width, 20);
    EXPECT_EQ(r[0].height, 10);
  }
  PlatWindow* win = nullptr;
};

TEST_F(WindowShapeXvfb, AShapeBeforeTheFirstPictureIsOnTheShownWindow) {
  if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
  ASSERT_TRUE(xsrv::StartVideo());
  ASSERT_NE(ShapeThenShow(), Window(0));
  ExpectShape();
}

// SDL gives the window a new X window when its surface first goes through
// OpenGL; the shape given before must be on the new one.
TEST_F(WindowShapeXvfb, AShapeBeforeTheFirstPictureSurvivesTheWindowMadeAgain) {
  if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display (run under xvfb-run)";
#if defined(__SANITIZE_ADDRESS__)
  // SDL's OpenGL renderer for the surface keeps two small blocks of Mesa's
  // past the end of the video; the case above checks the same engine code
  // for leaks without it.
  __lsan_disable();
  struct Enable {
    ~Enable() { __lsan_enable(); }
  } enable;
#endif
  Plat_VideoQuit();
  setenv("SDL_FRAMEBUFFER_ACCELERATION", "opengl", 1);
  ASSERT_TRUE(xsrv::StartVideo());
  const Window first = ShapeThenShow();
  ASSERT_NE(first, Window(0));
  if (Window(PlatWin_X11Id(win)) == first) GTEST_SKIP() << "SDL kept its first X window (no OpenGL here)";
  ExpectShape();
}

}  // namespace
