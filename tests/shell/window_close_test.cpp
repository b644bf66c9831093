// Close modes, system commands and the end of the message loop, on headless
// windows with a recorded confirmation box.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/ui/msgbox.h"
#include "platform/os/text.h"
#include "render/render.h"
#include "shell/frame/frame.h"
#include "window_fixture.h"

namespace {

using namespace winfix;

// Builds a platform event for the given window index, with argument a.
PlatEvent Ev(PlatMsg msg, int32_t window, int32_t a = 0) {
  PlatEvent e;
  e.msg = msg;
  e.window = window;
  e.a = a;
  return e;
}

TEST(WindowClose, ModeZeroOnlyRecordsTheRequest) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  rec->closeMode = 0;
  // With close mode 0, a close only sets the request flag. The window stays, no quit is set and no
  // box is asked.
  Plat_PostEvent(Ev(PlatMsg::Close, 0));
  // PumpEvents returns true while the message loop goes on.
  EXPECT_TRUE(Plat_PumpEvents());
  EXPECT_EQ(g_WinRequests.closeRequest.load(), 1);
  EXPECT_NE(rec->handle, nullptr);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_EQ(g_YesNoAsked, 0);
}

TEST(WindowClose, ModeOneNoResumesTheGame) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  // An answer of 0 is No. ConfirmQuit then returns 0, and the held frames and the box-up flag are
  // released again.
  g_YesNoAnswer = 0;
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScClose), 0u);
  EXPECT_EQ(g_YesNoAsked, 1);
  EXPECT_EQ(g_FrameDriver.frameHold.load(), 0);  // frames held only while the box is up
  EXPECT_EQ(g_WinRequests.quitBoxUp.load(), 0);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_NE(rec->handle, nullptr);
}

TEST(WindowClose, ModeOneBoxThatCannotShowIsNoAnswer) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  // An answer of -1 stands for a box that could not show. It is taken as No, so nothing quits.
  g_YesNoAnswer = -1;
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScClose), 0u);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
}

TEST(WindowClose, ModeOneYesClosesAndEndsTheLoop) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  g_YesNoAnswer = 1;
  Plat_PostEvent(Ev(PlatMsg::Close, 0));
  // With the default close mode and a Yes answer, the window is destroyed, its state becomes -1
  // and the pump returns false in the same turn.
  EXPECT_FALSE(Plat_PumpEvents());  // the quit is taken in the same turn
  EXPECT_EQ(rec->handle, nullptr);
  EXPECT_EQ(g_WindowState[0].load(), -1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

TEST(WindowClose, ModeThreeClosesOnlyTheSubWindow) {
  WindowRec* main = MainWindow();
  ASSERT_NE(main, nullptr);
  WindowRec* sub = g_WindowRecs[1];
  sub->logicalW = 320;
  sub->logicalH = 240;
  // The sub window needs its object set up before Win_Create, which returns 1 when it made the
  // window.
  Wnd_InitObject(sub, "sub");
  ASSERT_EQ(Win_Create(sub, 1, "sub", "sub"), 1);
  // Close mode 3 closes only this sub window, so the main window keeps its handle and the loop
  // keeps running on the next pump.
  sub->closeMode = 3;
  Plat_PostEvent(Ev(PlatMsg::Close, 1));
  EXPECT_TRUE(Plat_PumpEvents());
  EXPECT_EQ(sub->handle, nullptr);
  EXPECT_NE(main->handle, nullptr);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_TRUE(Plat_PumpEvents());
}

TEST(WindowClose, ClosingModeQuitsWithoutAsking) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  // Close mode 2 quits at once: ConfirmQuit returns 1 and no box is asked.
  rec->closeMode = 2;
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScClose), 1u);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
  EXPECT_EQ(g_YesNoAsked, 0);
}

TEST(WindowClose, DestroyedFromOutsideStillQuits) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  // Destroying the main window sets the quit even with no close request before it, and the next
  // pump ends the loop.
  Wnd_Destroy(rec);  // no close request went before
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
  EXPECT_FALSE(Plat_PumpEvents());
}

TEST(WindowCommands, MinimiseMaximiseScreenSaverAndReset) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  rec->minimizeAllowed = 0;
  // The low bits of the system command are masked off. The minimise request is recorded and 0 is
  // returned, even with minimizeAllowed at 0.
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScMinimize | 2), 0u);  // low bits ignored
  EXPECT_EQ(g_WinRequests.minimizeRequest.load(), 1);
  // Screen saving is refused (0) while blockScreenSaver is set, and passed on (1) once it is
  // cleared.
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScScreenSave), 0u);  // blocked by default
  g_WinRun.blockScreenSaver = 0;
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScScreenSave), 1u);
  g_D3dMode.GpuScaled = 1;
  // With GpuScaled on, the reset-size command is recorded as the menu command and also raises the
  // reset request.
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kSysCmdResetSize), 0u);
  EXPECT_EQ(g_WinRequests.menuCommand.load(), kSysCmdResetSize);
  EXPECT_EQ(g_D3dResetRequest.load(), 1);
  WindowRec* sub = g_WindowRecs[2];
  // A sub window's maximise returns 0. What it records is a maximise request of 3.
  EXPECT_EQ(Wnd_ConfirmQuit(sub, kScMaximize), 0u);  // sub windows may not maximise
  EXPECT_EQ(g_WinRequests.maximizeRequest.load(), 3);
}

TEST(WindowCommands, MaximiseKeepsSizesAndRestoreBringsThemBack) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  // Maximising returns 1, marks the window maximised, keeps the shown width of 800 for the
  // restore, and gives the window a thick frame.
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScMaximize), 1u);
  EXPECT_EQ(g_MainSize.maximized, 1);
  EXPECT_EQ(g_MainSize.maxKeptShownW, 800);
  EXPECT_EQ(rec->style & kWsThickFrame, kWsThickFrame);
  // Simulates the screen sizes a maximised window would have, so the restore has something to
  // undo.
  g_Screen.screenW = g_Screen.shownW = 1440;
  g_Screen.screenH = g_Screen.shownH = 1080;
  // The restore only marks itself pending. The sizes come back when Win_OnPosChanged runs, which
  // also clears the kept width.
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScRestore), 1u);
  EXPECT_EQ(g_MainSize.restorePending, 1);
  Win_OnPosChanged(rec);
  EXPECT_EQ(g_MainSize.maximized, 0);
  EXPECT_EQ(g_Screen.shownW, 800);
  EXPECT_EQ(g_Screen.screenH, 600);
  EXPECT_EQ(g_MainSize.maxKeptShownW, 0);
}

TEST(WindowCommands, TitleDoubleClick) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  // By default a title double click only sets the redraw countdown. The titleDoubleClickSwitch
  // setting makes it request a screen mode change too.
  Win_OnTitleDoubleClick(rec);
  EXPECT_EQ(g_FrameDriver.redrawCountdown, 1);
  EXPECT_EQ(g_WinRequests.screenModeRequest.load(), 0);
  g_UserSettings.titleDoubleClickSwitch = 1;
  Win_OnTitleDoubleClick(rec);
  EXPECT_EQ(g_WinRequests.screenModeRequest.load(), 1);
}

TEST(WindowSize, SubWindowSnapsBackToItsLogicalSize) {
  ASSERT_NE(MainWindow(), nullptr);
  WindowRec* sub = g_WindowRecs[1];
  sub->logicalW = 320;
  sub->logicalH = 240;
  Wnd_InitObject(sub, "sub");
  ASSERT_EQ(Win_Create(sub, 1, "sub", "sub"), 1);
  PlatWin_SetClientRect(sub->handle, 0, 0, 500, 400);
  // After the pump, the sub window's client area is set back to its logical 320 x 240.
  Pump();
  PlatRect r;
  ASSERT_TRUE(PlatWin_GetClientRect(sub->handle, &r));
  EXPECT_EQ(r.w, 320);
  EXPECT_EQ(r.h, 240);
}

TEST(WindowSize, MainWindowResizeSnapsAndAsksForTheBuffer) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  PlatWin_SetClientRect(rec->handle, 0, 0, 1000, 600);
  // The main window snaps to the largest 4:3 size inside the dragged rectangle: 1000 x 600 gives
  // 800 x 600, and 1200 x 1000 gives 1200 x 900.
  Pump();
  PlatRect r;
  ASSERT_TRUE(PlatWin_GetClientRect(rec->handle, &r));
  EXPECT_EQ(r.w, 800);
  EXPECT_EQ(r.h, 600);
  PlatWin_SetClientRect(rec->handle, 0, 0, 1200, 1000);
  Pump();
  ASSERT_TRUE(PlatWin_GetClientRect(rec->handle, &r));
  EXPECT_EQ(r.w, 1200);
  EXPECT_EQ(r.h, 900);
  EXPECT_EQ(g_Screen.shownW, 1200);
  EXPECT_EQ(g_Screen.screenH, 900);
  // The resize only asks for the new buffer, and the size changes when this call applies it.
  Screen_ApplyPendingBuffer();  // done by the presenting thread
  EXPECT_EQ(g_ScreenBuffer.width, 1200);
  EXPECT_EQ(g_ScreenBuffer.height, 900);
}

TEST(WindowSize, TooWideBufferReportsAndLeavesNone) {
  InstallRecorders();
  EXPECT_EQ(Screen_AllocBuffer(800, 600), 0);
  // Width 8193 is refused with -1, and no buffer is left, not even the 800 x 600 one made just
  // before.
  EXPECT_EQ(Screen_AllocBuffer(8193, 10), -1);
  EXPECT_EQ(g_ScreenBuffer.pixels, nullptr);
  ASSERT_EQ(g_Boxes.size(), 1u);
  ASSERT_EQ(g_Errors.size(), 1u);
  // One box and one error 100010 are recorded, with the quit flag set.
  EXPECT_EQ(g_Errors[0], 100010);
  EXPECT_EQ(g_ErrorQuit[0], 1);
  // The size is one row of 4-byte pixels more than the image, plus 4 bytes: 640*4*512 + 2560 + 4 =
  // 1313284.
  EXPECT_EQ(Screen_BufferBytes(640, 512), 640u * 4 * 512 + 640 * 4 + 4);
}

}  // namespace

namespace {

using namespace winfix;

// The engine's own box: a Yes/No question whose fallback answer is No.
TEST(WindowClose, DefaultBoxAsksYesOrNo) {
  // Copied before MainWindow() installs the test seams, so that the engine's own askYesNo can be
  // put back.
  WndUi engineUi = g_WndUi;  // each case starts with the engine's seams
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  g_WndUi.askYesNo = engineUi.askYesNo;
  std::vector<MsgBoxRequest> seen;
  int answer = 7;
  // The recorder stands in for the box. Its return value is the button pressed: 7 gives
  // ConfirmQuit 0 and 6 gives 1.
  MsgBox_SetRecorder([&](const MsgBoxRequest& r) {
    seen.push_back(r);
    return answer;
  });
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScClose), 0u);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(Text_SjisToUtf8(seen[0].text), "終了します。よろしいですか？");
  ASSERT_EQ(seen[0].buttons.size(), 2u);
  // With no screen, the box falls back to its default answer, 7.
  EXPECT_EQ(MsgBox_DefaultAnswer(seen[0]), 7);  // no screen: No
  answer = 6;
  EXPECT_EQ(Wnd_ConfirmQuit(rec, kScClose), 1u);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
  // Clears the recorder so later tests do not answer into a finished lambda.
  MsgBox_SetRecorder({});
}

TEST(WindowThreads, ScreenModeFromAnotherThreadRunsOnTheMainThread) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  std::atomic<int> result{-1};
  // -1 marks no result yet. The other thread's Screen_SetMode returns only after the main thread
  // has run the change.
  std::thread t([&] { result = Screen_SetMode(1); });
  // The main thread must keep pumping events, or the mode change it is asked to run never happens
  // and this loop never ends.
  while (result < 0) {
    Plat_PumpEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  t.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(g_FullScreen.load(), 1);
}

TEST(WindowThreads, WaitEndsWhenTheLoopHasEnded) {
  ASSERT_NE(MainWindow(), nullptr);
  Plat_PostQuit();
  // The pump returns false once the posted quit ends the loop.
  EXPECT_FALSE(Plat_PumpEvents());
  bool ran = false;
  // After the loop has ended, RunOnMainWait returns false without running the callable, and the
  // thread does not block.
  std::thread t([&] { EXPECT_FALSE(Plat_RunOnMainWait([&] { ran = true; })); });
  t.join();
  EXPECT_FALSE(ran);
}

}  // namespace

namespace {

TEST(WindowUser, MenuTrayAndSystemCommands) {
  WindowRec* rec = MainWindow();
  ASSERT_NE(rec, nullptr);
  PlatEvent e;
  e.msg = PlatMsg::User;
  e.window = 0;
  e.b = kUserMenuCommand;
  e.a = 0x12345;
  Win_HandleMessage(rec, e);
  // Only the low word of argument a is taken as the menu command: 0x12345 gives 0x2345.
  EXPECT_EQ(g_WinRequests.menuCommand.load(), 0x2345u);  // the low word
  PlatMouse_SetFake(true, 500, 400);
  g_LetterBox = LetterBox{100, 20};
  e.b = kUserTray;
  // A tray message for any icon other than kTrayIconId opens no popup menu.
  e.x = 99;  // another icon: nothing
  e.a = kMsgRButtonUp;
  Win_HandleMessage(rec, e);
  EXPECT_EQ(g_FrameDriver.popupMenuSet, 0);
  e.x = kTrayIconId;
  Win_HandleMessage(rec, e);
  EXPECT_EQ(g_FrameDriver.popupMenuSet, 2);
  // The popup goes to the mouse position less the letterbox offset: 500 - 100 = 400 and 400 - 20 =
  // 380.
  EXPECT_EQ(g_WinRequests.popupPosX.load(), 400);
  EXPECT_EQ(g_WinRequests.popupPosY.load(), 380);
  e.b = kUserSysCommand;
  e.a = kScClose;
  rec->closeMode = 2;
  // A close sent as a user system command takes the same path as a real one: with close mode 2 the
  // window is destroyed and the quit is set.
  Win_HandleMessage(rec, e);
  EXPECT_EQ(rec->handle, nullptr);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 1);
}

}  // namespace
