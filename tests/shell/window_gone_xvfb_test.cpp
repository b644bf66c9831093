// Another program destroys a window of a real engine process on the X
// server (run under xvfb-run), as a window manager's kill or a tool closing
// windows does (XDestroyWindow from its own connection). The main window's
// loss ends the engine by itself, a normal end; a sub window's is reported
// once and the game goes on without it. Neither floods the terminal with
// the errors of requests on a window that is gone. Skipped without a
// display.
#include <fcntl.h>
#include <spawn.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "shell/engine_process.h"
#include "support/x_keys.h"

namespace {

// Each case's own titles: the cases may run side by side on one X server.
constexpr char kTitle[] = "window gone game";
constexpr char kSubCaseTitle[] = "window gone game with a sub window";
constexpr char kSubTitle[] = "window gone sub";
constexpr char kSubReport[] = "window 1 was destroyed by another program";
constexpr int kShowBoundMs = 15000;
// Tells a hang from a slow end on a loaded machine; no speed target.
constexpr int kEndBoundMs = 20000;

using fx::WaitFor;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class WindowGoneXvfb : public fx::EngineProcessTest {
 protected:
  void SetUp() override {
    fx::EngineProcessTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    err_ = dir_.path() + "/err.txt";
  }

  void Configure(uint8_t frameThread, const char* title) {
    game = fx::Game();
    game.Cfg().width = 160;
    game.Cfg().height = 120;
    game.Cfg().showFirstFrame = 1;
    game.Cfg().title = title;
    game.Cfg().frameThread = frameThread;
  }

  // Starts the installed game with its stderr in err_.
  void StartLogged() {
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    Start("dummy", {}, &fa);
    posix_spawn_file_actions_destroy(&fa);
  }

  std::string Stderr() const {
    std::ifstream in(err_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Destroys the window named `title` from a connection of this process;
  // false when there is no such window.
  static bool DestroyNamed(const std::string& title) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // The engine's windows may change while the tree is walked.
    XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    Window w = xsrv::FindWindowNamed(d, DefaultRootWindow(d), title);
    if (w) XDestroyWindow(d, w);
    XSync(d, False);
    XSetErrorHandler(previous);
    XCloseDisplay(d);
    return w != 0;
  }

  std::string err_;
};

TEST_F(WindowGoneXvfb, TheMainWindowsLossEndsTheEngineNormally) {
  for (uint8_t frameThread : {0, 1}) {
    SCOPED_TRACE(frameThread ? "frame thread" : "frames on the main thread");
    Configure(frameThread, kTitle);
    Idle(Main());
    Install();
    StartLogged();
    ASSERT_TRUE(WaitFor([] { return xsrv::WindowShown(kTitle); }, kShowBoundMs)) << "never shown";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a few frames run
    ASSERT_TRUE(DestroyNamed(kTitle));
    int code = -2;
    ASSERT_TRUE(Ended(kEndBoundMs, &code))
        << "still running " << kEndBoundMs / 1000 << " s after its window was destroyed\n"
        << Stderr().substr(0, 2000);
    EXPECT_EQ(code, 0) << Stderr();
    EXPECT_TRUE(WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
    EXPECT_EQ(Count(Stderr(), "X error"), 0u) << Stderr().substr(0, 2000);
  }
}

TEST_F(WindowGoneXvfb, ASubWindowsLossIsReportedOnceAndTheGameGoesOn) {
  Configure(0, kSubCaseTitle);
  fx::Scene& s = Main();
  s.Cmd("window", {{"index", fx::Int(1)}, {"title", fx::Text(kSubTitle)}});
  Idle(s);
  Install();
  StartLogged();
  ASSERT_TRUE(WaitFor([] { return xsrv::WindowShown(kSubTitle); }, kShowBoundMs)) << "never shown";
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(DestroyNamed(kSubTitle));
  EXPECT_TRUE(WaitFor([&] { return Count(Stderr(), kSubReport) > 0; }, kEndBoundMs))
      << "no report of the lost window\n" << Stderr().substr(0, 2000);
  // A while of frames without the window: the game runs on, quietly.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  int code = -2;
  ASSERT_FALSE(Ended(0, &code)) << "ended with " << code << "\n" << Stderr().substr(0, 2000);
  EXPECT_TRUE(xsrv::WindowShown(kSubCaseTitle));
  std::string err = Stderr();
  EXPECT_EQ(Count(err, kSubReport), 1u) << err.substr(0, 2000);
  EXPECT_EQ(Count(err, "X error"), 0u) << err.substr(0, 2000);
  ASSERT_TRUE(Terminate(kEndBoundMs, &code)) << "still running after SIGTERM";
  EXPECT_EQ(code, 0) << Stderr();
  EXPECT_TRUE(WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
}

}  // namespace
