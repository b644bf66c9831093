// Commands 107 (attach a frame file and show a frame), 108 (release it) and
// 109 (report its frame count or a header value).
#include <cstdio>

#include "base/base.h"
#include "graphics/cg/cg_setup.h"
#include "graphics/graphics_limits.h"
#include "graphics/layer/layer_image.h"
#include "graphics/cg/cg_op_internal.h"
#include "vm/cmd.h"
#include "vm/vm.h"

namespace f = framearg;

namespace {

// The layer of slots 0 and 1; null after 101250 (or the resolver's report).
ObjNode* FindLayer(int cmd) {
  char raw[kCgPathMax], path[kObjPathMax];
  const char* text = Arg_Str(f::kPath, "");
  // Slot 1's number, when given, joins slot 0's text after a dot, so path "bg" with number 3 is
  // resolved as "bg.3" against the layer tree's current path.
  if (Arg_Given(f::kNumber))
    std::snprintf(raw, sizeof raw, "%s.%lld", text, (long long)Arg_Int(f::kNumber, 0));
  else
    std::snprintf(raw, sizeof raw, "%s", text);
  // A negative result means the resolver has already reported, so null is returned with no second
  // message.
  if (Obj_ResolvePath(path, raw, g_TreeRoots[kTreeLayer].curPath, false) < 0) return nullptr;
  // Only a leaf is looked up here, whereas command 2's first layer may also name a group.
  ObjNode* node = Obj_FindByPath(g_TreeRoots[kTreeLayer].root, path, kObjFindLeaf);
  if (!node) Err_ScriptF(101250, 1, Flow_CmdName(cmd), path);
  return node;
}

}  // namespace

int32_t Cmd_FrameFileLoad() {
  if (Cmd_FetchArgs(107) != 0) return -1;
  ObjNode* node = FindLayer(107);
  if (!node) return -1;
  if (Cg_LoadFrameFile(node, Arg_Str(f::kFile, "")) != 0) return -1;
  // Without the frame slot, frame 0 is shown; Cg_ShowFrame clamps any index into the file's frame
  // range.
  return Cg_ShowFrame(node, Arg_Given(f::kIndex) ? Arg_Int(f::kIndex, 0) : 0) == 0 ? 0 : -1;
}

int32_t Cmd_FrameFileFree() {
  if (Cmd_FetchArgs(108) != 0) return -1;
  ObjNode* node = FindLayer(108);
  if (!node) return -1;
  LayerImage* rec = Layer_Record(node);
  // Only extra data carrying the frame-set magic is freed, so other extra data on the layer
  // survives; a layer without a frame set still returns 0.
  if (rec && Cg_GetFrameSet(rec)) Obj_FreeExtraData(rec);
  return 0;
}

int32_t Cmd_FrameFileQuery() {
  if (Cmd_FetchArgs(109) != 0) return -1;
  ObjNode* node = FindLayer(109);
  if (!node) return -1;
  uint32_t var = 0;
  int64_t index = 0;
  // Without a target variable there is nowhere to write, so the command does nothing and succeeds.
  if (!Arg_Target(f::kTarget, &var, &index)) return 0;
  uint8_t type = Cmd_VarType(var);
  if (type == 3) {
    Err_ScriptF(101140, 1, Flow_CmdName(109), CmdSchema_Arg(109, f::kTarget)->name);
    return -1;
  }
  const LayerImage* rec = Layer_Record(node);
  int64_t v = 0;
  // A layer with no frame set writes 0 to the target.
  if (Cg_GetFrameSet(rec)) {
    static constexpr struct { uint8_t slot; int which; } kPick[] = {
        {f::kFrames, 0}, {f::kValue1, 2}, {f::kValue2, 3}, {f::kValue3, 4}};
    int which = -1;
    // Only the first given selector counts, in the order frames, value1, value2, value3; `which`
    // is Cg_FrameSetValue's selector (0 the count, 2 to 4 the header values).
    for (auto p : kPick)
      if (Arg_Given(p.slot)) {
        which = p.which;
        break;
      }
    // With a frame set but no selector given, the target is left as it was.
    if (which < 0) return 0;
    v = Cg_FrameSetValue(rec, which);
  }
  if (type == 2) Var_SetDoubleElement(var, index, double(v));
  else Var_SetIntElement(var, index, v);
  return 0;
}
