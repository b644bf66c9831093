// The fixture game of the save-command fuzzer and its seed writer: one
// variable of every type and shape, a group variable and a layer "pic".
// The system task reads record n of "game.sd" into the target of row n of
// kReads, then waits for ever.
#pragma once
#include <cstdint>

#include "support/script_writer.h"

namespace fuzzgame {

constexpr uint16_t kI = 1000, kD = 1001, kT = 1002, kIA = 1003, kDA = 1004, kTA = 1005, kG = 1006;
constexpr uint32_t kIADims[2] = {2, 3}, kDADim = 4, kTADim = 3;

// What record DNO n (n = row + 1) is read into: a whole variable, one element
// of one, or the layer.
struct SaveRead {
  uint16_t var;     // 0: the layer
  int32_t elem[2];  // -1: no index
};
constexpr SaveRead kReads[] = {
    {kI, {-1, -1}},  {kD, {-1, -1}},  {kT, {-1, -1}}, {kIA, {-1, -1}}, {kDA, {-1, -1}}, {kTA, {-1, -1}},
    {kIA, {1, 2}},   {kTA, {2, -1}},  {kG, {-1, -1}}, {0, {-1, -1}},   {kDA, {3, -1}},
};
constexpr int kReadCount = int(sizeof kReads / sizeof kReads[0]);

inline fx::Game SaveCmdsGame() {
  fx::Game g;
  g.IntVar(kI).DoubleVar(kD).TextVar(kT).IntVar(kIA, {kIADims[0], kIADims[1]}).DoubleVar(kDA, {kDADim});
  g.TextVar(kTA, {kTADim});
  g.IntVar(kG, {}, 0, 1, 0, 2);  // group 2
  fx::Scene& s = g.Scene(0);
  s.Label("SYSTEM_START");
  for (int n = 0; n < kReadCount; ++n) {
    const SaveRead& r = kReads[n];
    std::vector<fx::Arg> a = {{"file", fx::Text("game")}, {"dno", fx::Int(n + 1)}};
    if (r.var == 0) {
      a.push_back({"layer", fx::Text("pic")});
    } else if (r.elem[0] < 0) {
      a.push_back({"var", fx::Whole(r.var)});
    } else {
      std::vector<fx::Expr> idx = {fx::Int(r.elem[0])};
      if (r.elem[1] >= 0) idx.push_back(fx::Int(r.elem[1]));
      a.push_back({"var", fx::Elem(r.var, idx)});
    }
    s.Cmd("saveread", a);
  }
  s.Label("idle");
  s.Cmd("wait", {{"frames", fx::Int(1)}});
  s.Jump("idle");
  return g;
}

}  // namespace fuzzgame
