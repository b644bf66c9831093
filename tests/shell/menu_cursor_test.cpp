// Command 70 on the main window's cursor, headless: the show and auto-hide
// modes, the settings it keeps, stock shapes and cursors made from layers.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu_game.h"
#include "platform/display/cursor.h"
#include "render/render.h"
#include "platform/ui/msgbox.h"
#include "platform/os/text.h"
#include "shell/menu.h"

namespace {

using fx::Int;
using fx::Text;

// Passes no variable setup, plus the three group paths that the layer tests build their cursors
// from.
struct CursorGame : menugame::MenuGame {
  explicit CursorGame(const std::function<void(fx::Scene&)>& body)
      : MenuGame([](fx::Game&) {}, body, {"a/", "b/", "huge/"}) {}
};

// Every cursor step goes through scene command "cursor70".
void Cursor(fx::Scene& s, const std::vector<fx::Arg>& args) { s.Cmd("cursor70", args); }

// A group layer of w x h for a cursor.
void Layer(fx::Scene& s, const std::string& path, int64_t w, int64_t h) {
  // Every layer gets the order key 1, and its size is given in pixels.
  s.Cmd("cg", {{"path", Text(path)}, {"w", Int(w)}, {"h", Int(h)}, {"order", Int(1)}});
}

// The cursor state set before the run; cursorPending is not listed because each case resets it to
// 0.
struct Before {
  uint8_t shown, timerOn, autoHide;
};
// pending is the request left in cursorPending: the table expects 1 after a show and 2 after a
// hide.
struct After {
  uint8_t shown, pending, timerOn, autoHide;
};

// Mode 0 on a shown cursor hides it (pending 2) and turns both the timer and auto-hide off. On a
// cursor that is already hidden it asks nothing. Mode 1 turns auto-hide on, but it only shows the
// cursor (pending 1) when no hide timer is running.
TEST(CursorCmd, ModesByTable) {
  struct Case {
    const char* what;
    int64_t mode;
    Before before;
    After after;
  } cases[] = {
      {"0 hides now and ends auto-hide", 0, {1, 1, 1}, {0, 2, 0, 0}},
      {"0 on a hidden cursor asks nothing", 0, {0, 0, 1}, {0, 0, 0, 0}},
      {"1 shows a hidden cursor without a timer", 1, {0, 0, 0}, {1, 1, 0, 1}},
      {"1 leaves a cursor whose timer runs", 1, {0, 1, 0}, {0, 0, 1, 1}},
      {"2 shows and ends auto-hide", 2, {0, 1, 1}, {1, 1, 0, 0}},
      {"other values change nothing", 7, {0, 1, 1}, {0, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    CursorGame g([&](fx::Scene& s) { Cursor(s, {{"mode", Int(c.mode)}}); });
    ASSERT_TRUE(g.loaded) << c.what;
    // The state is set after loading but before Run, so the command sees it; clearing
    // cursorPending leaves only the request this command makes.
    g_WinRun.cursorShown = c.before.shown;
    g_WinRun.cursorPending = 0;
    g.rec->hideTimerOn = c.before.timerOn;
    g_Input.inputOptions.autoHide = c.before.autoHide;
    g.Run();
    EXPECT_TRUE(g.log.Empty()) << c.what << ": " << g.log.First();
    EXPECT_EQ(g_WinRun.cursorShown.load(), c.after.shown) << c.what;
    EXPECT_EQ(g_WinRun.cursorPending.load(), c.after.pending) << c.what;
    EXPECT_EQ(g.rec->hideTimerOn, c.after.timerOn) << c.what;
    EXPECT_EQ(g_Input.inputOptions.autoHide, c.after.autoHide) << c.what;
  }
}

// Mode 0 stays hidden through mouse activity; mode 1 hides after the delay
// and comes back when the mouse moves.
TEST(CursorCmd, AutoHideAfterTheModes) {
  CursorGame g([](fx::Scene& s) { Cursor(s, {{"mode", Int(0)}}); });
  ASSERT_TRUE(g.loaded);
  g.Run();
  ASSERT_EQ(g_WinRun.cursorShown.load(), 0);
  // The mouse counts as over the window, and counter 7 is raised as if the mouse had moved.
  g.rec->outside = g.rec->farOutside = 0;  // the mouse is over the window
  g_Input.keyCounters.counter[7] = 1;  // the mouse moved
  // Mode 0 turned auto-hide off, so the movement does not bring the cursor back.
  Cursor_UpdateAutoHide(g.rec, 10000, false);
  EXPECT_EQ(g_WinRun.cursorShown.load(), 0);
  g_Input.keyCounters.counter[7] = 0;

  g_WinRun.cursorShown = 1;
  g_Input.inputOptions.autoHide = 1;
  g_Input.keyCounters.counter[0] = 1;  // a key held starts the timer
  Cursor_UpdateAutoHide(g.rec, 1000, false);
  g_Input.keyCounters.counter[0] = 0;
  ASSERT_EQ(g.rec->hideTimerOn, 1);
  // At exactly the delay the cursor stays shown; one millisecond later it hides, so hiding needs
  // strictly more than the delay.
  Cursor_UpdateAutoHide(g.rec, 1000 + kCursorHideDelayMs, false);
  EXPECT_EQ(g_WinRun.cursorShown.load(), 1) << "not before the delay has passed";
  Cursor_UpdateAutoHide(g.rec, 1001 + kCursorHideDelayMs, false);
  EXPECT_EQ(g_WinRun.cursorShown.load(), 0);
  g_Input.keyCounters.counter[7] = 1;
  // A mouse movement shows the auto-hidden cursor again.
  Cursor_UpdateAutoHide(g.rec, 5000, false);
  g_Input.keyCounters.counter[7] = 0;
  EXPECT_EQ(g_WinRun.cursorShown.load(), 1);
}

// The delay 2^32+700 keeps its low 32 bits, 700. onmove 0x100 becomes 0, as if only its low 8 bits
// were kept. onwheel 2 is kept as given.
TEST(CursorCmd, KeptSettings) {
  CursorGame g([](fx::Scene& s) {
    Cursor(s, {{"delay", Int((int64_t(1) << 32) + 700)},
               {"onmove", Int(0x100)},
               {"onbutton", Int(0)},
               {"onwheel", Int(2)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  EXPECT_EQ(g_Input.inputOptions.hideDelayMs, 700u);
  EXPECT_EQ(g.rec->showOnMove, 0);
  EXPECT_EQ(g.rec->showOnButton, 0);
  EXPECT_EQ(g.rec->showOnWheel, 2);
}

// Stock numbers 0 to 13 keep their number, although 4 and 13 show the arrow. 14 and -1 fall back
// to stock 0. Whichever stock cursor is chosen also becomes the class cursor.
TEST(CursorCmd, StockShapesByTable) {
  struct Case {
    int64_t n;
    int32_t stock;
    SDL_SystemCursor shape;  // what the screen shows
  } cases[] = {
      {0, 0, SDL_SYSTEM_CURSOR_ARROW},      {1, 1, SDL_SYSTEM_CURSOR_IBEAM},
      {2, 2, SDL_SYSTEM_CURSOR_WAIT},       {3, 3, SDL_SYSTEM_CURSOR_CROSSHAIR},
      {4, 4, SDL_SYSTEM_CURSOR_ARROW},      {5, 5, SDL_SYSTEM_CURSOR_SIZENWSE},
      {6, 6, SDL_SYSTEM_CURSOR_SIZENESW},   {7, 7, SDL_SYSTEM_CURSOR_SIZEWE},
      {8, 8, SDL_SYSTEM_CURSOR_SIZENS},     {9, 9, SDL_SYSTEM_CURSOR_SIZEALL},
      {10, 10, SDL_SYSTEM_CURSOR_NO},       {11, 11, SDL_SYSTEM_CURSOR_HAND},
      {12, 12, SDL_SYSTEM_CURSOR_WAITARROW}, {13, 13, SDL_SYSTEM_CURSOR_ARROW},
      {14, 0, SDL_SYSTEM_CURSOR_ARROW},     {-1, 0, SDL_SYSTEM_CURSOR_ARROW},
  };
  for (const Case& c : cases) {
    CursorGame g([&](fx::Scene& s) { Cursor(s, {{"stock", Int(c.n)}}); });
    ASSERT_TRUE(g.loaded) << c.n;
    g.Run();
    ASSERT_NE(PlatCursor_Current(), nullptr) << c.n;
    EXPECT_EQ(PlatCursor_StockNumber(PlatCursor_Current()), c.stock) << c.n;
    EXPECT_EQ(PlatCursor_SystemShape(PlatCursor_Current()), int32_t(c.shape)) << c.n;
    EXPECT_EQ(g_CursorState.classCursor, PlatCursor_Current()) << c.n;
  }
}

// The letterbox offset (3,4) is added to the logical position (30,40), which puts the mouse at
// client+33,+44, while the window record keeps 30,40. The fake mouse starts at client+5,+6 so the
// move can be seen.
TEST(CursorCmd, PositionIsTheLogicalValuePlusTheViewOffset) {
  CursorGame g([](fx::Scene& s) { Cursor(s, {{"x", Int(30)}, {"y", Int(40)}}); });
  ASSERT_TRUE(g.loaded);
  PlatRect client;
  ASSERT_TRUE(PlatWin_GetClientRect(g.rec->handle, &client));
  PlatMouse_SetFake(true, client.x + 5, client.y + 6);
  g_LetterBox.x = 3;
  g_LetterBox.y = 4;
  g.Run();
  int32_t x = 0, y = 0;
  PlatMouse_GlobalPos(&x, &y);
  PlatMouse_SetFake(false);
  // The letterbox is reset so later tests start from the default.
  g_LetterBox = LetterBox{};
  EXPECT_EQ(x, client.x + 33);
  EXPECT_EQ(y, client.y + 44);
  EXPECT_EQ(g.rec->mouseX, 30);
  EXPECT_EQ(g.rec->mouseY, 40);
}

// The hot spot is taken as an unsigned 16-bit value: 65539 is 3, inside.
TEST(CursorCmd, HotSpotTakesTheLow16Bits) {
  CursorGame g([](fx::Scene& s) {
    Layer(s, "a/", 32, 32);
    Layer(s, "b/", 16, 24);
    Layer(s, "huge/", 300, 300);
    // The hot spot 65539 keeps its low 16 bits, 3, which lies inside the 32-pixel layer. No
    // message box means the cursor was made, and a layer cursor has neither a stock number nor a
    // system shape (-1 for both).
    Cursor(s, {{"layer", Text("a/")}, {"hotx", Int(65536 + 3)}, {"hoty", Int(4)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  PlatCursor* a = PlatCursor_Current();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(PlatCursor_StockNumber(a), -1);
  EXPECT_EQ(PlatCursor_SystemShape(a), -1);
  EXPECT_EQ(g_CursorState.layerCursor, a);
  EXPECT_TRUE(g.boxes.empty());
}

// A new layer cursor is made before the old one goes: the cursor shown is
// never a destroyed one, even when the new one cannot be made.
TEST(CursorCmd, LayerCursorReplacesTheOldOneOnlyWhenMade) {
  CursorGame g([](fx::Scene& s) {
    Layer(s, "a/", 32, 32);
    Layer(s, "b/", 16, 24);
    Layer(s, "huge/", 300, 300);
    Cursor(s, {{"layer", Text("a/")}});
    // The one-frame waits split the scene, so each Run below meets the next cursor command.
    s.Cmd("wait", {{"frames", Int(1)}});
    Cursor(s, {{"layer", Text("b/")}});
    s.Cmd("wait", {{"frames", Int(1)}});
    Cursor(s, {{"layer", Text("huge/")}});
    s.Cmd("wait", {{"frames", Int(1)}});
    // Hot spot 16 on the 16-pixel-wide layer b lies outside its pixels 0 to 15.
    Cursor(s, {{"layer", Text("b/")}, {"hotx", Int(16)}});
    s.Cmd("wait", {{"frames", Int(1)}});
    Cursor(s, {{"layer", Text("nosuch")}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  PlatCursor* a = PlatCursor_Current();
  ASSERT_TRUE(PlatCursor_IsLive(a));
  g.Run();
  PlatCursor* b = PlatCursor_Current();
  EXPECT_NE(b, a);
  EXPECT_TRUE(PlatCursor_IsLive(b));
  EXPECT_FALSE(PlatCursor_IsLive(a)) << "the replaced cursor is destroyed";
  const std::string failed = Text_Utf8ToSjis("CURSOR CreateIconIndirect エラー");
  // The 300x300 layer and the hot spot outside each show one failure box and leave b current and
  // live.
  for (const char* what : {"a layer too large for a cursor", "a hot spot outside"}) {
    g.boxes.clear();
    g.Run();
    EXPECT_EQ(PlatCursor_Current(), b) << what;
    EXPECT_TRUE(PlatCursor_IsLive(PlatCursor_Current())) << what;
    EXPECT_EQ(g_CursorState.layerCursor, b) << what;
    ASSERT_EQ(g.boxes.size(), 1u) << what;
    EXPECT_EQ(g.boxes[0], failed) << what;
  }
  // The missing layer "nosuch" keeps b and logs no error.
  g.Run();
  EXPECT_EQ(PlatCursor_Current(), b) << "a missing layer changes nothing";
  EXPECT_TRUE(g.log.Empty()) << g.log.First();
}

}  // namespace
