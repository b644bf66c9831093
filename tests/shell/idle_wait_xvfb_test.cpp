// A real engine process idling on the X server (under xvfb-run), its frames
// on the main thread and on the frame thread: between frames the message
// loop sleeps on its event sources, and what arrives there still reaches
// it. A second copy's front request raises the window over another one,
// and a key press sent to the window after a quiet spell reaches the
// script, which ends the game. Skipped without a display.
#include <chrono>
#include <string>
#include <thread>

#include "shell/engine_process.h"
#include "support/image_writer.h"
#include "support/x_keys.h"

namespace {

constexpr char kTitle[] = "idle wait game";
constexpr int kShowBoundMs = 15000;
// Bounds that tell a lost request from a slow one on a loaded machine; no
// speed targets.
constexpr int kBoundMs = 20000;
constexpr int kKeyEnter = 13;
// Past the second after which an idle loop pauses longer between turns.
constexpr int kQuietMs = 1500;
constexpr uint16_t kVarKeys = 144;  // hold counter by key number (1 in the first frame down)

// The position of `w` among the root's children, bottom first; -1 when it
// is not one of them.
int StackPosition(Display* d, Window w) {
  Window root, parent, *kids = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &kids, &n)) return -1;
  int at = -1;
  for (unsigned i = 0; i < n; ++i)
    if (kids[i] == w) at = int(i);
  if (kids) XFree(kids);
  return at;
}

// The root's child that holds the window named `title` (itself without a
// window manager).
Window TopLevelNamed(Display* d, const std::string& title) {
  Window w = xsrv::FindWindowNamed(d, DefaultRootWindow(d), title);
  for (;;) {
    Window root, parent, *kids = nullptr;
    unsigned n = 0;
    if (!w || !XQueryTree(d, w, &root, &parent, &kids, &n)) return 0;
    if (kids) XFree(kids);
    if (parent == root) return w;
    w = parent;
  }
}

bool Viewable(Display* d, Window w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Presses `keysym` on `w` and leaves it down, so that the frame after the
// press sees it held.
void PressAndHold(Display* d, Window w, KeySym keysym) {
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  xsrv::SendKeyEvent(d, w, KeyPress, keysym);
  XSync(d, False);
}

class IdleWaitXvfb : public fx::EngineProcessTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  void SetUp() override {
    fx::EngineProcessTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
    fx::EngineProcessTest::TearDown();
  }

  // A still picture, and a script that ends the game once Enter is down.
  void WriteGame(uint32_t frameThread) {
    game.Cfg().width = 160;
    game.Cfg().height = 120;
    game.Cfg().showFirstFrame = 1;
    game.Cfg().title = kTitle;
    game.Cfg().frameThread = frameThread;
    game.IntVar(kVarKeys, {1024});
    fx::Scene& s = Main();
    s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")}});
    s.Label("idle");
    s.Cmd("wait", {{"frames", fx::Int(1)}});
    s.If(fx::Bin(fx::Elem(kVarKeys, {fx::Int(kKeyEnter)}), fx::Int(1), '=')).Cmd("end").EndIf();
    s.Jump("idle");
    fx::Files files = game.Build();
    files["cg\\bg.png"] = imgfix::WritePng(imgfix::Pattern(160, 120, false));
    dir_.Write("data.qpf", fx::PackImage(files));
  }

  // A plain window over the whole screen, above everything there now.
  Window Cover() {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    Window w = XCreateWindow(display_, DefaultRootWindow(display_), 0, 0, 1280, 1024, 0, CopyFromParent,
                             InputOutput, CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(display_, w);
    XSync(display_, False);
    return w;
  }

  // A second copy of the engine in the same folder: it asks the running
  // one to the front and ends with 0.
  int RunSecondCopy() {
    pid_t second = fx::SpawnWithEnv({exe_}, {"SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                             "DBUS_SESSION_BUS_ADDRESS=disabled:",
                                             "XDG_DATA_HOME=" + dir_.path() + "/xdg",
                                             "XDG_CONFIG_HOME=" + dir_.path() + "/xdg"});
    if (second <= 0) return -1;
    int status = 0;
    if (!fx::WaitFor([&] { return waitpid(second, &status, WNOHANG) == second; }, kBoundMs)) {
      kill(second, SIGKILL);
      waitpid(second, nullptr, 0);
      return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Display* display_ = nullptr;
};

TEST_P(IdleWaitXvfb, FrontRequestAndKeyReachTheIdleEngine) {
  WriteGame(GetParam());
  Start();
  ASSERT_TRUE(fx::WaitFor([] { return xsrv::WindowShown(kTitle); }, kShowBoundMs)) << "never shown";
  Window engine = TopLevelNamed(display_, kTitle);
  ASSERT_NE(engine, 0u);
  ASSERT_TRUE(fx::WaitFor([&] { return Viewable(display_, engine); }, kShowBoundMs)) << "never mapped";
  Window cover = Cover();
  ASSERT_LT(StackPosition(display_, engine), StackPosition(display_, cover));

  // The engine idles; the second copy's request wakes it.
  EXPECT_EQ(RunSecondCopy(), 0);
  EXPECT_TRUE(fx::WaitFor([&] { return StackPosition(display_, engine) > StackPosition(display_, cover); },
                          kBoundMs))
      << "the front request was not served";

  // An X event wakes it too, after a quiet spell long enough for the loop's
  // idle turns (the longer pause between turns, the pump that skips SDL's
  // reads): the script sees Enter held and ends the game.
  XUnmapWindow(display_, cover);
  XSync(display_, False);
  std::this_thread::sleep_for(std::chrono::milliseconds(kQuietMs));
  PressAndHold(display_, engine, XK_Return);
  int code = -1;
  EXPECT_TRUE(Ended(kBoundMs, &code)) << "the key press did not reach the script";
  EXPECT_EQ(code, 0);
}

std::string ModeName(const ::testing::TestParamInfo<uint32_t>& info) {
  return info.param ? "FrameThread" : "MainThread";
}
INSTANTIATE_TEST_SUITE_P(Modes, IdleWaitXvfb, ::testing::Values(0u, 1u), ModeName);

}  // namespace
