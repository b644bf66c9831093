// Command 2's scaling methods on a full-HD picture, shrunk to 1280 x 720 and
// enlarged to 3840 x 2160, beside pixman's bilinear scale of the same
// picture in the same run (one thread each). After the benchmarks, one
// summary line per method for a 1280 x 720 picture enlarged to 1920 x 1080,
// each side the best of several runs:
//   method M: ours X Mpx/s, pixman bilinear Y Mpx/s, ratio R
// with R our time over pixman's. Run it pinned to one core
// (taskset -c 3 build/bench/bench_scale_cg) so both sides get the same one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

#include "graphics/cg_op.h"
#include "graphics/graphics.h"
#include "render/render.h"

#ifdef GFX_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kSw = 1920, kSh = 1080;

// A random picture of w x h in a layer-sized buffer (with the spare row).
std::vector<uint8_t> RandomPicture(int32_t w, int32_t h) {
  std::vector<uint8_t> b(Img_PixelBytes(w, h));
  std::mt19937 rng(uint32_t(w * 7919 + h));
  for (auto& v : b) v = uint8_t(rng());
  return b;
}

std::vector<uint8_t>& Source() {
  static std::vector<uint8_t> src = RandomPicture(kSw, kSh);
  return src;
}

// One method over the whole sw x sh picture into W x H.
void RunMethod(int method, uint8_t* dst, const uint8_t* src, int32_t sw, int32_t sh, int32_t W, int32_t H) {
  switch (method) {
    case 10: Present_ScaleThreaded(dst, src, 0, 0, sw - 1, sh - 1, sw, sh, W, H); break;
    case 21:
      Present_ScaleFiltered(dst, src, 0, 0, 100 * (sw - 1), 100 * (sh - 1), sw, sh, 100 * W, 100 * H);
      break;
    case 31: Cg_ScaleMethod31(dst, src, 0, 0, sw - 1, sh - 1, sw, sh, W, H); break;
    case 41:
      Cg_ScaleMethod41(dst, src, 0, 0, 100 * (sw - 1), 100 * (sh - 1), sw, sh, 100 * W, 100 * H);
      break;
    case 51: Cg_ScaleMethod51(dst, src, sw, sh, W, H); break;
  }
}

// range(0): method; range(1), range(2): output size.
void BM_CgScale(benchmark::State& state) {
  int method = int(state.range(0));
  int32_t W = int32_t(state.range(1)), H = int32_t(state.range(2));
  std::vector<uint8_t> dst(size_t(W) * H * 4);
  const uint8_t* src = Source().data();
  for (auto _ : state) {
    RunMethod(method, dst.data(), src, kSw, kSh, W, H);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(W) * H);
  state.counters["Mpx_s"] = benchmark::Counter(double(W) * H * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}

#ifdef GFX_HAVE_PIXMAN
// pixman's bilinear scale of the sw x sh picture to W x H (operator SRC).
struct PixmanScale {
  pixman_image_t* s = nullptr;
  pixman_image_t* d = nullptr;
  PixmanScale(uint8_t* src, int32_t sw, int32_t sh, uint8_t* dst, int32_t W, int32_t H) {
    s = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, reinterpret_cast<uint32_t*>(src), sw * 4);
    d = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, reinterpret_cast<uint32_t*>(dst), W * 4);
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(sw) / W), pixman_double_to_fixed(double(sh) / H));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  }
  ~PixmanScale() {
    pixman_image_unref(s);
    pixman_image_unref(d);
  }
  void Run(int32_t W, int32_t H) { pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, W, H); }
};

void BM_PixmanBilinear(benchmark::State& state) {
  int32_t W = int32_t(state.range(0)), H = int32_t(state.range(1));
  std::vector<uint8_t> dst(size_t(W) * H * 4);
  PixmanScale p(Source().data(), kSw, kSh, dst.data(), W, H);
  for (auto _ : state) {
    p.Run(W, H);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * int64_t(W) * H);
  state.counters["Mpx_s"] = benchmark::Counter(double(W) * H * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PixmanBilinear)->Args({1280, 720})->Args({3840, 2160})->Unit(benchmark::kMillisecond);
#endif

void CgArgs(benchmark::internal::Benchmark* b) {
  for (int m : {10, 21, 31, 41, 51}) {
    b->Args({m, 1280, 720});
    b->Args({m, 3840, 2160});
  }
}
BENCHMARK(BM_CgScale)->Apply(CgArgs)->Unit(benchmark::kMillisecond);

// The shortest of `runs` timed calls of `f` (after one untimed call), in
// seconds: on a shared machine the best run is the one least disturbed.
double BestSeconds(const std::function<void()>& f, int runs) {
  f();
  double best = 1e30;
  for (int i = 0; i < runs; i++) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void PrintSummary() {
  constexpr int32_t sw = 1280, sh = 720, W = 1920, H = 1080;
  constexpr int kRuns = 9;
  std::vector<uint8_t> src = RandomPicture(sw, sh);
  std::vector<uint8_t> dst(size_t(W) * H * 4);
  double mpx = double(W) * H * 1e-6;
  double theirs = 0;
#ifdef GFX_HAVE_PIXMAN
  PixmanScale p(src.data(), sw, sh, dst.data(), W, H);
  theirs = BestSeconds([&] { p.Run(W, H); }, kRuns);
#endif
  std::printf("summary: %dx%d -> %dx%d, best of %d, one thread\n", sw, sh, W, H, kRuns);
  for (int m : {31, 41, 51}) {
    double ours = BestSeconds([&] { RunMethod(m, dst.data(), src.data(), sw, sh, W, H); }, kRuns);
    if (theirs > 0)
      std::printf("method %d: ours %.1f Mpx/s, pixman bilinear %.1f Mpx/s, ratio %.2f\n", m, mpx / ours,
                  mpx / theirs, ours / theirs);
    else
      std::printf("method %d: ours %.1f Mpx/s, pixman bilinear (not built) Mpx/s, ratio -\n", m, mpx / ours);
  }
}

}  // namespace

// Own entry point: the summary lines follow the benchmarks.
int main(int argc, char** argv) {
  Pix_InitOps(1, 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintSummary();
  benchmark::Shutdown();
  return 0;
}
