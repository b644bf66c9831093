// SIGTERM ends a real engine process running a fixture game on the X server
// (run under xvfb-run) within a few seconds: while the game runs, while the
// start-up's error box is up, and while a script error's box is up with the
// frame thread on. Nothing the engine started stays behind, and the next
// start of the same game runs (its locks were released). Skipped without a
// display.
#include <gtest/gtest.h>

#include <string>

#include "shell/engine_process.h"

namespace {

constexpr char kGameTitle[] = "signal test game";
constexpr char kErrCaption[] = "TAVREN Debug Info.";
constexpr int kEndBoundMs = 20000;

using fx::WaitFor;

class EngineSignalXvfb : public fx::EngineProcessTest {
 protected:
  void SetUp() override {
    fx::EngineProcessTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    game.Cfg().width = 160;
    game.Cfg().height = 120;
    game.Cfg().showFirstFrame = 1;
    game.Cfg().title = kGameTitle;
  }

  // The shown window `title` ends with SIGTERM, leaving nothing behind;
  // then the same game, mended, starts again and runs. The bound on the end
  // tells a hang from a slow end on a loaded machine (a sanitized engine
  // takes seconds there); it is no speed target.
  void EndsOnSignalWhile(const std::string& title, int expectCode) {
    ASSERT_TRUE(WaitFor([&] { return xsrv::WindowShown(title); }, 15000)) << title << " never shown";
    int code = 0;
    ASSERT_TRUE(Terminate(kEndBoundMs, &code)) << "still running " << kEndBoundMs / 1000
                                               << " s after SIGTERM with " << title;
    EXPECT_EQ(code, expectCode);
    EXPECT_TRUE(WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";

    game = fx::Game();
    fx::Scene& s = Main();
    Idle(s);
    game.Cfg().width = 160;
    game.Cfg().height = 120;
    game.Cfg().showFirstFrame = 1;
    game.Cfg().title = std::string(kGameTitle) + " again";
    Install();
    Start();
    EXPECT_TRUE(WaitFor([&] { return xsrv::WindowShown(std::string(kGameTitle) + " again"); }, 15000))
        << "the next start did not run";
    ASSERT_TRUE(Terminate(kEndBoundMs, &code));
    EXPECT_EQ(code, 0);
  }
};

TEST_F(EngineSignalXvfb, EndsARunningGame) {
  Idle(Main());
  Install();
  Start();
  EndsOnSignalWhile(kGameTitle, 0);
}

TEST_F(EngineSignalXvfb, EndsWhileTheStartUpErrorBoxIsUp) {
  Idle(Main());
  Install(/*damaged=*/true);
  Start();
  EndsOnSignalWhile(kErrCaption, 1);  // the start-up failed with a report
}

TEST_F(EngineSignalXvfb, EndsWhileAScriptErrorBoxIsUpWithTheFrameThread) {
  game.Cfg().frameThread = 1;
  fx::Scene& s = Main();
  s.Cmd("wait", {{"frames", fx::Int(10)}});
  s.JumpTo(fx::Text("nowhere").As(fx::kTypeText));  // 108180 from the frame thread
  Idle(s);
  Install();
  Start();
  EndsOnSignalWhile(kErrCaption, 0);
}

}  // namespace
