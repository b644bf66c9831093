// Command 2's dispatch and its frame-file commands: the prepared operation
// and the argument helpers.
#pragma once
#include <cstdint>
#include <cstring>

#include "graphics/cg_op.h"
#include "graphics/cg/cg_op_shared.h"
#include "vm/cmd.h"

// Command 2 once its arguments are taken.
struct CgOp {
  ObjNode* layers[4] = {};        // first .. fourth; only `count` + 1 set
  char names[4][kObjPathMax] = {};  // their resolved paths
  int count = 0;                  // further layers given (0..3)
  int32_t v1 = 0, v2 = 0;
  int32_t rect[4] = {};           // left, top, right, bottom in pixels
  int32_t rect100[4] = {};        // the same in 1/100 pixel
  int32_t out100[2] = {};         // output width and height in 1/100 pixel
};

namespace cgop {
void ReportSlot(int32_t code, int slot);
}  // namespace cgop
