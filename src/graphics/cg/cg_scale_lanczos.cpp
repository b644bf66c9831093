// Method 51: two-pass Lanczos-2 resampling of the whole image, rows into
// an intermediate image of the output width, then columns. An AVX2 form of
// both passes gives the plain form's bytes.
#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/base.h"
#include "graphics/cg/cg_op_shared.h"
#include "graphics/graphics_hooks.h"
#include "graphics/pixel/pixel_ops.h"

double Cg_Sinc(double x) {
  constexpr double kPi = 3.1415927410125732;  // pi in single precision
  if (x == 0.0) return 1.0;
  return std::sin(kPi * x) / (kPi * x);
}

double Cg_Lanczos2(double x) {
  double a = std::fabs(x);
  return a < 2.0 ? Cg_Sinc(a) * Cg_Sinc(a * 0.5) : 0.0;
}

namespace {

// Weights of one axis: for output index i, taps first[i] .. first[i] +
// count[i] - 1 with their 16.16 weights.
struct LanczosAxis {
  std::vector<int64_t> first;
  std::vector<int32_t> count;
  std::vector<int32_t> weights;  // rows of `taps` per output index
  int32_t taps = 0;
};

// Source length n onto output length m. The centres follow the scale
// (m - 1) / (n - 1); the kernel only widens (a shrink averages more source
// pixels), never narrows below the source spacing, so an enlargement never
// falls between taps; a single output pixel or source pixel uses m / n.
void BuildWeights(LanczosAxis* ax, int32_t n, int32_t m) {
  double s = (n > 1 && m > 1) ? double(m - 1) / double(n - 1) : double(m) / double(n);
  double ks = s < 1.0 ? s : 1.0;
  double R = 2.0 / ks, r = 1.0 / ks;
  ax->taps = int32_t(1 + R + R) + 3;
  ax->first.assign(size_t(m), 0);
  ax->count.assign(size_t(m), 0);
  ax->weights.assign(size_t(m) * size_t(ax->taps), 0);
  for (int32_t i = 0; i < m; i++) {
    double c = i / s;
    int64_t f0 = int64_t(std::floor(c - R)), f1 = int64_t(std::ceil(c + R));
    int32_t cnt = int32_t(f1 - f0 + 1);
    if (cnt > ax->taps) cnt = ax->taps;
    ax->first[size_t(i)] = f0;
    ax->count[size_t(i)] = cnt;
    int32_t* w = &ax->weights[size_t(i) * size_t(ax->taps)];
    for (int32_t j = 0; j < cnt; j++) w[j] = int32_t(Cg_Lanczos2((c - double(f0 + j)) / r) / r * 65536.0);
  }
}

// One output value from taps over a row of `len` pixels: the weighted mean
// of the taps inside the row.
uint32_t Filter(const LanczosAxis& ax, int32_t i, const uint32_t* line, int64_t len) {
  const int32_t* w = &ax.weights[size_t(i) * size_t(ax.taps)];
  int64_t f0 = ax.first[size_t(i)];
  int64_t sum[4] = {}, ws = 0;
  for (int32_t j = 0; j < ax.count[size_t(i)]; j++) {
    int64_t k = f0 + j;
    if (k < 0 || k >= len) continue;
    uint32_t p = line[k];
    for (int b = 0; b < 4; b++) sum[b] += int64_t(w[j]) * int64_t((p >> (8 * b)) & 0xFF);
    ws += w[j];
  }
  if (ws == 0) return 0;
  uint32_t v = 0;
  for (int b = 0; b < 4; b++) v |= uint32_t(cgop::ClampByte(sum[b] / ws)) << (8 * b);
  return v;
}

}  // namespace

namespace {

// The column pass of one output row, plain form: whole intermediate rows
// are accumulated, which keeps the reads in order.
void ColumnRow(const LanczosAxis& ax, int32_t y, const uint32_t* mid, int32_t h, size_t n,
               int64_t* acc, uint8_t* o) {
  std::fill(acc, acc + n, 0);
  const int32_t* wt = &ax.weights[size_t(y) * size_t(ax.taps)];
  int64_t ws = 0;
  for (int32_t j = 0; j < ax.count[size_t(y)]; j++) {
    int64_t k = ax.first[size_t(y)] + j;
    if (k < 0 || k >= h) continue;
    ws += wt[j];
    const uint8_t* row = reinterpret_cast<const uint8_t*>(mid + k * int64_t(n / 4));
    for (size_t i = 0; i < n; i++) acc[i] += int64_t(wt[j]) * row[i];
  }
  for (size_t i = 0; i < n; i++) o[i] = ws == 0 ? 0 : cgop::ClampByte(acc[i] / ws);
}

// ---- AVX2 form (same bytes) -------------------------------------------
//
// Every weight is at most 65536 / r (r >= 1, the kernel's widening) and
// there are at most 4 r + 4 of them, so a sum of weights times bytes stays
// below 8 * 65536 * 255 < 2^31: 32-bit lanes hold it exactly. The division
// by a positive weight sum is (n + 0.5) * (1 / sum) in double precision,
// truncated: n < 2^28 and the sum below 2^20 keep the error far below the
// 0.5 / sum that separates the result from the next whole number.

// The taps of output index i that lie in a line of `len`: first, count,
// their weights, and the reciprocal of their sum (0 when the sum is not
// positive or too large for it: that index takes the plain form).
struct Clipped {
  int64_t first;
  int32_t count;
  const int32_t* w;
  double recip;
};
Clipped ClipTaps(const LanczosAxis& ax, int32_t i, int64_t len) {
  const int32_t* w = &ax.weights[size_t(i) * size_t(ax.taps)];
  int64_t f0 = ax.first[size_t(i)], k0 = f0 < 0 ? 0 : f0;
  int64_t k1 = f0 + ax.count[size_t(i)];
  if (k1 > len) k1 = len;
  Clipped c{k0, int32_t(k1 > k0 ? k1 - k0 : 0), w, 0.0};
  if (c.count > 0) c.w = w + (k0 - f0);
  int64_t sum = 0;
  for (int32_t j = 0; j < c.count; j++) sum += c.w[j];
  if (sum > 0 && sum < (1 << 20)) c.recip = 1.0 / double(sum);
  return c;
}

// Four 32-bit sums to bytes: a negative sum gives 0, the quotient
// saturates at 255.
__attribute__((target("avx2"), always_inline)) inline __m128i QuotientsAvx2(__m128i n, __m256d recip) {
  __m256d d = _mm256_cvtepi32_pd(_mm_max_epi32(n, _mm_setzero_si128()));
  return _mm256_cvttpd_epi32(_mm256_mul_pd(_mm256_add_pd(d, _mm256_set1_pd(0.5)), recip));
}

// One source row into the intermediate image; `clips` per output column.
__attribute__((target("avx2"))) void RowPassAvx2(const LanczosAxis& ax, const Clipped* clips,
                                                 const uint32_t* line, int32_t len, int32_t outW,
                                                 uint32_t* out) {
  for (int32_t x = 0; x < outW; x++) {
    const Clipped& c = clips[x];
    if (c.recip == 0.0) {
      out[x] = Filter(ax, x, line, len);
      continue;
    }
    const uint32_t* p = line + c.first;
    __m128i acc = _mm_setzero_si128();
    for (int32_t j = 0; j < c.count; j++)
      acc = _mm_add_epi32(acc, _mm_mullo_epi32(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(int32_t(p[j]))),
                                               _mm_set1_epi32(c.w[j])));
    __m128i q = QuotientsAvx2(acc, _mm256_set1_pd(c.recip));
    q = _mm_packus_epi16(_mm_packs_epi32(q, q), q);
    out[x] = uint32_t(_mm_cvtsi128_si32(q));
  }
}

__attribute__((target("avx2"))) void ColumnRowAvx2(const LanczosAxis& ax, int32_t y, const uint32_t* mid,
                                                   int32_t h, size_t n, int64_t* acc, uint8_t* o) {
  Clipped c = ClipTaps(ax, y, h);
  if (c.recip == 0.0 || c.count > 16) {
    ColumnRow(ax, y, mid, h, n, acc, o);
    return;
  }
  int64_t sum = 0;
  for (int32_t j = 0; j < c.count; j++) sum += c.w[j];
  const uint8_t* rows[16];
  __m256i wv[16];
  for (int32_t j = 0; j < c.count; j++) {
    rows[j] = reinterpret_cast<const uint8_t*>(mid + (c.first + j) * int64_t(n / 4));
    wv[j] = _mm256_set1_epi32(c.w[j]);
  }
  const __m256d recip = _mm256_set1_pd(c.recip);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i a[4] = {};
    for (int32_t j = 0; j < c.count; j++)
      for (int e = 0; e < 4; e++) {
        __m128i b8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[j] + i + 8 * e));
        a[e] = _mm256_add_epi32(a[e], _mm256_mullo_epi32(_mm256_cvtepu8_epi32(b8), wv[j]));
      }
    __m256i q[4];
    for (int e = 0; e < 4; e++)
      q[e] = _mm256_setr_m128i(QuotientsAvx2(_mm256_castsi256_si128(a[e]), recip),
                               QuotientsAvx2(_mm256_extracti128_si256(a[e], 1), recip));
    __m256i b = _mm256_packus_epi16(_mm256_packs_epi32(q[0], q[1]), _mm256_packs_epi32(q[2], q[3]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + i), _mm256_permutevar8x32_epi32(b, order));
  }
  for (; i < n; i++) {
    int64_t v = 0;
    for (int32_t j = 0; j < c.count; j++) v += int64_t(c.w[j]) * rows[j][i];
    o[i] = cgop::ClampByte(v / sum);
  }
}

// Both passes into `out`; false when a table could not be made.
bool Lanczos(uint8_t* out, const uint8_t* src, int32_t w, int32_t h, int32_t outW, int32_t outH,
             uint32_t* mid, int64_t* acc) try {
  bool avx2 = g_CpuFeatures.avx2 != 0;
  LanczosAxis ax;
  BuildWeights(&ax, w, outW);
  const uint32_t* in = reinterpret_cast<const uint32_t*>(src);
  std::vector<Clipped> clips;
  if (avx2)
    for (int32_t x = 0; x < outW; x++) clips.push_back(ClipTaps(ax, x, w));
  for (int32_t y = 0; y < h; y++) {
    uint32_t* m = mid + int64_t(y) * outW;
    if (avx2) {
      RowPassAvx2(ax, clips.data(), in + int64_t(y) * w, w, outW, m);
      continue;
    }
    for (int32_t x = 0; x < outW; x++) m[x] = Filter(ax, x, in + int64_t(y) * w, w);
  }
  BuildWeights(&ax, h, outH);
  const size_t n = size_t(outW) * 4;
  for (int32_t y = 0; y < outH; y++)
    (avx2 ? ColumnRowAvx2 : ColumnRow)(ax, y, mid, h, n, acc, out + size_t(y) * n);
  return true;
} catch (const std::bad_alloc&) {
  return false;
}

}  // namespace

int Cg_ScaleMethod51(uint8_t* out, const uint8_t* src, int32_t w, int32_t h, int32_t outW,
                     int32_t outH) {
  if (w < 1 || h < 1 || outW < 1 || outH < 1) return 0;
  // The scratch and the weight tables are checked: a failure is reported,
  // never thrown through the frame.
  uint32_t* mid = static_cast<uint32_t*>(g_GfxHooks.cgScratchAlloc(size_t(outW) * size_t(h) * 4));
  int64_t* acc = static_cast<int64_t*>(g_GfxHooks.cgScratchAlloc(size_t(outW) * 4 * sizeof(int64_t)));
  bool done = mid && acc && Lanczos(out, src, w, h, outW, outH, mid, acc);
  std::free(acc);
  std::free(mid);
  if (done) return 0;
  Err_ShowF(104030, 1, "");
  return -1;
}
