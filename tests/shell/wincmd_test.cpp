// The window commands 103 to 105 run from fixture scenes on headless windows,
// and the shape region as a pure function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd_game.h"
#include "menu_game.h"
#include "graphics/graphics.h"
#include "platform/display/window.h"
#include "shell/window/wincmd.h"
#include "shell/window.h"

namespace {

using cmdgame::ShellGame;
using fx::Int;
using fx::Text;

// Variable ids for one int, one double and one text variable.
constexpr uint32_t kI = 1000, kD = 1001, kS = 1002;

// Each variable starts at 7, 7.0 or "seven", so that a query which writes nothing can be told from
// one that writes.
void Vars(fx::Game& g) { g.IntVar(kI, {}, 7).DoubleVar(kD, {}, 7.0).TextVar(kS, {}, "seven"); }

void Window(fx::Scene& s, const std::vector<fx::Arg>& args) { s.Cmd("window", args); }

TEST(WindowCmd, NewSubWindowGetsItsDefaults) {
  // Index 1 with a title and no other argument makes a new sub window, so every other field comes
  // from the defaults.
  ShellGame g(Vars, [](fx::Scene& s) { Window(s, {{"index", Int(1)}, {"title", Text("sub")}}); });
  ASSERT_TRUE(g.loaded);
  g.Run();
  EXPECT_TRUE(g.log.Empty()) << g.log.First();
  WindowRec* sub = g_WindowRecs[1];
  // A window state of 1 means the window is made; -1 means no window at that index.
  ASSERT_EQ(g_WindowState[1].load(), 1);
  ASSERT_NE(sub->handle, nullptr);
  EXPECT_EQ(sub->logicalW, 128);
  EXPECT_EQ(sub->logicalH, 128);
  EXPECT_EQ(sub->title, "sub");
  EXPECT_EQ(sub->closeMode.load(), 1);
  // The default alpha of 256 is above 255, so it is kept as an int value, not a byte.
  EXPECT_EQ(sub->alpha, 256u);
  EXPECT_TRUE(PlatWin_IsShown(sub->handle));
}

// Failing arguments: the error, and whether what came before stays.
TEST(WindowCmd, RefusedArgumentsByTable) {
  // One window command with bad arguments and the first error it must log.
  struct Case {
    const char* what;
    std::vector<fx::Arg> args;
    int32_t error;
  } cases[] = {
      {"sub window without a title", {{"index", Int(2)}, {"width", Int(50)}}, 101320},
      {"z-order 3 for the main window", {{"z", Int(3)}}, 101310},
      {"close mode 3 for the main window", {{"closemode", Int(3)}}, 101310},
      {"window index 4", {{"index", Int(4)}, {"title", Text("x")}}, 101210},
      {"window index -1", {{"index", Int(-1)}, {"title", Text("x")}}, 101220},
      {"missing layer set", {{"layer", Text("nosuch/")}}, 101250},
  };
  for (const Case& c : cases) {
    ShellGame g(Vars, [&](fx::Scene& s) { Window(s, c.args); });
    ASSERT_TRUE(g.loaded) << c.what;
    g.Run();
    EXPECT_EQ(g.log.First(), c.error) << c.what;
    // No case may leave a window at index 2. That includes the first case, which names index 2
    // with a width but no title.
    EXPECT_EQ(g_WindowState[2].load(), -1) << c.what;
  }
}

TEST(WindowCmd, AppliedValuesByTable) {
  struct Case {
    const char* what;
    std::function<void(fx::Scene&)> body;
    std::function<void(WindowRec*)> check;
  } cases[] = {
      {"a lone x keeps the stored y",
       [](fx::Scene& s) {
         // The second command gives only x. The y of 20 set by the first command must survive.
         Window(s, {{"x", Int(10)}, {"y", Int(20)}});
         Window(s, {{"x", Int(30)}});
       },
       [](WindowRec* r) {
         EXPECT_EQ(r->x, 30);
         EXPECT_EQ(r->y, 20);
       }},
      {"an empty title is one blank", [](fx::Scene& s) { Window(s, {{"title", Text("")}}); },
       [](WindowRec* r) { EXPECT_EQ(r->title, " "); }},
      {"a long title is cut to its buffer",
       [](fx::Scene& s) { Window(s, {{"title", Text(std::string(400, 'a'))}}); },
       [](WindowRec* r) { EXPECT_EQ(r->title.size(), kWinTitleBytes - 1); }},
      {"the logical size follows ids 7 and 8",
       [](fx::Scene& s) { Window(s, {{"width", Int(320)}, {"height", Int(240)}}); },
       [](WindowRec* r) {
         EXPECT_EQ(r->logicalW, 320);
         EXPECT_EQ(r->logicalH, 240);
         // The present size follows the logical size, so the client width changes with it.
         EXPECT_EQ(r->present.clientW, 320);
       }},
      // A size of 0 or less would divide by zero later: it becomes 1.
      {"sizes of 0 and less are made 1",
       [](fx::Scene& s) { Window(s, {{"width", Int(0)}, {"height", Int(-5)}}); },
       [](WindowRec* r) {
         EXPECT_EQ(r->logicalW, 1);
         EXPECT_EQ(r->logicalH, 1);
       }},
      {"alpha is kept as given", [](fx::Scene& s) { Window(s, {{"alpha", Int(300)}}); },
       [](WindowRec* r) { EXPECT_EQ(r->alpha, 300u); }},
      {"close mode and allowed bytes",
       [](fx::Scene& s) {
         // A maxallowed or minallowed of 0 is stored as given. WindowCommands shows that
         // minimizeAllowed 0 still lets a minimise request be recorded.
         Window(s, {{"closemode", Int(2)}, {"maxallowed", Int(0)}, {"minallowed", Int(0)}});
       },
       [](WindowRec* r) {
         EXPECT_EQ(r->closeMode.load(), 2);
         EXPECT_EQ(r->maximizeAllowed, 0);
         EXPECT_EQ(r->minimizeAllowed, 0);
       }},
      {"maximise box off and on",
       [](fx::Scene& s) { Window(s, {{"maxbox", Int(0)}}); },
       [](WindowRec* r) { EXPECT_EQ(r->style & kWsMaximizeBox, 0u); }},
  };
  for (const Case& c : cases) {
    // Each case builds a new game, so nothing one body sets carries over to the next case.
    ShellGame g(Vars, c.body);
    ASSERT_TRUE(g.loaded) << c.what;
    g.Run();
    EXPECT_TRUE(g.log.Empty()) << c.what << ": " << g.log.First();
    // Labels failures inside the check lambda, which cannot see c.what.
    SCOPED_TRACE(c.what);
    // g.rec is the main window's record.
    c.check(g.rec);
  }
}

TEST(WindowCmd, SizesAreIgnoredWhileMaximised) {
  ShellGame g(Vars, [](fx::Scene& s) {
    // Both commands give sizes: one to the main window and one to a new sub window.
    Window(s, {{"width", Int(320)}, {"clientwidth", Int(200)}});
    Window(s, {{"index", Int(1)}, {"title", Text("s")}, {"width", Int(50)}});
  });
  ASSERT_TRUE(g.loaded);
  // Set only for this run and cleared after it, so that later tests find the main window not
  // maximised.
  g_MainSize.maximized = 1;
  g.Run();
  g_MainSize.maximized = 0;
  // The main window keeps its default logical width of 800, and the new sub window keeps its
  // default of 128 instead of 50.
  EXPECT_EQ(g.rec->logicalW, 800);
  EXPECT_EQ(g_WindowRecs[1]->logicalW, 128);
}

// A wrong path leaves the set shown so far in place.
TEST(WindowCmd, MissingLayerSetKeepsTheShownSet) {
  ShellGame g(Vars, [](fx::Scene& s) { Window(s, {{"layer", Text("nosuch/")}}); });
  ASSERT_TRUE(g.loaded);
  // A group node made by the test stands for the layer set shown before the command runs.
  ObjNode* node = Obj_NewNode("shown", 5, kObjKindGroup, nullptr);
  LayerImage* r = Obj_GetImageRecord(node);
  ASSERT_NE(r, nullptr);
  r->shown = 1;
  // Hung on the main window so the command has a shown set to keep or replace.
  g.rec->layerSet = node;
  g.Run();
  EXPECT_EQ(g.log.First(), 101250);
  // After error 101250 the record still points at the old set, and that set is still marked shown.
  EXPECT_EQ(g.rec->layerSet, node);
  EXPECT_EQ(r->shown, 1);
  // Detached before the subtree is freed, so the record never holds a freed node.
  g.rec->layerSet = nullptr;
  Obj_FreeSubtree(kTreeLayer, node);
}

// A shape that cannot be made (no X window here) stops the command before
// its later arguments; the task goes on at the next pass.
TEST(WindowCmd, ShapeThatCannotBeMadeSkipsTheLaterArguments) {
  // The menu game draws layers and takes the named ones down at the end.
  menugame::MenuGame g(Vars, [](fx::Scene& s) {
    // A 16x16 layer named "mask", with no file, is the picture the shape is made from.
    s.Cmd("cg", {{"path", Text("mask")}, {"file", Text("")}, {"w", Int(16)}, {"h", Int(16)}, {"order", Int(1)}});
    // The shape comes first in the same command as maxbox, so a failing shape must keep maxbox
    // from being applied.
    Window(s, {{"shape", Text("mask")}, {"maxbox", Int(0)}});
    Window(s, {{"title", Text("after")}});
  }, {"mask"});
  ASSERT_TRUE(g.loaded);
  // A case before this one in the same process may have left the video on
  // the X server, where the shape is made.
  if (std::string(Plat_VideoDriver()) == "x11") GTEST_SKIP() << "windows on the X server take shapes";
  // A snapshot of style and title taken before the run, to show the failed command changed
  // neither.
  const uint32_t style = g.rec->style;
  const std::string title = g.rec->title;
  // One pass runs only the shape command. It logs no error, and the unchanged style shows that
  // maxbox was skipped.
  g.Run(1);
  EXPECT_TRUE(g.log.Empty()) << g.log.First();
  EXPECT_EQ(g.rec->style, style);
  EXPECT_EQ(g.rec->title, title);
  // The next pass reaches the title command, so the task was not stopped.
  g.Run(1);
  EXPECT_EQ(g.rec->title, "after");
}

TEST(WindowCmd, HideRefusesTheMainWindow) {
  ShellGame g(Vars, [](fx::Scene& s) {
    Window(s, {{"index", Int(1)}, {"title", Text("s")}});
    // Hiding sub window 1 is allowed. Hiding index 0 is refused with 101330, and the main window
    // keeps its handle.
    s.Cmd("windowhide", {{"index", Int(1)}});
    s.Cmd("windowhide", {{"index", Int(0)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  EXPECT_EQ(g.log.First(), 101330);
  EXPECT_FALSE(PlatWin_IsShown(g_WindowRecs[1]->handle));
  EXPECT_NE(g.rec->handle, nullptr);
}

TEST(WindowInfo, AnswersByTable) {
  struct Case {
    const char* what;
    std::vector<fx::Arg> args;
    // Each query is run twice, once into the int variable and once into the text variable.
    int64_t wantInt;       // into the int variable (7 = untouched)
    std::string wantText;  // into the text variable by the same query
    // Engine state the query reads, set before the run and put back after.
    uint8_t maximized = 0, fullScreen = 0;
    // The engine globals this case sets before the run, with the default member values meaning not
    // maximised, not full screen and monitor 0.
    uint32_t monitor = 0;
  } cases[] = {
      {"exists", {{"exists", Int(0)}}, 1, "seven"},
      {"the first query in the table's order", {{"width", Int(0)}, {"alpha", Int(0)}}, 256, "256"},
      {"logical height", {{"height", Int(0)}}, 600, "600"},
      {"show byte", {{"show", Int(0)}}, 0, "0"},
      {"title only into text", {{"title", Int(0)}}, 7, "test"},
      {"no query writes nothing", {}, 7, "seven"},
      {"a missing window writes zeros", {{"index", Int(3)}, {"exists", Int(0)}}, 0, ""},
      {"minimised", {{"minimized", Int(0)}}, 0, "seven"},
      // The fake display centres the 800 x 600 window at 560, 220.
      {"left edge", {{"left", Int(0)}}, 560, "560"},
      {"left before top", {{"top", Int(0)}, {"left", Int(0)}}, 560, "560"},
      {"top edge", {{"top", Int(0)}}, 220, "220"},
      {"client width", {{"clientwidth", Int(0)}}, 800, "800"},
      {"client width before client height", {{"clientheight", Int(0)}, {"clientwidth", Int(0)}}, 800, "800"},
      {"client height", {{"clientheight", Int(0)}}, 600, "600"},
      {"client height before full screen", {{"fullscreen", Int(0)}, {"clientheight", Int(0)}}, 600, "600", 0, 1},
      {"full screen", {{"fullscreen", Int(0)}}, 1, "1", 0, 1},
      {"full screen before maximised", {{"maximized", Int(0)}, {"fullscreen", Int(0)}}, 0, "0", 1, 0},
      {"maximised", {{"maximized", Int(0)}}, 1, "1", 1},
      {"maximised before monitor", {{"monitor", Int(0)}, {"maximized", Int(0)}}, 1, "1", 1, 0, 2},
      {"monitor", {{"monitor", Int(0)}}, 2, "2", 0, 0, 2},
      {"monitor before minimised", {{"minimized", Int(0)}, {"monitor", Int(0)}}, 2, "2", 0, 0, 2},
  };
  // With two queries in one command, only one is answered, picked by the engine's fixed order and
  // not by argument order. Width with alpha gives 256, the alpha, and top with left gives 560, the
  // left edge.
  for (const Case& c : cases) {
    ShellGame g(Vars, [&](fx::Scene& s) {
      std::vector<fx::Arg> a = c.args;
      // The first command writes into the int variable and the second into the text variable.
      // Title leaves the int at 7 but fills the text.
      a.push_back({"target", fx::Var(kI)});
      s.Cmd("windowinfo", a);
      std::vector<fx::Arg> b = c.args;
      b.push_back({"target", fx::Var(kS)});
      s.Cmd("windowinfo", b);
    });
    ASSERT_TRUE(g.loaded) << c.what;
    g_MainSize.maximized = c.maximized;
    g_FullScreen = c.fullScreen;
    g_CurrentMonitor = c.monitor;
    g.Run();
    // Put back after each run, so every case and later test starts unmaximised, windowed and on
    // monitor 0.
    g_MainSize.maximized = 0;
    g_FullScreen = 0;
    g_CurrentMonitor = 0;
    EXPECT_EQ(Var_GetIntElement(kI, 0), c.wantInt) << c.what;
    // A missing variable element reads as null and is compared as "<null>".
    const char* t = Var_GetStringElement(kS, 0);
    // Yes/no answers into a text variable are error 101140.
    bool flag = c.what == std::string("exists") || c.what == std::string("minimised");
    if (flag) EXPECT_EQ(g.log.First(), 101140) << c.what;
    else EXPECT_TRUE(g.log.Empty()) << c.what << ": " << g.log.First();
    EXPECT_EQ(std::string(t ? t : "<null>"), c.wantText) << c.what;
  }
}

TEST(WindowInfo, MissingWindowWritesZeroIntoADouble) {
  ShellGame g(Vars, [](fx::Scene& s) {
    // Index 2 has no window, and the query must still write 0.0 over the double's 7.0.
    s.Cmd("windowinfo", {{"index", Int(2)}, {"alpha", Int(0)}, {"target", fx::Var(kD)}});
  });
  ASSERT_TRUE(g.loaded);
  g.Run();
  EXPECT_EQ(Var_ReadFloatElement(kD, 0), 0.0);
}

// Opaque black is 0xFF000000. Any other value, such as this opaque colour, counts as part of the
// shape.
uint32_t Px(bool black) { return black ? 0xFF000000u : 0xFF102030u; }

TEST(Region, RunsOfNonBlackPixels) {
  // Row 0: . X X . X   row 1: all black   row 2: X X X X X (black = '.')
  const char* rows[] = {".XX.X", ".....", "XXXXX"};
  std::vector<uint32_t> px;
  // Rows are laid out one after another, row-major, 5 pixels each.
  for (const char* r : rows)
    for (const char* c = r; *c; ++c) px.push_back(Px(*c == '.'));
  // Each rectangle is one run in one row, with x0 inclusive and x1 exclusive. Row 0 ".XX.X" gives
  // the runs [1,3) and [4,5), row 1 gives none, and row 2 gives [0,5).
  std::vector<RgnRect> got =
      Rgn_FromNonBlack(reinterpret_cast<const uint8_t*>(px.data()), 5, 3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].x0, 1); EXPECT_EQ(got[0].x1, 3); EXPECT_EQ(got[0].y0, 0); EXPECT_EQ(got[0].y1, 1);
  EXPECT_EQ(got[1].x0, 4); EXPECT_EQ(got[1].x1, 5);
  EXPECT_EQ(got[2].x0, 0); EXPECT_EQ(got[2].x1, 5); EXPECT_EQ(got[2].y0, 2);
  // Black with less than full alpha is part of the shape.
  uint32_t clear = 0x00000000u;
  // Only fully opaque black is left out, so a transparent 0x00000000 pixel makes one rectangle.
  EXPECT_EQ(Rgn_FromNonBlack(reinterpret_cast<const uint8_t*>(&clear), 1, 1).size(), 1u);
}

// A shape of more than 2000 runs is kept whole rather than dropped.
TEST(Region, ManyRunsAreAllKept) {
  std::vector<uint32_t> px(4001);
  // Odd indices are black, so the even pixels 0, 2 up to 4000 are 2001 separate one-pixel runs.
  for (size_t i = 0; i < px.size(); ++i) px[i] = Px(i % 2 == 1);
  EXPECT_EQ(Rgn_FromNonBlack(reinterpret_cast<const uint8_t*>(px.data()), 4001, 1).size(), 2001u);
}

}  // namespace
