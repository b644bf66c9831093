// Method 41: two-by-two supersampled bilinear scaling. Every output pixel
// averages four bilinear samples on a grid twice as dense as the output,
// the columns' fractions sharpened by the filtered scaler's weight curve.
// Rows are shared over the pixel workers (job 41). The mixes of sample rows
// and the averaging have AVX2 forms that give the plain forms' bytes.
#include <immintrin.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "base/base.h"
#include "graphics/cg/cg_op_shared.h"
#include "graphics/graphics_hooks.h"
#include "graphics/pixel/pixel_ops.h"
#include "graphics/pixel/workers.h"

namespace {

constexpr int32_t kJobScaleSuper = 41;

// T[f] = clamp(trunc(1.25 (f - 128) + 128), 0, 255).
struct Sharpen {
  uint8_t t[256];
  Sharpen() {
    for (int i = 0; i < 256; i++) {
      int v = int(1.25 * (i - 128) + 128.0);
      t[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
};
const Sharpen kSharpen;

// One axis: start pixel, start fraction and the shrink choice.
struct Axis {
  int64_t start, a, b, span, out100;
  // Position (1/256 pixel, relative to the start) of index i on a grid of
  // `dens` points per output pixel, with `extra` added before scaling.
  int64_t At(int64_t i, int64_t dens, int64_t extra) const {
    int64_t div = dens * out100 - 100;
    if (div == 0) div = 100;
    return ((256 * i + extra + a) * span) / div + b;
  }
};
Axis MakeAxis(int32_t p0, int32_t p1, int32_t out100) {
  Axis ax;
  ax.start = p0 / 100;
  int64_t f = int64_t(p0 % 100) * 256 / 100;
  ax.span = int64_t(p1) - p0;
  ax.out100 = out100;
  bool shrink = out100 < ax.span;
  ax.a = shrink ? f : 0;
  ax.b = shrink ? 0 : f;
  return ax;
}

// The run of output indices whose source index lies in [0, size).
void PictureRun(const Axis& ax, int64_t n, int64_t size, int32_t* first, int32_t* end) {
  int64_t i = 0;
  while (i < n && ax.start + (ax.At(i, 1, 0) >> 8) < 0) i++;
  int64_t e = i;
  while (e < n && ax.start + (ax.At(e, 1, 0) >> 8) < size) e++;
  *first = int32_t(i), *end = int32_t(e);
}

struct SuperJob {
  uint8_t* out;
  const uint8_t* src;
  int32_t w, h, W;
  int32_t colFirst, colEnd, rowFirst;
  Axis cols, rows;
  const int32_t* subCol;   // column per sub-column, limited to the image
  const uint8_t* subFrac;  // its sharpened fraction
  std::atomic<bool>* failed;  // a band's scratch could not be made
  bool avx2;                  // the rows' vector form
};

// Two channels at a time (bytes 0 and 2, or 1 and 3 after a shift): each
// lane's (p (256 - f) + q f) stays below 65536, so the lanes never mix and
// the result equals the per-byte form.
inline uint32_t Mix2(uint32_t p, uint32_t q, uint32_t f) {
  return (((p & 0xFF00FFu) * (256 - f) + (q & 0xFF00FFu) * f) >> 8) & 0xFF00FFu;
}
inline uint32_t Mix(uint32_t p, uint32_t q, uint32_t f) {
  return Mix2(p, q, f) | Mix2(p >> 8, q >> 8, f) << 8;
}
// (p + q + 1) >> 1 per byte.
inline uint32_t Avg(uint32_t p, uint32_t q) { return (p | q) - (((p ^ q) & 0xFEFEFEFEu) >> 1); }

// out[k] = the mix of the pixel at col[k] of the line and its right
// neighbour by frac[k]. The right neighbour of the last column is that
// column again: the picture ends there (the buffer's next pixel belongs to
// the next row or to the spare row, which holds nothing).
void MixColumns(const uint32_t* line, const int32_t* col, const uint8_t* frac, int32_t w, int32_t n,
                uint32_t* out) {
  for (int32_t k = 0; k < n; k++) {
    int32_t c = col[k], c1 = c + 1 < w ? c + 1 : c;
    out[k] = Mix(line[c], line[c1], frac[k]);
  }
}

// Eight sub-columns at a time, gathered; each pixel's fraction is spread
// over its four channels' 16-bit lanes, where p (256 - f) + q f stays below
// 65536.
__attribute__((target("avx2"))) void MixColumnsAvx2(const uint32_t* line, const int32_t* col,
                                                    const uint8_t* frac, int32_t w, int32_t n, uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256(), one = _mm256_set1_epi32(1);
  const __m256i last = _mm256_set1_epi32(w - 1), full = _mm256_set1_epi16(256);
  const int* base = reinterpret_cast<const int*>(line);
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(col + k));
    __m256i p = _mm256_i32gather_epi32(base, c, 4);
    __m256i q = _mm256_i32gather_epi32(base, _mm256_min_epi32(_mm256_add_epi32(c, one), last), 4);
    __m256i f = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(frac + k)));
    f = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    __m256i flo = _mm256_unpacklo_epi32(f, f), fhi = _mm256_unpackhi_epi32(f, f);
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_sub_epi16(full, flo)),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(q, zero), flo));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), _mm256_sub_epi16(full, fhi)),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(q, zero), fhi));
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), r);
  }
  MixColumns(line, col + k, frac + k, w, n - k, out + k);
}

// The horizontal mixes of one source row at every sub-column, kept for the
// few rows that neighbouring output rows share.
class RowCache {
 public:
  RowCache(const SuperJob& j, int32_t subs) : j_(j), subs_(subs) {
    for (Slot& s : slots_) s.px.resize(size_t(subs > 0 ? subs : 1));
  }
  const uint32_t* Get(int64_t row) {
    for (Slot& s : slots_)
      if (s.row == row) return s.px.data();
    Slot& s = slots_[next_++ % kSlots];
    s.row = row;
    const uint32_t* line = reinterpret_cast<const uint32_t*>(j_.src) + row * j_.w;
    size_t from = size_t(2 * j_.colFirst);
    (j_.avx2 ? MixColumnsAvx2 : MixColumns)(line, j_.subCol + from, j_.subFrac + from, j_.w, subs_, s.px.data());
    return s.px.data();
  }

 private:
  static constexpr int kSlots = 4;
  struct Slot {
    int64_t row = -1;
    std::vector<uint32_t> px;
  };
  const SuperJob& j_;
  int32_t subs_;
  Slot slots_[kSlots];
  unsigned next_ = 0;
};

// out[k] = Mix(top[k], bot[k], g) and out[x] = the mean of the four
// samples of output pixel x, plain and AVX2 forms (same bytes).
void MixRows(const uint32_t* top, const uint32_t* bot, uint32_t g, int32_t n, uint32_t* out) {
  for (int32_t k = 0; k < n; k++) out[k] = Mix(top[k], bot[k], g);
}
void MeanOfFour(const uint32_t* A, const uint32_t* B, int32_t n, uint32_t* out) {
  for (int32_t x = 0; x < n; x++) out[x] = Avg(Avg(A[2 * x], B[2 * x]), Avg(A[2 * x + 1], B[2 * x + 1]));
}

// Eight pixels at a time in 16-bit lanes: p (256 - g) + q g stays below
// 65536, so the lanes hold the sums exactly.
__attribute__((target("avx2"))) void MixRowsAvx2(const uint32_t* top, const uint32_t* bot, uint32_t g,
                                                 int32_t n, uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wq = _mm256_set1_epi16(int16_t(g)), wp = _mm256_set1_epi16(int16_t(256 - g));
  int32_t k = 0;
  for (; k + 8 <= n; k += 8) {
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + k));
    __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bot + k));
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), wp),
                                  _mm256_mullo_epi16(_mm256_unpacklo_epi8(q, zero), wq));
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), wp),
                                  _mm256_mullo_epi16(_mm256_unpackhi_epi8(q, zero), wq));
    __m256i r = _mm256_packus_epi16(_mm256_srli_epi16(lo, 8), _mm256_srli_epi16(hi, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), r);
  }
  MixRows(top + k, bot + k, g, n - k, out + k);
}

__attribute__((target("avx2"), always_inline)) inline __m256i At(const uint32_t* p, int32_t k) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
}

// pavgb is (p + q + 1) >> 1 per byte. The even and odd samples of sixteen
// are picked lane by lane, then the lanes' halves put in order.
__attribute__((target("avx2"))) void MeanOfFourAvx2(const uint32_t* A, const uint32_t* B, int32_t n,
                                                    uint32_t* out) {
  int32_t x = 0;
  for (; x + 8 <= n; x += 8) {
    __m256 c0 = _mm256_castsi256_ps(_mm256_avg_epu8(At(A, 2 * x), At(B, 2 * x)));
    __m256 c1 = _mm256_castsi256_ps(_mm256_avg_epu8(At(A, 2 * x + 8), At(B, 2 * x + 8)));
    __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(c0, c1, 0x88));
    __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(c0, c1, 0xDD));
    __m256i r = _mm256_permute4x64_epi64(_mm256_avg_epu8(even, odd), 0xD8);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), r);
  }
  MeanOfFour(A + 2 * x, B + 2 * x, n - x, out + x);
}

// The samples at the row position r: the cached rows above and below
// mixed by its fraction. Both are held to the picture: the row below the
// last one is the last one again.
void SampleRow(const SuperJob& j, RowCache& cache, int64_t r, int32_t subs, uint32_t* out) {
  int64_t sy = j.rows.start + (r >> 8);
  uint32_t g = uint32_t(r & 0xFF);
  sy = sy < 0 ? 0 : sy >= j.h ? j.h - 1 : sy;
  const uint32_t* top = cache.Get(sy);
  const uint32_t* bot = cache.Get(sy + 1 < j.h ? sy + 1 : sy);
  (j.avx2 ? MixRowsAvx2 : MixRows)(top, bot, g, subs, out);
}

void SuperRowsChecked(WorkerJob& wj);

// A band whose scratch cannot be made says so to the poster instead of
// throwing on a worker.
void SuperRows(WorkerJob& wj) {
  try {
    SuperRowsChecked(wj);
  } catch (const std::bad_alloc&) {
    static_cast<const SuperJob*>(wj.user)->failed->store(true);
  }
}

void SuperRowsChecked(WorkerJob& wj) {
  const SuperJob& j = *static_cast<const SuperJob*>(wj.user);
  int32_t subs = 2 * (j.colEnd - j.colFirst);
  std::vector<uint32_t> A(size_t(subs > 0 ? subs : 1)), B(A.size());
  RowCache cache(j, subs);
  for (int32_t band = wj.firstRow; band < wj.endRow; band++) {
    int32_t y = j.rowFirst + band;
    uint32_t* out = cgop::Row(j.out, j.W, y);
    std::memset(out, 0, size_t(j.colFirst) * 4);
    std::memset(out + j.colEnd, 0, size_t(j.W - j.colEnd) * 4);
    SampleRow(j, cache, j.rows.At(2 * int64_t(y), 2, 0), subs, A.data());
    SampleRow(j, cache, j.rows.At(2 * int64_t(y), 2, 256), subs, B.data());
    (j.avx2 ? MeanOfFourAvx2 : MeanOfFour)(A.data(), B.data(), j.colEnd - j.colFirst, out + j.colFirst);
  }
}

}  // namespace

int Cg_ScaleMethod41(uint8_t* out, const uint8_t* src, int32_t x0, int32_t y0, int32_t x1,
                     int32_t y1, int32_t w, int32_t h, int32_t outW100, int32_t outH100) {
  int32_t W = outW100 / 100, H = outH100 / 100;
  if (W <= 0 || H <= 0) return 0;
  SuperJob j{};
  j.out = out, j.src = src, j.w = w, j.h = h, j.W = W;
  j.avx2 = g_CpuFeatures.avx2 != 0;
  j.cols = MakeAxis(x0, x1, outW100);
  j.rows = MakeAxis(y0, y1, outH100);
  int32_t rowFirst, rowEnd;
  PictureRun(j.cols, W, w, &j.colFirst, &j.colEnd);
  PictureRun(j.rows, H, h, &rowFirst, &rowEnd);
  j.rowFirst = rowFirst;
  size_t pitch = size_t(W) * 4;
  std::memset(out, 0, pitch * size_t(rowFirst));
  std::memset(out + pitch * size_t(rowEnd), 0, pitch * size_t(H - rowEnd));
  // Sub-column tables, built once by the poster and only read by the jobs.
  int32_t* subCol = static_cast<int32_t*>(g_GfxHooks.cgScratchAlloc(size_t(2 * W) * sizeof(int32_t)));
  uint8_t* subFrac = static_cast<uint8_t*>(g_GfxHooks.cgScratchAlloc(size_t(2 * W)));
  std::atomic<bool> failed{!subCol || !subFrac};
  j.failed = &failed;
  if (!failed) {
    for (int32_t i = 0; i < 2 * W; i++) {
      int64_t q = j.cols.At(i, 2, 0);
      int64_t sx = j.cols.start + (q >> 8);
      subCol[size_t(i)] = int32_t(sx < 0 ? 0 : sx >= w ? w - 1 : sx);
      subFrac[size_t(i)] = kSharpen.t[q & 0xFF];
    }
    j.subCol = subCol;
    j.subFrac = subFrac;
    Gfx_ShareRows(kJobScaleSuper, SuperRows, &j, rowEnd - rowFirst);
  }
  std::free(subFrac);
  std::free(subCol);
  if (!failed) return 0;
  Err_ShowF(104030, 1, "");
  return -1;
}
