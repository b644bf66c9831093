// Calls that pass only integer literals run from a plan made at scene load:
// the routine must see what the evaluating path gives it, value for value
// and flag for flag, and only the shapes the plan covers get one.
#include <functional>

#include "flow_game.h"

namespace {
// Arrays the two copies of the routine fill: the planned call copies into the first pair and the
// evaluated call into the second, so the two paths can be compared element by element.
constexpr uint32_t kPlanValues = 1200, kPlanFlags = 1201, kEvalValues = 1202, kEvalFlags = 1203;

// One integer argument of a call; `index` picks the call's argument name, so index 3 is sent as
// "i3".
struct Given {
  int index;      // integer value 1..16
  int64_t value;
  int width;      // literal width in bits: 8, 16, 32 or 64
};

// `count` is packed into the call as its announced integer count; a value whose index exceeds it
// is expected not to reach the routine.
struct PlanCase {
  const char* name;
  int count;  // integers the call announces
  std::vector<Given> given;
};

// Lets gtest print a case by its name rather than by its bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

// Truncates the value to the chosen width before encoding it, so {1, -5, 8} becomes Int8(-5); any
// width other than 8, 16 or 32 gives the 64-bit literal.
fx::Expr Literal(const Given& g) {
  switch (g.width) {
    case 8: return fx::Int8(int8_t(g.value));
    case 16: return fx::Int16(int16_t(g.value));
    case 32: return fx::Int32(int32_t(g.value));
    default: return fx::Int(g.value);
  }
}

// One call to `label` giving each value as `make` writes it.
void CallWith(fx::Scene& s, const std::string& label, const PlanCase& c,
              const std::function<fx::Expr(const Given&)>& make) {
  // The label goes as a text literal; PackCounts(c.count, 0, 0) announces `count` integers and
  // zero for the other two counts.
  std::vector<fx::Arg> args = {{"label", fx::Text(label)}};
  for (const Given& g : c.given) args.push_back({"i" + std::to_string(g.index), make(g)});
  s.Cmd("call", args, fx::Scene::PackCounts(c.count, 0, 0));
}

// A routine that copies passed integers 1..16 and their flags (53 and 57).
void Copier(fx::Scene& s, const std::string& label, uint32_t values, uint32_t flags) {
  // Indexes both 53 and 57 by variable 48, and the checks below rely on that covering 1..16.
  s.Label(label);
  s.Loop(fx::Int(16));
  s.Let(fx::Elem(values, {fx::Var(48)}), fx::Elem(53, {fx::Var(48)}));
  s.Let(fx::Elem(flags, {fx::Var(48)}), fx::Elem(57, {fx::Var(48)}));
  s.EndLoop();
  s.Return();
}

// Result arrays and 53/57 get 17 elements so indices 1..16 are in range; element 0 is unused.
void PlanVars(fx::Game& g) {
  g.IntVar(48);
  for (uint16_t n : {53, 57}) g.IntVar(n, {17});
  for (uint32_t n : {kPlanValues, kPlanFlags, kEvalValues, kEvalFlags}) g.IntVar(n, {17});
}

// Null when the scene has no code or no plan table; otherwise the table is indexed by a call's pc.
const CallPlan* PlanAt(uint16_t scene, uint32_t pc) {
  const SceneCode* code = Scene_Code(scene);
  return code && code->callPlan ? code->callPlan[pc] : nullptr;
}
}  // namespace

class CallPlanned : public FlowGame, public testing::WithParamInterface<PlanCase> {};

TEST_P(CallPlanned, TheRoutineSeesWhatAnEvaluatedCallPasses) {
  const PlanCase& c = GetParam();
  PlanVars(game);
  fx::Scene& s = Main();
  // The pc is read before the call is written, so it is the call's own address.
  const uint32_t planPc = s.Pc();
  CallWith(s, "planned", c, Literal);
  const uint32_t evalPc = s.Pc();
  // Adding 0 turns each literal into a sum, which forces the evaluating path and leaves that call
  // without a plan.
  CallWith(s, "evaluated", c, [](const Given& g) { return fx::Add(Literal(g), fx::Int(0)); });
  Idle(s);
  Copier(s, "planned", kPlanValues, kPlanFlags);
  Copier(s, "evaluated", kEvalValues, kEvalFlags);
  ASSERT_TRUE(Load());
  Frames(1);
  EXPECT_EQ(g_RunFlags.quitRequested.load(), 0);
  EXPECT_NE(PlanAt(0, planPc), nullptr);
  EXPECT_EQ(PlanAt(0, evalPc), nullptr);
  // In "GivenTwiceTheLaterWins" index 1 is first set to 1 and then to 100, so want[1] ends at 100,
  // which the routine must also see.
  int64_t want[17] = {}, flag[17] = {};
  for (const Given& g : c.given) {
    // Indices never given, or above the count, keep value 0 and flag 0.
    if (g.index <= c.count) want[g.index] = g.value, flag[g.index] = 1;
  }
  for (int k = 1; k <= 16; ++k) {
    EXPECT_EQ(I(kEvalValues, k), want[k]) << "value " << k;
    EXPECT_EQ(I(kEvalFlags, k), flag[k]) << "flag " << k;
    EXPECT_EQ(I(kPlanValues, k), I(kEvalValues, k)) << "value " << k;
    EXPECT_EQ(I(kPlanFlags, k), I(kEvalFlags, k)) << "flag " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CallPlanned,
    testing::Values(
        PlanCase{"AllSixteenOfEveryWidth",
                 16,
                 {{1, -5, 8},      {2, -300, 16},    {3, 70000, 32},   {4, int64_t(1) << 40, 64},
                  {5, INT64_MIN, 64}, {6, INT64_MAX, 64}, {7, 127, 8},     {8, -32768, 16},
                  {9, -1, 32},     {10, 10, 64},     {11, 11, 64},     {12, 12, 64},
                  {13, 13, 64},    {14, 14, 64},     {15, 15, 64},     {16, 16, 64}}},
        PlanCase{"SomeMissing", 5, {{2, 20, 64}, {5, 50, 8}}},
        PlanCase{"GivenTwiceTheLaterWins", 3, {{1, 1, 64}, {3, 3, 64}, {1, 100, 16}}},
        PlanCase{"AnnouncedNoneGiven", 4, {}},
        PlanCase{"Bare", 0, {}}),
    [](const testing::TestParamInfo<PlanCase>& i) { return std::string(i.param.name); });

namespace {
// `call` writes one call command at the scene's current pc; `planned` is whether loading must
// attach a plan to it.
struct ShapeCase {
  const char* name;
  std::function<void(fx::Scene&)> call;
  bool planned;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class CallPlanShape : public FlowGame, public testing::WithParamInterface<ShapeCase> {};

// Variable 1301 holds "f", so the run-time label names the same routine as the literal ones.
TEST_P(CallPlanShape, OnlyLiteralIntegersToAKnownLabelArePlanned) {
  PlanVars(game);
  game.IntVar(1300).TextVar(1301, {}, "f");
  fx::Scene& s = Main();
  const uint32_t pc = s.Pc();
  GetParam().call(s);
  Idle(s);
  Copier(s, "f", kPlanValues, kPlanFlags);
  ASSERT_TRUE(Load());
  EXPECT_EQ(PlanAt(0, pc) != nullptr, GetParam().planned);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CallPlanShape,
    testing::Values(
        ShapeCase{"Literals", [](fx::Scene& s) { s.Call("f", {fx::Int(1), fx::Int8(-2)}); }, true},
        ShapeCase{"NoValues", [](fx::Scene& s) { s.Call("f"); }, true},
        ShapeCase{"AVariable", [](fx::Scene& s) { s.Call("f", {fx::Var(1300)}); }, false},
        ShapeCase{"ASum", [](fx::Scene& s) { s.Call("f", {fx::Add(fx::Int(1), fx::Int(2))}); }, false},
        ShapeCase{"ADoubleAnnounced", [](fx::Scene& s) { s.Call("f", {fx::Int(1)}, {fx::Dbl(1)}); }, false},
        ShapeCase{"ATextAnnounced", [](fx::Scene& s) { s.Call("f", {}, {}, {fx::Text("a")}); }, false},
        ShapeCase{"ALabelNamedAtRunTime",
                  [](fx::Scene& s) { s.Cmd("call", {{"label", fx::Var(1301).As(fx::kTypeText)}}); }, false},
        ShapeCase{"AValueBeyondTheCount",
                  [](fx::Scene& s) {
                    // "i3" lies beyond the announced count of 2, so this call must not be planned.
                    s.Cmd("call", {{"label", fx::Text("f")}, {"i3", fx::Int(1)}}, fx::Scene::PackCounts(2, 0, 0));
                  },
                  false}),
    [](const testing::TestParamInfo<ShapeCase>& i) { return std::string(i.param.name); });
