// Texts joined and stored by assignments: a sum of text variables (read by
// their kept lengths) stored from the evaluator's own buffer, with the
// target as an operand, texts cut at 4095 bytes without splitting a
// character, and a routine's passed integers read by a planned assignment
// as the evaluator reads them.
#include <gtest/gtest.h>

#include <string>

#include "scene_testutil.h"

namespace {

constexpr uint32_t kA = 1000, kB = 1001, kT = 1002;

// Sets a, b and t (each as raw bytes, so that a NUL may be inside; a null
// text leaves the element never written), runs t <op>= value once and gives
// t and the first error.
std::string RunLet(const fx::Expr& value, uint8_t op, const std::string* a, const std::string* b,
                   const std::string* t, int* err) {
  g_RunFlags.quitRequested = 0;
  ErrCapture log;
  fx::Game g;
  g.TextVar(kA, {1}).TextVar(kB, {1}).TextVar(kT, {1});  // one element, for the element reads
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  s.Let(fx::Var(kT), value, op);
  EndWithWait(s);
  EXPECT_EQ(LoadGame(g), 0);
  const std::string* in[3] = {a, b, t};
  for (uint32_t k = 0; k < 3; ++k) {
    if (in[k]) Var_SetStringElementN(kA + k, 0, in[k]->data(), in[k]->size());
  }
  RunFrames(1);
  std::string out = StrVar(kT);
  *err = log.First();
  Script_FreeAll();
  g_RunFlags.quitRequested = 0;
  return out;
}

// A text variable read by its element-0 token (the fast read) or by an
// element access (the general element read).
fx::Expr Read(uint32_t var, bool byElement) {
  return (byElement ? fx::Elem(int32_t(var), {fx::Int(0)}) : fx::Var(int32_t(var))).As(fx::kTypeText);
}

TEST(TextConcat, SumsOfTextVariablesAsTheEvaluatorMakesThem) {
  const std::string x32(32, 'a'), y32(32, 'b'), x3000(3000, 'x'), y3000(3000, 'y'), x4094(4094, 'x');
  const std::string x4000(4000, 'x'), y200(200, 'y'), sjis = "\x82\xa0", nul("ab\0cd", 5);
  const std::string s12 = "12", s34 = "34", ab = "ab", cd = "cd", e = "e";
  // The value: left + right, or left alone when right is 0.
  const struct {
    const char* what;
    uint32_t left, right;
    uint8_t op;
    const std::string *a, *b, *t;
    std::string want;
  } cases[] = {
      {"32 + 32", kA, kB, fx::kOpSet, &x32, &y32, nullptr, x32 + y32},
      {"never written + text", kA, kB, fx::kOpSet, nullptr, &s34, nullptr, "34"},
      {"text + never written", kA, kB, fx::kOpSet, &s12, nullptr, nullptr, "12"},
      {"a NUL inside ends the text", kA, kB, fx::kOpSet, &nul, &e, nullptr, "abe"},
      {"cut at 4095 bytes", kA, kB, fx::kOpSet, &x3000, &y3000, nullptr, x3000 + std::string(1095, 'y')},
      {"no character split at the cut", kA, kB, fx::kOpSet, &x4094, &sjis, nullptr, x4094},
      {"target on the left", kT, kB, fx::kOpSet, nullptr, &s34, &s12, "1234"},
      {"target on the right", kA, kT, fx::kOpSet, &ab, nullptr, &cd, "abcd"},
      {"target appended to itself", kT, 0, fx::kOpAdd, nullptr, nullptr, &ab, "abab"},
      {"one variable copied", kA, 0, fx::kOpSet, &x3000, nullptr, &s12, x3000},
      {"appends grow past one expression", kA, 0, fx::kOpAdd, &y200, nullptr, &x4000, x4000 + y200},
  };
  for (const auto& c : cases) {
    for (bool byElement : {false, true}) {
      const fx::Expr value =
          c.right ? fx::Add(Read(c.left, byElement), Read(c.right, byElement)) : Read(c.left, byElement);
      const std::string what = std::string(c.what) + (byElement ? " (element reads)" : "");
      int err = 0;
      EXPECT_EQ(RunLet(value, c.op, c.a, c.b, c.t, &err), c.want) << what;
      EXPECT_EQ(err, 0) << what;
    }
  }
}

TEST(TextConcat, ANumberPlusATextFailsAndLeavesTheTarget) {
  const std::string s12 = "12", s34 = "34";
  int err = 0;
  EXPECT_EQ(RunLet(fx::Add(fx::Int(1), Read(kB, false)).As(fx::kTypeText), fx::kOpSet, nullptr, &s34, &s12, &err),
            "12");
  EXPECT_EQ(err, 160010);
}

// v += 53[k] in a routine given two integers: planned and evaluated alike,
// indices outside 1..2 reading 0.
int64_t RunPassedRead(int64_t index, bool planned, int* plannedCount) {
  g_RunFlags.quitRequested = 0;
  ErrCapture log;
  fx::Game g;
  g.IntVar(53, {17}).IntVar(1000, {}, 100);
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  s.Call("f", {fx::Int(5), fx::Int(7)});
  EndWithWait(s);
  s.Label("f");
  const fx::Expr read = fx::Elem(53, {fx::Int(index)});
  s.Let(fx::Var(1000), planned ? read : Unplanned(read), fx::kOpAdd);
  s.Return();
  EXPECT_EQ(LoadGame(g), 0);
  const SceneCode* code = Scene_Code(0);
  *plannedCount = 0;
  for (uint32_t k = 0; code && k < code->count; ++k) *plannedCount += code->handlers[1][k] == Cmd_LetPlanned;
  RunFrames(1);
  int64_t v = IntVar(1000);
  EXPECT_EQ(log.First(), 0) << index;
  Script_FreeAll();
  g_RunFlags.quitRequested = 0;
  return v;
}

TEST(TextConcat, PassedIntegersReadByAPlannedAssignment) {
  const struct {
    int64_t index, want;
  } cases[] = {{0, 100}, {1, 105}, {2, 107}, {3, 100}, {16, 100}};
  for (const auto& c : cases) {
    int planned = 0, general = 0;
    EXPECT_EQ(RunPassedRead(c.index, true, &planned), c.want) << c.index;
    EXPECT_EQ(RunPassedRead(c.index, false, &general), c.want) << c.index;
    EXPECT_EQ(planned, 1) << c.index;
    EXPECT_EQ(general, 0) << c.index;
  }
}

}  // namespace
