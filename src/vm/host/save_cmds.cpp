// Commands 84, 55 and 85: variables, their elements, groups of variables
// and layer pictures into the DNO buffers and save files, and back.
#include "vm/cmd.h"
#include "vm/save_cmds.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "files/save.h"
#include "files/save_payload.h"
#include "platform/os/os.h"
#include "vm/vm_internal.h"

SaveLayerHooks g_SaveLayerHooks;

using namespace savearg;

namespace {

constexpr int kCmdSave = 84, kCmdRead = 55, kCmdFree = 85;
constexpr int kErrType = 102120, kErrDimCount = 108080, kErrDimSize = 108090;
constexpr int kErrLayerItem = 108050, kErrVarItem = 108100, kErrNoLayer = 101250;
constexpr char kBoxNoMemory[] = "メモリ不足です.";
constexpr char kBoxBadDno[] = "( DNO = %d ) 不正なDNO番号を検出しました。";
constexpr char kBoxCgSize[] = "ＣＧサイズが大きすぎます。X=%d, Y=%d";

// The boxes' texts are kept as UTF-8 here and shown in Shift-JIS.
const char* Sjis(const char* utf8) {
  // Each call overwrites this one string per thread, so the returned pointer stays valid only
  // until the next call on the same thread.
  thread_local std::string text;
  text = Text_Utf8ToSjis(utf8);
  return text.c_str();
}


void PutU32(std::vector<uint8_t>* v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v->push_back(uint8_t(x >> (8 * i)));
}
void PutBytes(std::vector<uint8_t>* v, const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  v->insert(v->end(), b, b + n);
}
// Little-endian read. p[3] is widened to uint32_t first because shifting a promoted int left by 24
// could run into its sign bit.
uint32_t GetU32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A variable with no text table, or an element with no text, reads as the empty text.
const char* TextOf(const Variable& v, int64_t i) { return v.strs && v.strs[i] ? v.strs[i] : ""; }

// The payload of a whole variable, or of its element `index`.
void VarPayload(const Variable& v, bool whole, int64_t index, std::vector<uint8_t>* out) {
  out->clear();
  // Layout: the type, then 0 for an element or the dimension count for a whole variable, then the
  // data.
  PutU32(out, v.type);
  if (!whole) {
    PutU32(out, 0);
    // An element's text is its 4-byte length and its bytes, with no NUL. A number element is a
    // length of 8 and the raw 8 bytes of the int64 or double.
    if (v.type == 3) {
      const char* s = TextOf(v, index);
      PutU32(out, uint32_t(std::strlen(s)));
      PutBytes(out, s, std::strlen(s));
    } else {
      PutU32(out, 8);
      PutBytes(out, v.type == 1 ? static_cast<const void*>(&v.ints[index]) : &v.dbls[index], 8);
    }
    return;
  }
  PutU32(out, v.dimCount);
  for (int k = 0; k < v.dimCount; ++k) PutU32(out, v.dims[k]);
  // A whole variable's data length is not known until every element is written. A zero placeholder
  // is kept at lenAt and patched afterwards.
  size_t lenAt = out->size();
  PutU32(out, 0);
  for (int64_t i = 0; i < v.count; ++i) {
    if (v.type == 3) {
      const char* s = TextOf(v, i);
      PutU32(out, uint32_t(std::strlen(s)));
      PutBytes(out, s, std::strlen(s));
    } else {
      PutBytes(out, v.type == 1 ? static_cast<const void*>(&v.ints[i]) : &v.dbls[i], 8);
    }
  }
  // The length counts only the bytes after the placeholder. For example, three int elements give
  // 24, and texts "ab" and "c" give 4+2+4+1 = 11.
  uint32_t len = uint32_t(out->size() - lenAt - 4);
  for (int i = 0; i < 4; ++i) (*out)[lenAt + i] = uint8_t(len >> (8 * i));
}

// The layer of the path and number ids; null after 101250 (or the path's
// own error).
ObjNode* NamedLayer(int cmd, int pathId, int numberId) {
  std::string path;
  bool bad = false;
  ObjNode* node = Cmd_FindLayerArg(pathId, numberId, &path, &bad);
  // When the argument itself was bad, Cmd_FindLayerArg already reported it, so 101250 is reported
  // only for a layer that is simply not found.
  if (!node && !bad) Err_ScriptF(kErrNoLayer, 1, Cmd_Name(cmd), path.c_str());
  return node;
}

int NoMemory() {
  Sys_MessageBoxF("", "%s", Sjis(kBoxNoMemory));
  return -1;
}

int AppendVar(int buf, uint32_t number, bool whole, int64_t index, std::vector<uint8_t>* scratch) {
  const Variable& v = g_VarTable.vars[number];
  // The variable number travels as the item's uint16_t id, so numbers above 0xFFFF are refused
  // before anything is appended.
  if (number > 0xFFFF || v.type < 1 || v.type > 3 || index < 0 || index >= v.count) {
    Err_Script(kSaveErrCorrupt, 1);  // a variable number or element the item cannot hold
    return -1;
  }
  VarPayload(v, whole, index, scratch);
  if (scratch->size() > kSaveMaxVarPayload) {
    Err_Script(kSaveErrTooLong, 1);
    return -1;
  }
  if (Save_AppendItem(buf, kSaveItemVar, uint16_t(number), scratch->data(), uint32_t(scratch->size())) != 0)
    return NoMemory();
  return 0;
}

// Fills DNO buffer `buf` with the item the arguments describe.
int FillBuffer(int buf) {
  // Reused across calls so its capacity stays allocated. Every user clears or assigns it before
  // filling it.
  static std::vector<uint8_t> scratch;  // kept for the run: it only grows
  int type = -1, group = -1;
  // The flag arguments form 3 types by 4 groups from kFlagFirst. When several are given, the
  // highest type and the highest group are taken separately. For example, type 0 group 3 and type
  // 2 group 1 give type 2, group 3.
  for (int t = 0; t < 3; ++t)
    for (int g = 0; g < 4; ++g)
      if (Arg_Given(kFlagFirst + 4 * t + g)) {
        type = type > t ? type : t;
        group = group > g ? group : g;
      }
  if (type >= 0) {
    // Every user variable of that type and group goes whole into one group item, bracketed by
    // Save_BeginGroup and Save_EndGroup at offset `at`.
    uint32_t at = Save_BeginGroup(buf);
    for (uint32_t n = kVarFirstUser; n < g_VarTable.count; ++n) {
      const Variable& v = g_VarTable.vars[n];
      if (v.type != uint8_t(type + 1) || v.group != uint8_t(group + 1)) continue;
      if (AppendVar(buf, n, true, 0, &scratch) != 0) return -1;
    }
    Save_EndGroup(buf, at);
    return 0;
  }
  if (Arg_Given(kLayer)) {
    ObjNode* node = NamedLayer(kCmdSave, kLayer, kNumber);
    if (!node) return -1;
    uint32_t w = 0, h = 0;
    const uint8_t* px = nullptr;
    if (!g_SaveLayerHooks.picture || !g_SaveLayerHooks.picture(node, &w, &h, &px)) {
      Err_ScriptF(kErrNoLayer, 1, Cmd_Name(kCmdSave), Arg_Str(kLayer, ""));
      return -1;
    }
    // 4 bytes per pixel. For example, 640 by 480 gives 1228800 bytes.
    uint64_t pix = uint64_t(w) * 4 * h;
    // Layout: the block size, the pixel byte count, a zeroed block with the width and height at
    // their offsets, then the pixels.
    scratch.assign(8 + kSaveLayerBlockBytes, 0);
    auto set = [&](size_t at, uint32_t x) {
      for (int i = 0; i < 4; ++i) scratch[at + i] = uint8_t(x >> (8 * i));
    };
    set(0, kSaveLayerBlockBytes);
    set(4, uint32_t(pix));
    set(8 + kSaveLayerWidthAt, w);
    set(8 + kSaveLayerHeightAt, h);
    PutBytes(&scratch, px, size_t(pix));
    if (Save_AppendItem(buf, kSaveItemLayer, 0, scratch.data(), uint32_t(scratch.size())) != 0)
      return NoMemory();
    return 0;
  }
  uint32_t var = 0;
  int64_t index = 0;
  // With no variable target, or one naming a system or undeclared variable, the buffer stays empty
  // and the command still succeeds.
  if (!Arg_Target(kVar, &var, &index)) return 0;
  if (var < kVarFirstUser || var >= g_VarTable.count || !g_VarTable.vars[var].type) return 0;
  const bool whole = Arg_TargetWhole(kVar);
  return AppendVar(buf, var, whole, whole ? 0 : index, &scratch);
}

// The host path of a script's save-file name, or -1 after 102160 / 102150.
int SavePath(int cmd, int nameId, std::string* host, std::string* name) {
  const char* given = Arg_Str(nameId, "");
  int rc = Save_BuildName(given, name);
  if (rc) {
    Err_ScriptF(rc, 1, Cmd_Name(cmd), given);
    return -1;
  }
  *host = Fs_ResolvePath(g_UserSettings.savePath + *name);
  return 0;
}

const char* ErrnoText(int e) {
  // The command table's own text for the number is preferred, and strerror is used only outside it
  // or where it has none.
  if (e >= 0 && e < kErrnoTextCount && g_CmdTable.errnoTexts[e]) return g_CmdTable.errnoTexts[e];
  return std::strerror(e);
}

}  // namespace

int32_t Cmd_SaveData() {
  if (Cmd_FetchArgs(kCmdSave)) return -1;
  if (Arg_Given(kDno)) {
    int64_t dno = Arg_Int(kDno, 0);
    // DNO 1 to kSaveBufferCount selects buffer dno-1. A buffer that already holds data is reported
    // busy rather than overwritten.
    if (dno < 1 || dno > kSaveBufferCount) {
      Err_ScriptF(kSaveErrBusy, 1, Cmd_Name(kCmdSave), Cmd_ArgName(kCmdSave, kDno), dno);
      return -1;
    }
    int buf = int(dno - 1);
    if (g_SaveBuffers[buf].size != 0) {
      Err_ScriptF(kSaveErrBusy, 1, Cmd_Name(kCmdSave), Cmd_ArgName(kCmdSave, kDno), dno);
      return -1;
    }
    if (FillBuffer(buf) != 0) {
      // The buffer that failed to fill is freed, so no half-written item stays behind for a later
      // write.
      Save_FreeBuffers(buf);
      return -1;
    }
  }
  // The file is written only after the buffer step, so one call can fill a buffer and then save
  // it.
  if (!Arg_Given(kFile)) return 0;
  std::string host, name;
  if (SavePath(kCmdSave, kFile, &host, &name) != 0) return -1;
  int sysErr = 0;
  uint32_t badDno = 0;
  int rc = Save_WriteFile(host, &sysErr, &badDno);
  if (rc == 0) return 0;
  if (rc == kSaveErrCreate) {
    Err_ScriptF(rc, 1, Cmd_Name(kCmdSave), name.c_str(), sysErr, ErrnoText(sysErr));
  } else if (rc == kSaveErrCorrupt) {
    // A corrupt buffer is shown with its DNO in a box before the error is reported.
    Sys_MessageBoxF("", Sjis(kBoxBadDno), int(badDno));
    Err_Script(rc, 1);
  } else {
    Err_ScriptF(rc, 1, Cmd_Name(kCmdSave), name.c_str());
  }
  return -1;
}

int32_t Cmd_SaveDataFreeAll() {
  if (Cmd_FetchArgs(kCmdFree)) return -1;
  Save_FreeBuffers(-1);
  return 0;
}

// ---- Reading ---------------------------------------------------------------

namespace {

const char* DeclName(uint8_t type) { return Cmd_Name(type == 1 ? 51 : type == 2 ? 26 : 90); }

// Restores a checked variable payload into `number`: the whole variable, or
// from element `index` on. 0, or -1 after a report.
int RestoreVar(const uint8_t* p, size_t len, uint32_t number, bool whole, int64_t index) {
  SaveVarPayload pl;
  int rc = Save_ParseVarPayload(p, len, &pl);
  if (rc) {
    Err_Script(rc, 1);
    return -1;
  }
  if (number >= g_VarTable.count || !g_VarTable.vars[number].type) {
    Err_Script(kSaveErrCorrupt, 1);
    return -1;
  }
  Variable& v = g_VarTable.vars[number];
  // The payload's type must equal the declared type. The message names the command returned by
  // DeclName for the target's type.
  if (pl.type != v.type) {
    Err_ScriptF(kErrType, 1, Cmd_Name(kCmdRead), DeclName(v.type));
    return -1;
  }
  if (whole) {
    if (pl.dimCount != v.dimCount) {
      Err_Script(kErrDimCount, 1);
      return -1;
    }
    for (uint32_t k = 0; k < pl.dimCount; ++k)
      if (pl.dims[k] != v.dims[k]) {
        Err_Script(kErrDimSize, 1);
        return -1;
      }
    // A whole restore always starts at element 0, after the type, dimension count and every
    // dimension size matched.
    index = 0;
  }
  // Every element the payload holds must land inside the target.
  uint64_t n = pl.type == 3 ? (pl.bareText ? 1 : 0) : pl.dataLen / 8;
  if (pl.type == 3 && !pl.bareText)
    for (size_t q = 0; q < pl.dataLen; ++n) q += 4 + GetU32(pl.data + q);
  // The range is checked before the first element is written, so an oversized payload writes
  // nothing.
  if (index < 0 || uint64_t(index) + n > uint64_t(v.count)) {
    Err_Script(kErrDimSize, 1);
    return -1;
  }
  if (pl.type == 3) {
    if (pl.bareText)
      return Var_SetStringElementN(number, index, reinterpret_cast<const char*>(pl.data), pl.dataLen) ? -1 : 0;
    size_t q = 0;
    for (int64_t i = index; q < pl.dataLen; ++i) {
      uint32_t l = GetU32(pl.data + q);
      if (Var_SetStringElementN(number, i, reinterpret_cast<const char*>(pl.data + q + 4), l)) return -1;
      q += 4 + l;
    }
    return 0;
  }
  // Number elements are copied raw from the payload into the storage, starting at `index`.
  void* dst = pl.type == 1 ? static_cast<void*>(v.ints + index) : static_cast<void*>(v.dbls + index);
  std::memcpy(dst, pl.data, size_t(n) * 8);
  return 0;
}

int RestoreLayer(ObjNode* node, const std::vector<uint8_t>& bytes) {
  SaveLayerPayload pl;
  int rc = Save_ParseLayerPayload(bytes.data(), bytes.size(), &pl);
  if (rc == kSaveErrNoMemory) {
    Sys_MessageBoxF("", Sjis(kBoxCgSize), int(pl.width), int(pl.height));
    Err_Script(kSaveErrNoMemory, 1);
    return -1;
  }
  if (rc) {
    Err_Script(rc, 1);
    return -1;
  }
  // Without a restore hook, a layer item is accepted and has no effect.
  if (!g_SaveLayerHooks.restore) return 0;
  return g_SaveLayerHooks.restore(node, pl.width, pl.height, pl.pixels) ? -1 : 0;
}

}  // namespace

int32_t Cmd_SaveRead() {
  if (Cmd_FetchArgs(kCmdRead)) return -1;
  ObjNode* layer = nullptr;
  if (Arg_Given(kRLayer) && !(layer = NamedLayer(kCmdRead, kRLayer, kRNumber))) return -1;
  std::string host, name;
  if (SavePath(kCmdRead, kRFile, &host, &name) != 0) return -1;
  SaveItem item;
  int64_t dno = Arg_Int(kRDno, 0);
  // A DNO outside 0 to kSaveBufferCount is passed on as 0.
  int rc = Save_ReadItem(host, int(dno < 0 || dno > kSaveBufferCount ? 0 : dno), &item);
  if (rc == kSaveErrNoRecord) {
    // The script goes on: a missing record is something it may test for.
    Err_ScriptF(rc, 0, Cmd_Name(kCmdRead), Cmd_ArgName(kCmdRead, kRDno));
    return 0;
  }
  if (rc == kSaveErrOpenRead) {
    Err_ScriptF(rc, 1, Cmd_Name(kCmdRead), Cmd_ArgName(kCmdRead, kRFile), name.c_str());
    return -1;
  }
  if (rc) {
    Err_Script(rc, 1);
    return -1;
  }
  // Each sub-item of a group must be a variable item. It is decompressed and restored whole into
  // the variable number it was saved from, and `used` advances to the next one.
  if (item.kind == kSaveItemGroup) {
    size_t pos = 0;
    while (pos < item.stored.size()) {
      SaveItem sub;
      size_t used = 0;
      std::vector<uint8_t> bytes;
      if (Save_ParseItem(item.stored.data() + pos, item.stored.size() - pos, &sub, &used) != 0 ||
          sub.kind != kSaveItemVar) {
        Err_Script(kSaveErrCorrupt, 1);
        return -1;
      }
      if (Save_Uncompress(sub.stored.data(), uint32_t(sub.stored.size()), sub.unpacked, &bytes) != 0) return -1;
      if (RestoreVar(bytes.data(), bytes.size(), sub.varNo, true, 0) != 0) return -1;
      pos += used;
    }
    return 1;  // the task goes on in the next pass
  }
  if (item.kind != kSaveItemVar && item.kind != kSaveItemLayer) {
    Err_Script(kSaveErrCorrupt, 1);
    return -1;
  }
  // The layer argument and the stored item kind must agree: a layer item needs a layer, and a
  // variable item forbids one.
  if (item.kind == kSaveItemLayer && !layer) {
    Err_Script(kErrLayerItem, 1);
    return -1;
  }
  if (item.kind == kSaveItemVar && layer) {
    Err_Script(kErrVarItem, 1);
    return -1;
  }
  std::vector<uint8_t> bytes;
  if (Save_Uncompress(item.stored.data(), uint32_t(item.stored.size()), item.unpacked, &bytes) != 0) return -1;
  if (layer) return RestoreLayer(layer, bytes);
  uint32_t var = 0;
  int64_t index = 0;
  // With no variable target, the item is read and dropped, and the command succeeds.
  if (!Arg_Target(kRVar, &var, &index)) return 0;
  const bool whole = Arg_TargetWhole(kRVar);
  return RestoreVar(bytes.data(), bytes.size(), var, whole, whole ? 0 : index);
}
