// The Flash host's command state machine against a recording back end, and
// the product's back end, which has no control.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "media_fixture.h"
#include "platform/os/fs.h"
#include "support/err_capture.h"

using namespace mediatest;

namespace {

// What the recording back end saw and what it answers.
struct FakeFlash {
  // windows counts each window made and windowsAlive drops on each destroy, so windowsAlive is 0
  // once every window made is gone; controls counts only successful controls and releases counts
  // each release.
  int windows = 0, windowsAlive = 0, controls = 0, releases = 0, hostLoads = 0;
  int32_t lastRect[4] = {};
  std::u16string lastPath;
  // A test sets these before Run to make loadHost, createControl or createWindow fail.
  bool hostMissing = false, controlFails = false, windowFails = false;
  bool playing = true;
  std::u16string tavrex;
  bool hasTavrex = false;
};
// The back end's lambdas capture nothing and reach the fixture's FakeFlash through this pointer,
// which SetUp sets and TearDown clears.
FakeFlash* g_Fake = nullptr;
// Its address is the handle each successful createControl returns, so releaseControl can check
// that the host hands back the same handle.
int s_ControlToken;

FlashBackend RecordingBackend() {
  FlashBackend b;
  // A failing window returns before the rectangle is copied or anything is counted; a made
  // window's handle is the FakeFlash itself, which is never null.
  b.createWindow = [](PlatWindow*, const int32_t r[4]) -> void* {
    if (g_Fake->windowFails) return nullptr;
    std::copy(r, r + 4, g_Fake->lastRect);
    ++g_Fake->windows, ++g_Fake->windowsAlive;
    return g_Fake;
  };
  b.destroyWindow = [](void*) { --g_Fake->windowsAlive; };
  b.loadHost = [] {
    ++g_Fake->hostLoads;
    return !g_Fake->hostMissing;
  };
  // The path is recorded before the failure check, so a test also sees what a failed open asked
  // for; a made control reports 120 frames.
  b.createControl = [](void*, const std::u16string& path, int32_t* frames) -> void* {
    g_Fake->lastPath = path;
    if (g_Fake->controlFails) return nullptr;
    ++g_Fake->controls;
    *frames = 120;
    return &s_ControlToken;
  };
  b.releaseControl = [](void* c) {
    EXPECT_EQ(c, &s_ControlToken);
    ++g_Fake->releases;
  };
  b.isPlaying = [](void*) { return g_Fake->playing; };
  b.currentFrame = [](void*) { return int32_t(42); };
  // Only the name "tavrex" is answered, and only when hasTavrex; any other case returns false with
  // v untouched.
  b.getVariable = [](void*, const std::u16string& name, std::u16string* v) {
    if (name != u"tavrex" || !g_Fake->hasTavrex) return false;
    *v = g_Fake->tavrex;
    return true;
  };
  return b;
}

// An 800x600 logical screen shown at 400x300, half scale, inside a letter box whose corner is at
// 10, 20.
void Window0(MediaWindowInfo* w) {
  w->logicalW = 800, w->logicalH = 600;
  w->shownW = 400, w->shownH = 300;
  w->boxX = 10, w->boxY = 20;
}

class FlashHost : public MediaGame {
 protected:
  void SetUp() override {
    MediaGame::SetUp();
    g_Fake = &fake;
    // The back end and window hook are in place before Run loads the game, so every flash command
    // reaches the recorder.
    g_FlashBackend = RecordingBackend();
    g_MediaHooks.mediaWindowHook = Window0;
    old = std::filesystem::current_path();
    // The folder name carries the process id, so parallel test processes each get their own
    // folder.
    dir = std::filesystem::path(::testing::TempDir()) / ("flash-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "movie");
    // The file is written in lower case, while the first test opens "Movie/Intro.swf" and expects
    // the lower-case path.
    std::ofstream(dir / "movie" / "intro.swf") << "FWS";
    std::filesystem::current_path(dir);
    // The engine's folder listings may still be those of a folder an
    // earlier case made current; they start again at the next game folder.
    Fs_ForgetListings();
    savedExeDir = g_Process.exeDir;
    // With exeDir fixed, the control's path is predictable: "\\game\\" followed by the movie's
    // path with backslashes, as the first test checks.
    g_Process.exeDir = "\\game\\";
  }
  void TearDown() override {
    // The old folder is current again and the listings forgotten before the test folder is
    // removed.
    std::filesystem::current_path(old);
    Fs_ForgetListings();
    std::filesystem::remove_all(dir);
    g_Process.exeDir = savedExeDir;
    g_MediaHooks.mediaWindowHook = nullptr;
    MediaGame::TearDown();
    // Cleared only after MediaGame::TearDown has reset the Flash state and the back end.
    g_Fake = nullptr;
  }
  // body writes the main scene's commands; the game must then load, and one frame runs them.
  void Run(const std::function<void(fx::Scene&)>& body) {
    body(Main());
    Idle(Main());
    ASSERT_TRUE(Load());
    Frames(1);
  }

  FakeFlash fake;
  std::filesystem::path old, dir;
  std::string savedExeDir;
};

TEST_F(FlashHost, OpensScaledAndLetterBoxedWithTheFullPath) {
  Run([](fx::Scene& s) {
    s.Cmd("flash", {{"file", fx::Text("Movie/Intro.swf")}, {"open", fx::Int(1)}, {"x", fx::Int(100)},
                    {"y", fx::Int(50)}, {"w", fx::Int(200)}, {"user", fx::Int(9)}});
  });
  EXPECT_FALSE(g_RunFlags.quitRequested);
  EXPECT_EQ(g_FlashOpen, 1);
  EXPECT_EQ(fake.windows, 1);
  // x, y offset by the letter box; w scaled 400/800; h defaults to the
  // logical height, scaled 300/600.
  EXPECT_EQ(fake.lastRect[0], 110);
  EXPECT_EQ(fake.lastRect[1], 70);
  EXPECT_EQ(fake.lastRect[2], 100);
  EXPECT_EQ(fake.lastRect[3], 300);
  EXPECT_EQ(fake.lastPath, u"\\game\\movie\\intro.swf");
  EXPECT_EQ(g_FlashTotalFrames, 120);
  EXPECT_EQ(g_FlashUserValue, 9);
  EXPECT_EQ(g_FlashControlCount, 1);
}

TEST_F(FlashHost, OnlyTheValueOneOpensAndTheRectangleTakesOperators) {
  Run([](fx::Scene& s) {
    s.Cmd("flash", {{"file", fx::Text("movie\\intro.swf")}, {"open", fx::Int(0)}});
    // open 2 opens nothing, like open 0; x starts at 0 and the add operator in each of the two
    // later commands gives 0 + 10 + 10 = 20, while the size never given stays at the logical
    // 800x600.
    s.Cmd("flash", {{"x", fx::Int(10), fx::kOpAdd}, {"open", fx::Int(2)}});
    s.Cmd("flash", {{"x", fx::Int(10), fx::kOpAdd}});
  });
  EXPECT_EQ(g_FlashOpen, 0);
  EXPECT_EQ(fake.windows, 0);
  EXPECT_EQ(g_FlashX, 20);
  EXPECT_EQ(g_FlashY, 0);
  EXPECT_EQ(g_FlashWidth, 800);
  EXPECT_EQ(g_FlashHeight, 600);
}

TEST_F(FlashHost, AMissingFileIs104060) {
  ErrCapture log;
  Run([](fx::Scene& s) { s.Cmd("flash", {{"file", fx::Text("movie/none.swf")}, {"open", fx::Int(1)}}); });
  // A missing movie is reported as 104060 before any window is made.
  EXPECT_EQ(log.First(), 104060);
  EXPECT_EQ(g_FlashOpen, 0);
  EXPECT_EQ(fake.windows, 0);
}

TEST_F(FlashHost, QueriesOpenAndClosed) {
  game.IntVar(1000, {10}).DoubleVar(1001).TextVar(1002);
  Run([](fx::Scene& s) {
    s.Cmd("flash", {{"file", fx::Text("movie/intro.swf")}, {"open", fx::Int(1)}, {"x", fx::Int(3)},
                    {"user", fx::Int(5)}});
    // In this order the queries give playing 1, x 3, y 0, w 800, h 600, frame 42 from the
    // recorder, user 5 and frames 120, as want lists.
    const char* slots[] = {"playing", "x", "y", "w", "h", "frame", "user", "frames"};
    for (int i = 0; i < 8; ++i)
      s.Cmd("flashvalue", {{slots[i], fx::Int(1)}, {"target", fx::Elem(1000, {fx::Int(i)})}});
    s.Cmd("flashclose", {});
    // Both targets are set to nonzero values first, so the zeros read back prove the closed
    // queries wrote 0.
    s.Let(fx::Var(1001), fx::Dbl(7.5));
    s.Let(fx::Elem(1000, {fx::Int(8)}), fx::Int(77));
    s.Cmd("flashvalue", {{"frames", fx::Int(1)}, {"target", fx::Elem(1000, {fx::Int(8)})}});
    s.Cmd("flashvalue", {{"frame", fx::Int(1)}, {"target", fx::Var(1001)}});
  });
  const int64_t want[8] = {1, 3, 0, 800, 600, 42, 5, 120};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Var_GetIntElement(1000, i), want[i]) << i;
  EXPECT_EQ(Var_GetIntElement(1000, 8), 0);  // closed: 0 written
  EXPECT_DOUBLE_EQ(Var_ReadFloatElement(1001, 0), 0.0);
  EXPECT_FALSE(g_RunFlags.quitRequested);
  EXPECT_EQ(fake.windowsAlive, 0);
  EXPECT_EQ(fake.releases, 1);
}

TEST_F(FlashHost, AClosedQueryIntoATextElementIs101140) {
  ErrCapture log;
  game.TextVar(1002);
  // A closed query into a text variable is reported as 101140 rather than written.
  Run([](fx::Scene& s) { s.Cmd("flashvalue", {{"user", fx::Int(1)}, {"target", fx::Var(1002)}}); });
  EXPECT_EQ(log.First(), 101140);
}

TEST_F(FlashHost, ASecondOpenReplacesTheFirstAndACloseLeavesNothing) {
  Run([](fx::Scene& s) {
    s.Cmd("flash", {{"file", fx::Text("movie/intro.swf")}, {"open", fx::Int(1)}});
    // Without a file, the second open makes a second window and control; with the close, both
    // controls end up released and both windows destroyed.
    s.Cmd("flash", {{"open", fx::Int(1)}});
    s.Cmd("flashclose", {});
  });
  EXPECT_EQ(fake.windows, 2);
  EXPECT_EQ(fake.windowsAlive, 0);
  EXPECT_EQ(fake.controls, 2);
  EXPECT_EQ(fake.releases, 2);
  EXPECT_EQ(g_FlashControlCount, 0);
  EXPECT_EQ(g_FlashControl, nullptr);
  EXPECT_EQ(Flash_IsPlaying(), 0);  // nothing released is reached again
  Flash_ReleaseControl();          // the shut-down's release does nothing now
  EXPECT_EQ(fake.releases, 2);
}

TEST_F(FlashHost, AFailedControlLeavesNoWindowAndNoOpenMovie) {
  fake.controlFails = true;
  Run([](fx::Scene& s) { s.Cmd("flash", {{"file", fx::Text("movie/intro.swf")}, {"open", fx::Int(1)}}); });
  EXPECT_EQ(g_FlashOpen, 0);
  // The window made before the control failed is destroyed again.
  EXPECT_EQ(fake.windowsAlive, 0);
  EXPECT_EQ(g_FlashControlCount, 0);
}

TEST_F(FlashHost, AWindowThatCannotBeMadeShowsItsBox) {
  BoxLog boxes;
  fake.windowFails = true;
  Run([](fx::Scene& s) { s.Cmd("flash", {{"file", fx::Text("movie/intro.swf")}, {"open", fx::Int(1)}}); });
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"ウィンドウを生成できませんでした。"}));
  EXPECT_EQ(g_FlashOpen, 0);
}

TEST_F(FlashHost, TheRootVariableAnswersOrTheBoxSaysWhatToCheck) {
  BoxLog boxes;
  game.IntVar(1000, {2});
  fake.hasTavrex = true;
  fake.tavrex = u"314";
  Run([](fx::Scene& s) {
    s.Cmd("flash", {{"file", fx::Text("movie/intro.swf")}, {"open", fx::Int(1)}});
    // The movie's text "314" arrives as the integer 314; after the close the same query writes 0
    // and shows the one box, whose text is checked by its start.
    s.Cmd("flashvalue", {{"tavrex", fx::Int(1)}, {"target", fx::Elem(1000, {fx::Int(0)})}});
    s.Cmd("flashclose", {});
    s.Cmd("flashvalue", {{"tavrex", fx::Int(1)}, {"target", fx::Elem(1000, {fx::Int(1)})}});
  });
  EXPECT_EQ(Var_GetIntElement(1000, 0), 314);
  EXPECT_EQ(Var_GetIntElement(1000, 1), 0);
  ASSERT_EQ(boxes.texts.size(), 1u);
  EXPECT_EQ(boxes.texts[0].rfind("変数 tavrex が見つかりませんでした。", 0), 0u);
}

TEST_F(FlashHost, TheProductBackEndHasNoControlAndSaysSoEachTime) {
  BoxLog boxes;
  // The null back end finds no hosting library, so each open shows the same box and leaves nothing
  // open.
  g_FlashBackend = Flash_NullBackend();
  Run([](fx::Scene& s) {
    s.Cmd("flash", {{"file", fx::Text("movie/intro.swf")}, {"open", fx::Int(1)}});
    s.Cmd("flash", {{"open", fx::Int(1)}});
  });
  EXPECT_EQ(boxes.texts, (std::vector<std::string>{"ATL.DLLが見つかりませんでした。",
                                                    "ATL.DLLが見つかりませんでした。"}));
  EXPECT_EQ(g_FlashOpen, 0);
  EXPECT_EQ(g_FlashControlCount, 0);
  EXPECT_FALSE(g_RunFlags.quitRequested);
}

// The hosting library is looked for once per run, whether it was found or
// not: every later open uses the first answer (a missing one still shows
// its box each time).
class FlashHostOnce : public FlashHost, public ::testing::WithParamInterface<bool> {};

TEST_P(FlashHostOnce, TheHostingLibraryIsLookedForOncePerRun) {
  const bool missing = GetParam();
  BoxLog boxes;
  fake.hostMissing = missing;
  Run([](fx::Scene& s) {
    s.Cmd("flash", {{"file", fx::Text("movie/intro.swf")}, {"open", fx::Int(1)}});
    s.Cmd("flash", {{"open", fx::Int(1)}});
    s.Cmd("flashclose", {});
    s.Cmd("flash", {{"open", fx::Int(1)}});
    s.Cmd("flashclose", {});
  });
  // Three opens, one load; when found all three make controls, when missing each of the three
  // shows the box.
  EXPECT_EQ(fake.hostLoads, 1);
  EXPECT_EQ(fake.controls, missing ? 0 : 3);
  EXPECT_EQ(boxes.texts, std::vector<std::string>(missing ? 3 : 0, "ATL.DLLが見つかりませんでした。"));
  EXPECT_FALSE(g_RunFlags.quitRequested);
}

// The instances are named Found and Missing after the parameter.
INSTANTIATE_TEST_SUITE_P(Host, FlashHostOnce, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Missing" : "Found"; });

}  // namespace
