// Filtered frame scaler: bilinear mixing of four source pixels with the
// fraction sharpened through a weight table (worker job 21).
#include <emmintrin.h>

#include <array>
#include <cstring>
#include <vector>

#include "graphics/graphics.h"
#include "render/render.h"
#include "render/scale_internal.h"

namespace {

// W[i] = clamp(trunc(1.25 (i - 128) + 128), 0, 255).
std::array<uint8_t, 256> BuildWeights() {
  // Entries up to 26 become 0 and entries from 230 up become 255, so fractions near either end
  // pick one source pixel whole; W[128] stays 128, and the slope between is 1.25. Example: i = 42
  // gives trunc(20.5) = 20.
  std::array<uint8_t, 256> w{};
  for (int i = 0; i < 256; ++i) {
    int v = static_cast<int>(1.25 * (i - 128) + 128.0);  // truncates toward zero
    w[static_cast<size_t>(i)] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return w;
}
// Built once during static initialization and only read afterwards, by BuildAxis and
// Present_FilterWeight.
const std::array<uint8_t, 256> kWeights = BuildWeights();

// (256 - w) x4 | w x4: the multipliers of one two-pixel mix.
struct MixWeights {
  // The low four 16-bit lanes hold 256 - w for the first pixel's channels and the high four hold w
  // for the second, the layout MixPair multiplies against.
  __m128i v;
};

// Per destination column or row: source index (absolute) and weight.
struct Axis {
  // Left or top source pixel of each entry's pair, already offset by the span's integer start.
  std::vector<int32_t> pos;
  std::vector<uint16_t> weight;
  std::vector<MixWeights> mix;
  int32_t first = 0, end = 0;  // destination run with a source inside the image
};

// p0 and p1 are the span's start and end in hundredths of a source pixel, dst100 the destination
// length in hundredths; each of the dst100 / 100 entries is a source position with 8 fractional
// bits.
void BuildAxis(Axis* ax, int32_t p0, int32_t p1, int32_t size, int32_t dst100) {
  int32_t n = dst100 / 100;
  int32_t ip = p0 / 100;
  // Start fraction in 1/256ths: p0 = 250 gives ip = 2 and f = 128.
  int64_t f = static_cast<int64_t>(p0 % 100) * 256 / 100;
  int64_t span = static_cast<int64_t>(p1) - p0;
  // Enlarging divides by dst100 - 100 so the last entry lands on p1; a length of exactly 100 (one
  // entry) would divide by zero, so it takes 100.
  int64_t div = dst100 == 100 ? 100 : static_cast<int64_t>(dst100) - 100;
  bool shrink = dst100 < span;
  // Shrinking adds the start fraction before scaling, enlarging after. Worked: p0 = 250, p1 = 450,
  // dst100 = 400 enlarges with b = 128; entry 1 gets t = 51200 / 300 + 128 = 298, so pos 3,
  // fraction 42, weight 20.
  int64_t a = shrink ? f : 0, b = shrink ? 0 : f;
  ax->pos.resize(static_cast<size_t>(n));
  ax->weight.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int64_t t = ((256 * static_cast<int64_t>(i) + a) * span) / div + b;
    ax->pos[static_cast<size_t>(i)] = static_cast<int32_t>(t >> 8) + ip;
    ax->weight[static_cast<size_t>(i)] = kWeights[static_cast<size_t>(t & 0xFF)];
  }
  // Leading entries before the image, and everything from the first entry
  // that reaches its end, stay black.
  int32_t first = 0;
  while (first < n && ax->pos[static_cast<size_t>(first)] < 0) ++first;
  // [first, end) is one run of entries with 0 <= pos < size, which holds because pos does not
  // decrease with i.
  int32_t end = first;
  while (end < n && ax->pos[static_cast<size_t>(end)] < size) ++end;
  ax->first = first;
  ax->end = end;
  ax->mix.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // w is at most 255, so 256 - w is at least 1 and both fit a signed 16-bit lane.
    int16_t w = static_cast<int16_t>(ax->weight[static_cast<size_t>(i)]);
    int16_t v = static_cast<int16_t>(256 - w);
    ax->mix[static_cast<size_t>(i)].v = _mm_set_epi16(w, w, w, w, v, v, v, v);
  }
}

struct FilterJob {
  uint8_t* dst;
  const uint8_t* src;
  const Axis* cols;
  const Axis* rows;
  int32_t srcW, dstW;
};

// Two-pixel mix of 4 channels: (p0 (256 - w) + p1 w) >> 8 with saturating adds.
inline __m128i MixPair(__m128i pair16, __m128i weights) {
  // Products stay within 16 bits, since 255 * 256 = 65280; shifting by 8 bytes lines the second
  // pixel's products under the first's, so the low four lanes end with the weighted sum.
  __m128i prod = _mm_mullo_epi16(pair16, weights);
  return _mm_srli_epi16(_mm_adds_epu16(prod, _mm_srli_si128(prod, 8)), 8);
}

void FilterRow(const FilterJob& j, int32_t dy) {
  // Each call writes only destination row dy, so workers given different rows write disjoint
  // memory.
  uint32_t* out = reinterpret_cast<uint32_t*>(j.dst) + static_cast<int64_t>(dy) * j.dstW;
  const Axis& c = *j.cols;
  // Columns outside the column run have no source pixel and become black.
  std::memset(out, 0, static_cast<size_t>(c.first) * 4);
  std::memset(out + c.end, 0, static_cast<size_t>(j.dstW - c.end) * 4);
  int32_t sy = j.rows->pos[static_cast<size_t>(dy)];
  const uint8_t* r0 = j.src + static_cast<int64_t>(sy) * j.srcW * 4;
  // The next source row supplies the bottom pair of the four mixed pixels.
  const uint8_t* r1 = r0 + static_cast<int64_t>(j.srcW) * 4;
  const __m128i zero = _mm_setzero_si128();
  const __m128i wy = j.rows->mix[static_cast<size_t>(dy)].v;
  for (int32_t i = c.first; i < c.end; ++i) {
    int32_t sx = c.pos[static_cast<size_t>(i)];
    const __m128i wx = c.mix[static_cast<size_t>(i)].v;
    // Loads 8 bytes, pixels sx and sx + 1, widens them to 16-bit channels and mixes them with the
    // column weight.
    __m128i top = MixPair(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0 + sx * 4)), zero), wx);
    __m128i bot = MixPair(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1 + sx * 4)), zero), wx);
    // The top result goes in the low half and the bottom in the high half, so one more mix blends
    // them with the row weight.
    __m128i v = MixPair(_mm_unpacklo_epi64(top, bot), wy);
    out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(v, zero)));
  }
}

void FilterWorker(WorkerJob& job) {
  const FilterJob& j = *static_cast<const FilterJob*>(job.user);
  // Band rows count from the first destination row that has a source row.
  for (int32_t r = job.firstRow; r < job.endRow; ++r) FilterRow(j, j.rows->first + r);
}

void ScaleFiltered(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1, int32_t srcW, int32_t srcH, int32_t dstW100, int32_t dstH100,
                   bool shared) {
  int32_t dstW = dstW100 / 100, dstH = dstH100 / 100;
  if (!dst || !src || dstW <= 0 || dstH <= 0 || srcW <= 0 || srcH <= 0) return;
  // Reused across calls on the same thread, so repeated frames only resize the vectors.
  static thread_local Axis cols, rows;
  BuildAxis(&cols, x0, x1, srcW, dstW100);
  BuildAxis(&rows, y0, y1, srcH, dstH100);
  size_t pitch = static_cast<size_t>(dstW) * 4;
  // Rows before rows.first and from rows.end on are cleared here, because FilterRow is only called
  // for rows inside the run.
  std::memset(dst, 0, pitch * static_cast<size_t>(rows.first));
  std::memset(dst + pitch * static_cast<size_t>(rows.end), 0,
              pitch * static_cast<size_t>(dstH - rows.end));
  FilterJob job{dst, src, &cols, &rows, srcW, dstW};
  int32_t n = rows.end - rows.first;
  if (shared) {
    Gfx_ShareRows(kJobScaleFiltered, FilterWorker, &job, n);
    return;
  }
  // Without sharing, this thread draws every row of the run itself.
  for (int32_t r = 0; r < n; ++r) FilterRow(job, rows.first + r);
}

}  // namespace

// Masks to the low byte first, so a fraction of 300 looks up entry 44.
uint8_t Present_FilterWeight(int fraction) { return kWeights[static_cast<size_t>(fraction & 0xFF)]; }

void Present_ScaleFiltered(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0,
                           int32_t x1, int32_t y1, int32_t srcW, int32_t srcH, int32_t dstW100,
                           int32_t dstH100) {
  ScaleFiltered(dst, src, x0, y0, x1, y1, srcW, srcH, dstW100, dstH100, false);
}

void Present_ScaleThreaded2(uint8_t* dst, const uint8_t* src, int32_t x0, int32_t y0,
                            int32_t x1, int32_t y1, int32_t srcW, int32_t srcH, int32_t dstW100,
                            int32_t dstH100) {
  ScaleFiltered(dst, src, x0, y0, x1, y1, srcW, srcH, dstW100, dstH100, true);
}
