// The assignment and declaration commands run from fixture scenes.
#include <gtest/gtest.h>

#include <functional>

#include "scene_testutil.h"

namespace {

// Runs `body` in the system task of a game with a few variables: 1000 int,
// 1001 int[4], 1002 double, 1003 text, 1004 text[2], 53 (the call values)
// and 49 (read-only).
struct GameRun {
  // Builds a fresh game for each instance, so each table case starts from the same values: body
  // runs after SYSTEM_START, EndWithWait closes the scene, and two frames run only when LoadGame
  // returns 0. The log member is constructed before this body runs, so it records errors from both
  // loading and running. Script_FreeAll is left to the caller.
  explicit GameRun(const std::function<void(fx::Scene&)>& body, const std::function<void(fx::Game&)>& more = {}) {
    g_RunFlags.quitRequested = 0;  // cases of a table run in one process
    fx::Game g;
    // Starting values the cases trace from: 1000 is 10, each of the four elements of 1001 is 1,
    // 1002 is 1.5 and 1003 is "ab".
    g.IntVar(1000, {}, 10).IntVar(1001, {4}, 1).DoubleVar(1002, {}, 1.5).TextVar(1003, {}, "ab");
    g.TextVar(1004, {2}, "x").IntVar(53, {17}).IntVar(49).IntVar(1005).IntVar(1006).IntVar(1007);
    // The optional hook declares extra variables before the scene is built, such as the double
    // array 1008 or the system variables 415, 147 and 144.
    if (more) more(g);
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    body(s);
    EndWithWait(s);
    loaded = LoadGame(g);
    // A failed load skips the frames and leaves loaded nonzero, which each test checks with
    // ASSERT_EQ before it reads anything.
    if (loaded == 0) RunFrames(2);
  }
  int loaded;
  ErrCapture log;
};

// Each case starts from 1000 = 10. Operator 1 adds (13), 2 subtracts (7), 3 multiplies (30), 4
// divides (10/3 = 3) and 5 takes the remainder (10%3 = 1). With v = 0, operators 4 and 5 leave 10
// and log nothing. Operators 6, 7 and 8 give the bitwise and, or and xor: 10&6 = 2, 10|5 = 15,
// 10^3 = 9.
TEST(Let, IntegerElementWithEachOperator) {
  struct Case {
    uint8_t op;
    int64_t v, want;
  } cases[] = {{0, 3, 3}, {1, 3, 13}, {2, 3, 7}, {3, 3, 30}, {4, 3, 3}, {4, 0, 10},
               {5, 3, 1}, {5, 0, 10}, {6, 6, 2}, {7, 5, 15}, {8, 3, 9}};
  for (const auto& c : cases) {
    GameRun r([&](fx::Scene& s) { s.Let(fx::Var(1000), fx::Int(c.v), c.op); });
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(IntVar(1000), c.want) << int(c.op);
    EXPECT_TRUE(r.log.Empty()) << r.log.First();
    Script_FreeAll();
  }
}

// Element 3 gets 10 (from 1000) times 2 = 20. 1002 goes from 1.5 to 5.0 because 7/2 is taken as
// 3.5, not 3. The write to element 9 of the four-element 1001 logs 107010.
TEST(Let, ElementsDoublesAndTexts) {
  GameRun r([](fx::Scene& s) {
    s.Let(fx::Elem(1001, {fx::Int(2)}), fx::Int(5));
    s.Let(fx::Elem(1001, {fx::Int(3)}), fx::Asm("H$1000 L2 *"));
    s.Let(fx::Var(1002), fx::Asm("L7 L2 /"), fx::kOpAdd);  // always double arithmetic
    s.Let(fx::Var(1003), fx::Text("cd"), 1);                 // append
    s.Let(fx::Elem(1004, {fx::Int(1)}), fx::Text("new"));
    s.Let(fx::Elem(1001, {fx::Int(9)}), fx::Int(5));        // beyond: 107010
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_EQ(IntVar(1001, 2), 5);
  EXPECT_EQ(IntVar(1001, 3), 20);
  EXPECT_DOUBLE_EQ(DblVar(1002), 5.0);
  EXPECT_EQ(StrVar(1003), "abcd");
  EXPECT_EQ(StrVar(1004, 1), "new");
  EXPECT_EQ(StrVar(1004, 0), "x");
  EXPECT_EQ(r.log.First(), 107010);
}

// Whole writes the value into every element and keeps the element count at 4.
TEST(Let, WholeVariableRefillsEveryElement) {
  GameRun r([](fx::Scene& s) {
    s.Let(fx::Whole(1001), fx::Int(8));
    s.Let(fx::Whole(1004), fx::Text("all"));
  });
  ASSERT_EQ(r.loaded, 0);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(IntVar(1001, i), 8);
  EXPECT_EQ(g_VarTable.vars[1001].count, 4);
  EXPECT_EQ(StrVar(1004, 0), "all");
  EXPECT_EQ(StrVar(1004, 1), "all");
}

// A text target with operator 2 gives 101140, and so does operator 9. A read-only or non-variable
// target gives 101150. A reference through 50 or 51 to a variable of the other type gives 108230,
// and an undeclared user variable gives 108010.
TEST(Let, ErrorsByTarget) {
  struct Case {
    const char* what;
    std::function<void(fx::Scene&)> body;
    int err;
  } cases[] = {
      {"text with operator 2", [](fx::Scene& s) { s.Let(fx::Var(1003), fx::Text("x"), 2); }, 101140},
      {"operator 9", [](fx::Scene& s) { s.Let(fx::Var(1000), fx::Int(1), 9); }, 101140},
      {"read-only system variable", [](fx::Scene& s) { s.Let(fx::Var(49), fx::Int(1)); }, 101150},
      {"no variable", [](fx::Scene& s) { s.Let(fx::Int(3), fx::Int(1)); }, 101150},
      {"through 50 to a double", [](fx::Scene& s) { s.Let(fx::Elem(50, {fx::Var(1002, '#')}), fx::Int(1)); }, 108230},
      {"through 51 to an int", [](fx::Scene& s) { s.Let(fx::Elem(51, {fx::Var(1000, '#')}), fx::Int(1)); }, 108230},
      {"undeclared user variable", [](fx::Scene& s) { s.Let(fx::Var(1010), fx::Int(1)); }, 108010},
  };
  for (const auto& c : cases) {
    GameRun r(c.body);
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(r.log.First(), c.err) << c.what;
    Script_FreeAll();
  }
}

TEST(Let, ThroughFiftyAndFiftyOne) {
  GameRun r([](fx::Scene& s) {
    s.Let(fx::Elem(50, {fx::Elem(1001, {fx::Int(2)}, '#')}), fx::Int(4), fx::kOpAdd);
    s.Let(fx::Elem(51, {fx::Var(1002, '#')}), fx::Dbl(0.25), fx::kOpAdd);
    s.Let(fx::Var(1000), fx::Elem(50, {fx::Elem(1001, {fx::Int(2)}, '#')}));
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_EQ(IntVar(1001, 2), 5);
  EXPECT_DOUBLE_EQ(DblVar(1002), 1.75);
  EXPECT_EQ(IntVar(1000), 5);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
}

// Operators through 50 and 51 act on elements 0 to count-1 only: a
// reference (number << 32) + index one past the last element changes
// nothing and writes nothing past the array (the sanitized build sees it).
TEST(Let, ElementOperatorsStopAtTheLastElement) {
  // A reference packs the variable number above bit 32 and the index below: ref(1001, 3) is 1001 *
  // 4294967296 + 3 = 4299262263299.
  auto ref = [](int64_t var, int64_t index) { return fx::Int((var << 32) + index); };
  struct Case {
    const char* what;
    std::function<void(fx::Scene&)> body;
    int64_t last;  // element 3 of 1001 after the body
    double dbl;    // element 1 of 1008 after the body
  } cases[] = {
      {"int, last element", [&](fx::Scene& s) { s.Let(fx::Elem(50, {ref(1001, 3)}), fx::Int(7), fx::kOpAdd); }, 8, 2.5},
      {"int, one past", [&](fx::Scene& s) { s.Let(fx::Elem(50, {ref(1001, 4)}), fx::Int(7), fx::kOpAdd); }, 1, 2.5},
      {"int by a double, one past", [&](fx::Scene& s) { s.Let(fx::Elem(50, {ref(1001, 4)}), fx::Dbl(2.0), fx::kOpMul); }, 1, 2.5},
      {"double, last element", [&](fx::Scene& s) { s.Let(fx::Elem(51, {ref(1008, 1)}), fx::Dbl(0.25), fx::kOpAdd); }, 1, 2.75},
      {"double, one past", [&](fx::Scene& s) { s.Let(fx::Elem(51, {ref(1008, 2)}), fx::Dbl(0.25), fx::kOpAdd); }, 1, 2.5},
      {"double by an int, one past", [&](fx::Scene& s) { s.Let(fx::Elem(51, {ref(1008, 2)}), fx::Int(3), fx::kOpMul); }, 1, 2.5},
  };
  for (const auto& c : cases) {
    // Each case declares 1008 as two doubles of 2.5, so its last element is index 1 and one past
    // is index 2.
    GameRun r(c.body, [](fx::Game& g) { g.DoubleVar(1008, {2}, 2.5); });
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(IntVar(1001, 3), c.last) << c.what;
    EXPECT_DOUBLE_EQ(DblVar(1008, 1), c.dbl) << c.what;
    EXPECT_TRUE(r.log.Empty()) << c.what << " " << r.log.First();
    Script_FreeAll();
  }
}

// sub receives 5 and 6 through 53. Index 1 holds the first value, so doubling it gives 10, and
// index 2 reads 6. Index 9 lies past the two passed values: the write there is ignored and the
// read gives 0, with no error logged.
TEST(Let, CallValuesThroughFiftyThree) {
  GameRun r([](fx::Scene& s) {
    s.Call("sub", {fx::Int(5), fx::Int(6)});
    // Return brings control back here, and the jump keeps the sub body from running again in
    // sequence.
    s.Jump("done");
    s.Label("sub");
    s.Let(fx::Elem(53, {fx::Int(1)}), fx::Int(2), fx::kOpMul);
    s.Let(fx::Var(1005), fx::Elem(53, {fx::Int(1)}));
    s.Let(fx::Var(1006), fx::Elem(53, {fx::Int(2)}));
    s.Let(fx::Elem(53, {fx::Int(9)}), fx::Int(2));  // beyond the count: nothing
    s.Let(fx::Var(1007), fx::Elem(53, {fx::Int(9)}));
    s.Return();
    s.Label("done");
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_EQ(IntVar(1005), 10);
  EXPECT_EQ(IntVar(1006), 6);
  EXPECT_EQ(IntVar(1007), 0);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
}

// 1001 becomes 3 by 4 = 12 elements with two dimensions and 9 in its last element. 1003 becomes a
// two-element text with "t" at index 1. 1000 accepts 2000 by 2000 = 4000000 elements without an
// error.
TEST(Dim, DeclarationsRebuildTheVariable) {
  GameRun r([](fx::Scene& s) {
    s.Dim(fx::Elem(1001, {fx::Int(3), fx::Int(4)}), fx::Int(9));
    s.DimFloat(fx::Var(1002), fx::Dbl(0.5));
    s.DimStr(fx::Elem(1003, {fx::Int(2)}), fx::Text("t"));
    s.Dim(fx::Elem(1000, {fx::Int(2000), fx::Int(2000)}), fx::Int(1));
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_EQ(g_VarTable.vars[1001].count, 12);
  EXPECT_EQ(g_VarTable.vars[1001].dimCount, 2);
  EXPECT_EQ(IntVar(1001, 11), 9);
  EXPECT_DOUBLE_EQ(DblVar(1002), 0.5);
  EXPECT_EQ(StrVar(1003, 1), "t");
  EXPECT_EQ(g_VarTable.vars[1000].count, 4000000);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
}

// 2001 by 2000 = 4002000 elements, one row more than the size accepted above, gives 101100, and so
// does a dimension of 2^33. A dimension of 0 or -1 gives 101110.
TEST(Dim, SizeErrors) {
  struct Case {
    std::vector<int64_t> dims;
    int err;
  } cases[] = {{{2001, 2000}, 101100}, {{0}, 101110}, {{-1}, 101110}, {{int64_t(1) << 33}, 101100}};
  for (const auto& c : cases) {
    GameRun r([&](fx::Scene& s) {
      std::vector<fx::Expr> idx;
      for (int64_t d : c.dims) idx.push_back(fx::Int(d));
      s.Dim(fx::Elem(1001, idx), fx::Int(1));
    });
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(r.log.First(), c.err);
    Script_FreeAll();
  }
}

}  // namespace

namespace {

// Each value is copied into 1005, 1006 or 1007 right after it is set, so the checks see what the
// setter stored.
TEST(Let, WritableSystemVariables) {
  GameRun r(
      [](fx::Scene& s) {
        s.Let(fx::Var(415), fx::Int(13));                    // button 0 -> Enter
        s.Let(fx::Var(1005), fx::Var(415));
        s.Let(fx::Elem(144, {fx::Int(13)}), fx::Int(-5));    // key up: a negative value stays
        s.Let(fx::Var(1006), fx::Elem(144, {fx::Int(13)}));
        s.Let(fx::Var(147), fx::Int(4));                     // key up: a positive value clears
        s.Let(fx::Var(1007), fx::Var(147));
      },
      [](fx::Game& g) { g.IntVar(415).IntVar(147).IntVar(144, {1024}); });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_EQ(IntVar(1005), 13);
  EXPECT_EQ(IntVar(1006), -5);
  EXPECT_EQ(IntVar(1007), 0);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
}

}  // namespace
