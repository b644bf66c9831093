// Every pixel-span routine of every set against a plain per-byte reference
// written from the formulas, on random rows of 1..67 pixels at every byte
// alignment and the opacities that matter.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "graphics/graphics.h"
#include "graphics/pixel/pixel_sets.h"

namespace {

// Opacity 0 and 256 are the end points, 128 takes the averaging branch of Lerp, and 127 and 129
// sit just beside it; 1 is the smallest weight that is not zero.
const int kOps[] = {0, 1, 127, 128, 129, 255, 256};

// Because it floors, a small negative product still moves the byte: -127 becomes -1, where +127
// becomes 0.
int Shr8(int v) { return v >> 8; }  // arithmetic: rounds toward minus infinity
int Clamp(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// At 128 the result is the rounded average and not the shifted form. For d 0 and s 1 the average
// gives 1, while 0 + ((1 * 128) >> 8) would give 0. Op 256 yields s exactly and op 0 yields d.
int Lerp(int d, int s, int op) { return op == 128 ? (d + s + 1) >> 1 : d + Shr8((s - d) * op); }

// Reference for one call of a row routine with (d, s) rows of n bytes.
void RefRow(int slot, uint8_t* d, const uint8_t* s, const uint8_t* m, int op, size_t n) {
  for (size_t i = 0; i < n; i++) {
    int dv = d[i], sv = s[i];
    // Start of the pixel's four bytes. Rows are whole pixels, so px + 3 is always inside the row.
    size_t px = i & ~size_t(3);
    // The fourth byte of each pixel is alpha. The alpha slots leave the destination's alpha byte
    // as it was.
    bool alpha = (i & 3) == 3;
    int sA = s[px + 3];
    switch (slot) {
      case 4: d[i] = uint8_t(Lerp(dv, sv, op)); break;
      // The weight is sA + 1, so alpha 255 gives 256 and copies the source exactly. Alpha 0 gives
      // 1, which still pulls a larger destination down by one step (see
      // AlphaZeroSourceStillMovesByOneStep).
      case 5: if (!alpha) d[i] = uint8_t(dv + Shr8((sv - dv) * (sA + 1))); break;
      // Opacity first scales the alpha by (sA * op) >> 8, then 1 is added. At op 256 this matches
      // slot 5.
      case 6: if (!alpha) d[i] = uint8_t(dv + Shr8((sv - dv) * (Shr8(sA * op) + 1))); break;
      case 7: {
        // The weight comes from the mask byte at the pixel's first position. Weights of 1 or less,
        // including the negative ones set up by the fixture, leave the pixel unchanged.
        int w = g_MaskWeights[m[px]];
        // The difference is subtracted from d rather than added, so flooring keeps d in place when
        // d is just above s. For example, 11 - ((1 * 128) >> 8) stays 11.
        if (!alpha && w > 1) d[i] = uint8_t(dv - Shr8((dv - sv) * w));
        break;
      }
      case 9: d[i] = uint8_t(std::min(dv + sv, 255)); break;
      case 10: d[i] = uint8_t(std::min(255, dv + Shr8(sv * op))); break;
      case 11: if (!alpha) d[i] = uint8_t(dv + Shr8((std::min(dv + sv, 255) - dv) * (sA + 1))); break;
      // Unlike slot 6, no 1 is added after scaling, so op 1 with any alpha gives weight 0.
      case 12: if (!alpha) d[i] = uint8_t(dv + Shr8((std::min(dv + sv, 255) - dv) * Shr8(op * (sA + 1)))); break;
      case 13: d[i] = uint8_t(std::max(sv - dv, 0)); break;
      // Integer division truncates, so only sv 255 with dv 255 yields 255.
      case 14: d[i] = uint8_t(sv * dv / 255); break;
      case 15: d[i] = uint8_t(sv + dv - sv * dv / 255); break;
      case 16: d[i] = uint8_t(dv + Shr8(((sv + dv - sv * dv / 255) - dv) * op)); break;
      case 17: d[i] = uint8_t(std::max(sv, dv)); break;
      case 18: d[i] = uint8_t(std::min(sv, dv)); break;
      case 19: d[i] = uint8_t(std::max(sv + dv - 255, 0)); break;
      // Linear light: d + 2s - 256, clamped to 0..255. For example, s 128 leaves d as it was.
      case 20: d[i] = uint8_t(Clamp(dv + 2 * sv - 256)); break;
    }
  }
}

// Only the slots listed here call a routine; any other slot leaves the row untouched. The mask
// routine gets 0 for both of its extra arguments.
void CallRow(const PixelOps& o, int slot, uint8_t* d, const uint8_t* s, const uint8_t* m, int op,
             size_t n) {
  switch (slot) {
    case 4: o.normalOp(d, s, op, n); break;
    case 5: o.alphaFull(d, s, op, n); break;
    case 6: o.alphaOp(d, s, op, n); break;
    case 7: o.maskFull(d, s, m, 0, 0, n); break;
    case 9: o.addFull(d, s, n); break;
    case 10: o.addOp(d, s, op, n); break;
    case 11: o.addAlphaFull(d, s, op, n); break;
    case 12: o.addAlphaOp(d, s, op, n); break;
    case 13: o.subFull(d, s, n); break;
    case 14: o.mulFull(d, s, n); break;
    case 15: o.screenFull(d, s, n); break;
    case 16: o.screenOp(d, s, op, n); break;
    case 17: o.lightenFull(d, s, n); break;
    case 18: o.darkenFull(d, s, n); break;
    case 19: o.linBurnFull(d, s, n); break;
    case 20: o.linLightFull(d, s, n); break;
  }
}

// The parameter is the set index passed to Pix_GetSet, named by SetName below.
class PixelOpsTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    Pix_InitOps(1, 1);
    Blend_InitTables();
    set_ = Pix_GetSet(GetParam());
    // Skipping from SetUp also skips the test body, so the body never dereferences a null set_.
    if (!set_) GTEST_SKIP() << "set not available on this machine";
    // Mask weights with negatives, 0, 1 and up to 256.
    int32_t weights[256];
    // (3i % 260) - 3 gives -3 at index 0, 0 at 1, 1 at 88, and reaches 256 at 173, because 519 %
    // 260 is 259.
    for (int i = 0; i < 256; i++) weights[i] = (i * 3) % 260 - 3;
    Blend_SetMaskWeights(weights);
  }
  const PixelOps* set_ = nullptr;
};

// Random bytes with many alpha 0 and 255 pixels.
void FillRandom(std::mt19937& rng, uint8_t* p, size_t n) {
  for (size_t i = 0; i < n; i++) {
    uint32_t r = rng();
    p[i] = uint8_t(r);
    // When bits 8 and 9 of the same draw are zero, about one alpha byte in four is forced to 0 or
    // 255, chosen by bit 12.
    if ((i & 3) == 3 && (r >> 8) % 4 == 0) p[i] = (r >> 12) & 1 ? 255 : 0;
  }
}

TEST_P(PixelOpsTest, RowsMatchReferenceAtEveryLengthAndAlignment) {
  std::mt19937 rng(1234);
  const int slots[] = {4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
  for (int slot : slots)
    for (int op : kOps)
      for (size_t px = 1; px <= 67; px++)
        for (size_t align = 0; align < 4; align++) {
          size_t n = px * 4;
          // The 8 spare bytes leave room for offsets 0..3. Comparing the whole vectors at the end
          // also catches any write past the n bytes.
          std::vector<uint8_t> d(n + 8), s(n + 8), m(n + 8);
          FillRandom(rng, d.data() + align, n);
          FillRandom(rng, s.data() + align, n);
          FillRandom(rng, m.data() + align, n);
          // The reference works on a copy taken before the routine runs, so both start from the
          // same destination.
          std::vector<uint8_t> want = d;
          RefRow(slot, want.data() + align, s.data() + align, m.data() + align, op, n);
          CallRow(*set_, slot, d.data() + align, s.data() + align, m.data() + align, op, n);
          ASSERT_EQ(want, d) << "slot " << slot << " op " << op << " px " << px << " align " << align;
        }
}

// Rows made of runs of clear, opaque and partly transparent source pixels,
// so that whole vector blocks of alpha 0 or 255 occur at every position
// next to mixed blocks: the blocks that vector rows may shortcut.
TEST_P(PixelOpsTest, AlphaRowsWithRunsOfClearAndOpaqueSources) {
  std::mt19937 rng(77);
  const int slots[] = {5, 6, 11, 12};
  for (int slot : slots)
    for (int op : kOps)
      for (int round = 0; round < 60; round++) {
        // The run loop below cuts its last run at px, so every pixel gets exactly one kind. Kind 2
        // keeps the random alpha.
        size_t px = 1 + rng() % 200, n = px * 4;
        std::vector<uint8_t> d(n), s(n), m(n);
        FillRandom(rng, d.data(), n);
        FillRandom(rng, s.data(), n);
        for (size_t p = 0; p < px;) {
          size_t run = 1 + rng() % 40;
          int kind = int(rng() % 3);
          for (; run > 0 && p < px; run--, p++) {
            if (kind == 0) s[p * 4 + 3] = 0;
            if (kind == 1) s[p * 4 + 3] = 255;
          }
        }
        std::vector<uint8_t> want = d;
        RefRow(slot, want.data(), s.data(), m.data(), op, n);
        CallRow(*set_, slot, d.data(), s.data(), m.data(), op, n);
        ASSERT_EQ(want, d) << "slot " << slot << " op " << op << " round " << round;
      }
}

// Every source alpha over every (source, destination) pair of a colour byte
// in both byte positions of a 16-bit lane (blue, green), one alpha per row
// so that uniform blocks also occur: the set against the scalar reference.
TEST_P(PixelOpsTest, AlphaRowsMatchScalarOverEveryColourPairAndAlpha) {
  if (GetParam() == 0) GTEST_SKIP() << "the scalar set is the reference";
  const PixelOps& ref = *Pix_GetSet(0);
  // 65536 pixels let k cover every byte pair. Byte 0 holds (low, high) and byte 1 holds (high,
  // low) of k, so each (d, s) pair appears in both channel positions.
  constexpr size_t kPx = 65536, kN = kPx * 4;
  std::vector<uint8_t> base(kN), s(kN), d(kN), want(kN), m(kN, 0);
  for (size_t k = 0; k < kPx; k++) {
    base[k * 4] = uint8_t(k), s[k * 4] = uint8_t(k >> 8);
    base[k * 4 + 1] = uint8_t(k >> 8), s[k * 4 + 1] = uint8_t(k);
    base[k * 4 + 2] = uint8_t(k * 7), s[k * 4 + 2] = uint8_t(k * 13 >> 3);
    base[k * 4 + 3] = uint8_t(k * 31);
  }
  struct Case {
    int slot, op;
  };
  const Case cases[] = {{5, 256}, {11, 256}, {6, 1}, {6, 128}, {6, 255}, {12, 1}, {12, 129}, {12, 255}};
  for (const Case& c : cases)
    for (int a = 0; a < 256; a++) {
      // One alpha value fills the whole row per pass, so every vector block is uniform in alpha.
      for (size_t k = 0; k < kPx; k++) s[k * 4 + 3] = uint8_t(a);
      want = base;
      d = base;
      CallRow(ref, c.slot, want.data(), s.data(), m.data(), c.op, kN);
      CallRow(*set_, c.slot, d.data(), s.data(), m.data(), c.op, kN);
      // ASSERT_TRUE on the comparison avoids ASSERT_EQ printing both 256 KiB vectors when it
      // fails.
      ASSERT_TRUE(want == d) << "slot " << c.slot << " op " << c.op << " alpha " << a;
    }
}

TEST_P(PixelOpsTest, ByteRowsOfOddLength) {
  std::mt19937 rng(5);
  for (int op : kOps)
    for (size_t n = 1; n < 80; n++) {
      std::vector<uint8_t> a(n), b(n), d(n), want(n);
      FillRandom(rng, a.data(), n);
      FillRandom(rng, b.data(), n);
      // Lengths that are not multiples of 4 test byte tails. The three-row cross-fade and normalOp
      // applied in place on a copy of a must both equal the per-byte Lerp.
      for (size_t i = 0; i < n; i++) want[i] = uint8_t(Lerp(a[i], b[i], op));
      set_->crossFade(d.data(), a.data(), b.data(), op, n);
      ASSERT_EQ(want, d) << "op " << op << " n " << n;
      std::vector<uint8_t> d4 = a;
      set_->normalOp(d4.data(), b.data(), op, n);
      ASSERT_EQ(want, d4);
    }
}

TEST_P(PixelOpsTest, FillsAndCopy) {
  uint8_t buf[20];
  std::memset(buf, 0xEE, sizeof buf);
  // The count is in bytes: only buf[4..7] change, and buf[8] keeps 0xEE.
  set_->wordFill(buf + 4, 4, 0x11223344u);
  uint32_t w;
  std::memcpy(&w, buf + 4, 4);
  EXPECT_EQ(0x11223344u, w);
  EXPECT_EQ(0xEE, buf[3]);
  EXPECT_EQ(0xEE, buf[8]);
  set_->byteFill(buf, 3, 7);
  EXPECT_EQ(7, buf[2]);
  // byteFill stopped at 3 bytes. Byte 4 still holds the low byte of the word, because memcpy
  // stored it first.
  EXPECT_EQ(0x44, buf[4]);
  set_->zeroFill(buf + 8, 12);
  EXPECT_EQ(0, buf[19]);
  uint8_t src[5] = {1, 2, 3, 4, 5};
  set_->copy(buf, src, 5);
  EXPECT_EQ(0, std::memcmp(buf, src, 5));
}

TEST_P(PixelOpsTest, MaskRowRoundsTowardTheDestination) {
  int32_t weights[256];
  // All mask values get weight 128 except value 1, which gets weight 1.
  for (int i = 0; i < 256; i++) weights[i] = 128;
  weights[1] = 1;
  Blend_SetMaskWeights(weights);
  uint8_t d[8] = {11, 11, 11, 50, 200, 200, 200, 60};
  uint8_t s[8] = {10, 10, 10, 0, 0, 0, 0, 0};
  uint8_t m[8] = {0, 0, 0, 0, 1, 0, 0, 0};
  set_->maskFull(d, s, m, 0, 0, 8);
  EXPECT_EQ(11, d[0]);   // 11 - ((1 * 128) >> 8)
  EXPECT_EQ(50, d[3]);   // alpha kept
  EXPECT_EQ(200, d[4]);  // weight 1 leaves the pixel
}

TEST_P(PixelOpsTest, AlphaZeroSourceStillMovesByOneStep) {
  uint8_t d[4] = {255, 100, 0, 77};
  uint8_t s[4] = {0x80, 0x80, 0x80, 0};
  set_->alphaFull(d, s, 256, 4);
  // Traced through slot 5: 255 + ((128 - 255) * 1 >> 8) = 254. For the next two bytes, 28 >> 8 and
  // 128 >> 8 are both 0, so 100 and 0 stay.
  EXPECT_EQ(254, d[0]);
  EXPECT_EQ(100, d[1]);
  EXPECT_EQ(0, d[2]);
  EXPECT_EQ(77, d[3]);
}

std::string SetName(const ::testing::TestParamInfo<int>& info) {
  static const char* const kNames[] = {"Scalar", "Sse2", "Avx2"};
  // Indexed by the parameter, so this list must stay in step with Values(0, 1, 2).
  return kNames[info.param];
}
INSTANTIATE_TEST_SUITE_P(Sets, PixelOpsTest, ::testing::Values(0, 1, 2), SetName);

TEST(PixelOps, HalvingFormsPinned) {
  Pix_InitOps(1, 1);
  // A 2x2 block whose channel values are 1, 0, 0, 0.
  std::vector<uint8_t> src(2 * 8 * 2, 0), out(8, 0xAA);
  src[0] = 1;
  // The source is two rows of 4 pixels (16 bytes each), reduced to one output pixel.
  Pix_GetSet(0)->halve(out.data(), src.data(), 4, 1);
  EXPECT_EQ(0, out[0]);  // (1 + 0 + 0 + 0) >> 2
  Pix_GetSet(1)->halve(out.data(), src.data(), 4, 1);
  EXPECT_EQ(1, out[0]);  // avg(avg(1, 0), avg(0, 0))
}

TEST(PixelOps, HalvingVectorSetsAgreeOnRandomRows) {
  Pix_InitOps(1, 1);
  std::mt19937 rng(9);
  for (size_t px = 1; px < 40; px++) {
    std::vector<uint8_t> src(px * 16);
    FillRandom(rng, src.data(), src.size());
    std::vector<uint8_t> want(px * 4);
    for (size_t x = 0; x < px; x++)
      for (int c = 0; c < 4; c++) {
        const uint8_t* r1 = src.data();
        const uint8_t* r2 = src.data() + px * 8;
        // Vertical pairs are averaged first, then the two results are averaged, each rounding up:
        // 1 and 0 give 1, then 1 and 0 give 1 again.
        int l = (r1[x * 8 + c] + r2[x * 8 + c] + 1) >> 1;
        int r = (r1[x * 8 + 4 + c] + r2[x * 8 + 4 + c] + 1) >> 1;
        want[x * 4 + c] = uint8_t((l + r + 1) >> 1);
      }
    for (int set = 1; set <= 2; set++) {
      const PixelOps* o = Pix_GetSet(set);
      if (!o) continue;
      std::vector<uint8_t> out(px * 4);
      // The third argument is the source row width in pixels (px * 2), and the fourth is the
      // number of output pixels.
      o->halve(out.data(), src.data(), px * 2, px);
      ASSERT_EQ(want, out) << "set " << set << " px " << px;
    }
  }
}

// Slots 22..25 are one routine for every set: pin their formulas.
TEST(PixelOps, OverOntoAlphaTargets) {
  Pix_InitOps(1, 1);
  Blend_InitTables();
  uint8_t d[4] = {0, 0, 0, 0}, s[4] = {200, 100, 50, 128};
  g_PixelOps.over(d, s, 4);
  EXPECT_EQ(128, d[3]);
  EXPECT_EQ(200, d[0]);  // empty target takes the source colour
  uint8_t d2[4] = {0, 0, 0, 255}, s2[4] = {255, 255, 255, 0};
  g_PixelOps.over(d2, s2, 4);
  // A source of alpha 0 leaves an opaque target's colour and alpha as they were.
  EXPECT_EQ(0, d2[0]);
  EXPECT_EQ(255, d2[3]);
}

TEST(PixelOps, OverWithOpacityClampsInsteadOfWrapping) {
  Pix_InitOps(1, 1);
  Blend_InitTables();
  // dA 0, sA 2, op 129: the weight exceeds 256 and the colour would wrap to 1.
  uint8_t d[4] = {0, 0, 0, 0}, s[4] = {255, 255, 255, 2};
  g_PixelOps.overOp(d, s, 129, 4);
  EXPECT_EQ(255, d[0]);
  EXPECT_EQ(1, d[3]);
  // dA 0, sA 3, op 85, s 0, d 200: the step would wrap to 255.
  uint8_t d2[4] = {200, 200, 200, 0}, s2[4] = {0, 0, 0, 3};
  g_PixelOps.overScaledOp(d2, s2, 256, 85, 4);
  EXPECT_EQ(0, d2[0]);
}

TEST(PixelOps, InitChoosesLevelBySettings) {
  Pix_InitOps(0, 0);
  EXPECT_EQ(PixLevel::Scalar, g_PixLevel);
  uint8_t out[4], src[16] = {1};
  // The scalar halving truncates to 0, whereas the vector sets round up to 1. So out[0] shows
  // which table g_PixelOps now holds, not just which level is set.
  g_PixelOps.halve(out, src, 2, 1);
  EXPECT_EQ(0, out[0]);
  Pix_InitOps(1, 0);
  EXPECT_EQ(PixLevel::Sse, g_PixLevel);
  Pix_InitOps(0, 1);
  EXPECT_EQ(PixLevel::Sse2, g_PixLevel);
  g_PixelOps.halve(out, src, 2, 1);
  EXPECT_EQ(1, out[0]);
  EXPECT_EQ(1, g_CpuFeatures.sse2);
}

}  // namespace

namespace {

// The decoder row conversions, each body on rows of every width in their
// in-place layout, with guard bytes after the row (the expansion may read
// up to 4 of them but never writes them).
TEST(PixelConvert, ExpandAndSwapInPlaceAtEveryWidth) {
  Pix_InitOps(1, 1);
  using Fn = void (*)(uint8_t*, size_t);
  std::vector<std::pair<Fn, Fn>> bodies = {{Pix_ExpandRgbRowScalar, Pix_SwapRedBlueRowScalar}};
  // The AVX2 bodies run only where the processor reports AVX2. The dispatching entry points are
  // tested last.
  if (g_CpuFeatures.avx2) bodies.push_back({Pix_ExpandRgbRowAvx2, Pix_SwapRedBlueRowAvx2});
  bodies.push_back({Pix_ExpandRgbRow, Pix_SwapRedBlueRow});
  std::mt19937 rng(21);
  for (auto [expand, swap] : bodies)
    for (size_t w = 1; w <= 67; w++) {
      std::vector<uint8_t> rgb(w * 3), row(w * 4 + 8, 0xEE);
      for (auto& b : rgb) b = uint8_t(rng());
      // The packed RGB bytes fill the last 3w bytes of the 4w-byte row, which is the in-place
      // layout the expansion reads.
      std::memcpy(row.data() + w, rgb.data(), rgb.size());
      expand(row.data(), w);
      for (size_t i = 0; i < w; i++) {
        // The expanded pixel stores the channels in reverse order, with alpha set to 255.
        ASSERT_EQ(rgb[3 * i + 2], row[4 * i]) << w << " " << i;
        ASSERT_EQ(rgb[3 * i + 1], row[4 * i + 1]);
        ASSERT_EQ(rgb[3 * i], row[4 * i + 2]);
        ASSERT_EQ(255, row[4 * i + 3]);
      }
      for (size_t g = w * 4; g < row.size(); g++) ASSERT_EQ(0xEE, row[g]);
      std::vector<uint8_t> rgba(w * 4);
      for (auto& b : rgba) b = uint8_t(rng());
      std::vector<uint8_t> swapped = rgba;
      swap(swapped.data(), w);
      // i ^ 2 on even indices swaps bytes 0 and 2 of each pixel, while bytes 1 and 3 stay where
      // they are.
      for (size_t i = 0; i < w * 4; i++) ASSERT_EQ(rgba[i ^ ((i & 1) ? 0 : 2)], swapped[i]) << w << " " << i;
    }
}

}  // namespace
