// Planned element reads ("v += a[i]"), text appends in place and the
// argument ids of one call not leaking into the next: each gives what the
// general path gives.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "scene_testutil.h"

namespace {

struct Outcome {
  int64_t i = 0;
  int err = 0;
  int planned = 0;
};

// Variables: 48 the loop counter's record (unless left out), 53 the passed
// integers' record, 1000 int[5] = 10, 20, 30, 40, 50, 1001 int[3][4] with
// element k = k, 1002 double[5] = 2.5, 1003 text[5], 1004 int index,
// 1005 the int target (starting at 1), 1006 double index. The assignment
// runs three times in LOOP(3), so the counter is 1, 2, 3.
Outcome RunRead(const fx::Expr& value, uint8_t op, int64_t index, bool counterRecord = true) {
  g_RunFlags.quitRequested = 0;
  ErrCapture log;
  fx::Game g;
  if (counterRecord) g.IntVar(48);
  g.IntVar(53, {17});
  g.IntVar(1000, {5}).IntVar(1001, {3, 4}).DoubleVar(1002, {5}, 2.5).TextVar(1003, {5}, "7");
  g.IntVar(1004, {}, index).IntVar(1005, {}, 1).DoubleVar(1006, {}, 2.75);
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  for (int k = 0; k < 5; ++k) s.Let(fx::Elem(1000, {fx::Int(k)}), fx::Int(10 * (k + 1)));
  for (int k = 0; k < 12; ++k) s.Let(fx::Elem(1001, {fx::Int(k / 4), fx::Int(k % 4)}), fx::Int(k));
  s.Loop(fx::Int(3));
  s.Let(fx::Var(1005), value, op);
  s.EndLoop();
  EndWithWait(s);
  Outcome o;
  EXPECT_EQ(LoadGame(g), 0);
  const SceneCode* code = Scene_Code(0);
  for (uint32_t k = 0; code && k < code->count; ++k) o.planned += code->handlers[1][k] == Cmd_LetPlanned;
  RunFrames(2);
  o.i = IntVar(1005);
  o.err = log.First();
  Script_FreeAll();
  g_RunFlags.quitRequested = 0;
  return o;
}

TEST(LetRead, ElementReadsMatchTheEvaluator) {
  const fx::Expr counter = fx::Var(48);
  const struct {
    const char* what;
    fx::Expr value;
    int64_t index;     // variable 1004
    int planned;       // instructions the loader planned
    bool counterRecord = true;
  } cases[] = {
      {"a[counter]", fx::Elem(1000, {counter}), 0, 1},
      {"a[counter], no counter record", fx::Elem(1000, {counter}), 0, 1, false},
      {"a[literal]", fx::Elem(1000, {fx::Int(4)}), 0, 1},
      {"a[8-bit literal]", fx::Elem(1000, {fx::Int8(2)}), 0, 1},
      {"a[double literal]", fx::Elem(1000, {fx::Asm("F2.9")}), 0, 1},
      {"a[variable]", fx::Elem(1000, {fx::Var(1004)}), 3, 1},
      {"a[double variable]", fx::Elem(1000, {fx::Var(1006)}), 0, 1},
      {"a[variable] past the end", fx::Elem(1000, {fx::Var(1004)}), 5, 1},
      {"a[variable] negative", fx::Elem(1000, {fx::Var(1004)}), -1, 1},
      {"two-dimensional, one index", fx::Elem(1001, {fx::Var(1004)}), 2, 1},
      {"two-dimensional, two indices", fx::Elem(1001, {fx::Int(1), fx::Int(2)}), 0, 0},
      {"double array", fx::Elem(1002, {counter}), 0, 1},
      {"text array", fx::Elem(1003, {counter}), 0, 1},
      {"passed values outside a call", fx::Elem(53, {fx::Int(1)}), 0, 1},
      {"undeclared array", fx::Elem(1007, {fx::Int(0)}), 0, 1},
      {"reference sigil", fx::Elem(1000, {counter}, '#'), 0, 0},
      {"index by reference", fx::Elem(1000, {fx::Var(1004, '#')}), 0, 0},
      {"system variable 50", fx::Elem(50, {fx::Int(0)}), 0, 0},
  };
  for (const auto& c : cases) {
    for (uint8_t op : {fx::kOpSet, fx::kOpAdd, fx::kOpMul, fx::kOpXor}) {
      std::string what = std::string(c.what) + " op " + std::to_string(op);
      Outcome planned = RunRead(c.value, op, c.index, c.counterRecord);
      Outcome general = RunRead(Unplanned(c.value), op, c.index, c.counterRecord);
      EXPECT_EQ(planned.planned, c.planned) << what;
      EXPECT_EQ(general.planned, 0) << what;
      EXPECT_EQ(planned.i, general.i) << what;
      EXPECT_EQ(planned.err, general.err) << what;
    }
  }
  // The walk itself: 1 + a[1] + a[2] + a[3].
  EXPECT_EQ(RunRead(fx::Elem(1000, {counter}), fx::kOpAdd, 0).i, 1 + 20 + 30 + 40);
  EXPECT_EQ(RunRead(fx::Elem(1000, {fx::Var(1004)}), fx::kOpAdd, 5).err, 107010);
}

// Steps (v = v + k, v = k + v, v += k) wrap as the evaluator does.
TEST(LetRead, StepsWrapLikeTheEvaluator) {
  const int64_t kMax = INT64_MAX;
  const fx::Expr values[] = {fx::Add(fx::Var(1005), fx::Int(kMax)), fx::Add(fx::Int(-3), fx::Var(1005)),
                             fx::Int(kMax)};
  const uint8_t ops[] = {fx::kOpSet, fx::kOpSet, fx::kOpAdd};
  for (int k = 0; k < 3; ++k) {
    Outcome planned = RunRead(values[k], ops[k], 0);
    Outcome general = RunRead(Unplanned(values[k]), ops[k], 0);
    EXPECT_EQ(planned.planned, 1) << k;
    EXPECT_EQ(planned.i, general.i) << k;
    EXPECT_EQ(planned.err, general.err) << k;
  }
}

// Text appends: long texts, a set in between, array elements, resizes and
// a NUL inside a stored text (the text reads up to it, and so it grows).
TEST(TextAppend, GrowsInPlaceAndReadsAsBefore) {
  g_RunFlags.quitRequested = 0;
  fx::Game g;
  g.TextVar(1000).TextVar(1001, {3}, "ab");
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  s.Loop(fx::Int(60000));
  s.Let(fx::Var(1000), fx::Text("xy"), fx::kOpAdd);
  s.EndLoop();
  s.Let(fx::Elem(1001, {fx::Int(1)}), fx::Text("c"), fx::kOpAdd);
  EndWithWait(s);
  ASSERT_EQ(LoadGame(g), 0);
  RunFrames(1);
  std::string want;
  for (int k = 0; k < 60000; ++k) want += "xy";
  EXPECT_EQ(StrVar(1000), want);
  EXPECT_EQ(StrVar(1001, 0), "ab");
  EXPECT_EQ(StrVar(1001, 1), "abc");
  EXPECT_EQ(StrVar(1001, 2), "ab");

  // A shorter text set over a long one: the next append goes after it.
  ASSERT_EQ(Var_SetStringElement(1000, 0, "q"), 0);
  ASSERT_EQ(Var_AppendStringElementN(1000, 0, "rs", 2), 0);
  EXPECT_EQ(StrVar(1000), "qrs");
  // A stored NUL ends the text; appended bytes go where it reads to.
  ASSERT_EQ(Var_SetStringElementN(1000, 0, "ab\0cd", 5), 0);
  ASSERT_EQ(Var_AppendStringElementN(1000, 0, "x\0y", 3), 0);
  EXPECT_EQ(StrVar(1000), "abx");
  ASSERT_EQ(Var_AppendStringElementN(1000, 0, "z", 1), 0);
  EXPECT_EQ(StrVar(1000), "abxz");
  // Lengths move with the elements when the array is resized.
  ASSERT_EQ(Var_Resize(1001, 5), 0);
  ASSERT_EQ(Var_AppendStringElementN(1001, 1, "d", 1), 0);
  ASSERT_EQ(Var_AppendStringElementN(1001, 4, "e", 1), 0);
  EXPECT_EQ(StrVar(1001, 1), "abcd");
  EXPECT_EQ(StrVar(1001, 4), "e");
  // Outside the element range or on a number variable: as a set would.
  EXPECT_EQ(Var_AppendStringElementN(1001, 5, "e", 1), -1);
  Script_FreeAll();
  g_RunFlags.quitRequested = 0;
}

// A call announcing three integers gets flags only for those it passes,
// whatever the call before it passed.
TEST(CallArgs, GivenFlagsDoNotOutliveTheirCall) {
  g_RunFlags.quitRequested = 0;
  fx::Game g;
  g.IntVar(53, {17}).IntVar(57, {17}).IntVar(1000, {6}).IntVar(1001);
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  s.Cmd("call", {{"label", fx::Text("g")}, {"i1", fx::Int(5)}, {"i2", fx::Int(6)}, {"i3", fx::Int(7)}},
        fx::Scene::PackCounts(3, 0, 0));
  s.Cmd("call", {{"label", fx::Text("g")}, {"i1", fx::Int(8)}}, fx::Scene::PackCounts(3, 0, 0));
  EndWithWait(s);
  s.Label("g");
  for (int k = 1; k <= 3; ++k) {
    s.Let(fx::Elem(1000, {fx::Var(1001)}), fx::Add(fx::Mul(fx::Elem(57, {fx::Int(k)}), fx::Int(100)),
                                                   fx::Elem(53, {fx::Int(k)})));
    s.Let(fx::Var(1001), fx::Int(1), fx::kOpAdd);
  }
  s.Return();
  ASSERT_EQ(LoadGame(g), 0);
  RunFrames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  const int64_t want[] = {105, 106, 107, 108, 0, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(IntVar(1000, k), want[k]) << k;
  Script_FreeAll();
}

}  // namespace
