// Command 2's blits: the first layer drawn into another at an offset,
// clipped against every image that the blit reads or writes, by copy,
// source alpha, opacity, masked cross-fade, or pixel comparison.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/base.h"
#include "graphics/cg/cg_op_shared.h"
#include "graphics/graphics_hooks.h"
#include "graphics/compositor.h"
#include "graphics/pixel/pixel_ops.h"

using namespace cgop;

bool Cg_ClipBlitRect(int32_t cw, int32_t ch, int32_t sw, int32_t sh, int32_t dx, int32_t dy) {
  // Case bits as the compositor's clip: 4 left, 1 top, 8 right, 2 bottom.
  int64_t x0 = dx < 0 ? 0 : dx, y0 = dy < 0 ? 0 : dy;
  int64_t x1 = std::min<int64_t>(int64_t(dx) + sw, cw), y1 = std::min<int64_t>(int64_t(dy) + sh, ch);
  g_BlitRect[0] = int32_t(x0 - dx), g_BlitRect[1] = int32_t(y0 - dy);
  g_BlitRect[2] = int32_t(x0), g_BlitRect[3] = int32_t(y0);
  g_BlitRect[4] = int32_t(std::max<int64_t>(x1 - x0, 0)), g_BlitRect[5] = int32_t(std::max<int64_t>(y1 - y0, 0));
  return g_BlitRect[4] > 0 && g_BlitRect[5] > 0;
}

namespace {

bool HasPixels(const LayerImage* r) { return r && r->pixels; }

// The clip of an image (the smallest of the images read at the offset)
// against a canvas (the smallest of the images read or written at canvas
// coordinates); false when nothing is drawn.
bool Clip(std::initializer_list<const LayerImage*> images,
          std::initializer_list<const LayerImage*> canvases, int32_t dx, int32_t dy) {
  uint32_t sw = UINT32_MAX, sh = UINT32_MAX, cw = UINT32_MAX, ch = UINT32_MAX;
  for (const LayerImage* r : images) sw = std::min(sw, r->width), sh = std::min(sh, r->height);
  for (const LayerImage* r : canvases) cw = std::min(cw, r->width), ch = std::min(ch, r->height);
  return Cg_ClipBlitRect(int32_t(cw), int32_t(ch), int32_t(sw), int32_t(sh), dx, dy);
}

size_t RowBytes() { return size_t(g_BlitRect[4]) * 4; }

// The rows of g_BlitRect in one image, read at the offset (source corner of
// the clip) or at canvas coordinates. An image that shares its pixels with
// the canvas being written is first copied out, so every blit reads the
// pixels as they were before it started, whatever the offset.
class ClipRows {
 public:
  enum Place : uint8_t { kImage, kCanvas };
  ClipRows(const LayerImage* r, Place at) : image_(r), pitch_(size_t(r->width) * 4) {
    int x = at == kImage ? 0 : 2;
    base_ = r->pixels + (int64_t(g_BlitRect[x + 1]) * r->width + g_BlitRect[x]) * 4;
  }
  ClipRows(const ClipRows&) = delete;
  ClipRows& operator=(const ClipRows&) = delete;
  ~ClipRows() { std::free(own_); }
  // Copies the rows out when the image's pixels are the canvas's. False
  // after 104030 (no scratch).
  bool Detach(const LayerImage* canvas, const ObjNode* node) {
    if (image_->pixels != canvas->pixels || RowBytes() == 0) return true;
    size_t n = RowBytes();
    own_ = static_cast<uint8_t*>(g_GfxHooks.cgScratchAlloc(n * size_t(g_BlitRect[5])));
    if (!own_) {
      Err_ShowF(104030, 1, NodeName(node));
      return false;
    }
    for (int32_t y = 0; y < g_BlitRect[5]; y++) std::memcpy(own_ + n * size_t(y), Row(y), n);
    base_ = own_, pitch_ = n;
    return true;
  }
  uint8_t* Row(int32_t y) const { return const_cast<uint8_t*>(base_) + pitch_ * size_t(y); }

 private:
  const LayerImage* image_;
  const uint8_t* base_;
  size_t pitch_;
  uint8_t* own_ = nullptr;
};

void Finish(ObjNode* canvas) {
  Layer_Record(canvas)->alphaMode = 1;
  Layer_MarkDirty(canvas);
}

}  // namespace

int Cg_CopyRect(ObjNode* first, ObjNode* second, int32_t dx, int32_t dy) {
  LayerImage *s = Layer_Record(first), *d = Layer_Record(second);
  if (!HasPixels(s) || !HasPixels(d) || s->opacity == 0) return 0;
  if (Clip({s}, {d}, dx, dy)) {
    ClipRows in(s, ClipRows::kImage), out(d, ClipRows::kCanvas);
    if (!in.Detach(d, first)) return -1;
    for (int32_t y = 0; y < g_BlitRect[5]; y++) {
      if (s->opacity == kOpacityFull) g_PixelOps.over(out.Row(y), in.Row(y), RowBytes());
      else g_PixelOps.overOp(out.Row(y), in.Row(y), s->opacity, RowBytes());
    }
  }
  Finish(second);
  return 0;
}

int Cg_BlitCopy(ObjNode* first, ObjNode* second, int32_t dx, int32_t dy) {
  LayerImage *s = Layer_Record(first), *d = Layer_Record(second);
  if (!HasPixels(s) || !HasPixels(d)) return 0;
  if (Clip({s}, {d}, dx, dy)) {
    ClipRows in(s, ClipRows::kImage), out(d, ClipRows::kCanvas);
    if (!in.Detach(d, first)) return -1;
    for (int32_t y = 0; y < g_BlitRect[5]; y++) {
      if (s->opacity == kOpacityFull)
        g_PixelOps.overScaled(out.Row(y), in.Row(y), d->opacity, RowBytes());
      else
        g_PixelOps.overScaledOp(out.Row(y), in.Row(y), d->opacity, s->opacity, RowBytes());
    }
  }
  Finish(second);
  return 0;
}

int Cg_BlitOpacity(ObjNode* first, ObjNode* second, ObjNode* third, int32_t dx, int32_t dy,
                   int32_t v1) {
  LayerImage *s = Layer_Record(first), *b = Layer_Record(second), *d = Layer_Record(third);
  if (!HasPixels(s) || !HasPixels(b) || !HasPixels(d)) return 0;
  int level = std::clamp(v1, 0, 255) + 1;
  if (Clip({s}, {b, d}, dx, dy)) {
    ClipRows in(s, ClipRows::kImage), back(b, ClipRows::kCanvas), out(d, ClipRows::kCanvas);
    if (!in.Detach(d, first) || !back.Detach(d, second)) return -1;
    for (int32_t y = 0; y < g_BlitRect[5]; y++)
      g_PixelOps.crossFade(out.Row(y), back.Row(y), in.Row(y), level, RowBytes());
  }
  Finish(third);
  return 0;
}

void Cg_BuildBlendTable(int32_t level, int32_t gradient, int32_t w[256]) {
  int32_t L = std::clamp(level, 0, 256), g = gradient;
  for (int i = 0; i < 256; i++) {
    int64_t v;
    if (g == 256) {
      v = i >= 256 - L ? 256 : 0;
    } else {
      v = ((int64_t(i) * g) >> 1) + (int64_t(g) >> 1) * L - 128 * int64_t(g) + L;
      v = (v > 255 ? 255 : v) + 1;
    }
    // The row's arithmetic holds only for weights 0..256.
    w[i] = int32_t(std::clamp<int64_t>(v, 0, 256));
  }
}

void Cg_BlendRow(const uint8_t* a, const uint8_t* b, const uint8_t* m, uint8_t* out,
                 const int32_t w[256], size_t pixels) {
  for (size_t i = 0; i < pixels; i++) {
    int32_t wt = w[m[i * 4]];
    for (int c = 0; c < 4; c++) {
      int32_t p = a[i * 4 + c], q = b[i * 4 + c];
      out[i * 4 + c] = uint8_t(p - (((p - q) * wt) >> 8));
    }
  }
}

int Cg_BlitCrossFade(ObjNode* first, ObjNode* second, ObjNode* mask, ObjNode* canvas, int32_t dx,
                     int32_t dy, int32_t v1, int32_t v2) {
  LayerImage *a = Layer_Record(first), *b = Layer_Record(second), *m = Layer_Record(mask);
  LayerImage* d = Layer_Record(canvas);
  if (!HasPixels(d)) return 0;
  int32_t t = 256 - std::clamp(v1, 0, 255);
  LayerImage* whole = t == 256 ? a : t < 2 ? b : nullptr;
  if (whole) {
    if (HasPixels(whole) && Clip({whole}, {d}, dx, dy)) {
      ClipRows in(whole, ClipRows::kImage), out(d, ClipRows::kCanvas);
      if (!in.Detach(d, whole == a ? first : second)) return -1;
      for (int32_t y = 0; y < g_BlitRect[5]; y++) std::memcpy(out.Row(y), in.Row(y), RowBytes());
    }
    Finish(canvas);
    return 0;
  }
  if (!HasPixels(a) || !HasPixels(b) || !HasPixels(m)) return 0;
  // The weights rise with V1: V1 near 0 keeps mostly the first image, near
  // 255 the second, meeting the two copies at the ends.
  int32_t w[256];
  Cg_BuildBlendTable(std::clamp(v1, 0, 255) + 1, v2, w);
  if (Clip({a, b, m}, {d}, dx, dy)) {
    ClipRows ra(a, ClipRows::kImage), rb(b, ClipRows::kImage), rm(m, ClipRows::kImage);
    ClipRows out(d, ClipRows::kCanvas);
    if (!ra.Detach(d, first) || !rb.Detach(d, second) || !rm.Detach(d, mask)) return -1;
    for (int32_t y = 0; y < g_BlitRect[5]; y++)
      Cg_BlendRow(ra.Row(y), rb.Row(y), rm.Row(y), out.Row(y), w, size_t(g_BlitRect[4]));
  }
  Finish(canvas);
  return 0;
}

namespace {

// Over the clip, canvas pixels are compared with the first layer's: where
// they match `keepEqual` keeps the canvas pixel and the other form writes
// 0; where they differ the other form writes the first layer's pixel and
// `keepEqual` writes 0.
int Compare(ObjNode* first, ObjNode* second, int32_t dx, int32_t dy, bool keepEqual) {
  LayerImage *s = Layer_Record(first), *d = Layer_Record(second);
  if (!HasPixels(s) || !HasPixels(d)) return 0;
  if (Clip({s}, {d}, dx, dy)) {
    ClipRows image(s, ClipRows::kImage), canvas(d, ClipRows::kCanvas);
    if (!image.Detach(d, first)) return -1;
    for (int32_t y = 0; y < g_BlitRect[5]; y++) {
      const uint32_t* in = reinterpret_cast<const uint32_t*>(image.Row(y));
      uint32_t* out = reinterpret_cast<uint32_t*>(canvas.Row(y));
      for (int32_t x = 0; x < g_BlitRect[4]; x++) {
        bool equal = in[x] == out[x];
        out[x] = keepEqual ? (equal ? out[x] : 0) : (equal ? 0 : in[x]);
      }
    }
  }
  Finish(second);
  return 0;
}

}  // namespace

int Cg_KeepDifferent(ObjNode* first, ObjNode* second, int32_t dx, int32_t dy, int32_t) {
  return Compare(first, second, dx, dy, false);
}
int Cg_KeepEqual(ObjNode* first, ObjNode* second, int32_t dx, int32_t dy, int32_t) {
  return Compare(first, second, dx, dy, true);
}
