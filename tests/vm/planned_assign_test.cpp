// Planned integer assignments in the shapes a game meets that the plan must
// not take as its fast forms: a sum of the target and another variable (not
// a step), a step whose target is no number (nothing written through), and
// an element read at the first index past the array's first dimension
// (reported as the general path reports it).
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "scene_testutil.h"

namespace {

// Variables: 1000 int[5] = 10, 20, 30, 40, 99, 1001 int w, 1002 the int
// target v, 1003 a double, 1004 a text, 1005 left undeclared. `before` runs
// after the array is filled and before the assignment; `tamper` changes
// the loaded variables before the first pass.
LetOutcome RunAssign(uint32_t target, const fx::Expr& value, uint8_t op, int64_t v, int64_t w,
                     const std::function<void(fx::Scene&)>& before = {},
                     const std::function<void()>& tamper = {}) {
  fx::Game g;
  g.IntVar(1000, {5}, 99).IntVar(1001, {}, w).IntVar(1002, {}, v).DoubleVar(1003, {}, 1.5);
  g.TextVar(1004, {}, "t").VarCount(1010);
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  for (int k = 0; k < 4; ++k) s.Let(fx::Elem(1000, {fx::Int(k)}), fx::Int(10 * (k + 1)));
  if (before) before(s);
  return RunLetIn(g, s, target, value, op, tamper);
}

// "v = v + w" adds w: only a literal second operand makes a step.
TEST(PlannedAssign, SumsOfTheTargetAndAVariableAddTheVariable) {
  const struct {
    const char* what;
    fx::Expr value;
    int64_t want;  // v = 7, w = 100
  } cases[] = {
      {"v = v + w", fx::Add(fx::Var(1002), fx::Var(1001)), 107},
      {"v = w + v", fx::Add(fx::Var(1001), fx::Var(1002)), 107},
      {"v = v + v", fx::Add(fx::Var(1002), fx::Var(1002)), 14},
      {"v = v + 3 (a step)", fx::Add(fx::Var(1002), fx::Int(3)), 10},
      {"v = 3 + v (a step)", fx::Add(fx::Int(3), fx::Var(1002)), 10},
  };
  for (const auto& c : cases) {
    LetOutcome planned = RunAssign(1002, c.value, fx::kOpSet, 7, 100);
    EXPECT_EQ(planned.planned, 1) << c.what;
    EXPECT_EQ(planned.i, c.want) << c.what;
    EXPECT_EQ(planned.err, 0) << c.what;
    ExpectSameAsGeneral(planned, RunAssign(1002, Unplanned(c.value), fx::kOpSet, 7, 100), c.what);
  }
}

// Steps on a target that is not a number variable (a double, a text, never
// declared, or redeclared since the load) take the general path: nothing is
// written through a target the plan could not find.
TEST(PlannedAssign, StepsOnATargetThatIsNoNumberTakeTheGeneralPath) {
  const auto asDouble = [](fx::Scene& s) { s.DimFloat(fx::Var(1002), fx::Dbl(0.5)); };
  const auto asText = [](fx::Scene& s) { s.DimStr(fx::Var(1002), fx::Text("x")); };
  const struct {
    const char* what;
    uint32_t target;
    fx::Expr value;
    uint8_t op;
    std::function<void(fx::Scene&)> before;
  } cases[] = {
      {"double += 1", 1003, fx::Int(1), fx::kOpAdd, {}},
      {"text += 1", 1004, fx::Int(1), fx::kOpAdd, {}},
      {"undeclared += 1", 1005, fx::Int(1), fx::kOpAdd, {}},
      {"undeclared = undeclared + 1", 1005, fx::Add(fx::Var(1005), fx::Int(1)), fx::kOpSet, {}},
      {"redeclared double: v = v + 2", 1002, fx::Add(fx::Var(1002), fx::Int(2)), fx::kOpSet, asDouble},
      {"redeclared double: v += 2", 1002, fx::Int(2), fx::kOpAdd, asDouble},
      {"redeclared text: v = 2 + v", 1002, fx::Add(fx::Int(2), fx::Var(1002)), fx::kOpSet, asText},
  };
  for (const auto& c : cases) {
    LetOutcome planned = RunAssign(c.target, c.value, c.op, 7, 100, c.before);
    EXPECT_EQ(planned.planned, 1) << c.what;
    ExpectSameAsGeneral(planned, RunAssign(c.target, Unplanned(c.value), c.op, 7, 100, c.before), c.what);
  }
  // What the general path gives there, for the record.
  EXPECT_EQ(RunAssign(1003, fx::Int(1), fx::kOpAdd, 7, 100).d, 2.5);
  EXPECT_EQ(RunAssign(1005, fx::Int(1), fx::kOpAdd, 7, 100).err, 108010);
}

// An element read at the index equal to the first dimension is out of the
// array whatever storage the record still holds: a refused redeclaration
// ("DIM a(4, 0)" on an int[5]) leaves the first dimension at 4 while the
// five elements stay, and a[4] must then fail as the general path fails.
TEST(PlannedAssign, AReadAtTheFirstDimensionFailsAsTheGeneralPathFails) {
  const auto shrunk = [] { g_VarTable.vars[1000].dims[0] = 4; };
  const struct {
    const char* what;
    fx::Expr index;
    int64_t want;  // the element read, when it is inside
    int err;
  } cases[] = {
      {"a[3], the last element", fx::Int(3), 40, 0},
      {"a[4], one past the first dimension", fx::Int(4), 0, 107010},
      {"a[w], w = 4", fx::Var(1001), 0, 107010},
  };
  for (const auto& c : cases) {
    for (uint8_t op : {fx::kOpSet, fx::kOpAdd}) {
      std::string what = std::string(c.what) + " op " + std::to_string(op);
      fx::Expr value = fx::Elem(1000, {c.index});
      LetOutcome planned = RunAssign(1002, value, op, op == fx::kOpSet ? 0 : 7, 4, {}, shrunk);
      EXPECT_EQ(planned.planned, 1) << what;
      EXPECT_EQ(planned.err, c.err) << what;
      if (!c.err) EXPECT_EQ(planned.i, op == fx::kOpSet ? c.want : 7 + c.want) << what;
      else EXPECT_EQ(planned.i, op == fx::kOpSet ? 0 : 7) << what;
      ExpectSameAsGeneral(planned, RunAssign(1002, Unplanned(value), op, op == fx::kOpSet ? 0 : 7, 4, {}, shrunk),
                          what);
    }
  }
}

}  // namespace
