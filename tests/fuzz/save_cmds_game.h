// The fixture game of the save-command fuzzer and its seed writer: one
// variable of every type and shape, a group variable and a layer "pic".
// The system task reads record n of "game.sd" into the target of row n of
// kReads, then waits for ever.
//
// The input's first byte is its mode. kModeFile: the rest is "game.sd" as
// it is. kModeRecords: the rest is records n = 1, 2, ... separated by
// kRecordSep, each a kind byte, the variable number (2 bytes,
// little-endian) and the unpacked payload; a group's payload is its
// sub-items separated by kSubSep, each a variable number and a payload. The
// file is then built around them with their payloads compressed, so that
// the fuzzer's changes reach the restores instead of stopping at the
// inflate.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/save_writer.h"
#include "support/game_load.h"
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
  fx::IdleLoop(s);
  return g;
}

constexpr char kModeFile = 0, kModeRecords = 1;
constexpr std::string_view kRecordSep = "\n--rec--\n", kSubSep = "\n--sub--\n";

// `s` cut at every `sep`, at most `max` parts (the last one keeps the rest).
inline std::vector<std::string_view> SplitAt(std::string_view s, std::string_view sep, size_t max) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < max) {
    size_t at = s.find(sep);
    if (at == std::string_view::npos) break;
    parts.push_back(s.substr(0, at));
    s.remove_prefix(at + sep.size());
  }
  parts.push_back(s);
  return parts;
}

inline int16_t VarNoAt(std::string_view s) {
  return s.size() < 2 ? 0 : int16_t(uint8_t(s[0]) | uint8_t(s[1]) << 8);
}

// The save file of a kModeRecords body.
inline std::string RecordsFile(std::string_view body) {
  SaveFileDesc file;
  uint32_t dno = 0;
  for (std::string_view part : SplitAt(body, kRecordSep, kReadCount)) {
    SaveItemDesc it;
    ++dno;
    if (part.empty()) continue;
    it.kind = uint8_t(part[0]) % 3;
    it.varNo = VarNoAt(part.substr(1));
    std::string_view payload = part.size() > 3 ? part.substr(3) : std::string_view();
    if (it.kind == 2) {
      for (std::string_view sub : SplitAt(payload, kSubSep, 16)) {
        SaveItemDesc si;
        si.varNo = VarNoAt(sub);
        si.payload = std::string(sub.size() > 2 ? sub.substr(2) : std::string_view());
        it.subItems.push_back(si);
      }
    } else {
      it.payload = std::string(payload);
    }
    file.records.push_back({dno, {it}});
  }
  return SaveWriter_File(file);
}

// A kModeRecords input of the items given for records 1, 2, ... (a kind of
// 255 leaves that record out).
inline std::string RecordsInput(const std::vector<SaveItemDesc>& items) {
  std::string s(1, kModeRecords);
  auto no = [](int16_t v) { return std::string{char(v & 0xFF), char((uint16_t(v) >> 8) & 0xFF)}; };
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) s += kRecordSep;
    const SaveItemDesc& it = items[i];
    if (it.kind == 255) continue;
    s += char(it.kind) + no(it.varNo);
    if (it.kind != 2) {
      s += it.payload;
      continue;
    }
    for (size_t k = 0; k < it.subItems.size(); ++k)
      s += (k ? std::string(kSubSep) : "") + no(it.subItems[k].varNo) + it.subItems[k].payload;
  }
  return s;
}

}  // namespace fuzzgame
