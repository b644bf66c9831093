// Command 1's steps: finding or creating the node, the image, positions,
// sizes and the stored values.
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>

#include "graphics/cg/cg_setup.h"
#include "graphics/graphics_hooks.h"
#include "graphics/compositor.h"
#include "graphics/graphics_limits.h"
#include "graphics/layer/layer_image.h"
#include "graphics/pixel/pixel_ops.h"
#include "graphics/cg/cg_setup_internal.h"
#include "platform/os/os.h"
#include "base/base.h"

using namespace cg;
namespace a = cgarg;

namespace {

// Drops a node that could not get a record, so no node without one stays.
int DropNode(ObjNode* node, int32_t code, const char* path) {
  // The node is already linked under its group by Cg_CreateNode, so it is released here before the
  // error is reported, and the -1 goes straight back through Cg_FindOrCreate to the command.
  Obj_Release(node);
  Report(code, path);
  return -1;
}

// Returns 1 with st.node set, 0 when there is nothing to do (no file, no share and the strict flag
// off), or -1 after an error.
int CreateLeaf(CgState& st) {
  if (!Arg_Given(a::kFile) && !Arg_Given(a::kShare)) {
    if (!StrictMissingLeaf()) return 0;
    Report(101230, st.path);
    return -1;
  }
  // st.key is still -1 unless a number suffix or slot 6 set it in Cg_FindOrCreate, and a new leaf
  // cannot be linked without an order key.
  if (st.key == -1) {
    Report(100240, st.path);
    return -1;
  }
  ObjNode* node = Cg_CreateNode(g_TreeRoots[kTreeLayer].root, st.path, 0, st.key);
  if (!node) return -1;
  // With a file, the leaf gets a record of its own here; the image itself is loaded later by
  // Cg_ApplyImage.
  if (Arg_Given(a::kFile)) {
    if (!Obj_GetImageRecord(node)) return DropNode(node, 100010, st.path);
  } else {
    char share[kObjPathMax];
    // Sharing attaches the record of an existing leaf. An empty name finds no node and is reported
    // with the same code as an unknown path.
    const char* name = Arg_Str(a::kShare, "");
    int mode = Resolve(share, name);
    if (mode < 0) return DropNode(node, 101250, name);
    // The lookup always asks for a leaf, whatever mode the path resolved to.
    ObjNode* other = *name ? Obj_FindByPath(g_TreeRoots[kTreeLayer].root, share, kObjFindLeaf) : nullptr;
    if (!Layer_Record(other)) return DropNode(node, 101250, name);
    Obj_AttachRecord(node, Layer_Record(other));
  }
  st.node = node;
  return 1;
}

// A new canvas of w x h for a leaf, opaque black, with the old image in its
// top-left corner; size and buffer change together once the buffer exists.
int RemakeLeafCanvas(CgState& st) {
  LayerImage* r = st.rec;
  // The allocation comes first, so a failure leaves the record's size and pixels untouched.
  uint8_t* buf = Img_AllocPixels(nullptr, st.width, st.height, st.path);
  if (!buf) return -1;
  size_t rowBytes = size_t(st.width) * 4;
  for (int64_t y = 0; y < st.height; y++) g_PixelOps.wordFill(buf + size_t(y) * rowBytes, rowBytes, 0xFF000000u);
  if (r->pixels) {
    // Only the overlap is copied. For example, an old 100x50 image into a new 80x60 canvas copies
    // 80 pixels of each of the first 50 rows; rows 50 to 59 stay black and the old columns past 80
    // are dropped. The source stride uses the old width.
    uint32_t cw = std::min<uint32_t>(r->width, uint32_t(st.width));
    uint32_t ch = std::min<uint32_t>(r->height, uint32_t(st.height));
    for (uint32_t y = 0; y < ch; y++)
      g_PixelOps.copy(buf + y * rowBytes, r->pixels + size_t(y) * r->width * 4, size_t(cw) * 4);
  }
  // The old buffer is freed only after its rows have been copied.
  std::free(r->pixels);
  r->pixels = buf;
  r->width = uint32_t(st.width), r->height = uint32_t(st.height);
  return 0;
}

int ResizeGroup(CgState& st) {
  LayerImage* r = st.rec;
  // A side that is not given keeps the group's current size.
  int64_t w = Arg_Given(a::kWidth) ? st.width : r->width;
  int64_t h = Arg_Given(a::kHeight) ? st.height : r->height;
  // The tree is invalidated once with the old extent here and again after the new size is set.
  Layer_InvalidateUp(st.node);
  if (w > kImageMaxSide) {
    Sys_MessageBoxF("", TooLargeText(), int(w), int(h));
    Report(100010, st.path);
    return -1;
  }
  uint8_t* buf = Img_AllocPixels(nullptr, w, h, st.path);
  if (!buf) return -1;
  std::free(r->pixels);
  r->pixels = buf;
  r->width = uint32_t(w), r->height = uint32_t(h);
  r->wholeImage = r->dirty = 1;
  r->dirtyBox[0] = r->dirtyBox[1] = 0;
  r->dirtyBox[2] = w - 1, r->dirtyBox[3] = h - 1;
  // Unlike a leaf's remade canvas, a group's canvas starts fully zero.
  g_PixelOps.zeroFill(r->pixels, size_t(w) * 4 * size_t(h));
  Layer_InvalidateUp(st.node);
  Cg_CommitPendingState(g_TreeRoots[kTreeLayer].root->first);
  Comp_RedrawLayer(st.node, 1);
  return 0;
}

// The comparison is made after converting to T. For example, a uint8_t field holding 3 given 259
// stores 3 and does not count as a change.
template <typename T>
void Store(CgState& st, T& field, int64_t v) {
  if (field != T(v)) st.changed = true;
  field = T(v);
}

}  // namespace

int Cg_FindOrCreate(CgState& st) {
  char path[kCgPathMax];
  const char* text = Arg_Str(a::kPath, "");
  if (Arg_Given(a::kNumber)) {
    // For example, path "bg" with number 2 becomes "bg.2", and 2 becomes the order key.
    std::snprintf(path, sizeof path, "%s.%lld", text, (long long)Arg_Int(a::kNumber, 0));
    st.key = Arg_Int(a::kNumber, 0);
  } else {
    std::snprintf(path, sizeof path, "%s", text);
  }
  int mode = Resolve(st.path, path);
  if (mode < 0) return -1;
  // A number suffix always makes the path a leaf, even when it resolves as a group.
  st.group = mode == 1 && !Arg_Given(a::kNumber);
  ObjNode* root = g_TreeRoots[kTreeLayer].root;
  st.node = Obj_FindByPath(root, st.path, st.group ? kObjFindGroup : kObjFindLeaf);
  st.width = Arg_Given(a::kWidth) ? Arg_Int(a::kWidth, 0) : -1;
  st.height = Arg_Given(a::kHeight) ? Arg_Int(a::kHeight, 0) : -1;
  if (Arg_Given(a::kKey)) {
    // The operator is applied to the node's own key, or to 1 when there is no node yet, and the
    // result is kept at 1 or more. An existing node is moved to the new key at once.
    st.key = Cmd_ApplyOpClampMin(Arg_Op(a::kKey), st.node ? st.node->key : 1, Arg_Int(a::kKey, 0), 1);
    if (st.node && Cg_Relink(st.node, st.key)) st.changed = true;
  }
  if (!st.node) {
    if (st.group) {
      if (Arg_Given(a::kFile) || Arg_Given(a::kShare)) {
        Report(101280, st.path);
        return -1;
      }
      // A group is only created when width, height and key are all given, otherwise nothing is
      // done. Because a group path has no number suffix, its key can only come from slot 6.
      if (st.width == -1 || st.height == -1 || st.key == -1) return 0;
      if (!Cg_Create(st.path, st.width, st.height, st.key, 1)) return -1;
      // Cg_Create returns the record, not the node, so the node is looked up again.
      st.node = Obj_FindByPath(root, st.path, kObjFindGroup);
    } else {
      int r = CreateLeaf(st);
      if (r <= 0) return r;
    }
  }
  st.rec = Obj_GetImageRecord(st.node);
  if (!st.rec) return -1;
  return 1;
}

int Cg_ApplyImage(CgState& st) {
  LayerImage* r = st.rec;
  if (Arg_Given(a::kGpuLevel))
    Store(st, r->gpuLevel, Cmd_ApplyOpClampMax(Arg_Op(a::kGpuLevel), int16_t(r->gpuLevel), Arg_Int(a::kGpuLevel, 0), 0, 256));
  if (Arg_Given(a::kFile)) {
    if (st.group) {
      Report(101280, st.path);
      return -1;
    }
    // This marks the old image's area; the second mark below covers the new one.
    Layer_MarkDirty(st.node);
    if (Cg_SetImageFile(r, Arg_Str(a::kFile, ""), 1) != 0) {
      // A load failure also asks the program to quit.
      g_RunFlags.quitRequested = 1;
      return -1;
    }
    Layer_MarkDirty(st.node);  // the new image may be larger than the old one
  }
  const char* alphaFrom = Arg_Str(a::kAlphaFrom);
  // The mask source may be a group or a leaf. A source that is not found, or either image without
  // pixels, is silently skipped.
  if (Arg_Given(a::kAlphaFrom) && alphaFrom && *alphaFrom) {
    char src[kObjPathMax];
    int mode = Resolve(src, alphaFrom);
    if (mode < 0) return -1;
    LayerImage* m = Layer_Record(Obj_FindByPath(g_TreeRoots[kTreeLayer].root, src, mode == 1 ? kObjFindGroup : kObjFindLeaf));
    if (m && m->pixels && r->pixels) {
      if (m->width != r->width || m->height != r->height) {
        static const std::string text = Text_Utf8ToSjis("レイヤ画像とマスクレイヤ画像のサイズが異なります。");
        Sys_MessageBoxF(nullptr, "%s", text.c_str());
        g_RunFlags.quitRequested = 1;
        return -1;
      }
      size_t n = size_t(r->width) * r->height;
      // Byte 0 of each source pixel becomes byte 3 (alpha) of the matching layer pixel.
      for (size_t i = 0; i < n; i++) r->pixels[i * 4 + 3] = m->pixels[i * 4];
      r->alphaMode = 1;
    }
  }
  if (Arg_Given(a::kMaskPath) || Arg_Given(a::kMaskNumber)) {
    // Stored absolute, so the compositor finds the same layer whatever the
    // tree's current path is when it composes.
    char mask[kCgPathMax], resolved[kObjPathMax];
    const char* maskText = Arg_Str(a::kMaskPath, "");
    if (Arg_Given(a::kMaskNumber))
      std::snprintf(mask, sizeof mask, "%s.%lld", maskText, (long long)Arg_Int(a::kMaskNumber, 0));
    else
      std::snprintf(mask, sizeof mask, "%s", maskText);
    // An empty mask path clears the stored mask.
    if (!mask[0]) {
      r->maskPath[0] = 0;
    } else {
      if (Resolve(resolved, mask) < 0) return -1;
      std::snprintf(r->maskPath, sizeof r->maskPath, ":%s", resolved);
    }
  }
  return 0;
}

// Only the pending fields are set here; Cg_CommitPendingState applies them later. Opacity's
// operator starts from the current opacity, not from an earlier pending value.
void Cg_ApplyPending(CgState& st) {
  LayerImage* r = st.rec;
  if (Arg_Given(a::kVisible)) {
    r->pendingVisible = uint8_t(Arg_Int(a::kVisible, 0));
    r->pendingVisibleFlag = 1;
  }
  if (Arg_Given(a::kOpacity)) {
    r->pendingOpacity = int16_t(Cmd_ApplyOpClampMax(Arg_Op(a::kOpacity), r->opacity, Arg_Int(a::kOpacity, 0), 0, 256));
    r->pendingOpacityFlag = 1;
  }
}

void Cg_ApplyPosition(CgState& st) {
  LayerImage* r = st.rec;
  struct Axis { int id; bool hundredths; int64_t* px; int64_t* h; };
  const Axis axes[] = {{a::kX, false, &r->x, &r->x100}, {a::kX100, true, &r->x, &r->x100},
                       {a::kY, false, &r->y, &r->y100}, {a::kY100, true, &r->y, &r->y100}};
  // The pixel and hundredths fields are kept in step. X=3 sets x100 to 300; X100=250 sets x to 2,
  // and -250 gives -2 because the division truncates toward zero. Since X100 comes after X, the
  // hundredths value wins when both are given.
  for (const Axis& ax : axes) {
    if (!Arg_Given(ax.id)) continue;
    int64_t* field = ax.hundredths ? ax.h : ax.px;
    int64_t v = Cmd_ApplyOp(Arg_Op(ax.id), *field, Arg_Int(ax.id, 0));
    if (v == *field) continue;
    // The invalidation happens before the field changes, so it covers the old position.
    if (st.group) Layer_InvalidateUp(st.node);
    else Layer_MarkDirty(st.node);
    *field = v;
    if (ax.hundredths) *ax.px = v / 100;
    else *ax.h = int64_t(uint64_t(v) * 100);
    st.changed = true;
  }
}

int Cg_ApplySize(CgState& st) {
  if (!Arg_Given(a::kWidth) && !Arg_Given(a::kHeight)) return 0;
  // A leaf can only be resized together with a file and with both sides given. Because ApplySize
  // runs after ApplyImage, the freshly loaded image is kept in the corner of the new canvas.
  if (st.group) return ResizeGroup(st);
  if (!Arg_Given(a::kFile)) {
    Report(100244, st.path);
    return -1;
  }
  if (!Arg_Given(a::kWidth) || !Arg_Given(a::kHeight)) {
    Report(100243, st.path);
    return -1;
  }
  Layer_MarkDirty(st.node);
  if (st.width > kImageMaxSide) {
    Sys_MessageBoxF("", TooLargeText(), int(st.width), int(st.height));
    Report(100010, st.path);
    return -1;
  }
  if (RemakeLeafCanvas(st) != 0) return -1;
  Layer_MarkDirty(st.node);
  return 0;
}

int Cg_ApplyLooks(CgState& st) {
  LayerImage* r = st.rec;
  if (Arg_Given(a::kMaskLevel))
    Store(st, r->maskLevel, Cmd_ApplyOpClampMax(Arg_Op(a::kMaskLevel), r->maskLevel, Arg_Int(a::kMaskLevel, 0), 0, 256));
  if (Arg_Given(a::kMaskGradient)) Store(st, r->maskGradient, int16_t(Arg_Int(a::kMaskGradient, 0)));
  if (Arg_Given(a::kBlendMode)) Store(st, r->blendMode, uint8_t(Arg_Int(a::kBlendMode, 0)));
  bool fullGpu = g_GfxHooks.cgGpuHooks.fullGpu && g_GfxHooks.cgGpuHooks.fullGpu();
  // Upload only acts when the GPU hooks report full GPU mode; a missing paste hook counts as a
  // failure.
  if (Arg_Given(a::kUpload) && Arg_Int(a::kUpload, 0) == 1 && fullGpu) {
    if (r->kind == 0) r->kind = 1;
    if (!g_GfxHooks.cgGpuHooks.pasteSprite || g_GfxHooks.cgGpuHooks.pasteSprite(r) != 0) return -1;
  }
  if (Arg_Given(a::kGpuLayer)) {
    // Only 1 and 0 act here; any other value leaves the GPU draw layer as it is.
    if (Arg_Int(a::kGpuLayer, 0) == 1) g_GfxRun.gpuDrawLayer = st.node;
    else if (Arg_Int(a::kGpuLayer, 0) == 0) g_GfxRun.gpuDrawLayer = nullptr;
  }
  if (Arg_Given(a::kZoomX)) Store(st, r->zoomX, Cmd_ApplyOp(Arg_Op(a::kZoomX), r->zoomX, Arg_Int(a::kZoomX, 0)));
  if (Arg_Given(a::kZoomY)) Store(st, r->zoomY, Cmd_ApplyOp(Arg_Op(a::kZoomY), r->zoomY, Arg_Int(a::kZoomY, 0)));
  for (int i = 0; i < 3; i++)
    if (Arg_Given(a::kGpuF0 + i)) {
      // The operator's base is the stored float truncated to an integer, and the change test
      // compares the resulting float with the stored one.
      float v = float(Cmd_ApplyOp(Arg_Op(a::kGpuF0 + i), int64_t(r->gpuFloats[i]), Arg_Int(a::kGpuF0 + i, 0)));
      if (v != r->gpuFloats[i]) st.changed = true;
      r->gpuFloats[i] = v;
    }
  for (int i = 0; i < 5; i++)
    if (Arg_Given(a::kGpuV0 + i)) Store(st, r->gpuValues[i], Cmd_ApplyOp(Arg_Op(a::kGpuV0 + i), r->gpuValues[i], Arg_Int(a::kGpuV0 + i, 0)));
  if (Arg_Given(a::kGpuColour))
    Store(st, r->gpuColour, Cmd_ApplyOpClampMax(Arg_Op(a::kGpuColour), r->gpuColour, Arg_Int(a::kGpuColour, 0), 0, 0x1000000));
  if (Arg_Given(a::kGpuByte)) Store(st, r->gpuByte, uint8_t(Arg_Int(a::kGpuByte, 0)));
  // A name marks the layer changed even when it is the same as before.
  if (Arg_Given(a::kGpuName)) {
    std::snprintf(r->gpuName, sizeof r->gpuName, "%s", Arg_Str(a::kGpuName, ""));
    st.changed = true;
  }
  if (Arg_Given(a::kGpuLevel2))
    Store(st, r->gpuLevel2, Cmd_ApplyOpClampMax(Arg_Op(a::kGpuLevel2), int16_t(r->gpuLevel2), Arg_Int(a::kGpuLevel2, 0), 0, 256));
  if (Arg_Given(a::kShrink)) Store(st, r->shrinkInPlace, Cmd_ApplyOpClampMax(Arg_Op(a::kShrink), r->shrinkInPlace, Arg_Int(a::kShrink, 0), 0, 1));
  if (Arg_Given(a::kGpuPresent) && fullGpu) {
    // Pending visibility and opacity of the whole tree are committed before the frame is
    // presented.
    Cg_CommitPendingState(g_TreeRoots[kTreeLayer].root->first);
    if (g_GfxHooks.cgGpuHooks.presentFrame) g_GfxHooks.cgGpuHooks.presentFrame();
    st.changed = true;
  }
  // The extra values are stored without marking the layer changed.
  if (Arg_Given(a::kExtra0)) r->extraValues[0] = Cmd_ApplyOp(Arg_Op(a::kExtra0), r->extraValues[0], Arg_Int(a::kExtra0, 0));
  if (Arg_Given(a::kExtra1)) r->extraValues[1] = Cmd_ApplyOp(Arg_Op(a::kExtra1), r->extraValues[1], Arg_Int(a::kExtra1, 0));
  return 0;
}
