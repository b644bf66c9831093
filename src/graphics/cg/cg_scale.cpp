// Command 2's scaling: the destination buffer rule and the method
// dispatch.
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "graphics/cg/cg_op_shared.h"
#include "graphics/graphics_hooks.h"
#include "graphics/pixel/pixel_ops.h"

using namespace cgop;

bool Cg_IsScaleMethod(int method) {
  return method == 10 || method == 21 || method == 31 || method == 41 || method == 51;
}

namespace {

// The filtered scaler of method 21 reads each source pixel with its right
// neighbour and the pair below, so the picture's last row also reads the
// buffer's spare row and its spare pixel. Before it runs they are made a
// copy of the last row (and of that row's first pixel), so the last row
// counts as its own neighbour below and the result never depends on what
// the spare memory held.
void DefineSpareRow(LayerImage* s) {
  size_t pitch = size_t(s->width) * 4;
  if (pitch == 0 || s->height == 0) return;
  uint8_t* last = s->pixels + pitch * (s->height - 1);
  std::memcpy(last + pitch, last, pitch);
  std::memcpy(last + 2 * pitch, last, 4);
}

// Runs one method into `out` (W x H, tightly packed). 0, or -1 when the
// method could not run (reported).
int RunMethod(int method, uint8_t* out, LayerImage* s, int32_t l100, int32_t t100,
              int32_t r100, int32_t b100, int32_t ow100, int32_t oh100) {
  int32_t W = ow100 / 100, H = oh100 / 100, w = int32_t(s->width), h = int32_t(s->height);
  switch (method) {
    case 10:
      if (!g_GfxHooks.cgOpHooks.scaleNearest) break;
      g_GfxHooks.cgOpHooks.scaleNearest(out, s->pixels, l100 / 100, t100 / 100, r100 / 100, b100 / 100, w, h, W, H);
      return 0;
    case 21: {
      // The threaded form needs the vector routines.
      auto fn = g_PixLevel != PixLevel::Scalar && g_GfxHooks.cgOpHooks.scaleFilteredShared
                    ? g_GfxHooks.cgOpHooks.scaleFilteredShared
                    : g_GfxHooks.cgOpHooks.scaleFiltered;
      if (!fn) break;
      DefineSpareRow(s);
      fn(out, s->pixels, l100, t100, r100, b100, w, h, ow100, oh100);
      return 0;
    }
    case 31:
      Cg_ScaleMethod31(out, s->pixels, l100 / 100, t100 / 100, r100 / 100, b100 / 100, w, h, W, H);
      return 0;
    case 41:
      return Cg_ScaleMethod41(out, s->pixels, l100, t100, r100, b100, w, h, ow100, oh100);
    case 51: return Cg_ScaleMethod51(out, s->pixels, w, h, W, H);
    default: break;
  }
  Err_Show(900020, 1);  // a scaler that the start-up did not install
  return -1;
}

}  // namespace

int Cg_Scale(ObjNode* first, ObjNode* second, int32_t left100, int32_t top100, int32_t right100,
             int32_t bottom100, int32_t outW100, int32_t outH100, int count, int method) {
  int64_t W = outW100 / 100, H = outH100 / 100;
  if (count < 1) second = nullptr;
  ObjNode* dstNode = second ? second : first;
  LayerImage* src = Layer_Record(first);
  LayerImage* dst = Layer_Record(dstNode);
  if (!src || !dst || !src->pixels) return 0;
  if (!Cg_IsScaleMethod(method)) return -1;
  // An inverted rectangle holds no picture to scale: nothing changes.
  // Method 51 scales the whole image and never reads the rectangle.
  if (method != 51 && (right100 < left100 || bottom100 < top100)) return 0;
  Layer_MarkDirty(dstNode);
  bool same = second && dst->pixels && dst->width == W && dst->height == H;
  bool shrink = second && dst->pixels && dst->shrinkInPlace && W < dst->width && H < dst->height;
  // The source is read while the result is written: a destination that is
  // the source itself is written through a new buffer.
  bool reuse = (same || shrink) && dst != src;
  uint8_t* buf = reuse ? dst->pixels : NewPixels(W, H, NodeName(dstNode));
  if (!buf) return -1;
  if (RunMethod(method, buf, src, left100, top100, right100, bottom100, outW100, outH100) != 0) {
    if (!reuse) std::free(buf);
    return -1;
  }
  if (reuse) {
    dst->width = uint32_t(W), dst->height = uint32_t(H);
    Layer_MarkDirty(dstNode);
    return 0;
  }
  dst->alphaMode = src->alphaMode;
  SetPixels(dstNode, buf, W, H);
  return 0;
}
