// A real engine process on the X server (run under xvfb-run) that cannot
// draw its own boxes: fontconfig lists no font folder. A box then answers
// at once with its default and its text is on stderr; the engine borrows no
// other program's box, so nothing of it outlives the engine and nothing
// waits where a quit signal cannot reach. Both cases end by themselves (the
// box's answer ends the start-up); the guard only tells a hang. Skipped
// without a display.
#include <gtest/gtest.h>

#include <string>

#include "base/engine_state.h"
#include "shell/logged_engine_process.h"

namespace {

constexpr char kTitle[] = "undrawable box game";
// Tells a hang from a slow start or end on a loaded machine (a sanitized
// engine takes seconds there); no speed target.
constexpr int kEndBoundMs = 20000;

class UndrawableBoxXvfb : public fx::LoggedEngineTest {
 protected:
  void SetUp() override {
    fx::LoggedEngineTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    game.Cfg().width = 160;
    game.Cfg().height = 120;
    game.Cfg().showFirstFrame = 1;
    game.Cfg().title = kTitle;
    dir_.Write("nofonts.conf",
               "<fontconfig><cachedir>" + dir_.path() + "/fc</cachedir></fontconfig>\n");
  }

  // Runs the installed game without fonts and with `audio`; it must end by
  // itself, leave no process and no window (of the game or of the box
  // `caption`), and have written `line` to stderr.
  void EndsByItselfWithTheLine(const std::string& audio, const std::string& caption,
                               const std::string& line, ExitStatus status) {
    StartLogged(audio, {"FONTCONFIG_FILE=" + dir_.path() + "/nofonts.conf"});
    int code = 0;
    ASSERT_TRUE(Ended(kEndBoundMs, &code))
        << "still running " << kEndBoundMs / 1000 << " s after its start: " << Stderr();
    EXPECT_NE(code, -1) << "the engine died of a signal instead of ending";
    EXPECT_EQ(code, int(status)) << "a failed start ended with another status";
    EXPECT_TRUE(fx::WaitFor(NothingLeft, 1000)) << "a process of the engine stayed behind";
    EXPECT_FALSE(xsrv::WindowShown(caption)) << "the box stayed on the screen";
    EXPECT_FALSE(xsrv::WindowShown(kTitle)) << "the game's window stayed on the screen";
    std::string err = Stderr();
    EXPECT_NE(err.find(line), std::string::npos) << err;
  }
};

// Sound is required and no sound driver exists: the sound box comes after
// the main window is made, answers at once and the start fails.
TEST_F(UndrawableBoxXvfb, SoundRequiredWithoutADriver) {
  game.Cfg().soundMode = 2;
  Idle(Main());
  Install();
  EndsByItselfWithTheLine(
      "nonexistent", "サウンド初期化エラー",
      "tavren: サウンド初期化エラー: 利用可能なサウンドドライバが存在しませんでした。"
      "起動にはサウンド機能が正常に動作している必要があります。\n",
      ExitStatus::StartFailed);
}

// A damaged pack: the error dialog of the start-up, before any window of
// the engine exists, with its number on the line.
TEST_F(UndrawableBoxXvfb, DamagedPackBeforeTheMainWindow) {
  Idle(Main());
  Install(/*damaged=*/true);
  EndsByItselfWithTheLine("dummy", "TAVREN Debug Info.", "tavren: error 104", ExitStatus::Error);
}

}  // namespace
