// What command 2's operations share, below them all: new pixel buffers,
// handing a buffer to a layer, rows of a buffer, and the names that go into
// their messages. The operations call down into this and nothing of the
// command's dispatch.
#pragma once
#include <cstdint>

#include "graphics/cg_op.h"
#include "graphics/graphics_limits.h"
#include "graphics/layer/layer_image.h"
#include "vm/objtree.h"

constexpr int kCmdCgOperate = 2;

namespace cgop {
// The command's name and an argument's name, for messages.
const char* CmdName();
const char* ArgName(int id);

// A pixel buffer of w x h (layer layout, spare row included), or null after
// the size box / 100010 or 104030 naming the layer.
uint8_t* NewPixels(int64_t w, int64_t h, const char* name);
// Hands `pixels` (w x h) to the record, freeing its old buffer, with the
// layer marked before and after.
void SetPixels(ObjNode* node, uint8_t* pixels, int64_t w, int64_t h);
// A node's path for messages ("" without one).
const char* NodeName(const ObjNode* node);

inline uint32_t* Row(uint8_t* p, int64_t w, int64_t y) {
  return reinterpret_cast<uint32_t*>(p) + y * w;
}
inline const uint32_t* Row(const uint8_t* p, int64_t w, int64_t y) {
  return reinterpret_cast<const uint32_t*>(p) + y * w;
}
inline uint8_t ClampByte(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }
}  // namespace cgop
