// The fast scalers of command 2 against the plain per-pixel forms kept in
// the engine: byte for byte over random pictures of odd sizes, random
// rectangles (reaching past the picture too) and random output sizes, on
// the vector path and on the plain one.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "graphics/cg_op.h"
#include "graphics/cg/cg_scale_reference.h"
#include "graphics/graphics.h"

namespace {

std::vector<uint8_t> RandomLayer(int w, int h, std::mt19937& rng) {
  std::vector<uint8_t> b(Img_PixelBytes(w, h));
  for (auto& v : b) v = uint8_t(rng());
  return b;
}

struct Shape {
  int w, h;           // source picture
  int l, t, r, b;     // rectangle (whole pixels)
  int W, H;           // output
  std::string Name() const {
    return std::to_string(w) + "x" + std::to_string(h) + " [" + std::to_string(l) + "," + std::to_string(t) +
           "," + std::to_string(r) + "," + std::to_string(b) + "] -> " + std::to_string(W) + "x" + std::to_string(H);
  }
};

// Odd sizes and rectangles, some past the picture's edges, a few inverted,
// and two larger pictures (one enlarged, one shrunk).
std::vector<Shape> Shapes() {
  std::mt19937 rng(31);
  auto in = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
  std::vector<Shape> s = {{333, 187, 0, 0, 332, 186, 517, 301}, {517, 301, 3, 2, 510, 300, 211, 97},
                          {1, 1, 0, 0, 0, 0, 7, 5},            {4, 4, 0, 0, 3, 3, 1, 1},
                          {5, 3, -2, -1, 6, 4, 33, 17}};
  for (int i = 0; i < 120; i++) {
    Shape c;
    c.w = in(1, 41), c.h = in(1, 29);
    c.l = in(-4, c.w), c.t = in(-4, c.h);
    c.r = i % 17 == 0 ? c.l - in(1, 3) : in(c.l, c.w + 4);
    c.b = i % 19 == 0 ? c.t - in(1, 3) : in(c.t, c.h + 4);
    c.W = in(1, 97), c.H = in(1, 61);
    s.push_back(c);
  }
  return s;
}

// Runs `body` once on the vector path (where the processor has it) and
// once on the plain path, putting the processor's features back after.
template <typename F>
void OnEveryPath(F body) {
  Pix_InitOps(1, 1);
  const CpuFeatures saved = g_CpuFeatures;
  for (int avx2 : {1, 0}) {
    if (avx2 && !saved.avx2) continue;
    g_CpuFeatures.avx2 = uint8_t(avx2);
    body(avx2 ? "avx2" : "plain");
  }
  g_CpuFeatures = saved;
}

TEST(CgScaleExact, Method31MatchesThePlainFormByteForByte) {
  std::mt19937 rng(131);
  for (const Shape& c : Shapes()) {
    auto src = RandomLayer(c.w, c.h, rng);
    std::vector<uint32_t> want(size_t(c.W) * c.H, 0x5A5A5A5A);
    Cg_ScaleMethod31Reference(reinterpret_cast<uint8_t*>(want.data()), src.data(), c.l, c.t, c.r, c.b,
                              c.w, c.h, c.W, c.H);
    OnEveryPath([&](const char* path) {
      std::vector<uint32_t> got(size_t(c.W) * c.H, 0xA5A5A5A5);
      Cg_ScaleMethod31(reinterpret_cast<uint8_t*>(got.data()), src.data(), c.l, c.t, c.r, c.b, c.w,
                       c.h, c.W, c.H);
      ASSERT_EQ(want, got) << path << " " << c.Name();
    });
  }
}

// Without scratch memory for its tables the fast form does the plain
// form's work: the same bytes, nothing reported.
TEST(CgScaleExact, Method31WithoutScratchStillScales) {
  std::mt19937 rng(7);
  const Shape c = {23, 17, 0, 0, 22, 16, 41, 29};
  auto src = RandomLayer(c.w, c.h, rng);
  std::vector<uint32_t> want(size_t(c.W) * c.H), got(size_t(c.W) * c.H);
  Cg_ScaleMethod31Reference(reinterpret_cast<uint8_t*>(want.data()), src.data(), c.l, c.t, c.r, c.b, c.w,
                            c.h, c.W, c.H);
  void* (*saved)(size_t) = g_GfxHooks.cgScratchAlloc;
  g_GfxHooks.cgScratchAlloc = [](size_t) -> void* { return nullptr; };
  Cg_ScaleMethod31(reinterpret_cast<uint8_t*>(got.data()), src.data(), c.l, c.t, c.r, c.b, c.w, c.h, c.W,
                   c.H);
  g_GfxHooks.cgScratchAlloc = saved;
  EXPECT_EQ(want, got);
}

// Methods 41 and 51 have vector forms beside their plain ones: the plain
// form (the processor's AVX2 switched off) is the reference.
template <typename F>
void VectorAgainstPlain(const Shape& c, F scale) {
  Pix_InitOps(1, 1);
  const CpuFeatures saved = g_CpuFeatures;
  if (!saved.avx2) GTEST_SKIP() << "no AVX2 here: the plain form is the only one";
  std::vector<uint32_t> want(size_t(c.W) * c.H, 0x5A5A5A5A), got(size_t(c.W) * c.H, 0xA5A5A5A5);
  g_CpuFeatures.avx2 = 0;
  int rw = scale(reinterpret_cast<uint8_t*>(want.data()));
  g_CpuFeatures.avx2 = 1;
  int rg = scale(reinterpret_cast<uint8_t*>(got.data()));
  g_CpuFeatures = saved;
  ASSERT_EQ(0, rw) << c.Name();
  ASSERT_EQ(0, rg) << c.Name();
  ASSERT_EQ(want, got) << c.Name();
}

TEST(CgScaleExact, Method41VectorRowsMatchThePlainOnes) {
  std::mt19937 rng(141);
  for (Shape c : Shapes()) {
    // The rectangle and the output in 1/100 pixel, with odd hundredths.
    auto in = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    int x0 = in(-150, 100 * c.w), y0 = in(-150, 100 * c.h);
    int x1 = x0 + in(1, 100 * c.w + 300), y1 = y0 + in(1, 100 * c.h + 300);
    int ow = 100 * c.W + in(0, 99), oh = 100 * c.H + in(0, 99);
    auto src = RandomLayer(c.w, c.h, rng);
    c.l = x0, c.t = y0, c.r = x1, c.b = y1;
    VectorAgainstPlain(c, [&](uint8_t* out) {
      return Cg_ScaleMethod41(out, src.data(), x0, y0, x1, y1, c.w, c.h, ow, oh);
    });
  }
}

TEST(CgScaleExact, Method51VectorPassesMatchThePlainOnes) {
  std::mt19937 rng(151);
  std::vector<Shape> shapes = Shapes();
  // Strong shrinks: many taps per output pixel.
  shapes.push_back({200, 150, 0, 0, 0, 0, 3, 2});
  shapes.push_back({301, 97, 0, 0, 0, 0, 29, 31});
  for (const Shape& c : shapes) {
    auto src = RandomLayer(c.w, c.h, rng);
    VectorAgainstPlain(c, [&](uint8_t* out) { return Cg_ScaleMethod51(out, src.data(), c.w, c.h, c.W, c.H); });
  }
}

}  // namespace
