// Scalar pixel-span routines: the reference set (level 1) and the routines
// that every set shares (slots 22 to 25 and the plain memory ones).
#include <cstring>

#include "graphics/pixel/blend.h"
#include "graphics/pixel/pixel_formulas.h"
#include "graphics/pixel/pixel_sets.h"

namespace {

using namespace pixf;

void ZeroFill(void* dst, size_t n) { std::memset(dst, 0, n); }
void ByteFill(void* dst, size_t n, uint8_t v) { std::memset(dst, v, n); }
// Stores v's four bytes in memory order at each 4-byte step; a tail of n % 4 bytes is left
// unwritten, and memcpy avoids assuming dst is 4-byte aligned.
void WordFill(void* dst, size_t n, uint32_t v) {
  uint8_t* p = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i + 4 <= n; i += 4) std::memcpy(p + i, &v, 4);
}
void Copy(void* dst, const void* src, size_t n) { std::memcpy(dst, src, n); }

// Every byte, alpha included, is mixed; e.g. d 10, s 20: op 64 gives (10*192 + 20*64) >> 8 = 12,
// op 128 the rounded average 15.
void NormalOp(uint8_t* d, const uint8_t* s, int op, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = Lerp(d[i], s[i], uint32_t(op));
}
// The opacity argument is unused: the weight sA + 1 runs from 1 to 256, so a source alpha of 255
// copies the source colour exactly, and the destination's alpha byte is kept.
void AlphaFull(uint8_t* d, const uint8_t* s, int, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) AlphaFullPx(d + i, s + i);
}
void AlphaOp(uint8_t* d, const uint8_t* s, int op, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) AlphaOpPx(d + i, s + i, uint32_t(op));
}
// level and gradient are unused; each pixel's weight is looked up by the mask byte at the pixel's
// first byte, so m advances four bytes per pixel like d and s.
void MaskFull(uint8_t* d, const uint8_t* s, const uint8_t* m, int, int, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) MaskPx(d + i, s + i, g_MaskWeights[m[i]]);
}
// Writes d from a and b without reading d.
void CrossFade(uint8_t* d, const uint8_t* a, const uint8_t* b, int op, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = Lerp(a[i], b[i], uint32_t(op));
}
void AddFull(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = AddSat(d[i], s[i]);
}
void AddOpRow(uint8_t* d, const uint8_t* s, int op, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = AddOp(d[i], s[i], uint32_t(op));
}
void AddAlphaFull(uint8_t* d, const uint8_t* s, int, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) AddAlphaPx(d + i, s + i, uint32_t(s[i + 3]) + 1);
}
// Weight (op * (sA + 1)) >> 8: at op 128 and sA 255 it is 128, and at op 256 it equals slot 11's
// sA + 1.
void AddAlphaOp(uint8_t* d, const uint8_t* s, int op, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4)
    AddAlphaPx(d + i, s + i, (uint32_t(op) * (uint32_t(s[i + 3]) + 1)) >> 8);
}
// Source minus destination, not the reverse, floored at 0.
void SubFull(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = s[i] > d[i] ? uint8_t(s[i] - d[i]) : 0;
}
void MulFull(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = Div255(uint32_t(s[i]) * d[i]);
}
void ScreenFull(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = Screen(d[i], s[i]);
}
void ScreenOp(uint8_t* d, const uint8_t* s, int op, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = Mix(d[i], Screen(d[i], s[i]), uint32_t(op));
}
void LightenFull(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = s[i] > d[i] ? s[i] : d[i];
}
void DarkenFull(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = s[i] < d[i] ? s[i] : d[i];
}
// e.g. s 200, d 100 gives 45; any pair summing to 255 or less gives 0.
void LinBurnFull(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = Clamp255(int32_t(s[i]) + d[i] - 255);
}
// A source of 128 leaves d unchanged; d 100, s 200 gives 244, and results are clamped to 0..255.
void LinLightFull(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i < n; i++) d[i] = Clamp255(int32_t(d[i]) + 2 * s[i] - 256);
}
// The scalar set's halving: per channel the sum of the 2x2 block >> 2.
void HalveSum(uint8_t* d, const uint8_t* s, size_t rowPixels, size_t dstPixels) {
  // s is the first of two consecutive source rows of rowPixels pixels; destination pixel x reads
  // source pixels 2x and 2x + 1 of both rows, hence the byte offset x * 8. Flooring the sum can
  // differ from averaging twice: 1, 2, 2, 2 gives 7 >> 2 = 1 here but 2 in the vector form.
  const uint8_t* r2 = s + rowPixels * 4;
  for (size_t x = 0; x < dstPixels; x++)
    for (int c = 0; c < 4; c++) {
      size_t i = x * 8 + c;
      d[x * 4 + c] = uint8_t((s[i] + s[i + 4] + r2[i] + r2[i + 4]) >> 2);
    }
}

// "Over" onto a target with alpha: the new alpha is the union of both, the
// colour weight the source's share of it.
void OverPx(uint8_t* d, const uint8_t* s) {
  int32_t dA = d[3], sA = s[3];
  int32_t a = dA + sA - Blend_Product(dA, sA);
  // The weight is looked up by the union alpha and the source alpha; only blue, green and red take
  // the colour step.
  int32_t w = Blend_RecipTable[a][sA];
  for (int c = 0; c < 3; c++) d[c] = uint8_t(d[c] + (((s[c] - d[c]) * w) >> 8));
  d[3] = uint8_t(a);
}
void Over(uint8_t* d, const uint8_t* s, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) OverPx(d + i, s + i);
}
// At an opacity below 256 the new alpha can stay below the source's, and the
// weight then exceeds 256: the colour is clamped instead of wrapping.
void OverOp(uint8_t* d, const uint8_t* s, int op, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) {
    uint8_t* p = d + i;
    const uint8_t* q = s + i;
    int32_t dA = p[3], sA = q[3];
    int32_t a = dA + (((sA - Blend_Product(dA, sA)) * op) >> 8);
    // The 64-bit product holds the table weight times op, and the later >> 16 removes both 256
    // scales in one step.
    int64_t w = int64_t(Blend_RecipTable[a][sA]) * op;
    for (int c = 0; c < 3; c++)
      p[c] = Clamp255(int32_t(p[c] + ((int64_t(q[c] - p[c]) * w) >> 16)));
    p[3] = uint8_t(a);
  }
}
void OverScaled(uint8_t* d, const uint8_t* s, int opA, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) {
    // The destination's alpha is scaled by opA / 256 and written back before the ordinary over
    // step reads it.
    d[i + 3] = uint8_t((d[i + 3] * opA) >> 8);
    OverPx(d + i, s + i);
  }
}
// Slot 25; the colour step can leave 0..255 for small alphas and is clamped.
void OverScaledOp(uint8_t* d, const uint8_t* s, int opA, int op, size_t n) {
  for (size_t i = 0; i + 4 <= n; i += 4) {
    uint8_t* p = d + i;
    const uint8_t* q = s + i;
    // Unlike slot 24, the scaled destination alpha stays local until the new alpha a is stored;
    // the divisor a + 1 is at least 1, so it is never zero.
    int32_t dA = (p[3] * opA) >> 8, sA = q[3];
    int32_t a = dA + (((sA - (((sA + 1) * dA) >> 8)) * op) >> 8);
    for (int c = 0; c < 3; c++)
      p[c] = Clamp255(p[c] + ((((q[c] - p[c]) * op) >> 8) * sA) / (a + 1));
    p[3] = uint8_t(a);
  }
}

}  // namespace

// The initializer follows the PixelOps field order, slot 0 to 25; the vector sets start from this
// table, so a reordering here changes their shared slots too.
void Pix_FillScalarSet(PixelOps* o) {
  *o = PixelOps{ZeroFill,   ByteFill,  WordFill,     Copy,        NormalOp,    AlphaFull,
                AlphaOp,    MaskFull,  CrossFade,    AddFull,     AddOpRow,    AddAlphaFull,
                AddAlphaOp, SubFull,   MulFull,      ScreenFull,  ScreenOp,    LightenFull,
                DarkenFull, LinBurnFull, LinLightFull, HalveSum,  Over,        OverOp,
                OverScaled, OverScaledOp};
}
