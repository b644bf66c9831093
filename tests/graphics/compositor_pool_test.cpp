// The compositor's blends on the frame thread and on the pixel workers: the
// same frame composed with no pool, one worker and four workers gives the
// bytes of a row-by-row reference, for blits either side of the size below
// which the rows stay on the frame thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "layer_fixture.h"

using namespace gfxtest;

namespace {

constexpr int kRootW = 640, kRootH = 480;

// Stops the pool when a case ends, however it ends.
struct PoolGuard {
  ~PoolGuard() { Gfx_StopWorkers(); }
};

ObjNode* MakeNoisyLayer(ObjNode* root, const char* name, int w, int h, int64_t key, std::mt19937& rng) {
  ObjNode* n = MakeLayer(root, name, false, w, h, 0, key);
  LayerImage* r = Layer_Record(n);
  for (size_t b = 0; b < size_t(w) * h * 4; b++) r->pixels[b] = uint8_t(rng());
  return n;
}

// Blends `k` into the reference frame row by row, clipped to the frame, as
// the blend rows define it.
void ReferenceBlend(std::vector<uint8_t>& frame, const LayerImage* k, const LayerImage* mask) {
  int x0 = std::max<int>(0, int(k->x)), y0 = std::max<int>(0, int(k->y));
  int x1 = std::min<int>(kRootW, int(k->x) + int(k->width));
  int y1 = std::min<int>(kRootH, int(k->y) + int(k->height));
  if (x0 >= x1 || y0 >= y1) return;
  bool masked = mask && k->maskLevel < kOpacityFull;
  int kind = masked ? (k->alphaMode ? kBlendMaskAlpha : kBlendMask) : (k->alphaMode ? kBlendAlpha : kBlendPlain);
  if (masked) Comp_BuildMaskWeights(k->maskLevel, k->maskGradient, k->opacity);
  BlendRow row = Blend_PickRow(kind, k->blendMode, k->opacity);
  size_t bytes = size_t(x1 - x0) * 4;
  for (int y = y0; y < y1; y++) {
    size_t at = (size_t(y - k->y) * k->width + size_t(x0 - k->x)) * 4;
    uint8_t* d = frame.data() + (size_t(y) * kRootW + size_t(x0)) * 4;
    if (masked)
      row.mask(d, k->pixels + at, mask->pixels + at, k->maskLevel, k->maskGradient, bytes);
    else
      row.plain(d, k->pixels + at, k->opacity, bytes);
  }
}

// Each case: a layer size and place; the clipped blit decides the path.
struct SizeCase {
  const char* what;
  int w, h, x, y;
};

TEST(CompositorPool, SameBytesWithNoPoolOneAndFourWorkersEitherSideOfTheInlineLimit) {
  const SizeCase cases[] = {
      {"64x64 inside", 64, 64, 10, 7},
      {"one pixel under the limit", 511, 256, 3, 100},
      {"at the limit", 512, 256, 5, 101},
      {"the whole root", kRootW, kRootH, 0, 0},
      {"clipped, still over the limit", 700, 300, -30, 200},
      {"over the limit, clipped under it", 700, 200, -30, 300},
  };
  static_assert(511 * 256 < kCompInlineBlendPixels && 512 * 256 == kCompInlineBlendPixels);
  static_assert(640 * 180 < kCompInlineBlendPixels && 700 * 200 >= kCompInlineBlendPixels);
  InitGraphics();
  g_RunFlags.quitRequested = 0;
  for (const SizeCase& c : cases) {
    std::mt19937 rng(c.w * 7 + c.h);
    ObjNode* root = MakeRoot(kRootW, kRootH);
    // Source alpha, a mode by opacity, and a mask over source alpha: the
    // three kinds of rows, each at the case's size and place.
    LayerImage* a = Layer_Record(MakeNoisyLayer(root, "a", c.w, c.h, 1, rng));
    a->alphaMode = 1, a->x = c.x, a->y = c.y;
    LayerImage* b = Layer_Record(MakeNoisyLayer(root, "b", c.w, c.h, 2, rng));
    b->blendMode = 5, b->opacity = 128, b->x = c.x + 1, b->y = c.y - 1;
    LayerImage* m = Layer_Record(MakeNoisyLayer(root, "m", c.w, c.h, 0, rng));
    m->visible = 0;
    LayerImage* f = Layer_Record(MakeNoisyLayer(root, "f", c.w, c.h, 3, rng));
    f->alphaMode = 1, f->x = c.x, f->y = c.y;
    std::snprintf(f->maskPath, sizeof f->maskPath, "m");
    f->maskLevel = 130, f->maskGradient = 2, f->opacity = 200;

    std::vector<uint8_t> want(size_t(kRootW) * kRootH * 4, 0);
    ReferenceBlend(want, a, nullptr);
    ReferenceBlend(want, b, nullptr);
    ReferenceBlend(want, f, m);

    for (int workers : {0, 1, 4}) {
      PoolGuard guard;
      if (workers) {
        ASSERT_EQ(0, Gfx_StartWorkers(workers));
      }
      ASSERT_EQ(workers ? workers : 1, Gfx_WorkerCount());
      LayerImage* rr = Layer_Record(root);
      std::fill(rr->pixels, rr->pixels + size_t(kRootW) * kRootH * 4, uint8_t(0x33));
      MarkWholeTree(root);
      ASSERT_EQ(0, ComposeRoot(root)) << c.what << ", workers " << workers;
      EXPECT_TRUE(Pixels(rr) == want) << c.what << ", workers " << workers;
    }
    Obj_DeleteTree(root);
    g_TreeRoots[kTreeLayer].root = nullptr;
  }
}

}  // namespace
