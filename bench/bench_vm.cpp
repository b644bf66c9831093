// The script VM on its hot path, side by side with the same work as plain
// C++ and as Lua 5.4 (run as a separate process that times its own loop
// with os.clock and prints ns per round):
//   VmShape/loop    a fixture game's LOOP(10,000,000) { v = v + 1 }, loaded
//                   through the compiler store like a real game and run by
//                   the frame's pass loop (two instructions a round: the
//                   assignment and the loop end)
//   VmShape/call    LOOP { CALL f(1) } with f: v += value 1; RETURN
//   VmShape/array   LOOP { sum += arr[loop counter] }
//   VmShape/append  LOOP(50,000) { s = s + "x" }
//   VmShape/concat  LOOP { t = a + b } with two texts of 32 characters
//   Lua54/<shape>   the same shapes in lua5.4 (append: a table of pieces
//                   joined by table.concat, Lua's amortised append;
//                   concat: t = a .. b)
//   CppIndirectLoop the same rounds in C++ through two indirect calls a
//                   round, as the runner makes one handler call per
//                   instruction
//   TaskRunnerLoop  the task runner over a hand-built scene whose body is
//                   the planned assignment, the general one, or nothing
//   Expr*, Cpp*, LuaArith  one compiled expression evaluated again and again
//                   (ExprShort: v + 1, decoded without the token loop)
// Counters give ns per round (and per instruction). After the run a summary
// prints the loop figures and one line per shape, "<shape> / Lua 5.4 R"
// with R our time over Lua's; it uses the fastest round of each, as the
// machine is shared (pin the program to one core: taskset -c N). The shapes
// are timed in processor time, as Lua's os.clock times its loop, so that a
// busy machine's waits for the core count on neither side.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/files.h"
#include "shell/window.h"
#include "vm/cmd_schema.h"
#include "vm/vm_internal.h"

#include "support/script_writer.h"

namespace {

constexpr int64_t kLoopRounds = 10000000;
constexpr int64_t kLuaExprRounds = 10000000;
constexpr uint32_t kLoopVar = 1000;

// The process's processor time, the clock behind Lua's os.clock.
double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// The five shapes timed against Lua 5.4.
enum Shape { kShapeLoop = 0, kShapeCall = 1, kShapeArray = 2, kShapeAppend = 3, kShapeConcat = 4, kShapeCount = 5 };
constexpr const char* kShapeName[kShapeCount] = {"loop", "call", "array", "append", "concat"};
constexpr int64_t kShapeRounds[kShapeCount] = {kLoopRounds, 1000000, 1000000, 50000, 1000000};

// Variables of the fixture game: v (1000), the shape to run (1001), the sum
// (1002), the array walked (1003), the text appended to (1004), and the
// concatenation's two texts (1005, 1006) and result (1007).
constexpr uint32_t kShapeVar = 1001, kSumVar = 1002, kArrayVar = 1003, kTextVar = 1004;
constexpr uint32_t kCatA = 1005, kCatB = 1006, kCatVar = 1007;
constexpr size_t kCatHalf = 32;

// Fastest round of each shape (ns per iteration), for the summary; 0 = not run.
struct Figures {
  double vm[kShapeCount] = {}, lua[kShapeCount] = {};
  double vmInstr = 0, cppRound = 0;
  double instrPerRound = 0;
} g_Fig;

void KeepFastest(double* slot, double v) {
  if (v > 0 && (*slot == 0 || v < *slot)) *slot = v;
}

void ReportPerRound(benchmark::State& state, int64_t rounds) {
  state.counters["ns/round"] =
      benchmark::Counter(double(rounds), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// ---- The shapes: VM and Lua 5.4 ----------------------------------------------

// The system task runs the shape chosen by variable 1001 in one frame:
//   0  LOOP(n) { v = v + 1 }
//   1  LOOP(n) { CALL f(1) }            f: v += passed value 1; RETURN
//   2  LOOP(n) { sum += arr[counter] }
//   3  LOOP(n) { s = s + "x" }          (the append operator: a text
//                                        expression stops at 4095 bytes)
//   4  LOOP(n) { t = a + b }            (32 + 32 characters)
bool LoadShapeGame() {
  static int loaded = -1;
  if (loaded >= 0) return loaded == 1;
  fx::Game g;
  g.IntVar(48).IntVar(53, {17});
  g.IntVar(kLoopVar).IntVar(kShapeVar).IntVar(kSumVar);
  g.IntVar(kArrayVar, {uint32_t(kShapeRounds[kShapeArray] + 1)});
  g.TextVar(kTextVar);
  g.TextVar(kCatA, {}, std::string(kCatHalf, 'a')).TextVar(kCatB, {}, std::string(kCatHalf, 'b')).TextVar(kCatVar);
  fx::Scene& s = g.Scene(0);
  auto is = [](int shape) { return fx::Bin(fx::Var(kShapeVar), fx::Int(shape), '='); };
  s.Label("SYSTEM_START");
  s.If(is(kShapeLoop));
  s.Loop(fx::Int(kShapeRounds[kShapeLoop]));
  s.Let(fx::Var(kLoopVar), fx::Asm("H$1000 L1 +"));
  s.EndLoop();
  s.ElseIf(is(kShapeCall));
  s.Loop(fx::Int(kShapeRounds[kShapeCall]));
  s.Call("f", {fx::Int(1)});
  s.EndLoop();
  s.ElseIf(is(kShapeArray));
  s.Loop(fx::Int(kShapeRounds[kShapeArray]));
  s.Let(fx::Var(kSumVar), fx::Elem(kArrayVar, {fx::Var(48)}), fx::kOpAdd);
  s.EndLoop();
  s.ElseIf(is(kShapeAppend));
  s.Loop(fx::Int(kShapeRounds[kShapeAppend]));
  s.Let(fx::Var(kTextVar), fx::Text("x"), fx::kOpAdd);
  s.EndLoop();
  s.Else();
  s.Loop(fx::Int(kShapeRounds[kShapeConcat]));
  s.Let(fx::Var(kCatVar), fx::Add(fx::Var(kCatA).As(fx::kTypeText), fx::Var(kCatB).As(fx::kTypeText)));
  s.EndLoop();
  s.EndIf();
  s.Label("idle");
  s.Raw(102, {{0, fx::kTypeInt, 0, fx::Int(1), {}, {}}});
  s.Jump("idle");
  s.Label("f");
  s.Let(fx::Var(kLoopVar), fx::Elem(53, {fx::Int(1)}), fx::kOpAdd);
  s.Return();
  Pack_InitNameTable();
  loaded = fx::UseStore(g.Build()) && Obj_CreateSystemRoots() == 0 && Script_LoadConfig() == 0 &&
           Script_LoadAll() == 0;
  for (int64_t k = 0; loaded && k <= kShapeRounds[kShapeArray]; ++k) Var_SetIntElement(kArrayVar, k, 1);
  return loaded == 1;
}

// Readies the system task to run `shape` from its start.
void RestartShape(int shape) {
  TaskRec* task = static_cast<TaskRec*>(Task_SystemNode()->record);
  Var_SetIntElement(kShapeVar, 0, shape);
  Var_SetIntElement(kLoopVar, 0, 0);
  Var_SetIntElement(kSumVar, 0, 0);
  Var_SetStringElement(kTextVar, 0, "");
  Var_SetStringElement(kCatVar, 0, "");
  task->pc = 0;
  task->ifDepth = task->loopDepth = 0;
  task->callDepth = 0;
  task->frameWait = 0;
}

// What the shape leaves behind when it ran to its end.
bool ShapeDone(int shape) {
  const int64_t n = kShapeRounds[shape];
  switch (shape) {
    case kShapeLoop:
    case kShapeCall: return Var_GetIntElement(kLoopVar, 0) == n;
    case kShapeArray: return Var_GetIntElement(kSumVar, 0) == n;
    case kShapeConcat: {
      const char* t = Var_GetStringElement(kCatVar, 0);
      return t && t == std::string(kCatHalf, 'a') + std::string(kCatHalf, 'b');
    }
    default: {
      const char* t = Var_GetStringElement(kTextVar, 0);
      return t && std::strlen(t) == size_t(n);
    }
  }
}

// Runs a Lua chunk that prints its own ns per round (timed with os.clock
// around the loop only); negative when lua5.4 failed.
double RunLua(const std::string& chunk) {
  std::string cmd = "lua5.4 -e '" + chunk + "' 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  double ns = -1;
  if (std::fscanf(p, "%lf", &ns) != 1) ns = -1;
  return pclose(p) == 0 ? ns : -1;
}

// The shape's Lua chunk: `setup`, then `body` timed n times, then the
// figure printed (the result goes to stderr so that nothing is dropped).
std::string LuaChunk(const std::string& setup, const std::string& body, const std::string& after,
                     const std::string& result, int64_t n) {
  const std::string rounds = std::to_string(n);
  return setup + " local t0 = os.clock() for i = 1, " + rounds + " do " + body + " end " + after +
         " local t = os.clock() - t0 print(string.format(\"%.4f\", t * 1e9 / " + rounds +
         ")) io.stderr:write(tostring(" + result + "))";
}

std::string LuaShape(int shape) {
  const int64_t n = kShapeRounds[shape];
  switch (shape) {
    case kShapeLoop: return LuaChunk("local v = 0", "v = v + 1", "", "v", n);
    case kShapeCall: return LuaChunk("local v = 0 local function f(a) v = v + a end", "f(1)", "", "v", n);
    case kShapeArray:
      return LuaChunk("local arr = {} for i = 1, " + std::to_string(n) + " do arr[i] = 1 end local sum = 0",
                      "sum = sum + arr[i]", "", "sum", n);
    case kShapeConcat:
      return LuaChunk("local a, b, r = string.rep(\"a\", " + std::to_string(kCatHalf) + "), string.rep(\"b\", " +
                          std::to_string(kCatHalf) + ")",
                      "r = a .. b", "", "#r", n);
    default: return LuaChunk("local p = {} local s", "p[i] = \"x\"", "s = table.concat(p)", "#s", n);
  }
}

void BM_VmShape(benchmark::State& state) {
  const int shape = int(state.range(0));
  if (!LoadShapeGame()) {
    state.SkipWithError("fixture game did not load");
    return;
  }
  const double rounds = double(kShapeRounds[shape]);
  const std::string luaChunk = LuaShape(shape);
  const bool haveLua = RunLua("print(0)") >= 0;
  double instrs = 0;
  if (shape == kShapeLoop) {
    // One untimed run counts the instructions (debug mode counts commands).
    RestartShape(shape);
    g_EngineOptions.debugMode = 1;
    uint64_t before = g_VmRun.debugCmdCount;
    Vm_RunFramePasses();
    g_EngineOptions.debugMode = 0;
    instrs = double(g_VmRun.debugCmdCount - before);
  }
  for (auto _ : state) {
    RestartShape(shape);
    double t0 = CpuSeconds();
    Vm_RunFramePasses();
    double t = CpuSeconds() - t0;
    state.SetIterationTime(t);
    KeepFastest(&g_Fig.vm[shape], t * 1e9 / rounds);
    // A Lua run between the VM's (untimed here): the host's speed moves by a
    // third from one stretch of seconds to the next, so both fastest figures
    // are taken over the same stretch. BM_Lua54 adds its own runs.
    if (const double ns = haveLua ? RunLua(luaChunk) : -1; ns > 0) KeepFastest(&g_Fig.lua[shape], ns);
  }
  if (!ShapeDone(shape) || g_RunFlags.quitRequested) state.SkipWithError("the shape did not run to its end");
  ReportPerRound(state, int64_t(state.iterations()) * kShapeRounds[shape]);
  if (shape == kShapeLoop) {
    g_Fig.instrPerRound = instrs / rounds;
    g_Fig.vmInstr = g_Fig.vm[shape] / g_Fig.instrPerRound;
    state.counters["ns/instr"] = benchmark::Counter(double(state.iterations()) * instrs,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["instr/round"] = g_Fig.instrPerRound;
  }
}
BENCHMARK(BM_VmShape)
    ->ArgName("shape")
    ->DenseRange(0, kShapeCount - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_Lua54(benchmark::State& state) {
  const int shape = int(state.range(0));
  const std::string chunk = LuaShape(shape);
  if (RunLua("print(0)") < 0) {
    state.SkipWithError("lua5.4 is not installed");
    return;
  }
  for (auto _ : state) {
    double ns = RunLua(chunk);
    if (ns < 0) {
      state.SkipWithError("lua5.4 failed");
      return;
    }
    state.SetIterationTime(ns * double(kShapeRounds[shape]) * 1e-9);
    KeepFastest(&g_Fig.lua[shape], ns);
  }
  ReportPerRound(state, int64_t(state.iterations()) * kShapeRounds[shape]);
}
BENCHMARK(BM_Lua54)
    ->ArgName("shape")
    ->DenseRange(0, kShapeCount - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// Two indirect calls a round, as the runner's two handlers.
int64_t g_V = 0, g_Counter = 0, g_Rounds = 0;
int32_t AddOne() {
  g_V = g_V + 1;
  return 0;
}
int32_t CountRound() { return ++g_Counter >= g_Rounds; }

void BM_CppIndirectLoop(benchmark::State& state) {
  g_Rounds = kLoopRounds;
  CmdHandler table[2] = {AddOne, CountRound};
  CmdHandler* volatile handlers = table;  // keep the calls indirect
  for (auto _ : state) {
    double t0 = CpuSeconds();
    g_V = 0;
    g_Counter = 0;
    for (uint32_t pc = 0;; pc ^= 1) {
      if (handlers[pc]()) break;
    }
    benchmark::DoNotOptimize(g_V);
    KeepFastest(&g_Fig.cppRound, (CpuSeconds() - t0) * 1e9 / double(kLoopRounds));
  }
  ReportPerRound(state, int64_t(state.iterations()) * kLoopRounds);
}
BENCHMARK(BM_CppIndirectLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

// The same rounds in plain C++, for scale.
void BM_CppPlainLoop(benchmark::State& state) {
  for (auto _ : state) {
    int64_t v = 0;
    for (int64_t i = 0; i < kLoopRounds; ++i) {
      v = v + 1;
      benchmark::DoNotOptimize(v);
    }
  }
  ReportPerRound(state, int64_t(state.iterations()) * kLoopRounds);
}
BENCHMARK(BM_CppPlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- The task runner over a hand-built scene ----------------------------------

std::string Token(char op, const std::string& payload) {
  std::string t(1, op);
  uint16_t n = uint16_t(payload.size());
  t.append(reinterpret_cast<const char*>(&n), 2);
  return t + payload;
}
std::string IntLit(int64_t v) { return Token('L', std::string(reinterpret_cast<const char*>(&v), 8)); }
std::string VarRef(int32_t n) { return Token('H', "$" + std::string(reinterpret_cast<const char*>(&n), 4)); }

int32_t StopHandler() { return 1; }

// Scene: 0 LOOP(rounds, end 2)  1 body  2 LOOP END  3 stop. The body is the
// planned assignment v = v + 1 (as the scene loader installs it), the same
// through the general Cmd_Let, or an empty command (the runner and the loop
// end alone).
enum Body { kBodyEmpty = 0, kBodyGeneral = 1, kBodyPlanned = 2 };
struct LoopScene {
  std::string expr;
  std::vector<ArgDesc> descs;
  std::vector<ArgDesc*> firstDesc;
  std::vector<uint8_t> argc{2, 2, 0, 0};
  std::vector<uint16_t> extra = std::vector<uint16_t>(4, 0);
  std::vector<uint32_t> lines{1, 2, 3, 4};
  std::vector<CmdHandler> cmds{Cmd_Loop, Cmd_Let, Cmd_LoopEnd, StopHandler};
  std::vector<CmdHandler> gates = std::vector<CmdHandler>(4, Vm_StepGate);
  LetPlan plan;
  std::vector<const LetPlan*> plans = std::vector<const LetPlan*>(4, nullptr);
  SceneCode code;

  ArgDesc Desc(uint8_t id, const std::string& e) {
    ArgDesc d{id, 0, 1, 0, uint32_t(e.size()), uint32_t(expr.size())};
    expr += e;
    return d;
  }
  LoopScene(int64_t rounds, Body body) {
    descs.push_back(Desc(kLoopArgCount, IntLit(rounds)));
    descs.push_back(ArgDesc{kLoopArgEnd, 0, 1, 0, 2, 0});  // pc of the loop end
    descs.push_back(Desc(kLetArgTarget, VarRef(kLoopVar)));
    descs.push_back(Desc(kLetArgValue, VarRef(kLoopVar) + IntLit(1) + Token('+', "")));
    firstDesc = {&descs[0], &descs[2], &descs[4], &descs[4]};
    code.expr = reinterpret_cast<const uint8_t*>(expr.data());
    if (body == kBodyEmpty) cmds[1] = Cmd_Empty;
    if (body == kBodyPlanned && Let_MakePlan(&descs[2], code.expr, &plan)) {
      cmds[1] = Cmd_LetPlanned;
      plans[1] = &plan;
      code.letPlan = plans.data();
    }
    code.count = 4;
    code.handlers[0] = gates.data();
    code.handlers[1] = cmds.data();
    code.extra = extra.data();
    code.argc = argc.data();
    code.desc = firstDesc.data();
    code.exprSize = uint32_t(expr.size());
    code.lines = lines.data();
  }
};

// Variables 1000..1002 as int scalars, in the fixture game's table when an
// earlier benchmark loaded one.
void SetUpRunner() {
  if (g_VarTable.count < kLoopVar + 3) Var_AllocTable(kLoopVar + 3);
  for (uint32_t v = kLoopVar; v < kLoopVar + 3; ++v) {
    if (g_VarTable.vars[v].type == 1) continue;
    g_VarTable.vars[v].group = 1;
    Var_AllocInt(v, 0);
  }
  Obj_CreateSystemRoots();
}

void BM_TaskRunnerLoop(benchmark::State& state) {
  SetUpRunner();
  const Body body = Body(state.range(0));
  LoopScene scene(kLoopRounds, body);
  ObjNode* root = g_TreeRoots[kTreeTask].root;
  ObjNode* node = Obj_NewNode("bench", 5, kObjKindLeaf, nullptr);
  TaskRec* t = Task_NewRecord(node);
  t->code = scene.code;
  t->hasScene = 1;
  Obj_LinkChild(root, node, 1000);
  for (auto _ : state) {
    Var_SetIntElement(kLoopVar, 0, 0);
    t->pc = 0;
    t->loopDepth = 0;
    ++g_VmRun.vmPassCounter;
    Vm_RunTasks(root);
  }
  if (Var_GetIntElement(kLoopVar, 0) != (body == kBodyEmpty ? 0 : kLoopRounds) || g_RunFlags.quitRequested)
    state.SkipWithError("wrong result");
  ReportPerRound(state, int64_t(state.iterations()) * kLoopRounds);
  state.counters["ns/instr"] = benchmark::Counter(2.0 * double(kLoopRounds) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  Task_End(node);
}
BENCHMARK(BM_TaskRunnerLoop)
    ->ArgName("body")
    ->Arg(kBodyPlanned)
    ->Arg(kBodyGeneral)
    ->Arg(kBodyEmpty)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// ---- One expression -------------------------------------------------------------

void SetExprVars() {
  static bool done = [] {
    SetUpRunner();
    Var_SetIntElement(1000, 0, 123);
    Var_SetIntElement(1001, 0, 45);
    Var_SetIntElement(1002, 0, 6);
    return true;
  }();
  (void)done;
}

// (a * 3 + b) % 7 - c / 2 over variables 1000, 1001, 1002.
const fx::Expr& ArithExpr() {
  static fx::Expr e = fx::Asm("H$1000 L3 * H$1001 + L7 % H$1002 L2 / -");
  return e;
}

void BM_ExprArith(benchmark::State& state) {
  SetExprVars();
  const fx::Expr& e = ArithExpr();
  auto* p = reinterpret_cast<const uint8_t*>(e.bytes.data());
  uint32_t len = uint32_t(e.bytes.size());
  int64_t sum = 0;
  for (auto _ : state) sum += g_ExprEvalInt[1](p, len);
  benchmark::DoNotOptimize(sum);
  ReportPerRound(state, int64_t(state.iterations()));
  state.counters["ns/token"] = benchmark::Counter(double(state.iterations()) * 11,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ExprArith);

// A short expression (v + 1), which the integer front end decodes itself.
void BM_ExprShort(benchmark::State& state) {
  SetExprVars();
  static const fx::Expr e = fx::Asm("H$1000 L1 +");
  auto* p = reinterpret_cast<const uint8_t*>(e.bytes.data());
  uint32_t len = uint32_t(e.bytes.size());
  int64_t sum = 0;
  for (auto _ : state) sum += g_ExprEvalInt[1](p, len);
  benchmark::DoNotOptimize(sum);
  ReportPerRound(state, int64_t(state.iterations()));
}
BENCHMARK(BM_ExprShort);

void BM_CppArith(benchmark::State& state) {
  volatile int64_t a = 123, b = 45, c = 6;
  int64_t sum = 0;
  for (auto _ : state) sum += (a * 3 + b) % 7 - c / 2;
  benchmark::DoNotOptimize(sum);
  ReportPerRound(state, int64_t(state.iterations()));
}
BENCHMARK(BM_CppArith);

// The same arithmetic through one indirect call per token, the shape of any
// table-driven interpreter.
int64_t g_Stack[16];
int g_Sp;
volatile int64_t g_A = 123, g_B = 45, g_C = 6;
void PushA() { g_Stack[g_Sp++] = g_A; }
void PushB() { g_Stack[g_Sp++] = g_B; }
void PushC() { g_Stack[g_Sp++] = g_C; }
void Push3() { g_Stack[g_Sp++] = 3; }
void Push7() { g_Stack[g_Sp++] = 7; }
void Push2() { g_Stack[g_Sp++] = 2; }
void Mul() { --g_Sp, g_Stack[g_Sp - 1] *= g_Stack[g_Sp]; }
void Add() { --g_Sp, g_Stack[g_Sp - 1] += g_Stack[g_Sp]; }
void Mod() { --g_Sp, g_Stack[g_Sp - 1] %= g_Stack[g_Sp]; }
void Div() { --g_Sp, g_Stack[g_Sp - 1] /= g_Stack[g_Sp]; }
void Sub() { --g_Sp, g_Stack[g_Sp - 1] -= g_Stack[g_Sp]; }
using Op = void (*)();
Op volatile g_Prog[11] = {PushA, Push3, Mul, PushB, Add, Push7, Mod, PushC, Push2, Div, Sub};

void BM_CppArithIndirect(benchmark::State& state) {
  int64_t sum = 0;
  for (auto _ : state) {
    g_Sp = 0;
    for (int i = 0; i < 11; ++i) g_Prog[i]();
    sum += g_Stack[0];
  }
  benchmark::DoNotOptimize(sum);
  ReportPerRound(state, int64_t(state.iterations()));
}
BENCHMARK(BM_CppArithIndirect);

void BM_LuaArith(benchmark::State& state) {
  const std::string chunk =
      LuaChunk("local a, b, c, s = 123, 45, 6, 0", "s = s + ((a * 3 + b) % 7 - c // 2)", "", "s", kLuaExprRounds);
  for (auto _ : state) {
    double ns = RunLua(chunk);
    if (ns < 0) {
      state.SkipWithError("lua5.4 failed");
      return;
    }
    state.SetIterationTime(ns * double(kLuaExprRounds) * 1e-9);
  }
  ReportPerRound(state, int64_t(state.iterations()) * kLuaExprRounds);
}
BENCHMARK(BM_LuaArith)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintSummary() {
  const double vmLoop = g_Fig.vm[kShapeLoop], luaLoop = g_Fig.lua[kShapeLoop];
  if (vmLoop || luaLoop || g_Fig.cppRound) {
    std::printf("\nLoop of %lld rounds of v = v + 1 (fastest round of each):\n", static_cast<long long>(kLoopRounds));
    if (vmLoop)
      std::printf("  VM                 %6.2f ns/iteration  %6.2f ns/instruction  (%.2f instructions/iteration)\n",
                  vmLoop, g_Fig.vmInstr, g_Fig.instrPerRound);
    if (luaLoop) std::printf("  Lua 5.4            %6.2f ns/iteration\n", luaLoop);
    if (g_Fig.cppRound) std::printf("  C++ indirect calls %6.2f ns/iteration  (2 calls/iteration)\n", g_Fig.cppRound);
  }
  std::printf("\n");
  for (int k = 0; k < kShapeCount; ++k) {
    if (!g_Fig.vm[k] || !g_Fig.lua[k]) continue;
    std::printf("%s / Lua 5.4 %.2f  (%.2f ns against %.2f ns a round)\n", kShapeName[k], g_Fig.vm[k] / g_Fig.lua[k],
                g_Fig.vm[k], g_Fig.lua[k]);
  }
}

}  // namespace

int main(int argc, char** argv) { return Bench_RunThenSummarise(argc, argv, PrintSummary); }
