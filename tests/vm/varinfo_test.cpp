// Command 101 run from fixture scenes.
#include <gtest/gtest.h>

#include <functional>

#include "scene_testutil.h"

namespace {

// The last three are the outputs: int 1004 and double 1005 start at -9 and text 1006 at "keep", so
// an untouched target stays visible.
constexpr uint32_t kInts = 1000, kDbls = 1001, kTexts = 1002, kGrid = 1003, kOutI = 1004, kOutD = 1005,
                   kOutT = 1006;

// 1000 int[4] = 5 6 7 6, 1001 double[3] = 0.5 2.5 2.5, 1002 text[3] =
// "a" "あいう" "", 1003 int[3][4], 1004 int (-9), 1005 double (-9), 1006 text.
struct InfoRun {
  // Stores the listed array values first, then runs body and one frame. The log member is
  // constructed before this body runs, so it records errors from both the load and the run.
  explicit InfoRun(const std::function<void(fx::Scene&)>& body) {
    g_RunFlags.quitRequested = 0;
    fx::Game g;
    g.IntVar(kInts, {4}).DoubleVar(kDbls, {3}).TextVar(kTexts, {3}).IntVar(kGrid, {3, 4});
    g.IntVar(kOutI, {}, -9).DoubleVar(kOutD, {}, -9).TextVar(kOutT, {}, "keep");
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    const int64_t ints[] = {5, 6, 7, 6};
    for (int i = 0; i < 4; ++i) s.Let(fx::Elem(kInts, {fx::Int(i)}), fx::Int(ints[i]));
    const double dbls[] = {0.5, 2.5, 2.5};
    for (int i = 0; i < 3; ++i) s.Let(fx::Elem(kDbls, {fx::Int(i)}), fx::Dbl(dbls[i]));
    s.Let(fx::Elem(kTexts, {fx::Int(0)}), fx::Text("a"));
    // Six bytes, which the length case counts as 3 characters and charwidth measures as width 2.
    s.Let(fx::Elem(kTexts, {fx::Int(1)}), fx::Text("\x82\xa0\x82\xa2\x82\xa4"));
    body(s);
    EndWithWait(s);
    loaded = LoadGame(g);
    if (loaded == 0) RunFrames(1);
  }
  int loaded;
  ErrCapture log;
};

fx::Expr E(uint32_t var, int64_t i) { return fx::Elem(int32_t(var), {fx::Int(i)}); }

// Each case writes its answer into 1004. 6 is first found at index 1, and from start 2 at index 3.
// 2.5 is first found at index 1 and the empty text at index 2, and a missing key gives -1. A third
// dimension of the 3 by 4 grid gives 0, and so does the dimension count of a scalar. With both
// search and type given, the result is the type, 1.
TEST(VarInfo, TypeShapeLengthAndSearch) {
  struct Case {
    const char* what;
    fx::Expr source;
    std::vector<fx::Arg> args;
    int64_t want;
  } cases[] = {
      {"type int", fx::Var(kInts), {{"type", fx::Int(0)}}, 1},
      {"type double", fx::Var(kDbls), {{"type", fx::Int(0)}}, 2},
      {"type text", fx::Var(kTexts), {{"type", fx::Int(0)}}, 3},
      {"dimension count", fx::Var(kGrid), {{"dims", fx::Int(0)}}, 2},
      {"dimension 1", fx::Var(kGrid), {{"dim1", fx::Int(0)}}, 3},
      {"dimension 2", fx::Var(kGrid), {{"dim2", fx::Int(0)}}, 4},
      {"dimension 3 absent", fx::Var(kGrid), {{"dim3", fx::Int(0)}}, 0},
      {"scalar has no dimensions", fx::Var(kOutI), {{"dims", fx::Int(0)}}, 0},
      {"length of double-byte text", E(kTexts, 1), {{"length", fx::Int(0)}}, 3},
      {"length of single-byte text", E(kTexts, 0), {{"length", fx::Int(0)}}, 1},
      {"length of empty text", E(kTexts, 2), {{"length", fx::Int(0)}}, 0},
      {"search int", fx::Var(kInts), {{"search", fx::Int(0)}, {"keyint", fx::Int(6)}}, 1},
      {"search int from 2", fx::Var(kInts), {{"search", fx::Int(0)}, {"keyint", fx::Int(6)}, {"start", fx::Int(2)}}, 3},
      {"search int missing", fx::Var(kInts), {{"search", fx::Int(0)}, {"keyint", fx::Int(9)}}, -1},
      {"search double", fx::Var(kDbls), {{"search", fx::Int(0)}, {"keydouble", fx::Dbl(2.5)}}, 1},
      {"search double missing", fx::Var(kDbls), {{"search", fx::Int(0)}, {"keydouble", fx::Dbl(2)}}, -1},
      {"search text", fx::Var(kTexts), {{"search", fx::Int(0)}, {"keytext", fx::Text("\x82\xa0\x82\xa2\x82\xa4")}}, 1},
      {"search empty text", fx::Var(kTexts), {{"search", fx::Int(0)}, {"keytext", fx::Text("")}}, 2},
      {"search text missing", fx::Var(kTexts), {{"search", fx::Int(0)}, {"keytext", fx::Text("b")}}, -1},
      {"type before search", fx::Var(kInts), {{"search", fx::Int(0)}, {"type", fx::Int(0)}}, 1},
  };
  for (auto& c : cases) {
    InfoRun r([&](fx::Scene& s) {
      // source and target always come first, followed by the case's own arguments.
      std::vector<fx::Arg> args = {{"source", c.source}, {"target", fx::Var(kOutI)}};
      args.insert(args.end(), c.args.begin(), c.args.end());
      s.Cmd("varinfo", args);
    });
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(IntVar(kOutI), c.want) << c.what;
    EXPECT_TRUE(r.log.Empty()) << c.what << ": " << r.log.First();
    Script_FreeAll();
  }
}

// The first character's width goes into an int as 2 and into a double as 1.0. A text target keeps
// "keep", and writing to element 9 of the four-element 1000 leaves element 3 at 6.
TEST(VarInfo, CharacterWidthByTarget) {
  InfoRun r([&](fx::Scene& s) {
    s.Cmd("varinfo", {{"source", E(kTexts, 1)}, {"target", fx::Var(kOutI)}, {"charwidth", fx::Int(0)}});
    s.Cmd("varinfo", {{"source", E(kTexts, 0)}, {"target", fx::Var(kOutD)}, {"charwidth", fx::Int(0)}});
    s.Cmd("varinfo", {{"source", E(kTexts, 1)}, {"target", fx::Var(kOutT)}, {"charwidth", fx::Int(0)}});
    s.Cmd("varinfo", {{"source", E(kTexts, 1)}, {"target", E(kInts, 9)}, {"charwidth", fx::Int(0)}});
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_EQ(IntVar(kOutI), 2);
  EXPECT_DOUBLE_EQ(DblVar(kOutD), 1.0);
  EXPECT_EQ(StrVar(kOutT), "keep");  // a text target is left alone
  EXPECT_EQ(IntVar(kInts, 3), 6);
}

// An empty text has no character to measure (101450), and length applies only to texts (108220).
// The Let after the command is never reached, so 1004 keeps -9.
TEST(VarInfo, ErrorsByNumber) {
  struct Case {
    const char* what;
    fx::Expr source;
    const char* fn;
    int err;
  } cases[] = {
      {"width of an empty text", E(kTexts, 2), "charwidth", 101450},
      {"length of an int", fx::Var(kInts), "length", 108220},
      {"length of a double", fx::Var(kDbls), "length", 108220},
  };
  for (auto& c : cases) {
    InfoRun r([&](fx::Scene& s) {
      s.Cmd("varinfo", {{"source", c.source}, {"target", fx::Var(kOutI)}, {c.fn, fx::Int(0)}});
      s.Let(fx::Var(kOutI), fx::Int(1));  // not reached: the error quits
    });
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(r.log.First(), c.err) << c.what;
    EXPECT_EQ(IntVar(kOutI), -9) << c.what;
    Script_FreeAll();
  }
}

}  // namespace

namespace {
// A text target cannot take the number: the setter reports 101140 and the
// command ends with -1 instead of going on as if it had stored it.
TEST(VarInfo, UnstorableResultEndsWithMinusOne) {
  // The type, 1, cannot go into text 1006, so 101140 is logged. The last result is 0xFF, the byte
  // form of -1, and 1006 keeps "keep".
  InfoRun r([](fx::Scene& s) {
    s.Cmd("varinfo", {{"source", fx::Var(kInts)}, {"target", fx::Var(kOutT)}, {"type", fx::Int(0)}});
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_TRUE(r.log.Has(101140));
  EXPECT_EQ(g_VmRun.vmLastResult, 0xFF);
  EXPECT_EQ(StrVar(kOutT), "keep");
  Script_FreeAll();
}
}  // namespace
