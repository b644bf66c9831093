// Command 61 run from fixture scenes, and the generator behind its draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

#include "scene_testutil.h"
#include "vm/host/math.h"
#include "vm/vm.h"

namespace {

// These are the variable ids of the fixture game built by MathRun.
constexpr uint32_t kD = 1000, kI = 1001, kT = 1002, kHist = 1003, kDraw = 1004;

// Runs `body` in the system task of a game with 1000 double (7.0), 1001
// int (7), 1002 text, 1003 int[8] and 1004 int.
struct MathRun {
  // The constructor builds the game, inserts body after the label, loads it and runs one frame.
  // The frame runs only when LoadGame returned 0, so callers must check loaded first.
  explicit MathRun(const std::function<void(fx::Scene&)>& body) {
    g_RunFlags.quitRequested = 0;
    fx::Game g;
    g.DoubleVar(kD, {}, 7.0).IntVar(kI, {}, 7).TextVar(kT, {}, "").IntVar(kHist, {8}).IntVar(kDraw);
    fx::Scene& s = g.Scene(0);
    s.Label("SYSTEM_START");
    body(s);
    EndWithWait(s);
    loaded = LoadGame(g);
    if (loaded == 0) RunFrames(1);
  }
  int loaded;
  // log is a member, so it exists before the constructor body runs and captures reports from both
  // loading and the frame.
  ErrCapture log;
};

// One command 61 with function `fn` into `target`.
void Math(fx::Scene& s, const std::string& fn, const fx::Expr& target, const fx::Expr* a,
          const fx::Expr* b = nullptr) {
  // The arguments go in this order: target, then a and b if present, then the function name as a
  // flag argument whose value 0 is never read. Only the name selects the function.
  std::vector<fx::Arg> args = {{"target", target}};
  if (a) args.push_back({"a", *a});
  if (b) args.push_back({"b", *b});
  args.push_back({fn, fx::Int(0)});
  s.Cmd("math", args);
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Out-of-domain inputs must give NaN or an infinity without any report, which the log check after
// each case confirms.
TEST(Math, EveryDoubleFunctionWithDomainEdges) {
  struct Case {
    const char* fn;
    double a, b, want;
  } cases[] = {
      {"sin", 0.5, 0, 0.479425538604203},     {"cos", 0.5, 0, 0.8775825618903728},
      {"tan", 0.5, 0, 0.5463024898437905},    {"asin", 0.5, 0, 0.5235987755982989},
      {"asin", 2, 0, kNaN},                   {"acos", 0.5, 0, 1.0471975511965979},
      {"acos", -1.5, 0, kNaN},                {"sinh", 0.5, 0, 0.5210953054937474},
      {"cosh", 0.5, 0, 1.1276259652063807},   {"tanh", 0.5, 0, 0.46211715726000974},
      {"atan", 0.5, 0, 0.4636476090008061},   {"atan2", 1, -1, 2.356194490192345},
      {"atan2", 0, 0, 0},                     {"sqrt", 2, 0, 1.4142135623730951},
      {"sqrt", -1, 0, kNaN},                  {"exp", 1, 0, 2.718281828459045},
      {"exp", 1000, 0, kInf},                 {"log", 10, 0, 2.302585092994046},
      {"log", 0, 0, -kInf},                   {"log", -1, 0, kNaN},
      {"log10", 1000, 0, 3},                  {"log10", 0, 0, -kInf},
      {"pow", 2, 10, 1024},                   {"pow", 2, 0.5, 1.4142135623730951},
      {"pow", 0, -1, kInf},                   {"pow", -8, 1.0 / 3, kNaN},
  };
  for (const auto& c : cases) {
    fx::Expr a = fx::Dbl(c.a), b = fx::Dbl(c.b);
    // b is passed even to one-operand functions. The result replaces the 7.0 held in kD.
    MathRun r([&](fx::Scene& s) { Math(s, c.fn, fx::Var(kD), &a, &b); });
    ASSERT_EQ(r.loaded, 0);
    double got = DblVar(kD);
    // NaN never equals NaN, so those cases check isnan instead.
    if (std::isnan(c.want))
      EXPECT_TRUE(std::isnan(got)) << c.fn << "(" << c.a << ") = " << got;
    else
      EXPECT_DOUBLE_EQ(got, c.want) << c.fn << "(" << c.a << ", " << c.b << ")";
    EXPECT_TRUE(r.log.Empty()) << r.log.First();
    Script_FreeAll();
  }
}

// Sine and cosine evaluate in double arithmetic even for an integer
// operand; the others follow the operand's arithmetic (1 / 2 is 0 there).
TEST(Math, SineAndCosineAlwaysUseDoubleArithmetic) {
  // "L1 L2 /" is 1 / 2 in integer arithmetic, that is 0. Only sin still sees 0.5.
  fx::Expr half = fx::Asm("L1 L2 /");
  ASSERT_EQ(half.type, fx::kTypeInt);
  MathRun r([&](fx::Scene& s) {
    Math(s, "sin", fx::Var(kD), &half);
    Math(s, "tan", fx::Elem(kHist, {fx::Int(0)}), &half);  // tan(0) = 0 into an int
    Math(s, "exp", fx::Elem(kHist, {fx::Int(1)}), &half);  // exp(0) = 1
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_DOUBLE_EQ(DblVar(kD), std::sin(0.5));
  EXPECT_EQ(IntVar(kHist, 0), 0);
  EXPECT_EQ(IntVar(kHist, 1), 1);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
}

// wantD and wantI are checked together, so the variable that is not the target must keep its
// starting 7. Worked cases: -2.5 into an int stores 2, and INT64_MIN, whose negation cannot be
// represented, gives INT64_MAX.
TEST(Math, AbsoluteValueByOperandType) {
  struct Case {
    const char* what;
    fx::Expr a;
    uint32_t target;
    double wantD;
    int64_t wantI;
  } cases[] = {
      {"int -5 into int", fx::Int(-5), kI, 7.0, 5},
      {"int -5 into double", fx::Int(-5), kD, 5.0, 7},
      {"double -2.5 into double", fx::Dbl(-2.5), kD, 2.5, 7},
      {"double -2.5 into int", fx::Dbl(-2.5), kI, 7.0, 2},
      {"text stores nothing", fx::Text("-3"), kI, 7.0, 7},
      {"most negative int saturates", fx::Int(INT64_MIN), kI, 7.0, INT64_MAX},
  };
  for (const auto& c : cases) {
    MathRun r([&](fx::Scene& s) { Math(s, "abs", fx::Var(c.target), &c.a); });
    ASSERT_EQ(r.loaded, 0);
    EXPECT_DOUBLE_EQ(DblVar(kD), c.wantD) << c.what;
    EXPECT_EQ(IntVar(kI), c.wantI) << c.what;
    EXPECT_TRUE(r.log.Empty()) << r.log.First();
    Script_FreeAll();
  }
}

// Each command names two functions in an order that differs from the precedence order. The third
// names none and must leave kI at 7.
TEST(Math, FirstGivenFunctionWinsAndNoneStoresNothing) {
  fx::Expr a = fx::Dbl(0.5), b = fx::Dbl(3);
  MathRun r([&](fx::Scene& s) {
    // tan comes before asin, sin before pow, sqrt before exp.
    s.Cmd("math", {{"target", fx::Var(kD)}, {"a", a}, {"asin", fx::Int(0)}, {"tan", fx::Int(0)}});
    s.Cmd("math", {{"target", fx::Elem(kHist, {fx::Int(0)})}, {"a", fx::Int(4)}, {"b", b},
                   {"pow", fx::Int(0)}, {"sqrt", fx::Int(0)}});
    s.Cmd("math", {{"target", fx::Var(kI)}, {"a", a}});  // no function
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_DOUBLE_EQ(DblVar(kD), std::tan(0.5));
  // sqrt(4) = 2 was stored, not pow(4, 3) = 64.
  EXPECT_EQ(IntVar(kHist, 0), 2);
  EXPECT_EQ(IntVar(kI), 7);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
}

// A literal 0 as the target names no variable. Nothing is stored and nothing is reported, and the
// next command still runs and sets kD to 2.
TEST(Math, TargetThatNamesNoVariableStoresNothing) {
  fx::Expr a = fx::Dbl(4);
  MathRun r([&](fx::Scene& s) {
    Math(s, "sqrt", fx::Int(0), &a);
    Math(s, "sqrt", fx::Var(kD), &a);
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
  EXPECT_DOUBLE_EQ(DblVar(kD), 2.0);
}

TEST(Math, FailedOperandStoresNothing) {
  fx::Expr bad = fx::Var(1010);  // undeclared
  MathRun r([&](fx::Scene& s) { Math(s, "sqrt", fx::Var(kD), &bad); });
  ASSERT_EQ(r.loaded, 0);
  // The operand's failure is reported and the target keeps its 7.0.
  EXPECT_EQ(r.log.First(), 108010);
  EXPECT_DOUBLE_EQ(DblVar(kD), 7.0);
}

// "123456789" gives the usual CRC-32 check value 0xCBF43926. Empty text gives 0.
TEST(Math, Crc32OfTexts) {
  struct Case {
    std::string text;
    int64_t want;
  } cases[] = {
      {"123456789", 0xCBF43926},
      {"", 0},
      // Shift-JIS bytes of a five-character text; zlib's crc32 gives 0x0B17DF2E.
      {"\x82\xa0\x82\xa2\x82\xa4\x8a\xbf\x8e\x9a", 0x0B17DF2E},
  };
  for (const auto& c : cases) {
    MathRun r([&](fx::Scene& s) {
      s.Cmd("math", {{"target", fx::Var(kI)}, {"text", fx::Text(c.text)}, {"crc", fx::Int(0)}});
    });
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(IntVar(kI), c.want) << c.text;
    EXPECT_TRUE(r.log.Empty()) << r.log.First();
    Script_FreeAll();
  }
}

// The first output for seed 5489 is 3499211612; each case draws once.
TEST(Math, RandomFromTheSeededGenerator) {
  // The range holds |b - a| + 1 values and reversed bounds are swapped. Worked: 3499211612 % 6 =
  // 2, so {1, 6} and {6, 1} both store 3, and 3499211612 % 5 = 2, so {-2, 2} stores 0. In the last
  // two cases the range is wider than the draw, so the draw itself is added to the lower bound.
  struct Case {
    int64_t a, b, want;
  } cases[] = {
      {1, 6, 1 + 3499211612LL % 6},
      {6, 1, 1 + 3499211612LL % 6},
      {-2, 2, -2 + 3499211612LL % 5},
      {3, 3, 3},
      {INT64_MIN, INT64_MAX, INT64_MIN + 3499211612LL},
      {0, int64_t(1) << 40, 3499211612LL},
  };
  for (const auto& c : cases) {
    // The generator is reseeded before each case, so every case gets the first output.
    Rand_Seed(5489);
    fx::Expr a = fx::Int(c.a), b = fx::Int(c.b);
    MathRun r([&](fx::Scene& s) { Math(s, "rand", fx::Var(kDraw), &a, &b); });
    ASSERT_EQ(r.loaded, 0);
    EXPECT_EQ(IntVar(kDraw), c.want) << c.a << ".." << c.b;
    Script_FreeAll();
  }
}

// 600 draws of 6..1 (reversed) land in 1..6 only and reach every value.
TEST(Math, RandomRangeIsInclusiveAndReversible) {
  fx::Expr six = fx::Int(6), one = fx::Int(1);
  MathRun r([&](fx::Scene& s) {
    s.Loop(fx::Int(600));
    Math(s, "rand", fx::Var(kDraw), &six, &one);
    s.Let(fx::Elem(kHist, {fx::Var(kDraw)}), fx::Int(1), fx::kOpAdd);
    s.EndLoop();
  });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_TRUE(r.log.Empty()) << r.log.First();
  int64_t total = 0;
  // Each draw adds 1 to hist[draw]. Elements 0 and 7 must stay empty and elements 1 to 6 must each
  // be hit at least once.
  for (int v = 0; v < 8; ++v) {
    total += IntVar(kHist, v);
    if (v >= 1 && v <= 6)
      EXPECT_GT(IntVar(kHist, v), 0) << v;
    else
      EXPECT_EQ(IntVar(kHist, v), 0) << v;
  }
  // A total of 600 shows that every draw landed on one of the 8 elements.
  EXPECT_EQ(total, 600);
}

TEST(Rand, Mt19937PublishedOutputs) {
  Rand_Seed(5489);
  // Seeding sets the first state word to the seed and fills the rest of the state from it.
  EXPECT_EQ(g_Rand.randState[0], 5489u);
  EXPECT_EQ(g_Rand.randState[1], 1301868182u);
  EXPECT_EQ(g_Rand.randState[2], 2938499221u);
  // An index of 624 means the first draw regenerates the whole state before it reads a word.
  EXPECT_EQ(g_Rand.randIndex, 624u);
  const uint32_t first[] = {3499211612u, 581869302u, 3890346734u, 3586334585u, 545404204u};
  for (uint32_t w : first) EXPECT_EQ(Rand_NextU32(), w);
  // This skips outputs 6 to 9999.
  for (int i = 5; i < 9999; ++i) Rand_NextU32();
  EXPECT_EQ(Rand_NextU32(), 4123659995u);  // the 10000th output
}

TEST(Rand, UnseededGeneratorUsesTheDefaultSeed) {
  EXPECT_EQ(g_Rand.randIndex, 625u);  // as the engine starts
  // With a zeroed state and an index one past the state size, the first draw must still give seed
  // 5489's first output. That shows the generator seeds itself with 5489 rather than reading the
  // old words.
  for (uint32_t& w : g_Rand.randState) w = 0;
  g_Rand.randIndex = kRandStateWords + 1;
  EXPECT_EQ(Rand_NextU32(), 3499211612u);
  Rand_Seed(1);
  // Reseeding with 1 replaces the default seed, and the next draw gives seed 1's first output.
  EXPECT_EQ(Rand_NextU32(), 1791095845u);  // first output for seed 1
}

}  // namespace

namespace {
// A result that cannot be stored (a text target) was reported by the setter;
// the command then ends with -1 like every handler that reported.
TEST(Math, UnstorableResultEndsWithMinusOne) {
  fx::Expr a = fx::Int(-3);
  MathRun r([&](fx::Scene& s) { Math(s, "abs", fx::Var(kT), &a); });
  ASSERT_EQ(r.loaded, 0);
  EXPECT_TRUE(r.log.Has(101140));
  // vmLastResult holds the handler's -1 as its low byte, 0xFF.
  EXPECT_EQ(g_VmRun.vmLastResult, 0xFF);
}
}  // namespace
