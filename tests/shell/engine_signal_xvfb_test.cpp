// SIGTERM ends a real engine process running a fixture game on the X server
// (run under xvfb-run) within a few seconds: while the game runs, while the
// start-up's error box is up, while a script error's box is up with the
// frame thread on, and while the close confirmation is up. Nothing the
// engine started stays behind, none of its windows stays on the server, each
// box's line is on stderr (a game that only runs writes nothing there), and
// the next start of the same game runs (its locks were released). Skipped
// without a display.
#include <gtest/gtest.h>

#include <string>

#include "shell/logged_engine_process.h"

namespace {

constexpr char kGameTitle[] = "signal test game";
constexpr char kErrCaption[] = "TAVREN Debug Info.";
constexpr int kEndBoundMs = 20000;

using fx::WaitFor;

class EngineSignalXvfb : public fx::LoggedEngineTest {
 protected:
  void SetUp() override {
    fx::LoggedEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    game.Cfg().width = 160;
    game.Cfg().height = 120;
    game.Cfg().showFirstFrame = 1;
    game.Cfg().title = kGameTitle;
  }

  // The shown window `title` ends with SIGTERM, leaving nothing behind and
  // `line` at the start of stderr (empty: nothing on stderr); then the same
  // game, mended, starts again and runs. The bound on the end tells a hang
  // from a slow end on a loaded machine (a sanitized engine takes seconds
  // there); it is no speed target.
  void EndsOnSignalWhile(const std::string& title, int expectCode, const std::string& line) {
    ASSERT_TRUE(WaitFor([&] { return xsrv::WindowShown(title); }, 15000)) << title << " never shown";
    int code = 0;
    ASSERT_TRUE(Terminate(kEndBoundMs, &code)) << "still running " << kEndBoundMs / 1000
                                               << " s after SIGTERM with " << title;
    EXPECT_EQ(code, expectCode);
    EXPECT_TRUE(WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
    EXPECT_FALSE(xsrv::WindowShown(title)) << title << " stayed on the screen";
    std::string err = Stderr();
    if (line.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_EQ(err.rfind(line, 0), 0u) << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line only: " << err;
    }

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
  StartLogged();
  EndsOnSignalWhile(kGameTitle, 0, "");
}

TEST_F(EngineSignalXvfb, EndsWhileTheStartUpErrorBoxIsUp) {
  Idle(Main());
  Install(/*damaged=*/true);
  StartLogged();
  // The start-up failed with a report, before the main window was made.
  EndsOnSignalWhile(kErrCaption, 1, "tavren: error 104010: TAVREN Debug Info.: [");
}

TEST_F(EngineSignalXvfb, EndsWhileAScriptErrorBoxIsUpWithTheFrameThread) {
  game.Cfg().frameThread = 1;
  fx::Scene& s = Main();
  s.Cmd("wait", {{"frames", fx::Int(10)}});
  s.JumpTo(fx::Text("nowhere").As(fx::kTypeText));  // 108180 from the frame thread
  Idle(s);
  Install();
  StartLogged();
  // The report carried the quit flag: the run ends as a failed one.
  EndsOnSignalWhile(kErrCaption, 1, "tavren: error 108180: TAVREN Debug Info.: ");
}

// The close button asks whether to quit; the box (captioned with the
// game's title, owned by its window) is up when the signal comes.
TEST_F(EngineSignalXvfb, EndsWhileTheCloseConfirmationIsUp) {
  // A title of its own: the window and its box are counted by it.
  static constexpr char kTitle[] = "signal test game closing";
  game.Cfg().title = kTitle;
  Idle(Main());
  Install();
  StartLogged();
  ASSERT_TRUE(WaitFor([] { return fx::WindowsNamed(kTitle).size() == 1; }, 15000));
  fx::AskToClose(fx::WindowsNamed(kTitle)[0]);
  ASSERT_TRUE(WaitFor([] { return fx::WindowsNamed(kTitle).size() == 2; }, 15000))
      << "the close confirmation never came up";
  EndsOnSignalWhile(kTitle, 0, std::string("tavren: ") + kTitle + ": 終了します。よろしいですか？\n");
}

}  // namespace
