// The buffer and naming helpers that command 2's operations share.
#include "graphics/cg/cg_op_shared.h"

#include <cstdlib>

#include "vm/cmd.h"
#include "vm/cmd.h"
#include "vm/vm.h"

namespace cgop {

const char* CmdName() { return Flow_CmdName(kCmdCgOperate); }
const char* ArgName(int id) {
  const CmdArgSchema* a = CmdSchema_Arg(kCmdCgOperate, id);
  // An id with no schema entry gives an empty name, so messages never get a null pointer.
  return a ? a->name : "";
}

uint8_t* NewPixels(int64_t w, int64_t h, const char* name) {
  // A null or empty name falls back to "cg".
  return Img_AllocPixels(nullptr, w, h, name && *name ? name : "cg");
}

void SetPixels(ObjNode* node, uint8_t* pixels, int64_t w, int64_t h) {
  LayerImage* rec = Layer_Record(node);
  Layer_MarkDirty(node);
  // The old buffer is freed before the swap; from here the record holds the caller's buffer, so
  // the caller must not free it.
  std::free(rec->pixels);
  rec->pixels = pixels;
  rec->width = uint32_t(w), rec->height = uint32_t(h);
  Layer_MarkDirty(node);
}

const char* NodeName(const ObjNode* node) { return node && node->name ? node->name : ""; }

}  // namespace cgop
