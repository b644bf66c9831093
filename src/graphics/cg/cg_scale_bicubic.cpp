// Method 31: bicubic scaling. The plain form takes 16 taps and divides per
// pixel; the fast form gives the same bytes from per-column tap tables, a
// per-row table of the 16 weights for each column fraction, vector taps and
// a reciprocal in place of the division. Pixels whose taps reach past the
// picture's edge take the plain form's path in both.
#include <immintrin.h>

#include <cstdlib>
#include <cstring>

#include "graphics/cg/cg_op_shared.h"
#include "graphics/graphics_hooks.h"
#include "graphics/pixel/pixel_ops.h"
#include "graphics/cg/cg_scale_reference.h"

using namespace cgop;

namespace {

// Largest weight sum with a table reciprocal: (n + 0.5) * (1 / d) in single
// precision truncates to n / d for every d up to here and every n below
// 2^18 (the quotient past 255 only needs to stay past it). The sums of
// pixels whose taps all lie in the picture are 252 to 260.
constexpr int32_t kRecipMax = 2048;

struct BicubicKernel {
  int32_t k[513];
  float recip[kRecipMax + 1];
  // Per column fraction, the four column weights each twice, in both
  // lanes: the factor of the per-row weight build.
  alignas(32) int16_t cols[256][16];
  BicubicKernel() {
    for (int t = 0; t <= 512; t++) {
      double u = t / 256.0;
      double v = u <= 1 ? u * u * u - 2 * u * u + 1 : -u * u * u + 5 * u * u - 8 * u + 4;
      k[t] = int32_t(256 * v);
    }
    recip[0] = 0;
    for (int d = 1; d <= kRecipMax; d++) recip[d] = 1.0f / float(d);
    for (int f = 0; f < 256; f++) {
      const int32_t kx[4] = {k[256 + f], k[f], k[256 - f], k[512 - f]};
      for (int e = 0; e < 16; e++) cols[f][e] = int16_t(kx[(e & 7) >> 1]);
    }
  }
};
const BicubicKernel kCubic;

// Source index (integer part) and fraction byte of output index i.
struct Tap {
  int64_t at;
  int32_t frac;
};
Tap TapOf(int64_t i, int64_t n, int64_t start, int64_t span) {
  int64_t pos = ((i * 65536) / n * span) >> 8;
  return {start + (pos >> 8), int32_t(pos & 0xFF)};
}

// One output pixel from its 16 taps, each tap inside the picture.
uint32_t BicubicPixel(const uint8_t* src, int32_t w, int32_t h, Tap tx, Tap ty) {
  const int32_t dy[4] = {256 + ty.frac, ty.frac, 256 - ty.frac, 512 - ty.frac};
  const int32_t dx[4] = {256 + tx.frac, tx.frac, 256 - tx.frac, 512 - tx.frac};
  int64_t sum[4] = {}, ws = 0;
  for (int j = 0; j < 4; j++) {
    int64_t sy = ty.at - 1 + j;
    // Taps outside the image count for nothing (a column past an edge
    // is not taken from the neighbouring row).
    if (sy < 0 || sy >= h) continue;
    const uint32_t* srow = Row(src, w, sy);
    for (int i = 0; i < 4; i++) {
      int64_t sx = tx.at - 1 + i;
      if (sx < 0 || sx >= w) continue;
      int64_t wt = int64_t(kCubic.k[dy[j]]) * kCubic.k[dx[i]] / 256;
      uint32_t p = srow[sx];
      for (int b = 0; b < 4; b++) sum[b] += wt * int64_t((p >> (8 * b)) & 0xFF);
      ws += wt;
    }
  }
  if (ws == 0) ws = 1;
  uint32_t v = 0;
  for (int b = 0; b < 4; b++) v |= uint32_t(ClampByte(sum[b] / ws)) << (8 * b);
  return v;
}

// ---- Tables of the fast form --------------------------------------------

// The weights of one row fraction and one column fraction, laid out for the
// vector taps: v[i] holds tap column i, its weights for rows 0 and 1
// interleaved four times (lower lane), then those for rows 2 and 3 (upper).
struct alignas(32) RowWeights {
  int16_t v[4][16];
  float recip[4];  // 1 / weight sum, four times
  int32_t sum;     // the weight sum
};

// Where an output column reads: the first of its four source columns in
// bytes, its fraction and its kind.
enum : uint8_t { kColZero, kColInside, kColEdge };
struct ColumnTap {
  int32_t offset;  // (source column - 1) * 4; only for kColInside
  uint8_t frac, kind;
};

// Fills the weights of row fraction fy for all 256 column fractions, plain
// form. False when a weight sum has no reciprocal (then the row takes the
// per-pixel path).
bool BuildRowWeights(RowWeights* t, int32_t fy) {
  const int32_t ky[4] = {kCubic.k[256 + fy], kCubic.k[fy], kCubic.k[256 - fy], kCubic.k[512 - fy]};
  bool ok = true;
  for (int f = 0; f < 256; f++) {
    const int32_t kx[4] = {kCubic.k[256 + f], kCubic.k[f], kCubic.k[256 - f], kCubic.k[512 - f]};
    int32_t sum = 0;
    for (int i = 0; i < 4; i++)
      for (int j = 0; j < 4; j++) {
        int32_t wt = ky[j] * kx[i] / 256;
        sum += wt;
        for (int e = 0; e < 4; e++) t[f].v[i][(j & 1) + 2 * e + 8 * (j >> 1)] = int16_t(wt);
      }
    t[f].sum = sum;
    ok = ok && sum >= 1 && sum <= kRecipMax;
    for (float& r : t[f].recip) r = kCubic.recip[sum >= 1 && sum <= kRecipMax ? sum : 0];
  }
  return ok;
}

// One run of output pixels whose taps all lie in the picture, plain form.
void RunInside(uint32_t* out, const uint8_t* const rows[4], const ColumnTap* cols, int32_t n,
               const RowWeights* t) {
  for (int32_t x = 0; x < n; x++) {
    const RowWeights& wt = t[cols[x].frac];
    int32_t sum[4] = {};
    for (int j = 0; j < 4; j++) {
      const uint8_t* p = rows[j] + cols[x].offset;
      for (int i = 0; i < 4; i++) {
        int32_t k = wt.v[i][(j & 1) + 8 * (j >> 1)];
        for (int b = 0; b < 4; b++) sum[b] += k * p[4 * i + b];
      }
    }
    uint32_t v = 0;
    for (int b = 0; b < 4; b++) v |= uint32_t(ClampByte(sum[b] / wt.sum)) << (8 * b);
    out[x] = v;
  }
}

// The AVX2 forms of the two above (same bytes).
__attribute__((target("avx2"))) bool BuildRowWeightsAvx2(RowWeights* t, int32_t fy) {
  const int16_t k0 = int16_t(kCubic.k[256 + fy]), k1 = int16_t(kCubic.k[fy]);
  const int16_t k2 = int16_t(kCubic.k[256 - fy]), k3 = int16_t(kCubic.k[512 - fy]);
  const __m256i ky = _mm256_setr_epi16(k0, k1, k0, k1, k0, k1, k0, k1, k2, k3, k2, k3, k2, k3, k2, k3);
  const __m256i lowByte = _mm256_set1_epi16(0xFF), zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi16(1);
  bool ok = true;
  for (int f = 0; f < 256; f++) {
    __m256i kx = _mm256_load_si256(reinterpret_cast<const __m256i*>(kCubic.cols[f]));
    // (ky * kx) / 256 toward zero: the product's bits 8..23, plus one where
    // it is negative and not a multiple of 256.
    __m256i lo = _mm256_mullo_epi16(ky, kx), hi = _mm256_mulhi_epi16(ky, kx);
    __m256i wt = _mm256_or_si256(_mm256_slli_epi16(hi, 8), _mm256_srli_epi16(lo, 8));
    __m256i exact = _mm256_cmpeq_epi16(_mm256_and_si256(lo, lowByte), zero);
    wt = _mm256_sub_epi16(wt, _mm256_andnot_si256(exact, _mm256_srai_epi16(hi, 15)));
    // wt: lower lane (w0i, w1i) for i = 0..3, upper lane (w2i, w3i).
    __m256i* v = reinterpret_cast<__m256i*>(t[f].v);
    _mm256_store_si256(v + 0, _mm256_shuffle_epi32(wt, 0x00));
    _mm256_store_si256(v + 1, _mm256_shuffle_epi32(wt, 0x55));
    _mm256_store_si256(v + 2, _mm256_shuffle_epi32(wt, 0xAA));
    _mm256_store_si256(v + 3, _mm256_shuffle_epi32(wt, 0xFF));
    __m256i s8 = _mm256_madd_epi16(wt, ones);
    __m128i s4 = _mm_add_epi32(_mm256_castsi256_si128(s8), _mm256_extracti128_si256(s8, 1));
    s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, 0x4E));
    s4 = _mm_add_epi32(s4, _mm_shuffle_epi32(s4, 0xB1));
    int32_t sum = _mm_cvtsi128_si32(s4);
    bool has = sum >= 1 && sum <= kRecipMax;
    ok = ok && has;
    t[f].sum = sum;
    _mm_store_ps(t[f].recip, _mm_set1_ps(kCubic.recip[has ? sum : 0]));
  }
  return ok;
}

// The 16 taps of one pixel: lower lane the sums over rows 0 and 1, upper
// lane over rows 2 and 3, each B, G, R, A as 32-bit values.
__attribute__((target("avx2"), always_inline)) inline __m256i TapsAvx2(const uint8_t* const rows[4],
                                                                      const ColumnTap& c,
                                                                      const RowWeights& wt) {
  const __m256i zero = _mm256_setzero_si256();
  auto load = [&](int j) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[j] + c.offset)); };
  __m256i a = _mm256_inserti128_si256(_mm256_castsi128_si256(load(0)), load(2), 1);
  __m256i b = _mm256_inserti128_si256(_mm256_castsi128_si256(load(1)), load(3), 1);
  // Rows 0 and 1 (2 and 3) interleaved byte by byte: columns 0, 1 in lo,
  // 2, 3 in hi; widened, each pair of rows meets its pair of weights.
  __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
  const __m256i* v = reinterpret_cast<const __m256i*>(wt.v);
  __m256i s = _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), _mm256_load_si256(v + 0));
  s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), _mm256_load_si256(v + 1)));
  s = _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), _mm256_load_si256(v + 2)));
  return _mm256_add_epi32(s, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), _mm256_load_si256(v + 3)));
}

// Sums of two pixels (lower lane, upper lane) to their bytes: a negative
// sum gives 0, the quotient saturates at 255.
__attribute__((target("avx2"), always_inline)) inline __m256i DivideAvx2(__m256i sum, __m256 recip) {
  __m256 n = _mm256_cvtepi32_ps(_mm256_max_epi32(sum, _mm256_setzero_si256()));
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_add_ps(n, _mm256_set1_ps(0.5f)), recip));
  q = _mm256_packs_epi32(q, q);
  return _mm256_packus_epi16(q, q);
}

__attribute__((target("avx2"))) void RunInsideAvx2(uint32_t* out, const uint8_t* const rows[4],
                                                   const ColumnTap* cols, int32_t n, const RowWeights* t) {
  int32_t x = 0;
  for (; x + 2 <= n; x += 2) {
    const RowWeights& w0 = t[cols[x].frac];
    const RowWeights& w1 = t[cols[x + 1].frac];
    __m256i s0 = TapsAvx2(rows, cols[x], w0), s1 = TapsAvx2(rows, cols[x + 1], w1);
    __m256i sum = _mm256_add_epi32(_mm256_permute2x128_si256(s0, s1, 0x20),
                                   _mm256_permute2x128_si256(s0, s1, 0x31));
    __m256 recip = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_load_ps(w0.recip)), _mm_load_ps(w1.recip), 1);
    __m256i q = DivideAvx2(sum, recip);
    q = _mm256_permutevar8x32_epi32(q, _mm256_setr_epi32(0, 4, 0, 4, 0, 4, 0, 4));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(q));
  }
  if (x < n) {
    const RowWeights& w0 = t[cols[x].frac];
    __m256i s0 = TapsAvx2(rows, cols[x], w0);
    __m256i sum = _mm256_add_epi32(s0, _mm256_permute2x128_si256(s0, s0, 0x01));
    __m256 recip = _mm256_castps128_ps256(_mm_load_ps(w0.recip));
    recip = _mm256_insertf128_ps(recip, _mm_load_ps(w0.recip), 1);
    out[x] = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(DivideAvx2(sum, recip))));
  }
}

// A stretch of output columns of one kind.
struct ColumnRun {
  int32_t x0, x1;
  uint8_t kind;
};

// The per-call tables of the fast form, in one block of scratch memory.
struct Tables {
  RowWeights* weights;  // 256 entries
  ColumnTap* cols;      // outW entries
  ColumnRun* runs;      // at most outW entries
  Tap* taps;            // outW entries (the edge columns' own taps)
  int32_t runCount;
  void* block;
};

bool MakeTables(Tables* t, int32_t outW) {
  size_t bytes = 256 * sizeof(RowWeights) + 32 + size_t(outW) * (sizeof(ColumnTap) + sizeof(ColumnRun) + sizeof(Tap));
  t->block = g_GfxHooks.cgScratchAlloc(bytes);
  if (!t->block) return false;
  uintptr_t p = (reinterpret_cast<uintptr_t>(t->block) + 31) & ~uintptr_t(31);
  t->weights = reinterpret_cast<RowWeights*>(p);
  t->taps = reinterpret_cast<Tap*>(t->weights + 256);
  t->cols = reinterpret_cast<ColumnTap*>(t->taps + outW);
  t->runs = reinterpret_cast<ColumnRun*>(t->cols + outW);
  return true;
}

void FillColumns(Tables* t, int32_t left, int64_t spanX, int32_t w, int32_t outW) {
  t->runCount = 0;
  for (int32_t ox = 0; ox < outW; ox++) {
    Tap tx = TapOf(ox, outW, left, spanX);
    uint8_t kind = tx.at < 0 || tx.at >= w ? kColZero : tx.at >= 1 && tx.at + 2 < w ? kColInside : kColEdge;
    t->taps[ox] = tx;
    t->cols[ox] = {kind == kColInside ? int32_t(tx.at - 1) * 4 : 0, uint8_t(tx.frac), kind};
    if (t->runCount && t->runs[t->runCount - 1].kind == kind) {
      t->runs[t->runCount - 1].x1 = ox + 1;
    } else {
      t->runs[t->runCount++] = {ox, ox + 1, kind};
    }
  }
}

}  // namespace

void Cg_ScaleMethod31Reference(uint8_t* out, const uint8_t* src, int32_t left, int32_t top,
                               int32_t right, int32_t bottom, int32_t w, int32_t h, int32_t outW,
                               int32_t outH) {
  int64_t spanX = int64_t(right) - left + 1, spanY = int64_t(bottom) - top + 1;
  for (int32_t oy = 0; oy < outH; oy++) {
    uint32_t* row = Row(out, outW, oy);
    Tap ty = TapOf(oy, outH, top, spanY);
    if (ty.at < 0 || ty.at >= h) {
      std::memset(row, 0, size_t(outW) * 4);
      continue;
    }
    for (int32_t ox = 0; ox < outW; ox++) {
      Tap tx = TapOf(ox, outW, left, spanX);
      row[ox] = tx.at < 0 || tx.at >= w ? 0 : BicubicPixel(src, w, h, tx, ty);
    }
  }
}

void Cg_ScaleMethod31(uint8_t* out, const uint8_t* src, int32_t left, int32_t top, int32_t right,
                      int32_t bottom, int32_t w, int32_t h, int32_t outW, int32_t outH) {
  Tables t;
  // Without scratch memory the per-pixel form does the same work.
  if (outW <= 0 || !MakeTables(&t, outW)) {
    Cg_ScaleMethod31Reference(out, src, left, top, right, bottom, w, h, outW, outH);
    return;
  }
  bool avx2 = g_CpuFeatures.avx2 != 0;
  auto build = avx2 ? BuildRowWeightsAvx2 : BuildRowWeights;
  auto run = avx2 ? RunInsideAvx2 : RunInside;
  FillColumns(&t, left, int64_t(right) - left + 1, w, outW);
  int64_t spanY = int64_t(bottom) - top + 1;
  int32_t builtFor = -1;
  bool weightsOk = false;
  for (int32_t oy = 0; oy < outH; oy++) {
    uint32_t* row = Row(out, outW, oy);
    Tap ty = TapOf(oy, outH, top, spanY);
    if (ty.at < 0 || ty.at >= h) {
      std::memset(row, 0, size_t(outW) * 4);
      continue;
    }
    bool rowInside = ty.at >= 1 && ty.at + 2 < h;
    if (rowInside && builtFor != ty.frac) {
      weightsOk = build(t.weights, ty.frac);
      builtFor = ty.frac;
    }
    const uint8_t* rows[4] = {};
    if (rowInside)
      for (int j = 0; j < 4; j++) rows[j] = reinterpret_cast<const uint8_t*>(Row(src, w, ty.at - 1 + j));
    for (int32_t r = 0; r < t.runCount; r++) {
      const ColumnRun& cr = t.runs[r];
      if (cr.kind == kColZero) {
        std::memset(row + cr.x0, 0, size_t(cr.x1 - cr.x0) * 4);
      } else if (cr.kind == kColInside && rowInside && weightsOk) {
        run(row + cr.x0, rows, t.cols + cr.x0, cr.x1 - cr.x0, t.weights);
      } else {
        for (int32_t ox = cr.x0; ox < cr.x1; ox++) row[ox] = BicubicPixel(src, w, h, t.taps[ox], ty);
      }
    }
  }
  std::free(t.block);
}
