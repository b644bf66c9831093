// Resource-file benchmarks: pack entry extraction against a bare zlib
// uncompress of the same bytes, the engine's inflate (libdeflate) against
// zlib's on one stream (summary "inflate: libdeflate Nx zlib"), the pack
// index build over 99 packs holding
// 99,999 entries, and lookups of existing and missing names. PackSizes
// builds indexes of 1k, 10k and 100k entries (99,999: the most a game may
// hold) and times, best of several, the build per entry and the lookup of
// a name that exists; the summary prints "lookup N ns" and "index build N
// ns/entry" for each size (pin the program to one core: taskset -c N).
// LookupAsGame times the whole lookup of an image name as the image loader
// makes it, in a game folder of 1k or 10k loose files with 1 or 10 packs:
// "lookup as a game: N ns".
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "files/files.h"
#include "files/files_internal.h"
#include "platform/os/os.h"
#include "base/base.h"
// The pack fixture writer, compiled into this program.
#include "support/pack_writer.h"

namespace {
namespace stdfs = std::filesystem;

// A fresh folder made the current directory, removed at exit.
struct BenchDir {
  stdfs::path old = stdfs::current_path();
  stdfs::path dir;
  explicit BenchDir(const char* tag) {
    dir = stdfs::temp_directory_path() / (std::string("tavren-bench-") + tag + "-" +
                                          std::to_string(std::random_device{}()));
    stdfs::create_directories(dir);
    stdfs::current_path(dir);
  }
  ~BenchDir() {
    stdfs::current_path(old);
    std::error_code ec;
    stdfs::remove_all(dir, ec);
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir / name, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  }
};

// 1 MiB of BGRA-like pixels: a diagonal gradient with noise, which deflate
// packs to about half.
std::string ImageLike() {
  const int w = 512, h = 512;
  std::string s(size_t(w) * h * 4, '\0');
  std::mt19937 rng(42);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      size_t at = (size_t(y) * w + x) * 4;
      for (int c = 0; c < 3; ++c) s[at + c] = char(uint8_t((x + y * (c + 1)) / 4 + rng() % 3));
      s[at + 3] = char(0xFF);
    }
  }
  return s;
}

double SecondsPer(int reps, auto&& fn) {
  double best = 1e9;
  for (int i = 0; i < reps; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    fn();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

void BM_BareUncompress(benchmark::State& state) {
  std::string raw = ImageLike();
  std::string z = Pack_Deflate(raw);
  std::vector<uint8_t> out(raw.size());
  for (auto _ : state) {
    uLongf n = uLongf(out.size());
    int r = uncompress(out.data(), &n, reinterpret_cast<const Bytef*>(z.data()), uLong(z.size()));
    benchmark::DoNotOptimize(r);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
  state.counters["packed_ratio"] = double(z.size()) / double(raw.size());
}
BENCHMARK(BM_BareUncompress)->Unit(benchmark::kMicrosecond);

// The same stream through libdeflate alone, one decompressor for the run.
void BM_BareLibdeflate(benchmark::State& state) {
  std::string z = Pack_Deflate(ImageLike());
  std::vector<uint8_t> out(512 * 512 * 4);
  libdeflate_decompressor* d = libdeflate_alloc_decompressor();
  for (auto _ : state) {
    size_t n = 0;
    benchmark::DoNotOptimize(libdeflate_zlib_decompress(d, z.data(), z.size(), out.data(), out.size(), &n));
  }
  libdeflate_free_decompressor(d);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_BareLibdeflate)->Unit(benchmark::kMicrosecond);

// Best of `reps` runs of fn in this thread's CPU seconds: on a shared
// machine a peer that loses the core mid-run is not charged for it.
double CpuSecondsPer(int reps, auto&& fn) {
  auto now = [] {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
  };
  double best = 1e9;
  for (int i = 0; i < reps; ++i) {
    double t0 = now();
    fn();
    best = std::min(best, now() - t0);
  }
  return best;
}

// Best times of the inflate peers, for the summary.
double g_InflateZlib = 0, g_InflateEngine = 0;

// The engine's inflate of a pack entry (File_InflateZlib) beside zlib's
// uncompress of the same stream, alternating, best of each in thread CPU
// time; both outputs are checked against the source.
void BM_InflatePeers(benchmark::State& state) {
  const std::string raw = ImageLike();
  const std::string z = Pack_Deflate(raw);
  const auto* src = reinterpret_cast<const uint8_t*>(z.data());
  std::vector<uint8_t> out(raw.size());
  const uint32_t n = uint32_t(raw.size()), stored = uint32_t(z.size());
  auto same = [&] { return std::memcmp(out.data(), raw.data(), raw.size()) == 0; };
  for (auto _ : state) {
    double zl = CpuSecondsPer(10, [&] {
      uLongf len = n;
      benchmark::DoNotOptimize(uncompress(out.data(), &len, src, stored));
    });
    bool zlibSame = same();
    std::memset(out.data(), 0, out.size());
    double en = CpuSecondsPer(10, [&] { benchmark::DoNotOptimize(File_InflateZlib(out.data(), n, src, stored)); });
    if (!zlibSame || !same()) {
      state.SkipWithError("an inflate gave other bytes");
      return;
    }
    if (!g_InflateZlib || zl < g_InflateZlib) g_InflateZlib = zl;
    if (!g_InflateEngine || en < g_InflateEngine) g_InflateEngine = en;
  }
  state.counters["zlib_us"] = g_InflateZlib * 1e6;
  state.counters["engine_us"] = g_InflateEngine * 1e6;
  state.counters["x_zlib"] = g_InflateZlib / g_InflateEngine;
}
BENCHMARK(BM_InflatePeers)->Unit(benchmark::kMillisecond)->Iterations(5);

// Lookup, read, inflate and free of one zlib pack entry; the counter
// "vs_uncompress" is the bare uncompress time over this time, measured in
// the same run (1.0 means no cost beyond the inflate).
void BM_PackExtractZlib(benchmark::State& state) {
  BenchDir d("extract");
  std::string raw = ImageLike();
  d.Write("data.qpf", Pack_Build({{"bg\\image.bin", raw, true}}));
  Pack_InitNameTable();
  if (Pack_BuildIndex() != 0) {
    state.SkipWithError("index build failed");
    return;
  }
  auto extract = [&] {
    FileRef ref;
    if (File_Lookup(ref, "bg\\image.bin", false) != kFileSrcPack || File_Load(ref, "x") != 0) {
      std::abort();
    }
    std::free(ref.data);
  };
  for (auto _ : state) extract();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(raw.size()));
  // Side by side in the same run, alternating, best of each.
  PackLayout lay;
  std::string pack = Pack_Build({{"x", raw, true}}, {}, &lay);
  const auto* z = reinterpret_cast<const Bytef*>(pack.data() + lay.entries[0].dataAt);
  std::vector<uint8_t> out(raw.size());
  double bare = SecondsPer(30, [&] {
    uLongf n = uLongf(out.size());
    benchmark::DoNotOptimize(uncompress(out.data(), &n, z, lay.entries[0].stored));
  });
  double full = SecondsPer(30, extract);
  state.counters["vs_uncompress"] = bare / full;
  Pack_Reset();
}
BENCHMARK(BM_PackExtractZlib)->Unit(benchmark::kMicrosecond);

// `total` entries in packs of 1010 (the last takes the rest, at most 99
// packs): names p<pack>\f<i>.png. The count of each pack into *perPack.
void WritePacks(const BenchDir& d, uint32_t total, std::vector<uint32_t>* perPack = nullptr) {
  PackOptions o;
  o.repair = false;
  uint32_t left = total;
  const uint32_t packs = std::min<uint32_t>(99, (total + 1009) / 1010);
  for (uint32_t p = 0; p < packs; ++p) {
    uint32_t n = p + 1 < packs ? 1010 : left;
    left -= n;
    std::vector<PackEntryDesc> e;
    for (uint32_t i = 0; i < n; ++i) e.push_back({"p" + std::to_string(p) + "\\f" + std::to_string(i) + ".png", "x"});
    d.Write("p" + std::to_string(p) + ".qpf", Pack_Build(e, o));
    if (perPack) perPack->push_back(n);
  }
}

// 99 packs, 99,999 entries in all (1010 per pack, 1019 in the last).
void WriteManyPacks(const BenchDir& d) { WritePacks(d, 99999); }

void BM_PackBuildIndex(benchmark::State& state) {
  BenchDir d("index");
  WriteManyPacks(d);
  Pack_InitNameTable();
  for (auto _ : state) {
    int r = Pack_BuildIndex();
    if (r != 0 || g_PackIndex.count != 99999) {
      state.SkipWithError(("index build failed: " + std::to_string(r) + " " +
                           std::to_string(g_PackIndex.count)).c_str());
      return;
    }
  }
  state.counters["per_entry"] = benchmark::Counter(double(state.iterations()) * 99999,
                                                   benchmark::Counter::kIsRate |
                                                       benchmark::Counter::kInvert);
  Pack_Reset();
}
BENCHMARK(BM_PackBuildIndex)->Unit(benchmark::kMillisecond);

// 100,000 lookups per iteration, half of names that exist, half missing.
void BM_PackLookup(benchmark::State& state) {
  BenchDir d("lookup");
  WriteManyPacks(d);
  Pack_InitNameTable();
  if (Pack_BuildIndex() != 0) {
    state.SkipWithError("index build failed");
    return;
  }
  std::vector<std::string> names;
  std::mt19937 rng(7);
  for (int i = 0; i < 100000; ++i) {
    int p = int(rng() % 99), f = int(rng() % 1009);
    names.push_back("p" + std::to_string(p) + "\\f" + std::to_string(f) + (i % 2 ? ".png" : ".jpg"));
  }
  for (auto _ : state) {
    int found = 0;
    for (const std::string& n : names) {
      FileRef ref;
      found += File_FindInIndex(ref, n.c_str()) == kFileSrcPack;
    }
    if (found != 50000) state.SkipWithError("unexpected hit count");
  }
  state.counters["per_lookup"] = benchmark::Counter(double(state.iterations()) * 100000,
                                                    benchmark::Counter::kIsRate |
                                                        benchmark::Counter::kInvert);
  Pack_Reset();
}
BENCHMARK(BM_PackLookup)->Unit(benchmark::kMillisecond);

// Best figures of PackSizes by entry count, for the summary.
struct SizeFigures {
  double buildNs = 0, lookupNs = 0;
};
std::map<uint32_t, SizeFigures> g_Sizes;

// The index build and lookups of existing names at one size; each
// iteration times a build and 100,000 lookups, the best of each kept.
void BM_PackSizes(benchmark::State& state) {
  const uint32_t total = uint32_t(state.range(0));
  BenchDir d("sizes");
  std::vector<uint32_t> perPack;
  WritePacks(d, total, &perPack);
  Pack_InitNameTable();
  std::vector<std::string> names;
  std::mt19937 rng(11);
  for (int i = 0; i < 100000; ++i) {
    uint32_t p = uint32_t(rng() % perPack.size()), f = uint32_t(rng() % perPack[p]);
    names.push_back("p" + std::to_string(p) + "\\f" + std::to_string(f) + ".png");
  }
  SizeFigures& best = g_Sizes[total];
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int r = Pack_BuildIndex();
    double build = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (r != 0 || g_PackIndex.count != total) {
      state.SkipWithError("index build failed");
      return;
    }
    int found = 0;
    t0 = std::chrono::steady_clock::now();
    for (const std::string& n : names) {
      FileRef ref;
      found += File_FindInIndex(ref, n.c_str()) == kFileSrcPack;
    }
    double look = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (found != int(names.size())) {
      state.SkipWithError("a name that exists was not found");
      return;
    }
    double b = build * 1e9 / total, l = look * 1e9 / double(names.size());
    if (!best.buildNs || b < best.buildNs) best.buildNs = b;
    if (!best.lookupNs || l < best.lookupNs) best.lookupNs = l;
  }
  state.counters["build_ns_per_entry"] = best.buildNs;
  state.counters["lookup_ns"] = best.lookupNs;
  Pack_Reset();
}
BENCHMARK(BM_PackSizes)->Arg(1000)->Arg(10000)->Arg(99999)->Unit(benchmark::kMillisecond)->Iterations(7);

// Best figures of LookupAsGame by loose files and packs, for the summary.
struct GameLookupFigures {
  double mixedNs = 0, packNs = 0, looseNs = 0;
  double lookups = 0;
};
std::map<std::pair<int, int>, GameLookupFigures> g_GameLookups;

// Lookups of image names without an extension, the whole call the image
// loader makes (File_Resolve), in a game folder holding `loose` loose files
// and `packs` packs of 1010 entries each: names of pack entries (the loose
// files are tried first, so each is a loose miss and a pack hit) and names
// of loose files, alternating. Timed in this thread's CPU seconds, best of
// 7 passes of at least 50 ms each.
void BM_LookupAsGame(benchmark::State& state) {
  const int loose = int(state.range(0)), packs = int(state.range(1));
  BenchDir d("game");
  for (int i = 0; i < loose; ++i) d.Write("l" + std::to_string(i) + ".png", "x");
  WritePacks(d, uint32_t(packs) * 1010);
  Pack_InitNameTable();
  if (Pack_BuildIndex() != 0) {
    state.SkipWithError("index build failed");
    return;
  }
  // As the engine enters the game's folder.
  Fs_SetCurrentDir(d.dir.string());
  std::vector<std::string> packNames, looseNames, mixed;
  std::mt19937 rng(5);
  for (int i = 0; i < 512; ++i) {
    packNames.push_back("p" + std::to_string(rng() % uint32_t(packs)) + "/f" + std::to_string(rng() % 1010));
    looseNames.push_back("L" + std::to_string(rng() % uint32_t(loose)));
    mixed.push_back(packNames.back());
    mixed.push_back(looseNames.back());
  }
  GameLookupFigures& best = g_GameLookups[{loose, packs}];
  bool wrong = false;
  auto pass = [&](const std::vector<std::string>& names, uint8_t want) {
    auto round = [&] {
      for (const std::string& name : names) {
        FileRef ref;
        char out[kFilePathMax];
        int r = File_Resolve(ref, out, name.c_str(), kResolveImage);
        wrong |= r != 0 || (want && ref.source != want);
      }
    };
    // As many rounds as fill 50 ms, then 7 passes of that many.
    int rounds = 0;
    auto t0 = std::chrono::steady_clock::now();
    do {
      round();
      ++rounds;
    } while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(50));
    double secs = CpuSecondsPer(7, [&] {
      for (int i = 0; i < rounds; ++i) round();
    });
    double n = double(rounds) * double(names.size());
    best.lookups += n * 8;
    return secs * 1e9 / n;
  };
  for (auto _ : state) {
    double m = pass(mixed, 0), pk = pass(packNames, kFileSrcPack), lo = pass(looseNames, kFileSrcLoose);
    if (wrong) {
      state.SkipWithError("a name was not found in its source");
      break;
    }
    if (!best.mixedNs || m < best.mixedNs) best.mixedNs = m;
    if (!best.packNs || pk < best.packNs) best.packNs = pk;
    if (!best.looseNs || lo < best.looseNs) best.looseNs = lo;
  }
  state.counters["mixed_ns"] = best.mixedNs;
  state.counters["pack_ns"] = best.packNs;
  state.counters["loose_ns"] = best.looseNs;
  state.counters["lookups"] = best.lookups;
  Fs_SetCurrentDir(d.old.string());
  Pack_Reset();
}
BENCHMARK(BM_LookupAsGame)
    ->Args({1000, 1})
    ->Args({1000, 10})
    ->Args({10000, 1})
    ->Args({10000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void PrintSummary() {
  if (g_InflateEngine > 0) {
    std::printf("\ninflate: libdeflate %.2fx zlib (%.0f us against %.0f us, 1 MiB entry)\n",
                g_InflateZlib / g_InflateEngine, g_InflateEngine * 1e6, g_InflateZlib * 1e6);
  }
  if (!g_GameLookups.empty()) std::printf("\n");
  for (const auto& [key, f] : g_GameLookups) {
    std::printf("lookup as a game: %.0f ns (%dk loose files, %d pack%s; pack names %.0f ns, loose names %.0f ns)\n",
                f.mixedNs, key.first / 1000, key.second, key.second == 1 ? "" : "s", f.packNs, f.looseNs);
  }
  if (g_Sizes.empty()) return;
  std::printf("\n");
  for (const auto& [n, f] : g_Sizes) {
    std::printf("lookup %.0f ns (%uk entries)\n", f.lookupNs, (n + 500) / 1000);
    std::printf("index build %.0f ns/entry (%uk entries)\n", f.buildNs, (n + 500) / 1000);
  }
}
}  // namespace

int main(int argc, char** argv) { return Bench_RunThenSummarise(argc, argv, PrintSummary); }
