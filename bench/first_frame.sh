#!/usr/bin/env bash
# Start to first frame of the demo: runs build/examples/demo/game/tavren
# under xvfb-run (sound to SDL's disk driver, as scripts/demo does) with a
# small preloaded library that, at the first window update
# (SDL_UpdateWindowSurface), prints the process's CPU time (user + system)
# and peak resident size (VmHWM) and ends the process. Best of N runs.
#   bench/first_frame.sh [runs]   (default 5; pin with taskset -c N)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
game="$root/build/examples/demo/game/tavren"
runs="${1:-5}"
[[ -x "$game" ]] || { echo "first_frame: build the demo first (cmake --build build --target demo_game)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cat > "$work/hook.c" <<'C'
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>
// The leading fields of SDL2's SDL_Surface.
struct Surface { unsigned flags; void* format; int w, h, pitch; unsigned char* pixels; };
// A black window (cleared before the game's first frame) is not a frame.
static int AnyPicture(void* window) {
  struct Surface* (*get)(void*) = (struct Surface * (*)(void*))dlsym(RTLD_DEFAULT, "SDL_GetWindowSurface");
  struct Surface* s = get ? get(window) : 0;
  if (!s || !s->pixels) return 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w * 4; ++x)
      if (s->pixels[(size_t)y * s->pitch + x] & 0xFF) return 1;
  return 0;
}
int SDL_UpdateWindowSurface(void* window) {
  int (*real)(void*) = (int (*)(void*))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurface");
  int r = real(window);
  if (!AnyPicture(window)) return r;
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  double cpu = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
  long hwm = 0;
  FILE* f = fopen("/proc/self/status", "r");
  char line[256];
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, "VmHWM:", 6) == 0) sscanf(line + 6, "%ld", &hwm);
  if (f) fclose(f);
  fprintf(stderr, "first-frame %.3f s CPU %.1f MB\n", cpu, hwm / 1024.0);
  fflush(stderr);
  _exit(0);
  return r;
}
C
cc -O2 -shared -fPIC -o "$work/hook.so" "$work/hook.c" -ldl
best_cpu=""; best_mb=""
for ((i = 0; i < runs; ++i)); do
  out="$(cd "$(dirname "$game")" && SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" \
        LD_PRELOAD="$work/hook.so" xvfb-run -a -s "-screen 0 1280x1024x24" "$game" 2>&1 | grep '^first-frame' || true)"
  [[ -n "$out" ]] || { echo "first_frame: no frame was presented" >&2; exit 1; }
  read -r _ cpu _ _ mb _ <<<"$out"
  if [[ -z "$best_cpu" ]] || awk "BEGIN{exit !($cpu < $best_cpu)}"; then best_cpu=$cpu; fi
  if [[ -z "$best_mb" ]] || awk "BEGIN{exit !($mb < $best_mb)}"; then best_mb=$mb; fi
done
echo "start to first frame: $best_cpu s CPU, $best_mb MB peak (best of $runs)"
