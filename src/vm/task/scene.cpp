// Scene loading: a compiled scene file becomes threaded code (one handler
// per instruction) on its first use. Everything in the file is checked here,
// once: section sizes, argument counts, value types, expression ranges and
// the program counters that block commands carry, so that the runner and
// the fetcher never re-check.
#include <cstdio>
#include <cstdlib>

#include "base/bytes.h"
#include "files/files.h"
#include "base/base.h"
#include "vm/vm_internal.h"

SceneTable g_SceneTable;

SceneRec::~SceneRec() { std::free(image); }

int Scene_AllocTable(uint32_t count) {
  auto** t = static_cast<SceneRec**>(std::calloc(count ? count : 1, sizeof(SceneRec*)));
  if (!t) {
    Err_Script(100010, 1);
    return -1;
  }
  g_SceneTable.scenes = t;
  g_SceneTable.count = count;
  return 0;
}


namespace {

// Fewest descriptors a command needs, where its handler reads a descriptor
// by position.
bool ArgcAcceptable(uint8_t cmd, uint8_t argc) {
  switch (cmd) {
    case 43: return argc >= 1;
    case 45: return argc >= 3;
    case 11: return argc == 0 || argc >= 2;
    case 56: return argc >= 2;
    case 54: return argc >= 2;
    default: return true;
  }
}

// Checks one instruction's descriptors against the scene.
bool DescriptorsValid(uint8_t cmd, const ArgDesc* d, uint8_t argc, uint32_t count, uint32_t exprSize) {
  if (!ArgcAcceptable(cmd, argc)) return false;
  uint32_t mask = Scene_DataDescMask(cmd);
  for (int p = 1; p <= argc; ++p) {
    const ArgDesc& a = d[p - 1];
    if (cmd != 43 && p < 32 && (mask >> p) & 1) {
      if (a.length >= count) return false;  // a pc inside the scene
      continue;
    }
    if (a.type < 1 || a.type > 4) return false;
    if (uint64_t(a.offset) + a.length > exprSize) return false;
  }
  return true;
}

void XorSection(uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; ++i) p[i] ^= g_SceneKey[i & 3];
}

// Load mode: constant labels of jumps and calls are found now.
void ResolveLabels(SceneRec& s) {
  static char buf[kExprTextSize];
  Expr_InitOpTable(0);
  for (uint32_t k = 0; k < s.code.count; ++k) {
    ArgDesc* d = s.desc[k];
    uint8_t argc = s.argc[k];
    uint8_t cmd = s.image[kSceneHeaderSize + 4 * k];
    if (cmd == 43) {
      g_Expr.notConst = 0;
      int32_t n = Expr_EvalToVar(s.code.expr + d[0].offset, d[0].length, buf);
      int32_t idx = g_Expr.notConst || g_Expr.status ? -1 : Label_Find(buf, size_t(n));
      if (idx >= 0 && uint32_t(idx) < kJumpResolvedBit) d[0].length = uint32_t(idx) + kJumpResolvedBit;
    } else if (cmd == 44) {
      for (int p = 0; p < argc; ++p) {
        if (d[p].id != 0) continue;
        g_Expr.notConst = 0;
        int32_t n = Expr_EvalToVar(s.code.expr + d[p].offset, d[p].length, buf);
        int32_t idx = g_Expr.notConst || g_Expr.status ? -1 : Label_Find(buf, size_t(n));
        // Only 1..65535 fit the 16-bit field (0 means "look up when run").
        Scene_SetCallLabel(d[p], idx >= 1 && idx <= 0xFFFF ? uint16_t(idx) : 0);
      }
    }
  }
  Expr_InitOpTable(1);
}

// Gives a plan to every instruction run by `h` that `make(k, &plan)`
// accepts: the plans in `plans`, one pointer per instruction in `at` (null
// where there is none). Returns the planned instructions in order.
template <typename Plan, typename Make>
std::vector<uint32_t> PlanEach(SceneRec& s, CmdHandler h, std::vector<Plan>& plans, std::vector<const Plan*>& at,
                               Make make) {
  std::vector<uint32_t> pcs;
  for (uint32_t k = 0; k < s.code.count; ++k) {
    if (s.handlers[k] != h) continue;
    Plan p;  // cleared only for the handler's instructions, not for every one of the scene
    if (!make(k, &p)) continue;
    plans.push_back(p);
    pcs.push_back(k);
  }
  if (pcs.empty()) return pcs;
  at.assign(s.code.count, nullptr);
  for (size_t j = 0; j < pcs.size(); ++j) at[pcs[j]] = &plans[j];
  return pcs;
}

// Integer assignments of a planned shape get their LetPlan and the planned
// handler (unless command 54 has been given another handler).
void PlanAssignments(SceneRec& s) {
  if (g_CmdHandlers[54] != Cmd_Let) return;
  const std::vector<uint32_t> at = PlanEach(s, Cmd_Let, s.letPlans, s.letPlanAt, [&s](uint32_t k, LetPlan* p) {
    return s.argc[k] >= 2 && Let_MakePlan(s.desc[k], s.code.expr, p);
  });
  if (at.empty()) return;
  for (uint32_t k : at) s.handlers[k] = Cmd_LetPlanned;
  for (size_t j = 0; j < at.size(); ++j) {
    const uint32_t k = at[j] + 1;
    const CmdHandler h = k < s.code.count ? s.handlers[k] : nullptr;
    s.letPlans[j].next = h == Cmd_LetPlanned || h == Cmd_Call ? nullptr : h;
  }
  s.code.letPlan = s.letPlanAt.data();
}

// Calls of a planned shape (see CallPlan) get their plan; run after the
// labels are resolved, which the plan needs.
void PlanCalls(SceneRec& s) {
  if (g_CmdHandlers[44] != Cmd_Call) return;
  const std::vector<uint32_t> at = PlanEach(s, Cmd_Call, s.callPlans, s.callPlanAt, [&s](uint32_t k, CallPlan* p) {
    return Call_MakePlan(s.desc[k], s.argc[k], s.extra[k], s.code.expr, p);
  });
  if (!at.empty()) s.code.callPlan = s.callPlanAt.data();
}

// Builds the arrays of a decoded image; false when the file is malformed.
bool BuildScene(SceneRec& s, uint32_t size) {
  uint8_t* img = s.image;
  if (size < kSceneHeaderSize) return false;
  uint32_t n = Bytes_GetU32(img + 8), isz = Bytes_GetU32(img + 12), dsz = Bytes_GetU32(img + 16);
  uint32_t esz = Bytes_GetU32(img + 20), lsz = Bytes_GetU32(img + 24);
  if (uint64_t(n) * 4 != isz || uint64_t(n) * 4 != lsz || dsz % sizeof(ArgDesc) != 0) return false;
  if (kSceneHeaderSize + uint64_t(isz) + dsz + esz + lsz > size) return false;
  uint8_t* ins = img + kSceneHeaderSize;
  auto* desc = reinterpret_cast<ArgDesc*>(ins + isz);
  uint8_t* expr = ins + isz + dsz;
  uint8_t* lines = expr + esz;
  XorSection(ins, isz);
  XorSection(reinterpret_cast<uint8_t*>(desc), dsz);
  XorSection(expr, esz);
  XorSection(lines, lsz);

  s.gate.assign(n, Vm_StepGate);
  s.handlers.resize(n);
  s.extra.resize(n);
  s.argc.resize(n);
  s.desc.resize(n);
  s.lines.resize(n);
  uint64_t used = 0, descCount = dsz / sizeof(ArgDesc);
  for (uint32_t k = 0; k < n; ++k) {
    const uint8_t* at = ins + 4 * k;
    Instruction in{at[0], at[1], Bytes_GetU16(at + 2)};
    if (used + in.argc > descCount) return false;
    if (!DescriptorsValid(in.cmd, desc + used, in.argc, n, esz)) return false;
    s.desc[k] = desc + used;
    used += in.argc;
    CmdHandler h = in.cmd < kCmdCount ? g_CmdHandlers[in.cmd] : nullptr;
    s.handlers[k] = h ? h : Cmd_Unknown;
    s.extra[k] = in.extra;
    s.argc[k] = in.argc;
    s.lines[k] = Bytes_GetU32(lines + 4 * k);
  }
  SceneCode& c = s.code;
  c.count = n;
  c.handlers[0] = s.gate.data();
  c.handlers[1] = s.handlers.data();
  c.extra = s.extra.data();
  c.argc = s.argc.data();
  c.desc = s.desc.data();
  c.expr = expr;
  c.exprSize = esz;
  c.lines = s.lines.data();
  PlanAssignments(s);
  return true;
}

}  // namespace

int Scene_Load(uint16_t n) {
  // Calls and returns come here every time: a scene already tried answers
  // from its record before any name is formatted.
  if (n < g_SceneTable.count && g_SceneTable.scenes[n]) return g_SceneTable.scenes[n]->state == 1 ? 1 : 0;
  char name[32];
  std::snprintf(name, sizeof name, "qvbin\\qvt%05u.qbn", unsigned(n));
  if (n >= g_SceneTable.count) {
    Err_ShowF(104060, 1, name);
    return 0;
  }
  SceneRec*& slot = g_SceneTable.scenes[n];
  slot = new (std::nothrow) SceneRec;
  if (!slot) {
    Err_Script(100010, 1);
    return 0;
  }
  // A failure is remembered: the scene is reported once and never run.
  SceneRec& s = *slot;
  s.state = 2;
  FileRef ref;
  if (File_LoadNeeded(ref, name) != 0) return 0;
  s.image = ref.data;
  if (!BuildScene(s, ref.size)) {
    Err_ShowF(104010, 1, name);
    return 0;
  }
  if (s.code.count) {
    ResolveLabels(s);
    PlanCalls(s);
  }
  s.state = 1;
  if (Var_InitScope(n) != 0) {
    s.state = 2;
    return 0;
  }
  return 1;
}
