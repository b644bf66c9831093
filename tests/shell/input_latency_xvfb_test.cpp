// Input reaches a game within a frame whatever state the main thread's idle
// turn is in. The engine runs in this process on the X server (under
// xvfb-run) with the real clock and its own message loop, its frames on the
// main thread or on the frame thread; another thread plays the player: it
// waits until the loop has turned quiet (nothing for over a second: the
// pump then skips SDL's reads after a silent wait), or acts right after
// other input, and then presses a key through the X server or takes the
// keyboard focus away from a held key. The
// game's script ends at the first frame whose key counter shows the change;
// the frames counted from the input to that frame are the latency, on the
// engine's own frame counter. Skipped without a display.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/engine_game.h"
#include "platform/display/joystick.h"
#include "platform/display/window_impl.h"
#include "platform/os/wake.h"
#include "shell/xvfb_window.h"
#include "support/xserver.h"

// After the engine's headers: Xlib's macros (None, Bool) would break them.
#include <SDL.h>
#include <SDL_syswm.h>

#include "support/x_keys.h"

using namespace e2e;

namespace {

constexpr char kTitle[] = "input latency game";
constexpr uint16_t kVarFrame = 109;  // the frame counter
constexpr uint16_t kVarKeys = 144;   // hold counter by key number
constexpr uint16_t kVarHeld = 1000;
constexpr uint16_t kVarCount = 1001;
constexpr uint16_t kVarSeen = 1002;
constexpr int kKeyEnter = 13;
// Bounds that tell lost input from a slow machine; no speed targets.
constexpr int kBoundMs = 15000;
// Past the second after which the idle turn counts as quiet.
constexpr uint32_t kQuietMs = 1100;

// An input that arrives during frame n (or during its pause) is read by the
// drain after it and seen by frame n + 1; arriving just after a silent
// wait, the pump right behind that wait may leave it for the next turn:
// frame n + 2. Later than that the player waited more than a frame.
constexpr uint64_t kWithinAFrame = 2;

enum class Ends { OnPress, OnReleaseAfterPress };

class InputLatencyXvfb : public EngineGame, public ::testing::WithParamInterface<uint8_t> {
 protected:
  void SetUp() override {
    EngineGame::SetUp();
    if (!xsrv::HaveDisplay()) GTEST_SKIP() << "no X display";
    lock_ = std::make_unique<xvfbwin::DisplayLock>();
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    // The gate and the waits run on the real clock; so do the frames here.
    Clock_SetManual(false);
    player_ = XOpenDisplay(nullptr);
    ASSERT_NE(player_, nullptr);
  }
  void TearDown() override {
    if (player_) {
      if (other_) XDestroyWindow(player_, other_);
      XCloseDisplay(player_);
    }
    EngineGame::TearDown();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
  }

  // A still picture; the script notes the frame (the engine's frame
  // counter) of each of `count` presses of `key` it sees (or, for a
  // release, of the first frame up after the key was seen down) and ends
  // the game after the last.
  void WriteGame(int key, Ends ends, int count = 1, bool pads = false) {
    game.Cfg().frameThread = GetParam();
    game.Cfg().title = kTitle;
    game.IntVar(kVarFrame);
    game.IntVar(kVarKeys, {1024});
    game.IntVar(kVarHeld);
    game.IntVar(kVarCount);
    game.IntVar(kVarSeen, {8});
    fx::Scene& s = Main();
    s.Cmd("cg", {{"path", fx::Text("bg")}, {"num", fx::Int(0)}, {"file", fx::Text("cg\\bg.png")}});
    // The game reads pads (the engine reads them by itself only when one
    // was plugged in at its start).
    if (pads) s.Cmd("inputopt", {{"joystick", fx::Int(1)}});
    s.Label("idle");
    s.Cmd("wait", {{"frames", fx::Int(1)}});
    fx::Expr counter = fx::Elem(kVarKeys, {fx::Int(key)});
    fx::Expr seen = ends == Ends::OnPress
                        ? fx::Bin(counter, fx::Int(1), '=')
                        : fx::Bin(fx::Bin(fx::Var(kVarHeld), fx::Int(1), '='), fx::Bin(counter, fx::Int(-1), '='), '&');
    if (ends == Ends::OnReleaseAfterPress)
      s.If(fx::Bin(counter, fx::Int(0), '>')).Let(fx::Var(kVarHeld), fx::Int(1)).EndIf();
    s.If(seen)
        .Let(fx::Elem(kVarSeen, {fx::Var(kVarCount)}), fx::Var(kVarFrame))
        .Let(fx::Var(kVarCount), fx::Int(1), fx::kOpAdd)
        .EndIf();
    s.If(fx::Bin(fx::Var(kVarCount), fx::Int(count), '=')).Cmd("end").EndIf();
    s.Jump("idle");
    extra["cg\\bg.png"] = imgfix::WritePng(imgfix::Pattern(160, 120, false));
  }

  // Starts the game and runs its message loop on this thread while `player`
  // acts on another; `player` notes the frame counter at each input (in
  // inputs_) and returns false when it could not get there. The game must
  // end by itself: a loop still running long after the inputs is ended and
  // counts as lost input.
  void Play(const std::function<bool()>& player) {
    ASSERT_EQ(Start(), 0);
    engine_ = EngineWindow();
    ASSERT_NE(engine_, 0u);
    std::atomic<bool> loopEnded{false};
    bool acted = false;
    std::thread acting([&] {
      acted = player();
      auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
      while (!loopEnded && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (loopEnded) return;
      lost_ = true;
      g_RunFlags.quitRequested = 1;
      g_RunFlags.shutdownRequested = 1;
      Plat_WakeMain();
    });
    Main_MessageLoop();
    loopEnded = true;
    acting.join();
    ASSERT_TRUE(acted) << "the player could not make the input";
    EXPECT_FALSE(lost_) << "the game never saw every input";
  }

  // Each input seen by a frame at most `frames` after the one it arrived in.
  void ExpectSeenWithin(uint64_t frames) {
    for (size_t i = 0; i < inputs_.size(); ++i) {
      int64_t seen = Var_GetIntElement(kVarSeen, int64_t(i));
      EXPECT_LE(seen - int64_t(inputs_[i]), int64_t(frames))
          << "input " << i << " at frame " << inputs_[i] << ", seen at frame " << seen;
      EXPECT_GE(seen, int64_t(inputs_[i])) << "input " << i;
    }
  }

  // On the player's thread: the input made now, at the current frame.
  void Note() { inputs_.push_back(g_FrameDriver.frameCounter.load()); }

  // The main window's X window.
  Window EngineWindow() {
    WindowRec* main = g_WindowRecs[0];
    if (!main || !main->handle) return 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(main->handle->sdl, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
    return info.info.x11.window;
  }

  // On the player's thread: the engine's window shown and given the
  // keyboard focus.
  bool Focused() {
    if (!fx::WaitFor(
            [&] {
              XWindowAttributes a{};
              return XGetWindowAttributes(player_, engine_, &a) && a.map_state == IsViewable;
            },
            kBoundMs))
      return false;
    XSetInputFocus(player_, engine_, RevertToParent, CurrentTime);
    XSync(player_, False);
    return true;
  }

  // On the player's thread: nothing has reached the loop for over a second.
  static bool Quiet() { return fx::WaitFor([] { return Plat_MsSinceEvents() >= kQuietMs; }, kBoundMs); }

  void Key(int type) {
    xsrv::SendKeyEvent(player_, engine_, type, XK_Return);
    XSync(player_, False);
  }

  // A plain window of the player's own, which takes the keyboard focus.
  void FocusElsewhere() {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    other_ = XCreateWindow(player_, DefaultRootWindow(player_), 0, 0, 40, 40, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect, &a);
    XMapRaised(player_, other_);
    XSync(player_, False);
    fx::WaitFor(
        [&] {
          XWindowAttributes wa{};
          return XGetWindowAttributes(player_, other_, &wa) && wa.map_state == IsViewable;
        },
        kBoundMs);
    XSetInputFocus(player_, other_, RevertToParent, CurrentTime);
    XSync(player_, False);
  }

  std::unique_ptr<xvfbwin::DisplayLock> lock_;
  Display* player_ = nullptr;
  Window engine_ = 0, other_ = 0;
  std::vector<uint64_t> inputs_;
  std::atomic<bool> lost_{false};
  SDL_Joystick* pad_ = nullptr;
};

// A key pressed while the loop is quiet: the X connection wakes the wait
// (with the frames on the main thread most likely the frame's pause, which
// the key ends for the drain behind it) and the next frames see it.
TEST_P(InputLatencyXvfb, AKeyWhileQuietIsSeenWithinAFrame) {
  WriteGame(kKeyEnter, Ends::OnPress);
  Play([&] {
    if (!Focused() || !Quiet()) return false;
    Key(KeyPress);
    Note();
    return true;
  });
  ExpectSeenWithin(kWithinAFrame);
}

// A key is held, and while the loop is still busy with it the keyboard
// focus goes to another window: the held key must read as released within
// a few frames (SDL may hand a focus loss on only in a later pump, up to a
// fifth of a second after its X event), not when the gate's half-second
// full pump comes.
TEST_P(InputLatencyXvfb, AFocusLossRightAfterAKeyReleasesItInTime) {
  WriteGame(kKeyEnter, Ends::OnReleaseAfterPress);
  Play([&] {
    if (!Focused() || !Quiet()) return false;
    Key(KeyPress);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // seen down by now
    FocusElsewhere();
    Note();
    return true;
  });
  // A fifth of a second at 60 frames a second, and the frame that takes it.
  ExpectSeenWithin(12 + kWithinAFrame);
}

// A pad button pressed while the loop is quiet. A pad makes no X event: its
// state reaches the engine only through SDL's pump, so the quiet turn must
// not leave the pump a quarter of a second away while a pad is open.
TEST_P(InputLatencyXvfb, APadButtonWhileQuietIsSeenWithinAFrame) {
  constexpr int kPadButton1 = 384 + 4;  // joystick 0, button 1
  WriteGame(kPadButton1, Ends::OnPress, 1, true);
  Play([&] {
    if (!Focused()) return false;
    // The test's pad, plugged in while the game runs: the engine's pump
    // opens it.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    if (index < 0) return false;
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    if (!pad) return false;
    pad_ = pad;
    bool opened = fx::WaitFor([] { return PlatJoy_AnyDeviceOpen(); }, kBoundMs);
    bool pressed = opened && Quiet();
    if (pressed) {
      // Past a few quiet turns, so that the press does not land on the pump
      // that follows the turn going quiet.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      SDL_JoystickSetVirtualButton(pad, 0, SDL_PRESSED);
      Note();
    }
    return pressed;
  });
  // SDL's video, and with it the virtual pad, outlives the case.
  if (pad_ && SDL_WasInit(SDL_INIT_JOYSTICK)) {
    SDL_JoystickID id = SDL_JoystickInstanceID(pad_);
    SDL_JoystickClose(pad_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  ExpectSeenWithin(kWithinAFrame);
}

std::string ModeName(const ::testing::TestParamInfo<uint8_t>& info) {
  return info.param ? "FrameThread" : "MainThread";
}
INSTANTIATE_TEST_SUITE_P(Modes, InputLatencyXvfb, ::testing::Values(uint8_t(0), uint8_t(1)), ModeName);

}  // namespace

#undef Bool
#undef Status
#undef None
