// Full screen and back over fake display lists: mode choice, failure paths,
// the monitor table and the monitor the window is on.
#include <gtest/gtest.h>

#include "platform/os/text.h"
#include "render/render.h"
#include "window_fixture.h"

namespace {

using namespace winfix;

// Mode 0 while already windowed answers 0, the no-change result, where the real switches below
// answer 1.
TEST(ScreenMode, SameModeChangesNothing) {
  ASSERT_NE(MainWindow(), nullptr);
  EXPECT_EQ(Screen_SetMode(0), 0);
  EXPECT_EQ(g_FullScreen.load(), 0);
}

// The 800 x 600 picture on the 1920 x 1080 fake desktop takes 1280 x 720. Contain then scales it
// by 720 / 600 = 1.2 to 960 x 720, the caption style gives way to popup, and the client fills the
// whole mode.
TEST(ScreenMode, ResolutionChangeTakesTheSmallestFittingMode) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(Screen_SetMode(1), 1);
  EXPECT_EQ(g_FullScreen.load(), 1);
  EXPECT_EQ(PlatDisplay_FakeCurrentMode().width, 1280);
  EXPECT_EQ(PlatDisplay_FakeCurrentMode().height, 720);
  EXPECT_EQ(g_Screen.screenW, 1280);
  EXPECT_EQ(g_Screen.screenH, 720);
  EXPECT_EQ(g_Screen.shownW, 960);  // contain
  EXPECT_EQ(g_Screen.shownH, 720);
  EXPECT_EQ(rec->style & kWsCaption, 0u);
  EXPECT_NE(rec->style & kWsPopup, 0u);
  PlatRect c;
  ASSERT_TRUE(PlatWin_GetClientRect(rec->handle, &c));
  EXPECT_EQ(c.w, 1280);
  EXPECT_EQ(c.h, 720);
  EXPECT_TRUE(g_Errors.empty());
  EXPECT_TRUE(g_Boxes.empty());

  // Back in a window, the screen is 800 x 600 again and the kept full-screen width is cleared.
  EXPECT_EQ(Screen_SetMode(0), 1);
  EXPECT_EQ(g_FullScreen.load(), 0);
  EXPECT_EQ(g_Screen.screenW, 800);
  EXPECT_EQ(g_Screen.shownH, 600);
  EXPECT_EQ(g_Screen.keptScreenW, 0);
  EXPECT_NE(rec->style & kWsCaption, 0u);
  EXPECT_EQ(PlatDisplay_FakeCurrentMode().width, 0);  // back at the desktop mode
}

// Global so that the captureless lambdas used as the trace hook can append to it.
std::vector<std::string> g_TraceLines;

// Each switch tells its steps to the trace hook, in order.
TEST(ScreenMode, SwitchesTraceTheirSteps) {
  ASSERT_NE(MainWindow(), nullptr);
  g_TraceLines.clear();
  // Kept and put back right after the two switches, so later code traces through the fixture's own
  // hook again.
  TraceFn before = g_ErrHooks.traceHook;
  g_ErrHooks.traceHook = [](const char* line) { g_TraceLines.push_back(line); };
  EXPECT_EQ(Screen_SetMode(1), 1);
  EXPECT_EQ(Screen_SetMode(0), 1);
  g_ErrHooks.traceHook = before;
  // Lines are compared in Shift JIS, the form the hook receives; the switch to full screen traces
  // three steps ending with its completion line, the return only two.
  std::vector<std::string> want;
  for (const char* t : {"フルスクリーン処理開始します.", "DirectX を使用せずにフルスクリーン切替処理開始します.",
                        "フルスクリーンに切り替えました.", "通常スクリーン切替処理開始します.",
                        "DirectX を使用せずに通常スクリーン切替処理開始します."})
    want.push_back(Text_Utf8ToSjis(t));
  EXPECT_EQ(g_TraceLines, want);
}

// With resolutionChange 0, no mode is chosen: the screen is the desktop's 1920 x 1080, and contain
// gives 1080 * 800 / 600 = 1440 wide.
TEST(ScreenMode, WithoutTheSettingUsesTheDesktopSize) {
  ASSERT_NE(MainWindow(), nullptr);
  g_UserSettings.resolutionChange = 0;
  EXPECT_EQ(Screen_SetMode(1), 1);
  EXPECT_EQ(g_Screen.screenW, 1920);
  EXPECT_EQ(g_Screen.screenH, 1080);
  EXPECT_EQ(g_Screen.shownW, 1440);
}

TEST(ScreenMode, MissingModeShowsTheBoxAndStaysWindowed) {
  PlatDisplay d = FakeDisplay();
  d.modes = {{1280, 720, 32, 60}};  // the desktop size itself is not offered
  Headless();
  PlatDisplay_SetFake({d});
  WindowRec* rec = MainWindow(800, 600, false);
  ASSERT_NE(rec, nullptr);
  // Without resolutionChange, the switch needs the desktop's own 1920 x 1080, which this list
  // lacks, so it has to fail and roll back.
  g_UserSettings.resolutionChange = 0;
  g_TraceLines.clear();
  TraceFn before = g_ErrHooks.traceHook;
  g_ErrHooks.traceHook = [](const char* line) { g_TraceLines.push_back(line); };
  EXPECT_EQ(Screen_SetMode(1), 1);
  g_ErrHooks.traceHook = before;
  EXPECT_EQ(g_FullScreen.load(), 0);
  ASSERT_EQ(g_Boxes.size(), 1u);
  const char* noMode = "PC環境が 1920 x 1080 解像度でのフルスクリーンに対応していません。";
  // The box holds Shift JIS, so it is converted back to UTF-8 to compare.
  EXPECT_EQ(Text_SjisToUtf8(g_Boxes[0]), noMode);
  // The box's text goes to the trace too, after the steps that led back to
  // the window.
  std::vector<std::string> want;
  // There is no completion line: the two start lines are followed straight by the return to the
  // normal screen.
  for (const char* t : {"フルスクリーン処理開始します.", "DirectX を使用せずにフルスクリーン切替処理開始します.",
                        "DirectX を使用せずに通常スクリーン切替処理開始します.", noMode})
    want.push_back(Text_Utf8ToSjis(t));
  EXPECT_EQ(g_TraceLines, want);
  EXPECT_TRUE(g_Errors.empty());
  // The window is as before the attempt.
  EXPECT_EQ(g_Screen.screenW, 800);
  EXPECT_EQ(g_Screen.shownH, 600);
  PlatRect c;
  ASSERT_TRUE(PlatWin_GetClientRect(rec->handle, &c));
  EXPECT_EQ(c.w, 800);
  EXPECT_NE(rec->style & kWsCaption, 0u);
}

TEST(ScreenMode, FailedSwitchReports105210WithoutClearingAQuit) {
  ASSERT_NE(MainWindow(), nullptr);
  // This fails only the next mode change, so the second attempt below arms it again.
  PlatDisplay_FailNextModeChange(true);
  EXPECT_EQ(Screen_SetMode(1), 1);
  EXPECT_EQ(g_FullScreen.load(), 0);
  ASSERT_EQ(g_Errors.size(), 1u);
  EXPECT_EQ(g_Errors[0], 105210);
  EXPECT_EQ(g_ErrorQuit[0], 0);
  EXPECT_EQ(g_Screen.shownW, 800);

  g_RunFlags.quitRequested = 1;  // a quit on its way survives the report
  PlatDisplay_FailNextModeChange(true);
  Screen_SetMode(1);
  ASSERT_EQ(g_Errors.size(), 2u);
  // The second report is marked 1 in g_ErrorQuit, matching the quit already set, and the flag
  // itself stays set.
  EXPECT_EQ(g_ErrorQuit[1], 1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

TEST(ScreenMonitors, TableIsClearedAndCountsSixteen) {
  std::vector<PlatDisplay> many;
  // Seventeen displays, each 1920 to the right of the last. Only the first 16 enter the table, so
  // the last kept left edge is 1920 * 15 = 28800.
  for (int i = 0; i < 17; ++i) many.push_back(FakeDisplay(1920 * i));
  PlatDisplay_SetFake(many);
  Screen_EnumMonitors();
  EXPECT_EQ(g_Monitors.count, 16);
  EXPECT_EQ(g_Monitors.left[15], 1920 * 15);
  // Enumerating two displays afterwards clears the slots past the new count.
  PlatDisplay_SetFake({FakeDisplay(), FakeDisplay(1920)});
  Screen_EnumMonitors();
  EXPECT_EQ(g_Monitors.count, 2);
  EXPECT_EQ(g_Monitors.width[5], 0);  // an unplugged monitor leaves nothing behind
  // With no displays at all, the single monitor entry takes the desktop metrics, 1024 x 768.
  PlatDisplay_SetFake({});
  g_DesktopMetrics.width = 1024;
  g_DesktopMetrics.height = 768;
  Screen_EnumMonitors();
  EXPECT_EQ(g_Monitors.count, 1);
  EXPECT_EQ(g_Monitors.width[0], 1024);
}

TEST(ScreenMonitors, SecondMonitorBecomesTheDesktop) {
  PlatDisplay second = FakeDisplay(1920);
  second.w = 1280;
  second.h = 1024;
  second.desktop = {1280, 1024, 32, 60};
  second.modes = {{1280, 1024, 32, 60}};
  Headless();
  PlatDisplay_SetFake({FakeDisplay(), second});
  WindowRec* rec = MainWindow(800, 600, false);
  ASSERT_NE(rec, nullptr);
  g_D3dMode.GpuScaled = 1;
  // x 2000 lies on the second display, which starts at 1920. The move makes that display current,
  // takes its 1280 x 1024 as the desktop and, with GpuScaled set, requests a reset.
  PlatWin_SetPosition(rec->handle, 2000, 100);
  Win_OnMove(rec);
  EXPECT_EQ(g_CurrentMonitor, 1u);
  EXPECT_EQ(g_DesktopMetrics.width, 1280);
  EXPECT_EQ(g_D3dResetRequest.load(), 1);
  g_UserSettings.resolutionChange = 0;
  PlatMouse_SetFake(true, 0, 0);
  // Full screen on that monitor uses its desktop size and puts the client at its left edge, 1920.
  // The pointer is centred at 1920 + 1280 / 2 = 2560 and 1024 / 2 = 512.
  EXPECT_EQ(Screen_SetMode(1), 1);
  EXPECT_EQ(g_Screen.screenW, 1280);
  EXPECT_EQ(g_Screen.screenH, 1024);
  int32_t mx = 0, my = 0;
  PlatMouse_GlobalPos(&mx, &my);
  EXPECT_EQ(mx, 1920 + 640);  // cursor at that monitor's centre
  EXPECT_EQ(my, 512);
  PlatRect c;
  ASSERT_TRUE(PlatWin_GetClientRect(rec->handle, &c));
  EXPECT_EQ(c.x, 1920);
}

}  // namespace
