// Pre-decoded integer assignments: every planned shape gives exactly what
// the general evaluator gives for the same expression (a trailing ',' token,
// a no-op, keeps an expression off the plan and serves as the reference),
// and whatever the plan cannot do at run time falls back to the general way.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "scene_testutil.h"

namespace {

// kMin and kMax make the pairs where two's-complement results overflow: kMin / -1, kMin % -1, kMax
// + 1 and kMin * kMin. The planned and general paths must agree on how each one wraps or fails.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Variables: 1000 a, 1001 b (ints), 1002 double 2.75, 1003 double 0,
// 1004 text "t", 1005 int target; 1006 stays undeclared.
LetOutcome RunLet(int64_t a, int64_t b, int64_t init, uint32_t target, const fx::Expr& value, uint8_t op,
               const std::function<void(fx::Scene&)>& before = {}) {
  // Each call builds a fresh game, so no variable values carry from one run to the next. Variable
  // 1007 is also declared as a plain int, for the redeclaration case further down.
  fx::Game g;
  g.IntVar(1000, {}, a).IntVar(1001, {}, b).DoubleVar(1002, {}, 2.75).DoubleVar(1003);
  g.TextVar(1004, {}, "t").IntVar(1005, {}, init).IntVar(1007);
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  // The hook adds commands between the label and the assignment, so a variable's type can change
  // at run time after the loader has already planned the instruction.
  if (before) before(s);
  return RunLetIn(g, s, target, value, op);
}

// 7 pairs × 8 operators × 4 shapes gives 224 runs. Each run checks that exactly one instruction
// was planned and that its outcome equals the run of the Unplanned copy.
TEST(LetPlan, EveryOperatorAndShapeMatchesTheEvaluator) {
  struct Pair {
    int64_t a, b;
  } pairs[] = {{10, 3}, {-7, 2}, {7, 0}, {kMin, -1}, {kMax, 1}, {kMin, kMin}, {-1, 5}};
  const char ops[] = {'+', '-', '*', '/', '%', 'A', 'O', '^'};
  using Shape = std::function<fx::Expr(int64_t, int64_t, char)>;
  // The shapes ignore whichever of a and b reaches the expression as a variable, because RunLet
  // has already stored both values in 1000 and 1001.
  const std::pair<const char*, Shape> shapes[] = {
      {"var op var", [](int64_t, int64_t, char op) { return fx::Bin(fx::Var(1000), fx::Var(1001), op); }},
      {"var op lit", [](int64_t, int64_t b, char op) { return fx::Bin(fx::Var(1000), fx::Int(b), op); }},
      {"lit op var", [](int64_t a, int64_t, char op) { return fx::Bin(fx::Int(a), fx::Var(1001), op); }},
      {"lit op lit", [](int64_t a, int64_t b, char op) { return fx::Bin(fx::Int(a), fx::Int(b), op); }},
  };
  for (const auto& p : pairs) {
    for (char op : ops) {
      for (const auto& [name, shape] : shapes) {
        fx::Expr e = shape(p.a, p.b, op);
        std::string what = std::string(name) + " " + op + " a=" + std::to_string(p.a) + " b=" + std::to_string(p.b);
        // The target 1005 starts at 0 and the operator is kOpSet, so the stored value is exactly
        // the expression's result.
        LetOutcome planned = RunLet(p.a, p.b, 0, 1005, e, fx::kOpSet);
        EXPECT_EQ(planned.planned, 1) << what;
        ExpectSameAsGeneral(planned, RunLet(p.a, p.b, 0, 1005, Unplanned(e), fx::kOpSet), what);
      }
    }
  }
}

// The values cover a variable, literals of four integer widths, and doubles that are all stored
// into the int target. One double, -1e300, lies far outside the int64 range, so its conversion
// must also match the general path.
TEST(LetPlan, AssignmentOperatorsAndLiteralForms) {
  const fx::Expr values[] = {fx::Var(1000), fx::Int(-3), fx::Int8(-5), fx::Int16(300), fx::Int32(-70000),
                             fx::Asm("F2.9"), fx::Asm("F-1e300"), fx::Var(1002)};
  // Walking from kOpSet to kOpXor depends on the operator codes being consecutive.
  for (uint8_t op = fx::kOpSet; op <= fx::kOpXor; ++op) {
    for (const auto& v : values) {
      // An initial value of 0 or kMin puts the target's current value at an edge for the operators
      // that combine it with the new value.
      for (int64_t init : {int64_t(100), kMin, int64_t(0)}) {
        std::string what = "op " + std::to_string(op) + " init " + std::to_string(init);
        LetOutcome planned = RunLet(6, 0, init, 1005, v, op);
        EXPECT_EQ(planned.planned, 1) << what;
        ExpectSameAsGeneral(planned, RunLet(6, 0, init, 1005, Unplanned(v), op), what);
      }
    }
  }
}

// Shapes and targets the plan leaves alone, or hands back at run time.
TEST(LetPlan, FallsBackWhereThePlanDoesNotFit) {
  struct Case {
    const char* what;
    uint32_t target;
    fx::Expr value;
    int planned;  // instructions the loader planned
    std::function<void(fx::Scene&)> before;
  } cases[] = {
      {"double target: double arithmetic", 1003, fx::Asm("L7 L2 /"), 1, {}},
      {"text target", 1004, fx::Asm("L7 L2 *"), 1, {}},
      {"undeclared source", 1005, fx::Asm("H$1006 L1 +"), 1, {}},
      {"target redeclared as double", 1005, fx::Asm("L7 L2 /"), 1,
       [](fx::Scene& s) { s.DimFloat(fx::Var(1005), fx::Dbl(0.5)); }},
      {"source redeclared as text", 1005, fx::Asm("H$1007 L1 +"), 1,
       [](fx::Scene& s) { s.DimStr(fx::Var(1007), fx::Text("x")); }},
      {"reference sigil", 1005, fx::Asm("H#1000 L1 +"), 0, {}},
      {"system variable", 1005, fx::Asm("H$48 L1 +"), 0, {}},
      {"double arithmetic", 1005, fx::Asm("L7 L2 /", fx::kTypeDouble), 0, {}},
      {"three operands", 1005, fx::Asm("H$1000 L1 + L2 *"), 0, {}},
      {"comparison", 1005, fx::Asm("H$1000 L1 >"), 0, {}},
      {"bad operator", 1005, fx::Asm("H$1000 L1 !7f"), 0, {}},
      {"short literal", 1005, fx::Expr{fx::Token('L', "abc")}, 0, {}},
  };
  // Every case runs with a = 4, b = 0, the target starting at 1 and kOpAdd. Only the value and the
  // hook decide whether the plan applies.
  for (const auto& c : cases) {
    LetOutcome planned = RunLet(4, 0, 1, c.target, c.value, fx::kOpAdd, c.before);
    EXPECT_EQ(planned.planned, c.planned) << c.what;
    ExpectSameAsGeneral(planned, RunLet(4, 0, 1, c.target, Unplanned(c.value), fx::kOpAdd, c.before), c.what);
  }
  // The fallbacks still report what they find.
  EXPECT_EQ(RunLet(4, 0, 1, 1005, fx::Asm("H$1006 L1 +"), fx::kOpSet).err, 108010);
  // The double target gets 7 / 2 = 3.5, not 3, so the planned instruction did not do integer
  // division.
  EXPECT_EQ(RunLet(4, 0, 1, 1003, fx::Asm("L7 L2 /"), fx::kOpSet).d, 3.5);
}

// A loop of planned assignments counts as the general one does.
TEST(LetPlan, LoopOfPlannedAssignments) {
  // Other tests leave quitRequested set after a reported error, so it is cleared before this game
  // loads.
  g_RunFlags.quitRequested = 0;
  fx::Game g;
  g.IntVar(1000).IntVar(1001, {}, 1);
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  // Over 1000 passes, 1000 counts up from 0 to 1000 and 1001 is multiplied by 3 each time.
  s.Loop(fx::Int(1000));
  s.Let(fx::Var(1000), fx::Asm("H$1000 L1 +"));
  s.Let(fx::Var(1001), fx::Asm("H$1001 L3 *"), fx::kOpSet);
  s.EndLoop();
  EndWithWait(s);
  ASSERT_EQ(LoadGame(g), 0);
  RunFrames(1);
  EXPECT_EQ(IntVar(1000), 1000);
  uint64_t want = 1;
  // 3^1000 is computed in uint64_t so the overflow wraps modulo 2^64 without undefined behaviour;
  // the cast then gives the bits an int64 multiply leaves.
  for (int i = 0; i < 1000; ++i) want *= 3;
  EXPECT_EQ(IntVar(1001), int64_t(want));
}

}  // namespace

namespace {

// The integer front ends decode short expressions themselves; value, status
// and last-variable outputs must be those of the token loop.
TEST(ShortExpr, FrontEndsMatchTheTokenLoop) {
  // The variable table is allocated directly, with no game or scene, so the front ends read these
  // four variables only.
  ASSERT_EQ(Var_AllocTable(1010), 0);
  // Variable 1003 is never set up, so "H$1003 L1 +" reads a variable with no storage, on both
  // paths alike.
  for (uint32_t n : {1000u, 1001u, 1002u}) g_VarTable.vars[n].group = 1;
  Var_AllocInt(1000, 0);
  Var_AllocDouble(1001, -2.5);
  Var_RebuildStringStorage(1002, "7", 1);
  const std::string shapes[] = {"H$1000 H`1000 +", "H$1000 L3 %", "W-4 H$1001 *", "L5 L0 /", "H$1001",
                                "B9",            "H$1002 L1 +", "H$1003 L1 +", "H$1000 L1 >", "H$48 L1 +",
                                "F1e300 I-1 O",  "H$1000 H$1001 ^"};
  for (int64_t a : {int64_t(12), kMin, int64_t(-1)}) {
    Var_SetIntElement(1000, 0, a);
    for (const std::string& src : shapes) {
      fx::Expr e = fx::Asm(src);
      fx::Expr u = Unplanned(e);
      // run hands the expression's raw bytes to one entry of g_ExprEvalFloat or g_ExprEvalInt.
      // Only one of v and *d is written per call; the other stays 0, so both can be compared every
      // time.
      auto run = [](const fx::Expr& x, bool asDouble, double* d) {
        auto* p = reinterpret_cast<const uint8_t*>(x.bytes.data());
        uint32_t n = uint32_t(x.bytes.size());
        int64_t v = 0;
        if (asDouble) *d = g_ExprEvalFloat[1](p, n);
        else v = g_ExprEvalInt[3](p, n);
        return v;
      };
      for (bool asDouble : {false, true}) {
        ErrCapture log;
        double d1 = 0, d2 = 0;
        int64_t v1 = run(e, asDouble, &d1);
        // g_Expr is copied before the second run overwrites it.
        ExprState s1 = g_Expr;
        int err1 = log.First();
        // The log is cleared so that the second run's first error is compared on its own.
        log.Clear();
        int64_t v2 = run(u, asDouble, &d2);
        std::string what = src + " a=" + std::to_string(a) + (asDouble ? " double" : " int");
        EXPECT_EQ(v1, v2) << what;
        EXPECT_EQ(d1, d2) << what;
        EXPECT_EQ(err1, log.First()) << what;
        EXPECT_EQ(s1.status, g_Expr.status) << what;
        EXPECT_EQ(s1.lastVar, g_Expr.lastVar) << what;
        EXPECT_EQ(s1.lastNamed, g_Expr.lastNamed) << what;
        EXPECT_EQ(s1.lastSigil, g_Expr.lastSigil) << what;
        EXPECT_EQ(s1.lastIndex, g_Expr.lastIndex) << what;
        // Some shapes report an error, so quitRequested is cleared before the next run.
        g_RunFlags.quitRequested = 0;
      }
    }
  }
}

}  // namespace
