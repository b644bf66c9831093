// A 1920x1080 frame of ten full-screen semi-transparent layers (normal
// blend by source alpha) composed through the compositor and the pixel
// workers, beside the copy bandwidth of the same number of threads.
//
// Bytes moved per layer and pixel: 12 (source read, destination read and
// write). The "moved/copy" counter is that rate over the copy rate.
//
// SmallLayers: 1000 layers of 64x64 with source alpha over a 640x480 root,
// full redraw, with 1, 2 and 4 workers beside the same frame with no pool
// (every row on the frame thread: the inline floor). After the run one
// summary line per worker count: "small layers 1000: N ms (inline floor M ms)",
// each the best frame of its run.
//
// OneLayer: one alpha layer of 64..1024 pixels a side over a root of its
// size, with no pool and with four workers: where splitting a blit across
// the workers starts to pay for their wake and wait.
#include <benchmark/benchmark.h>

#include "bench_main.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "graphics/graphics.h"

namespace {

constexpr uint32_t kW = 1920, kH = 1080;
constexpr int kLayers = 10;

ObjNode* MakeLayer(ObjNode* parent, int i, bool group, std::mt19937& rng) {
  std::string name = "l" + std::to_string(i);
  ObjNode* n = Obj_NewNode(name.c_str(), name.size(), group ? kObjKindGroup : kObjKindLeaf, nullptr);
  LayerImage* r = Obj_GetImageRecord(n);
  Img_SetSize(r, kW, kH, nullptr);
  uint32_t* p = reinterpret_cast<uint32_t*>(r->pixels);
  for (size_t k = 0; k < size_t(kW) * kH; k++) p[k] = (rng() & 0x00FFFFFFu) | uint32_t(1 + (k + i * 31) % 254) << 24;
  r->alphaMode = 1;
  if (parent) Obj_LinkChild(parent, n, i);
  return n;
}

struct Scene {
  ObjNode* root;
  Scene() {
    Pix_InitOps(1, 1);
    Blend_InitTables();
    std::mt19937 rng(3);
    root = MakeLayer(nullptr, 0, true, rng);
    for (int i = 1; i <= kLayers; i++) MakeLayer(root, i, false, rng);
    g_TreeRoots[kTreeLayer].root = root;
  }
  ~Scene() {
    Obj_DeleteTree(root);
    g_TreeRoots[kTreeLayer].root = nullptr;
  }
};

// Marks all of the root for the next composition.
void MarkWholeRoot(ObjNode* root) {
  LayerImage* r = Layer_Record(root);
  r->dirty = r->subtreeDirty = 1;
  r->markCount = 1;
  r->dirtyBox[0] = r->dirtyBox[1] = 0;
  r->dirtyBox[2] = int64_t(r->width) - 1, r->dirtyBox[3] = int64_t(r->height) - 1;
}

// Composes `root` as window 1 once an iteration, all of it marked each time:
// the seconds of every frame together and of the best one.
struct FrameTimes {
  double total = 0, best = 1e30;
};
FrameTimes ComposeFrames(benchmark::State& st, ObjNode* root) {
  CompWindow w;
  uint8_t presented = 0;
  w.index = 1, w.root = root, w.showAtFirstFrame = 1, w.presented = &presented;
  FrameTimes t;
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    MarkWholeRoot(root);
    Comp_DrawWindow(w);
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.total += s;
    t.best = std::min(t.best, s);
  }
  return t;
}

double CopyBandwidth(int threads) {
  static std::vector<uint8_t> a(size_t(kW) * kH * 4 * 2), b(a.size());
  auto run = [&] {
    std::vector<std::thread> ts;
    for (int t = 0; t < threads; t++)
      ts.emplace_back([&, t] {
        size_t from = a.size() * t / threads, to = a.size() * (t + 1) / threads;
        std::memcpy(b.data() + from, a.data() + from, to - from);
      });
    for (auto& t : ts) t.join();
  };
  run();
  auto start = std::chrono::steady_clock::now();
  int reps = 20;
  for (int i = 0; i < reps; i++) run();
  double sec = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return double(a.size()) * 2 * reps / sec;  // read and write
}

void ComposeFrame(benchmark::State& st) {
  int workers = int(st.range(0));
  Scene scene;
  Gfx_StartWorkers(workers);
  double seconds = ComposeFrames(st, scene.root).total;
  Gfx_StopWorkers();
  double moved = 12.0 * kW * kH * kLayers * double(st.iterations()) / seconds;
  double copy = CopyBandwidth(workers);
  st.counters["ms_per_frame"] = 1000.0 * seconds / double(st.iterations());
  st.counters["moved_GBps"] = moved / 1e9;
  st.counters["copy_GBps"] = copy / 1e9;
  st.counters["moved_over_copy"] = moved / copy;
}
BENCHMARK(ComposeFrame)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr uint32_t kSmallRootW = 640, kSmallRootH = 480, kSmallSide = 64;
constexpr int kSmallLayers = 1000;

// 1000 small alpha layers scattered over the root, each inside it.
struct SmallScene {
  ObjNode* root;
  SmallScene() {
    Pix_InitOps(1, 1);
    Blend_InitTables();
    std::mt19937 rng(5);
    root = Obj_NewNode("", 0, kObjKindGroup, nullptr);
    Img_SetSize(Obj_GetImageRecord(root), kSmallRootW, kSmallRootH, nullptr);
    for (int i = 1; i <= kSmallLayers; i++) {
      std::string name = "s" + std::to_string(i);
      ObjNode* n = Obj_NewNode(name.c_str(), name.size(), kObjKindLeaf, nullptr);
      LayerImage* r = Obj_GetImageRecord(n);
      Img_SetSize(r, kSmallSide, kSmallSide, nullptr);
      uint32_t* p = reinterpret_cast<uint32_t*>(r->pixels);
      for (size_t k = 0; k < size_t(kSmallSide) * kSmallSide; k++)
        p[k] = (rng() & 0x00FFFFFFu) | uint32_t(1 + (k + i * 31) % 254) << 24;
      r->alphaMode = 1;
      r->x = int32_t(rng() % (kSmallRootW - kSmallSide + 1));
      r->y = int32_t(rng() % (kSmallRootH - kSmallSide + 1));
      Obj_LinkChild(root, n, i);
    }
    g_TreeRoots[kTreeLayer].root = root;
  }
  ~SmallScene() {
    Obj_DeleteTree(root);
    g_TreeRoots[kTreeLayer].root = nullptr;
  }
};

// Best frame in ms by worker count; 0 stands for no pool.
std::map<int, double> g_SmallBest;

void SmallLayers(benchmark::State& st) {
  int workers = int(st.range(0));
  SmallScene scene;
  if (workers > 0) Gfx_StartWorkers(workers);
  double best = ComposeFrames(st, scene.root).best;
  if (workers > 0) Gfx_StopWorkers();
  st.counters["best_ms"] = best * 1000.0;
  double& kept = g_SmallBest[workers];
  if (kept == 0 || best * 1000.0 < kept) kept = best * 1000.0;
}
BENCHMARK(SmallLayers)->Arg(0)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// One alpha layer of side x side over a root of the same size.
void OneLayer(benchmark::State& st) {
  uint32_t side = uint32_t(st.range(0));
  int workers = int(st.range(1));
  Pix_InitOps(1, 1);
  Blend_InitTables();
  std::mt19937 rng(9);
  ObjNode* root = Obj_NewNode("", 0, kObjKindGroup, nullptr);
  Img_SetSize(Obj_GetImageRecord(root), side, side, nullptr);
  ObjNode* n = Obj_NewNode("a", 1, kObjKindLeaf, nullptr);
  LayerImage* r = Obj_GetImageRecord(n);
  Img_SetSize(r, side, side, nullptr);
  for (size_t k = 0; k < size_t(side) * side * 4; k++) r->pixels[k] = uint8_t(rng());
  r->alphaMode = 1;
  Obj_LinkChild(root, n, 1);
  g_TreeRoots[kTreeLayer].root = root;
  if (workers > 0) Gfx_StartWorkers(workers);
  double best = ComposeFrames(st, root).best;
  if (workers > 0) Gfx_StopWorkers();
  Obj_DeleteTree(root);
  g_TreeRoots[kTreeLayer].root = nullptr;
  st.counters["best_us"] = best * 1e6;
}
BENCHMARK(OneLayer)->ArgsProduct({{64, 128, 192, 256, 384, 512, 1024}, {0, 4}})->Unit(benchmark::kMicrosecond)->UseRealTime();

void PrintSummary() {
  auto floor = g_SmallBest.find(0);
  if (floor == g_SmallBest.end()) return;
  std::printf("\n");
  for (const auto& [workers, ms] : g_SmallBest) {
    if (workers == 0) continue;
    std::printf("small layers %d: %.2f ms (inline floor %.2f ms), %d worker%s\n", kSmallLayers, ms, floor->second,
                workers, workers == 1 ? "" : "s");
  }
}

}  // namespace

// Own entry point: the summary lines follow the benchmarks.
int main(int argc, char** argv) { return Bench_RunThenSummarise(argc, argv, PrintSummary); }
