// Typing a message, 640x480: the bundled demo game run in this process up
// to the end of its first message (the window over the pictures, one
// character every 40 ms, the character walking), with every frame composed
// and presented. Prints the process CPU time per presented frame during the
// typing beside the floor of one frame copy (640x480x4 bytes, memcpy).
//
// Runs on SDL's X11 driver when DISPLAY is set (run it under xvfb-run),
// else on the dummy driver. Pin it to one core (taskset -c N) to compare.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include <SDL.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "../examples/demo/demo_game.h"
#include "files/files.h"
#include "platform/os/clock.h"
#include "platform/display/events.h"
#include "platform/os/fs.h"
#include "platform/ui/msgbox.h"
#include "platform/display/present.h"
#include "shell/shell_internal.h"
#include "shell/startup.h"
#include "shell/window.h"
#include "support/script_writer.h"
#include "support/test_env.h"
#include "text/text_internal.h"
#include "vm/vm.h"

namespace {

double CpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

bool Turn() {
  Plat_PumpEvents();
  Main_PollInput();
  if (Main_RunFrame()) {
    App_RequestQuit();
    return false;
  }
  return true;
}

struct TypingRun {
  double msPerPresent = 0;
  int frames = 0;
  uint64_t glyphHits = 0, glyphMisses = 0;
};

// One run of the demo from its start to the end of the first message.
TypingRun RunOnce() {
  TypingRun out;
  TempDir dir;
  dir.Write("data.qpf", fx::PackImage(demo::BuildFiles(), true));
  Fs_SetCurrentDir(dir.path());
  Boot_InitPathsFrom(dir.path() + "/tavren");
  Clock_SetManual(true, 100000);
  if (Sys_Startup() != 0) {
    Boot_Shutdown();
    Clock_SetManual(false);
    return out;
  }
  // The first frames load the pictures and open the window: not typing.
  for (int i = 0; i < 5; ++i) Turn();
  GlyphCacheStats g0 = Font_GlyphCacheStatsNow();
  double t0 = CpuMs();
  int frames = 0;
  while (Var_GetIntElement(demo::kVarStage, 0) < 1 && frames < 1000 && Turn()) ++frames;
  double t1 = CpuMs();
  GlyphCacheStats g1 = Font_GlyphCacheStatsNow();
  Boot_Shutdown();
  Clock_SetManual(false);
  out.frames = frames;
  out.msPerPresent = frames ? (t1 - t0) / frames : 0;
  out.glyphHits = g1.hits - g0.hits;
  out.glyphMisses = g1.misses - g0.misses;
  return out;
}

// Each run in a child process of its own: the engine's state starts fresh
// as in a real start, and the figures come back through shared memory.
TypingRun RunInChild() {
  void* mem = mmap(nullptr, sizeof(TypingRun), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) return {};
  auto* shared = new (mem) TypingRun;
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    *shared = RunOnce();
    _exit(0);
  }
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  TypingRun r = *shared;
  munmap(mem, sizeof(TypingRun));
  return r;
}

double FrameCopyFloorMs() {
  static std::vector<uint32_t> a(size_t(demo::kWidth) * demo::kHeight, 0x12345678u), b(a.size());
  double best = 1e9;
  for (int r = 0; r < 50; ++r) {
    double t0 = CpuMs();
    std::memcpy(b.data(), a.data(), a.size() * 4);
    benchmark::DoNotOptimize(b.data());
    best = std::min(best, CpuMs() - t0);
  }
  return best;
}

void BM_TypingPresent(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
  MsgBox_SetRecorder([](const MsgBoxRequest& r) { return MsgBox_DefaultAnswer(r); });
  Sys_RegisterCommands();
  TypingRun best;
  best.msPerPresent = 1e9;
  for (auto _ : state) {
    TypingRun r = RunInChild();
    if (r.frames > 0 && r.msPerPresent < best.msPerPresent) best = r;
  }
  MsgBox_SetRecorder({});
  double floor = FrameCopyFloorMs();
  state.counters["ms_per_present"] = best.msPerPresent;
  state.counters["frames"] = best.frames;
  std::printf("typing present: %.3f ms CPU per present (frame copy floor %.3f ms)"
              " [%d frames, glyphs %llu cached / %llu drawn]\n",
              best.msPerPresent, floor, best.frames, (unsigned long long)best.glyphHits,
              (unsigned long long)best.glyphMisses);
}

// One 640x480 frame into a window surface's XRGB8888 rows: SDL's own
// conversion beside the engine's.
void ConvertFrame(benchmark::State& state, bool sdl) {
  std::vector<uint32_t> a(size_t(demo::kWidth) * demo::kHeight, 0x80123456u), b(a.size());
  const auto* in = reinterpret_cast<const uint8_t*>(a.data());
  auto* out = reinterpret_cast<uint8_t*>(b.data());
  const int32_t w = int32_t(demo::kWidth), h = int32_t(demo::kHeight);
  for (auto _ : state) {
    if (sdl)
      SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_ARGB8888, in, w * 4, SDL_PIXELFORMAT_XRGB8888, out, w * 4);
    else PlatPresent_ConvertRows(w, h, in, w * 4, SDL_PIXELFORMAT_XRGB8888, out, w * 4);
    benchmark::DoNotOptimize(out);
  }
}
void BM_SurfaceConvertSdl(benchmark::State& state) { ConvertFrame(state, true); }
void BM_SurfaceConvertEngine(benchmark::State& state) { ConvertFrame(state, false); }

}  // namespace

BENCHMARK(BM_SurfaceConvertSdl)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SurfaceConvertEngine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TypingPresent)->Iterations(5)->Unit(benchmark::kMillisecond);
